# Runs one figure of the benchmark many times, for a profiler:
#
#   perf record -o OUT.data Rscript bench/profile.R OUTDIR FIGURE [N]
#
# FIGURE is a name of figures() in inputs.R (parse_big, tree, ...). The
# inputs must exist (make bench writes them).
suppressPackageStartupMessages(library(ishikor))
args <- commandArgs(trailingOnly = TRUE)
here <- dirname(normalizePath(sub("^--file=", "",
  grep("^--file=", commandArgs(FALSE), value = TRUE)[1])))
source(file.path(here, "inputs.R"))
f <- figures(load_inputs(normalizePath(args[[1]])))[[args[[2]]]]
n <- if (length(args) > 2) as.integer(args[[3]]) else 20L
# As in bench.R, a garbage collection before every run (it shows in the
# profile, but outside the timed part).
total <- 0
for (i in seq_len(n)) {
  invisible(gc(verbose = FALSE))
  t0 <- Sys.time()
  f()
  total <- total + as.double(Sys.time() - t0, units = "secs")
}
cat(args[[2]], ": ", format(total / n), " s per run\n", sep = "")
