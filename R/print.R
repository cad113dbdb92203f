# The printed position, game and collection.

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

# A count with its noun, "1 move", "3 moves", "? moves" when unknown.
counted <- function(n, noun) {
  if (is.na(n)) return(paste0("? ", noun, "s"))
  sprintf("%s %s%s", format(n), noun, if (n == 1) "" else "s")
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
