# The generated inputs of the benchmark as R values, and the timed call of
# every figure. Sourced by bench.R and profile.R after gen and
# `node peers.js prep` have written OUTDIR.

read_bytes <- function(path) readChar(path, file.size(path), useBytes = TRUE)

load_inputs <- function(out) {
  I <- list()
  I$big <- read_bytes(file.path(out, "big.sgf"))
  I$big_game <- read_sgf(file.path(out, "big.sgf"))
  I$big_bytes <- file.size(file.path(out, "big.sgf"))
  I$deep <- lapply(c(d2 = "deep2000.sgf", d20 = "deep20000.sgf",
                     l2 = "deep2000-last.sgf", l20 = "deep20000-last.sgf"),
                   function(f) read_bytes(file.path(out, f)))
  I$parsed <- readLines(file.path(out, "list-parsed"))
  I$texts <- lapply(I$parsed, read_bytes)
  I$corpus_bytes <- sum(file.size(I$parsed))

  # (d): the tree of (b) as stone vectors and children lists.
  I$parent <- scan(file.path(out, "big.parent"), integer(), quiet = TRUE)
  stones <- matrix(scan(file.path(out, "big.stones"), integer(), quiet = TRUE),
                   ncol = 4, byrow = TRUE)
  n <- length(I$parent)
  children <- unname(split(seq_len(n)[-1],
                           factor(I$parent[-1], levels = seq_len(n))))
  I$tree_args <- list(19L, rep(TRUE, nrow(stones)), stones[, 2], stones[, 3],
                      stones[, 4], stones[, 1], lapply(children, as.integer),
                      TRUE)
  I$tree_moves <- nrow(stones)

  # Main lines of (a), as the peer extracted them.
  ml <- utils::read.table(file.path(out, "mainlines.tsv"), sep = "\t",
                          col.names = c("record", "ismove", "x", "y", "color"))
  ml_size <- utils::read.table(file.path(out, "mainlines-size.tsv"), sep = "\t",
                               col.names = c("record", "size"))
  lines <- lapply(split(ml, factor(ml$record, levels = ml_size$record)),
                  function(d) list(ismove = d$ismove == 1L, x = d$x, y = d$y,
                                   color = d$color))
  for (i in seq_along(lines)) lines[[i]]$size <- ml_size$size[[i]]
  I$lines <- unname(lines)
  I$line_moves <- sum(ml$ismove)
  I
}

# One closure per timed figure: exactly the work that is timed.
figures <- function(I) {
  force(I)
  list(
    parse_big = function() make_sgftree(I$big, TRUE),
    # The same, then every string of "data" made into an R string (a plain
    # copy of the vector), as a user who reads them all pays it.
    parse_big_read = function() {
      d <- make_sgftree(I$big, TRUE)$data
      d[seq_along(d)]
    },
    parse_corpus = function() for (s in I$texts) make_sgftree(s, TRUE),
    write_big = function() write_sgf(I$big_game),
    prune_d2 = function() prune_sgf(I$deep$d2, TRUE),
    prune_d20 = function() prune_sgf(I$deep$d20, TRUE),
    prune_l2 = function() prune_sgf(I$deep$l2, FALSE),
    prune_l20 = function() prune_sgf(I$deep$l20, FALSE),
    prune_big = function() prune_sgf(I$big, TRUE),
    prune_big_last = function() prune_sgf(I$big, FALSE),
    # A direct call, as a user writes it (do.call adds R overhead of its own).
    tree = function() {
      a <- I$tree_args
      get_transitiontree(a[[1]], a[[2]], a[[3]], a[[4]], a[[5]], a[[6]], a[[7]], a[[8]])
    },
    lines = function() {
      for (l in I$lines) get_transitions(l$size, l$ismove, l$x, l$y, l$color, 1L)
    }
  )
}
