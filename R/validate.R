#' Check a game tree in index form
#'
#' A game tree of N nodes is kept as a parent vector (element k is the parent
#' of node k, the root, node 1, has parent 0) or as a list of N integer
#' vectors of children. \code{validate_children} checks that the children
#' lists form a tree rooted at node 1 that reaches every node exactly once;
#' \code{validate_parent} checks the same of a parent vector.
#'
#' Neither raises an error because of the tree's shape: an invalid tree gives
#' \code{FALSE} after one diagnostic line on the console, with node numbers
#' counted from 0 (one less than in R).
#'
#' @param children A list of integer vectors, the children of every node.
#' @param parent An integer vector, the parent of every node.
#' @return \code{TRUE} or \code{FALSE}.
#' @examples
#' validate_children(list(c(2L, 3L), integer(0), integer(0)))
#' validate_parent(c(0L, 1L, 1L))
#' validate_children(list(2L, 1L))   # the root named as a child
#' @export
validate_children <- function(children) {
  check_children(children)
  .Call("ishikor_validate_children", children, PACKAGE = "ishikor")
}

#' @rdname validate_children
#' @export
validate_parent <- function(parent) {
  check_integerish(parent)
  .Call("ishikor_validate_parent", parent, PACKAGE = "ishikor")
}
