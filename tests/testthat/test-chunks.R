# The chunk machinery under the table-making functions: sources, chunks,
# binding, outputs to folders and databases, resuming, and chunks lost with
# their worker. A small chunk function stands in for the native ones, so
# that each property is seen on its own.

ns <- asNamespace("ishikor")

# One row per source: its label (a factor, as the tables give files), its
# size, and the process that read it.
size_chunk <- function(x, labels, args) {
  if (!is.null(args$pids)) {
    mark <- file.path(args$pids, Sys.getpid())
    file.create(mark)
    on.exit(unlink(mark))
  }
  if (!is.null(args$pause)) Sys.sleep(args$pause)
  value <- ishikor:::new_frame(list(file = ishikor:::label_factor(labels, seq_along(labels)),
                                    size = as.integer(file.size(x))))
  list(value = value, failures = NULL, notes = NULL)
}

# Runs an R script in the background (its output to `log`); the process id.
processx_free_run <- function(script, log) {
  as.integer(system(sprintf("%s --vanilla %s > %s 2>&1 & echo $!",
                            shQuote(file.path(R.home("bin"), "Rscript")),
                            shQuote(script), shQuote(log)), intern = TRUE))
}

wait_for_exit <- function(pid, seconds) {
  deadline <- Sys.time() + seconds
  while (dir.exists(file.path("/proc", pid)) && Sys.time() < deadline) Sys.sleep(0.1)
  if (dir.exists(file.path("/proc", pid))) {
    tools::pskill(pid, tools::SIGKILL)
    stop("the background run did not end")
  }
}

records_folder <- function(n = 40L) {
  dir <- tempfile("records-")
  dir.create(file.path(dir, "sub", "deeper"), recursive = TRUE)
  names <- c(sprintf("g%03d.sgf", seq_len(n %/% 2L)),
             sprintf("sub/G%03d.SGF", seq_len(n %/% 4L)),
             sprintf("sub/deeper/h%03d.Sgf", seq_len(n - n %/% 2L - n %/% 4L)))
  for (i in seq_along(names)) {
    writeLines(sprintf("(;SZ[9]C[%s];B[%s])", strrep("x", 60000L * (i %% 7L)), letters[i %% 9L + 1L]),
               file.path(dir, names[i]))
  }
  writeLines("not a record", file.path(dir, "notes.txt"))
  dir
}

test_that("a folder is its records, any case of .sgf, at any depth, sorted alike everywhere", {
  dir <- records_folder(12L)
  s <- ns$as_sources(dir)
  expect_identical(s$kind, "paths")
  expect_length(s$labels, 12L)
  expect_false(any(grepl("notes.txt", s$labels)))
  expect_identical(s$labels, s$labels[order(s$labels, method = "radix")])
  expect_true(all(grepl("^/", s$x)))
  # A folder among paths is replaced in place by its records.
  one <- file.path(dir, "g001.sgf")
  mixed <- ns$as_sources(c(one, dir, one))
  expect_identical(mixed$labels, c(one, s$labels, one))
  expect_identical(ns$as_sources(character())$labels, character())
  # A folder alone is its records too.
  games <- read_sgf(dir, progress = FALSE)
  expect_s3_class(games, "ishikor_collection")
  expect_identical(vapply(unclass(games), `[[`, "", "file"), s$labels)
  expect_error(ns$as_sources(c("a.sgf", NA)), class = "ishikor_argument_error")
  expect_error(ns$as_sources(42), class = "ishikor_argument_error")
})

test_that("relative paths are read right by workers started elsewhere", {
  dir <- records_folder(8L)
  old <- setwd(dirname(dir))
  on.exit(setwd(old), add = TRUE)
  future::plan(future::multisession, workers = 2L)
  on.exit(future::plan(future::sequential), add = TRUE)
  # The workers started in the old folder; the paths are relative to the new.
  setwd(dir)
  r <- ns$run_chunks(ns$as_sources(c("g001.sgf", "sub")), size_chunk)
  expect_identical(as.character(r$value$file)[1L], "g001.sgf")
  expect_false(anyNA(r$value$size))
})

test_that("paths travel to the workers packed and come back as they were", {
  latin <- iconv("/data/go/\u00e9t\u00e9.sgf", "UTF-8", "latin1")
  bytes <- "/data/go/\xff.sgf"
  Encoding(bytes) <- "bytes"
  x <- c("/data/go/a.sgf", "/data/go/b/c.sgf", NA, "", "/data/go/a.sgf", "/dat",
         enc2utf8("/data/go/\u00e9.sgf"), "relative.sgf", latin, bytes)
  back <- ns$landed_paths(ns$ship_paths(x))
  expect_identical(back, x)
  expect_identical(Encoding(back), Encoding(x))
  for (y in list(character(), NA_character_, "", c("/same", "/same"))) {
    expect_identical(ns$landed_paths(ns$ship_paths(y)), y)
  }
  # The folder all the paths share travels once.
  many <- sprintf("/a/long/folder/of/go/records/%05d.sgf", 1:1000)
  expect_lt(length(ns$ship_paths(many)), 12L * 1000L)
  expect_identical(ns$landed_paths(ns$ship_paths(many)), many)
  # Bytes it did not write are an error, not a crash.
  for (bad in list(raw(), as.raw(c(0x2f, 0x61)), as.raw(c(0, 9, 0x61, 0)),
                   as.raw(c(0, 1, 0x61)), as.raw(c(0, 5, 0x61, 0)), as.raw(c(0, 0)))) {
    expect_error(ns$landed_paths(bad), "damaged")
  }
})

