# The entry frame: which arguments each entry point takes (by their kinds in
# ENTRIES, gen.R), how they arrive, and the condition of every error.

all_args_ok <- function(entry, args) {
  kinds <- ENTRIES[[entry]]
  for (k in seq_along(kinds)) {
    a <- args[[k]]
    ok <- switch(kinds[[k]],
      int = , uint = , bool = scalar_ok(a),
      int_vec = , uint_vec = , lgl_vec = is_coercible(a),
      list = list_ok(a),
      string = is.character(a) && length(a) == 1,
      str_vec = is.character(a),
      games = typeof(a) == "list",
      any = TRUE,
      node_sets = is.null(a) || (typeof(a) == "list" && length(a) == length(args[[1]])))
    if (!ok) return(FALSE)
  }
  TRUE
}

# The arguments as the routine sees them where that matters to the checks:
# a missing string arrives as the two letters NA.
as_received <- function(entry, args) {
  for (k in which(ENTRIES[[entry]] == "string")) {
    a <- args[[k]]
    if (is.character(a) && length(a) == 1 && is.na(a)) args[[k]] <- conv_str(a)
  }
  args
}

# Every error is a C++Error condition with a message, of the classes
# c(<kind>, "C++Error", "error", "condition").
check_condition <- function(e) {
  if (is.null(e)) return(NULL)
  if (!inherits(e, "C++Error")) return(sprintf("error without class C++Error: %s (%s)",
                                               conditionMessage(e), paste(class(e), collapse = "/")))
  m <- conditionMessage(e)
  if (!is.character(m) || length(m) != 1 || !nzchar(m)) return("error without a message")
  cl <- class(e)
  if (length(cl) != 4 || !identical(cl[2:4], c("C++Error", "error", "condition")))
    return(sprintf("error class vector %s", paste(cl, collapse = "/")))
  NULL
}
