# A reference model of find_pattern(), written from its definition: every
# placement of every symmetry (colours as given, then reversed) checked on
# every position of the main line as boards() gives it, a hit where a
# placement matches after move k and did not after move k - 1, and the
# first later move inside the placement. Also random legal games (on the
# reference engine of board.R) as SGF text, and random patterns.

# The states each pattern character allows (columns: empty, black, white).
model_allows <- rbind("." = c(TRUE, FALSE, FALSE), "X" = c(FALSE, TRUE, FALSE),
                      "O" = c(FALSE, FALSE, TRUE), "*" = c(TRUE, TRUE, TRUE),
                      "x" = c(TRUE, TRUE, FALSE), "o" = c(TRUE, FALSE, TRUE))

model_swap <- c("." = ".", "X" = "O", "O" = "X", "*" = "*", "x" = "o", "o" = "x")

# The placements of a pattern on a board of `size` lines, in the order the
# search reports them: colours as given before reversed, symmetry 1 to 8,
# then by row and column offset; a placement equal to an earlier one (same
# points, same demands) dropped.
model_placements <- function(rows, where, size, both) {
  m <- do.call(rbind, strsplit(rows, "", fixed = TRUE))
  out <- list()
  keys <- new.env(hash = TRUE)
  for (swapped in if (both) c(FALSE, TRUE) else FALSE) {
    for (s in 0:7) {
      g <- if (swapped) matrix(model_swap[m], nrow(m)) else m
      if (bitwAnd(s, 4L)) g <- t(g)
      if (bitwAnd(s, 1L)) g <- g[, rev(seq_len(ncol(g))), drop = FALSE]
      if (bitwAnd(s, 2L)) g <- g[rev(seq_len(nrow(g))), , drop = FALSE]
      h <- nrow(g)
      w <- ncol(g)
      if (w > size || h > size) next
      # Which board edges the placed pattern must touch (TRUE), must not
      # (FALSE), or either (NA): top, bottom, left, right.
      e <- switch(where, corner = c(TRUE, NA, TRUE, NA), side = c(TRUE, NA, FALSE, FALSE),
                  center = rep(FALSE, 4), board = rep(TRUE, 4))
      if (bitwAnd(s, 4L)) e <- e[c(3, 4, 1, 2)]
      if (bitwAnd(s, 1L)) e <- e[c(1, 2, 4, 3)]
      if (bitwAnd(s, 2L)) e <- e[c(2, 1, 3, 4)]
      ok <- function(demand, touches) is.na(demand) || demand == touches
      for (oy in 0:(size - h)) {
        if (!ok(e[1], oy == 0) || !ok(e[2], oy + h == size)) next
        for (ox in 0:(size - w)) {
          if (!ok(e[3], ox == 0) || !ok(e[4], ox + w == size)) next
          key <- paste(ox, oy, w, h, paste(g, collapse = ""))
          if (!is.null(keys[[key]])) next
          keys[[key]] <- TRUE
          out[[length(out) + 1L]] <- list(grid = g, ox = ox, oy = oy, swapped = swapped,
                                           symmetry = s + 1L,
                                           x = ox + if (bitwAnd(s, 1L)) w else 1L,
                                           y = oy + if (bitwAnd(s, 2L)) h else 1L)
        }
      }
    }
  }
  out
}

# The hits of a pattern in one game, from its boards after moves 0 to n and
# its moves (moves() of the game, colour and point as text).
model_game_hits <- function(b, mv, rows, where, both) {
  size <- dim(b)[1]
  positions <- dim(b)[3]
  out <- list()
  placements <- model_placements(rows, where, size, both)
  played <- mv[mv$x > 0, ]
  for (k in seq_along(placements)) {
    p <- placements[[k]]
    h <- nrow(p$grid)
    w <- ncol(p$grid)
    ys <- p$oy + seq_len(h)
    xs <- p$ox + seq_len(w)
    demand <- match(as.vector(p$grid), rownames(model_allows))
    states <- b[ys, xs, , drop = FALSE]  # cells in column-major order, then positions
    ok <- model_allows[cbind(rep(demand, positions), as.vector(states) + 1L)]
    match <- colSums(matrix(ok, h * w)) == h * w
    arise <- which(match & !c(FALSE, match[-positions])) - 1L
    for (move in arise) {
      nxt <- played[played$move > move & played$x %in% xs & played$y %in% ys, ][1, ]
      cell <- c(NA_integer_, NA_integer_)
      if (!is.na(nxt$move)) {
        a <- nxt$x - p$ox
        bb <- nxt$y - p$oy
        s <- p$symmetry - 1L
        if (bitwAnd(s, 1L)) a <- w + 1L - a
        if (bitwAnd(s, 2L)) bb <- h + 1L - bb
        cell <- if (bitwAnd(s, 4L)) c(bb, a) else c(a, bb)
      }
      out[[length(out) + 1L]] <- data.frame(
        move = move, order = k, swapped = p$swapped, symmetry = p$symmetry, x = p$x, y = p$y,
        next_move = nxt$move, next_color = nxt$color, next_point = nxt$point, next_x = cell[1],
        next_y = cell[2])
    }
  }
  if (!length(out)) return(NULL)
  out <- do.call(rbind, out)
  out <- out[order(out$move, out$order), ]
  out$order <- NULL
  out
}

