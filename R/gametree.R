#' Convert a game tree between children lists and a parent vector
#'
#' A game tree of N nodes in index form is either a list of N integer vectors
#' (element k holds the children of node k) or an integer vector of N parents
#' (element k is the parent of node k; the root, node 1, has parent 0).
#'
#' Only ranges are checked; the input need not be a tree (see
#' \code{\link{validate_children}}). \code{children_to_parent} gives parent 0
#' to the root and to every node named in no list; a node named in several
#' lists gets the last of them. \code{parent_to_children} lists the children
#' of every node in increasing order and accepts a parent of 0 anywhere.
#' A number out of range raises \code{"index out of bounds,
#' (@children_to_parent)"} or \code{"index out of bounds,
#' (@parent_to_children)"}.
#'
#' @param children A list of integer vectors, the children of every node.
#' @param parent An integer vector, the parent of every node.
#' @return \code{children_to_parent}: an integer vector with one parent per
#'   list. \code{parent_to_children}: a list of integer vectors, one per
#'   node.
#' @examples
#' children_to_parent(list(c(2L, 3L), integer(0), integer(0)))
#' parent_to_children(c(0L, 1L, 1L))
#' @export
children_to_parent <- function(children) {
  check_children(children)
  .Call("ishikor_children_to_parentC", children, PACKAGE = "ishikor")
}

#' @rdname children_to_parent
#' @export
parent_to_children <- function(parent) {
  check_integerish(parent)
  .Call("ishikor_parent_to_childrenC", parent, PACKAGE = "ishikor")
}

#' Branch path and move numbers in a game tree
#'
#' \code{get_branchpath} gives the nodes from the root down to \code{nodeid}:
#' the line of play that leads to it. A node number of 0 (-1 with
#' \code{one_based = FALSE}) gives an empty path. A \code{nodeid} outside the
#' tree, a parent outside the tree on the path, or a cycle on the path raise
#' an error.
#'
#' \code{get_movenumber} gives every node the number of nodes flagged in
#' \code{ismove} on its path from the root, both ends included. The children
#' lists must form a valid tree (otherwise the validator's line is printed
#' and the call fails with \code{"Invalid 'children' input"}), and
#' \code{ismove} needs an entry for every node; entries beyond the last
#' node give 0.
#'
#' @param parent An integer vector, the parent of every node.
#' @param nodeid The node whose path is wanted.
#' @param ismove A logical vector, \code{TRUE} for the nodes that carry a
#'   move.
#' @param children A list of integer vectors, the children of every node.
#' @param one_based \code{TRUE} when the node numbers of the tree (and
#'   \code{nodeid}) count from 1, \code{FALSE} when they count from 0 (the
#'   root's parent is then negative). Results always count from 1.
#' @return \code{get_branchpath}: an integer vector, root first.
#'   \code{get_movenumber}: an integer vector as long as \code{ismove}.
#' @examples
#' get_branchpath(c(0L, 1L, 2L, 2L), 4L)
#' get_movenumber(c(FALSE, TRUE, TRUE, TRUE), list(c(2L, 4L), 3L, integer(0),
#'                integer(0)))
#' @export
get_branchpath <- function(parent, nodeid, one_based = TRUE) {
  check_integerish(parent)
  check_whole(nodeid)
  check_flag(one_based)
  .Call("ishikor_get_branchpath", parent, nodeid, one_based,
        PACKAGE = "ishikor")
}

#' @rdname get_branchpath
#' @export
get_movenumber <- function(ismove, children, one_based = TRUE) {
  check_integerish(ismove)
  check_children(children)
  check_flag(one_based)
  .Call("ishikor_get_movenumber", ismove, children, one_based,
        PACKAGE = "ishikor")
}

#' Compress the unbranched runs of a game tree
#'
#' Every maximal run of nodes with exactly one child, with the node that
#' ends it, becomes one segment. Segments are numbered depth-first, the root's
#' segment first and the children of a branch in list order. The children
#' lists must form a valid tree (otherwise the validator's line is printed and
#' the call fails with \code{"Invalid 'children' input"}).
#'
#' @inheritParams get_branchpath
#' @return A list of \code{indices} (the input nodes of every segment, in
#'   increasing order), \code{indexmap} (the segment of every input node),
#'   \code{parent} and \code{children} (the tree of segments in both index
#'   forms) and \code{leaf} (the segments without child segments).
#' @examples
#' tree_compressor(list(2L, c(3L, 5L), 4L, integer(0), 6L, integer(0)))
#' @export
tree_compressor <- function(children, one_based = TRUE) {
  check_children(children)
  check_flag(one_based)
  .Call("ishikor_tree_compressor", children, one_based, PACKAGE = "ishikor")
}
