# Invariants of the fuzz campaign, and small R models of the routines whose
# result is cheap to compute independently. check_case() returns NULL when
# the outcome is acceptable, otherwise a one-line description of the fault.

# --- argument conversion, as the entry frame does it -----------------------

is_coercible <- function(x) typeof(x) %in% c("logical", "integer", "double", "complex", "raw")

conv_int <- function(x) suppressWarnings(as.integer(unclass(x)))

# The unsigned conversion: through double, fraction dropped; NA, NaN,
# infinities and values out of range become 2^32 - 1 (the frame's rule);
# negative values down to -2^31 wrap around.
conv_uint <- function(x) {
  d <- if (is.integer(x) || is.logical(x)) as.numeric(unclass(x))
       else suppressWarnings(as.numeric(unclass(x)))
  out <- trunc(d)
  bad <- is.na(d) | !(d > -2147483649 & d < 4294967296)
  out[bad] <- 4294967295
  neg <- !bad & out < 0
  out[neg] <- out[neg] + 4294967296
  out
}

conv_lgl <- function(x) {
  v <- suppressWarnings(as.logical(unclass(if (is.raw(x)) as.integer(x) else x)))
  v[is.na(v)] <- TRUE
  v
}

scalar_ok <- function(x) length(x) == 1 && is_coercible(x)

list_ok <- function(x) {
  is.null(x) || (typeof(x) == "list" && all(vapply(x, is_coercible, TRUE)))
}

# --- trees -----------------------------------------------------------------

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
  if (any(is.na(v) | v < 1 | v > n)) return(list(error = "index out of bounds, (@children_to_parent)"))
  res <- integer(n)
  if (length(v)) res[v] <- rep(seq_len(n), lengths(ch))
  if (n) res[1] <- 0L
  list(value = res)
}

ref_parent_to_children <- function(parent) {
  p <- conv_int(parent)
  n <- length(p)
  if (any(is.na(p) | p < 0 | p > n)) return(list(error = "index out of bounds, (@parent_to_children)"))
  res <- rep(list(integer(0)), n)
  k <- which(p > 0)
  if (length(k)) {
    s <- split(k, factor(p[k], levels = seq_len(n)))
    res <- unname(lapply(s, as.integer))
  }
  list(value = res)
}

