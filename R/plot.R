# The plotted board (base graphics).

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
#' @param markup Whether to draw the markup of the node: labels
#'   (\code{LB}), triangles (\code{TR}), squares (\code{SQ}), circles
#'   (\code{CR}), crosses (\code{MA}), selected (\code{SL}) and dimmed
#'   (\code{DD}) points. Markup on points off the board, or that cannot be
#'   read as points, is left out with a warning of class
#'   \code{"ishikor_markup_warning"}.
#' @export
plot.ishikor_position <- function(x, numbers = FALSE, main = NULL,
                                  markup = FALSE, ...) {
  check_flag(markup)
  size <- x$size
  marks <- if (markup) shown_markup(x) else NULL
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
  layout <- draw_board(size, ...)
  unit <- layout$unit
  digit <- layout$digit
  up <- function(y) size + 1 - y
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
  if (!is.null(marks)) draw_markup(marks, x$board, size, unit, digit)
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

#' @rdname position
#' @details \code{plot} of a game plots its position at \code{node} or
#'   \code{move} (by default the end of the main line).
#' @export
plot.ishikor_game <- function(x, node = NULL, move = NULL, ...) {
  plot(position(x, node = node, move = move), ...)
}

# The empty board on a new plot: the wood, the grid, the hoshi and the
# coordinate labels, laid out with `right` line spacings of room beside it.
# Gives the line spacing and the height of a digit, in inches, the labels'
# text size, and how far the labels reach beyond the edge lines.
draw_board <- function(size, right = 0, ...) {
  graphics::plot.new()
  # The label band holds the widest row label at the labels' height: its
  # width in line spacings does not depend on the size of the device. When
  # the labels are capped, the board is laid out again around the smaller
  # labels.
  digit <- graphics::strheight("0", "inches", cex = 1)
  wide <- max(graphics::strwidth(row_labels(size), "inches", cex = 1)) / digit
  reach <- 0
  window <- function(height) {
    reach <<- board_pad + 2 * label_gap + height * max(wide, 1.6)
    graphics::plot.window(xlim = c(1 - reach, size + reach + right),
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
  list(unit = unit, digit = digit, cex = cex, reach = reach)
}