test_that("a run of chunks packed at once travels as chunk by chunk, and lands as it was", {
  dir <- records_folder(12L)
  old <- setwd(dirname(dir))
  on.exit(setwd(old), add = TRUE)
  latin <- iconv("/data/go/\u00e9t\u00e9.sgf", "UTF-8", "latin1")
  # Labels the paths' own strings (an absolute folder), labels of their own
  # (a relative one), labels that differ in some chunks only, and chunks of
  # one source among others.
  relative <- ns$as_sources(basename(dir))
  mixed <- relative
  mixed$labels[1:6] <- mixed$x[1:6]
  odd <- list(kind = "paths", x = c("/go/a.sgf", latin, "/go/b.sgf"),
              labels = c("a", latin, "/go/b.sgf"), size = c(1, 2, 3))
  odd$labels[3L] <- odd$x[3L]
  cases <- list(list(ns$as_sources(dir), list(1:3, 4:4, 5:12), 1:3),
                list(relative, list(1:5, 6:12), 2:1),
                list(mixed, list(1:4, 5:8, 9:12), 1:3),
                list(odd, list(1:1, 2:3), 1:2))
  for (case in cases) {
    src <- case[[1L]]
    packed <- ns$packed_chunks(src, case[[2L]], case[[3L]])
    expect_identical(lapply(packed$xs, ns$landed_paths), lapply(case[[2L]][case[[3L]]], function(i) src$x[i]))
    for (j in seq_along(case[[3L]])) {
      landed <- ns$landed_chunk(packed$xs[[j]], packed$labels[[j]])
      expect_identical(landed$labels, src$labels[case[[2L]][[case[[3L]][j]]]])
    }
    # Where the labels are the paths themselves they do not travel.
    same <- vapply(case[[2L]][case[[3L]]], function(i) identical(src$labels[i], src$x[i]), NA)
    expect_identical(vapply(packed$labels, is.null, NA), same)
  }
  # Chunks that are not runs of sources, and games, go one by one.
  games <- ns$as_sources(read_sgf(file.path(dir, "g001.sgf")))
  expect_identical(ns$packed_chunks(games, list(1L), 1L), ns$shipped_chunks(games, list(1L), 1L))
  src <- ns$as_sources(dir)
  expect_identical(ns$packed_chunks(src, list(c(3L, 1L)), 1L), ns$shipped_chunks(src, list(c(3L, 1L)), 1L))
  # Bounds outside the paths are an error, not a crash.
  for (b in list(c(0L, 2L), c(2L, 13L), c(NA, 2L), c(5L, 3L))) {
    expect_error(.Call("ishikor_paths_pack_chunks", src$x, src$labels, b[1L], b[2L], PACKAGE = "ishikor"),
                 "out of range")
  }
  expect_error(.Call("ishikor_paths_pack_chunks", src$x, src$labels[-1L], 1L, 2L, PACKAGE = "ishikor"),
               "labels")
})

test_that("tables bind with their factor levels joined, whatever the chunks", {
  a <- ns$new_frame(list(f = factor(c("x", "y")), n = 1:2, d = as.Date(c("2020-01-01", NA))))
  b <- ns$new_frame(list(f = factor(c("z", "x")), n = 3:4, d = as.Date(c(NA, "2021-05-06"))))
  empty <- ns$new_frame(list(f = factor(character()), n = integer(), d = as.Date(character())))
  joined <- ns$bind_tables(list(a, NULL, empty, b))
  expect_identical(as.character(joined$f), c("x", "y", "z", "x"))
  expect_identical(levels(joined$f), c("x", "y", "z"))
  expect_identical(joined$n, 1:4)
  expect_s3_class(joined$d, "Date")
  expect_identical(format(joined$d), c("2020-01-01", NA, NA, "2021-05-06"))
  expect_identical(nrow(ns$bind_tables(list(empty, empty))), 0L)
})

test_that("results are the same on one core and on workers, chunk by chunk in order", {
  dir <- records_folder(40L)
  src <- ns$as_sources(dir)
  seq_result <- ns$run_chunks(src, size_chunk)
  expect_identical(as.character(seq_result$value$file), src$labels)
  expect_identical(seq_result$value$size, as.integer(file.size(src$x)))
  future::plan(future::multisession, workers = 3L)
  on.exit(future::plan(future::sequential), add = TRUE)
  expect_identical(ns$run_chunks(src, size_chunk), seq_result)
})

test_that("parts go to a folder, resume where they stopped, and bind back in order", {
  dir <- records_folder(40L)
  src <- ns$as_sources(dir)
  whole <- ns$run_chunks(src, size_chunk)$value
  out <- tempfile("parts-")
  r <- ns$run_chunks(src, size_chunk, output = out, what = "sizes")
  expect_null(r$value)
  parts <- list.files(out, pattern = "^part-[0-9]+\\.rds$")
  expect_gt(length(parts), 1L)
  back <- read_parts(out)
  expect_identical(as.character(back$file), as.character(whole$file))
  expect_identical(back$size, whole$size)
  expect_identical(read_parts(out, columns = "size")$size, whole$size)
  two <- src$labels[c(3L, 31L)]
  expect_identical(as.character(read_parts(out, files = two)$file), two)
  # A lost part is made again, and only it; the temporary files of the
  # writes of a worker lost meanwhile are removed.
  unlink(file.path(out, parts[2L]))
  expect_error(read_parts(out), class = "ishikor_read_error")
  file.create(file.path(out, c(".part-000002.rds.99.tmp", ".part-000002-notes.rds.98.tmp",
                               ".part-000001.rds.97.tmp")))
  before <- file.mtime(file.path(out, parts[1L]))
  ns$run_chunks(src, size_chunk, output = out, what = "sizes")
  expect_identical(read_parts(out), back)
  expect_identical(file.mtime(file.path(out, parts[1L])), before)
  # Nothing half written is left behind.
  expect_length(list.files(out, pattern = "tmp$", all.files = TRUE), 0L)
  # A run stopped before its manifest was written: no manifest, a part of
  # some other call, one missing, a temporary file of a write cut short.
  # The parts there are not trusted: all are made again.
  unlink(file.path(out, c("manifest.rds", parts[2L])))
  ns$write_part(list(value = ns$new_frame(list(file = factor("elsewhere"), size = 1L)),
                     failures = NULL, notes = NULL), list(dir = out), 1L)
  writeLines("", file.path(out, ".part-000003.rds.99.tmp"))
  ns$run_chunks(src, size_chunk, output = out, what = "sizes")
  expect_identical(read_parts(out), back)
  # The same, and this run stops in its turn after its manifest and before
  # the foreign part's chunk: that part is gone, not taken as done.
  unlink(file.path(out, c("manifest.rds", parts[-1L])))
  ns$write_part(list(value = ns$new_frame(list(file = factor("elsewhere"), size = 1L)),
                     failures = NULL, notes = NULL), list(dir = out), length(parts))
  stop_at <- function(x, labels, args) {
    if (src$labels[[length(src$labels)]] %in% labels) stop("stopped")
    size_chunk(x, labels, args)
  }
  expect_error(ns$run_chunks(src, stop_at, output = out, what = "sizes"))
  expect_true(file.exists(file.path(out, "manifest.rds")))
  expect_false(file.exists(file.path(out, parts[length(parts)])))
  ns$run_chunks(src, size_chunk, output = out, what = "sizes")
  expect_identical(read_parts(out), back)
})

