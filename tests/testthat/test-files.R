# Reading and writing files: what is not a regular file is refused at once
# (a FIFO never blocks a read), and a write replaces only what a new file
# can stand in for, leaving everything as it was when it fails.

skip_on_os("windows")

make_fifo <- function(path) {
  if (!nzchar(Sys.which("mkfifo"))) skip("no mkfifo")
  if (system2("mkfifo", shQuote(path)) != 0L) skip("mkfifo failed")
  path
}

# A listening-less Unix socket at `path`, made by python3 when there is one.
make_socket <- function(path) {
  python <- Sys.which("python3")
  if (!nzchar(python)) return(NULL)
  code <- sprintf("import socket; socket.socket(socket.AF_UNIX).bind(%s)", shQuote(path, "cmd"))
  if (system2(python, c("-c", shQuote(code))) != 0L) return(NULL)
  path
}

test_that("a folder holding a FIFO and a socket is read without hanging", {
  dir <- new_folder("records-")
  on.exit(unlink(dir, recursive = TRUE))
  writeLines("(;PB[Ann];B[aa];W[bb])", file.path(dir, "a.sgf"))
  make_fifo(file.path(dir, "b.sgf"))
  writeLines("(;PB[Cy];B[cc])", file.path(dir, "c.sgf"))
  socket <- make_socket(file.path(dir, "d.sgf"))
  files <- sort(list.files(dir, full.names = TRUE))
  # In a child, so that a read that blocks is cut short by the timeout.
  out <- run_child(c(
    sprintf("files <- %s", paste(deparse(files), collapse = "")),
    "info <- withCallingHandlers(game_info(files, progress = FALSE),",
    "  warning = function(w) invokeRestart('muffleWarning'))",
    "cat('info', as.character(info$black), sep = '\\t'); cat('\\n')",
    "f <- attr(info, 'failures')",
    "cat(paste('failure', basename(f$file), f$message, sep = '\\t'), sep = '\\n')",
    "w <- tryCatch(read_sgf(files, progress = FALSE), warning = identity)",
    "cat('warning', class(w)[1], sep = '\\t'); cat('\\n')",
    "games <- suppressWarnings(read_sgf(files, progress = FALSE))",
    "cat('games', length(games), sep = '\\t'); cat('\\n')",
    "e <- tryCatch(read_sgf(files[2]), error = identity)",
    "cat('error', class(e)[1], conditionMessage(e), sep = '\\t'); cat('\\n')"))
  expect_identical(attr(out, "status"), 0L, info = paste(out, collapse = "\n"))
  expect_identical(out[1], "info\tAnn\tCy")
  expected <- c("failure\tb.sgf\tis a FIFO", if (!is.null(socket)) "failure\td.sgf\tis a socket")
  expect_identical(out[grepl("^failure", out)], expected)
  expect_true("warning\tishikor_failure_warning" %in% out)
  expect_true("games\t2" %in% out)
  expect_true(sprintf("error\tishikor_read_error\tcannot read '%s': is a FIFO", files[2]) %in% out)
})

test_that("reading names what is not a regular file", {
  dir <- new_folder("reads-")
  on.exit(unlink(dir, recursive = TRUE))
  empty <- file.path(dir, "empty.sgf")
  file.create(empty)
  dangling <- file.path(dir, "dangling.sgf")
  file.symlink(file.path(dir, "nowhere"), dangling)
  cases <- list(
    c("/dev/null", "is a device"),
    c(empty, "the file is empty"),
    c(file.path(dir, "missing.sgf"), "no such file"),
    c(dangling, "no such file"))
  for (case in cases) {
    expect_error(read_sgf(case[1]), sprintf("cannot read '%s': %s", case[1], case[2]),
                 fixed = TRUE, class = "ishikor_read_error", info = case[1])
  }
})

test_that("a large file is read whole", {
  path <- tempfile(fileext = ".sgf")
  on.exit(unlink(path))
  # Over 8 MB, so that reading polls for an interrupt on the way.
  comment <- strrep("0123456789", 900000)
  writeLines(sprintf("(;C[%s];B[aa])", comment), path)
  game <- read_sgf(path)
  expect_identical(nchar(game$properties$value[1]), nchar(comment))
  expect_identical(game$properties$value[2], "aa")
})

