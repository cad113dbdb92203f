# Reference versions of the SGF text routines, written literally from their
# definitions (slow; for small texts only), and generators of random records.

sgf_bytes <- function(text) as.integer(charToRaw(text))
bytes_text <- function(bytes) rawToChar(as.raw(bytes))

BYTE <- list(open = 40L, close = 41L, semi = 59L, lbr = 91L, rbr = 93L,
             bs = 92L)

# The four-element list of a tree given by parent indices (R numbering,
# root 0) and node texts.
tree_list <- function(data, parent) {
  n <- length(parent)
  children <- lapply(seq_len(n), function(i) which(parent == i))
  list(data = data, parent = as.integer(parent),
       children = lapply(children, as.integer),
       leaf = as.integer(which(lengths(children) == 0L)))
}

# Node tree, recursing once per nesting level as the definition does.
ref_node_tree <- function(text) {
  b <- sgf_bytes(text)
  n <- length(b)
  st <- new.env()
  st$data <- character(0)
  st$parent <- integer(0)
  first <- match(BYTE$open, b)
  if (is.na(first)) return(tree_list(character(0), integer(0)))
  st$pos <- first  # 0-based position just after the "("
  add <- function(from, to, parent) {  # bytes [from, to), 0-based
    st$data <- c(st$data, if (to > from) bytes_text(b[(from + 1):to]) else "")
    st$parent <- c(st$parent, parent)
    length(st$parent)
  }
  branch <- function(parent) {
    value <- FALSE; open <- FALSE; start <- 0L; current <- parent
    if (st$pos >= n) return(invisible())
    repeat {
      p <- st$pos; c <- b[p + 1L]
      if (value) {
        if (c == BYTE$rbr && b[p] != BYTE$bs) value <- FALSE
      } else if (c == BYTE$lbr) {
        value <- TRUE
      } else if (c == BYTE$semi) {
        if (open) current <- add(start, p, current)
        open <- TRUE; start <- p + 1L
      } else if (c == BYTE$close) {
        if (open) add(start, p, current)
        return(invisible())
      } else if (c == BYTE$open) {
        if (open) current <- add(start, p, current)
        open <- FALSE
        st$pos <- p + 1L
        branch(current)
      }
      st$pos <- st$pos + 1L
      if (st$pos >= n) return(invisible())
    }
  }
  branch(0L)
  tree_list(st$data, st$parent)
}

# Branch tree, single pass.
ref_branch_tree <- function(text) {
  b <- sgf_bytes(text)
  n <- length(b)
  data <- character(0); parent <- integer(0)
  first <- match(BYTE$open, b)
  if (is.na(first) || first == n) return(tree_list(data, parent))
  open <- TRUE; start <- first; depth <- 1L; cur_parent <- 0L; cur_branch <- 1L
  value <- FALSE
  add <- function(to) {
    data <<- c(data, if (to > start) bytes_text(b[(start + 1):to]) else "")
    parent <<- c(parent, cur_parent)
  }
  for (p in first:(n - 1L)) {
    c <- b[p + 1L]
    if (value) {
      if (c == BYTE$rbr && b[p] != BYTE$bs) value <- FALSE
    } else if (c == BYTE$open) {
      if (open) add(p)
      cur_parent <- cur_branch; cur_branch <- length(parent) + 1L
      start <- p + 1L; open <- TRUE; depth <- depth + 1L
    } else if (c == BYTE$close) {
      if (open) add(p)
      depth <- depth - 1L
      if (depth == 0L) break
      cur_branch <- cur_parent; cur_parent <- parent[cur_branch]; open <- FALSE
    } else if (c == BYTE$lbr) {
      value <- TRUE
    }
  }
  tree_list(data, parent)
}

# The first complete branch in the 0-based range [from, to] of byte vector b:
# c(open, close), or c(-1, -1).
ref_find_branch <- function(b, from, to) {
  value <- FALSE; depth <- 0L; start <- -1L
  if (from > to) return(c(-1L, -1L))
  for (i in from:to) {
    c <- b[i + 1L]
    before <- if (i > 0L) b[i] else -1L
    if (value) {
      if (c == BYTE$rbr && before != BYTE$bs) value <- FALSE
    } else if (c == BYTE$lbr) {
      if (before != BYTE$bs) value <- TRUE
    } else if (c == BYTE$open) {
      if (depth == 0L) start <- i
      depth <- depth + 1L
    } else if (c == BYTE$close && depth > 0L) {
      depth <- depth - 1L
      if (depth == 0L) return(c(start, i))
    }
  }
  c(-1L, -1L)
}

# Pruning pass by pass, until a pass finds no complete branch.
ref_prune <- function(text, keep_first) {
  b <- sgf_bytes(text)
  repeat {
    last <- length(b) - 1L
    current <- ref_find_branch(b, 0L, last)
    if (current[1] < 0L) break
    head <- b[seq_len(current[1])]
    if (!keep_first) repeat {
      following <- ref_find_branch(b, current[2] + 1L, last)
      if (following[1] < 0L) break
      current <- following
    }
    inside <- if (current[2] - current[1] > 1L) b[(current[1] + 2L):current[2]] else integer(0)
    b <- c(head, inside)
  }
  bytes_text(b)
}

# Random texts over the bytes that matter, in two styles: free byte soup, and
# nested records with values, escapes, text between branches and faults.
random_soup <- function(max_length = 24L) {
  alphabet <- c("(", ")", "[", "]", "\\", ";", "A", "\n")
  weights <- c(4, 4, 3, 3, 3, 2, 2, 1)
  n <- sample.int(max_length + 1L, 1L) - 1L
  paste(sample(alphabet, n, replace = TRUE, prob = weights), collapse = "")
}

random_value <- function() {
  parts <- c("a", "(", ")", "\\]", "\\\\", ";", "[", "\\")
  inner <- paste(sample(parts, sample.int(4L, 1L) - 1L, replace = TRUE), collapse = "")
  paste0(sample(c("B", "W", "C"), 1L), "[", inner, "]")
}

random_record <- function(depth = 0L) {
  nodes <- paste(vapply(seq_len(sample.int(3L, 1L) - 1L), function(i) {
    paste0(";", paste(vapply(seq_len(sample.int(3L, 1L) - 1L),
                             function(j) random_value(), ""), collapse = ""))
  }, ""), collapse = "")
  # What follows the "(" and what ends the nodes: a backslash before a
  # removed "(" changes the meaning of a "[" right after it in later passes.
  lead <- sample(c("", "", "", "\\", "[a]", "x", "[(;X)]", "[(]", "[)(;Y)(;Z)]",
                   "[\\](]", "[;Q(]"), 1L)
  nodes <- paste0(nodes, sample(c("", "", "\\"), 1L))
  kids <- if (depth < 4L) sample(0:3, 1L, prob = c(3, 3, 2, 1)) else 0L
  body <- paste(vapply(seq_len(kids), function(k) {
    paste0(random_record(depth + 1L), sample(c("", "", "\n", "z", ")"), 1L))
  }, ""), collapse = "")
  close <- if (runif(1) < 0.06) "" else ")"
  paste0("(", lead, nodes, body, close)
}

random_texts <- function(count, seed) {
  set.seed(seed)
  vapply(seq_len(count), function(i) {
    if (i %% 2L == 0L) random_soup()
    else paste0(sample(c("", "", "x", "\\", ")"), 1L), random_record(),
                sample(c("", "", "\n", "(;G2)", "("), 1L))
  }, "")
}