test_that("a folder begun with other chunks of the same files resumes with its own chunks", {
  dir <- records_folder(12L)
  src <- ns$as_sources(dir)
  whole <- ns$run_chunks(src, size_chunk)$value
  out <- tempfile("parts-")
  ns$run_chunks(src, size_chunk, output = out, what = "sizes")
  # As an older version cutting finer would have left it: a chunk a file,
  # the first three done.
  manifest <- readRDS(file.path(out, "manifest.rds"))
  expect_lt(length(manifest$chunks), 12L)
  unlink(list.files(out, pattern = "^part-", full.names = TRUE))
  manifest$chunks <- rep(1L, 12L)
  saveRDS(manifest, file.path(out, "manifest.rds"))
  for (k in 1:3) ns$write_part(size_chunk(src$x[k], src$labels[k], list()), list(dir = out), k)
  # The first as older versions wrote tables: plain and compressed.
  saveRDS(size_chunk(src$x[1L], src$labels[1L], list())$value, file.path(out, ns$part_name(1L)))
  before <- file.mtime(file.path(out, ns$part_name(1L)))
  ns$run_chunks(src, size_chunk, output = out, what = "sizes")
  expect_length(list.files(out, pattern = "^part-[0-9]+\\.rds$"), 12L)
  expect_identical(file.mtime(file.path(out, ns$part_name(1L))), before)
  expect_identical(as.character(read_parts(out)$file), as.character(whole$file))
  expect_identical(read_parts(out)$size, whole$size)
  expect_identical(read_parts(out, files = src$labels[c(1L, 5L)])$size, whole$size[c(1L, 5L)])
  # Chunks that do not cover the files are not taken: the call is refused.
  manifest$chunks <- rep(1L, 11L)
  saveRDS(manifest, file.path(out, "manifest.rds"))
  expect_error(ns$run_chunks(src, size_chunk, output = out, what = "sizes"),
               "other chunks", class = "ishikor_argument_error")
})

test_that("a folder holding another call's parts, or other files, is refused", {
  dir <- records_folder(10L)
  src <- ns$as_sources(dir)
  out <- tempfile("parts-")
  ns$run_chunks(src, size_chunk, output = out, what = "sizes")
  expect_error(ns$run_chunks(src, size_chunk, args = list(pause = 0), output = out, what = "sizes"),
               "other arguments", class = "ishikor_argument_error")
  expect_error(ns$run_chunks(src, size_chunk, output = out, what = "moves"),
               "made by", class = "ishikor_argument_error")
  expect_error(ns$run_chunks(ns$as_sources(src$x[-1L]), size_chunk, output = out, what = "sizes"),
               "other files", class = "ishikor_argument_error")
  other <- tempfile("mine-")
  dir.create(other)
  writeLines("x", file.path(other, "thesis.tex"))
  expect_error(ns$run_chunks(src, size_chunk, output = other, what = "sizes"),
               "not empty", class = "ishikor_argument_error")
  expect_identical(list.files(other), "thesis.tex")
  expect_error(ns$run_chunks(ns$as_sources(list()), size_chunk, output = out),
               class = "ishikor_argument_error")
  expect_error(read_parts(other), class = "ishikor_read_error")
})

test_that("rows go to a database in one transaction per chunk, and a second run adds none", {
  skip_if_not_installed("RSQLite")
  dir <- records_folder(30L)
  src <- ns$as_sources(dir)
  whole <- ns$run_chunks(src, size_chunk)$value
  con <- DBI::dbConnect(RSQLite::SQLite(), tempfile(fileext = ".sqlite"))
  on.exit(DBI::dbDisconnect(con), add = TRUE)
  ns$run_chunks(src, size_chunk, output = con, table = "sizes", what = "sizes")
  got <- DBI::dbGetQuery(con, "SELECT file, size FROM sizes")
  expect_identical(got$file, as.character(whole$file))
  expect_identical(got$size, whole$size)
  ns$run_chunks(src, size_chunk, output = con, table = "sizes", what = "sizes")
  expect_identical(DBI::dbGetQuery(con, "SELECT count(*) AS n FROM sizes")$n, nrow(whole))
  # Files whose rows are missing are done again.
  DBI::dbExecute(con, "DELETE FROM sizes WHERE file = ?", params = list(src$labels[7L]))
  ns$run_chunks(src, size_chunk, output = con, table = "sizes", what = "sizes")
  again <- DBI::dbGetQuery(con, "SELECT file, size FROM sizes")
  expect_setequal(again$file, as.character(whole$file))
  expect_identical(nrow(again), nrow(whole))
})

