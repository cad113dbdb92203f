# The geometry of a board as it is shown: the labels of its lines and
# points, its hoshi points.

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

# The last move as its player and point (NA for a pass), NULL before the
# first move.
last_move <- function(p) {
  last <- p$last
  if (is.null(last)) return(NULL)
  list(who = c("black", "white")[last$color],
       at = if (last$x == 0L) NA_character_ else
         paste0(column_labels(p$size)[last$x], row_labels(p$size)[last$y]))
}