test_that("write_sgf() refuses what is not a regular file and leaves it alone", {
  dir <- new_folder("targets-")
  on.exit(unlink(dir, recursive = TRUE))
  g <- read_sgf(text = "(;B[aa])")
  fifo <- make_fifo(file.path(dir, "fifo.sgf"))
  socket <- make_socket(file.path(dir, "socket.sgf"))
  dangling <- file.path(dir, "dangling.sgf")
  file.symlink("nowhere.sgf", dangling)
  loop <- file.path(dir, "loop.sgf")
  file.symlink("loop2.sgf", loop)
  file.symlink("loop.sgf", file.path(dir, "loop2.sgf"))
  to_fifo <- file.path(dir, "to-fifo.sgf")
  file.symlink(fifo, to_fifo)
  sub <- file.path(dir, "folder")
  dir.create(sub)
  cases <- list(
    list(fifo, "it is a FIFO, not a regular file"),
    list(to_fifo, "it is a FIFO, not a regular file"),
    list("/dev/null", "it is a device, not a regular file"),
    list(dangling, sprintf("it is a symbolic link to nothing ('%s/nowhere.sgf')", dir)),
    list(loop, "it is a symbolic link loop"),
    list(sub, "it is a folder"),
    list(file.path(dir, "no", "game.sgf"),
         sprintf("there is no folder '%s'", file.path(dir, "no"))))
  if (!is.null(socket)) cases <- c(cases, list(list(socket, "it is a socket, not a regular file")))
  for (case in cases) {
    path <- case[[1]]
    before <- file_state(path)
    expect_error(write_sgf(g, path), sprintf("cannot write '%s': %s", path, case[[2]]),
                 fixed = TRUE, class = "ishikor_write_error", info = path)
    expect_identical(file_state(path), before, info = path)
  }
  expect_identical(folder_files(dir),
                   sort(c("dangling.sgf", "fifo.sgf", "folder", "loop.sgf", "loop2.sgf",
                          "to-fifo.sgf", if (!is.null(socket)) "socket.sgf")))
})

test_that("/dev/stdout is refused, and the file stdout goes to keeps its content", {
  dir <- new_folder("stdout-")
  on.exit(unlink(dir, recursive = TRUE))
  log <- file.path(dir, "log.txt")
  writeLines("before", log)
  before <- file_state(log)
  inode <- system2("stat", c("-c", "%i", shQuote(log)), stdout = TRUE)
  out <- run_child(c(
    "g <- read_sgf(text = '(;B[aa])')",
    "for (f in c('/dev/stdout', '/dev/fd/1', '/proc/self/fd/1'))",
    "  message(tryCatch(write_sgf(g, f), error = conditionMessage))"),
    shell = sprintf("exec >> %s", shQuote(log)))
  expect_identical(attr(out, "status"), 0L, info = paste(out, collapse = "\n"))
  expect_length(out, 3L)
  expect_true(all(grepl("^cannot write '[^']+': it names an open file of the process", out)),
              info = paste(out, collapse = "\n"))
  expect_identical(file_state(log), before)
  expect_identical(system2("stat", c("-c", "%i", shQuote(log)), stdout = TRUE), inode)
  expect_identical(folder_files(dir), "log.txt")
})

test_that("a link is followed to its file, which gets the text; hard links are refused", {
  dir <- new_folder("links-")
  on.exit(unlink(dir, recursive = TRUE))
  g <- read_sgf(text = "(;B[aa])")
  text <- write_sgf(g)
  real <- file.path(dir, "real.sgf")
  writeLines("(;C[old])", real)
  Sys.chmod(real, "640", use_umask = FALSE)
  link <- file.path(dir, "link.sgf")
  file.symlink("real.sgf", link)
  chain <- file.path(dir, "chain.sgf")
  file.symlink(link, chain)
  write_sgf(g, chain)
  expect_identical(Sys.readlink(chain), link)
  expect_identical(Sys.readlink(link), "real.sgf")
  expect_identical(readBin(real, "raw", 100L), charToRaw(text))
  expect_identical(format(file.mode(real)), "640")

  writeLines("(;C[shared])", real)
  twin <- file.path(dir, "twin.sgf")
  expect_true(file.link(real, twin))
  before <- file_state(real)
  for (path in c(real, twin, link)) {
    expect_error(write_sgf(g, path),
                 sprintf("cannot write '%s': it has 2 hard links, which a new file in its place would split", path),
                 fixed = TRUE, class = "ishikor_write_error")
  }
  expect_identical(file_state(real), before)
  expect_identical(file_state(twin), before)
  expect_identical(folder_files(dir), c("chain.sgf", "link.sgf", "real.sgf", "twin.sgf"))
})