test_that("a worker killed during a run: the chunk is reported, and the same call resumes to the same result", {
  skip_if_not(dir.exists("/proc/self"), "needs /proc to follow processes")
  dir <- records_folder(48L)
  src <- ns$as_sources(dir)
  undisturbed <- tempfile("parts-")
  ns$run_chunks(src, size_chunk, args = list(pause = 0.4), output = undisturbed, what = "sizes")
  out <- tempfile("parts-")
  pids <- tempfile("pids-")
  dir.create(pids)
  log <- tempfile(fileext = ".log")
  script <- tempfile(fileext = ".R")
  writeLines(c(
    "suppressPackageStartupMessages(library(ishikor))",
    "ns <- asNamespace('ishikor')",
    sprintf("size_chunk <- %s", paste(deparse(size_chunk), collapse = "\n")),
    "future::plan(future::multisession, workers = 2L)",
    sprintf("r <- tryCatch(ns$run_chunks(ns$as_sources(%s), size_chunk, args = list(pause = 0.4, pids = %s), output = %s, what = 'sizes'), error = function(e) e)",
            deparse(dir), deparse(pids), deparse(out)),
    "cat(class(r)[1], conditionMessage(r), sep = '\\n')"), script)
  child <- processx_free_run(script, log)
  # Wait for a worker to be busy with a chunk, then kill it.
  deadline <- Sys.time() + 60
  busy <- character()
  while (!length(busy) && Sys.time() < deadline) {
    Sys.sleep(0.05)
    busy <- list.files(pids)
  }
  expect_true(length(busy) > 0L)
  tools::pskill(as.integer(busy[1L]), tools::SIGKILL)
  wait_for_exit(child, 120)
  said <- readLines(log)
  expect_identical(said[1L], "ishikor_chunk_error")
  expect_match(paste(said, collapse = "\n"), "chunks? failed")
  expect_error(read_parts(out), class = "ishikor_read_error")
  # The same call, here and sequentially, finishes the job.
  ns$run_chunks(src, size_chunk, args = list(pause = 0.4, pids = pids), output = out, what = "sizes")
  expect_identical(read_parts(out), read_parts(undisturbed))
})

# The packed form in which workers send tables to the session (wire_pack(),
# bound by bind_tables()): every column comes back as bind_tables() binds
# the plain tables, whatever the values.
test_that("packed tables bind to the table the plain ones bind to", {
  big <- .Machine$integer.max
  runs <- c(1:40, rep(7L, 30), seq(100L, 10L, by = -3L), rep(c(1L, 2L), 25), 5L)
  a <- ns$new_frame(list(
    n = c(NA, -big, big, 0L, big, -big, NA, NA, 3L),
    flag = c(TRUE, NA, FALSE, TRUE, TRUE, TRUE, NA, FALSE, FALSE),
    f = factor(c("x", NA, "y", "y", "y", "x", "x", NA, "x")),
    real = c(0.5, NA, -Inf, 1e300, NaN, 2, 3, 4, 5),
    text = c("a", NA, "", "é", "b", "c", "d", "e", "f"),
    d = as.Date(c("2020-01-01", NA, "1970-01-01", "2099-12-31", NA, NA, NA, NA, "2001-02-03")),
    o = factor(c("lo", "hi", "lo", "hi", "lo", "lo", "hi", "hi", "lo"), levels = c("lo", "hi"),
               ordered = TRUE)))
  b <- ns$new_frame(list(
    n = runs, flag = rep(c(TRUE, FALSE, NA), length.out = length(runs)),
    f = factor(rep(c("z", "x", "w"), length.out = length(runs)), levels = c("z", "x", "w", "unused")),
    real = as.double(runs), text = as.character(runs),
    d = as.Date(runs, origin = "2000-01-01"),
    o = factor(rep("hi", length(runs)), levels = c("lo", "hi"), ordered = TRUE)))
  empty <- a[0L, ]
  # A chunk whose factor has no levels at all (all its values NA).
  none <- ns$new_frame(list(n = 1:2, flag = c(NA, NA), f = factor(c(NA, NA)), real = c(1, 2),
                            text = c("p", "q"), d = as.Date(c(NA, NA)),
                            o = factor(c("lo", "lo"), levels = c("lo", "hi"), ordered = TRUE)))
  cases <- list(list(a, b), list(a, empty, b), list(empty, empty), list(none, a, none, b),
                list(b, b), list(a), list(empty), list(none))
  for (tables in cases) {
    plain <- ns$bind_tables(tables)
    expect_identical(ns$bind_tables(lapply(tables, ns$wire_pack)), plain)
    # Packed parts among plain ones (a chunk that came back some other way).
    mixed <- tables
    mixed[[1L]] <- ns$wire_pack(mixed[[1L]])
    expect_identical(ns$bind_tables(mixed), plain)
  }
  # One table alone comes back as it was, its ordered factor too.
  expect_identical(ns$bind_tables(list(ns$wire_pack(a))), a)
  # The integer columns travel in fewer bytes than the table holds them.
  long <- ns$new_frame(list(move = rep(1:300, 100), game = rep(1:100, each = 300),
                            color = rep(1:2, 15000)))
  packed <- ns$wire_pack(long)
  expect_lt(sum(lengths(packed$columns)), 0.01 * 4 * 3 * nrow(long))
  expect_identical(ns$bind_tables(list(packed, packed)), ns$bind_tables(list(long, long)))
})

# The factor levels of parts bound, against the plain model: the union of
# the parts' levels in order of first appearance, each value its own label.
# Levels no two parts share (the files of each chunk), levels shared in
# other orders, parts without rows or levels, and a column of another type
# in one part.
test_that("factor levels join in order of first appearance, whatever the parts share", {
  model <- function(tables) {
    labels <- unlist(lapply(tables, function(t) as.character(t$f)))
    factor(labels, levels = unique(unlist(lapply(tables, function(t) levels(t$f)))))
  }
  part <- function(values, levels = sort(unique(values)), n = seq_along(values)) {
    ns$new_frame(list(f = factor(values, levels = levels), n = n))
  }
  files <- lapply(0:3, function(k) part(sprintf("/r/%03d.sgf", k * 7 + c(1:7, 3L, NA))))
  cases <- list(
    disjoint = files,
    shared = list(part(c("b", "a", "b")), part(c("c", "b")), part(c("a", "d", NA))),
    unused = list(part("x", levels = c("z", "x")), part("y", levels = c("y", "z", "w"))),
    empty = c(list(part(character())), files[1:2], list(part(c(NA, NA)), part(character()))),
    same = list(part(c("a", "b")), part("b", levels = c("a", "b"))))
  for (name in names(cases)) {
    tables <- cases[[name]]
    for (packed in c(FALSE, TRUE)) {
      input <- if (packed) lapply(tables, ns$wire_pack) else tables
      bound <- ns$bind_tables(input)
      expect_identical(bound$f, model(tables), info = paste(name, packed))
      expect_identical(bound$n, unlist(lapply(tables, `[[`, "n")), info = paste(name, packed))
    }
  }
  # A column of another type in one part (whole numbers as doubles) is
  # bound as c() binds it, beside factors joined as above.
  odd <- part(c("q", "a"), n = c(2.5, 3))
  for (tables in list(list(files[[1L]], odd), list(odd, files[[2L]], files[[1L]]))) {
    bound <- ns$bind_tables(lapply(tables, ns$wire_pack))
    expect_identical(bound$n, unlist(lapply(tables, `[[`, "n")))
    expect_identical(bound$f, model(tables))
  }
})

