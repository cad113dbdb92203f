# A reference board engine written literally from its definition: recursive
# liberty search and chain removal, the legality test with its temporary
# stone, and the console texts. Slow; for small boards only.

ref_engine <- function(size) {
  e <- new.env()
  side <- size + 2
  e$board <- matrix(0L, side, side)  # [y + 1, x + 1]
  e$board[c(1, side), ] <- 3L
  e$board[, c(1, side)] <- 3L
  e$move <- 0L; e$nodeid <- -1L; e$black <- 0L; e$white <- 0L
  e$records <- list()
  dx <- c(-1L, 1L, 0L, 0L); dy <- c(0L, 0L, -1L, 1L)
  at <- function(x, y) e$board[y + 1, x + 1]
  put <- function(x, y, v) e$board[y + 1, x + 1] <- v
  record <- function(x, y, value, ismove) {
    e$records[[length(e$records) + 1L]] <- c(e$move, x, y, value, ismove, e$nodeid)
  }
  visited <- NULL
  liberty <- function(x, y) {
    c0 <- at(x, y)
    if (!(c0 %in% 1:2)) return(TRUE)
    visited[y + 1, x + 1] <<- TRUE
    for (k in 1:4) {
      nx <- x + dx[k]; ny <- y + dy[k]
      if (visited[ny + 1, nx + 1]) next
      v <- at(nx, ny)
      if (v == 0L) return(TRUE)
      if (v == c0 && liberty(nx, ny)) return(TRUE)
    }
    FALSE
  }
  has_liberty <- function(x, y) {
    visited <<- matrix(FALSE, side, side)
    liberty(x, y)
  }
  remove_chain <- function(x, y) {
    c0 <- at(x, y)
    if (!(c0 %in% 1:2)) return(invisible())
    put(x, y, 0L)
    if (c0 == 1L) e$black <- e$black + 1L else e$white <- e$white + 1L
    record(x, y, -c0, 0L)
    for (k in 1:4) if (at(x + dx[k], y + dy[k]) == c0) remove_chain(x + dx[k], y + dy[k])
  }
  legal <- function(x, y, color, ismove) {
    if (ismove && !(color %in% 1:2)) return(FALSE)
    if (x > size + 1 || y > size + 1) return(FALSE)
    if (!ismove) return(TRUE)
    if (at(x, y) %in% 1:2) return(FALSE)
    if (x == 0 || y == 0 || x > size || y > size) return(TRUE)
    put(x, y, color)
    on.exit(put(x, y, 0L))
    if (has_liberty(x, y)) return(TRUE)
    for (k in 1:4) {
      if (at(x + dx[k], y + dy[k]) == 3L - color &&
          !has_liberty(x + dx[k], y + dy[k])) return(TRUE)
    }
    FALSE
  }
  e$summary <- function() {
    rows <- vapply(seq_len(side), function(r) paste0(paste0(e$board[r, ], " ", collapse = ""), "\n"), "")
    recs <- vapply(e$records, function(r) paste0(" ", r[1], " ", r[6], " ", r[2], " ", r[3], " ", r[4], "\n"), "")
    paste0("color definition\n Empty = 0\n Black = 1\n White = 2\n OB    = 3\n",
           "\nboard configuration\n", paste0(rows, collapse = ""),
           "\nmove number: ", e$move, "\nnodeid     : ", e$nodeid, "\n",
           "\ncaptured\n Black = ", e$black, "\n white = ", e$white, "\n",
           "\nboard state transitions\n", paste0(recs, collapse = ""), "\n\n")
  }
  # Puts one stone; NULL, or list(output, error) when it is rejected.
  e$add <- function(color, x, y, ismove, nodeid) {
    if (color > 2) return(list(output = paste0("at nodeid ", nodeid, " "), error = "invalid color"))
    if (ismove && color == 0) {
      return(list(output = paste0("at nodeid ", nodeid, " "), error = "empty stone is invalid for moves"))
    }
    if (!legal(x, y, color, ismove)) {
      return(list(output = paste0(e$summary(), "at nodeid ", nodeid,
                                  ", tries to play: (x, y, color, ismove) = (", x, ", ", y,
                                  ", ", color, ", ", as.integer(ismove), ")\n"),
                  error = "illegal move"))
    }
    e$nodeid <- nodeid
    on_board <- x >= 1 && y >= 1 && x <= size && y <= size
    if (ismove) {
      e$move <- e$move + 1L
      if (!on_board) {
        record(0L, 0L, color, 1L)
        return(NULL)
      }
      put(x, y, color)
      record(x, y, color, 1L)
      for (k in 1:4) {
        nx <- x + dx[k]; ny <- y + dy[k]
        if (at(nx, ny) == 3L - color && !has_liberty(nx, ny)) remove_chain(nx, ny)
      }
    } else if (on_board) {
      old <- at(x, y)
      if (old %in% 1:2) { record(x, y, -old, 0L); put(x, y, 0L) }
      if (color %in% 1:2) { put(x, y, color); record(x, y, color, 0L) }
    }
    NULL
  }
  e$frame <- function() {
    m <- do.call(rbind, c(e$records, list(matrix(integer(0), 0, 6))))
    data.frame(move = as.integer(m[, 1]), x = as.integer(m[, 2]), y = as.integer(m[, 3]),
               value = as.integer(m[, 4]), ismove = m[, 5] == 1, nodeid = as.integer(m[, 6]))
  }
  e
}

# A random game on a small board: mostly legal moves and setup stones, the
# last stone possibly rejected. Returns the stones, and the reference's
# frame or its console text and error.
ref_random_game <- function(size, steps, nodeid) {
  engine <- ref_engine(size)
  stones <- list(ismove = logical(0), x = integer(0), y = integer(0), color = integer(0))
  for (i in seq_len(steps)) {
    last <- i == steps && runif(1) < 0.5
    ismove <- runif(1) < 0.85
    color <- if (last) sample(0:3, 1L) else if (ismove) sample(1:2, 1L) else sample(0:2, 1L)
    placed <- FALSE
    for (try in 1:20) {
      x <- sample(0:(size + 1L), 1L, prob = c(0.2, rep(1, size), 0.2))
      y <- sample(0:(size + 1L), 1L, prob = c(0.2, rep(1, size), 0.2))
      if (last) { x <- x + sample(0:1, 1L); break }
      saved <- as.list(engine)[c("board", "move", "nodeid", "black", "white", "records")]
      placed <- is.null(engine$add(color, x, y, ismove, nodeid))
      if (placed) break
      list2env(saved, engine)
    }
    if (!last && !placed) next
    stones$ismove <- c(stones$ismove, ismove); stones$x <- c(stones$x, x)
    stones$y <- c(stones$y, y); stones$color <- c(stones$color, color)
    if (last) {
      rejected <- engine$add(color, x, y, ismove, nodeid)
      if (!is.null(rejected)) return(c(stones, rejected))
    }
  }
  c(stones, list(output = "", frame = engine$frame()))
}
