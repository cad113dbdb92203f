# The checks of the fuzz campaign. check_case() returns NULL when the
# outcome of one call is acceptable, otherwise a one-line description of the
# fault. The checks of each entry point are in the files check-*.R beside
# this one, by subject, each registered in OUTCOME_CHECKS (the value or the
# error) and, for the routines that write to the console, CONSOLE_CHECKS;
# the reference models they compare with are in tests/models.
#
# An outcome is list(value =) or list(error = condition), with `console`
# when the console was captured.

OUTCOME_CHECKS <- list()
CONSOLE_CHECKS <- list()

check_case <- function(entry, args, outcome) {
  if (entry %in% READING_ENTRIES) return(check_reading(entry, args, outcome))
  if (is.null(OUTCOME_CHECKS[[entry]])) stop("no checks for the entry point ", entry)
  args <- as_received(entry, args)
  p <- check_condition(outcome$error)
  if (!is.null(p)) return(p)
  if (!all_args_ok(entry, args)) {
    if (is.null(outcome$error)) return("an argument of a refused type was accepted")
    return(NULL)
  }
  p <- OUTCOME_CHECKS[[entry]](args, outcome)
  if (is.null(p) && !is.null(outcome$console) && !is.null(CONSOLE_CHECKS[[entry]]))
    p <- CONSOLE_CHECKS[[entry]](args, outcome)
  p
}

# NULL when identical; otherwise both, cut short (two texts from 40 bytes
# before the first byte where they differ).
same <- function(got, want, what) {
  if (identical(got, want)) return(NULL)
  if (is.character(got) && is.character(want) && length(got) == 1 && length(want) == 1 &&
      !is.na(got) && !is.na(want)) {
    a <- charToRaw(got); b <- charToRaw(want)
    k <- seq_len(min(length(a), length(b)))
    at <- c(which(a[k] != b[k]), length(k) + 1L)[1]
    from <- max(1L, at - 40L)
    piece <- function(r) if (from <= length(r)) rawToChar(r[from:min(length(r), from + 200L)]) else ""
    got <- piece(a); want <- piece(b)
    what <- sprintf("%s (from byte %d)", what, from)
  }
  sprintf("%s differs from the model: got %s, expected %s", what,
          substr(paste(deparse(got), collapse = ""), 1, 200),
          substr(paste(deparse(want), collapse = ""), 1, 200))
}

# Compares an outcome with a model's answer: list(value=), list(error=) or
# list(undefined=TRUE) (an error or any value of the right type will do).
# A model that gives the console text before its error (`output`) has it
# compared too, when the console was captured. Values are compared after
# `as` (as.list to leave the attributes of a data frame aside).
against_model <- function(outcome, model, what, as = identity) {
  if (is.null(model)) return(NULL)
  if (isTRUE(model$undefined)) return(NULL)
  if (!is.null(model$error)) {
    if (is.null(outcome$error)) return(sprintf("%s: value where the model fails with \"%s\"", what, model$error))
    p <- same(conditionMessage(outcome$error), model$error, paste(what, "message"))
    if (is.null(p) && !is.null(model$output) && !is.null(outcome$console))
      p <- same(outcome$console, model$output, paste(what, "console text"))
    return(p)
  }
  if (!is.null(outcome$error)) return(sprintf("%s: error \"%s\" where the model gives a value", what, conditionMessage(outcome$error)))
  same(as(outcome$value), as(model$value), what)
}

# The void self-tests return NULL and do not fail.
check_self_test <- function(args, outcome) {
  if (is.null(outcome$error) && !is.null(outcome$value)) return("self-test returned something other than NULL")
  if (!is.null(outcome$error)) return(paste("self-test failed:", conditionMessage(outcome$error)))
  NULL
}
