# Display of games, collections and positions: the printed summary, the
# text board and the plotted board. Every string that comes from a record
# goes through display_text() before it reaches the console or a device; the
# objects themselves keep their bytes.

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

# A count with its noun, "1 move", "3 moves", "? moves" when unknown.
counted <- function(n, noun) {
  if (is.na(n)) return(paste0("? ", noun, "s"))
  sprintf("%s %s%s", format(n), noun, if (n == 1) "" else "s")
}

# Column letters as on a Go board (no I) up to 25 lines, SGF letters beyond.
column_labels <- function(size) {
  if (size <= 25L) setdiff(LETTERS, "I")[seq_len(size)]
  else c(letters, LETTERS)[seq_len(size)]
}

row_labels <- function(size) as.character(rev(seq_len(size)))

# Hoshi points as (x, y) pairs: the corner points 3 or 4 lines from the edge,
# the centre of odd boards, and the side points of odd boards of 15 lines or
# more.
hoshi_points <- function(size) {
  if (size < 7L) return(matrix(integer(), 0L, 2L))
  d <- if (size < 12L) 3L else 4L
  lines <- c(d, size + 1L - d)
  mid <- (size + 1L) %/% 2L
  if (size %% 2L == 1L) lines <- if (size >= 15L) c(lines, mid) else lines
  pts <- as.matrix(expand.grid(x = lines, y = lines))
  if (size %% 2L == 1L && size < 15L) pts <- rbind(pts, c(mid, mid))
  unname(pts)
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

# The last move as its player and point (NA for a pass), NULL before the
# first move.
last_move <- function(p) {
  last <- p$last
  if (is.null(last)) return(NULL)
  list(who = c("black", "white")[last$color],
       at = if (last$x == 0L) NA_character_ else
         paste0(column_labels(p$size)[last$x], row_labels(p$size)[last$y]))
}

#' @rdname position
#' @param x A position.
#' @param ... Ignored by \code{print}; passed to \code{plot.window} by
#'   \code{plot}.
#' @details The printed position names the players and the result when the
#'   record has them. The plotted position has the players in its title and,
#'   under the board, the last move (or the pass), the captures and the
#'   result. After \code{plot} the user coordinates are those of the board:
#'   column \code{x} at \code{x}, row \code{y} at \code{size + 1 - y}, so
#'   that \code{points} or \code{text} can add marks. Names and other
#'   strings of the record are shown with the bytes that are not UTF-8
#'   replaced, control characters escaped and long values shortened.
#' @export
print.ishikor_position <- function(x, ...) {
  cat(position_heading(x), "", board_lines(x), sep = "\n")
  invisible(x)
}

position_heading <- function(p) {
  move <- last_move(p)
  played <- if (is.null(move)) "no move yet" else
    sprintf("move %d (%s %s)", p$move, move$who,
            if (is.na(move$at)) "pass" else move$at)
  strings <- position_strings(p, 60L)
  c(sprintf("Position at node %d, %s; captured: %d black, %d white",
            p$node, played, p$captured[["black"]], p$captured[["white"]]),
    if (strings$known) {
      sprintf("Black: %s, White: %s%s", strings$black, strings$white,
              if (is.na(strings$result)) "" else
                paste0("; result: ", strings$result))
    })
}

# The text board: a cell of two characters per point, the separator before
# it and the point, and one separator after the last column; the last move
# gets parentheses in the separators around it. The labels stand one space
# off the separators, so that parentheses on an edge column never touch
# them.
board_lines <- function(p) {
  size <- p$size
  cells <- matrix(c(".", "X", "O")[p$board + 1L], size, size)
  hoshi <- hoshi_points(size)
  if (nrow(hoshi)) {
    at <- cbind(hoshi[, 2L], hoshi[, 1L])
    cells[at] <- ifelse(p$board[at] == 0L, "+", cells[at])
  }
  gaps <- matrix(" ", size, size + 1L)
  last <- p$last
  if (!is.null(last) && last$x > 0L) {
    gaps[last$y, last$x] <- "("
    gaps[last$y, last$x + 1L] <- ")"
  }
  line <- matrix("", size, 2L * size + 1L)
  line[, seq(1L, 2L * size + 1L, by = 2L)] <- gaps
  line[, seq(2L, 2L * size, by = 2L)] <- cells
  rows <- apply(line, 1L, paste, collapse = "")
  labels <- row_labels(size)
  header <- paste0("    ", paste(column_labels(size), collapse = " "))
  c(header, paste0(formatC(labels, width = 2L), " ", rows, " ", labels), header)
}

# The plotted board, in units of the line spacing: the wood reaches
# board_pad beyond the edge lines, the labels start label_gap further out,
# and their digits are label_height high (capped at label_cex_max times the
# device's text size).
board_pad <- 0.8
label_gap <- 0.2
label_height <- 0.5
label_cex_max <- 1.4

#' @rdname position
#' @param numbers Whether to write the move numbers on the stones.
#' @param main The title; by default the players. Shown like the strings
#'   of the record (at most 120 characters).
#' @export
plot.ishikor_position <- function(x, numbers = FALSE, main = NULL, ...) {
  size <- x$size
  strings <- position_strings(x, 30L)
  main <- if (is.null(main)) {
    sprintf("%s (B) - %s (W)", strings$black, strings$white)
  } else {
    display_text(main, 120L)
  }
  notes <- plot_notes(x, strings$result)
  old <- graphics::par(mar = c(0.4 + 1.3 * length(notes), 0.5, 2.2, 0.5),
                      xaxs = "i", yaxs = "i")
  on.exit(graphics::par(old))
  graphics::plot.new()
  # The label band holds the widest row label at the labels' height: its
  # width in line spacings does not depend on the size of the device. When
  # the labels are capped, the board is laid out again around the smaller
  # labels.
  digit <- graphics::strheight("0", "inches", cex = 1)
  wide <- max(graphics::strwidth(row_labels(size), "inches", cex = 1)) / digit
  window <- function(height) {
    reach <- board_pad + 2 * label_gap + height * max(wide, 1.6)
    graphics::plot.window(xlim = c(1 - reach, size + reach),
                          ylim = c(1 - reach, size + reach), asp = 1, ...)
    diff(graphics::grconvertX(0:1, "user", "inches"))
  }
  unit <- window(label_height)
  cex <- label_height * unit / digit
  if (cex > label_cex_max) {
    cex <- label_cex_max
    unit <- window(cex * digit / unit)
  }
  graphics::rect(1 - board_pad, 1 - board_pad, size + board_pad,
                 size + board_pad, col = "#DCB35C", border = "#8B6914")
  graphics::segments(1, seq_len(size), size, seq_len(size))
  graphics::segments(seq_len(size), 1, seq_len(size), size)
  # Plot rows run upwards: SGF row y is drawn at height size + 1 - y.
  up <- function(y) size + 1 - y
  hoshi <- hoshi_points(size)
  if (nrow(hoshi)) {
    graphics::symbols(hoshi[, 1L], up(hoshi[, 2L]),
                      circles = rep(0.1, nrow(hoshi)), inches = FALSE,
                      add = TRUE, bg = "black", fg = "black")
  }
  near <- board_pad + label_gap
  columns <- column_labels(size)
  rows <- row_labels(size)
  graphics::text(seq_len(size), 1 - near, columns, adj = c(0.5, 1), cex = cex)
  graphics::text(seq_len(size), size + near, columns, adj = c(0.5, 0), cex = cex)
  graphics::text(1 - near, up(seq_len(size)), rows, adj = c(1, 0.5), cex = cex)
  graphics::text(size + near, up(seq_len(size)), rows, adj = c(0, 0.5), cex = cex)
  stones <- which(x$board > 0L, arr.ind = TRUE)
  if (nrow(stones)) {
    color <- x$board[stones]
    graphics::symbols(stones[, 2L], up(stones[, 1L]),
                      circles = rep(0.47, nrow(stones)), inches = FALSE,
                      add = TRUE, bg = c("black", "white")[color],
                      fg = "black")
  }
  ink <- function(color) c("white", "black")[color]
  if (numbers && nrow(x$moves)) {
    labels <- as.character(x$moves$move)
    fit <- min(0.36 * unit / digit, 0.8 * unit /
                 max(graphics::strwidth(labels, "inches", cex = 1)))
    graphics::text(x$moves$x, up(x$moves$y), labels,
                   col = ink(x$moves$color), cex = fit)
  }
  # The mark of the last move: a ring inside the stone, or around it when
  # the stones carry numbers. Its line grows with the board on the device.
  last <- x$last
  if (!is.null(last) && last$x > 0L) {
    ring <- max(1, min(4, 4 * unit))
    graphics::symbols(last$x, up(last$y),
                      circles = if (numbers) 0.47 else 0.22, inches = FALSE,
                      add = TRUE, lwd = ring,
                      fg = if (numbers) "red" else ink(last$color))
  }
  graphics::title(main = main, cex.main = fitted_cex(main, 1.2, 2))
  graphics::mtext(notes, side = 1, line = 0.3 + 1.3 * (seq_along(notes) - 1),
                  padj = 1, cex = fitted_cex(notes, 1, 1))
  on.exit()
  keep_user_coordinates(old)
  invisible(x)
}

# The lines under the plotted board: the last move and the captures, then
# the result when there is one.
plot_notes <- function(p, result) {
  move <- last_move(p)
  played <- if (is.null(move)) "no move yet" else
    sprintf("move %d: %s %s", p$move, move$who,
            if (is.na(move$at)) "passes" else move$at)
  c(sprintf("%s; captured: %d black, %d white", played,
            p$captured[["black"]], p$captured[["white"]]),
    if (!is.na(result)) paste("result:", result))
}

# The text size (at most `cex`) at which every line fits the figure's width.
fitted_cex <- function(lines, cex, font) {
  widest <- max(graphics::strwidth(lines, "inches", cex = 1, font = font))
  if (widest <= 0) return(cex)
  min(cex, 0.96 * graphics::par("fin")[1L] / widest)
}

# Restores the margins. That moves the plot region, so the user coordinates
# are moved with it: they still name the points of the board as drawn.
keep_user_coordinates <- function(old) {
  x <- graphics::grconvertX(0:1, "user", "ndc")
  y <- graphics::grconvertY(0:1, "user", "ndc")
  graphics::par(old)
  region_x <- graphics::grconvertX(0:1, "npc", "ndc")
  region_y <- graphics::grconvertY(0:1, "npc", "ndc")
  graphics::par(usr = c((region_x - x[1L]) / (x[2L] - x[1L]),
                        (region_y - y[1L]) / (y[2L] - y[1L])))
}

# The game summary as lines of text. Any of the facts may be NA (the size,
# the moves and the setup stones of a record that cannot be replayed).
summary_lines <- function(info) {
  shown <- function(v, width = 60L) {
    v <- display_text(v, width)
    ifelse(is.na(v) | !nzchar(v), "?", v)
  }
  source <- if (is.na(info$file)) "text" else
    display_text(info$file, 60L, keep = "end")
  if (isTRUE(info$game > 1L)) source <- paste0(source, ", game ", info$game)
  extras <- c(if (!is.na(info$komi)) paste("komi", format(info$komi)),
              if (isTRUE(info$handicap > 0L)) paste("handicap", info$handicap))
  player <- function(name, rank) {
    rank <- display_text(rank, 20L)
    ifelse(is.na(rank), shown(name), paste0(shown(name), " (", rank, ")"))
  }
  board <- if (is.na(info$size)) "?" else sprintf("%d x %d", info$size, info$size)
  c(sprintf("SGF game (%s)", source),
    sprintf("  Black:      %s", player(info$black, info$black_rank)),
    sprintf("  White:      %s", player(info$white, info$white_rank)),
    sprintf("  Board:      %s%s", board,
            if (length(extras)) paste0(", ", paste(extras, collapse = ", ")) else ""),
    sprintf("  Result:     %s", shown(info$result)),
    if (!is.na(info$date)) sprintf("  Date:       %s", format(info$date)),
    sprintf("  Main line:  %s, %s", counted(info$moves, "move"),
            counted(info$setup, "setup stone")),
    sprintf("  Tree:       %s, %s", counted(info$nodes, "node"),
            counted(info$variations, "variation")))
}

# A data frame as lines of a table: text columns shortened and aligned left,
# numbers aligned right, "?" for NA; alignment counts console columns, so
# that wide (CJK) characters keep the columns straight.
table_lines <- function(df) {
  columns <- lapply(names(df), function(name) {
    v <- df[[name]]
    text <- is.character(v) || is.factor(v)
    v <- if (text) display_text(v, 30L) else format(v, trim = TRUE)
    v[is.na(df[[name]]) | is.na(v)] <- "?"
    v <- c(name, v)
    pad <- strrep(" ", max(nchar(v, type = "width")) - nchar(v, type = "width"))
    if (text) paste0(v, pad) else paste0(pad, v)
  })
  sub(" +$", "", do.call(paste, c(columns, sep = "  ")))
}

#' @export
plot.ishikor_game <- function(x, ...) {
  plot(position(x), ...)
}