# The hits of a pattern over games (a list of game objects): columns game
# (its place in the list) and those of find_pattern() but file, game, node,
# date and winner; next_color and next_point as text.
model_find_pattern <- function(games, rows, where, colors = "both") {
  hits <- lapply(seq_along(games), function(i) {
    g <- games[[i]]
    mv <- moves(g)
    mv$color <- as.character(mv$color)
    mv$point <- as.character(mv$point)
    n <- if (nrow(mv)) max(mv$move) else 0L
    b <- boards(g, move = 0:n)
    h <- model_game_hits(b, mv, rows, where, colors == "both")
    if (is.null(h)) return(NULL)
    cbind(game = i, h)
  })
  out <- do.call(rbind, hits)
  if (is.null(out)) {
    out <- data.frame(game = integer(), move = integer(), swapped = logical(),
                      symmetry = integer(), x = integer(), y = integer(),
                      next_move = integer(), next_color = character(),
                      next_point = character(), next_x = integer(), next_y = integer())
  }
  rownames(out) <- NULL
  out
}

# A random legal game on the reference engine as SGF text: `moves` moves
# (a pass now and then), setup stones in the root (`setup` of each colour),
# and with `midsetup` an AE/AB node in the middle of the line.
pattern_random_game <- function(size, moves, setup = 0L, passes = 0.05, midsetup = FALSE) {
  e <- ref_engine(size)
  letter <- function(v) c(letters, LETTERS)[v]
  point <- function(x, y) paste0(letter(x), letter(y))
  root <- sprintf("(;GM[1]FF[4]SZ[%d]RE[%s]DT[%d-01-02]", size, sample(c("B+R", "W+3.5"), 1),
                  sample(2000:2020, 1))
  if (setup > 0L) {
    spots <- sample(size * size, 2L * setup)
    xy <- cbind((spots - 1L) %% size + 1L, (spots - 1L) %/% size + 1L)
    for (k in seq_len(2L * setup)) e$add(if (k <= setup) 1L else 2L, xy[k, 1], xy[k, 2], 0L, 0L)
    black <- xy[seq_len(setup), , drop = FALSE]
    white <- xy[setup + seq_len(setup), , drop = FALSE]
    root <- paste0(root, "AB", paste0("[", point(black[, 1], black[, 2]), "]", collapse = ""),
                   "AW", paste0("[", point(white[, 1], white[, 2]), "]", collapse = ""))
  }
  nodes <- root
  color <- 1L
  for (m in seq_len(moves)) {
    if (midsetup && m == moves %/% 2L) {
      empty <- which(e$board[-c(1, size + 2), -c(1, size + 2)] == 0L)
      full <- which(e$board[-c(1, size + 2), -c(1, size + 2)] != 0L)
      s <- c(if (length(empty)) empty[sample.int(length(empty), 1)],
             if (length(full)) full[sample.int(length(full), 1)])
      ys <- (s - 1L) %% size + 1L
      xs <- (s - 1L) %/% size + 1L
      e$add(1L, xs[1], ys[1], 0L, 0L)
      text <- paste0(";AB[", point(xs[1], ys[1]), "]")
      if (length(s) > 1L) {
        e$add(0L, xs[2], ys[2], 0L, 0L)
        text <- paste0(text, "AE[", point(xs[2], ys[2]), "]")
      }
      nodes <- c(nodes, text)
    }
    played <- FALSE
    if (stats::runif(1) > passes) {
      for (try in 1:20) {
        x <- sample.int(size, 1)
        y <- sample.int(size, 1)
        if (is.null(e$add(color, x, y, 1L, 0L))) {
          played <- TRUE
          break
        }
      }
    }
    nodes <- c(nodes, sprintf(";%s[%s]", c("B", "W")[color], if (played) point(x, y) else ""))
    if (!played) e$add(color, 0L, 0L, 1L, 0L)
    color <- 3L - color
  }
  paste0(paste(nodes, collapse = ""), ")")
}

# A random pattern cut from a board (a matrix [y, x] of 0, 1, 2) for
# `where`, with a share `wild` of its cells made wildcards: list(rows,
# where), or NULL when the board is too small for it.
model_random_pattern <- function(board, where, wild = 0.3, w = NULL, h = NULL) {
  size <- nrow(board)
  limit <- switch(where, corner = size, side = size - 2L, center = size - 2L, board = size)
  if (limit < 1L) return(NULL)
  if (where == "board") {
    w <- h <- size
  } else {
    if (is.null(w)) w <- sample.int(min(limit, 6L), 1)
    if (is.null(h)) h <- sample.int(min(if (where == "center") limit else size, 6L), 1)
    w <- min(w, limit)
    h <- min(h, if (where == "center") limit else size)
  }
  ox <- switch(where, corner = 0L, side = sample(seq_len(size - w - 1L), 1),
               center = sample(seq_len(size - w - 1L), 1), board = 0L)
  oy <- switch(where, center = sample(seq_len(size - h - 1L), 1), 0L)
  cut <- board[oy + seq_len(h), ox + seq_len(w), drop = FALSE]
  chars <- matrix(c(".", "X", "O")[cut + 1L], h, w)
  wildcards <- stats::runif(length(chars)) < wild
  chars[wildcards] <- ifelse(chars[wildcards] == "X", sample(c("*", "x"), 1),
                             ifelse(chars[wildcards] == "O", sample(c("*", "o"), 1),
                                    sample(c("*", "x", "o"), 1)))
  list(rows = apply(chars, 1L, paste, collapse = ""), where = where)
}
