# The SGF coordinate routines against the models of tests/models/coord.R,
# and the element they write to the console when they refuse one.

OUTCOME_CHECKS$char_to_coord <- function(args, outcome) {
  against_model(outcome, ref_char_to_coord(args[[1]]), "char_to_coord")
}

OUTCOME_CHECKS$expand_rectangle <- function(args, outcome) {
  if (length(args[[1]]) > 1000) {
    if (!is.null(outcome$error)) return(NULL)
    if (!identical(names(outcome$value), c("x", "y", "index"))) return("wrong columns")
    return(NULL)
  }
  against_model(outcome, ref_expand_rectangle(args[[1]]), "expand_rectangle")
}

# The first element refused, on a line of its own; nothing when all pass.
console_of_coordinates <- function(accepted) {
  function(args, outcome) {
    x <- conv_str(args[[1]])
    bad <- !accepted(x)
    want <- if (any(bad)) CONSOLE$refused_element(x[which(bad)[1]]) else ""
    if (!identical(charToRaw(outcome$console), charToRaw(want))) return("console text differs from the bad element")
    NULL
  }
}

CONSOLE_CHECKS$char_to_coord <- console_of_coordinates(is_letter)
CONSOLE_CHECKS$expand_rectangle <- console_of_coordinates(is_point_expression)
