# Game trees in index form: models of the validators, the two conversions,
# branch paths, move numbers and the compressor, each taking the arguments
# of its entry point as they are (see convert.R). The validators' models
# answer TRUE or FALSE (NULL for an argument of a refused type); the others
# list(value =), list(error = message), or list(undefined = TRUE) where the
# routine's answer is left open.

# Whether internal children lists (numbers 0..N-1, given as doubles) form a
# tree rooted at 0 that reaches every node once.
valid_internal_children <- function(ch) {
  n <- length(ch)
  if (n == 0) return(FALSE)
  v <- unlist(ch, use.names = FALSE)
  if (length(v) != n - 1) return(FALSE)
  if (length(v) == 0) return(TRUE)
  if (any(is.na(v)) || any(v >= n) || any(v < 0) || any(v == 0) ||
      anyDuplicated(v)) return(FALSE)
  par <- integer(n)
  par[v + 1] <- rep(seq_len(n), lengths(ch))
  par[1] <- 1L
  for (k in seq_len(ceiling(log2(n)) + 1)) par <- par[par]
  all(par == 1L)
}

# Internal tree walk in pre-order (children in list order); ch holds 1-based
# node numbers of a valid tree.
preorder <- function(ch) {
  n <- length(ch)
  out <- integer(n)
  stack <- integer(n + 1L)
  top <- 1L
  stack[1] <- 1L
  k <- 0L
  while (top > 0L) {
    x <- stack[top]
    top <- top - 1L
    k <- k + 1L
    out[k] <- x
    kids <- ch[[x]]
    if (length(kids)) {
      stack[top + seq_along(kids)] <- rev(kids)
      top <- top + length(kids)
    }
  }
  out
}

ref_validate_children <- function(children) {
  if (!list_ok(children)) return(NULL)
  ch <- lapply(children, conv_int)
  v <- unlist(ch)
  if (any(is.na(v) | v < 1)) return(FALSE)
  valid_internal_children(lapply(ch, function(e) as.numeric(e) - 1))
}

ref_validate_parent <- function(parent) {
  if (!is_coercible(parent)) return(NULL)
  p <- conv_int(parent)
  n <- length(p)
  if (n == 0) return(FALSE)
  if (is.na(p[1]) || p[1] >= 1) return(FALSE)
  if (any(is.na(p)) || any(p > n)) return(FALSE)
  ch <- rep(list(numeric(0)), n)
  for (i in seq_len(n)[-1]) if (p[i] >= 1) ch[[p[i]]] <- c(ch[[p[i]]], i - 1)
  valid_internal_children(ch)
}

ref_children_to_parent <- function(children) {
  ch <- lapply(children, conv_int)
  n <- length(ch)
  v <- unlist(ch)
  if (any(is.na(v) | v < 1 | v > n)) return(list(error = MSG$children_bounds))
  res <- integer(n)
  if (length(v)) res[v] <- rep(seq_len(n), lengths(ch))
  if (n) res[1] <- 0L
  list(value = res)
}

ref_parent_to_children <- function(parent) {
  p <- conv_int(parent)
  n <- length(p)
  if (any(is.na(p) | p < 0 | p > n)) return(list(error = MSG$parent_bounds))
  res <- rep(list(integer(0)), n)
  k <- which(p > 0)
  if (length(k)) {
    s <- split(k, factor(p[k], levels = seq_len(n)))
    res <- unname(lapply(s, as.integer))
  }
  list(value = res)
}

ref_branchpath <- function(parent, nodeid, one_based) {
  p <- conv_int(parent)
  id <- conv_int(nodeid)
  if (conv_lgl(one_based)) { p <- minus1(p); id <- minus1(id) }
  else { p <- ifelse(is.na(p), -2147483648, p); id <- ifelse(is.na(id), -2147483648, id) }
  n <- length(p)
  path <- numeric(n)
  len <- 0L
  cur <- id
  while (cur >= 0) {
    if (cur >= n || len >= n) return(list(undefined = TRUE))
    len <- len + 1L
    path[len] <- cur
    cur <- p[cur + 1]
  }
  list(value = as.integer(rev(path[seq_len(len)]) + 1))
}

# Internal children (doubles) after the unsigned conversion and the shift;
# NULL is the empty list.
internal_children <- function(children, one_based) {
  plain <- all(vapply(children, function(e) is.integer(e) || is.double(e) || is.logical(e), TRUE))
  if (plain && length(children)) {
    v <- conv_uint(unlist(lapply(children, unclass), use.names = FALSE))
    if (one_based) v <- (v - 1) %% 4294967296
    return(unname(split(v, codes_factor(rep(seq_along(children), lengths(children)),
                                        length(children)))))
  }
  lapply(children, function(e) {
    v <- conv_uint(e)
    if (one_based) v <- (v - 1) %% 4294967296
    v
  })
}

ref_movenumber <- function(ismove, children, one_based) {
  ch <- internal_children(children, conv_lgl(one_based))
  if (!valid_internal_children(ch)) return(list(error = MSG$invalid_children))
  im <- conv_lgl(ismove)
  n <- length(ch)
  if (length(im) < n) return(list(undefined = TRUE))
  ch1 <- lapply(ch, function(v) as.integer(v) + 1L)
  res <- integer(length(im))
  par <- integer(n)
  for (i in seq_len(n)) par[ch1[[i]]] <- i
  for (x in preorder(ch1)) res[x] <- (if (x == 1L) 0L else res[par[x]]) + im[x]
  list(value = res)
}

ref_compressor <- function(children, one_based) {
  ch <- internal_children(children, conv_lgl(one_based))
  if (!valid_internal_children(ch)) return(list(error = MSG$invalid_children))
  ch1 <- lapply(ch, function(v) as.integer(v) + 1L)
  n <- length(ch1)
  idx <- integer(n)
  counter <- 0L
  stack <- integer(n + 1L)
  top <- 0L
  x <- 1L
  repeat {
    s <- idx[x]
    while (length(ch1[[x]]) == 1L) { x <- ch1[[x]]; idx[x] <- s }
    kids <- ch1[[x]]
    if (length(kids) > 1L) {
      stack[top + seq_along(kids)] <- rev(kids)
      top <- top + length(kids)
    }
    if (top == 0L) break
    x <- stack[top]
    top <- top - 1L
    counter <- counter + 1L
    idx[x] <- counter
  }
  m <- counter + 1L
  seg <- codes_factor(idx + 1L, m)
  indices <- unname(lapply(split(seq_len(n), seg), as.integer))
  from <- rep(seq_len(n), lengths(ch1))
  to <- unlist(ch1, use.names = FALSE)
  cross <- if (length(to)) idx[to] != idx[from] else logical(0)
  s_from <- idx[from[cross]] + 1L
  s_to <- idx[to[cross]] + 1L
  kids <- unname(lapply(split(s_to, codes_factor(s_from, m)), as.integer))
  par <- integer(m)
  par[s_to] <- s_from
  par[1] <- 0L
  list(value = list(indices = indices, indexmap = idx + 1L, parent = par,
                    children = kids, leaf = which(lengths(kids) == 0L)))
}
