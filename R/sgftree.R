#' Node and branch trees of an SGF record
#'
#' \code{make_sgftree} splits the text of an SGF record into a tree without
#' interpreting its properties. The node tree has one node per SGF node (each
#' introduced by \code{";"}), holding the text after its semicolon up to the
#' next \code{";"}, \code{"("} or \code{")"}; the branch tree has one node per
#' parenthesised group, holding the text after its \code{"("} up to the first
#' parenthesis, semicolons included. Characters inside property values
#' (\code{"[...]"}) have no meaning; a \code{"]"} right after a backslash does
#' not end a value.
#'
#' Only the first game tree of the text is read, starting at its first
#' \code{"("}. Malformed text gives no error: a node or branch still open when
#' the text ends (unclosed parenthesis or bracket) is left out, and whatever
#' follows the \code{")"} that closes the first game tree is ignored.
#'
#' \code{sgftree_test} prints the branch tree of a text to the console, with
#' node numbers counted from 0.
#'
#' @param sgf A single string, the record's text.
#' @param node_tree \code{TRUE} for the node tree, \code{FALSE} for the branch
#'   tree.
#' @return \code{make_sgftree}: a list with the elements \code{data} (the text
#'   of every node), \code{parent} (the parent of every node, 0 for the root),
#'   \code{children} (a list of the children of every node) and \code{leaf}
#'   (the nodes without children), nodes numbered from 1 in the order of the
#'   text. \code{sgftree_test}: \code{NULL}, invisibly.
#' @examples
#' make_sgftree("(;FF[4];B[aa](;W[bb])(;W[cc]))")
#' make_sgftree("(;FF[4];B[aa](;W[bb])(;W[cc]))", node_tree = FALSE)
#' sgftree_test("(;A(;B)(;C))")
#' @export
make_sgftree <- function(sgf, node_tree = TRUE) {
  check_string(sgf)
  check_flag(node_tree)
  .Call("ishikor_make_sgftree", sgf, node_tree, PACKAGE = "ishikor")
}

#' @rdname make_sgftree
#' @export
sgftree_test <- function(sgf) {
  check_string(sgf)
  invisible(.Call("ishikor_sgftree_test", sgf, PACKAGE = "ishikor"))
}
