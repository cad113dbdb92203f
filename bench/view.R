# The time to open a large game tree in view(): the native view data, the
# widget and its page, and, with node, chromium and tests/browser's
# modules, the page opened in headless chromium up to the drawn board and
# a jump from the root to the last node of the line.
#
#   Rscript bench/view.R OUTDIR [REPS]
#
# OUTDIR holds big.sgf (200,000 nodes; written by OUTDIR/gen, built by
# `make bench`, when missing). Every figure is the median of REPS runs.
suppressPackageStartupMessages(library(ishikor))
args <- commandArgs(trailingOnly = TRUE)
out <- normalizePath(args[[1]])
reps <- max(3L, if (length(args) > 1) as.integer(args[[2]]) else 5L)
here <- dirname(normalizePath(sub("^--file=", "",
  grep("^--file=", commandArgs(FALSE), value = TRUE)[1])))
big <- file.path(out, "big.sgf")
if (!file.exists(big)) system2(file.path(out, "gen"), out, stdout = FALSE)
game <- read_sgf(big)
timed <- function(f) {
  f()
  median(vapply(seq_len(reps), function(i) system.time(f())[["elapsed"]], 0))
}
dir <- tempfile("view-bench")
dir.create(dir)
on.exit(unlink(dir, recursive = TRUE))
page <- file.path(dir, "big.html")
figures <- c(
  "view data (native)" = timed(function() .Call("ishikor_view_data", game, PACKAGE = "ishikor")),
  "view() widget" = timed(function() view(game)),
  "page saved" = timed(function() htmlwidgets::saveWidget(view(game), page, selfcontained = FALSE)))
chromium <- c(Sys.getenv("CHROMIUM"), Sys.which("chromium"))
chromium <- chromium[nzchar(chromium)][1L]
modules <- file.path(here, "..", "tests", "browser")
if (nzchar(Sys.which("node")) && !is.na(chromium) &&
    dir.exists(file.path(modules, "node_modules", "puppeteer-core"))) {
  cases <- list(chromium = chromium, screenshots = "", pages = lapply(seq_len(reps), function(i) {
    list(name = paste0("run", i), url = paste0("file://", page),
         steps = list(list(key = "End", timing = "end"), list(key = "Home", timing = "home"),
                      list(key = "ArrowRight", timing = "next")))
  }))
  cases_file <- file.path(dir, "cases.json")
  results_file <- file.path(dir, "results.json")
  writeLines(jsonlite::toJSON(cases, auto_unbox = TRUE), cases_file)
  system2("node", c(file.path(modules, "check-view.js"), cases_file, results_file))
  t <- unlist(jsonlite::fromJSON(results_file)$timings) / 1000
  pick <- function(what) median(t[grepl(what, names(t))])
  figures <- c(figures,
               "page opened in chromium (to the drawn board)" = pick("^run[0-9]+$"),
               "End: root to the last node" = pick(": end$"),
               "Home: back to the root" = pick(": home$"),
               "next move" = pick(": next$"))
}
cat(sprintf("view of a %d-node tree (%s), median of %d runs:\n", length(game$parent),
            basename(big), reps))
cat(sprintf("  %-46s %7.3f s\n", names(figures), figures), sep = "")
