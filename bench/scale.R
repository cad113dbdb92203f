# Scaling over cores and to outputs, sourced by bench.R (which provides out,
# here, reps, budget, run(), say(), step(), measure() and row()):
#   (e) the generated collection of 20,000 files, to memory, on 8 workers
#       and on all cores, against sequential runs alternating with them;
#   (g) a generated corpus of BENCH_MILLION (1,000,000) games as 1,000
#       collection files of 1,000 games, and (h) a folder of 100,000 files of
#       one game each, through moves() and game_info() with `output =` a
#       folder, on 1, 2, 4, 8 and all workers: records/s, the speed-up, the
#       user session's peak memory (each run in a fresh R process, its
#       VmHWM), and the size on disk per move;
#   the moves table of (e) appended to SQLite, rows/s, sequential.
# The timed runs of (g) are single runs (each takes tens of seconds), those
# of (h) medians of three rounds over the worker counts; the workers are
# started before the clock starts, and every file of a set is read once
# before its runs, so that each run finds it in the page cache alike (else
# the first, one worker, may read from disk while the others do not, and
# the speed-ups come out too high). BENCH_NODELAY=1 sets
# options(socketOptions = "no-delay") before each plan, so that the session's
# sockets send a future's call at once (see README, "Many cores").

# The corpus of (g) and (h) in out/million: made once, kept between runs
# (it takes a few minutes and ~4.5 GB).
make_million <- function(games) {
  dir <- file.path(out, "million")
  done <- file.path(dir, sprintf("done-%d", games))
  if (file.exists(done)) return(dir)
  unlink(dir, recursive = TRUE)
  dir.create(file.path(dir, "collections"), recursive = TRUE)
  per_seed <- min(100000L, games)
  seeds <- ceiling(games / per_seed)
  step("(g) generating ", format(games, big.mark = ","), " games in ", seeds, " runs of gen")
  for (s in seq_len(seeds)) {
    part <- file.path(dir, sprintf("seed%02d", s))
    dir.create(part)
    run(file.path(out, "gen"), c(part, as.character(1000 + s), as.character(per_seed)),
        stdout = FALSE)
    files <- readLines(file.path(part, "list-collection"))
    # 1,000 games a collection file.
    groups <- split(files, (seq_along(files) - 1L) %/% 1000L)
    for (g in seq_along(groups)) {
      target <- file.path(dir, "collections", sprintf("c%02d-%04d.sgf", s, g))
      file.create(target)
      file.append(target, groups[[g]])
    }
    if (s == 1L) {
      file.rename(file.path(part, "collection"), file.path(dir, "folder"))
    }
    unlink(part, recursive = TRUE)
  }
  file.create(done)
  dir
}

# One call in a fresh R process on `workers` workers: seconds, rows of the
# output, peak resident memory of that process (kB), bytes on disk.
child_run <- function(what, source, workers) {
  target <- tempfile(paste0(what, "-"), tmpdir = out)
  on.exit(unlink(target, recursive = TRUE))
  script <- tempfile(fileext = ".R", tmpdir = out)
  on.exit(unlink(script), add = TRUE)
  writeLines(c(
    "suppressPackageStartupMessages(library(ishikor))",
    sprintf("w <- %d", workers),
    if (nzchar(Sys.getenv("BENCH_NODELAY"))) "options(socketOptions = 'no-delay')",
    "if (w > 1L) {",
    "  future::plan(future::multisession, workers = w)",
    "  invisible(future::value(lapply(seq_len(w), function(i) future::future(",
    "    suppressPackageStartupMessages(requireNamespace('ishikor')), seed = NULL))))",
    "}",
    "t0 <- Sys.time()",
    sprintf("invisible(suppressWarnings(%s(%s, output = %s, progress = FALSE)))",
            what, deparse(source), deparse(target)),
    "secs <- as.double(Sys.time() - t0, units = 'secs')",
    "hwm <- as.numeric(sub('[^0-9]*([0-9]+).*', '\\\\1', grep('^VmHWM', readLines('/proc/self/status'), value = TRUE)))",
    "future::plan(future::sequential)",
    sprintf("rows <- sum(vapply(list.files(%s, pattern = '^part-[0-9]+\\\\.rds$', full.names = TRUE), function(f) { v <- readRDS(f); if (inherits(v, 'ishikor_wire')) v$rows else NROW(v) }, 0))",
            deparse(target)),
    sprintf("bytes <- sum(file.size(list.files(%s, pattern = '^part-[0-9]+\\\\.rds$', full.names = TRUE)))",
            deparse(target)),
    "cat(secs, rows, hwm, bytes, '\\n')"), script)
  res <- system2(file.path(R.home("bin"), "Rscript"), script, stdout = TRUE)
  v <- as.numeric(strsplit(trimws(res[length(res)]), " +")[[1]])
  list(seconds = v[1], rows = v[2], hwm_kb = v[3], bytes = v[4])
}

