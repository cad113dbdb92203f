# Game trees in index form: the validators, the two conversions, branch
# paths, move numbers and the compressor, against the models of
# tests/models/trees.R, and the console lines of the validators.

native_quiet <- function(name, ...) {
  sink(nullfile()); on.exit(sink())
  .Call(paste0("ishikor_", name), ..., PACKAGE = "ishikor")
}

# Both validators of the library agree that an R-numbered tree is valid.
validators_accept <- function(parent, children) {
  if (length(parent) == 0) return(NULL)
  if (!isTRUE(native_quiet("validate_children", children)))
    return("validate_children refuses the result's tree")
  if (!isTRUE(native_quiet("validate_parent", parent)))
    return("validate_parent refuses the result's tree")
  NULL
}

check_validator <- function(model, what) {
  function(args, outcome) {
    v <- outcome$value
    if (is.null(outcome$error) && !(is.logical(v) && length(v) == 1 && !is.na(v))) return("not TRUE or FALSE")
    answer <- model(args[[1]])
    against_model(outcome, if (!is.null(answer)) list(value = answer), what)
  }
}

OUTCOME_CHECKS$validate_children <- check_validator(ref_validate_children, "validate_children")
OUTCOME_CHECKS$validate_parent <- check_validator(ref_validate_parent, "validate_parent")

OUTCOME_CHECKS$children_to_parentC <- function(args, outcome) {
  against_model(outcome, ref_children_to_parent(args[[1]]), "children_to_parentC")
}

OUTCOME_CHECKS$parent_to_childrenC <- function(args, outcome) {
  against_model(outcome, ref_parent_to_children(args[[1]]), "parent_to_childrenC")
}

OUTCOME_CHECKS$get_branchpath <- function(args, outcome) {
  if (is.null(outcome$error) && !is.integer(outcome$value)) return("branch path is not an integer vector")
  against_model(outcome, ref_branchpath(args[[1]], args[[2]], args[[3]]), "get_branchpath")
}

OUTCOME_CHECKS$get_movenumber <- function(args, outcome) {
  v <- outcome$value
  if (is.null(outcome$error) && !(is.integer(v) && length(v) == length(args[[1]])))
    return("move numbers of the wrong shape")
  against_model(outcome, ref_movenumber(args[[1]], args[[2]], args[[3]]), "get_movenumber")
}

OUTCOME_CHECKS$tree_compressor <- function(args, outcome) {
  p <- against_model(outcome, ref_compressor(args[[1]], args[[2]]), "tree_compressor")
  if (!is.null(p) || !is.null(outcome$error)) return(p)
  validators_accept(outcome$value$parent, outcome$value$children)
}

# The console: the validators write one line on FALSE and nothing on TRUE;
# the routines that validate their tree write that line before failing.

one_line <- function(text) {
  is.character(text) && length(text) == 1 && endsWith(text, "\n") &&
    lengths(regmatches(text, gregexpr("\n", text, useBytes = TRUE))) == 1L
}

console_of_validator <- function(args, outcome) {
  if (isTRUE(outcome$value) && nzchar(outcome$console)) return("a valid tree wrote to the console")
  if (isFALSE(outcome$value) && !one_line(outcome$console)) return("an invalid tree did not write exactly one line")
  NULL
}

console_of_tree_routine <- function(args, outcome) {
  err <- outcome$error
  if (is.null(err) && nzchar(outcome$console)) return("a valid tree wrote to the console")
  if (!is.null(err) && identical(conditionMessage(err), MSG$invalid_children) && !one_line(outcome$console))
    return("an invalid tree did not write exactly one line")
  NULL
}

CONSOLE_CHECKS$validate_children <- console_of_validator
CONSOLE_CHECKS$validate_parent <- console_of_validator
CONSOLE_CHECKS$get_movenumber <- console_of_tree_routine
CONSOLE_CHECKS$tree_compressor <- console_of_tree_routine
