#' The stones of a game, and the replay of its whole tree
#'
#' \code{sgf_stones} lists every stone that the nodes of a game put on or
#' take off the board, as the parallel vectors that
#' \code{\link{get_transitiontree}} takes: the moves \code{B} and \code{W},
#' and the setup properties \code{AB}, \code{AW} and \code{AE} (clearing a
#' point, colour 0), whose points may be single points or rectangles
#' (\code{aa:cc}, expanded by \code{\link{expand_rectangle}}). An empty move
#' value, and \code{tt} on boards of 19 lines or fewer, is a pass, given as
#' x = y = 0. Within a node the setup stones come before the moves; each stone
#' carries the number of its node. Upper-case point letters stand for the
#' lines 27 to 52 of large boards.
#'
#' \code{replay} replays the whole game tree with its variations and returns
#' every change of a board point: the transitions data frame of
#' \code{\link{get_transitiontree}}, nodes in depth-first order. A stone that
#' is illegal under the engine's rules (on an occupied point, or a suicide)
#' in any variation makes it fail with \code{"illegal move"}.
#'
#' @param game A game read by \code{\link{read_sgf}}.
#' @param nodes Node numbers whose stones are wanted; all nodes when
#'   \code{NULL}.
#' @return \code{sgf_stones}: a data frame with the columns \code{ismove}
#'   (logical), \code{x}, \code{y}, \code{color} (1 black, 2 white, 0 empty)
#'   and \code{nodeid}, ordered by node. \code{replay}: a data frame with the
#'   columns \code{move}, \code{x}, \code{y}, \code{value} (+colour for a
#'   stone put, -colour for a stone taken off), \code{ismove} and
#'   \code{nodeid}.
#' @examples
#' game <- read_sgf(text = "(;SZ[9]AB[aa:ab]AW[ba];B[ca](;W[]) (;W[tt]))")
#' sgf_stones(game)
#' replay(game)
#' @export
sgf_stones <- function(game, nodes = NULL) {
  check_game(game)
  size <- board_size(game)
  props <- game$properties
  color_of <- c(B = 1L, W = 2L, AB = 1L, AW = 2L, AE = 0L)
  keep <- props$id %in% names(color_of)
  if (!is.null(nodes)) {
    check_integerish(nodes)
    keep <- keep & props$node %in% nodes
  }
  props <- props[keep, , drop = FALSE]
  ismove <- props$id %in% c("B", "W")
  pass <- ismove & (props$value == "" | (size <= 19L & props$value == "tt"))
  # Setup properties with an empty value list put nothing.
  blank <- !ismove & props$value == ""
  props <- props[!blank, , drop = FALSE]
  ismove <- ismove[!blank]
  pass <- pass[!blank]
  is_point <- grepl("^[a-zA-Z]{2}$", props$value)
  is_rectangle <- grepl("^[a-zA-Z]{2}:[a-zA-Z]{2}$", props$value)
  bad <- !pass & !is_point & (ismove | !is_rectangle)
  if (any(bad)) {
    k <- which(bad)[1L]
    stop(sprintf("node %d: %s[%s] is not a point%s", props$node[k],
                 props$id[k], props$value[k],
                 if (ismove[k]) "" else " or a rectangle of points"),
         call. = FALSE)
  }
  order <- order(props$node, ismove)
  props <- props[order, , drop = FALSE]
  ismove <- ismove[order]
  pass <- pass[order]
  # A pass becomes the point "``", whose letters stand for 0.
  value <- props$value
  value[pass] <- "``"
  points <- expand_rectangle(value)
  from <- points$index
  coord <- function(v) as.integer(ifelse(v < 0L, v + 58L, v))
  data.frame(ismove = ismove[from], x = coord(points$x), y = coord(points$y),
             color = unname(color_of[props$id[from]]),
             nodeid = props$node[from])
}

#' @rdname sgf_stones
#' @export
replay <- function(game) {
  check_game(game)
  stones <- sgf_stones(game)
  get_transitiontree(board_size(game), stones$ismove, stones$x, stones$y,
                     stones$color, stones$nodeid, game$children,
                     one_based = TRUE)
}
