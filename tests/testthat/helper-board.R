# Random games for the reference board engine (tests/models/board.R).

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
      saved <- engine$save()
      placed <- is.null(engine$add(color, x, y, ismove, nodeid))
      if (placed) break
      engine$restore(saved)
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
