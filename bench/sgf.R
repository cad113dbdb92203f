# Throughput of the SGF text routines: node and branch trees into R lists,
# and pruning to one line of play.
# Usage: make install && R_LIBS=.lib Rscript bench/sgf.R
# The corpus is found as the tests find it (tests/models/corpus.R:
# $ISHIKOR_CORPUS, otherwise ../shared/corpus/sgf beside the project).
suppressPackageStartupMessages(library(ishikor))

here <- dirname(normalizePath(sub("^--file=", "",
  grep("^--file=", commandArgs(FALSE), value = TRUE)[1])))
source(file.path(here, "..", "tests", "models", "corpus.R"))
corpus <- find_corpus(here)
files <- list_corpus(here)

# Repeats `f` until at least `min_time` seconds have passed; MB/s over
# `bytes` per call, and seconds per call.
measure <- function(f, bytes, min_time = 0.5) {
  gc(FALSE)
  reps <- 0L
  start <- proc.time()[["elapsed"]]
  repeat {
    f()
    reps <- reps + 1L
    elapsed <- proc.time()[["elapsed"]] - start
    if (elapsed >= min_time) break
  }
  c(mbps = bytes * reps / elapsed / 1e6, seconds = elapsed / reps)
}

row <- function(label, f, bytes) {
  m <- measure(f, bytes)
  cat(sprintf("%-46s %9.1f MB/s %12.6f s/call\n", label, m[["mbps"]], m[["seconds"]]))
  invisible(m)
}

bench_text <- function(name, text) {
  bytes <- nchar(text, type = "bytes")
  cat(sprintf("\n%s: %.2f MB\n", name, bytes / 1e6))
  row("make_sgftree, node tree", function() make_sgftree(text), bytes)
  row("make_sgftree, branch tree", function() make_sgftree(text, FALSE), bytes)
  row("prune_sgf, keep_first = TRUE", function() prune_sgf(text, TRUE), bytes)
  row("prune_sgf, keep_first = FALSE", function() prune_sgf(text, FALSE), bytes)
}

if (length(files)) {
  records <- vapply(files, function(f) readChar(f, file.size(f), useBytes = TRUE), "",
                    USE.NAMES = FALSE)
  bytes <- sum(nchar(records, type = "bytes"))
  cat(sprintf("corpus: %d records, %.2f MB\n", length(records), bytes / 1e6))
  row("make_sgftree, node tree, one call per record",
      function() for (r in records) make_sgftree(r), bytes)
  row("make_sgftree, branch tree, one call per record",
      function() for (r in records) make_sgftree(r, FALSE), bytes)
  row("prune_sgf TRUE, one call per record",
      function() for (r in records) prune_sgf(r, TRUE), bytes)
  row("prune_sgf FALSE, one call per record",
      function() for (r in records) prune_sgf(r, FALSE), bytes)
  # All records as the variations of one game tree, so that one call reads
  # every byte.
  bench_text("corpus as one record, (records)", paste0("(", paste(records, collapse = ""), ")"))
} else {
  cat("no corpus records in", corpus, "- skipped\n")
}

# 200,000 nodes of about 100 bytes, a two-move variation every 100 moves.
set.seed(1)
letters2 <- function(k) paste0(sample(letters[1:19], k, TRUE), sample(letters[1:19], k, TRUE))
n <- 200000L
moves <- paste0(";", ifelse(seq_len(n) %% 2L == 1L, "B", "W"), "[", letters2(n), "]C[",
                strrep("comment text [with \\] escape] (not a branch); ", 2L), "]\n")
fork <- seq_len(n) %% 100L == 0L
moves[fork] <- paste0(moves[fork], "(;B[aa];W[bb])(")
synthetic <- paste0("(;FF[4]SZ[19]", paste(moves, collapse = ""), strrep(")", sum(fork)), ")")
bench_text(sprintf("synthetic record, %d nodes", n), synthetic)

# Deep records: at every level a kept branch and a sibling variation, the
# kept branch first for keep_first = TRUE and last for FALSE. Repeating the
# passes literally would grow with the square of the depth.
deep_first <- function(levels) {
  paste0("(;FF[4]", strrep("(;B[aa]", levels), strrep(")(;W[bb])", levels), ")")
}
deep_last <- function(levels) {
  paste0("(;FF[4]", strrep("(;W[bb])(;B[aa]", levels), strrep(")", levels), ")")
}
cat("\ndeep records (prune_sgf keeps the deep line)\n")
timing <- list()
for (levels in c(2000L, 20000L)) {
  first <- deep_first(levels)
  last <- deep_last(levels)
  stopifnot(prune_sgf(first, TRUE) == paste0(";FF[4]", strrep(";B[aa]", levels)),
            prune_sgf(last, FALSE) == paste0(";FF[4]", strrep(";B[aa]", levels)))
  b <- nchar(first, type = "bytes")
  cat(sprintf("%d levels, %.3f MB\n", levels, b / 1e6))
  row("  make_sgftree, node tree", function() make_sgftree(first), b)
  row("  make_sgftree, branch tree", function() make_sgftree(first, FALSE), b)
  timing[[paste0("t", levels)]] <- row("  prune_sgf, keep_first = TRUE", function() prune_sgf(first, TRUE), b)
  timing[[paste0("f", levels)]] <- row("  prune_sgf, keep_first = FALSE", function() prune_sgf(last, FALSE), b)
}
cat(sprintf("\nprune time, 20,000 over 2,000 levels (text 10x longer): TRUE %.1fx, FALSE %.1fx\n",
            timing$t20000[["seconds"]] / timing$t2000[["seconds"]],
            timing$f20000[["seconds"]] / timing$f2000[["seconds"]]))
