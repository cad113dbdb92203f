# Argument checks of every R function of the package: each gives an error
# of class "ishikor_argument_error" (and "ishikor_error") naming the
# argument, before .Call, where the native routine would give a cryptic one.

argument_error <- function(message) stop_ishikor(message, "ishikor_argument_error")

# Checks shared by the R functions.
check_character <- function(x, arg = deparse(substitute(x))) {
  if (!is.character(x)) {
    argument_error(sprintf("'%s' must be a character vector, not %s", arg,
                 class(x)[1L]))
  }
  invisible(x)
}

check_string <- function(x, arg = deparse(substitute(x))) {
  if (!is.character(x) || length(x) != 1L || is.na(x)) {
    argument_error(sprintf("'%s' must be a single string", arg))
  }
  invisible(x)
}

check_flag <- function(x, arg = deparse(substitute(x))) {
  if (!is.logical(x) || length(x) != 1L || is.na(x)) {
    argument_error(sprintf("'%s' must be TRUE or FALSE", arg))
  }
  invisible(x)
}

check_count <- function(x, arg = deparse(substitute(x))) {
  if (!is.numeric(x) || length(x) != 1L || is.na(x) || x < 0 ||
      x != trunc(x)) {
    argument_error(sprintf("'%s' must be a single non-negative whole number", arg))
  }
  invisible(x)
}

check_integerish <- function(x, arg = deparse(substitute(x))) {
  if (!(is.numeric(x) || is.logical(x)) || is.factor(x)) {
    argument_error(sprintf("'%s' must be a numeric vector, not %s", arg,
                 class(x)[1L]))
  }
  invisible(x)
}

check_children <- function(x, arg = deparse(substitute(x))) {
  if (!is.list(x) || is.data.frame(x)) {
    argument_error(sprintf("'%s' must be a list of integer vectors", arg))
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
    argument_error(sprintf("element %d of '%s' is not a numeric vector", which(!ok)[1L],
                 arg))
  }
  invisible(x)
}

check_whole <- function(x, arg = deparse(substitute(x))) {
  if (!(is.numeric(x) || is.logical(x)) || is.factor(x) || length(x) != 1L ||
      is.na(x) || x != trunc(x) || abs(x) > .Machine$integer.max) {
    argument_error(sprintf("'%s' must be a single whole number", arg))
  }
  invisible(x)
}

# Argument checks of the board functions.
check_boardsize <- function(x, arg = deparse(substitute(x))) {
  check_count(x, arg)
  if (x > .Machine$integer.max) {
    argument_error(sprintf("'%s' must be below 2147483648", arg))
  }
  invisible(x)
}

check_complete <- function(x, arg = deparse(substitute(x))) {
  check_integerish(x, arg)
  if (anyNA(x)) {
    argument_error(sprintf("'%s' must not hold missing values", arg))
  }
  invisible(x)
}

# A game read by read_sgf(): its class only (the native reader checks the
# rest, for every entry point alike).
check_game <- function(game, arg = deparse(substitute(game))) {
  if (!inherits(game, "ishikor_game")) {
    argument_error(sprintf("'%s' must be a game read by read_sgf(), not %s", arg,
                           class(game)[1L]))
  }
  invisible(game)
}

# NULL, or an encoding name iconv knows (as the reader names it: "GB2312"
# and the other names records write included), tried on an empty record.
check_encoding <- function(encoding) {
  if (is.null(encoding)) return("")
  if (!is.character(encoding) || length(encoding) != 1L || is.na(encoding) ||
      !nzchar(encoding)) {
    argument_error("'encoding' must be NULL or a single encoding name")
  }
  tryCatch(.Call("ishikor_read_records", "(;)", FALSE, encoding, NA_character_,
                 PACKAGE = "ishikor"),
           error = function(e) argument_error(conditionMessage(e)))
  encoding
}

# One of `choices` (the first when the argument was left at its default).
check_choice <- function(x, choices, arg = deparse(substitute(x))) {
  if (identical(x, choices)) return(choices[1L])
  if (!is.character(x) || length(x) != 1L || is.na(x) || !x %in% choices) {
    argument_error(sprintf("'%s' must be one of %s", arg,
                           paste0("\"", choices, "\"", collapse = ", ")))
  }
  x
}

# Move numbers: whole numbers from 0 within the integer range; one of them
# unless `several`.
check_moves <- function(x, several, arg = deparse(substitute(x))) {
  if (!is.numeric(x) || is.factor(x) || !length(x) || anyNA(x) || any(x < 0) ||
      any(x != trunc(x)) || any(x > .Machine$integer.max) ||
      (!several && length(x) != 1L)) {
    argument_error(if (several) sprintf("'%s' must be whole numbers of 0 or more", arg)
                   else sprintf("'%s' must be one whole number of 0 or more for a collection", arg))
  }
  invisible(x)
}

# A node number of `game` (from 1 to its number of nodes).
check_node <- function(node, game) {
  check_count(node)
  n <- length(.subset2(game, "nodes"))
  if (node < 1 || node > n) argument_error(sprintf("'node' must be a node number from 1 to %d", n))
  invisible(node)
}

# The file to write to: NULL or one path.
check_path <- function(file) {
  if (!is.null(file) && (!is.character(file) || length(file) != 1L ||
                         is.na(file) || !nzchar(file))) {
    argument_error("'file' must be NULL or a single path")
  }
  invisible(file)
}