# The packed bytes of integer columns, as parts written to a folder keep
# them for any later version to read: single values, runs of one
# difference, runs that swing, NA and the extremes (differences that wrap,
# one its own negation), where two kinds of run could begin.
test_that("integer columns pack to the same bytes, value by value", {
  big <- .Machine$integer.max
  cases <- list(
    list(1:5, "1502"), list(rep(7L, 4), "1c0d00"), list(c(1L, 2L, 1L, 2L, 1L), "041302"),
    list(c(0L, 0L, 0L), "0d00"), list(c(3L, 5L), "0c08"), list(rep(NA_integer_, 4), "feffffff1f0d00"),
    list(c(-big, big, -big, big), "faffffff1f0f03"), list(c(NA, 0L, NA, 0L, NA), "15ffffffff0f"),
    list(c(1L, 2L, 3L, 2L, 1L, 2L), "0d02020204"), list(c(200L, -70L, 1L, 1L), "a006b6089c0200"),
    list(c(5L, 10L, 5L, 10L, 15L, 20L, 25L), "140f0a0d0a"), list(integer(), ""))
  for (case in cases) {
    bytes <- .Call("ishikor_wire_pack", list(case[[1L]]), PACKAGE = "ishikor")[[1L]]
    expect_identical(paste(format(bytes), collapse = ""), case[[2L]],
                     info = deparse(case[[1L]]))
    t <- ns$new_frame(list(v = case[[1L]]))
    expect_identical(ns$bind_tables(list(ns$wire_pack(t), ns$wire_pack(t)))$v, rep(case[[1L]], 2L))
  }
})

test_that("packed bytes that do not give their rows are an error, not a crash", {
  t <- ns$new_frame(list(n = c(5L, 9L, 200L, NA, 1:50)))
  packed <- ns$wire_pack(t)
  bytes <- packed$columns[[1L]]
  damage <- list(bytes[-length(bytes)], c(bytes, as.raw(0L)), as.raw(c(0xFF, 0xFF, 0xFF)),
                 raw(0), as.raw(rep(0xFF, 20)), as.raw(c(0x7D, 0x02)))
  for (d in damage) {
    broken <- packed
    broken$columns[[1L]] <- d
    expect_error(ns$bind_tables(list(broken, packed)), "damaged")
  }
  # More rows claimed than a column holds.
  broken <- packed
  broken$rows <- packed$rows + 1L
  expect_error(ns$bind_tables(list(broken, t)), "damaged")
})

# Records of board size `size`, one game each, for the tables through the
# workers: moves that capture (White takes the black stone at the corner),
# passes, and the SGF letters of boards of more than 25 lines.
sized_records <- function(dir, size, n, prefix) {
  dir.create(dir, showWarnings = FALSE)
  p <- function(x, y) paste0(c(letters, LETTERS)[x], c(letters, LETTERS)[y])
  far <- p(size, size)
  vapply(seq_len(n), function(i) {
    body <- paste0(";B[", p(1, 1), "];W[", p(2, 1), "];B[", far, "];W[", p(1, 2), "]",
                   ";B[];W[", p(min(size, 3 + i %% (size - 2)), size - 1L), "]")
    path <- file.path(dir, sprintf("%s%03d.sgf", prefix, i))
    writeLines(sprintf("(;GM[1]SZ[%d]PB[black %d]PW[%s]KM[%s]DT[2020-0%d-01]%s)", size, i,
                       if (i %% 3L) paste("white", i %% 4L) else "", if (i %% 2L) "6.5" else "",
                       1L + i %% 9L, body), path)
    path
  }, "")
}

test_that("moves, boards and game_info through the workers equal the sequential tables", {
  dir <- tempfile("wire-")
  # Boards of other sizes in each chunk (one a worker), and a call whose
  # files all give no game: the point factors of the chunks have other
  # levels, and a chunk may be all failures.
  paths <- c(sized_records(dir, 9L, 20L, "a"),
             vapply(seq_len(20L), function(i) {
               f <- file.path(dir, sprintf("b%03d.sgf", i))
               writeLines("no game here", f)
               f
             }, ""),
             sized_records(dir, 52L, 20L, "c"), sized_records(dir, 19L, 20L, "d"),
             file.path(dir, "missing.sgf"))
  run <- function() {
    suppressWarnings(list(moves = moves(paths, progress = FALSE),
                          tree = moves(paths, variations = TRUE, progress = FALSE),
                          info = game_info(paths, progress = FALSE),
                          boards = boards(paths, move = 3, progress = FALSE),
                          none = moves(paths[21:40], progress = FALSE)))
  }
  sequential <- run()
  points <- levels(sequential$moves$point)
  expect_identical(points[c(1L, length(points))], c("A25", "pass"))
  expect_true(all(c("a52", "T19", "J9") %in% points))
  expect_gt(sum(sequential$moves$captured), 0L)
  expect_gt(nrow(attr(sequential$moves, "failures")), 20L)
  future::plan(future::multisession, workers = 2L)
  on.exit(future::plan(future::sequential), add = TRUE)
  expect_identical(length(ns$plan_chunks(ns$as_sources(paths), 2L)), 2L)
  for (workers in c(3L, 500L, Inf)) {
    expect_identical(unlist(ns$plan_chunks(ns$as_sources(paths), workers)), seq_along(paths))
  }
  expect_identical(run(), sequential)
})

