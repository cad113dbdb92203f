# Runs the whole test suite against the installed package and ends with the
# line "N passed, M failed" (expectations; errors count as failures).
# Usage: Rscript tests/run.R [filter]
args <- commandArgs(trailingOnly = TRUE)
filter <- if (length(args)) args[[1]] else NULL
suppressPackageStartupMessages({
  library(testthat)
  library(ishikor)
})
# A relative ISHIKOR_CORPUS (tests/models/corpus.R) names a folder from where
# the suite was started; the tests run in their own folder.
corpus <- Sys.getenv("ISHIKOR_CORPUS")
if (nzchar(corpus)) Sys.setenv(ISHIKOR_CORPUS = normalizePath(corpus, mustWork = FALSE))
here <- normalizePath(file.path(dirname(sub("^--file=", "",
  grep("^--file=", commandArgs(FALSE), value = TRUE)[1])), "testthat"))
# The progress reporter redraws its line on a terminal; logs get the summary.
reporter <- if (isatty(stdout())) {
  testthat::ProgressReporter$new(show_praise = FALSE)
} else {
  testthat::SummaryReporter$new(show_praise = FALSE)
}
res <- testthat::test_dir(here, filter = filter, package = "ishikor",
                          load_package = "installed",
                          reporter = reporter,
                          stop_on_failure = FALSE, stop_on_warning = FALSE)
df <- as.data.frame(res)
passed <- sum(df$passed)
failed <- sum(df$failed) + sum(df$error)
skipped <- sum(df$skipped)
counts <- Sys.getenv("ISHIKOR_TEST_COUNTS")
if (nzchar(counts)) cat(passed, failed, skipped, "\n", file = counts, append = TRUE)
cat(sprintf("%d passed, %d failed, %d skipped\n", passed, failed, skipped))
quit(status = if (failed > 0) 1 else 0)
