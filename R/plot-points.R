#' A map of points on a board
#'
#' Counts the rows of a table per board point and draws the counts, or
#' their shares of all rows, as colours on a board with base graphics, with
#' the colour scale as a legend beside it. The table may be any with the
#' columns \code{x} and \code{y} (board column and row from 1, row 1 at the
#' top, as \code{\link{moves}} gives them): the moves of a collection
#' filtered at will, the continuations found by a search, and so on. Rows
#' of passes (\code{x} and \code{y} both 0) are left out.
#'
#' With \code{fold = TRUE} the points are folded by the eight symmetries of
#' the board (rotations and reflections) onto one eighth of it, the
#' triangle between the upper left corner, the middle of the left edge and
#' the centre (\code{x <= y}, \code{y} up to the middle row); the rest of
#' the board is greyed.
#'
#' A table without the columns \code{x} and \code{y}, or with a row that is
#' no point of the board, is an error of class
#' \code{"ishikor_argument_error"} (and \code{"ishikor_error"}) naming the
#' columns and the row.
#'
#' @param x A data frame with the columns \code{x} and \code{y}.
#' @param size The number of lines of the board.
#' @param fold Whether to fold the points by the symmetries of the board.
#' @param share Whether to show the share of the rows at each point rather
#'   than their count.
#' @param main The title; by default the number of points counted.
#' @param ... Passed to \code{plot.window}.
#' @return The counts (or shares) per point, invisibly: a matrix whose
#'   element \code{[y, x]} is that of column x and row y.
#' @examples
#' path <- system.file("extdata", "gnugo-selfplay.sgf", package = "ishikor")
#' m <- moves(read_sgf(path))
#' plot_points(m[m$move <= 20, ], size = 9)
#' plot_points(m, size = 9, fold = TRUE, share = TRUE)
#' @export
plot_points <- function(x, size = 19, fold = FALSE, share = FALSE,
                        main = NULL, ...) {
  if (!is.data.frame(x) || !all(c("x", "y") %in% names(x))) {
    stop_ishikor(paste("'x' must be a data frame with the columns 'x' and 'y'",
                       "(board column and row, from 1)"), "ishikor_argument_error")
  }
  check_count(size)
  if (size < 1 || size > 52) {
    stop_ishikor("'size' must be a board size from 1 to 52", "ishikor_argument_error")
  }
  check_flag(fold)
  check_flag(share)
  size <- as.integer(size)
  px <- x$x
  py <- x$y
  if (!is.numeric(px) || !is.numeric(py)) {
    stop_ishikor(sprintf("columns 'x' and 'y' of 'x' must be numbers, not %s and %s",
                         class(px)[1L], class(py)[1L]), "ishikor_argument_error")
  }
  pass <- !is.na(px) & !is.na(py) & px == 0 & py == 0
  px <- px[!pass]
  py <- py[!pass]
  bad <- is.na(px) | is.na(py) | px < 1 | py < 1 | px > size | py > size |
    px != trunc(px) | py != trunc(py)
  if (any(bad)) {
    row <- which(!pass)[which(bad)[1L]]
    stop_ishikor(sprintf(
      "columns 'x' and 'y' of 'x': row %d is (%s, %s), not a point of a %d x %d board%s",
      row, format(x$x[row]), format(x$y[row]), size, size,
      if (sum(bad) > 1L) sprintf(" (and %d more rows)", sum(bad) - 1L) else ""),
      "ishikor_argument_error")
  }
  px <- as.integer(px)
  py <- as.integer(py)
  if (fold) {
    fx <- pmin(px, size + 1L - px)
    fy <- pmin(py, size + 1L - py)
    px <- pmin(fx, fy)
    py <- pmax(fx, fy)
  }
  counts <- matrix(tabulate((px - 1L) * size + py, size * size), size, size)
  value <- if (share && length(px)) counts / length(px) else counts
  if (is.null(main)) {
    main <- sprintf("%s of %s", if (share) "Shares" else "Counts",
                    counted(length(px), "point"))
  } else {
    main <- display_text(main, 120L)
  }
  old <- graphics::par(mar = c(0.5, 0.5, 2.2, 0.5), xaxs = "i", yaxs = "i")
  on.exit(graphics::par(old))
  layout <- draw_board(size, right = 2.6, ...)
  up <- function(y) size + 1 - y
  palette <- points_palette()
  top <- max(value)
  level <- function(v) pmax(1L, ceiling(v / top * length(palette)))
  at <- which(counts > 0L, arr.ind = TRUE)
  if (nrow(at)) {
    graphics::rect(at[, 2L] - 0.5, up(at[, 1L]) - 0.5, at[, 2L] + 0.5,
                   up(at[, 1L]) + 0.5, col = palette[level(value[at])],
                   border = NA)
  }
  # The grid again over the colours, lighter.
  graphics::segments(1, seq_len(size), size, seq_len(size), col = "grey35")
  graphics::segments(seq_len(size), 1, seq_len(size), size, col = "grey35")
  if (fold) {
    grid <- expand.grid(y = seq_len(size), x = seq_len(size))
    half <- (size + 1L) %/% 2L
    outside <- grid$x > grid$y | grid$y > half
    graphics::rect(grid$x[outside] - 0.5, up(grid$y[outside]) - 0.5,
                   grid$x[outside] + 0.5, up(grid$y[outside]) + 0.5,
                   col = grDevices::adjustcolor("grey50", 0.6), border = NA)
  }
  # The legend: the scale from the lowest to the highest value, beside the
  # board, with its two ends written.
  left <- size + layout$reach + 0.6
  steps <- length(palette)
  edges <- 1 + (size - 1) * (0:steps) / steps
  graphics::rect(left, edges[-(steps + 1L)], left + 0.9,
                 edges[-1L], col = palette, border = NA)
  ends <- if (share) sprintf("%.1f%%", 100 * c(0, top)) else format(c(0, top))
  graphics::text(left, c(1, size) + c(-1, 1) * (board_pad - 0.2), ends,
                 adj = c(0, 0.5), cex = layout$cex, xpd = TRUE)
  graphics::title(main = main, cex.main = fitted_cex(main, 1.2, 2))
  on.exit()
  keep_user_coordinates(old)
  invisible(value)
}

# The colours of the scale, light to dark.
points_palette <- function() grDevices::hcl.colors(64L, "YlOrRd", rev = TRUE)