test_that("a folder's records are listed as list.files() lists them, once each", {
  dir <- tempfile("listing-")
  dir.create(file.path(dir, "sub", ".hidden"), recursive = TRUE)
  dir.create(file.path(dir, ".dot"))
  dir.create(file.path(dir, "folder.sgf"))
  for (f in c("a.sgf", "sub/b.SGF", "sub/.hidden/c.sgf", ".dot/d.sgf", ".e.sgf", "sub/f.sgfx",
              "folder.sgf/in.sgf", "Z.sGf")) {
    writeLines("(;SZ[9])", file.path(dir, f))
  }
  linked <- file.symlink(file.path(dir, "sub"), file.path(dir, "link")) &&
    file.symlink(file.path(dir, "nowhere.sgf"), file.path(dir, "broken.sgf"))
  old <- function(folder) {
    f <- list.files(folder, pattern = "\\.[sS][gG][fF]$", recursive = TRUE, full.names = TRUE,
                    include.dirs = FALSE, no.. = TRUE)
    f <- f[!dir.exists(f)]
    f[order(f, method = "radix")]
  }
  for (folder in c(dir, paste0(dir, "/"))) {
    s <- ns$as_sources(folder)
    expect_identical(s$labels, old(folder))
    expect_identical(s$size, unname(file.size(old(folder))))
    expect_true(all(startsWith(s$x, "/")))
    expect_identical(unname(file.size(s$x)), s$size)
  }
  if (linked) {
    # A link to a folder that holds it is followed once, not until the
    # system stops it.
    file.symlink(dir, file.path(dir, "sub", "up"))
    s <- ns$as_sources(dir)
    expect_identical(sum(basename(s$labels) == "a.sgf"), 1L)
    expect_identical(sum(basename(s$labels) == "b.SGF"), 2L)  # sub/ and link/
  }
  # More records than the listing stats in one batch, of sizes that tell
  # each apart, beside links to some of them and a broken one.
  many <- tempfile("many-")
  dir.create(file.path(many, "in"), recursive = TRUE)
  names <- c(sprintf("%05d.sgf", 1:3000), sprintf("in/%05d.sgf", 1:1500))
  for (i in seq_along(names)) writeBin(as.raw(rep(40L, i)), file.path(many, names[i]))
  if (linked) {
    file.symlink(file.path(many, "00007.sgf"), file.path(many, "link-7.sgf"))
    file.symlink(file.path(many, "none.sgf"), file.path(many, "link-none.sgf"))
  }
  s <- ns$as_sources(many)
  expect_identical(s$labels, old(many))
  expect_identical(s$size, unname(file.size(old(many))))
  # Sorted by their bytes whatever the names share: a long shared start,
  # names that differ only far past it or are the start of one another,
  # bytes past ASCII, folders beside names that begin like them.
  # (Names past ASCII only where the locale can name such files.)
  cases <- list(c("game-2021-0001.sgf", "game-2021-0002.sgf", "game-2021-00010.sgf",
                  "game-2021-0001a.sgf", "game-2021-0001.sgf.sgf"),
                c("abcdefghijklm-x-2.sgf", "abcdefghijklm-x-1.sgf", "ab.sgf", "abcdefghijklm.sgf"),
                if (l10n_info()[["UTF-8"]])
                  c("e.sgf", enc2utf8("\u00e9.sgf"), "z.sgf", enc2utf8("\u00e9\u00e9.sgf")),
                c("s/x.sgf", "s.sgf", "s-t.sgf", "s/x/y.sgf"),
                "only.sgf")
  cases <- Filter(length, cases)
  for (names in cases) {
    folder <- tempfile("sorted-")
    dir.create(folder)
    for (f in names) {
      dir.create(dirname(file.path(folder, f)), recursive = TRUE, showWarnings = FALSE)
      writeLines("(;)", file.path(folder, f))
    }
    expect_identical(ns$as_sources(folder)$labels, old(folder))
  }
  # Paths given are stat-ed once: sizes of what is there, NA for what is not.
  given <- ns$as_sources(c(file.path(dir, "a.sgf"), file.path(dir, "nothing.sgf")))
  expect_identical(given$size, c(file.size(file.path(dir, "a.sgf")), NA))
})

test_that("chunks for workers shrink from the first future started to the last, covering all once", {
  fake <- function(size) {
    x <- sprintf("/nowhere/%05d.sgf", seq_along(size))
    list(kind = "paths", x = x, labels = x, size = size)
  }
  bytes <- function(chunks, size) vapply(chunks, function(i) sum(pmax(size[i], 4096)), 0)
  size <- rep(c(1e4, 3e4, 5e3), 1000L)
  even <- ns$plan_chunks(fake(size), 15L)
  skewed <- ns$plan_chunks(fake(size), 15L, lead = 2e5)
  for (chunks in list(even, skewed)) {
    expect_length(chunks, 15L)
    expect_identical(unlist(chunks), seq_along(size))
  }
  b <- bytes(skewed, size)
  expect_true(all(diff(b) < 0))
  # Each chunk about `lead` bytes larger than the next.
  expect_equal(mean(-diff(b)), 2e5, tolerance = 0.05)
  expect_lt(diff(range(bytes(even, size))), 2 * 3e4)
  # A lead out of proportion is held to leave the last chunk half an even one.
  b <- bytes(ns$plan_chunks(fake(size), 15L, lead = 1e9), size)
  expect_gt(b[15L], 0.45 * sum(b) / 15)
  expect_true(all(diff(b) < 0))
  # Past 32 MB a chunk, each future's bytes are cut into as many chunks.
  big <- rep(1e6, 1000L)
  chunks <- ns$plan_chunks(fake(big), 15L, lead = 2e6)
  expect_length(chunks, 30L)
  expect_identical(unlist(chunks), seq_along(big))
  per_future <- colSums(matrix(bytes(chunks, big), 2L))
  expect_true(all(diff(per_future) < 0))
  # Outputs and one core are cut as before, whatever the lead.
  for (workers in c(0L, 1L)) {
    expect_identical(ns$plan_chunks(fake(size), workers, lead = 2e5),
                     ns$plan_chunks(fake(size), workers))
  }
  games <- list(kind = "games", x = as.list(1:100), labels = rep(NA_character_, 100L))
  expect_identical(ns$plan_chunks(games, 4L, lead = 2e5), ns$plan_chunks(games, 4L))
})

