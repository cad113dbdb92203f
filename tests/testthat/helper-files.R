# Helpers of the tests of reading and writing files: R code run in a child
# Rscript with this package (so that a hang is cut short by a timeout, or a
# limit or another user applies to the child only), and the state of a file.

# Runs the R lines `code` in a child Rscript that loads this package, with
# the library paths of this session, under `timeout` seconds. `wrap` is a
# command line prefix (setpriv ...), `shell` a shell line run before it in
# bash (ulimit ...). Returns the lines the child printed, with attribute
# "status". The script is written into `dir` (another user must be able to
# read it).
run_child <- function(code, timeout = 30, wrap = character(), shell = NULL,
                      dir = tempdir()) {
  script <- tempfile(fileext = ".R", tmpdir = dir)
  on.exit(unlink(script))
  writeLines(c("suppressPackageStartupMessages(library(ishikor))", code), script)
  Sys.chmod(script, "644")
  rscript <- file.path(R.home("bin"), "Rscript")
  command <- c(wrap, rscript, "--vanilla", script)
  env <- paste0("R_LIBS=", paste(.libPaths(), collapse = ":"))
  if (is.null(shell)) {
    out <- suppressWarnings(system2(command[1L], shQuote(command[-1L]), stdout = TRUE,
                                    stderr = TRUE, env = env, timeout = timeout))
  } else {
    line <- paste(shell, "; exec", paste(shQuote(command), collapse = " "))
    out <- suppressWarnings(system2("bash", c("-c", shQuote(line)), stdout = TRUE,
                                    stderr = TRUE, env = env, timeout = timeout))
  }
  if (is.null(attr(out, "status"))) attr(out, "status") <- 0L
  out
}

# The state of a path that a refused write must leave alone: what lstat()
# and stat() say, and the bytes of a regular file.
file_state <- function(path) {
  info <- file.info(path, extra_cols = TRUE)
  list(link = Sys.readlink(path), size = info$size, mode = info$mode,
       uid = info$uid, mtime = info$mtime, isdir = info$isdir,
       bytes = if (isTRUE(!info$isdir) && isTRUE(info$size > 0) &&
                   identical(unname(file.access(path, 4)), 0L) && file_test("-f", path))
         readBin(path, "raw", info$size))
}

# The files of a folder, hidden ones included.
folder_files <- function(dir) sort(list.files(dir, all.files = TRUE, no.. = TRUE))

is_root <- function() identical(unname(Sys.info()[["effective_user"]]), "root")

# A new empty folder (the caller removes it).
new_folder <- function(prefix, tmpdir = tempdir()) {
  dir <- tempfile(prefix, tmpdir = tmpdir)
  dir.create(dir)
  dir
}
