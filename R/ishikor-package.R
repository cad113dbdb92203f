#' ishikor: fast and exact tools for Go game records in SGF
#'
#' The package's routines run in C++. Every R function checks its arguments
#' and calls one native entry point through \code{.Call}; the entry points
#' are plain exported symbols named \code{ishikor_<routine>}.
#'
#' Errors of the functions that read, replay and write game records are R
#' conditions of class \code{"ishikor_error"} and one of:
#' \describe{
#'   \item{\code{"ishikor_argument_error"}}{an argument mistake (a wrong
#'     type, a number out of range, a move or node the game does not have),
#'     in every function, the low-level ones included;}
#'   \item{\code{"ishikor_read_error"}}{a file or text that gives no game;}
#'   \item{\code{"ishikor_bad_record"}}{a game whose board size or points
#'     cannot be read, or a value given as a game that is no game object
#'     (the message the writer gives);}
#'   \item{\code{"ishikor_illegal_move"}}{an illegal move on the line
#'     replayed, with the fields \code{file}, \code{game}, \code{move},
#'     \code{node}, \code{color}, \code{point} and \code{reason};}
#'   \item{\code{"ishikor_write_error"}}{a game \code{\link{write_sgf}}
#'     cannot write, or a file it cannot write to.}
#' }
#' Warnings have the class \code{"ishikor_warning"} and one of
#' \code{"ishikor_encoding_warning"}, \code{"ishikor_failure_warning"} and
#' \code{"ishikor_truncated_warning"}.
#'
#' Errors raised inside the fifteen low-level native routines (such as
#' \code{\link{get_transitions}}) are R conditions of class
#' \code{"C++Error"} (after the C++ exception class), so they can be caught
#' with \code{tryCatch(..., "C++Error" = function(e) ...)}.
#'
#' @keywords internal
#' @useDynLib ishikor
#' @importFrom Rcpp evalCpp
"_PACKAGE"
