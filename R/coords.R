#' SGF point letters and rectangles as board coordinates
#'
#' SGF writes a board point as two letters, column first, with \code{"a"}
#' standing for 1, and a block of points as two corners joined by a colon
#' (\code{"aa:cc"}).
#'
#' \code{char_to_coord} turns single letters into numbers: the byte, read as
#' a signed 8-bit number, minus 96. No check is made that the byte is a
#' lower-case letter (\code{"A"} gives -31).
#'
#' \code{expand_rectangle} turns point and rectangle expressions into every
#' point they cover. The corners of a rectangle may come in any order. Rows
#' follow the input order; within one expression they are ordered by x, then
#' by y.
#'
#' A bad element is printed on the console, then the call fails with
#' \code{"each element of charvec must be length 1"} or
#' \code{"unregnized rectangle expression"}.
#'
#' @param charvec A character vector of one-byte strings.
#' @param rectvec A character vector of two-byte points or five-byte
#'   rectangles.
#' @return \code{char_to_coord}: an integer vector as long as \code{charvec}.
#'   \code{expand_rectangle}: a data frame with the integer columns \code{x},
#'   \code{y} and \code{index} (the position in \code{rectvec} of the
#'   expression that produced the point).
#' @examples
#' char_to_coord(c("a", "s", "t"))
#' expand_rectangle(c("cc", "ab:ba"))
#' @export
char_to_coord <- function(charvec) {
  check_character(charvec)
  .Call("ishikor_char_to_coord", charvec, PACKAGE = "ishikor")
}

#' @rdname char_to_coord
#' @export
expand_rectangle <- function(rectvec) {
  check_character(rectvec)
  .Call("ishikor_expand_rectangle", rectvec, PACKAGE = "ishikor")
}
