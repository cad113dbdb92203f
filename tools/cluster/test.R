# The tables of a folder of records made on a Slurm cluster through
# future.batchtools equal the ones made here, one call at a time: game_info()
# and moves() with their "failures", and (where the package has it) the
# same with output = a folder. Run by tools/cluster/run.sh against the
# cluster of tools/cluster/start.sh; writes "passed failed skipped" to the
# file given second and prints one line per check.
# Usage: Rscript tools/cluster/test.R DIR COUNTS   (SLURM_CONF and R_LIBS set)
args <- commandArgs(trailingOnly = TRUE)
stopifnot(length(args) == 2L, dir.exists(args[[1]]))
dir <- normalizePath(args[[1]])
counts_file <- args[[2]]
suppressPackageStartupMessages({
  library(ishikor)
  library(future)
  library(future.batchtools)
})
here <- dirname(normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(FALSE),
                                                       value = TRUE)[1])))
root <- normalizePath(file.path(here, "..", ".."))
source(file.path(root, "tests", "models", "corpus.R"))

passed <- 0L; failed <- 0L; skipped <- 0L
check <- function(what, ok, detail = NULL) {
  ok <- isTRUE(ok)
  if (ok) passed <<- passed + 1L else failed <<- failed + 1L
  cat(if (ok) "ok    " else "FAIL  ", what, "\n", sep = "")
  if (!ok && length(detail)) cat(paste0("      ", detail, collapse = "\n"), "\n", sep = "")
  invisible(ok)
}
skip <- function(what, why) {
  skipped <<- skipped + 1L
  cat("skip  ", what, " (", why, ")\n", sep = "")
}
# Where two values differ first, for a failed comparison.
difference <- function(a, b) {
  d <- all.equal(a, b, check.attributes = TRUE)
  if (isTRUE(d)) "all.equal() but not identical()" else utils::head(d, 5L)
}
# The value of a call and the messages of the ishikor warnings it gave.
with_warnings <- function(expr) {
  notes <- character(0)
  value <- withCallingHandlers(expr, warning = function(w) {
    if (inherits(w, "ishikor_warning")) notes <<- c(notes, conditionMessage(w))
    invokeRestart("muffleWarning")
  })
  list(value = value, warnings = notes)
}

# ---- a small folder of records: a spread of the corpus, or generated ----
records <- file.path(dir, "records")
dir.create(records)
corpus <- list_corpus(root)
if (length(corpus) >= 20L) {
  pick <- corpus[unique(round(seq(1, length(corpus), length.out = 48L)))]
  file.copy(pick, file.path(records, sprintf("%02d-%s", seq_along(pick), basename(pick))))
  origin <- sprintf("%d records of the corpus", length(pick))
} else {
  # Seeded games: distinct points (so no move falls on a stone), now and
  # then a pass, a second game in the file or a variation.
  set.seed(20261225)
  letters52 <- c(letters, LETTERS)
  game <- function(size) {
    n <- sample(10:80, 1L)
    pts <- sample(size * size, n)
    pt <- paste0(letters52[(pts - 1L) %% size + 1L], letters52[(pts - 1L) %/% size + 1L])
    pt[runif(n) < 0.03] <- ""
    nodes <- sprintf(";%s[%s]", rep_len(c("B", "W"), n), pt)
    if (n > 20L && runif(1L) < 0.3) {
      nodes[n] <- sprintf("(%s)(;%s[tt])", nodes[n], c("B", "W")[(n - 1L) %% 2L + 1L])
    }
    sprintf("(;GM[1]FF[4]SZ[%d]PB[black %d]PW[white %d]KM[%s]RE[%s]DT[2026-%02d-%02d]%s)",
            size, n, n, sample(c("6.5", "7.5", "0"), 1L), sample(c("B+R", "W+3.5", "?"), 1L),
            sample(12L, 1L), sample(28L, 1L), paste(nodes, collapse = ""))
  }
  for (i in 1:50) {
    size <- sample(c(9L, 13L, 19L), 1L)
    text <- game(size)
    if (i %% 10L == 0L) text <- paste0(text, "\n", game(size))
    writeLines(text, file.path(records, sprintf("gen-%02d.sgf", i)))
  }
  origin <- "50 generated records (no corpus)"
}
# Records that fail, so that the "failures" travel too: a board too large
# to replay, an illegal move, a file that is no record, a missing file.
writeLines("(;GM[1]SZ[60]PB[big];B[aa];W[bb])", file.path(records, "zz-big-board.sgf"))
writeLines("(;GM[1]SZ[9];B[ee];W[ee])", file.path(records, "zz-occupied.sgf"))
writeLines("this is not a game record", file.path(records, "zz-not-sgf.sgf"))
files <- c(sort(list.files(records, full.names = TRUE)), file.path(records, "zz-missing.sgf"))
cat(sprintf("records: %s, %d files in all\n", origin, length(files)))

# The value of a call run on the cluster, or NULL with the error's message
# as attribute "error".
attempt <- function(expr) {
  tryCatch(expr, error = function(e) structure(list(), error = conditionMessage(e)))
}

# ---- the same calls, here and on the cluster ----
calls <- list(
  game_info = function(...) game_info(files, progress = FALSE, ...),
  moves = function(...) moves(files, progress = FALSE, ...))
plan(sequential)
here_results <- lapply(calls, function(f) with_warnings(f()))
check("the records here give failures to compare",
      nrow(attr(here_results$game_info$value, "failures")) >= 3L &&
        nrow(attr(here_results$moves$value, "failures")) >= 3L)

