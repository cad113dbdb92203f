# Replay speed of get_transitions and get_transitiontree.
#
#   R_LIBS=.lib Rscript bench/transitions.R
#
# 1. The main line of every record in the corpus folder ($ISHIKOR_CORPUS,
#    or ../shared/corpus/sgf beside the project: tests/models/corpus.R), its
#    B/W moves and AB/AW/AE setup stones taken out by a small
#    regular-expression reader, replayed with get_transitions and, one node
#    per move, with get_transitiontree.
# 2. A large synthetic variation tree built from those lines: every 19x19
#    game hangs under one root, and every 10th node carries a side variation
#    repeating the next 10 moves, the whole set several times over.
# Prints stones per second for each.
suppressPackageStartupMessages(library(ishikor))

here <- dirname(normalizePath(sub("^--file=", "",
  grep("^--file=", commandArgs(FALSE), value = TRUE)[1])))
source(file.path(here, "..", "tests", "models", "corpus.R"))
files <- list_corpus(here)
if (!length(files)) stop("no SGF records under ", find_corpus(here))

# The main line: every token up to the first closing parenthesis.
token_re <- "\\(|\\)|;|[A-Za-z]+\\s*(?:\\[(?:[^]\\\\]|\\\\.)*\\]\\s*)+"
value_re <- "\\[((?:[^]\\\\]|\\\\.)*)\\]"

letters_to_xy <- function(v, size = 19L) {
  codes <- utf8ToInt(v)
  # B[], and B[tt] on boards up to 19x19, are passes.
  if (length(codes) != 2L || (v == "tt" && size <= 19L)) return(c(0L, 0L))
  codes - 96L
}

expand_points <- function(v) {
  if (!grepl(":", v, fixed = TRUE)) return(matrix(letters_to_xy(v), 1))
  a <- letters_to_xy(substr(v, 1, 2)); b <- letters_to_xy(substr(v, 4, 5))
  as.matrix(expand.grid(x = seq(a[1], b[1]), y = seq(a[2], b[2])))
}

main_line <- function(path) {
  # Read as Latin-1 so that any byte is a valid character.
  text <- iconv(readChar(path, file.size(path), useBytes = TRUE), "latin1", "UTF-8")
  tokens <- regmatches(text, gregexpr(token_re, text, perl = TRUE))[[1]]
  close <- match(")", tokens)
  if (!is.na(close)) tokens <- tokens[seq_len(close - 1L)]
  size <- 19L
  ismove <- logical(0); x <- integer(0); y <- integer(0); color <- integer(0)
  node <- integer(0); k <- 0L
  for (tok in tokens) {
    if (tok == ";") { k <- k + 1L; next }
    if (tok == "(") next
    id <- gsub("[^A-Z]", "", sub("\\s*\\[.*$", "", tok))
    vals <- regmatches(tok, gregexpr(value_re, tok, perl = TRUE))[[1]]
    vals <- substr(vals, 2L, nchar(vals) - 1L)
    if (id == "SZ") size <- suppressWarnings(as.integer(sub(":.*", "", vals[1])))
    if (id %in% c("B", "W")) {
      xy <- letters_to_xy(vals[1], size)
      ismove <- c(ismove, TRUE); x <- c(x, xy[1]); y <- c(y, xy[2])
      color <- c(color, if (id == "B") 1L else 2L); node <- c(node, k)
    }
    if (id %in% c("AB", "AW", "AE")) {
      for (v in vals) {
        p <- expand_points(v)
        ismove <- c(ismove, rep(FALSE, nrow(p))); x <- c(x, p[, 1]); y <- c(y, p[, 2])
        color <- c(color, rep(match(id, c("AB", "AW", "AE")) %% 3L, nrow(p)))
        node <- c(node, rep(k, nrow(p)))
      }
    }
  }
  if (is.na(size)) size <- 19L
  list(size = size, ismove = ismove, x = x, y = y, color = color, node = node)
}

quiet <- function(expr) {
  value <- NULL
  utils::capture.output(value <- tryCatch(expr, error = function(e) e))
  value
}

t0 <- proc.time()[["elapsed"]]
games <- lapply(files, main_line)
cat(sprintf("read %d records in %.1f s\n", length(games), proc.time()[["elapsed"]] - t0))
ok <- vapply(games, function(g) {
  !inherits(quiet(get_transitions(g$size, g$ismove, g$x, g$y, g$color)), "error")
}, logical(1))
games <- games[ok]
stones <- sum(vapply(games, function(g) length(g$ismove), 0))
cat(sprintf("%d main lines replay (%d refused by the engine), %d stones\n",
            length(games), sum(!ok), stones))