# game_info() and moves() of the files listed in `list_file`, sequential, in
# a fresh R process: seconds of each, after a warm-up call of each.
sequential_child <- function(list_file) {
  script <- tempfile(fileext = ".R", tmpdir = out)
  on.exit(unlink(script))
  writeLines(c(
    "suppressPackageStartupMessages(library(ishikor))",
    sprintf("files <- readLines(%s)", deparse(list_file)),
    "once <- function(f) { invisible(gc(verbose = FALSE)); t0 <- Sys.time(); suppressWarnings(f(files, progress = FALSE)); as.double(Sys.time() - t0, units = 'secs') }",
    "once(game_info); info <- once(game_info)",
    "once(moves); mv <- once(moves)",
    "cat(info, mv, '\\n')"), script)
  res <- system2(file.path(R.home("bin"), "Rscript"), script, stdout = TRUE)
  v <- as.numeric(strsplit(trimws(res[length(res)]), " +")[[1]])
  list(info = v[1], moves = v[2])
}

scale_measures <- function(generated) {
  S <- list(cores = parallel::detectCores())
  # BENCH_WORKERS: the worker counts to run (1, 2, 4, 8 and all cores).
  counts <- unique(c(1L, 2L, 4L, 8L, S$cores))
  if (nzchar(Sys.getenv("BENCH_WORKERS"))) {
    counts <- unique(c(1L, as.integer(strsplit(Sys.getenv("BENCH_WORKERS"), ",")[[1]])))
  }
  S$counts <- counts
  # To memory, (e): the speed-up is against sequential runs made in the
  # same minutes, alternating with the runs on workers (the machine's speed
  # swings by up to 2x between minutes: a base timed elsewhere in the run
  # would make the ratio a measure of that swing). The sequential runs are
  # made in a fresh R process each (the session's plan keeps its workers),
  # after a warm-up call there.
  for (w in c(8L, S$cores)) {
    step("(e) to memory on ", w, " workers, alternating with sequential runs")
    if (nzchar(Sys.getenv("BENCH_NODELAY"))) options(socketOptions = "no-delay")
    future::plan(future::multisession, workers = w)
    invisible(future::value(lapply(seq_len(w), function(i) future::future(
      suppressPackageStartupMessages(requireNamespace("ishikor")), seed = NULL))))
    calls <- list(info = function() suppressWarnings(game_info(generated, progress = FALSE)),
                  moves = function() suppressWarnings(moves(generated, progress = FALSE)))
    for (f in calls) f()
    par <- list(info = numeric(), moves = numeric())
    seq <- par
    for (r in seq_len(reps)) {
      one <- sequential_child(file.path(out, "list-collection"))
      for (fig in names(calls)) {
        seq[[fig]] <- c(seq[[fig]], one[[fig]])
        invisible(gc(verbose = FALSE))
        t0 <- Sys.time()
        calls[[fig]]()
        par[[fig]] <- c(par[[fig]], as.double(Sys.time() - t0, units = "secs"))
      }
    }
    S$memory[[as.character(w)]] <- lapply(names(calls), function(fig) {
      list(par = stats::median(par[[fig]]), seq = stats::median(seq[[fig]]))
    })
    names(S$memory[[as.character(w)]]) <- names(calls)
    future::plan(future::sequential)
  }
  # SQLite, sequential.
  if (requireNamespace("RSQLite", quietly = TRUE)) {
    step("(e) moves appended to SQLite")
    db <- tempfile(fileext = ".sqlite", tmpdir = out)
    con <- DBI::dbConnect(RSQLite::SQLite(), db)
    t0 <- Sys.time()
    suppressWarnings(moves(generated, output = con, table = "moves", progress = FALSE))
    S$sqlite_seconds <- as.double(Sys.time() - t0, units = "secs")
    S$sqlite_rows <- DBI::dbGetQuery(con, "SELECT count(*) AS n FROM moves")$n
    DBI::dbDisconnect(con)
    unlink(db)
  }
  games <- as.integer(Sys.getenv("BENCH_MILLION", "1000000"))
  dir <- make_million(games)
  S$games <- games
  sets <- list(g = file.path(dir, "collections"), h = file.path(dir, "folder"))
  S$set_games <- c(g = games, h = length(list.files(sets$h)))
  for (s in names(sets)) {
    # Every file read once before the runs, so that the first run (one
    # worker, the base of the speed-ups) does not read from disk alone.
    step("(", s, ") reading every file once (page cache)")
    run("sh", c("-c", shQuote(sprintf("find %s -type f -exec cat {} + > /dev/null", shQuote(sets[[s]])))))
    # The folder of single games (a run takes seconds) is timed in rounds of
    # every worker count, the speed-ups from the medians; the collections
    # (a run on one worker takes minutes) once.
    rounds <- if (s == "h") 3L else 1L
    for (what in c("moves", "game_info")) {
      runs <- list()
      for (r in seq_len(rounds)) {
        for (w in counts) {
          step("(", s, ") ", what, "(output = folder) on ", w, " worker(s)",
               if (rounds > 1L) sprintf(", round %d of %d", r, rounds))
          runs[[as.character(w)]][[r]] <- child_run(what, sets[[s]], w)
        }
      }
      S$out[[s]][[what]] <- lapply(runs, function(x) {
        list(seconds = stats::median(vapply(x, function(y) y$seconds, 0)),
             rows = x[[1]]$rows, bytes = x[[1]]$bytes,
             hwm_kb = max(vapply(x, function(y) y$hwm_kb, 0)))
      })
    }
  }
  S
}