test_that("long names are written, new files get the umask's mode", {
  dir <- new_folder("names-")
  on.exit(unlink(dir, recursive = TRUE))
  g <- read_sgf(text = "(;B[aa])")
  text <- write_sgf(g)
  for (length in c(250L, 255L)) {
    path <- file.path(dir, paste0(strrep("n", length - 4L), ".sgf"))
    write_sgf(g, path)
    write_sgf(g, path)  # and replaced
    expect_identical(readBin(path, "raw", 100L), charToRaw(text))
    unlink(path)
  }
  path <- file.path(dir, "new.sgf")
  old <- Sys.umask("027")
  on.exit(Sys.umask(old), add = TRUE)
  write_sgf(g, path)
  expect_identical(format(file.mode(path)), "640")
  expect_identical(folder_files(dir), "new.sgf")
})

test_that("a write cut short by the system leaves the old file and no temporary one", {
  dir <- new_folder("limit-")
  on.exit(unlink(dir, recursive = TRUE))
  path <- file.path(dir, "game.sgf")
  writeLines("(;C[precious])", path)
  before <- file_state(path)
  # A file size limit of 8 KB (the signal it raises ignored, so that the
  # write fails with EFBIG) stands for a full disk.
  out <- run_child(c(
    sprintf("g <- read_sgf(text = '(;C[%s])')", strrep("x", 20000)),
    sprintf("e <- tryCatch(write_sgf(g, %s), error = identity)", deparse(path)),
    "cat(class(e)[1], conditionMessage(e), sep = '\\n')"),
    shell = "trap '' XFSZ; ulimit -f 8")
  expect_identical(out[1:2], c("ishikor_write_error",
                               sprintf("cannot write '%s': file too large", path)),
                   info = paste(out, collapse = "\n"))
  expect_identical(file_state(path), before)
  expect_identical(folder_files(dir), "game.sgf")
})

test_that("files of other users and read-only files are not replaced", {
  # Outside the session's own temporary folder, which other users cannot enter.
  dir <- new_folder("ishikor-users-", tmpdir = dirname(tempdir()))
  on.exit(unlink(dir, recursive = TRUE))
  g <- read_sgf(text = "(;B[aa])")
  text <- write_sgf(g)
  if (!is_root()) {
    path <- file.path(dir, "read-only.sgf")
    writeLines("(;C[keep])", path)
    Sys.chmod(path, "444", use_umask = FALSE)
    before <- file_state(path)
    expect_error(write_sgf(g, path), sprintf("cannot write '%s': it is read-only", path),
                 fixed = TRUE, class = "ishikor_write_error")
    expect_identical(file_state(path), before)
    skip("the cases of other users need root")
  }
  # Root writes a file of another user in its place, keeping its owner.
  theirs <- file.path(dir, "theirs.sgf")
  writeLines("(;C[old])", theirs)
  if (system2("chown", c("nobody", shQuote(theirs))) != 0L) skip("no user nobody")
  write_sgf(g, theirs)
  expect_identical(readBin(theirs, "raw", 100L), charToRaw(text))
  expect_identical(file.info(theirs)$uname, "nobody")
  # Another user, in a folder anyone may write to.
  if (!nzchar(Sys.which("setpriv"))) skip("no setpriv")
  Sys.chmod(dir, "777", use_umask = FALSE)
  root_file <- file.path(dir, "root.sgf")
  writeLines("(;C[root])", root_file)
  Sys.chmod(root_file, "644", use_umask = FALSE)
  open_file <- file.path(dir, "open.sgf")
  writeLines("(;C[open])", open_file)
  Sys.chmod(open_file, "666", use_umask = FALSE)
  Sys.chmod(theirs, "444", use_umask = FALSE)
  new_file <- file.path(dir, "new.sgf")
  before <- lapply(c(root_file, open_file, theirs), file_state)
  out <- run_child(c(
    "g <- read_sgf(text = '(;B[aa])')",
    sprintf("for (f in %s) message(tryCatch({write_sgf(g, f); 'written'}, error = conditionMessage))",
            paste(deparse(c(root_file, open_file, theirs, new_file)), collapse = ""))),
    wrap = c("setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"), dir = dir)
  if (!identical(attr(out, "status"), 0L)) skip(paste("setpriv:", paste(out, collapse = " ")))
  expect_identical(as.vector(out), c(
    sprintf("cannot write '%s': permission denied", root_file),
    sprintf("cannot write '%s': it belongs to another user, and a new file in its place would not",
            open_file),
    sprintf("cannot write '%s': it is read-only", theirs),
    "written"))
  expect_identical(lapply(c(root_file, open_file, theirs), file_state), before)
  expect_identical(readBin(new_file, "raw", 100L), charToRaw(text))
  expect_identical(file.info(new_file)$uname, "nobody")
  expect_identical(folder_files(dir)[!grepl("[.]R$", folder_files(dir))],
                   c("new.sgf", "open.sgf", "root.sgf", "theirs.sgf"))
})
