# The search over a collection: game_index() beside moves() over the same
# files, the size of an index in memory and saved, and the queries over an
# index of generated games (BENCH_SEARCH_GAMES, 100,000 by default).
#
#   Rscript bench/search.R OUTDIR [REPS]
#
# game_index() is also timed on 8 workers against one core (20,000 files).
# OUTDIR holds gen (built by `make bench` from bench/gen.cpp); the generated
# collection is written to OUTDIR/search. Queries: medians over 50 patterns
# cut from real positions of the collection (a 7x7 corner, a 4 x 7 side, a
# 4x4 center rectangle holding at least 3 stones; the whole board), the
# slowest of 200 random patterns (cut the same way, of random kinds and
# sizes, a share of their cells made wildcards, a stone left), and
# continuations() and duplicate_games() over the index. Prints one line per
# figure.
suppressPackageStartupMessages(library(ishikor))
args <- commandArgs(trailingOnly = TRUE)
out <- normalizePath(args[[1]])
reps <- max(5L, if (length(args) > 1) as.integer(args[[2]]) else 5L)
count <- as.integer(Sys.getenv("BENCH_SEARCH_GAMES", "100000"))
dir <- file.path(out, "search")
dir.create(dir, showWarnings = FALSE)
say <- function(...) cat(..., "\n", sep = "")
status <- system2(file.path(out, "gen"), c(dir, "20261225", count), stdout = FALSE)
if (!identical(status, 0L)) stop("gen failed")
files <- readLines(file.path(dir, "list-collection"))
seconds <- function(expr) {
  t <- proc.time()[["elapsed"]]
  force(expr)
  proc.time()[["elapsed"]] - t
}
median_of <- function(f) stats::median(vapply(seq_len(reps), function(i) seconds(f()), 0))

# Building, on one core, beside moves() over the same files. The session
# derives most of an index from the games' streams on a few threads: one
# core means one thread too (ishikor.threads = 1).
one_thread <- function(f) function() {
  old <- options(ishikor.threads = 1L)
  on.exit(options(old))
  f()
}
sample_files <- files[seq_len(min(length(files), 5000L))]
t_moves <- median_of(function() suppressWarnings(moves(sample_files, progress = FALSE)))
t_index <- median_of(one_thread(function() suppressWarnings(game_index(sample_files, progress = FALSE))))
say(sprintf("game_index(): %.0f records/s, %.2f x the time of moves() (%d files)",
            length(sample_files) / t_index, t_index / t_moves, length(sample_files)))
# On 8 workers of a multisession plan against one core, over 20,000 files
# (the workers started before the clock, as in the scaling runs).
par_files <- files[seq_len(min(length(files), 20000L))]
t_one <- median_of(one_thread(function() suppressWarnings(game_index(par_files, progress = FALSE))))
if (nzchar(Sys.getenv("BENCH_NODELAY"))) options(socketOptions = "no-delay")
future::plan(future::multisession, workers = 8L)
invisible(future::value(lapply(1:8, function(i) future::future(
  suppressPackageStartupMessages(requireNamespace("ishikor")), seed = NULL))))
t_eight <- median_of(function() suppressWarnings(game_index(par_files, progress = FALSE)))
t_eight_one <- median_of(one_thread(function() suppressWarnings(game_index(par_files, progress = FALSE))))
future::plan(future::sequential)
say(sprintf("game_index() on 8 workers: %.0f records/s, %.2f x one core (%.0f records/s; %d files)",
            length(par_files) / t_eight, t_one / t_eight, length(par_files) / t_one, length(par_files)))
say(sprintf("game_index() on 8 workers, the session on one thread: %.2f x one core",
            t_one / t_eight_one))
t_all <- seconds(index <- suppressWarnings(game_index(files, progress = FALSE)))
moves_total <- sum(index$indexed)
saved <- tempfile(fileext = ".rds")
saveRDS(index, saved)
say(sprintf("index of %d games, %d moves: built in %.1f s; %.1f bytes a move in memory, %.1f saved",
            nrow(index$games), moves_total, t_all,
            as.numeric(utils::object.size(index)) / moves_total, file.size(saved) / moves_total))

