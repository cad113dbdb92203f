# Strings of records made safe to show. Every string that comes from a
# record goes through display_text() before it reaches the console or a
# device; the objects themselves keep their bytes.

# Strings made safe to show. Bytes that are not UTF-8 become U+FFFD; control
# characters (C0, DEL, C1) and the invisible characters that turn the
# direction of the text or break its line are written as escapes (\n, \t,
# \x1b, \u202e); a string wider than `width` console columns, or longer than
# `width` characters, is cut to fit with an ellipsis, keeping its start, or
# its end (for paths). NA stays NA. The result is UTF-8.
display_text <- function(x, width = 60L, keep = c("start", "end")) {
  keep <- match.arg(keep)
  x <- as.character(x)
  out <- rep(NA_character_, length(x))
  todo <- which(!is.na(x))
  if (!length(todo)) return(out)
  codes <- code_points(x[todo])
  n <- lengths(codes)
  code <- as.integer(unlist(codes))
  id <- rep.int(seq_along(todo), n)
  unit <- intToUtf8(code, multiple = TRUE)
  unsafe <- unsafe_code(code)
  unit[unsafe] <- code_escape(code[unsafe])
  w <- nchar(unit, type = "width")
  w[is.na(w) | w < 0L] <- 1L
  # Widths up to each unit within its string, and the strings' totals.
  before <- cumsum(n) - n
  upto <- cumsum(w)
  start_w <- c(0L, upto)[before + 1L]
  total_w <- c(0L, upto)[before + n + 1L] - start_w
  pos <- seq_along(code) - before[id]
  upto <- upto - start_w[id]
  ellipsis <- if (isTRUE(l10n_info()[["UTF-8"]])) "\u2026" else "..."
  room <- width - nchar(ellipsis, type = "width")
  long <- total_w > width | n > width
  fits <- if (keep == "start") {
    upto <= room & pos <= room
  } else {
    total_w[id] - upto + w <= room & n[id] - pos < room
  }
  kept <- !long[id] | fits
  pieces <- split(unit[kept], factor(id[kept], levels = seq_along(todo)))
  s <- unname(vapply(pieces, paste, "", collapse = ""))
  s[long] <- if (keep == "start") paste0(s[long], ellipsis) else
    paste0(ellipsis, s[long])
  out[todo] <- enc2utf8(s)
  out
}

# The code points of strings. Strings marked Latin-1 are translated, and so
# are unmarked strings that are not UTF-8 in a Latin-1 locale; any other
# string is taken as UTF-8 (as read_sgf() keeps the bytes of a record).
# Each byte that is not part of a UTF-8 character becomes U+FFFD: iconv puts
# the four bytes 7F 7F 7F 7F in its place, a value past U+10FFFF in UTF-32
# (an ASCII substitute, which iconv takes as it is in any locale).
code_points <- function(x) {
  enc <- Encoding(x)
  latin1 <- enc == "latin1" | (enc == "unknown" & !validUTF8(x) &
                                 isTRUE(l10n_info()[["Latin-1"]]))
  x[latin1] <- enc2utf8(x[latin1])
  wide <- iconv(x, "UTF-8", "UTF-32LE", sub = "\x7f\x7f\x7f\x7f", toRaw = TRUE)
  lapply(wide, function(bytes) {
    if (is.null(bytes)) return(0xFFFDL)
    code <- readBin(bytes, "integer", length(bytes) %/% 4L, size = 4L,
                    endian = "little")
    code[code < 0L | code > 0x10FFFFL | (code >= 0xD800L & code <= 0xDFFFL)] <-
      0xFFFDL
    code
  })
}

# Code points shown as escapes: C0 controls, DEL, C1 controls, the line and
# paragraph separators, and the marks, embeddings, overrides and isolates
# that change the direction of the text after them.
unsafe_code <- function(code) {
  code < 32L | (code >= 127L & code < 160L) |
    code %in% c(0x061CL, 0x200EL, 0x200FL, 0x2028L:0x202EL, 0x2066L:0x2069L)
}

code_escape <- function(code) {
  out <- sprintf(c("\\x%02x", "\\u%04x")[1L + (code >= 128L)], code)
  named <- match(code, c(9L, 10L, 13L))
  out[!is.na(named)] <- c("\\t", "\\n", "\\r")[named[!is.na(named)]]
  out
}

# The players and the result of a position, ready to show ("?" for an
# unknown player, NA for no result).
position_strings <- function(p, width) {
  players <- if (is.null(p$players)) c(NA, NA) else p$players
  names <- display_text(unname(players)[1:2], width)
  result <- display_text(if (is.null(p$result)) NA else p$result[1L], width)
  list(known = !all(is.na(c(names, result))),
       black = ifelse(is.na(names[1L]), "?", names[1L]),
       white = ifelse(is.na(names[2L]), "?", names[2L]), result = result)
}