test_that("parts written by workers that claim their chunks: each chunk once, the result as on one core", {
  dir <- records_folder(40L)
  src <- ns$as_sources(dir)
  # Sizes that cut the files into 20 chunks of two.
  src$size <- rep(2^21, length(src$x))
  # Each chunk appends its files to a log of its own (named by its first
  # file), so that workers writing at once do not mix their lines, and a
  # chunk run twice logs its files twice.
  log <- tempfile("ran-")
  logged_chunk <- function(x, labels, args) {
    cat(labels, file = file.path(args$log, match(labels[1], args$all)), sep = "\n", append = TRUE)
    size_chunk(x, labels, list())
  }
  logged <- function() unlist(lapply(list.files(log, full.names = TRUE), readLines))
  args <- list(log = log, all = src$labels)
  dir.create(log)
  one <- tempfile("parts-")
  ns$run_chunks(src, logged_chunk, args = args, output = one, what = "sizes")
  expect_identical(sort(logged()), sort(src$labels))
  unlink(log, recursive = TRUE)
  dir.create(log)
  future::plan(future::multisession, workers = 3L)
  on.exit(future::plan(future::sequential), add = TRUE)
  many <- tempfile("parts-")
  ns$run_chunks(src, logged_chunk, args = args, output = many, what = "sizes")
  expect_length(list.files(many, pattern = "^part-[0-9]+\\.rds$"), 20L)
  expect_identical(sort(logged()), sort(src$labels))
  expect_identical(read_parts(many), read_parts(one))
  # The folders hold the same files, byte for byte: no claim is left.
  files <- list.files(one, all.files = TRUE, no.. = TRUE)
  expect_identical(list.files(many, all.files = TRUE, no.. = TRUE), files)
  expect_identical(unname(tools::md5sum(file.path(many, files))),
                   unname(tools::md5sum(file.path(one, files))))
})

test_that("the chunks of an output are cut into runs of about the same bytes, one a worker", {
  cases <- list(
    list(cost = rep(4e6, 12), workers = 4, runs = list(1:3, 4:6, 7:9, 10:12)),
    list(cost = c(8e6, rep(1e6, 8)), workers = 2, runs = list(1L, 2:9)),
    list(cost = c(rep(4e6, 5), 1e6), workers = 5, runs = list(1L, 2L, 3L, 4L, 5:6)),
    # A plan that claims more workers than there are chunks: a run each.
    list(cost = rep(4e6, 3), workers = Inf, runs = list(1L, 2L, 3L)),
    list(cost = rep(4e6, 3), workers = 1, runs = list(1:3)),
    list(cost = c(0, 0), workers = 2, runs = list(1L, 2L)),
    list(cost = numeric(), workers = 8, runs = list()))
  for (case in cases) {
    expect_identical(ns$chunk_runs(case$cost, case$workers), case$runs, info = deparse(case$cost))
  }
})

test_that("a chunk is claimed once: claimed ones are left, claims of a stopped run removed", {
  out <- tempfile("claims-")
  dir.create(out)
  claim <- file.path(out, ns$claim_name(3L))
  expect_identical(ns$claim_name(3L), ".part-000003.claim.tmp")
  expect_true(ns$claim_file(claim))
  expect_false(ns$claim_file(claim))
  expect_identical(ns$claim_file(file.path(out, "gone", "x")), NA)
  # A worker's run leaves the chunks another has claimed; one that fails is
  # given back as its condition, and the others are done.
  dir <- records_folder(8L)
  src <- ns$as_sources(dir)
  chunks <- lapply(1:4, function(k) (2L * k - 1L):(2L * k))
  s <- ns$shipped_chunks(src, chunks, 1:4)
  fails <- function(x, labels, args) {
    if (args$bad %in% labels) stop("no luck with ", args$bad)
    size_chunk(x, labels, args)
  }
  got <- ns$run_claimed(fails, s$xs, s$labels, list(bad = src$labels[8L]), 1:4, list(dir = out))
  expect_identical(got$ks, c(1L, 2L, 4L))
  expect_null(got$parts[[1L]]$value)
  expect_s3_class(got$parts[[3L]], "error")
  expect_match(conditionMessage(got$parts[[3L]]), "no luck with")
  expect_identical(file.exists(file.path(out, ns$part_name(1:4))), c(TRUE, TRUE, FALSE, FALSE))
  # A run stopped with claims left (those of a folder with its manifest,
  # and of one without): the same call does every missing chunk, and no
  # claim is left behind.
  for (keep_manifest in c(TRUE, FALSE)) {
    target <- tempfile("parts-")
    ns$run_chunks(src, size_chunk, output = target, what = "sizes")
    whole <- read_parts(target)
    parts <- list.files(target, pattern = "^part-[0-9]+\\.rds$")
    unlink(file.path(target, c(parts, if (!keep_manifest) "manifest.rds")))
    file.create(file.path(target, ns$claim_name(seq_along(parts))))
    future::plan(future::multisession, workers = 2L)
    ns$run_chunks(src, size_chunk, output = target, what = "sizes")
    future::plan(future::sequential)
    expect_identical(read_parts(target), whole)
    expect_length(list.files(target, pattern = "tmp$", all.files = TRUE), 0L)
  }
  # A run whose session was lost while its workers went on leaves the
  # claims of the chunks they finished, and the shared paths: the same call
  # removes them all, with a part still missing or none.
  src <- ns$as_sources(records_folder(40L))
  target <- tempfile("parts-")
  ns$run_chunks(src, size_chunk, output = target, what = "sizes")
  whole <- read_parts(target)
  parts <- list.files(target, pattern = "^part-[0-9]+\\.rds$")
  expect_gt(length(parts), 1L)
  future::plan(future::multisession, workers = 2L)
  on.exit(future::plan(future::sequential), add = TRUE)
  for (missing in list(parts[1L], character())) {
    unlink(file.path(target, missing))
    file.create(file.path(target, c(ns$claim_name(seq_along(parts)), ns$chunks_name())))
    ns$run_chunks(src, size_chunk, output = target, what = "sizes")
    expect_identical(read_parts(target), whole)
    expect_length(list.files(target, pattern = "tmp$", all.files = TRUE), 0L)
  }
})