template <- file.path(root, "tools", "cluster", "slurm.tmpl")
r_libs <- normalizePath(strsplit(Sys.getenv("R_LIBS"), ":", fixed = TRUE)[[1]],
                        mustWork = FALSE)
# The jobs find the package through the template alone, not through the
# environment that sbatch passes on.
Sys.unsetenv("R_LIBS")
options(future.cache.path = file.path(dir, "registry"), future.wait.interval = 0.05)
# Four jobs at a time, one CPU each; the library folders go to the jobs
# through the template.
use_slurm <- function() {
  plan(batchtools_slurm, template = template, workers = 4L,
       resources = list(r_libs = r_libs, walltime = "00:05:00"),
       scheduler.latency = 0.2)
}
use_slurm()

jobs_seen <- function() {
  out <- suppressWarnings(system2("scontrol", c("-o", "show", "jobs"), stdout = TRUE,
                                  stderr = FALSE))
  sum(grepl("^JobId=", out))
}

# Four jobs at once on four CPUs: both node daemons take jobs.
where <- attempt(future.apply::future_lapply(1:4, function(i) {
  Sys.sleep(3)
  c(node = Sys.getenv("SLURMD_NODENAME"), job = Sys.getenv("SLURM_JOB_ID"),
    ishikor = find.package("ishikor"))
}, future.scheduling = 1))
nodes <- vapply(where, `[`, "", "node")
check("futures run as Slurm jobs on both nodes, ishikor found in the library given",
      length(where) == 4L && all(nzchar(vapply(where, `[`, "", "job"))) &&
        setequal(nodes, c("n1", "n2")) &&
        all(dirname(vapply(where, `[`, "", "ishikor")) == r_libs[1]),
      c(attr(where, "error"), paste("nodes:", paste(nodes, collapse = " "))))

for (name in names(calls)) {
  before <- jobs_seen()
  there <- attempt(with_warnings(calls[[name]]()))
  ran <- jobs_seen() - before
  a <- here_results[[name]]$value
  b <- there$value
  check(sprintf("%s: ran as %d Slurm jobs", name, ran), ran >= 2L && is.null(attr(there, "error")),
        attr(there, "error"))
  check(sprintf("%s: the table equals the sequential one (%d rows)", name, nrow(a)),
        identical(a, b), difference(a, b))
  check(sprintf("%s: its failures equal the sequential ones (%d)", name,
                nrow(attr(a, "failures"))),
        identical(attr(a, "failures"), attr(b, "failures")),
        difference(attr(a, "failures"), attr(b, "failures")))
  check(sprintf("%s: the same warnings", name),
        identical(here_results[[name]]$warnings, there$warnings),
        c(here_results[[name]]$warnings, "vs", there$warnings))
}

# ---- output = a folder: the written files and the values equal ----
# The values may name their folder: it is replaced by a mark before they
# are compared.
unfold <- function(x, folder) {
  if (is.character(x)) {
    at <- attributes(x)
    x <- gsub(folder, "<output>", x, fixed = TRUE)
    attributes(x) <- at
  }
  if (is.list(x)) {
    at <- attributes(x)
    x <- lapply(x, unfold, folder = folder)
    attributes(x) <- at
  }
  if (!is.null(attributes(x))) {
    for (a in setdiff(names(attributes(x)), c("names", "row.names", "class", "dim",
                                              "dimnames", "levels"))) {
      attr(x, a) <- unfold(attr(x, a), folder)
    }
  }
  x
}
written <- function(folder) {
  f <- sort(list.files(folder, recursive = TRUE))
  stats::setNames(unname(tools::md5sum(file.path(folder, f))), f)
}
for (name in names(calls)) {
  what <- sprintf("%s(output =): the folders and values equal the sequential ones", name)
  if (!("output" %in% names(formals(get(name, asNamespace("ishikor")))))) {
    skip(what, sprintf("%s() has no argument output", name))
    next
  }
  out_here <- file.path(dir, paste0("out-here-", name))
  out_there <- file.path(dir, paste0("out-there-", name))
  plan(sequential)
  a <- attempt(with_warnings(calls[[name]](output = out_here)))
  use_slurm()
  b <- attempt(with_warnings(calls[[name]](output = out_there)))
  wa <- written(out_here)
  wb <- written(out_there)
  va <- unfold(a$value, out_here)
  vb <- unfold(b$value, out_there)
  check(what, length(wa) > 0L && identical(wa, wb) && identical(va, vb) &&
          identical(unfold(a$warnings, out_here), unfold(b$warnings, out_there)),
        c(attr(b, "error"), sprintf("files here: %s", paste(names(wa), collapse = " ")),
          sprintf("files there: %s", paste(names(wb), collapse = " ")),
          if (!identical(va, vb)) difference(va, vb)))
  # The folder the cluster wrote reads back to the table of the ordinary
  # call, where the package reads its parts.
  if (exists("read_parts", envir = asNamespace("ishikor"))) {
    read_back <- attempt(ishikor::read_parts(out_there))
    plain <- function(df) {
      attributes(df) <- attributes(df)[c("names", "row.names", "class")]
      df
    }
    table <- here_results[[name]]$value
    check(sprintf("%s(output =): the cluster's folder reads back to the sequential table", name),
          is.null(attr(read_back, "error")) && identical(plain(read_back), plain(table)) &&
            identical(attr(read_back, "failures"), attr(table, "failures")),
          c(attr(read_back, "error"), difference(plain(read_back), plain(table))))
  }
}

plan(sequential)
cat(passed, failed, skipped, "\n", file = counts_file)