timed <- function(label, stones, reps, f) {
  best <- Inf
  for (r in seq_len(reps)) {
    t <- proc.time()[["elapsed"]]
    f()
    best <- min(best, proc.time()[["elapsed"]] - t)
  }
  cat(sprintf("%-44s %10d stones %8.3f s %12.0f stones/s\n", label, stones, best,
              stones / best))
  stones / best
}

# Each game as a line of nodes: node numbers from the record, one chain.
as_chain <- function(g) {
  ids <- match(g$node, unique(g$node))
  n <- max(c(ids, 1L))
  list(nodeid = if (length(ids)) ids else integer(0),
       children = c(lapply(seq_len(n - 1L) + 1L, identity), list(integer(0))))
}
chains <- lapply(games, as_chain)

line_rate <- timed("corpus main lines, get_transitions", stones, 5, function() {
  for (g in games) get_transitions(g$size, g$ismove, g$x, g$y, g$color)
})
tree_rate <- timed("corpus main lines, get_transitiontree", stones, 5, function() {
  for (i in seq_along(games)) {
    g <- games[[i]]
    get_transitiontree(g$size, g$ismove, g$x, g$y, g$color, chains[[i]]$nodeid,
                       chains[[i]]$children)
  }
})

# The synthetic tree, as a parent vector first. Per game: its nodes in a
# chain, and below every 10th node a side chain repeating the next 10 nodes.
game_tree <- function(g, every = 10L) {
  groups <- unname(split(seq_along(g$ismove), factor(g$node, levels = unique(g$node))))
  m <- length(groups)
  parent <- c(0L, seq_len(m - 1L))
  nodes <- groups
  for (j in if (m > every) seq(every, m - 1L, by = every) else integer(0)) {
    take <- seq(j + 1L, min(j + every, m))
    first <- length(parent) + 1L
    parent <- c(parent, j, seq(first, length.out = length(take) - 1L))
    nodes <- c(nodes, groups[take])
  }
  list(parent = parent, nodes = nodes)
}
build_tree <- function(games, copies) {
  parts <- lapply(games, game_tree)
  parent <- 0L
  stone_index <- list(); stone_game <- list(); stone_node <- list()
  for (copy in seq_len(copies)) for (i in seq_along(parts)) {
    base <- length(parent)
    p <- parts[[i]]$parent
    parent <- c(parent, ifelse(p == 0L, 1L, p + base))
    idx <- parts[[i]]$nodes
    stone_index[[length(stone_index) + 1L]] <- unlist(idx)
    stone_game[[length(stone_game) + 1L]] <- rep(i, length(unlist(idx)))
    stone_node[[length(stone_node) + 1L]] <- rep(base + seq_along(idx), lengths(idx))
  }
  idx <- unlist(stone_index); gi <- unlist(stone_game)
  field <- function(f) unlist(lapply(games, `[[`, f))[idx + c(0L, cumsum(vapply(games, function(g) length(g$ismove), 0L)))[gi]]
  list(ismove = field("ismove"), x = field("x"), y = field("y"), color = field("color"),
       node = unlist(stone_node),
       children = unname(split(seq_along(parent)[-1], factor(parent[-1], levels = seq_along(parent)))))
}
g19 <- Filter(function(g) g$size == 19L, games)
t0 <- proc.time()[["elapsed"]]
tree <- build_tree(g19, copies = 4L)
cat(sprintf("synthetic tree: %d nodes, %d stones, built in %.1f s\n", length(tree$children),
            length(tree$ismove), proc.time()[["elapsed"]] - t0))
rows <- nrow(get_transitiontree(19, tree$ismove, tree$x, tree$y, tree$color, tree$node,
                                tree$children))
big_rate <- timed("synthetic variation tree, get_transitiontree", length(tree$ismove), 3,
                  function() get_transitiontree(19, tree$ismove, tree$x, tree$y, tree$color,
                                                tree$node, tree$children))
native_rate <- timed("the same, entry point alone (no R checks)", length(tree$ismove), 3,
                     function() .Call("ishikor_get_transitiontree", 19, tree$ismove, tree$x,
                                      tree$y, tree$color, tree$node, tree$children, TRUE,
                                      PACKAGE = "ishikor"))
cat(sprintf("synthetic tree rows: %d\n", rows))
cat(sprintf("ratio tree / line on the corpus: %.2f\n", tree_rate / line_rate))
cat(sprintf("ratio entry point / R function on the synthetic tree: %.2f\n", native_rate / big_rate))
