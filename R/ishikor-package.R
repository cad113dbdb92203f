#' ishikor: fast and exact tools for Go game records in SGF
#'
#' The package's routines run in C++. Every R function checks its arguments
#' and calls one native entry point through \code{.Call}; the entry points
#' are plain exported symbols named \code{ishikor_<routine>}.
#'
#' Errors raised by the native routines are R conditions of class
#' \code{"C++Error"} (after the C++ exception class), so they can be caught
#' with \code{tryCatch(..., "C++Error" = function(e) ...)}.
#'
#' @keywords internal
#' @useDynLib ishikor
#' @importFrom Rcpp evalCpp
"_PACKAGE"
