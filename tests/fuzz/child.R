# One batch of the fuzz campaign, run in its own R process so that a crash
# kills only the batch. Usage (see fuzz.R):
#   Rscript child.R entry seed from to outdir progressfile resultfile limit
#   Rscript child.R --big k outdir progressfile resultfile limit
#   Rscript child.R --dump entry seed i outdir      (rebuild a case, no call)
args <- commandArgs(trailingOnly = TRUE)
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)[1]))
# The reference models (shared with the test suite), the generators, then
# the checks.
for (f in list.files(file.path(here, "..", "models"), pattern = "[.]R$", full.names = TRUE)) source(f)
source(file.path(here, "gen.R"))

if (args[1] == "--dump") {
  entry <- args[2]; seed <- as.numeric(args[3]); i <- as.integer(args[4])
  if (entry == "big") {
    case <- big_cases()[[i]]
    saveRDS(list(entry = case$entry, name = case$name, args = case$args()),
            file.path(args[5], sprintf("big-%02d.rds", i)))
  } else {
    s <- case_seed(seed, entry, i)
    saveRDS(list(entry = entry, seed = s, index = i, args = gen_case(entry, s)),
            file.path(args[5], sprintf("%s-seed%d-case%d.rds", entry, as.integer(seed), i)))
  }
  quit(status = 0)
}

suppressPackageStartupMessages(library(ishikor))
for (f in c("check.R", "check-convert.R", "check-trees.R", "check-sgf.R", "check-coord.R",
            "check-board.R", "check-view.R", "check-read.R")) source(file.path(here, f))

call_entry <- function(entry, args) {
  withCallingHandlers(
    do.call(.Call, c(list(paste0("ishikor_", entry)), args, list(PACKAGE = "ishikor")),
            quote = TRUE),
    warning = function(w) invokeRestart("muffleWarning"))
}

# Entry points whose console text is checked: their output goes to a file.
CONSOLE_CHECKED <- names(CONSOLE_CHECKS)
console_file <- tempfile()

run_one <- function(fun, args, capture = FALSE) {
  if (capture) { con <- file(console_file, open = "wb"); sink(con) }
  t0 <- proc.time()[["elapsed"]]
  out <- tryCatch(list(value = fun(args)), error = function(e) list(error = e))
  out$elapsed <- proc.time()[["elapsed"]] - t0
  if (capture) {
    sink(); close(con)
    size <- file.size(console_file)
    out$console <- if (size > 0) readChar(console_file, size, useBytes = TRUE) else ""
  }
  out
}

big <- args[1] == "--big"
if (big) {
  k <- as.integer(args[2]); outdir <- args[3]; progress <- args[4]
  result <- args[5]; limit <- as.numeric(args[6])
  case <- big_cases()[[k]]
  entry <- case$entry
  todo <- list(list(index = k, seed = NA, make = case$args, expect = case$expect))
} else {
  entry <- args[1]; seed <- as.numeric(args[2])
  from <- as.integer(args[3]); to <- as.integer(args[4])
  outdir <- args[5]; progress <- args[6]; result <- args[7]; limit <- as.numeric(args[8])
  todo <- lapply(from:to, function(i) {
    s <- case_seed(seed, entry, i)
    list(index = i, seed = s, make = function() gen_case(entry, s))
  })
}

rfun <- r_function(entry)
failures <- list()
counts <- c(value = 0, error = 0, rfun = 0)
busy <- 0
slowest <- 0
sink(nullfile())
for (case in todo) {
  cat(case$index, "\n", file = progress)
  cargs <- case$make()
  # Self-tests of the harness: ISHIKOR_FUZZ_CRASH=entry:index kills this
  # process at that case, as a crash of the library would;
  # ISHIKOR_FUZZ_HANG=entry:index makes it hang there.
  here_case <- paste0(entry, ":", case$index)
  if (identical(Sys.getenv("ISHIKOR_FUZZ_CRASH"), here_case)) tools::pskill(Sys.getpid(), 11L)
  if (identical(Sys.getenv("ISHIKOR_FUZZ_HANG"), here_case)) Sys.sleep(1e6)
  # Now and then the package's R function instead of the bare entry point:
  # any R error is fine there, a crash is not.
  use_r <- !big && !is.null(rfun) && (case$seed %% 10L) == 0L
  out <- if (use_r) run_one(function(a) withCallingHandlers(do.call(rfun, a, quote = TRUE),
                                                            warning = function(w) invokeRestart("muffleWarning")), cargs)
         else run_one(function(a) call_entry(entry, a), cargs,
                      capture = entry %in% CONSOLE_CHECKED && object.size(cargs) < 1e6)
  busy <- busy + out$elapsed
  slowest <- max(slowest, out$elapsed)
  problem <- if (use_r) NULL else tryCatch(check_case(entry, cargs, out),
                                          error = function(e) paste("checker failed:", conditionMessage(e)))
  if (is.null(problem) && !is.null(case$expect) && is.null(out$error) && !isTRUE(case$expect(out$value)))
    problem <- "result differs from the expected one"
  if (is.null(problem) && out$elapsed > limit)
    problem <- sprintf("case took %.1f s (limit %.1f s)", out$elapsed, limit)
  if (use_r) counts["rfun"] <- counts["rfun"] + 1
  else if (is.null(out$error)) counts["value"] <- counts["value"] + 1
  else counts["error"] <- counts["error"] + 1
  if (!is.null(problem)) {
    file <- file.path(outdir, if (big) sprintf("big-%02d.rds", case$index)
                              else sprintf("%s-seed%d-case%d.rds", entry, as.integer(seed), case$index))
    saveRDS(list(entry = entry, seed = case$seed, index = case$index, args = cargs,
                 problem = problem,
                 error = if (!is.null(out$error)) conditionMessage(out$error)), file)
    failures[[length(failures) + 1]] <- list(index = case$index, problem = problem, file = file)
  }
  rm(cargs, out)
}
sink()
saveRDS(list(entry = entry, cases = length(todo), counts = counts, busy = busy,
             slowest = slowest, failures = failures), result)
