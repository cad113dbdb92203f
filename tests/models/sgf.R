# Models of the SGF text routines, written from their rules: the node tree
# and the branch tree of a record, and the pruning to one line of play. Texts
# are bytes; only the bytes that matter to a rule are visited, and nesting is
# kept on an explicit stack, so any depth will do.

sgf_bytes <- function(text) as.integer(charToRaw(text))
bytes_text <- function(bytes) rawToChar(as.raw(bytes))

BYTE <- list(open = 40L, close = 41L, semi = 59L, lbr = 91L, rbr = 93L, bs = 92L)

# The four-element list of a tree given by parent indices (R numbering,
# root 0) and node texts.
tree_list <- function(data, parent) {
  parent <- as.integer(parent)
  n <- length(parent)
  inner <- parent > 0L
  children <- unname(split(seq_len(n)[inner], codes_factor(parent[inner], n)))
  children <- lapply(children, as.integer)
  list(data = data, parent = parent, children = children,
       leaf = which(lengths(children) == 0L))
}

# make_sgftree(text, node_tree). Parsing starts after the first "(" and
# reads only the first game tree. Inside a property value ("[" up to a "]"
# that does not follow a backslash) nothing else counts.
# Node tree: a node is the text after a ";" up to the next ";", "(" or ")";
# a node's parent is the node before it in its branch, or, for the first
# node of a branch, the last node before the branch opened.
# Branch tree: a node is the text of a branch up to its first inner "(" or
# its ")"; its parent is the enclosing branch. A ")" at depth 0 ends it.
ref_sgftree <- function(text, node_tree = TRUE) {
  b <- sgf_bytes(text)
  n <- length(b)
  data <- character(0)
  parent <- integer(0)   # R numbering: 0 for a root
  # Bytes from..to (1-based, inclusive) as a node below `par`; its number.
  add <- function(from, to, par) {
    data[length(data) + 1L] <<- if (to >= from) bytes_text(b[from:to]) else ""
    parent[length(parent) + 1L] <<- par
    length(data)
  }
  first <- match(BYTE$open, b)
  if (is.na(first)) return(tree_list(data, parent))
  special <- which(b %in% c(BYTE$open, BYTE$close, BYTE$semi, BYTE$lbr, BYTE$rbr))
  special <- special[special > first]
  in_value <- FALSE
  if (node_tree) {
    outer <- integer(0)   # the current parent of each enclosing branch
    par <- 0L; open <- FALSE; start <- 0L
    for (i in special) {
      ch <- b[i]
      if (in_value) {
        if (ch == BYTE$rbr && b[i - 1L] != BYTE$bs) in_value <- FALSE
      } else if (ch == BYTE$lbr) {
        in_value <- TRUE
      } else if (ch == BYTE$semi) {
        if (open) par <- add(start, i - 1L, par)
        open <- TRUE; start <- i + 1L
      } else if (ch == BYTE$close) {
        if (open) add(start, i - 1L, par)
        if (!length(outer)) break
        par <- outer[length(outer)]; outer <- outer[-length(outer)]
        open <- FALSE
      } else if (ch == BYTE$open) {
        if (open) par <- add(start, i - 1L, par)
        open <- FALSE
        outer <- c(outer, par)
      }
    }
    return(tree_list(data, parent))
  }
  if (first == n) return(tree_list(data, parent))
  open <- TRUE; start <- first + 1L; depth <- 1L; par <- 0L; current <- 1L
  for (i in special) {
    ch <- b[i]
    if (in_value) {
      if (ch == BYTE$rbr && b[i - 1L] != BYTE$bs) in_value <- FALSE
    } else if (ch == BYTE$open) {
      if (open) add(start, i - 1L, par)
      par <- current; current <- length(data) + 1L; start <- i + 1L; open <- TRUE
      depth <- depth + 1L
    } else if (ch == BYTE$close) {
      if (open) add(start, i - 1L, par)
      depth <- depth - 1L
      if (depth == 0L) break
      current <- par; par <- parent[current]; open <- FALSE
    } else if (ch == BYTE$lbr) {
      in_value <- TRUE
    }
  }
  tree_list(data, parent)
}

# The first complete branch in bytes from..to of b (1-based, inclusive):
# c(open, close), or NULL. Here a "[" after a backslash opens no value.
find_branch <- function(b, from, to) {
  if (from > to) return(NULL)
  idx <- from:to
  special <- idx[b[idx] %in% c(BYTE$open, BYTE$close, BYTE$lbr, BYTE$rbr)]
  in_value <- FALSE; depth <- 0L; start <- NA
  for (i in special) {
    ch <- b[i]
    before <- if (i > 1L) b[i - 1L] else -1L
    if (in_value) {
      if (ch == BYTE$rbr && before != BYTE$bs) in_value <- FALSE
    } else if (ch == BYTE$lbr) {
      if (before != BYTE$bs) in_value <- TRUE
    } else if (ch == BYTE$open) {
      if (depth == 0L) start <- i
      depth <- depth + 1L
    } else if (ch == BYTE$close && depth > 0L) {
      depth <- depth - 1L
      if (depth == 0L) return(c(start, i))
    }
  }
  NULL
}

# prune_sgf(text, keep_first), pass by pass: each pass takes the first
# complete branch (with keep_first FALSE, the last of the complete branches
# that follow one another from there), drops what follows it, and keeps what
# precedes it and its inside without the two parentheses; until a pass finds
# no complete branch. NULL after `max_passes` passes.
ref_prune <- function(text, keep_first, max_passes = Inf) {
  b <- sgf_bytes(text)
  pass <- 0
  repeat {
    current <- find_branch(b, 1L, length(b))
    if (is.null(current)) return(bytes_text(b))
    pass <- pass + 1
    if (pass > max_passes) return(NULL)
    head <- b[seq_len(current[1] - 1L)]
    if (!keep_first) repeat {
      following <- find_branch(b, current[2] + 1L, length(b))
      if (is.null(following)) break
      current <- following
    }
    inside <- if (current[2] - current[1] > 1L) b[(current[1] + 1L):(current[2] - 1L)]
    b <- c(head, inside)
  }
}
