# ishikor beside its peers, in one run, ending with one table.
#
#   Rscript bench/bench.R OUTDIR [REPS]
#
# OUTDIR holds the programs built by `make bench` (gen, scan, gtp) and
# receives the generated inputs. Every figure is the median of REPS timed
# runs (at least 5) after one warm-up run; times are taken in-process on both
# sides (Sys.time here, process.hrtime in node, a steady clock in gtp). Only
# ratios from the same run are compared. The figures over whole collections
# of files (collections.R) have a time budget of BENCH_BUDGET seconds each
# (30 by default, on each side): see measure(); the table's notes name
# every figure timed fewer than REPS times.
suppressPackageStartupMessages(library(ishikor))

args <- commandArgs(trailingOnly = TRUE)
out <- normalizePath(args[[1]])
reps <- max(5L, if (length(args) > 1) as.integer(args[[2]]) else 5L)
budget <- as.numeric(Sys.getenv("BENCH_BUDGET", "30"))
here <- dirname(normalizePath(sub("^--file=", "",
  grep("^--file=", commandArgs(FALSE), value = TRUE)[1])))
source(file.path(here, "..", "tests", "models", "corpus.R"))
corpus <- find_corpus(here)
if (!dir.exists(corpus)) stop("corpus folder not found: ", corpus)

say <- function(...) cat(..., "\n", sep = "")
# A progress line with the seconds since the start of the run.
started <- Sys.time()
step <- function(...) {
  say(sprintf("[%4.0f s] ", as.double(Sys.time() - started, units = "secs")), ...)
}
run <- function(cmd, args, ...) {
  status <- system2(cmd, args, ...)
  if (!identical(status, 0L) && !is.null(status) && !is.character(status)) {
    stop(cmd, " failed with status ", status)
  }
  invisible(status)
}

# ---------------------------------------------------------------------------
# Inputs

# BENCH_FILES: the number of files of the generated collection (20,000; fewer
# only for trying the benchmark out).
step("generating inputs (seeded) in ", out)
run(file.path(out, "gen"), c(out, "20261222", Sys.getenv("BENCH_FILES", "20000")))
files <- list_corpus(here)
writeLines(files, file.path(out, "list-corpus"))
run("node", c(file.path(here, "peers.js"), "prep", out))

source(file.path(here, "inputs.R"))
I <- load_inputs(out)
fig <- figures(I)
big <- I$big
big_bytes <- I$big_bytes
corpus_bytes <- I$corpus_bytes
parsed <- I$parsed
lines <- I$lines
line_moves <- I$line_moves
moves <- I$tree_moves

# ---------------------------------------------------------------------------
# Checks that the inputs are what they claim (not timed)

tree_b <- make_sgftree(big, TRUE)
stopifnot(identical(tree_b$parent, I$parent))
say("(b) ", length(I$parent), " nodes, ", big_bytes, " bytes; node tree matches the ",
    "generated tree")
rm(tree_b)
frame <- fig$tree()
stopifnot(sum(frame$ismove) == moves)
say("(d) the engine replays all ", moves, " moves of (b): ",
    nrow(frame), " transitions")
rm(frame)
bad <- 0L
for (l in lines) {
  ok <- tryCatch({
    utils::capture.output(get_transitions(l$size, l$ismove, l$x, l$y, l$color, 1L))
    TRUE
  }, error = function(e) FALSE)
  if (!ok) bad <- bad + 1L
}
if (bad > 0L) stop(bad, " main lines that the peer replays are refused by the engine")
say("(a) ", length(parsed), " records that the peer parses (of ", length(files),
    "), ", corpus_bytes, " bytes; main lines: ", line_moves, " moves")

# ---------------------------------------------------------------------------
# Timing

# Seconds of f(): the median of REPS timed runs after one warm-up run (which
# calls `warmup`, f itself by default). Within a budget, a figure takes no
# further run once its timed runs have used `budget` seconds, and a warm-up
# that alone took more than a tenth of the budget counts as the first timed
# run (a run over thousands of files warms itself up): a slow figure is
# timed fewer times, at least once. The attribute "runs" is their number.
measure <- function(f, budget = Inf, warmup = NULL) {
  if (is.null(warmup)) warmup <- f
  once <- function(g) {
    invisible(gc(verbose = FALSE))
    t0 <- Sys.time()
    g()
    as.double(Sys.time() - t0, units = "secs")
  }
  first <- once(warmup)
  times <- if (first > budget / 10) first else numeric(0)
  while (length(times) < reps && (!length(times) || sum(times) < budget)) {
    times <- c(times, once(f))
  }
  structure(stats::median(times), runs = length(times))
}

