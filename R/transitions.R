#' Replay stones on a Go board and report every board change
#'
#' A stone is a played move (\code{ismove} \code{TRUE}) or a setup stone
#' (\code{FALSE}). Coordinates are 1-based: \code{x} is the column and
#' \code{y} the row, 1 to \code{boardsize}. A move at 0 or
#' \code{boardsize + 1} on either axis is a pass. Colours are 1 (black), 2
#' (white) and, for setup stones only, 0 to clear a point. Captures and the
#' suicide rule apply to moves; there is no ko rule. Setup stones never
#' capture.
#'
#' \code{get_transitions} replays one sequence of stones, all attributed to
#' the node \code{nodeid}. \code{get_transitiontree} replays a whole game
#' tree: the stones of each node (the entries of one node must stand
#' together) are put on the position reached at its parent, and the nodes are
#' visited depth-first, children in list order.
#'
#' An illegal stone (on an occupied point, a suicide, beyond the frame) ends
#' the call with the error \code{"illegal move"} after the board and the
#' stone are printed on the console.
#'
#' @param boardsize The number of lines of the board.
#' @param ismove A logical vector, one element per stone.
#' @param x,y,color Numeric vectors: column, row and colour of every stone.
#' @param nodeid \code{get_transitions}: a single node id recorded with every
#'   change. \code{get_transitiontree}: the node of every stone.
#' @param children A list with the children of every node (the root is node
#'   1 when \code{one_based} is \code{TRUE}, node 0 otherwise).
#' @param one_based \code{TRUE} when the node numbers of \code{nodeid} and
#'   \code{children} count from 1.
#' @return A data frame with the integer columns \code{move}, \code{x},
#'   \code{y}, \code{value} (+colour for a stone put or a pass, -colour for a
#'   stone taken off), the logical column \code{ismove} (\code{TRUE} for a
#'   played move) and the integer column \code{nodeid}, one row per changed
#'   point. A pass is one row with \code{x} and \code{y} 0. In
#'   \code{get_transitiontree}, \code{nodeid} counts from 1.
#' @examples
#' # black is captured in the corner
#' get_transitions(9, rep(TRUE, 3), c(1, 2, 1), c(1, 1, 2), c(1, 2, 2))
#' # two variations from one root
#' get_transitiontree(19, c(TRUE, TRUE, TRUE), c(4, 16, 3), c(4, 16, 3),
#'                    c(1, 2, 2), c(1L, 2L, 3L), list(c(2L, 3L), integer(0),
#'                    integer(0)))
#' @export
get_transitions <- function(boardsize, ismove, x, y, color, nodeid = 1L) {
  check_boardsize(boardsize)
  check_complete(ismove)
  check_complete(x)
  check_complete(y)
  check_complete(color)
  check_whole(nodeid)
  .Call("ishikor_get_transitions", boardsize, ismove, x, y, color, nodeid,
        PACKAGE = "ishikor")
}

#' @rdname get_transitions
#' @export
get_transitiontree <- function(boardsize, ismove, x, y, color, nodeid,
                               children, one_based = TRUE) {
  check_boardsize(boardsize)
  check_complete(ismove)
  check_complete(x)
  check_complete(y)
  check_complete(color)
  check_integerish(nodeid)
  check_children(children)
  check_flag(one_based)
  .Call("ishikor_get_transitiontree", boardsize, ismove, x, y, color, nodeid,
        children, one_based, PACKAGE = "ishikor")
}

#' Demonstration of the board engine
#'
#' Plays a short game on a 19x19 board and prints the engine's state after
#' every step: a black setup stone (node 1), a black move (node 2) that white
#' surrounds with four moves (nodes 3 to 6, the last one capturing it), then
#' the board rewound to the end of node \code{nodeid}. A final black move
#' follows without a printout. With a \code{nodeid} outside 1 to 6 the rewind
#' empties the board.
#'
#' @param nodeid The node to rewind to.
#' @return \code{NULL}, invisibly.
#' @examples
#' kobanto_test(4L)
#' @export
kobanto_test <- function(nodeid = 4L) {
  check_whole(nodeid)
  invisible(.Call("ishikor_kobanto_test", nodeid, PACKAGE = "ishikor"))
}
