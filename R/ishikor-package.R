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

# Argument checks shared by the R functions: each gives a clear R error
# before .Call where the raw entry point would give a cryptic one.
check_character <- function(x, arg = deparse(substitute(x))) {
  if (!is.character(x)) {
    stop(sprintf("'%s' must be a character vector, not %s", arg,
                 class(x)[1L]), call. = FALSE)
  }
  invisible(x)
}

check_string <- function(x, arg = deparse(substitute(x))) {
  if (!is.character(x) || length(x) != 1L || is.na(x)) {
    stop(sprintf("'%s' must be a single string", arg), call. = FALSE)
  }
  invisible(x)
}

check_flag <- function(x, arg = deparse(substitute(x))) {
  if (!is.logical(x) || length(x) != 1L || is.na(x)) {
    stop(sprintf("'%s' must be TRUE or FALSE", arg), call. = FALSE)
  }
  invisible(x)
}

check_count <- function(x, arg = deparse(substitute(x))) {
  if (!is.numeric(x) || length(x) != 1L || is.na(x) || x < 0 ||
      x != trunc(x)) {
    stop(sprintf("'%s' must be a single non-negative whole number", arg),
         call. = FALSE)
  }
  invisible(x)
}

check_integerish <- function(x, arg = deparse(substitute(x))) {
  if (!(is.numeric(x) || is.logical(x)) || is.factor(x)) {
    stop(sprintf("'%s' must be a numeric vector, not %s", arg,
                 class(x)[1L]), call. = FALSE)
  }
  invisible(x)
}

check_children <- function(x, arg = deparse(substitute(x))) {
  if (!is.list(x) || is.data.frame(x)) {
    stop(sprintf("'%s' must be a list of integer vectors", arg),
         call. = FALSE)
  }
  # One flat vector tells at once that every element holds numbers or
  # logicals; only a list that fails that is searched element by element for
  # the first offender (primitives only: a closure per element costs seconds
  # on a million nodes, and even primitives cost more than the routines).
  # What flattens to numbers without being a number vector (a NULL or a list
  # element) is refused by the native conversion.
  flat <- unlist(x, use.names = FALSE)
  if (is.null(flat) || is.numeric(flat) || is.logical(flat)) {
    return(invisible(x))
  }
  # is.numeric is FALSE for factors.
  ok <- vapply(x, is.numeric, NA, USE.NAMES = FALSE) |
    vapply(x, is.logical, NA, USE.NAMES = FALSE)
  if (!all(ok)) {
    stop(sprintf("element %d of '%s' is not a numeric vector", which(!ok)[1L],
                 arg), call. = FALSE)
  }
  invisible(x)
}

check_whole <- function(x, arg = deparse(substitute(x))) {
  if (!(is.numeric(x) || is.logical(x)) || is.factor(x) || length(x) != 1L ||
      is.na(x) || x != trunc(x) || abs(x) > .Machine$integer.max) {
    stop(sprintf("'%s' must be a single whole number", arg), call. = FALSE)
  }
  invisible(x)
}
