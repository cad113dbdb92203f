# Models of get_transitions and get_transitiontree on the reference engine
# (board.R), taking the entry points' arguments as they are (convert.R).
# Each answers list(value = data frame), list(error = message, output =
# console text or NULL where it is not modelled), list(undefined = TRUE),
# or NULL where the model does not apply (boards of more than 25 lines).

model_transitions <- function(boardsize, ismove, x, y, color, nodeid) {
  size <- conv_uint(boardsize)
  if (size > 25 || length(ismove) > 5000) return(NULL)
  im <- conv_lgl(ismove); xs <- conv_uint(x); ys <- conv_uint(y); cs <- conv_uint(color)
  id <- conv_int(nodeid)
  id <- if (is.na(id)) -2147483648 else id
  n <- length(im)
  if (length(xs) < n || length(ys) < n || length(cs) < n) {
    return(list(error = MSG$stones_short, output = ""))
  }
  e <- ref_engine(size)
  for (i in seq_len(n)) {
    refused <- e$add(cs[i], xs[i], ys[i], im[i], id)
    if (!is.null(refused)) return(refused)
  }
  list(value = e$frame())
}

# The tree's nodes in depth-first pre-order, children in list order; each
# node's stones are put on the position its parent left, and its records
# are output; the engine is rewound after the node's subtree. Node ids are
# 0-based inside (the console shows them so), 1-based in the frame.
model_transitiontree <- function(boardsize, ismove, x, y, color, nodeid, children, one_based) {
  size <- conv_uint(boardsize)
  one <- conv_lgl(one_based)
  ch <- internal_children(children, one)
  if (!valid_internal_children(ch)) return(list(error = MSG$invalid_children, output = NULL))
  im <- conv_lgl(ismove); xs <- conv_uint(x); ys <- conv_uint(y); cs <- conv_uint(color)
  ids <- conv_int(nodeid)
  ids <- ifelse(is.na(ids), -2147483648, as.numeric(ids))
  if (one) { ids <- ids - 1; ids[ids < -2147483648] <- 2147483647 }
  n <- length(im)
  if (length(unique(c(n, length(xs), length(ys), length(cs), length(ids)))) != 1) {
    return(list(error = MSG$tree_sizes, output = ""))
  }
  N <- length(ch)
  closed <- logical(N)
  for (i in seq_len(n)) {
    v <- ids[i]
    if (v < 0 || v >= N) return(list(error = MSG$tree_nodeid, output = ""))
    if (closed[v + 1]) return(list(error = MSG$tree_clustered, output = ""))
    if (i > 1 && v != ids[i - 1]) closed[ids[i - 1] + 1] <- TRUE
  }
  if (size > 25) return(NULL)
  startpos <- rep(n + 1, N)
  first <- which(c(TRUE, ids[-1] != ids[-n])[seq_len(n)])
  startpos[ids[first] + 1] <- first
  e <- ref_engine(size)
  ch1 <- lapply(ch, function(v) as.integer(v) + 1L)
  out <- list()
  # An explicit stack of nodes to enter and of states to come back to.
  stack <- list(list(node = 1L))
  while (length(stack)) {
    f <- stack[[length(stack)]]; stack[[length(stack)]] <- NULL
    if (!is.null(f$restore)) {
      e$restore(f$restore)
      next
    }
    v <- f$node
    saved <- e$save()
    i <- startpos[v]
    while (i <= n) {
      refused <- e$add(cs[i], xs[i], ys[i], im[i], ids[i])
      if (!is.null(refused)) return(refused)
      if (i + 1 <= n && ids[i + 1] == ids[i]) i <- i + 1 else break
    }
    out <- c(out, e$records[seq_along(e$records) > saved$length])
    stack[[length(stack) + 1]] <- list(restore = saved)
    for (c in rev(ch1[[v]])) stack[[length(stack) + 1]] <- list(node = c)
  }
  list(value = transition_frame(out, 1L))
}
