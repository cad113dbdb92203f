# Models of the SGF coordinate routines: a letter's value is its byte (as a
# signed char) less 96, so "a" is 1; a point is two letters, a rectangle two
# points joined by ":", expanded column by column, rows within.

letter_value <- function(s) {
  v <- as.integer(charToRaw(s))
  ifelse(v > 127L, v - 256L, v) - 96L
}

# Whether each string is one letter.
is_letter <- function(x) nchar(x, type = "bytes") == 1L

ref_char_to_coord <- function(charvec) {
  x <- conv_str(charvec)
  if (!all(is_letter(x))) return(list(error = MSG$charvec))
  list(value = vapply(x, letter_value, 1L, USE.NAMES = FALSE))
}

# Whether each string is a point or a rectangle expression.
is_point_expression <- function(x) {
  nchar(x, type = "bytes") == 2L | vapply(x, function(s) {
    nchar(s, type = "bytes") == 5L && charToRaw(s)[3] == charToRaw(":")
  }, TRUE, USE.NAMES = FALSE)
}

ref_expand_rectangle <- function(rectvec) {
  x <- conv_str(rectvec)
  if (!all(is_point_expression(x))) return(list(error = MSG$rectangle))
  rows <- lapply(seq_along(x), function(i) {
    v <- letter_value(x[i])
    corners <- if (length(v) == 5L) c(1L, 4L, 2L, 5L) else c(1L, 1L, 2L, 2L)
    xs <- sort(v[corners[1:2]])
    ys <- sort(v[corners[3:4]])
    g <- expand.grid(y = ys[1]:ys[2], x = xs[1]:xs[2])
    data.frame(x = g$x, y = g$y, index = rep(i, nrow(g)))
  })
  df <- do.call(rbind, c(list(data.frame(x = integer(0), y = integer(0), index = integer(0))), rows))
  df[] <- lapply(df, as.integer)
  rownames(df) <- NULL
  list(value = df)
}
