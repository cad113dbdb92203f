# A small R model of the board engine and the two transition routines, for
# boards of up to a few dozen lines: every stone's records and every
# engine error, to compare with the library's data frames exactly.
# Coordinates and colours are doubles holding unsigned 32-bit values.

NEIGHBOURS <- list(c(-1, 0), c(1, 0), c(0, -1), c(0, 1))

new_engine <- function(size) {
  b <- matrix(0L, size + 2, size + 2)
  b[1, ] <- 3L; b[size + 2, ] <- 3L; b[, 1] <- 3L; b[, size + 2] <- 3L
  e <- new.env()
  e$size <- size; e$b <- b; e$move <- 0; e$node <- -1
  e$rec <- list(move = integer(0), x = integer(0), y = integer(0), value = integer(0),
                ismove = logical(0), nodeid = integer(0))
  e$n <- 0L
  e
}

# Records are kept in growing vectors (amortised by doubling).
add_record <- function(e, move, x, y, value, ismove) {
  e$n <- e$n + 1L
  if (e$n > length(e$rec$move)) {
    grow <- max(16L, length(e$rec$move))
    e$rec <- lapply(e$rec, function(v) c(v, vector(typeof(v), grow)))
  }
  i <- e$n
  e$rec$move[i] <- as.integer(move); e$rec$x[i] <- as.integer(x); e$rec$y[i] <- as.integer(y)
  e$rec$value[i] <- as.integer(value); e$rec$ismove[i] <- ismove; e$rec$nodeid[i] <- as.integer(e$node)
}

has_liberty <- function(e, x, y) {
  b <- e$b
  c <- b[x + 1, y + 1]
  if (c != 1L && c != 2L) return(TRUE)
  seen <- matrix(FALSE, nrow(b), ncol(b))
  stack <- list(c(x, y))
  seen[x + 1, y + 1] <- TRUE
  while (length(stack)) {
    p <- stack[[length(stack)]]; stack[[length(stack)]] <- NULL
    for (d in NEIGHBOURS) {
      q <- p + d
      v <- b[q[1] + 1, q[2] + 1]
      if (v == 0L) return(TRUE)
      if (v == c && !seen[q[1] + 1, q[2] + 1]) {
        seen[q[1] + 1, q[2] + 1] <- TRUE
        stack[[length(stack) + 1]] <- q
      }
    }
  }
  FALSE
}

# Depth-first pre-order removal, each neighbour looked at when its turn
# comes (as the recursion does).
remove_chain <- function(e, x, y) {
  c <- e$b[x + 1, y + 1]
  if (c != 1L && c != 2L) return(invisible())
  take <- function(x, y) {
    e$b[x + 1, y + 1] <- 0L
    add_record(e, e$move, x, y, -c, FALSE)
  }
  take(x, y)
  stack <- list(c(x, y, 1))
  while (length(stack)) {
    top <- length(stack)
    f <- stack[[top]]
    if (f[3] > 4) { stack[[top]] <- NULL; next }
    stack[[top]][3] <- f[3] + 1
    q <- f[1:2] + NEIGHBOURS[[f[3]]]
    if (e$b[q[1] + 1, q[2] + 1] == c) {
      take(q[1], q[2])
      stack[[top + 1]] <- c(q, 1)
    }
  }
}

is_legal <- function(e, x, y, color, ismove) {
  s <- e$size
  if (ismove && color != 1 && color != 2) return(FALSE)
  if (x > s + 1 || y > s + 1) return(FALSE)
  if (!ismove) return(TRUE)
  if (e$b[x + 1, y + 1] %in% 1:2) return(FALSE)
  if (x == 0 || y == 0 || x > s || y > s) return(TRUE)
  e$b[x + 1, y + 1] <- as.integer(color)
  on.exit(e$b[x + 1, y + 1] <- 0L)
  if (has_liberty(e, x, y)) return(TRUE)
  opp <- 3L - as.integer(color)
  for (d in NEIGHBOURS) {
    q <- c(x, y) + d
    if (e$b[q[1] + 1, q[2] + 1] == opp && !has_liberty(e, q[1], q[2])) return(TRUE)
  }
  FALSE
}

