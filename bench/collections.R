# Reading collections of records file by file, as users do: ishikor's
# reading functions beside @sabaki/sgf, @sabaki/go-board and GNU Go, over
#   (e) the generated collection: 20,000 records, one game per file;
#   (f) the records of the shared corpus that every side reads: the ones
#       @sabaki/sgf parses and @sabaki/go-board replays, GNU Go loads, and
#       position(read_sgf(f)) reads.
# Sourced by bench.R, which provides out, here, corpus, reps, budget, run(),
# say(), step(), measure() and peak_kb(); collection_measures() times
# everything and collection_rows() adds the figures to the one table.
#
# The peers, over the same files as ishikor, each file read from disk:
#   parse   @sabaki/sgf: read and parse every file (peers.js files);
#   replay  the same, then @sabaki/go-board replays the main line of each:
#           setup stones, then the moves, an illegal move failing the run;
#   gnugo   GNU Go over one GTP session: loadsgf, list_stones black and
#           white for every file (gtp.cpp), wall time over the whole list.
# Functions that ishikor does not have yet give "-" in the table.

ishikor_has <- function(name) {
  exists(name, envir = asNamespace("ishikor"), inherits = FALSE)
}
ishikor_fun <- function(name) get(name, envir = asNamespace("ishikor"))

# game_info() of paths; where game_info() takes only games, the games read
# by read_sgf() first (the label of the figure says so).
game_info_of_files <- function(probe) {
  takes_files <- tryCatch({
    game_info(probe)
    TRUE
  }, error = function(e) FALSE)
  if (takes_files) {
    list(call = function(files) game_info(files), label = "game_info(files)")
  } else {
    list(call = function(files) game_info(read_sgf(files)),
         label = "game_info(read_sgf(files))")
  }
}

# GNU Go over one GTP session: the median time of a pass (its attribute
# "runs" the number of timed passes, as measure() gives them), and the final
# stones of every file (a data frame: ok, and the black and white stones as
# GTP vertices).
# The program is $GNUGO, or gnugo on the PATH, or where Debian puts it.
gnugo_run <- function(list_file, n_reps, time_budget) {
  program <- Sys.getenv("GNUGO", Sys.which("gnugo"))
  if (!nzchar(program)) program <- "/usr/games/gnugo"
  stones <- tempfile("gtp", tmpdir = out)
  on.exit(unlink(stones))
  res <- run(file.path(out, "gtp"),
             c(program, list_file, stones, n_reps, time_budget), stdout = TRUE)
  f <- strsplit(res[[length(res)]], " ")[[1]]
  parts <- strsplit(readLines(stones), "\t", fixed = TRUE)
  field <- function(k) vapply(parts, function(p) if (length(p) >= k) p[[k]] else "", "")
  list(seconds = structure(as.numeric(f[[2]]), runs = as.integer(f[[4]])),
       stones = data.frame(ok = field(1) == "ok", black = field(2),
                           white = field(3), stringsAsFactors = FALSE))
}

# The board of GNU Go's stones in the layout of position()$board: board[y, x]
# for SGF column x and row y, row 1 at the top; GTP columns skip I.
gtp_board <- function(black, white, size) {
  board <- matrix(0L, size, size)
  put <- function(vertices, color) {
    if (!nzchar(vertices)) return()
    v <- strsplit(vertices, " ", fixed = TRUE)[[1]]
    x <- match(substr(v, 1L, 1L), LETTERS[-9L])
    y <- size - as.integer(substring(v, 2L)) + 1L
    board[cbind(y, x)] <<- color
  }
  put(black, 1L)
  put(white, 2L)
  board
}

# Files whose GNU Go board differs from ishikor's: `boards` holds
# position()$board and `stones` GNU Go's stones of every file.
gnugo_mismatches <- function(files, boards, stones) {
  differs <- vapply(seq_along(files), function(i) {
    b <- boards[[i]]
    !stones$ok[[i]] ||
      !all(gtp_board(stones$black[[i]], stones$white[[i]], nrow(b)) == b)
  }, NA)
  files[differs]
}

# The peers file by file over a list: the median times of parse and replay,
# with their numbers of runs as measure() gives them, and the number of
# main-line moves replayed.
peers_run <- function(list_file) {
  res <- run("node", c("--expose-gc", "--stack-size=65500",
                       file.path(here, "peers.js"), "files", list_file, reps,
                       budget), stdout = TRUE)
  get <- function(name) {
    as.numeric(strsplit(grep(paste0("^", name, " "), res, value = TRUE), " ")[[1]][-1])
  }
  parse <- get("parse")
  replay <- get("replay")
  write <- get("stringify")
  list(parse = structure(parse[[1]], runs = parse[[3]]),
       replay = structure(replay[[1]], runs = replay[[4]]), moves = replay[[3]],
       stringify = structure(write[[1]], runs = write[[3]]))
}

