# Display of games, collections and positions: the printed summary, the
# text board and the plotted board.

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

#' @rdname position
#' @param x A position.
#' @param ... Ignored by \code{print}; passed to \code{plot.window} by
#'   \code{plot}.
#' @export
print.ishikor_position <- function(x, ...) {
  cat(position_heading(x), "\n\n", sep = "")
  cat(board_lines(x), sep = "\n")
  invisible(x)
}

position_heading <- function(p) {
  last <- p$last
  played <- if (is.null(last)) {
    "no move yet"
  } else {
    who <- c("black", "white")[last$color]
    at <- if (last$x == 0L) "pass" else
      paste0(column_labels(p$size)[last$x], row_labels(p$size)[last$y])
    sprintf("move %d (%s %s)", p$move, who, at)
  }
  sprintf("Position at node %d, %s; captured: %d black, %d white",
          p$node, played, p$captured[["black"]], p$captured[["white"]])
}

board_lines <- function(p) {
  size <- p$size
  cells <- matrix(c(".", "X", "O")[p$board + 1L], size, size)
  hoshi <- hoshi_points(size)
  if (nrow(hoshi)) {
    at <- cbind(hoshi[, 2L], hoshi[, 1L])
    cells[at] <- ifelse(p$board[at] == 0L, "+", cells[at])
  }
  # Separators around every cell; the last move gets parentheses.
  left <- matrix(" ", size, size)
  right <- matrix("", size, size)
  if (!is.null(p$last) && p$last$x > 0L) {
    left[p$last$y, p$last$x] <- "("
    right[p$last$y, p$last$x] <- ")"
    if (p$last$x < size) left[p$last$y, p$last$x + 1L] <- ""
  }
  rows <- apply(matrix(paste0(left, cells, right), size, size), 1L,
                paste, collapse = "")
  rows <- ifelse(nchar(rows) < 2L * size + 1L, paste0(rows, " "), rows)
  labels <- formatC(row_labels(size), width = 2L)
  header <- paste0("   ", paste(column_labels(size), collapse = " "))
  c(header, paste0(labels, rows, row_labels(size)), header)
}

#' @rdname position
#' @param numbers Whether to write the move numbers on the stones.
#' @param main The title; by default the players and the move number.
#' @export
plot.ishikor_position <- function(x, numbers = FALSE, main = NULL, ...) {
  size <- x$size
  if (is.null(main)) {
    players <- ifelse(is.na(x$players), "?", x$players)
    main <- sprintf("%s (B) - %s (W), move %d", players[["black"]],
                    players[["white"]], x$move)
  }
  old <- graphics::par(mar = c(1, 1, 2, 1))
  on.exit(graphics::par(old))
  graphics::plot.new()
  graphics::plot.window(xlim = c(-0.6, size + 1.6), ylim = c(-0.6, size + 1.6),
                        asp = 1, ...)
  graphics::rect(0.2, 0.2, size + 0.8, size + 0.8, col = "#DCB35C",
                 border = "#8B6914")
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
  cex <- 1.6 * graphics::par("pin")[1L] / (size + 2.2)
  graphics::text(seq_len(size), -0.1, column_labels(size), cex = cex)
  graphics::text(seq_len(size), size + 1.1, column_labels(size), cex = cex)
  graphics::text(-0.1, up(seq_len(size)), row_labels(size), cex = cex)
  graphics::text(size + 1.1, up(seq_len(size)), row_labels(size), cex = cex)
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
    graphics::text(x$moves$x, up(x$moves$y), x$moves$move,
                   col = ink(x$moves$color), cex = 0.9 * cex)
  }
  last <- x$last
  if (!is.null(last) && last$x > 0L && !numbers) {
    graphics::symbols(last$x, up(last$y), circles = 0.22, inches = FALSE,
                      add = TRUE, fg = ink(last$color), lwd = 2)
  } else if (!is.null(last) && last$x > 0L) {
    graphics::symbols(last$x, up(last$y), circles = 0.47, inches = FALSE,
                      add = TRUE, fg = "red", lwd = 2)
  }
  graphics::title(main = main)
  invisible(x)
}

#' @export
print.ishikor_game <- function(x, ...) {
  info <- game_info(x)
  cat(summary_lines(info), sep = "\n")
  invisible(x)
}

# The game summary as lines of text.
summary_lines <- function(info) {
  or_unknown <- function(v) ifelse(is.na(v) | !nzchar(v), "?", v)
  source <- if (is.na(info$file)) "text" else info$file
  if (info$game > 1L) source <- paste0(source, ", game ", info$game)
  extras <- c(if (!is.na(info$komi)) paste("komi", info$komi),
              if (!is.na(info$handicap)) paste("handicap", info$handicap))
  player <- function(name, rank) {
    ifelse(is.na(rank), or_unknown(name), paste0(or_unknown(name), " (", rank, ")"))
  }
  c(sprintf("SGF game (%s)", source),
    sprintf("  Black:      %s", player(info$black, info$black_rank)),
    sprintf("  White:      %s", player(info$white, info$white_rank)),
    sprintf("  Board:      %d x %d%s", info$size, info$size,
            if (length(extras)) paste0(", ", paste(extras, collapse = ", ")) else ""),
    sprintf("  Result:     %s", or_unknown(info$result)),
    if (!is.na(info$date)) sprintf("  Date:       %s", format(info$date)),
    sprintf("  Main line:  %d moves, %d setup stones", info$moves, info$setup),
    sprintf("  Tree:       %d nodes, %d variation%s", info$nodes,
            info$variations, if (info$variations == 1L) "" else "s"))
}

#' @export
print.ishikor_collection <- function(x, ...) {
  failures <- attr(x, "failures")
  cat(sprintf("SGF collection: %d game%s", length(x),
              if (length(x) == 1L) "" else "s"),
      if (NROW(failures)) sprintf(", %d file%s failed", nrow(failures),
                                  if (nrow(failures) == 1L) "" else "s"),
      "\n", sep = "")
  if (length(x)) {
    info <- game_info(x[seq_len(min(length(x), 10L))])
    info$file <- basename(info$file)
    shown <- c("file", if (any(info$game > 1L)) "game", "black", "white",
               "size", "moves", "result")
    print(info[shown], row.names = FALSE)
    if (length(x) > 10L) cat("... and", length(x) - 10L, "more\n")
  }
  if (NROW(failures)) {
    cat("Failed:\n")
    cat(paste0("  ", failures$file, ": ", failures$message), sep = "\n")
  }
  invisible(x)
}

#' @export
plot.ishikor_game <- function(x, ...) {
  plot(position(x), ...)
}