step("timing ishikor (", reps, " runs after a warm-up for each figure)")
t <- list()
for (name in names(fig)) t[[name]] <- measure(fig[[name]])

step("timing the ceiling scan")
scan_median <- function(list_file) {
  # A run takes milliseconds: many runs steady the median.
  res <- run(file.path(out, "scan"), c(max(reps, 31L), list_file), stdout = TRUE)
  as.numeric(strsplit(res[[1]], " ")[[1]][[1]])
}
writeLines(file.path(out, "big.sgf"), file.path(out, "list-big"))
ceiling_big <- scan_median(file.path(out, "list-big"))
ceiling_corpus <- scan_median(file.path(out, "list-parsed"))

step("timing the peers")
peer_lines <- run("node", c("--expose-gc", "--stack-size=65500",
                            file.path(here, "peers.js"), "bench", out, reps),
                  stdout = TRUE)
peer <- list()
for (l in peer_lines) {
  f <- strsplit(l, " ")[[1]]
  peer[[f[[1]]]] <- as.numeric(f[[2]])
}

step("peak resident memory (child processes, /usr/bin/time -v)")
peak_kb <- function(mode) {
  res <- suppressWarnings(system2("/usr/bin/time",
    c("-v", "Rscript", file.path(here, "mem.R"), file.path(out, "big.sgf"), mode),
    stdout = TRUE, stderr = TRUE))
  line <- grep("Maximum resident set size", res, value = TRUE)
  if (!length(line)) stop("no peak memory reported for ", mode, ":\n",
                          paste(res, collapse = "\n"))
  as.numeric(sub(".*: *", "", line))
}
mem_base <- stats::median(vapply(1:3, function(i) peak_kb("baseline"), 0))
mem_tree <- stats::median(vapply(1:3, function(i) peak_kb("tree"), 0))
mem_read <- stats::median(vapply(1:3, function(i) peak_kb("read"), 0))
mem_above <- (mem_tree - mem_base) * 1024
mem_read_above <- (mem_read - mem_base) * 1024

step("reading collections file by file")
source(file.path(here, "collections.R"))
collections <- collection_measures()
source(file.path(here, "scale.R"))
scaling <- scale_measures(readLines(file.path(out, "list-collection")))

# ---------------------------------------------------------------------------
# The table

mb <- function(bytes, secs) bytes / secs / 1e6
rows <- list()
row <- function(figure, ishikor, peer, ratio, target, ok) {
  rows[[length(rows) + 1L]] <<- data.frame(
    figure = figure, ishikor = ishikor, peer = peer,
    ratio = if (is.na(ratio)) "-" else sprintf("%.2f", ratio), target = target,
    result = if (is.na(ok)) "-" else if (ok) "met" else "short",
    stringsAsFactors = FALSE)
}
f1 <- function(x) formatC(x, format = "f", digits = 1, big.mark = ",")
f3 <- function(x) formatC(x, format = "f", digits = 3)

r <- mb(big_bytes, t$parse_big) / mb(big_bytes, peer$sgf_big)
row("make_sgftree (b) vs @sabaki/sgf parse, MB/s",
    f1(mb(big_bytes, t$parse_big)), f1(mb(big_bytes, peer$sgf_big)), r, ">= 40", r >= 40)
r <- mb(big_bytes, t$parse_big) / mb(big_bytes, ceiling_big)
row("make_sgftree (b) vs ceiling scan, MB/s",
    f1(mb(big_bytes, t$parse_big)), f1(mb(big_bytes, ceiling_big)), r, ">= 0.40", r >= 0.40)
r <- mb(big_bytes, t$parse_big_read) / mb(big_bytes, peer$sgf_big)
row("make_sgftree (b), then every string read, vs @sabaki/sgf, MB/s",
    f1(mb(big_bytes, t$parse_big_read)), f1(mb(big_bytes, peer$sgf_big)), r, "-", NA)
