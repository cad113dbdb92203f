# The SGF text routines: node and branch trees against ref_sgftree, pruning
# against ref_prune (tests/models/sgf.R) and its invariants, and the
# parser's self-test listing. Texts of more than 20000 bytes are left to the
# invariants.

MODEL_TEXT_BYTES <- 20000

# Parentheses outside property values, under the pruning's bracket rules.
has_bare_paren <- function(text) {
  b <- sgf_bytes(text)
  special <- which(b %in% c(BYTE$open, BYTE$close, BYTE$lbr, BYTE$rbr))
  in_value <- FALSE
  for (i in special) {
    ch <- b[i]
    before <- if (i > 1L) b[i - 1L] else -1L
    if (in_value) { if (ch == BYTE$rbr && before != BYTE$bs) in_value <- FALSE; next }
    if (ch == BYTE$lbr) { if (before != BYTE$bs) in_value <- TRUE }
    else if (ch == BYTE$open || ch == BYTE$close) return(TRUE)
  }
  FALSE
}

# A well-formed record: balanced parentheses outside values, every value
# closed, no backslash outside values, and at least one branch.
well_formed <- function(text) {
  b <- sgf_bytes(text)
  in_value <- FALSE; depth <- 0L; seen <- FALSE
  for (i in which(b %in% c(BYTE$open, BYTE$close, BYTE$lbr, BYTE$rbr, BYTE$bs))) {
    ch <- b[i]
    before <- if (i > 1L) b[i - 1L] else -1L
    if (in_value) { if (ch == BYTE$rbr && before != BYTE$bs) in_value <- FALSE; next }
    if (ch == BYTE$bs) return(FALSE)
    if (ch == BYTE$lbr) in_value <- TRUE
    else if (ch == BYTE$open) { depth <- depth + 1L; seen <- TRUE }
    else if (ch == BYTE$close) { depth <- depth - 1L; if (depth < 0L) return(FALSE) }
  }
  seen && depth == 0L && !in_value
}

check_sgftree_shape <- function(v, text) {
  if (!is.list(v) || !identical(names(v), c("data", "parent", "children", "leaf")))
    return("tree list has the wrong names")
  n <- length(v$data)
  if (!is.character(v$data) || !is.integer(v$parent) || typeof(v$children) != "list" ||
      !is.integer(v$leaf)) return("tree list has the wrong element types")
  if (length(v$parent) != n || length(v$children) != n) return("tree arrays differ in length")
  if (!all(vapply(v$children, is.integer, TRUE))) return("children are not integer vectors")
  if (n == 0) return(NULL)
  if (v$parent[1] != 0L || any(v$parent[-1] >= seq_len(n)[-1]) || any(v$parent[-1] < 0L))
    return("a parent does not precede its child")
  if (!identical(v$leaf, which(lengths(v$children) == 0L))) return("leaf does not match children")
  if (sum(nchar(v$data, type = "bytes")) > nchar(text, type = "bytes")) return("node texts longer than the record")
  # Text such as ((;A)(;B)) gives nodes without a parent, several roots: the
  # parser's documented result, but not a tree for the validators.
  if (sum(v$parent == 0L) == 1L) validators_accept(v$parent, v$children)
}

OUTCOME_CHECKS$make_sgftree <- function(args, outcome) {
  if (!is.null(outcome$error)) return(paste("parser failed:", conditionMessage(outcome$error)))
  v <- outcome$value
  text <- args[[1]]
  p <- check_sgftree_shape(v, text)
  if (!is.null(p)) return(p)
  if (nchar(text, type = "bytes") <= MODEL_TEXT_BYTES)
    return(same(v, ref_sgftree(text, conv_lgl(args[[2]])), "make_sgftree"))
  NULL
}

OUTCOME_CHECKS$prune_sgf <- function(args, outcome) {
  if (!is.null(outcome$error)) return(paste("pruning failed:", conditionMessage(outcome$error)))
  v <- outcome$value
  if (!(is.character(v) && length(v) == 1)) return("pruned text is not one string")
  text <- args[[1]]
  b <- sgf_bytes(text)
  if (length(b) > MODEL_TEXT_BYTES) return(NULL)
  if (is.null(find_branch(b, 1L, length(b))) && !identical(v, text))
    return("text without a complete branch was changed")
  if (well_formed(text) && has_bare_paren(v))
    return("pruned well-formed record keeps a parenthesis outside values")
  model <- ref_prune(text, conv_lgl(args[[2]]), max_passes = 200)
  if (!is.null(model)) return(same(v, model, "prune_sgf"))
  NULL
}

OUTCOME_CHECKS$sgftree_test <- check_self_test

# The self-test writes its whole listing of the branch tree.
CONSOLE_CHECKS$sgftree_test <- function(args, outcome) {
  text <- args[[1]]
  if (nchar(text, type = "bytes") > MODEL_TEXT_BYTES) return(NULL)
  want <- CONSOLE$sgftree_test(text, ref_sgftree(text, FALSE))
  if (!identical(charToRaw(outcome$console), charToRaw(want))) return("self-test listing differs from the model")
  NULL
}

# write_sgf gives three strings: the text, or the fault and the number of
# the game it is in.
OUTCOME_CHECKS$write_sgf <- function(args, outcome) {
  if (!is.null(outcome$error)) return(NULL)
  v <- outcome$value
  if (!(is.character(v) && length(v) == 3)) return("not three strings")
  games <- length(args[[1]])
  if (nzchar(v[2])) {
    if (nzchar(v[1])) return("a text beside a fault")
    g <- suppressWarnings(as.integer(v[3]))
    if (is.na(g) || g < 1 || g > games) return("the faulty game is not one of the games")
    return(NULL)
  }
  if (nzchar(v[3])) return("a game number without a fault")
  if (games > 0 && !endsWith(v[1], ")\n")) return("the text does not end with a closed game tree")
  NULL
}