# 32-bit wrap-around of x - 1 for R integers (NA is the smallest integer).
minus1 <- function(p) {
  d <- ifelse(is.na(p), -2147483648, as.numeric(p)) - 1
  d[d < -2147483648] <- 2147483647
  d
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

# Internal children (doubles) after the unsigned conversion and the shift.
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

# A factor of integer codes 1..m, made without matching strings.
codes_factor <- function(codes, m) {
  structure(as.integer(codes), levels = as.character(seq_len(m)), class = "factor")
}

ref_movenumber <- function(ismove, children, one_based) {
  ch <- internal_children(children, conv_lgl(one_based))
  if (!valid_internal_children(ch)) return(list(error = "Invalid 'children' input"))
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
  if (!valid_internal_children(ch)) return(list(error = "Invalid 'children' input"))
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

# --- SGF text --------------------------------------------------------------

BYTE <- function(s) as.integer(charToRaw(s))
OPEN <- BYTE("("); CLOSE <- BYTE(")"); SEMI <- BYTE(";"); LB <- BYTE("[")
RB <- BYTE("]"); BS <- BYTE("\\")

text_bytes <- function(s) as.integer(charToRaw(s))

# The node tree and branch tree, written from the parsing rules with an
# explicit stack. Only the special bytes are visited.
ref_sgftree <- function(text, node_tree) {
  b <- text_bytes(text)
  n <- length(b)
  data <- character(0); parent <- integer(0)
  add <- function(from, to, par) {
    data[length(data) + 1L] <<- if (to >= from) rawToChar(as.raw(b[from:to])) else ""
    parent[length(parent) + 1L] <<- par
    length(data) - 1L
  }
  first <- match(OPEN, b)
  result <- function() {
    nn <- length(data)
    kids <- rep(list(integer(0)), nn)
    for (j in seq_len(nn)) if (parent[j] >= 0) kids[[parent[j] + 1L]] <- c(kids[[parent[j] + 1L]], j)
    list(data = data, parent = parent + 1L, children = kids,
         leaf = which(lengths(kids) == 0L))
  }
  if (is.na(first)) return(result())
  special <- which(b %in% c(OPEN, CLOSE, SEMI, LB, RB))
  special <- special[special > first]
  vm <- FALSE
  if (node_tree) {
    stack <- integer(0)            # current parents of the enclosing calls
    par <- -1L; open <- FALSE; start <- 0L
    for (i in special) {
      ch <- b[i]
      if (vm) { if (ch == RB && b[i - 1L] != BS) vm <- FALSE; next }
      if (ch == LB) vm <- TRUE
      else if (ch == SEMI) {
        if (open) par <- add(start, i - 1L, par)
        open <- TRUE; start <- i + 1L
      } else if (ch == CLOSE) {
        if (open) add(start, i - 1L, par)
        if (!length(stack)) return(result())
        par <- stack[length(stack)]; stack <- stack[-length(stack)]
        open <- FALSE
      } else if (ch == OPEN) {
        if (open) par <- add(start, i - 1L, par)
        open <- FALSE
        stack <- c(stack, par)
      }
    }
    return(result())
  }
  if (first == n) return(result())
  open <- TRUE; start <- first + 1L; depth <- 1L; par <- -1L; cur <- 0L
  for (i in special) {
    ch <- b[i]
    if (vm) { if (ch == RB && b[i - 1L] != BS) vm <- FALSE; next }
    if (ch == OPEN) {
      if (open) add(start, i - 1L, par)
      par <- cur; cur <- length(data); start <- i + 1L; open <- TRUE
      depth <- depth + 1L
    } else if (ch == CLOSE) {
      if (open) add(start, i - 1L, par)
      depth <- depth - 1L
      if (depth == 0L) break
      cur <- par; par <- parent[cur + 1L]; open <- FALSE
    } else if (ch == LB) vm <- TRUE
  }
  result()
}

# FindBranch over bytes b, positions from..to (1-based, inclusive).
find_branch <- function(b, from, to) {
  if (from > to) return(NULL)
  idx <- from:to
  special <- idx[b[idx] %in% c(OPEN, CLOSE, LB, RB)]
  vm <- FALSE; depth <- 0L; start <- NA
  for (i in special) {
    ch <- b[i]
    prev <- if (i > 1L) b[i - 1L] else -1L
    if (vm) { if (ch == RB && prev != BS) vm <- FALSE; next }
    if (ch == LB) { if (prev != BS) vm <- TRUE }
    else if (ch == OPEN) { if (depth == 0L) start <- i; depth <- depth + 1L }
    else if (ch == CLOSE && depth > 0L) {
      depth <- depth - 1L
      if (depth == 0L) return(c(start, i))
    }
  }
  NULL
}

ref_prune <- function(text, keep_first, max_passes = 200) {
  b <- text_bytes(text)
  for (pass in seq_len(max_passes)) {
    br <- find_branch(b, 1L, length(b))
    if (is.null(br)) return(rawToChar(as.raw(b)))
    head <- b[seq_len(br[1] - 1L)]
    if (!keep_first) repeat {
      nx <- find_branch(b, br[2] + 1L, length(b))
      if (is.null(nx)) break
      br <- nx
    }
    b <- c(head, if (br[2] - br[1] > 1L) b[(br[1] + 1L):(br[2] - 1L)])
  }
  NULL
}

# Parentheses outside property values, under the pruning's bracket rules.
has_bare_paren <- function(text) {
  b <- text_bytes(text)
  special <- which(b %in% c(OPEN, CLOSE, LB, RB))
  vm <- FALSE
  for (i in special) {
    ch <- b[i]
    prev <- if (i > 1L) b[i - 1L] else -1L
    if (vm) { if (ch == RB && prev != BS) vm <- FALSE; next }
    if (ch == LB) { if (prev != BS) vm <- TRUE }
    else if (ch == OPEN || ch == CLOSE) return(TRUE)
  }
  FALSE
}

# A well-formed record: balanced parentheses outside values, every value
# closed, no backslash outside values, and at least one branch.
well_formed <- function(text) {
  b <- text_bytes(text)
  vm <- FALSE; depth <- 0L; seen <- FALSE
  for (i in which(b %in% c(OPEN, CLOSE, LB, RB, BS))) {
    ch <- b[i]
    prev <- if (i > 1L) b[i - 1L] else -1L
    if (vm) { if (ch == RB && prev != BS) vm <- FALSE; next }
    if (ch == BS) return(FALSE)
    if (ch == LB) vm <- TRUE
    else if (ch == OPEN) { depth <- depth + 1L; seen <- TRUE }
    else if (ch == CLOSE) { depth <- depth - 1L; if (depth < 0L) return(FALSE) }
  }
  seen && depth == 0L && !vm
}

# --- coordinates -----------------------------------------------------------

letter_value <- function(s) {
  v <- as.integer(charToRaw(s))
  ifelse(v > 127L, v - 256L, v) - 96L
}

str_bytes <- function(x) {
  x <- unclass(x)
  x[is.na(x)] <- "NA"
  x
}

ref_char_to_coord <- function(charvec) {
  x <- str_bytes(charvec)
  if (any(nchar(x, type = "bytes") != 1L)) return(list(error = "each element of charvec must be length 1"))
  list(value = vapply(x, letter_value, 1L, USE.NAMES = FALSE))
}

ref_expand_rectangle <- function(rectvec) {
  x <- str_bytes(rectvec)
  nb <- nchar(x, type = "bytes")
  colon <- vapply(x, function(s) nchar(s, type = "bytes") == 5L && charToRaw(s)[3] == charToRaw(":"), TRUE)
  if (any(!(nb == 2L | colon))) return(list(error = "unregnized rectangle expression"))
  rows <- lapply(seq_along(x), function(i) {
    v <- letter_value(x[i])
    xs <- sort(if (nb[i] == 5L) v[c(1, 4)] else v[c(1, 1)])
    ys <- sort(if (nb[i] == 5L) v[c(2, 5)] else v[c(2, 2)])
    g <- expand.grid(y = ys[1]:ys[2], x = xs[1]:xs[2])
    data.frame(x = g$x, y = g$y, index = rep(i, nrow(g)))
  })
  df <- do.call(rbind, c(list(data.frame(x = integer(0), y = integer(0), index = integer(0))), rows))
  df[] <- lapply(df, as.integer)
  rownames(df) <- NULL
  list(value = df)
}

# --- board replays ---------------------------------------------------------

TRANSITION_COLUMNS <- c("move", "x", "y", "value", "ismove", "nodeid")

check_transition_frame <- function(df, size) {
  if (!is.data.frame(df)) return("result is not a data frame")
  if (!identical(names(df), TRANSITION_COLUMNS)) return("wrong column names")
  types <- vapply(df, typeof, "")
  if (!identical(unname(types), c("integer", "integer", "integer", "integer", "logical", "integer")))
    return("wrong column types")
  if (!identical(attr(df, "row.names"), if (nrow(df)) c(NA_integer_, -nrow(df)) else integer(0)) &&
      !identical(attr(df, "row.names"), seq_len(nrow(df))))
    return("row names are not automatic")
  if (any(is.na(unlist(df[1:5])))) return("missing values in the transitions")
  if (!all(df$value %in% c(-2L, -1L, 1L, 2L))) return("value outside +-1, +-2")
  if (any(df$ismove & df$value < 0)) return("a move row takes a stone off")
  if (any(df$move < 0)) return("negative move number")
  pass <- df$x == 0L & df$y == 0L
  if (any(pass & !df$ismove)) return("a setup row without a point")
  if (!is.na(size) && size <= 1e6) {
    if (any(!pass & (df$x < 1 | df$x > size | df$y < 1 | df$y > size)))
      return("a changed point lies outside the board")
  }
  NULL
}

# Applies rows in order to an empty board and checks every point stays in
# 0, 1, 2 (passes change nothing).
replay_linear <- function(df, size) {
  keep <- !(df$x == 0L & df$y == 0L)
  if (!any(keep)) return(NULL)
  key <- as.numeric(df$x[keep]) * (size + 2) + df$y[keep]
  v <- df$value[keep]
  o <- order(key, seq_along(key), method = "radix")
  k <- key[o]; cs <- cumsum(as.numeric(v[o]))
  start <- !duplicated(k)
  base <- cs - as.numeric(v[o])
  grp <- cumsum(start)
  cs <- cs - base[start][grp]
  if (any(cs < 0 | cs > 2)) return("replay leaves a point outside 0, 1, 2")
  NULL
}

replay_tree <- function(df, ch1, size) {
  n <- length(ch1)
  pre <- preorder(ch1)
  runs <- rle(df$nodeid)
  if (anyDuplicated(runs$values)) return("rows of one node are not together")
  if (any(runs$values < 1 | runs$values > n)) return("node number out of range")
  pos <- match(runs$values, pre)
  if (is.unsorted(pos)) return("nodes are not in depth-first pre-order")
  if (all(lengths(ch1) <= 1L)) {
    order_rows <- order(match(df$nodeid, pre))
    return(replay_linear(df[order_rows, ], size))
  }
  if (n > 20000 || size > 100) return(NULL)
  board <- matrix(0L, size + 2, size + 2)
  rows_of <- split(seq_len(nrow(df)), factor(df$nodeid, levels = seq_len(n)))
  stack <- 1L    # positive: enter node; negative: leave node
  while (length(stack)) {
    v <- stack[length(stack)]; stack <- stack[-length(stack)]
    r <- rows_of[[abs(v)]]
    r <- r[!(df$x[r] == 0L & df$y[r] == 0L)]
    if (v > 0) {
      for (i in r) {
        board[df$x[i] + 1L, df$y[i] + 1L] <- board[df$x[i] + 1L, df$y[i] + 1L] + df$value[i]
        if (!(board[df$x[i] + 1L, df$y[i] + 1L] %in% 0:2)) return("replay leaves a point outside 0, 1, 2")
      }
      stack <- c(stack, -v, rev(ch1[[v]]))
    } else {
      for (i in rev(r)) board[df$x[i] + 1L, df$y[i] + 1L] <- board[df$x[i] + 1L, df$y[i] + 1L] - df$value[i]
    }
  }
  NULL
}

# --- the checks of one outcome ---------------------------------------------

KNOWN_ERRORS <- c("invalid color", "empty stone is invalid for moves", "illegal move",
                  "Invalid 'children' input",
                  "x, y, ismove, color, and nodeid vectors must be the same size",
                  "nodeid is larger than the size of children pointers",
                  "nodeid vector must be clustered")

# A routine's own failure (its message through Rcpp::stop) or exhausted
# memory is a fine answer to a bad input; an exception of the standard
# library (out_of_range, length_error ...) means a bug path was taken.
deliberate <- function(err) {
  m <- conditionMessage(err)
  if (m %in% KNOWN_ERRORS || inherits(err, "Rcpp::exception") ||
      inherits(err, "std::bad_alloc")) return(NULL)
  sprintf("unexpected failure %s: %s", class(err)[1], m)
}

same <- function(got, want, what) {
  if (identical(got, want)) NULL
  else sprintf("%s differs from the model: got %s, expected %s", what,
               substr(paste(deparse(got), collapse = ""), 1, 200),
               substr(paste(deparse(want), collapse = ""), 1, 200))
}

# Compares an outcome with a model's answer: list(value=), list(error=) or
# list(undefined=TRUE) (an error or any value of the right type will do).
against_model <- function(outcome, model, what) {
  if (is.null(model)) return(NULL)
  if (isTRUE(model$undefined)) return(NULL)
  if (!is.null(model$error)) {
    if (is.null(outcome$error)) return(sprintf("%s: value where the model fails with \"%s\"", what, model$error))
    return(same(conditionMessage(outcome$error), model$error, paste(what, "message")))
  }
  if (!is.null(outcome$error)) return(sprintf("%s: error \"%s\" where the model gives a value", what, conditionMessage(outcome$error)))
  same(outcome$value, model$value, what)
}

all_args_ok <- function(entry, args) {
  kinds <- ENTRIES[[entry]]
  for (k in seq_along(kinds)) {
    a <- args[[k]]
    ok <- switch(kinds[[k]],
      int = , uint = , bool = scalar_ok(a),
      int_vec = , uint_vec = , lgl_vec = is_coercible(a),
      list = list_ok(a),
      string = is.character(a) && length(a) == 1,
      str_vec = is.character(a))
    if (!ok) return(FALSE)
  }
  TRUE
}

native_quiet <- function(name, ...) {
  sink(nullfile()); on.exit(sink())
  .Call(paste0("ishikor_", name), ..., PACKAGE = "ishikor")
}

entry_loaded <- function(entry) is.loaded(paste0("ishikor_", entry), PACKAGE = "ishikor")

# Both validators of the library agree that an R-numbered tree is valid.
validators_accept <- function(parent, children) {
  if (length(parent) == 0) return(NULL)
  if (entry_loaded("validate_children") && !isTRUE(native_quiet("validate_children", children)))
    return("validate_children refuses the result's tree")
  if (entry_loaded("validate_parent") && !isTRUE(native_quiet("validate_parent", parent)))
    return("validate_parent refuses the result's tree")
  NULL
}

check_sgftree_shape <- function(v, text, node_tree) {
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

one_line <- function(text) {
  is.character(text) && length(text) == 1 && endsWith(text, "\n") &&
    lengths(regmatches(text, gregexpr("\n", text, useBytes = TRUE))) == 1L
}

# The console text of the routines that write one: validators one line on
# FALSE and nothing on TRUE; the coordinate routines the bad element; the
# parser's self-test its whole listing.
check_console <- function(entry, args, outcome) {
  out <- outcome$console
  if (is.null(out) || !all_args_ok(entry, args)) return(NULL)
  err <- outcome$error
  switch(entry,
    validate_children = , validate_parent = {
      if (isTRUE(outcome$value) && nzchar(out)) return("a valid tree wrote to the console")
      if (isFALSE(outcome$value) && !one_line(out)) return("an invalid tree did not write exactly one line")
      NULL
    },
    get_movenumber = , tree_compressor = {
      if (is.null(err) && nzchar(out)) return("a valid tree wrote to the console")
      if (!is.null(err) && identical(conditionMessage(err), "Invalid 'children' input") && !one_line(out))
        return("an invalid tree did not write exactly one line")
      NULL
    },
    char_to_coord = , expand_rectangle = {
      x <- str_bytes(args[[1]])
      bad <- if (entry == "char_to_coord") nchar(x, type = "bytes") != 1L else
        !(nchar(x, type = "bytes") == 2L | vapply(x, function(s) nchar(s, type = "bytes") == 5L &&
                                                    charToRaw(s)[3] == charToRaw(":"), TRUE))
      want <- if (any(bad)) paste0(x[which(bad)[1]], "\n") else ""
      if (!identical(charToRaw(out), charToRaw(want))) return("console text differs from the bad element")
      NULL
    },
    sgftree_test = {
      text <- args[[1]]
      if (nchar(text, type = "bytes") > 20000) return(NULL)
      t <- ref_sgftree(text, FALSE)
      lines <- vapply(seq_along(t$data), function(i) {
        paste0(i - 1L, " : ", t$data[i], "\n  parent = ", t$parent[i] - 1L, "\n  children = ",
               paste(vapply(t$children[[i]] - 1L, function(k) paste0(k, " "), ""), collapse = ""), "\n")
      }, "")
      want <- paste0("get_sgftree() has finished!\nSGF = ", text, "\n", paste(lines, collapse = ""))
      if (!identical(charToRaw(out), charToRaw(want))) return("self-test listing differs from the model")
      NULL
    },
    NULL)
}

check_case <- function(entry, args, outcome) {
  # A missing string arrives as the two letters NA.
  if (entry %in% c("make_sgftree", "prune_sgf", "sgftree_test") && is.character(args[[1]]) &&
      length(args[[1]]) == 1 && is.na(args[[1]])) args[[1]] <- "NA"
  p <- check_outcome(entry, args, outcome)
  if (is.null(p)) p <- check_console(entry, args, outcome)
  p
}

check_outcome <- function(entry, args, outcome) {
  if (!is.null(outcome$error)) {
    e <- outcome$error
    if (!inherits(e, "C++Error")) return(sprintf("error without class C++Error: %s (%s)",
                                                 conditionMessage(e), paste(class(e), collapse = "/")))
    m <- conditionMessage(e)
    if (!is.character(m) || length(m) != 1 || !nzchar(m)) return("error without a message")
    cl <- class(e)
    if (length(cl) != 4 || !identical(cl[2:4], c("C++Error", "error", "condition")))
      return(sprintf("error class vector %s", paste(cl, collapse = "/")))
  }
  if (!all_args_ok(entry, args)) {
    if (is.null(outcome$error)) return("an argument of a refused type was accepted")
    return(NULL)
  }
  v <- outcome$value
  err <- outcome$error
  switch(entry,
    kobanto_test = , sgftree_test = {
      if (is.null(err) && !is.null(v)) return("self-test returned something other than NULL")
      if (!is.null(err)) return(paste("self-test failed:", conditionMessage(err)))
      NULL
    },
    validate_children = {
      if (is.null(err) && !(is.logical(v) && length(v) == 1 && !is.na(v))) return("not TRUE or FALSE")
      model <- ref_validate_children(args[[1]])
      against_model(outcome, if (!is.null(model)) list(value = model), "validate_children")
    },
    validate_parent = {
      if (is.null(err) && !(is.logical(v) && length(v) == 1 && !is.na(v))) return("not TRUE or FALSE")
      model <- ref_validate_parent(args[[1]])
      against_model(outcome, if (!is.null(model)) list(value = model), "validate_parent")
    },
    children_to_parentC = against_model(outcome, ref_children_to_parent(args[[1]]), "children_to_parentC"),
    parent_to_childrenC = against_model(outcome, ref_parent_to_children(args[[1]]), "parent_to_childrenC"),
    get_branchpath = {
      if (is.null(err) && !is.integer(v)) return("branch path is not an integer vector")
      against_model(outcome, ref_branchpath(args[[1]], args[[2]], args[[3]]), "get_branchpath")
    },
    get_movenumber = {
      if (is.null(err) && !(is.integer(v) && length(v) == length(args[[1]]))) return("move numbers of the wrong shape")
      against_model(outcome, ref_movenumber(args[[1]], args[[2]], args[[3]]), "get_movenumber")
    },
    tree_compressor = {
      model <- ref_compressor(args[[1]], args[[2]])
      p <- against_model(outcome, model, "tree_compressor")
      if (!is.null(p) || !is.null(err)) return(p)
      validators_accept(v$parent, v$children)
    },
    make_sgftree = {
      if (!is.null(err)) return(paste("parser failed:", conditionMessage(err)))
      nt <- conv_lgl(args[[2]])
      p <- check_sgftree_shape(v, args[[1]], nt)
      if (!is.null(p)) return(p)
      if (nchar(args[[1]], type = "bytes") <= 20000)
        return(same(v, ref_sgftree(args[[1]], nt), "make_sgftree"))
      NULL
    },
    prune_sgf = {
      if (!is.null(err)) return(paste("pruning failed:", conditionMessage(err)))
      if (!(is.character(v) && length(v) == 1)) return("pruned text is not one string")
      text <- args[[1]]
      b <- text_bytes(text)
      if (length(b) <= 20000 && is.null(find_branch(b, 1L, length(b))) && !identical(v, text))
        return("text without a complete branch was changed")
      if (length(b) <= 20000 && well_formed(text) && has_bare_paren(v))
        return("pruned well-formed record keeps a parenthesis outside values")
      if (length(b) <= 20000) {
        model <- ref_prune(text, conv_lgl(args[[2]]))
        if (!is.null(model)) return(same(v, model, "prune_sgf"))
      }
      NULL
    },
    write_sgf = {
      if (!is.null(err)) return(NULL)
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
    },
    char_to_coord = against_model(outcome, ref_char_to_coord(args[[1]]), "char_to_coord"),
    expand_rectangle = {
      if (length(args[[1]]) > 1000) {
        if (!is.null(err)) return(NULL)
        if (!identical(names(v), c("x", "y", "index"))) return("wrong columns")
        return(NULL)
      }
      against_model(outcome, ref_expand_rectangle(args[[1]]), "expand_rectangle")
    },
    get_transitions = {
      size <- conv_uint(args[[1]])
      n <- length(args[[2]])
      if (!is.null(err)) {
        p <- deliberate(err)
        if (!is.null(p)) return(p)
        return(board_model(outcome, suppressWarnings(do.call(model_transitions, args)), "get_transitions"))
      }
      p <- check_transition_frame(v, size)
      if (!is.null(p)) return(p)
      if (any(c(length(args[[3]]), length(args[[4]]), length(args[[5]])) < n))
        return("stone vectors shorter than ismove accepted")
      if (!all(v$nodeid %in% conv_int(args[[6]]))) return("nodeid column differs from the argument")
      if (is.unsorted(v$move)) return("move numbers decrease")
      p <- if (size <= 1e6) replay_linear(v, size)
      if (!is.null(p)) return(p)
      board_model(outcome, suppressWarnings(do.call(model_transitions, args)), "get_transitions")
    },
    get_transitiontree = {
      size <- conv_uint(args[[1]])
      one <- conv_lgl(args[[8]])
      ch <- internal_children(args[[7]] %||% list(), one)
      valid <- valid_internal_children(ch)
      if (!is.null(err)) {
        m <- conditionMessage(err)
        if (!valid) return(same(m, "Invalid 'children' input", "transition tree message"))
        p <- deliberate(err)
        if (!is.null(p)) return(p)
        if (length(ch) <= 1000 && length(args[[2]]) <= 1000)
          return(board_model(outcome, suppressWarnings(do.call(model_transitiontree, args)), "get_transitiontree"))
        return(NULL)
      }
      if (!valid) return("transition tree of an invalid tree")
      lens <- c(length(args[[2]]), length(args[[3]]), length(args[[4]]), length(args[[5]]), length(args[[6]]))
      if (length(unique(lens)) != 1) return("stone vectors of unequal length accepted")
      p <- check_transition_frame(v, size)
      if (!is.null(p)) return(p)
      ch1 <- lapply(ch, function(x) as.integer(x) + 1L)
      p <- if (size <= 1e6) replay_tree(v, ch1, size)
      if (!is.null(p)) return(p)
      if (length(ch1) <= 1000 && length(args[[2]]) <= 1000)
        board_model(outcome, suppressWarnings(do.call(model_transitiontree, args)), "get_transitiontree")
    },
    NULL)
}

`%||%` <- function(a, b) if (length(a)) a else b

# Compares a transitions outcome with the board model (columns and rows, or
# the engine's message).
board_model <- function(outcome, model, what) {
  if (is.null(model) || isTRUE(model$undefined)) return(NULL)
  if (!is.null(model$error)) {
    if (is.null(outcome$error)) return(sprintf("%s: value where the board model fails with \"%s\"", what, model$error))
    return(same(conditionMessage(outcome$error), model$error, paste(what, "message")))
  }
  if (!is.null(outcome$error))
    return(sprintf("%s: error \"%s\" where the board model gives rows", what, conditionMessage(outcome$error)))
  same(as.list(outcome$value), as.list(model$value), what)
}