# NULL, or the engine's error message.
add_stone <- function(e, color, x, y, ismove, nodeid) {
  if (color > 2) return("invalid color")
  if (ismove && color == 0) return("empty stone is invalid for moves")
  if (!is_legal(e, x, y, color, ismove)) return("illegal move")
  e$node <- nodeid
  s <- e$size
  on_board <- x >= 1 && x <= s && y >= 1 && y <= s
  if (ismove) {
    e$move <- e$move + 1
    if (on_board) {
      e$b[x + 1, y + 1] <- as.integer(color)
      add_record(e, e$move, x, y, color, TRUE)
      opp <- 3L - as.integer(color)
      for (d in NEIGHBOURS) {
        q <- c(x, y) + d
        if (e$b[q[1] + 1, q[2] + 1] == opp && !has_liberty(e, q[1], q[2])) remove_chain(e, q[1], q[2])
      }
    } else add_record(e, e$move, 0, 0, color, TRUE)
  } else if (on_board) {
    p <- e$b[x + 1, y + 1]
    if (p %in% 1:2) { add_record(e, e$move, x, y, -p, FALSE); e$b[x + 1, y + 1] <- 0L }
    if (color == 1 || color == 2) { e$b[x + 1, y + 1] <- as.integer(color); add_record(e, e$move, x, y, color, FALSE) }
  }
  NULL
}

records_frame <- function(e, rows, shift) {
  r <- lapply(e$rec, function(v) v[rows])
  r$nodeid <- r$nodeid + as.integer(shift)
  df <- as.data.frame(r)
  rownames(df) <- NULL
  df
}

# list(value = data frame) or list(error = message); NULL when the model
# does not apply (board too large to model).
model_transitions <- function(boardsize, ismove, x, y, color, nodeid) {
  size <- conv_uint(boardsize)
  if (size > 25 || length(ismove) > 5000) return(NULL)
  im <- conv_lgl(ismove); xs <- conv_uint(x); ys <- conv_uint(y); cs <- conv_uint(color)
  id <- conv_int(nodeid)
  n <- length(im)
  if (length(xs) < n || length(ys) < n || length(cs) < n) return(list(undefined = TRUE))
  e <- new_engine(size)
  e_id <- if (is.na(id)) -2147483648 else id
  for (i in seq_len(n)) {
    err <- add_stone(e, cs[i], xs[i], ys[i], im[i], e_id)
    if (!is.null(err)) return(list(error = err))
  }
  df <- records_frame(e, seq_len(e$n), 0)
  if (is.na(id)) df$nodeid <- rep(NA_integer_, nrow(df))
  list(value = df)
}

model_transitiontree <- function(boardsize, ismove, x, y, color, nodeid, children, one_based) {
  size <- conv_uint(boardsize)
  one <- conv_lgl(one_based)
  ch <- internal_children(children %||% list(), one)
  if (!valid_internal_children(ch)) return(list(error = "Invalid 'children' input"))
  im <- conv_lgl(ismove); xs <- conv_uint(x); ys <- conv_uint(y); cs <- conv_uint(color)
  ids <- conv_int(nodeid)
  ids <- ifelse(is.na(ids), -2147483648, as.numeric(ids))
  if (one) { ids <- ids - 1; ids[ids < -2147483648] <- 2147483647 }
  n <- length(im)
  if (length(unique(c(n, length(xs), length(ys), length(cs), length(ids)))) != 1)
    return(list(error = "x, y, ismove, color, and nodeid vectors must be the same size"))
  N <- length(ch)
  closed <- logical(N)
  for (i in seq_len(n)) {
    v <- ids[i]
    if (v < 0 || v >= N) return(list(error = "nodeid is larger than the size of children pointers"))
    if (closed[v + 1]) return(list(error = "nodeid vector must be clustered"))
    if (i > 1 && v != ids[i - 1]) closed[ids[i - 1] + 1] <- TRUE
  }
  if (size > 25) return(NULL)
  startpos <- rep(n + 1, N)
  first <- which(c(TRUE, ids[-1] != ids[-n])[seq_len(n)])
  startpos[ids[first] + 1] <- first
  e <- new_engine(size)
  ch1 <- lapply(ch, function(v) as.integer(v) + 1L)
  out <- integer(0)
  # explicit stack: positive = enter node, negative = leave (restore)
  stack <- list(list(node = 1L))
  while (length(stack)) {
    f <- stack[[length(stack)]]; stack[[length(stack)]] <- NULL
    if (!is.null(f$restore)) {
      e$b <- f$restore$b; e$move <- f$restore$move; e$node <- f$restore$node; e$n <- f$restore$n
      next
    }
    v <- f$node
    saved <- list(b = e$b, move = e$move, node = e$node, n = e$n)
    i <- startpos[v]
    while (i <= n) {
      err <- add_stone(e, cs[i], xs[i], ys[i], im[i], ids[i])
      if (!is.null(err)) return(list(error = err))
      if (i + 1 <= n && ids[i + 1] == ids[i]) i <- i + 1 else break
    }
    new <- if (e$n > saved$n) (saved$n + 1L):e$n else integer(0)
    out <- c(out, list(records_frame(e, new, 1)))
    stack[[length(stack) + 1]] <- list(restore = saved)
    for (c in rev(ch1[[v]])) stack[[length(stack) + 1]] <- list(node = c)
  }
  df <- do.call(rbind, out)
  rownames(df) <- NULL
  list(value = df)
}
