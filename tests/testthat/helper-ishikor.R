# Shared test helpers.

# Calls an entry point directly, as .Call does, bypassing the R functions.
native <- function(name, ...) {
  .Call(paste0("ishikor_", name), ..., PACKAGE = "ishikor")
}

# Runs `expr`, capturing exactly the bytes written to the console; returns
# them with the value, or the condition when the call failed.
console_and_error <- function(expr) {
  f <- tempfile()
  con <- file(f, open = "wb")
  sink(con)
  value <- tryCatch(expr, error = function(e) e)
  sink()
  close(con)
  output <- if (file.size(f) > 0) readChar(f, file.size(f), useBytes = TRUE) else ""
  unlink(f)
  list(output = output, error = if (inherits(value, "error")) value,
       value = value)
}

# The record bundled with the package.
demo_path <- function() {
  system.file("extdata", "gnugo-selfplay.sgf", package = "ishikor")
}

# The corpus of real game records, found by the rule of
# tests/models/corpus.R from the test folder; tests that need it skip when
# it is absent or empty.
corpus_dir <- function() find_corpus(getwd())

corpus_files <- function() {
  files <- list_corpus(getwd())
  if (!length(files)) testthat::skip(paste("no corpus records in", corpus_dir()))
  files
}

read_text <- function(path) {
  readChar(path, file.size(path), useBytes = TRUE)
}

# The corpus read as one collection. A few of its records name no encoding
# and are not UTF-8: they are read by a guess, whose warnings are expected.
read_corpus <- function() {
  suppressWarnings(read_sgf(corpus_files(), progress = FALSE),
                   classes = "ishikor_encoding_warning")
}