scale_rows <- function(S, E) {
  rate <- function(n, secs) f1(n / secs)
  mine <- function(M, fig, w, n, target) {
    seq <- M[[fig]]$seq
    par <- M[[fig]]$par
    r <- seq / par
    row(sprintf("%s (e) to memory, %d workers vs sequential, files/s", if (fig == "info")
                  "game_info(files)" else "moves(files)", w),
        rate(n, par), rate(n, seq), r, paste(">=", target), r >= target)
  }
  n_e <- E$files
  for (w in names(S$memory)) {
    target <- if (as.integer(w) >= 15L) 8 else 5
    mine(S$memory[[w]], "info", as.integer(w), n_e, target)
    mine(S$memory[[w]], "moves", as.integer(w), n_e, target)
  }
  if (!is.null(S$sqlite_rows)) {
    r <- S$sqlite_rows / S$sqlite_seconds
    row("moves(files) (e) to SQLite, sequential, rows/s", f1(r),
        format(S$sqlite_rows, big.mark = ","), r / 5e5, ">= 500,000", r >= 5e5)
  }
  for (s in names(S$out)) {
    n <- S$set_games[[s]]
    label <- if (s == "g") sprintf("(g) %s games in 1,000 files", format(n, big.mark = ","))
             else sprintf("(h) %s files", format(n, big.mark = ","))
    for (what in names(S$out[[s]])) {
      R <- S$out[[s]][[what]]
      one <- R[["1"]]$seconds
      for (w in names(R)) {
        x <- R[[w]]
        speedup <- one / x$seconds
        target <- if (as.integer(w) == 8L) 6.5 else if (as.integer(w) >= 15L) 11 else NA
        row(sprintf("%s(output = folder) %s, %s worker(s), records/s (speed-up)", what, label, w),
            rate(n, x$seconds), rate(n, one), speedup,
            if (is.na(target)) "-" else paste(">=", target),
            if (is.na(target)) NA else speedup >= target)
      }
      peak <- max(vapply(R, function(x) x$hwm_kb, 0)) / 1024
      row(sprintf("%s(output = folder) %s, the session's peak RSS, MB", what, label),
          f1(peak), "-", peak / 1024, "<= 1 GB", peak <= 1024)
      if (what == "moves") {
        b <- R[["1"]]$bytes / R[["1"]]$rows
        row(sprintf("moves(output = folder) %s, bytes on disk per move", label),
            f1(b), format(R[["1"]]$rows, big.mark = ","), b, "<= 8", b <= 8)
      }
    }
  }
}