# The share of native time in a call: Rprof samples the R call stack every
# 5 ms; a sample whose innermost frame is .Call is time in ishikor's compiled
# code (and anything that code calls); every other sample (R code, and R's
# own builtins such as gregexpr, substring or data.frame) is time outside it.
# Rprof costs a little time of its own but samples both sides alike.
native_share <- function(f) {
  prof <- tempfile("rprof", tmpdir = out)
  on.exit(unlink(prof))
  invisible(gc(verbose = FALSE))
  utils::Rprof(prof, interval = 0.005, line.profiling = FALSE)
  f()
  utils::Rprof(NULL)
  samples <- readLines(prof)[-1L]
  top <- sub('^"([^"]*)".*$', "\\1", samples)
  c(share = mean(top == ".Call"), samples = length(samples))
}

# Everything measured on one list of files. `check` is TRUE for the
# generated collection: every file must then read, and GNU Go's final
# stones are compared with position()'s board as a side effect of the
# warm-up run.
measure_set <- function(name, files, list_file, gi, profile_files = files,
                        check = FALSE) {
  step("(", name, ") ", length(files), " files, ",
      format(sum(file.size(files)), big.mark = ","), " bytes")
  M <- list(files = length(files), bytes = sum(file.size(files)))
  step("  the peers: @sabaki/sgf, @sabaki/go-board")
  peers <- peers_run(list_file)
  M[c("parse", "replay", "stringify")] <- peers[c("parse", "replay", "stringify")]
  step("  @sabaki/sgf parses every file, @sabaki/go-board replays every main ",
      "line: ", format(peers$moves, big.mark = ","), " moves")
  step("  GNU Go")
  gnu <- gnugo_run(list_file, reps, budget)
  M$gnugo <- gnu$seconds
  step("  ishikor: position(read_sgf(f)) per file")
  kept <- new.env()
  # The warm-up run keeps every board for the comparison with GNU Go: one
  # list element assigned per file, next to milliseconds of reading.
  keep_boards <- function() {
    b <- vector("list", length(files))
    for (i in seq_along(files)) {
      b[[i]] <- tryCatch(position(read_sgf(files[[i]]))$board, error = function(e) {
        stop(files[[i]], ": ", conditionMessage(e), call. = FALSE)
      })
    }
    kept$boards <- b
  }
  M$position <- measure(function() for (f in files) position(read_sgf(f)),
                        budget, warmup = if (check) keep_boards else NULL)
  if (check) {
    M$mismatch <- gnugo_mismatches(files, kept$boards, gnu$stones)
    kept$boards <- NULL
  }
  step("  ishikor: read_sgf(files), ", gi$label)
  M$read <- measure(function() read_sgf(files), budget)
  M$info <- measure(function() gi$call(files), budget)
  if (ishikor_has("moves")) {
    step("  ishikor: moves(files)")
    moves_fun <- ishikor_fun("moves")
    # The warm-up run keeps its table, for its size.
    M$moves <- measure(function() moves_fun(files), budget,
                       warmup = function() kept$moves <- moves_fun(files))
    M$moves_bytes <- as.numeric(utils::object.size(kept$moves))
    M$moves_rows <- nrow(kept$moves)
  }
  if (ishikor_has("write_sgf")) {
    step("  ishikor: write_sgf() of the games read")
    games <- suppressWarnings(read_sgf(files, progress = FALSE))
    M$write <- measure(function() write_sgf(games), budget)
    rm(games)
  }
  if (ishikor_has("boards")) {
    step("  ishikor: boards(files)")
    boards_fun <- ishikor_fun("boards")
    # Games of several board sizes give one array per size.
    M$boards <- measure(function() boards_fun(files), budget)
  }
  step("  ishikor: Rprof of position(read_sgf(f)) over ",
       length(profile_files), " files")
  M$profile_files <- length(profile_files)
  M$native <- native_share(function() for (f in profile_files) position(read_sgf(f)))
  M
}