# Patterns cut from positions of the collection.
set.seed(20261225)
positions <- lapply(sample(files, 300), function(f) {
  g <- read_sgf(f)
  boards(g, move = sample(20:150, 1))[, , 1]
})
rectangle <- function(kind, size, w = NULL, h = NULL) {
  switch(kind,
         corner = { w <- if (is.null(w)) 7L else w; h <- if (is.null(h)) 7L else h
                    list(x = if (runif(1) < 0.5) seq_len(w) else size + 1L - seq_len(w),
                         y = if (runif(1) < 0.5) seq_len(h) else size + 1L - seq_len(h)) },
         side = { w <- if (is.null(w)) 7L else w; h <- if (is.null(h)) 4L else h
                  o <- sample(2:(size - w), 1); list(x = o + seq_len(w) - 1L, y = seq_len(h)) },
         center = { w <- if (is.null(w)) 4L else w; h <- if (is.null(h)) 4L else h
                    list(x = sample(2:(size - w), 1) + seq_len(w) - 1L,
                         y = sample(2:(size - h), 1) + seq_len(h) - 1L) },
         board = list(x = NULL, y = NULL))
}
cut_pattern <- function(kind, w = NULL, h = NULL, stones = 3L) {
  repeat {
    b <- positions[[sample(length(positions), 1)]]
    r <- rectangle(kind, nrow(b), w, h)
    xs <- if (is.null(r$x)) seq_len(ncol(b)) else r$x
    ys <- if (is.null(r$y)) seq_len(nrow(b)) else r$y
    if (sum(b[ys, xs] > 0) >= stones) return(board_pattern(b, x = r$x, y = r$y))
  }
}
# A pattern left without a stone matches nearly every placement of every
# game at move 0 (hundreds of millions of hits, more than memory holds):
# wildcards are drawn again until a stone is left.
wildcards <- function(p, share) {
  chars <- strsplit(p$rows, "", fixed = TRUE)
  repeat {
    rows <- vapply(chars, function(r) {
      wild <- runif(length(r)) < share
      r[wild] <- ifelse(r[wild] == "X", sample(c("*", "x"), 1),
                        ifelse(r[wild] == "O", sample(c("*", "o"), 1), sample(c("*", "x", "o"), 1)))
      paste(r, collapse = "")
    }, "")
    if (any(grepl("[XO]", rows))) return(board_pattern(rows, p$where))
  }
}
say(sprintf("queries on %d thread(s) of the session (cores: %d)",
            min(ishikor:::search_threads(), parallel::detectCores()), parallel::detectCores()))
for (kind in c("corner", "side", "center", "board")) {
  times <- vapply(1:50, function(i) {
    p <- cut_pattern(kind)
    seconds(find_pattern(index, p))
  }, 0)
  say(sprintf("find_pattern() %-6s median %6.1f ms, slowest %6.1f ms (50 patterns)", kind,
              1000 * stats::median(times), 1000 * max(times)))
}
slowest <- 0
for (i in 1:200) {
  kind <- sample(c("corner", "side", "center", "board"), 1, prob = c(0.35, 0.3, 0.3, 0.05))
  w <- sample(3:7, 1)
  h <- sample(3:7, 1)
  p <- wildcards(cut_pattern(kind, w, h, stones = 2L), runif(1, 0.1, 0.4))
  slowest <- max(slowest, seconds(find_pattern(index, p)))
}
say(sprintf("find_pattern() slowest of 200 random patterns with wildcards: %.0f ms", 1000 * slowest))
hits <- find_pattern(index, board_pattern(c("......", "......", "...X..", "......"), "corner"))
say(sprintf("continuations() over %d hits: %.0f ms", nrow(hits),
            1000 * median_of(function() continuations(hits))))
say(sprintf("duplicate_games(): %.0f ms", 1000 * median_of(function() duplicate_games(index))))
