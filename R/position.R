#' The position at a node of a game
#'
#' Replays the stones on the path from the root to a node and returns the
#' board there, with the move number and the stones captured so far. Only
#' the nodes of that path are replayed, so an illegal stone in another
#' variation does not matter.
#'
#' An illegal move on the path (on an occupied point, a suicide, or a point
#' off the board) is an error of class \code{"ishikor_illegal_move"} (and
#' \code{"ishikor_error"}) whose message names the file, the game (when the
#' file holds several), the move number, the node, the colour and the point
#' and why, such as \code{"game.sgf: move 242 (node 243): W[gd] on an
#' occupied point"}; the condition carries these facts as its fields
#' \code{file}, \code{game}, \code{move}, \code{node}, \code{color},
#' \code{point} and \code{reason}. With \code{illegal = "truncate"} the
#' position before the illegal stone is returned instead, with a warning
#' saying so. A record whose board size or points cannot be read gives an
#' error of class \code{"ishikor_bad_record"}. Nothing is printed on the
#' console.
#'
#' The \code{print} method draws the board as text: column letters (without
#' I) and row numbers as on a Go board, \code{X} for black, \code{O} for
#' white, \code{+} for the hoshi points, the last move in parentheses. The
#' \code{plot} method draws it with base graphics: the board, its grid and
#' hoshi, the stones, a mark on the last move and, optionally, the move
#' numbers of the stones.
#'
#' @param game A game read by \code{\link{read_sgf}}.
#' @param node The node number; by default the last node of the main line.
#' @param move Instead of \code{node}: the node of the main line where move
#'   number \code{move} is played (its last node before the next move, so
#'   that setup and comments after the move count; 0 for the position before
#'   the first move). A number beyond the moves of the main line is an
#'   argument error.
#' @param illegal \code{"error"} or \code{"truncate"}: what an illegal move
#'   on the path does.
#' @param ko Whether the immediate retake of a single-stone ko is an illegal
#'   move too (reason \code{"retakes a ko"}): a move that took exactly one
#'   stone and whose stone stands alone with the emptied point as its only
#'   liberty may not be taken back by the next move. A pass, another move or
#'   a setup stone in between ends the ko.
#' @return An object of class \code{"ishikor_position"}, a list with
#'   \describe{
#'     \item{\code{board}}{an integer matrix, 0 empty, 1 black, 2 white;
#'       \code{board[y, x]} is the point of SGF column x and row y (row 1 at
#'       the top); the dimnames are the board's column letters and row
#'       numbers;}
#'     \item{\code{size}, \code{node}, \code{move}}{the board size, the node
#'       and the number of moves played up to it (passes included);}
#'     \item{\code{captured}}{the numbers of black and white stones taken off
#'       the board by captures;}
#'     \item{\code{last}}{the last move: \code{x}, \code{y} (0 for a pass),
#'       \code{color} and \code{move}, or \code{NULL} before the first move;}
#'     \item{\code{moves}}{the stones on the board that were played as moves,
#'       with their move numbers (columns \code{x}, \code{y}, \code{color},
#'       \code{move});}
#'     \item{\code{players}}{the names of black and white;}
#'     \item{\code{result}}{the result of the game as written in the record
#'       (\code{RE}), \code{NA} when it has none;}
#'     \item{\code{markup}}{the markup of the node: one row per point of its
#'       \code{LB}, \code{TR}, \code{SQ}, \code{CR}, \code{MA}, \code{SL}
#'       and \code{DD} values (rectangles expanded), with the columns
#'       \code{x}, \code{y} (\code{NA} for a value that is no point),
#'       \code{type} (the property), \code{label} (the text of a label,
#'       else \code{NA}) and \code{value} (as written).}
#'   }
#' @examples
#' path <- system.file("extdata", "gnugo-selfplay.sgf", package = "ishikor")
#' game <- read_sgf(path)
#' p <- position(game)
#' p
#' p$captured
#' position(game, move = 10)
#' plot(p, numbers = TRUE)
#' @export
position <- function(game, node = NULL, move = NULL,
                     illegal = c("error", "truncate"), ko = FALSE) {
  check_game(game)
  check_flag(ko)
  illegal <- check_choice(illegal, c("error", "truncate"))
  if (!is.null(move)) {
    if (!is.null(node)) argument_error("give 'node' or 'move', not both")
    check_count(move)
    if (move > .Machine$integer.max) argument_error("'move' must be below 2147483648")
  } else if (!is.null(node)) {
    check_node(node, game)
  }
  res <- .Call("ishikor_position", game, if (is.null(node)) NA_integer_ else as.integer(node),
               if (is.null(move)) NA_integer_ else as.integer(move), ko, PACKAGE = "ishikor")
  p <- single_value(res, game, truncate = illegal == "truncate")
  dimnames(p$board) <- board_labels(p$size)
  class(p) <- "ishikor_position"
  p
}

# The dimnames of a board: row numbers and column letters, made once for
# each size.
board_labels <- local({
  made <- list()
  function(size) {
    key <- as.character(size)
    labels <- made[[key]]
    if (is.null(labels)) {
      labels <- list(row_labels(size), column_labels(size))
      made[[key]] <<- labels
    }
    labels
  }
})
