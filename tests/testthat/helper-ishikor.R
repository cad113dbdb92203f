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
# Files that cannot be read (another corpus may hold an empty one) are in
# attr(, "failures"), which the tests compare; their warning is expected too.
read_corpus <- function() {
  suppressWarnings(read_sgf(corpus_files(), progress = FALSE),
                   classes = c("ishikor_encoding_warning", "ishikor_failure_warning"))
}

# The corpus records that read_sgf() reads alone without an error (an empty
# or unreadable file is left out), found once per run and kept while the
# corpus holds the same files. Tests that iterate over records use these;
# the files left out are the failures a reading of the whole corpus reports.
readable_corpus_files <- local({
  files_seen <- NULL
  readable <- NULL
  function() {
    files <- corpus_files()
    if (!identical(files, files_seen)) {
      readable <<- vapply(files, function(f) {
        value <- tryCatch(suppressWarnings(read_sgf(f)), error = function(e) e)
        !inherits(value, "error")
      }, NA, USE.NAMES = FALSE)
      files_seen <<- files
    }
    if (!any(readable)) testthat::skip(paste("no readable corpus records in", corpus_dir()))
    files[readable]
  }
})
