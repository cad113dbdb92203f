# Runs one figure of the benchmark many times, for a profiler. With
# bench/profile.sh the profiler samples only the timed calls:
#
#   bash bench/profile.sh OUTDIR FIGURE [N]
#
# FIGURE is a name of figures() in inputs.R (parse_big, tree, ...). The
# inputs must exist (make bench writes them). As in bench.R, a garbage
# collection runs before every call, outside the sampled part.
suppressPackageStartupMessages(library(ishikor))
args <- commandArgs(trailingOnly = TRUE)
here <- dirname(normalizePath(sub("^--file=", "",
  grep("^--file=", commandArgs(FALSE), value = TRUE)[1])))
source(file.path(here, "inputs.R"))
inputs <- load_inputs(normalizePath(args[[1]]))
f <- figures(inputs)[[args[[2]]]]
n <- if (length(args) > 2) as.integer(args[[3]]) else 20L

# perf's control fifos (perf record --control fifo:CTL,ACK), when given.
ctl_path <- Sys.getenv("PERF_CTL")
if (nzchar(ctl_path)) {
  ctl <- fifo(ctl_path, "w", blocking = TRUE)
  ack <- fifo(Sys.getenv("PERF_ACK"), "r", blocking = TRUE)
  perf <- function(command) {
    writeLines(command, ctl)
    flush(ctl)
    readLines(ack, n = 1L, warn = FALSE)
  }
} else {
  perf <- function(command) invisible(NULL)
}

total <- 0
for (i in seq_len(n)) {
  invisible(gc(verbose = FALSE))
  perf("enable")
  t0 <- Sys.time()
  f()
  total <- total + as.double(Sys.time() - t0, units = "secs")
  perf("disable")
}
cat(args[[2]], ": ", format(total / n), " s per call\n", sep = "")