test_that("a worker done with its own chunks takes those a slow one has not begun", {
  dir <- records_folder(40L)
  src <- ns$as_sources(dir)
  # 20 chunks of two files: the first run is chunks 1 to 10, the second 11
  # to 20; the first chunk takes long, the others not.
  src$size <- rep(2^21, length(src$x))
  log <- tempfile("by-")
  dir.create(log)
  slow_first <- function(x, labels, args) {
    k <- (match(labels[1L], args$all) + 1L) %/% 2L
    writeLines(as.character(Sys.getpid()), file.path(args$log, k))
    size_chunk(x, labels, list(pause = if (k == 1L) 3 else 0.02))
  }
  future::plan(future::multisession, workers = 2L)
  on.exit(future::plan(future::sequential), add = TRUE)
  out <- tempfile("parts-")
  ns$run_chunks(src, slow_first, args = list(log = log, all = src$labels), output = out,
                what = "sizes")
  by <- vapply(1:20, function(k) readLines(file.path(log, k)), "")
  expect_true(all(by[2:10] != by[1L]))
  expect_length(list.files(out, pattern = "^part-[0-9]+\\.rds$"), 20L)
  expect_length(list.files(out, pattern = "tmp$", all.files = TRUE), 0L)
})

test_that("a chunk failing on a worker fails alone, counted once, and the same call resumes", {
  dir <- records_folder(40L)
  src <- ns$as_sources(dir)
  src$size <- rep(2^21, length(src$x))
  one <- tempfile("parts-")
  ns$run_chunks(src, size_chunk, output = one, what = "sizes")
  # The chunk of the 13th file fails while a flag file is there.
  args <- list(bad = src$labels[13L], flag = tempfile("flag-"))
  file.create(args$flag)
  fails <- function(x, labels, args) {
    if (args$bad %in% labels && file.exists(args$flag)) stop("cannot read ", args$bad)
    size_chunk(x, labels, list(pause = 0.05))
  }
  future::plan(future::multisession, workers = 3L)
  on.exit(future::plan(future::sequential), add = TRUE)
  out <- tempfile("parts-")
  steps <- 0
  err <- tryCatch(progressr::with_progress(withCallingHandlers(
    ns$run_chunks(src, fails, args = args, output = out, what = "sizes"),
    progression = function(p) if (identical(p$type, "update")) steps <<- steps + p$amount),
    handlers = progressr::handler_void, enable = TRUE), ishikor_chunk_error = identity)
  expect_s3_class(err, "ishikor_chunk_error")
  expect_identical(err$chunks, 7L)
  expect_match(conditionMessage(err), "cannot read")
  # Every file counted once in the progress, the failed chunk's too.
  expect_equal(steps, length(src$labels))
  expect_length(list.files(out, pattern = "^part-[0-9]+\\.rds$"), 19L)
  expect_length(list.files(out, pattern = "tmp$", all.files = TRUE), 0L)
  unlink(args$flag)
  ns$run_chunks(src, fails, args = args, output = out, what = "sizes")
  expect_identical(read_parts(out), read_parts(one))
})

test_that("the sockets of running futures are watched at once, and other futures are left alone", {
  f <- future::future(1)
  expect_null(ns$watch_sockets(list(f), 0))
  future::plan(future::multisession, workers = 2L)
  on.exit(future::plan(future::sequential), add = TRUE)
  slow <- future::future({ Sys.sleep(1); 1 })
  quick <- future::future(2)
  expect_identical(future::value(quick), 2)
  ready <- ns$watch_sockets(list(slow), 0)
  expect_identical(ready, FALSE)
  expect_true(ns$watch_sockets(list(slow), 10))
  expect_identical(future::value(slow), 1)
  # A finished future has no socket to watch.
  expect_null(ns$watch_sockets(list(slow), 0))
})

test_that("the sockets of a plan's workers send each call at once; other futures are left alone", {
  expect_identical(ns$send_at_once(future::future(1)), 0L)
  future::plan(future::multisession, workers = 2L)
  on.exit(future::plan(future::sequential), add = TRUE)
  f <- future::future(1)
  # Both workers' sockets, whichever of them the future went to.
  expect_identical(ns$send_at_once(f), 2L)
  expect_identical(future::value(f), 1)
  port <- as.integer(sub(".*:", "", summary(f$workers[[1L]]$con)$description))
  expect_identical(.Call("ishikor_socket_nodelay", port + c(1L, 2L), PACKAGE = "ishikor"), 0L)
  expect_error(.Call("ishikor_socket_nodelay", "1", PACKAGE = "ishikor"), "integer ports")
  # The futures still carry their calls whole.
  expect_identical(future::value(lapply(1:4, function(i) future::future(i * 2L))), as.list(1:4 * 2L))
})

test_that("on workers the session works while it waits: started() once, arrive() on each value as it comes", {
  dir <- records_folder(12L)
  src <- ns$as_sources(dir)
  as_list <- function(values) values
  one <- ns$run_chunks(src, size_chunk, bind = as_list)$value
  future::plan(future::multisession, workers = 2L)
  on.exit(future::plan(future::sequential), add = TRUE)
  started <- 0L
  arrived <- 0L
  got <- ns$run_chunks(src, size_chunk, bind = as_list,
                       started = function() started <<- started + 1L,
                       arrive = function(v) {
                         arrived <<- arrived + 1L
                         v$size <- -v$size
                         v
                       })$value
  expect_identical(started, 1L)
  expect_identical(arrived, length(got))
  expect_identical(unlist(lapply(got, `[[`, "size")), -unlist(lapply(one, `[[`, "size")))
  # An error there fails the chunk, as an error of the chunk does.
  err <- expect_error(ns$run_chunks(src, size_chunk, bind = as_list,
                                    arrive = function(v) stop("no room here")),
                      class = "ishikor_chunk_error")
  expect_match(conditionMessage(err), "no room here")
  # Parts written to a folder are not the session's to work on.
  ns$run_chunks(src, size_chunk, output = tempfile("parts-"), what = "sizes",
                started = function() stop("started"), arrive = function(v) stop("arrived"))
})
