# The argument conversion of the entry frame, as R values: which types are
# accepted, and what an integer, unsigned, logical or string argument
# arrives as in C++.

is_coercible <- function(x) typeof(x) %in% c("logical", "integer", "double", "complex", "raw")

conv_int <- function(x) suppressWarnings(as.integer(unclass(x)))

# The unsigned conversion: through double, fraction dropped; NA, NaN,
# infinities and values out of range become 2^32 - 1 (the frame's rule);
# negative values down to -2^31 wrap around. Doubles hold the result.
conv_uint <- function(x) {
  d <- if (is.integer(x) || is.logical(x)) as.numeric(unclass(x))
       else suppressWarnings(as.numeric(unclass(x)))
  out <- trunc(d)
  bad <- is.na(d) | !(d > -2147483649 & d < 4294967296)
  out[bad] <- 4294967295
  neg <- !bad & out < 0
  out[neg] <- out[neg] + 4294967296
  out
}

# A bool: NA arrives as true.
conv_lgl <- function(x) {
  v <- suppressWarnings(as.logical(unclass(if (is.raw(x)) as.integer(x) else x)))
  v[is.na(v)] <- TRUE
  v
}

# Strings arrive as their bytes; a missing string as the two letters NA.
conv_str <- function(x) {
  x <- unclass(x)
  x[is.na(x)] <- "NA"
  x
}

scalar_ok <- function(x) length(x) == 1 && is_coercible(x)

list_ok <- function(x) {
  is.null(x) || (typeof(x) == "list" && all(vapply(x, is_coercible, TRUE)))
}

# 32-bit wrap-around of x - 1 for R integers (NA is the smallest integer).
minus1 <- function(p) {
  d <- ifelse(is.na(p), -2147483648, as.numeric(p)) - 1
  d[d < -2147483648] <- 2147483647
  d
}

# A factor of integer codes 1..m, made without matching strings.
codes_factor <- function(codes, m) {
  structure(as.integer(codes), levels = as.character(seq_len(m)), class = "factor")
}