collection_measures <- function() {
  C <- list()
  generated <- readLines(file.path(out, "list-collection"))
  gi <- game_info_of_files(generated[1:2])
  C$gi_label <- gi$label

  # (f): the corpus records that every side reads.
  replayed <- readLines(file.path(out, "list-replayed"))
  gnu <- gnugo_run(file.path(out, "list-replayed"), 1L, 0)
  boards <- lapply(replayed, function(f) {
    tryCatch(position(read_sgf(f))$board, error = function(e) NULL)
  })
  read <- !vapply(boards, is.null, NA)
  every <- gnu$stones$ok & read
  C$corpus_counts <- c(all = length(readLines(file.path(out, "list-corpus"))),
                       parsed = length(readLines(file.path(out, "list-parsed"))),
                       replayed = length(replayed), gnugo = sum(gnu$stones$ok),
                       ishikor = sum(read), every = sum(every))
  corpus_set <- replayed[every]
  C$corpus_mismatch <- gnugo_mismatches(corpus_set, boards[every],
                                        gnu$stones[every, , drop = FALSE])
  writeLines(corpus_set, file.path(out, "list-every"))
  n <- C$corpus_counts
  step("(f) corpus: ", n[["all"]], " records; @sabaki/sgf parses ", n[["parsed"]],
      ", @sabaki/go-board replays ", n[["replayed"]], " of them; of those GNU Go ",
      "loads ", n[["gnugo"]], ", position(read_sgf(f)) reads ", n[["ishikor"]],
      "; every side reads ", n[["every"]])

  C$e <- measure_set("e", generated, file.path(out, "list-collection"), gi,
                     profile_files = generated[seq(1L, length(generated), by = 10L)],
                     check = TRUE)
  C$f <- measure_set("f", corpus_set, file.path(out, "list-every"), gi)

  step("peak resident memory of read_sgf() (child processes, /usr/bin/time -v)")
  C$mem_empty <- stats::median(vapply(1:3, function(i) peak_kb("empty"), 0))
  C$mem_read_sgf <- stats::median(vapply(1:3, function(i) peak_kb("read_sgf"), 0))

  step("GNU Go's final stones against position()'s board: (e) ",
      length(C$e$mismatch), " of ", C$e$files, " records differ; (f) ",
      length(C$corpus_mismatch), " of ", length(corpus_set), " differ",
      if (length(C$corpus_mismatch)) {
        in_corpus <- substring(C$corpus_mismatch, nchar(corpus) + 2L)
        paste0(" (", paste(in_corpus, collapse = ", "), ")")
      })
  if (length(C$e$mismatch)) {
    say("  generated records that differ: ",
        paste(utils::head(basename(C$e$mismatch), 20), collapse = ", "))
  }
  C
}

# The rows of these figures in the one table; answers the notes on figures
# timed fewer than REPS times.
collection_rows <- function(C) {
  fps <- function(n, secs) f1(n / secs)
  slow_runs <- character()
  # A speed in files/s against the peer's (or the sequential run's): ratio
  # their time over ours, "-" where ishikor has no such function yet.
  speed <- function(figure, n, mine, theirs, at_least = NA) {
    target <- if (is.na(at_least)) "-" else paste(">=", at_least)
    peer <- if (is.null(theirs)) "-" else fps(n, theirs)
    if (is.null(mine) || is.null(theirs)) return(row(figure, "-", peer, NA, target, NA))
    r <- theirs / mine
    row(figure, fps(n, mine), peer, r, target, if (is.na(at_least)) NA else r >= at_least)
    if (min(attr(mine, "runs"), attr(theirs, "runs")) < reps) {
      slow_runs <<- c(slow_runs, sprintf("%s: ishikor %d, peer %d", figure,
                                         attr(mine, "runs"), attr(theirs, "runs")))
    }
  }
  sets <- c(e = "(e)", f = "(f)")
  peers <- c(replay = "@sabaki/sgf + go-board", parse = "@sabaki/sgf parse",
             stringify = "@sabaki/sgf stringify",
             gnugo = "GNU Go loadsgf")
  # The speed figures: label, ishikor's figure, the peer's, target.
  speeds <- list(
    list("position(read_sgf(f)) per file", "position", "replay", 10),
    list("position(read_sgf(f)) per file", "position", "gnugo", 5),
    list("read_sgf(files)", "read", "parse", 5),
    list(C$gi_label, "info", "parse", 10),
    list("moves(files)", "moves", "replay", 5),
    list("boards(files)", "boards", "replay", NA),
    list("write_sgf(games read from files)", "write", "stringify", 5))
  for (f in speeds) {
    for (s in names(sets)) {
      M <- C[[s]]
      speed(sprintf("%s %s vs %s, files/s", f[[1]], sets[[s]], peers[[f[[3]]]]),
            M$files, M[[f[[2]]]], M[[f[[3]]]], f[[4]])
    }
  }
  for (s in names(sets)) {
    M <- C[[s]]
    r <- M$native[["share"]]
    row(sprintf("native share of position(read_sgf(f)) %s, %s files, Rprof samples",
                sets[[s]], format(M$profile_files, big.mark = ",")),
        sprintf("%.1f%%", 100 * r), format(M$native[["samples"]]), r, ">= 0.50",
        r >= 0.50)
  }
  for (s in names(sets)) {
    M <- C[[s]]
    fig <- paste0("moves(files) ", sets[[s]], ", bytes per move (object.size / rows)")
    if (is.null(M$moves_rows)) {
      row(fig, "-", "-", NA, "<= 36", NA)
    } else {
      r <- M$moves_bytes / M$moves_rows
      row(fig, f1(M$moves_bytes / 1e6), format(M$moves_rows, big.mark = ","), r,
          "<= 36", r <= 36)
    }
  }
  above <- (C$mem_read_sgf - C$mem_empty) * 1024
  r <- above / big_bytes
  row("peak RSS, read_sgf() of (b) above R with ishikor loaded vs text, MB",
      f1(above / 1e6), f1(big_bytes / 1e6), r, "<= 5", r <= 5)
  slow_runs
}
