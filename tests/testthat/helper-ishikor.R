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

# Folder of real game records used by tests that need them.
corpus_dir <- function() {
  candidates <- c(Sys.getenv("ISHIKOR_CORPUS"),
                  file.path(getwd(), "..", "..", "..", "shared", "corpus", "sgf"))
  for (d in candidates) if (nzchar(d) && dir.exists(d)) return(normalizePath(d))
  ""
}

corpus_files <- function() {
  d <- corpus_dir()
  if (!nzchar(d)) testthat::skip("corpus folder ../shared/corpus/sgf is absent")
  files <- list.files(d, pattern = "\\.sgf$", recursive = TRUE, full.names = TRUE)
  if (!length(files)) testthat::skip("corpus folder holds no .sgf file")
  sort(files)
}

read_text <- function(path) {
  readChar(path, file.size(path), useBytes = TRUE)
}