r <- peer$stringify_big / t$write_big
row("write_sgf (b) vs @sabaki/sgf stringify, MB/s",
    f1(mb(big_bytes, t$write_big)), f1(mb(big_bytes, peer$stringify_big)), r, ">= 5", r >= 5)
r <- peer$sgf_corpus / t$parse_corpus
row("make_sgftree (a) per record vs @sabaki/sgf, MB/s",
    f1(mb(corpus_bytes, t$parse_corpus)), f1(mb(corpus_bytes, peer$sgf_corpus)), r,
    ">= 20", r >= 20)
r <- mb(corpus_bytes, t$parse_corpus) / mb(corpus_bytes, ceiling_corpus)
row("make_sgftree (a) per record vs ceiling scan, MB/s",
    f1(mb(corpus_bytes, t$parse_corpus)), f1(mb(corpus_bytes, ceiling_corpus)), r, "-", NA)
r <- t$prune_d20 / t$prune_d2
row("prune_sgf (c) keep_first, 20,000 vs 2,000 levels, ms",
    f3(1e3 * t$prune_d20), f3(1e3 * t$prune_d2), r, "<= 12", r <= 12)
r <- t$prune_l20 / t$prune_l2
row("prune_sgf (c) keep last, 20,000 vs 2,000 levels, ms",
    f3(1e3 * t$prune_l20), f3(1e3 * t$prune_l2), r, "<= 12", r <= 12)
r <- mb(big_bytes, t$prune_big) / mb(big_bytes, ceiling_big)
row("prune_sgf (b) keep_first vs ceiling scan, MB/s",
    f1(mb(big_bytes, t$prune_big)), f1(mb(big_bytes, ceiling_big)), r, ">= 0.25", r >= 0.25)
r <- mb(big_bytes, t$prune_big_last) / mb(big_bytes, ceiling_big)
row("prune_sgf (b) keep last vs ceiling scan, MB/s",
    f1(mb(big_bytes, t$prune_big_last)), f1(mb(big_bytes, ceiling_big)), r, "-", NA)
r <- peer$board_tree / t$tree
row("get_transitiontree (d) vs @sabaki/go-board, moves/s",
    f1(moves / t$tree), f1(moves / peer$board_tree), r, ">= 100", r >= 100)
r <- peer$board_mainlines / t$lines
row("get_transitions main lines (a) vs @sabaki/go-board, moves/s",
    f1(line_moves / t$lines), f1(line_moves / peer$board_mainlines), r, ">= 20", r >= 20)
r <- mem_above / big_bytes
row("peak RSS, node tree of (b) above R baseline vs text, MB",
    f1(mem_above / 1e6), f1(big_bytes / 1e6), r, "< 5", r < 5)
r <- mem_read_above / big_bytes
row("peak RSS, the same with every string read (nchar), MB",
    f1(mem_read_above / 1e6), f1(big_bytes / 1e6), r, "-", NA)
slow_runs <- collection_rows(collections)
scale_rows(scaling, collections$e)

table <- do.call(rbind, rows)
cat("\n")
widths <- vapply(names(table), function(n) max(nchar(c(n, table[[n]]))), 0L)
line <- function(v) {
  cells <- vapply(seq_along(v), function(i) {
    if (i == 1L) formatC(v[[i]], width = -widths[[i]])
    else formatC(v[[i]], width = widths[[i]])
  }, "")
  cat(paste(cells, collapse = "  "), "\n", sep = "")
}
line(names(table))
for (i in seq_len(nrow(table))) line(unlist(table[i, ]))
cat("\n")
say("inputs: (a) the corpus records @sabaki/sgf parses, (b) big.sgf, (c) the ",
    "deep records, (d) the tree of (b), (e) the generated collection, one game ",
    "per file, (f) the corpus records that every side reads")
say("peer column: the peer, or the ceiling scan, or the 2,000-level record, ",
    "or the text size, or the sequential run, or the number of samples or ",
    "rows, as the figure says; ratio: the peer's time over ishikor's, or as ",
    "the figure says; \"-\": a function ishikor does not have yet")
say("parallel::detectCores(): ", scaling$cores)
if (length(slow_runs)) {
  say("timed fewer than ", reps, " times (", budget, " s budget per figure):")
  for (n in slow_runs) say("  ", n)
}
shorts <- sum(table$result == "short")
say(if (shorts == 0) "all targets met" else paste(shorts, "target(s) short"))
