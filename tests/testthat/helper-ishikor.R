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

# The nodes in document order (depth first, children in list order), found
# with an explicit stack.
preorder <- function(children) {
  out <- integer(length(children))
  stack <- integer(length(children))
  stack[1L] <- 1L
  top <- 1L
  k <- 0L
  while (top > 0L) {
    v <- stack[top]
    top <- top - 1L
    k <- k + 1L
    out[k] <- v
    kids <- children[[v]]
    stack[top + seq_along(kids)] <- rev(kids)
    top <- top + length(kids)
  }
  out[seq_len(k)]
}
