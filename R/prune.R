#' Prune an SGF record to one line of play
#'
#' Keeps, at every fork of the record, the first variation
#' (\code{keep_first = TRUE}) or the last one, and removes all other
#' variations and all parentheses. The result is the text before the first
#' \code{"("} followed by the node sequences of the kept line, semicolons and
#' whitespace included. Of a collection of game trees the first (or last) is
#' kept. Parentheses inside property values (\code{"[...]"}) do not count;
#' a bracket right after a backslash neither opens nor closes a value.
#'
#' The result is what repeating this pass until nothing changes gives: find
#' the first complete branch, keep the text before it, and replace the rest
#' by the inside of that branch or of the last complete branch of the same
#' level. Hence a text whose first branch is not closed comes back unchanged.
#' The work takes time linear in the length of the text.
#'
#' @param sgf A single string, the record's text.
#' @param keep_first \code{TRUE} to keep the first variation at every fork,
#'   \code{FALSE} to keep the last.
#' @return A single string.
#' @examples
#' prune_sgf("(;A(;B)(;C)(;D))")
#' prune_sgf("(;A(;B)(;C)(;D))", keep_first = FALSE)
#' @export
prune_sgf <- function(sgf, keep_first = TRUE) {
  check_string(sgf)
  check_flag(keep_first)
  .Call("ishikor_prune_sgf", sgf, keep_first, PACKAGE = "ishikor")
}
