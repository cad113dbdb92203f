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
#' is illegal under the engine's rules (on an occupied point, a suicide, off
#' the board) in any variation makes it fail with an error of class
#' \code{"ishikor_illegal_move"} naming it, as \code{\link{position}} does.
#'
#' @param game A game read by \code{\link{read_sgf}}.
#' @param nodes Node numbers whose stones are wanted; all nodes when
#'   \code{NULL}.
#' @param ko For \code{replay}: whether the immediate retake of a
#'   single-stone ko is an illegal move (see \code{\link{position}}); each
#'   variation keeps the ko of its own position.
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
  if (!is.null(nodes)) check_integerish(nodes)
  res <- .Call("ishikor_stones", game, nodes, PACKAGE = "ishikor")
  f <- res$failures
  # Bad points are named by node alone, as the stones of one game are.
  if (nrow(f) && !f$kind[1L] %in% c("object", "tree")) {
    stop_ishikor(f$message[1L], failure_class(f$kind[1L]))
  }
  single_value(res, game)
}

#' @rdname sgf_stones
#' @export
replay <- function(game, ko = FALSE) {
  check_game(game)
  check_flag(ko)
  single_value(.Call("ishikor_replay", game, ko, PACKAGE = "ishikor"), game)
}
