# Searching a collection: game_index(), board_pattern(), find_pattern()
# against the reference model of tests/models/pattern.R, continuations()
# and duplicate_games().

sgf_file <- function(texts) {
  path <- tempfile(fileext = ".sgf")
  writeLines(paste(texts, collapse = "\n"), path)
  path
}

# find_pattern()'s hits in the model's columns (games by their place in the
# collection; the colour and point of the continuation as text).
hit_columns <- function(hits, games) {
  key <- paste(vapply(games, `[[`, "", "file"), vapply(games, `[[`, 0L, "game"))
  data.frame(game = match(paste(hits$file, hits$game), key), move = hits$move,
             swapped = hits$swapped, symmetry = hits$symmetry, x = hits$x, y = hits$y,
             next_move = hits$next_move, next_color = as.character(hits$next_color),
             next_point = as.character(hits$next_point), next_x = hits$next_x,
             next_y = hits$next_y)
}

expect_model_hits <- function(index, games, rows, where, colors) {
  got <- hit_columns(find_pattern(index, board_pattern(rows, where), colors), games)
  want <- model_find_pattern(games, rows, where, colors)
  expect_equal(got, want, ignore_attr = TRUE,
               info = paste(where, colors, paste(rows, collapse = "/")))
  nrow(want)
}

# Random legal games on boards of several sizes: captures, handicap setup,
# setup in the middle of the line, passes.
generated <- local({
  set.seed(20261225)
  texts <- c(pattern_random_game(5, 45, setup = 1L, midsetup = TRUE),
             pattern_random_game(7, 70, passes = 0.1),
             pattern_random_game(9, 90, setup = 2L),
             pattern_random_game(6, 50, midsetup = TRUE, passes = 0.15),
             pattern_random_game(7, 40, setup = 3L),
             pattern_random_game(13, 60), pattern_random_game(35, 40, setup = 2L))
  sgf_file(texts)
})

test_that("find_pattern() agrees with the model on random patterns of every kind", {
  games <- read_sgf(generated)
  index <- game_index(generated)
  set.seed(7)
  total <- 0L
  for (trial in 1:48) {
    where <- c("corner", "side", "center", "board")[(trial - 1L) %% 4L + 1L]
    colors <- if (trial %% 8L < 4L) "both" else "fixed"
    g <- games[[sample(length(games), 1)]]
    b <- boards(g, move = sample(0:30, 1))[, , 1]
    p <- model_random_pattern(b, where, wild = stats::runif(1, 0, 0.6))
    if (is.null(p)) next
    total <- total + expect_model_hits(index, games, p$rows, p$where, colors)
  }
  expect_gt(total, 500L)
})

test_that("symmetric, stone-free, oversized and whole-board patterns agree with the model", {
  games <- read_sgf(generated)
  index <- game_index(generated)
  cases <- list(
    list(".", "corner"), list("X", "center"), list(c("*X*", "X.X", "*X*"), "center"),
    list(c("...", "..."), "side"), list(c("xo", "ox"), "corner"),
    list(c("X.", ".O"), "corner"), list(strrep(".", 8), "side"),
    list(rep(strrep("*", 6), 6), "board"), list(rep(strrep("x", 7), 7), "board"),
    list(rep(strrep(".", 10), 3), "corner"), list(c("O*", "*X"), "center"))
  for (case in cases) {
    for (colors in c("both", "fixed")) expect_model_hits(index, games, case[[1]], case[[2]], colors)
  }
  # One hit per placement: the empty corner point, four corners at move 0.
  hits <- find_pattern(index, board_pattern(".", "corner"))
  first <- hits[hits$move == 0L & hits$game == 2L, ]
  expect_equal(nrow(first), 4L)
  expect_false(any(first$swapped))
  # A whole-board pattern matches only games of its size.
  hits <- find_pattern(index, board_pattern(rep(strrep("*", 9), 9), "board"))
  expect_equal(unique(hits$game), 3L)
  expect_equal(hits$move, 0L)
})

# A 9x9 game whose board changes at the edges of the index's windows of 32
# positions: a stone at move 31, captures at moves 32 (the first move of a
# window), 63 and 64, the rest passes; and long random games with many
# captures, over several windows.
window_edges <- local({
  played <- c("1" = "aa", "2" = "ba", "31" = "ee", "32" = "ab", "33" = "ii", "34" = "hi",
              "36" = "ai", "37" = "bi", "63" = "ah", "64" = "ih", "65" = "ce")
  points <- rep("", 66)
  points[as.integer(names(played))] <- played
  colors <- rep(c("B", "W"), length.out = 66)
  set.seed(31)
  sgf_file(c(paste0("(;SZ[9]", paste0(";", colors, "[", points, "]", collapse = ""), ")"),
             pattern_random_game(5, 130, passes = 0.02), pattern_random_game(9, 160, setup = 2L)))
})

test_that("patterns arising at the edges of windows, by captures and in long games, agree with the model", {
  games <- read_sgf(window_edges)
  index <- game_index(window_edges)
  b <- boards(games[[1]], move = c(31L, 32L, 33L, 63L, 64L))
  whole <- function(m) apply(matrix(c(".", "X", "O")[m + 1L], nrow(m)), 1L, paste, collapse = "")
  cases <- list(list(".", "corner"), list("X", "corner"), list("O", "corner"),
                list(c(".O", "O."), "corner"), list(c("*O", "O*"), "corner"), list("X", "center"),
                list(c("...", ".X.", "..."), "center"), list("O", "side"), list(c("x.", "o."), "side"),
                list(whole(b[, , 2]), "board"), list(whole(b[, , 4]), "board"),
                list(whole(t(b[, , 5])), "board"), list(whole(3L - b[, , 3] - 3L * (b[, , 3] == 0L)), "board"))
  for (case in cases) {
    for (colors in c("both", "fixed")) expect_model_hits(index, games, case[[1]], case[[2]], colors)
  }
  # The capture at move 32 empties the corner: its empty point arises then.
  hits <- find_pattern(index, board_pattern(".", "corner"), "fixed")
  expect_true(32L %in% hits$move[hits$game == 1L & hits$x == 1L & hits$y == 1L])
  set.seed(5)
  total <- 0L
  for (trial in 1:24) {
    where <- c("corner", "side", "center", "board")[(trial - 1L) %% 4L + 1L]
    g <- sample(2:3, 1)
    mv <- sample(0:(if (g == 2L) 130L else 160L), 1)
    p <- model_random_pattern(boards(games[[g]], move = mv)[, , 1], where,
                              wild = if (trial %% 3L == 0L) 0 else stats::runif(1, 0, 0.4))
    total <- total + expect_model_hits(index, games, p$rows, p$where, "both")
  }
  expect_gt(total, 24L)
})

# Nine 9x9 games of 12 to 160 moves (one window to six; groups of one
# window to four), and the same repeated 36 times: enough games of one size
# that a query whose game filter keeps nearly every game stops looking at
# the bit boards and tests the groups and windows alone.
many_games <- local({
  set.seed(43)
  texts <- c(pattern_random_game(9, 12), pattern_random_game(9, 30), pattern_random_game(9, 140),
             pattern_random_game(9, 75), pattern_random_game(9, 130, passes = 0.02),
             pattern_random_game(9, 100, setup = 2L), pattern_random_game(9, 45),
             pattern_random_game(9, 160, passes = 0.02), pattern_random_game(9, 60))
  list(one = sgf_file(texts), many = sgf_file(rep(texts, 36)))
})

test_that("an index of many games of one size gives the hits of its games indexed alone", {
  games <- read_sgf(many_games$one)
  one <- game_index(games)
  many <- game_index(many_games$many)
  set.seed(17)
  cases <- list(list(c("X.", ".."), "center"), list(c("..", ".O"), "center"),
                list(c("...", ".X.", "..O"), "center"), list(c("*.*", "..X"), "side"),
                list(c("X.", "*."), "corner"))
  for (trial in 1:6) {
    where <- c("center", "side", "center")[(trial - 1L) %% 3L + 1L]
    b <- boards(games[[sample(c(3:6, 8:9), 1)]], move = sample(5:60, 1))[, , 1]
    p <- model_random_pattern(b, where, wild = if (trial %% 2L) 0 else 0.3, w = sample(2:4, 1),
                              h = sample(2:4, 1))
    cases[[length(cases) + 1L]] <- list(p$rows, p$where)
  }
  total <- 0L
  for (case in cases) {
    total <- total + expect_model_hits(one, games, case[[1]], case[[2]], "both")
    p <- board_pattern(case[[1]], case[[2]])
    alone <- find_pattern(one, p)
    want <- alone[rep(seq_len(nrow(alone)), 36), setdiff(names(alone), "file")]
    want$game <- want$game + 9L * rep(0:35, each = nrow(alone))
    want <- want[order(want$game), ]
    got <- find_pattern(many, p)
    expect_equal(got[setdiff(names(got), "file")], want, ignore_attr = TRUE,
                 info = paste(case[[2]], paste(case[[1]], collapse = "/")))
  }
  expect_gt(total, 100L)
})

test_that("boards whose lines fill the replay's words whole agree with the model", {
  # The replay packs as many lines of the board as fit in 64 bits: on 8, 16
  # and 32 lines, patterns as tall as that fill the words to the last bit.
  set.seed(11)
  path <- sgf_file(c(pattern_random_game(8, 50), pattern_random_game(16, 110, setup = 2L),
                     pattern_random_game(32, 90)))
  games <- read_sgf(path)
  index <- game_index(path)
  cases <- list(list(1L, "board", NULL, NULL), list(1L, "corner", 3L, 8L), list(2L, "center", 3L, 4L),
                list(2L, "corner", 5L, 4L), list(2L, "side", 4L, 6L), list(3L, "center", 2L, 2L),
                list(3L, "side", 3L, 5L))
  total <- 0L
  for (case in cases) {
    g <- games[[case[[1]]]]
    b <- boards(g, move = sample(20:45, 1))[, , 1]
    for (wild in c(0, 0.3)) {
      p <- model_random_pattern(b, case[[2]], wild = wild, w = case[[3]], h = case[[4]])
      for (colors in c("both", "fixed")) total <- total + expect_model_hits(index, games, p$rows, p$where, colors)
    }
  }
  expect_gt(total, 20L)
})

test_that("a window replayed after one passed over starts from the matches of the position before it", {
  # The empty corner A1 matches from position 0 to 31 and again from 65 on:
  # the other corners are taken in the first moves and A1 from 32 to 64, so
  # that the second window (positions 32 to 63) has no empty corner and is
  # passed over. A1 matched at 31 must not hide its hit at 65.
  moves <- c("B[ii]", "W[ia]", "B[ai]", "W[]", "B[ab]", rep(c("W[]", "B[]"), 13), "W[aa]",
             rep(c("B[]", "W[]"), 16), "B[ba]", "W[]")
  path <- sgf_file(c(paste0("(;GM[1]FF[4]SZ[9]", paste0(";", moves, collapse = ""), ")"), "(;SZ[9];B[ee])"))
  games <- read_sgf(path)
  index <- game_index(path)
  for (colors in c("both", "fixed")) expect_model_hits(index, games, ".", "corner", colors)
  hits <- find_pattern(index, board_pattern(".", "corner"))
  expect_equal(hits$move[hits$game == 1L & hits$x == 1L & hits$y == 1L], c(0L, 65L))
})

test_that("a query on several threads gives the hits and the faults of one thread", {
  # 1,296 games: blocks of games taken in turn by the threads.
  many <- game_index(many_games$many)
  big <- c(many, many, many, many)
  on <- function(threads, p, colors = "both") {
    old <- options(ishikor.threads = threads)
    on.exit(options(old))
    find_pattern(big, p, colors = colors)
  }
  games <- read_sgf(many_games$one)
  set.seed(29)
  for (trial in 1:6) {
    where <- c("center", "side", "corner")[(trial - 1L) %% 3L + 1L]
    b <- boards(games[[sample(c(3:6, 8:9), 1)]], move = sample(5:60, 1))[, , 1]
    p <- model_random_pattern(b, where, wild = if (trial %% 2L) 0 else 0.3, w = sample(2:4, 1),
                              h = sample(2:4, 1))
    p <- board_pattern(p$rows, p$where)
    colors <- if (trial %% 2L) "both" else "fixed"
    one <- on(1L, p, colors)
    expect_gt(nrow(one), 0L)
    for (threads in c(2L, 5L)) expect_identical(on(threads, p, colors), one)
  }
  # A damaged stream in two games: the first of them is named, as on one
  # thread, whichever thread finds the other first.
  starts <- cumsum(c(0L, big$count))
  bad <- big
  for (g in c(1100L, 700L)) bad$changes[starts[g] + 2L] <- bitwXor(bad$changes[starts[g] + 2L], 64L)
  stone_free <- board_pattern(c("..", ".."), "center")
  for (threads in c(1L, 4L)) {
    options(ishikor.threads = threads)
    expect_error(find_pattern(bad, stone_free), "change stream of game 700 ", class = "ishikor_argument_error")
  }
  options(ishikor.threads = NULL)
  options(ishikor.threads = 0)
  expect_error(find_pattern(big, stone_free), "ishikor.threads", class = "ishikor_argument_error")
  options(ishikor.threads = NULL)
})

test_that("a query of over a million hits fills its columns alike on any number of threads", {
  # 64 copies of the 324 games: each hit of the games indexed alone, 64
  # times, in a table of columns big enough to be mapped apart and filled
  # in spans of several stretches of rows, the spans of blocks of hits cut
  # anywhere, on the threads (a game table's column of text on the calling
  # one).
  many <- game_index(many_games$many)
  huge <- do.call(c, rep(list(many), 64))
  on <- function(index, threads, p, colors) {
    old <- options(ishikor.threads = threads)
    on.exit(options(old))
    find_pattern(index, p, colors = colors)
  }
  columns <- function(hits) {
    hits <- as.list(hits)
    attributes(hits) <- list(names = names(hits))
    hits
  }
  for (case in list(list(c("*.*"), "center", "both"), list(c("*.", ".*"), "center", "fixed"))) {
    p <- board_pattern(case[[1]], case[[2]])
    alone <- columns(on(many, 1L, p, case[[3]]))
    want <- lapply(alone, function(column) if (is.null(column)) NULL else rep(column, 64))
    for (threads in c(1L, 3L, 8L)) {
      got <- on(huge, threads, p, case[[3]])
      expect_gt(nrow(got), 1500000L)
      expect_identical(columns(got), want, info = paste(threads, "threads,", case[[1]][1]))
    }
    # A game table whose files are text rather than a factor.
    text <- huge
    text$games$file <- as.character(text$games$file)
    want$file <- as.character(want$file)
    for (threads in c(1L, 3L)) expect_identical(columns(on(text, threads, p, case[[3]])), want)
  }
  # Such columns are freed by the library's own code: a table that outlives
  # the library's unloading is freed without a crash (the library stays).
  script <- tempfile(fileext = ".R")
  on.exit(unlink(script), add = TRUE)
  writeLines(c(sprintf(".libPaths(%s)", paste(deparse(.libPaths()), collapse = "")),
               "suppressPackageStartupMessages(library(ishikor))",
               sprintf("index <- game_index(%s)", deparse(many_games$many)),
               "hits <- find_pattern(do.call(c, rep(list(index), 16)), board_pattern('*.*', 'center'))",
               "cat(nrow(hits) > 300000, '\\n')",
               "dyn.unload(getLoadedDLLs()[['ishikor']][['path']])",
               "rm(hits); invisible(gc()); invisible(gc())",
               "cat('freed\\n')"), script)
  said <- suppressWarnings(system2(file.path(R.home("bin"), "Rscript"), script,
                                   stdout = TRUE, stderr = TRUE))
  expect_identical(trimws(said), c("TRUE", "freed"))
})

# Games of one size in a row, then one of another size and the first size
# again: the replay keeps its tables from game to game while the size and
# the candidates stay, and replays every placement where most are
# candidates.
same_size <- local({
  set.seed(41)
  sgf_file(c(vapply(1:6, function(i) pattern_random_game(9, 60, passes = 0), ""),
             pattern_random_game(7, 40), pattern_random_game(9, 70, setup = 2L)))
})

test_that("games of one size in a row agree with the model, with many candidates or few", {
  games <- read_sgf(same_size)
  index <- game_index(same_size)
  cases <- list(list(c("*o*", "*X*", "***"), "center"), list(c("x*", "*O"), "corner"),
                list(c("*.*", "oXo"), "side"), list(c("XO", "*."), "center"),
                list(c("*x*", "x.x", "***"), "center"), list(c("X.O", ".X."), "center"))
  total <- 0L
  for (case in cases) {
    for (colors in c("both", "fixed")) {
      total <- total + expect_model_hits(index, games, case[[1]], case[[2]], colors)
    }
  }
  set.seed(8)
  for (trial in 1:12) {
    where <- c("corner", "side", "center")[(trial - 1L) %% 3L + 1L]
    b <- boards(games[[sample(length(games), 1)]], move = sample(10:40, 1))[, , 1]
    p <- model_random_pattern(b, where, wild = stats::runif(1, 0.2, 0.7))
    if (!is.null(p)) total <- total + expect_model_hits(index, games, p$rows, p$where, "both")
  }
  expect_gt(total, 1000L)
  # No hit: every column keeps its type.
  none <- find_pattern(index, board_pattern(rep("XXXXXXXXX", 9), "board"))
  expect_identical(nrow(none), 0L)
  expect_identical(vapply(unclass(none), typeof, ""),
                   vapply(unclass(find_pattern(index, board_pattern("X", "corner"))), typeof, ""))
})

test_that("whole boards without wildcards are found by their key, on boards above 32 lines too", {
  games <- read_sgf(generated)
  index <- game_index(generated)
  whole <- function(m) apply(matrix(c(".", "X", "O")[m + 1L], nrow(m)), 1L, paste, collapse = "")
  set.seed(3)
  for (g in c(1L, 2L, 4L, 7L)) {
    n <- nrow(moves(games[[g]]))
    for (mv in unique(c(0L, n, sample(n, 2)))) {
      b <- boards(games[[g]], move = mv)[, , 1]
      turned <- t(b)[, rev(seq_len(nrow(b)))]
      reversed <- ifelse(b == 0L, 0L, 3L - b)
      for (m in list(b, turned, reversed)) {
        for (colors in c("both", "fixed")) expect_model_hits(index, games, whole(m), "board", colors)
      }
    }
  }
  # Patterns of the large board that are not whole boards.
  big <- games[7]
  one <- game_index(big)
  b <- boards(big[[1]], move = 30L)[, , 1]
  for (case in list(list(b[3:6, 30:34], "center"), list(b[1:4, 28:34], "side"),
                    list(b[1:7, 1:7], "corner"), list(b[, 35:1], "board"))) {
    rows <- whole(case[[1]])
    expect_model_hits(one, big, rows, case[[2]], "both")
    expect_gt(nrow(find_pattern(one, board_pattern(rows, case[[2]]))), 0L)
  }
})

test_that("find_pattern() agrees with the model on games of the corpus", {
  files <- list_corpus(test_path())
  skip_if(length(files) == 0L, "no corpus")
  files <- files[unique(round(seq(1, length(files), length.out = 12)))]
  games <- suppressWarnings(read_sgf(files))
  ok <- vapply(games, function(g) {
    !inherits(tryCatch(boards(g, move = 0L), error = function(e) e), "error") &&
      !inherits(tryCatch(position(g), error = function(e) e), "error")
  }, NA)
  games <- games[ok][seq_len(min(6L, sum(ok)))]
  index <- game_index(games)
  set.seed(11)
  for (where in c("corner", "side", "center", "board", "corner", "side")) {
    g <- games[[sample(length(games), 1)]]
    b <- boards(g, move = sample(10:60, 1))[, , 1]
    p <- model_random_pattern(b, where, wild = 0.2, w = if (where == "center") 3L)
    expect_model_hits(index, games, p$rows, p$where, "both")
  }
})

test_that("hits name the node and the game's date and winner, and arise again after a capture", {
  # 5x5: black's corner stone at A5 is captured by white's move 6; black
  # takes the corner back at move 11, capturing B5.
  text <- paste0("(;SZ[5]DT[2019-05-01]RE[W+R]AB[ee];B[aa];W[ba];B[cc];W[];B[dd];C[note]",
                 ";W[ab];B[ca];W[ed];B[bb];W[];B[aa])")
  path <- sgf_file(text)
  hits <- find_pattern(path, board_pattern("X", "corner"), "fixed")
  top_left <- hits[hits$x == 1L & hits$y == 1L, ]
  expect_equal(top_left$move, c(1L, 11L))
  expect_equal(top_left$node, c(2L, 13L))
  expect_equal(hits$move[hits$x == 5L & hits$y == 5L], 0L)
  expect_equal(hits$date[1], as.Date("2019-05-01"))
  expect_equal(unique(as.character(hits$winner)), "W")
  # The empty corner arises at move 0 and again at the capture.
  empty <- find_pattern(path, board_pattern(".", "corner"), "fixed")
  top_left <- empty[empty$x == 1L & empty$y == 1L, ]
  expect_equal(top_left$move, c(0L, 6L))
  expect_equal(top_left$next_move, c(1L, 11L))
  expect_equal(as.character(top_left$next_point), c("A5", "A5"))
  expect_equal(empty$move[empty$x == 5L & empty$y == 1L], 0L)
  expect_true(is.na(empty$next_move[empty$x == 5L & empty$y == 1L]))
})

test_that("the colour and point of a continuation are factors with the levels of moves() over the index's games", {
  # Boards of 5 to 13 lines and one of 35: both namings of points. The
  # whole 9x9 board hits one game only; the levels are those of every game.
  index <- game_index(generated)
  want <- levels(moves(generated)$point)
  for (p in list(board_pattern(c("*.", ".*"), "center"), board_pattern(rep(strrep("*", 9), 9), "board"),
                 board_pattern(rep("XXXXXXXXX", 9), "board"))) {
    hits <- find_pattern(index, p)
    expect_s3_class(hits$next_color, "factor")
    expect_identical(levels(hits$next_color), c("B", "W"))
    expect_identical(levels(hits$next_point), want)
    expect_identical(is.na(hits$next_point), is.na(hits$next_move))
    expect_identical(is.na(hits$next_color), is.na(hits$next_move))
    if (p$where == "center") expect_true(anyNA(hits$next_move) && !all(is.na(hits$next_move)))
  }
  # Indexes of one size, and of two sizes joined.
  games <- read_sgf(generated)
  small <- game_index(games[2])
  large <- game_index(games[7])
  for (case in list(list(small, games[2]), list(c(small, large), games[c(2, 7)]),
                    list(c(large, small), games[c(7, 2)]))) {
    hits <- find_pattern(case[[1]], board_pattern("X", "corner"))
    expect_identical(levels(hits$next_point), levels(moves(case[[2]])$point))
  }
})

test_that("an index gives the same hits saved and read back, joined, and on a parallel plan", {
  p <- board_pattern(c("x*", "*o"), "corner")
  index <- game_index(generated)
  want <- find_pattern(index, p)
  saved <- tempfile(fileext = ".rds")
  saveRDS(index, saved)
  expect_equal(find_pattern(readRDS(saved), p), want)
  expect_equal(find_pattern(generated, p), want)
  files <- vapply(1:2, function(k) sgf_file(readLines(generated)), "")
  joined <- c(game_index(files[1]), game_index(files[2]))
  both <- game_index(files)
  expect_equal(unclass(joined)[names(unclass(both))], unclass(both), ignore_attr = TRUE)
  expect_equal(find_pattern(joined, p), find_pattern(both, p))
  old <- future::plan(future::multisession, workers = 2)
  on.exit(future::plan(old), add = TRUE)
  parallel <- game_index(rep(files, 3))
  future::plan(future::sequential)
  expect_equal(unclass(parallel), unclass(game_index(rep(files, 3))))
  expect_equal(find_pattern(parallel, p)$move, rep(want$move, 6))
})

test_that("an index's game table is game_info()'s, and its keys are sorted pairs, once each, joined alike", {
  # Games whose stones never touch (no capture, no illegal move), with
  # passes that repeat a position, and facts that chunks share and do not.
  set.seed(77)
  spots <- as.matrix(expand.grid(x = c(1, 3, 5, 7, 9), y = c(1, 3, 5, 7, 9)))
  game <- function(k) {
    at <- spots[sample(nrow(spots), sample(2:9, 1)), , drop = FALSE]
    moves <- paste0(";", c("B", "W"), "[", letters[at[, 1]], letters[at[, 2]], "]")
    pass <- runif(length(moves)) < 0.25
    moves[pass] <- sub("\\[..\\]", "[]", moves[pass])
    # Setup (a rectangle too) and variations on points no move takes.
    if (k %% 3 == 0) moves <- c("AB[bb:bd]AW[dh]", moves)
    if (k %% 4 == 0) moves <- c(moves, "(;B[hh])(;W[hh];B[fh])")
    sprintf("(;SZ[9]PB[%s]BR[%s]PW[player %d]RE[%s]DT[%s]PC[%s]%s)",
            sample(c("Lee Sedol", "\u672c\u56e0\u574a\u79c0\u7b56", "alice"), 1),
            sample(c("9d", "3k", "1p", "\u521d\u6bb5", ""), 1), k,
            sample(c("B+R", "W+3.5", "0", "Void", "W+T"), 1),
            sample(c("2001-02-03", "1999", "2010-05-01,02"), 1), sample(c("KGS", k), 1),
            paste(moves, collapse = ""))
  }
  files <- vapply(1:80, function(k) sgf_file(game(k)), "")
  many <- sgf_file(vapply(81:380, game, ""))
  index <- game_index(files)
  expect_identical(index$games, structure(game_info(files), failures = NULL, notes = NULL))
  expect_true(all(c(0L, 4L) %in% index$games$setup) && any(index$games$variations == 1L))
  # Keys sorted as unsigned numbers.
  key <- index$key + ifelse(index$key < 0L, 2^32, 0)
  pair <- paste(index$key, index$key_game)
  expect_identical(order(key, index$key_game), seq_along(key))
  expect_false(anyDuplicated(pair) > 0L)
  expect_true(all(table(index$key_game) <= index$indexed + 1L))
  # Joined, the games of the keys are not in order (games past 256 too).
  parts <- c("games", "key", "key_game", "check_keys", "checksum", "changes", "count")
  joined <- c(game_index(many), index)
  expect_identical(unclass(joined)[parts], unclass(game_index(c(many, files)))[parts])
  # Made from the streams on one thread or several (tasks of 64 games).
  on_threads <- function(n, expr) {
    old <- options(ishikor.threads = n)
    on.exit(options(old))
    expr
  }
  alone <- on_threads(1L, game_index(c(many, files)))
  expect_identical(unclass(on_threads(3L, game_index(c(many, files)))), unclass(alone))
  expect_identical(unclass(game_index(c(many, files))), unclass(alone))
  old <- future::plan(future::multisession, workers = 2)
  on.exit(future::plan(old), add = TRUE)
  expect_identical(unclass(game_index(files)), unclass(index))
  expect_identical(unclass(game_index(c(many, files))), unclass(alone))
})

test_that("the keys of positions are sorted beside their games as unsigned numbers, each pair once; parts join", {
  set.seed(5)
  key <- function(n) as.integer(sample(c(-2147483647L, -1L, 0L, 1L, 2147483647L,
                                         sample.int(.Machine$integer.max, 50)), n, TRUE))
  in_order <- sort(sample.int(400, 3000, TRUE)) - 1L
  cases <- list(
    list(integer(), integer()), list(7L, 0L), list(rep(-5L, 4), c(2L, 0L, 2L, 1L)),
    list(key(3000), in_order),                                # a fresh index
    list(key(3000), sample(in_order)),                        # games out of order
    list(key(3000), sample(c(0L, 255L, 256L, 65536L, 16777216L, 2147483647L), 3000, TRUE)),
    list(rep(c(3L, -3L), 5000), rep(0:1, each = 5000)),      # blocks of checksums
    # Enough pairs to be sorted on threads: keys of every top byte and
    # runs of one top byte, repeated pairs, games in order and not.
    list(key(200000), sort(sample.int(5000, 200000, TRUE)) - 1L),
    list(c(key(90000), rep(0x01020304L, 30000), rep(-0x01020304L, 30000)),
         sort(sample.int(30, 150000, TRUE)) - 1L),
    list(key(150000), sample.int(100, 150000, TRUE) - 1L))
  for (case in cases) {
    k <- case[[1]]
    g <- case[[2]]
    o <- order(k + ifelse(k < 0L, 2^32, 0), g)
    keep <- o[!duplicated(paste(k, g)[o])]
    for (threads in c(1L, 4L)) {
      got <- native("index_keys", k, g, threads)
      expect_identical(got$key, k[keep])
      expect_identical(got$key_game, g[keep])
      expect_length(got$check_keys, ceiling(length(keep) / 4096))
      if (threads == 1L) first <- got else expect_identical(got, first)
    }
  }
  # The rest of an index is made only from streams that fit their games.
  index <- game_index(generated)
  streams <- list(index$games$size, index$count, index$indexed, index$changes, 2L)
  made <- do.call(native, c("index_derive", streams))
  expect_identical(made, unclass(index)[names(made)])
  misfits <- list(
    list(function(s) { s[[3]][1] <- s[[3]][1] + 1L; s }, "move count of game 1 does not match"),
    list(function(s) { s[[3]][2] <- -1L; s }, "move count of game 2 is negative"),
    list(function(s) { s[[4]] <- s[[4]][-1]; s }, "does not have the length"),
    list(function(s) { s[[2]][1] <- -2L; s }, "stream length of game 1 is negative"),
    list(function(s) { s[[1]][1] <- 53L; s }, "size of game 1 is not a board size"),
    list(function(s) { s[[1]][1] <- NA; s }, "size of game 1 is not a board size"))
  for (m in misfits) expect_match(do.call(native, c("index_derive", m[[1]](streams))), m[[2]])
  for (bad in list(list(1.5, 1L, 1L, 1L, 1L), list(1L, 1:2, 1L, 1L, 1L))) {
    expect_error(do.call(native, c("index_derive", bad)), "expecting")
  }
  # Parts of indexes joined: in order, NULL parts passed over, games counted on.
  expect_identical(native("join_parts", list(as.raw(1:2), NULL, as.raw(9)), raw(), NULL),
                   as.raw(c(1, 2, 9)))
  expect_identical(native("join_parts", list(c(0L, NA), NULL, 2:3), integer(), c(0L, 5L, 7L)),
                   c(0L, NA, 9L, 10L))
  expect_identical(native("join_parts", list(), integer(), integer()), integer())
  for (bad in list(list(list(1L, as.raw(1)), integer(), NULL), list(list(1L), 1, NULL),
                   list(list(as.raw(1)), raw(), 0L), list(list(1L), integer(), 1:2))) {
    expect_error(do.call(native, c("join_parts", bad)), "expecting")
  }
})

test_that("chunks' parts of an index made apart join to the index of all their games", {
  # 1,400 games of sizes 5 to 35 (boards paired and not), the same
  # positions in many of them, more than 65,536 keys: merged on threads.
  big <- unclass(game_index(rep(generated, 200)))
  n <- length(big$count)
  first <- cumsum(c(0L, big$count))
  chunk <- function(games, threads = 2L) {
    changes <- big$changes[unlist(lapply(games, function(g) first[g] + seq_len(big$count[g])))]
    v <- list(count = big$count[games], indexed = big$indexed[games],
              changes = if (is.null(changes)) integer() else changes)
    c(v, native("index_derive", big$games$size[games], v$count, v$indexed, v$changes, threads))
  }
  cut <- function(ends) {
    lapply(seq_along(ends), function(k) seq_len(ends[k])[seq_len(ends[k]) > c(0L, ends)[k]])
  }
  names <- setdiff(names(big), c("games", "checksum", "format", "package"))
  cuts <- list(all = list(seq_len(n)), uneven = cut(c(3L, 900L, n)),
               # empty chunks first, among the others and last
               empty = cut(c(0L, 200L, 200L, 401L, 700L, 999L, 1000L, 1200L, 1399L, n, n)),
               games = c(as.list(seq_len(37L)), list(38:n)))
  for (name in names(cuts)) {
    parts <- lapply(cuts[[name]], chunk)
    for (threads in c(1L, 4L)) {
      got <- native("index_join", parts, threads)
      expect_identical(names(got), names)
      expect_identical(got, big[names], info = paste(name, threads))
    }
  }
  expect_identical(native("index_join", list(), 2L)$key, integer())
  # Parts that are not those of derived chunks are refused.
  part <- chunk(1:3)
  for (bad in list(list(1L), list(part[-5]), list(replace(part, "key", list(1.5))),
                   list(replace(part, "check_groups", list(1L))),
                   list(replace(part, "key_game", list(1:2))), list(replace(part, "windows", list(1L))))) {
    expect_error(native("index_join", bad, 2L), "expecting")
  }
})

test_that("room made in R's heap for the vectors to come is nothing when R cannot have it", {
  expect_null(native("heap_room", 2^25))
  for (bytes in c(2^25, NA, 100)) expect_null(ishikor:::heap_room(bytes))
  # Past the limit of R's vector heap.
  old <- mem.maxVSize()
  on.exit(mem.maxVSize(old))
  mem.maxVSize(4096)
  expect_error(native("heap_room", 2^33), "vector memory")
  expect_null(ishikor:::heap_room(2^33))
  expect_error(native("heap_room", -1), "expecting")
})

test_that("game_index() lists failures and indexes a game up to its illegal move", {
  path <- sgf_file(c("(;SZ[5];B[aa];W[bb];B[aa];W[cc])", "(;SZ[x];B[aa])", "(;SZ[5];B[cc])"))
  expect_warning(index <- game_index(path), class = "ishikor_failure_warning")
  expect_equal(index$games$game, c(1L, 3L))
  expect_equal(nrow(attr(index, "failures")), 2L)
  hits <- find_pattern(index, board_pattern("O", "center"), "fixed")
  expect_equal(hits$move, 2L)
  expect_equal(index$indexed, c(2L, 1L))
})

test_that("continuations() counts cells with colours relative to the pattern", {
  # The same corner shape for black at the top left and, colours reversed,
  # for white at the bottom right; each is followed by a move at the
  # pattern's cell (2, 2) of the colour that owns the shape.
  text <- "(;SZ[9]RE[B+R];B[aa];W[ii];B[ee];W[hh];B[bb];W[gg])"
  hits <- find_pattern(sgf_file(text), board_pattern(c("X.", ".."), "corner"))
  expect_equal(sort(hits$swapped), c(FALSE, TRUE))
  cont <- continuations(hits)
  expect_equal(cont[cont$x == 2L & cont$y == 2L, c("label", "count", "black", "white",
                                                   "black_wins", "white_wins")],
               data.frame(label = "A", count = 2L, black = 2L, white = 0L, black_wins = 1L,
                          white_wins = 0L), ignore_attr = TRUE)
  expect_s3_class(continuations(hits[hits$swapped, ]), "ishikor_continuations")
  # The colours as text count alike.
  text <- hits
  text$next_color <- as.character(text$next_color)
  expect_identical(continuations(text), cont)
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  expect_silent(plot(cont, main = "corner"))
})

test_that("duplicate_games() groups games equal up to the symmetries", {
  moves <- c("cc", "gg", "cg", "gc", "ec", "ee")
  line <- function(points, comment = "") {
    colors <- rep(c("B", "W"), length.out = length(points))
    paste0("(;SZ[9]", comment, paste0(";", colors, "[", points, "]", collapse = ""), ")")
  }
  transpose <- function(p) paste0(substr(p, 2, 2), substr(p, 1, 1))
  mirror <- function(p) paste0(letters[10L - match(substr(p, 1, 1), letters)], substr(p, 2, 2))
  path <- sgf_file(c(line(moves), line(c("dd", "ff")), line(transpose(moves)),
                     line(mirror(moves), "C[same]"), line(moves[-6]), line(c("dd", "ff"))))
  dup <- duplicate_games(path)
  expect_equal(dup$game, c(1L, 3L, 4L, 2L, 6L))
  expect_equal(dup$group, c(1L, 1L, 1L, 2L, 2L))
  expect_equal(nrow(duplicate_games(sgf_file(line(moves)))), 0L)
})

test_that("board_pattern() reads rows and rectangles of positions", {
  p <- board_pattern(c("X.", "o*"), "side")
  expect_s3_class(p, "ishikor_pattern")
  expect_equal(c(p$width, p$height), c(2L, 2L))
  expect_output(print(p), "side pattern, 2 x 2")
  b <- matrix(0L, 9, 9)
  b[9, 9] <- 1L
  b[8, 9] <- 2L
  corner <- board_pattern(b, x = 7:9, y = 7:9)
  expect_equal(corner$where, "corner")
  expect_equal(corner$rows, c("X..", "O..", "..."))
  side <- board_pattern(b, x = 9, y = 3:5)
  expect_equal(side$where, "side")
  expect_equal(board_pattern(b, x = 3:4, y = 3:5)$where, "center")
  whole <- board_pattern(b)
  expect_equal(whole$where, "board")
  game <- read_sgf(sgf_file("(;SZ[9];B[ii];W[ih])"))
  expect_equal(find_pattern(game, corner)$move, 2L)
})

test_that("bad patterns and indexes are refused, naming what is wrong", {
  b <- matrix(0L, 9, 9)
  cases <- list(
    list(quote(board_pattern(c("X.", "X"), "corner")), "unequal widths"),
    list(quote(board_pattern(c("X#"), "corner")), "characters other than"),
    list(quote(board_pattern(character(), "corner")), "non-empty"),
    list(quote(board_pattern("", "corner")), "empty row"),
    list(quote(board_pattern(strrep(".", 53), "corner")), "larger than any board"),
    list(quote(board_pattern(strrep(".", 51), "side")), "larger than any board"),
    list(quote(board_pattern(c("..", ".."), "board")), NA),
    list(quote(board_pattern(c("...", "..."), "board")), "square"),
    list(quote(board_pattern("X", "middle")), "'where'"),
    list(quote(board_pattern(b, x = 0:2)), "'x' must be columns"),
    list(quote(board_pattern(b, y = 5:10)), "'y' must be rows"),
    list(quote(board_pattern(b, y = 4:6)), "two opposite edges"),
    list(quote(find_pattern(generated, "X")), "'pattern'"),
    list(quote(find_pattern(generated, board_pattern("X"), "mixed")), "'colors'"),
    list(quote(continuations(data.frame(x = 1))), "'hits'"))
  for (case in cases) {
    if (is.na(case[[2]])) {
      expect_s3_class(eval(case[[1]]), "ishikor_pattern")
    } else {
      expect_error(eval(case[[1]]), case[[2]], class = "ishikor_argument_error")
    }
  }
  index <- game_index(generated)
  p <- board_pattern("X")
  damage <- list(
    list(function(x) { x$changes[10] <- x$changes[10] + 1L; x }, "change stream of game 1"),
    list(function(x) { x$boards[3] <- as.raw(255); x }, "bit boards of game 1"),
    list(function(x) { x$windows[3] <- as.raw(255); x }, "window boards of game 1"),
    list(function(x) { x$groups <- x$groups[-1]; x }, "window groups do not have the length"),
    list(function(x) { x$check_groups[3] <- 1L; x }, "checksum"),
    list(function(x) { x$indexed[1] <- x$indexed[1] + 40L; x }, "window boards"),
    list(function(x) { x$format <- 0L; x }, "another version"),
    list(function(x) { x$format <- 2L; x }, "another version"),
    list(function(x) { x$package <- "0.0.1"; x }, "another version"),
    list(function(x) { x$count <- x$count[-1]; x }, "'count'"),
    list(function(x) { x$check_stream[2] <- 1L; x }, "checksum"),
    list(function(x) { x$changes <- x$changes[-1]; x }, "length"),
    list(function(x) unclass(x), "not an index"))
  for (case in damage) {
    bad <- case[[1]](index)
    expect_error(find_pattern(bad, p), case[[2]], class = "ishikor_argument_error")
    expect_error(duplicate_games(bad), case[[2]], class = "ishikor_argument_error")
  }
  expect_error(c(index, damage[[11]][[1]](index)), "checksum", class = "ishikor_argument_error")
  # The window groups are read where many offsets are left: a center
  # pattern of eight shapes on a long game.
  long <- game_index(many_games$one)
  corner <- board_pattern(c("X.", ".."), "center")
  # The bytes of a group (all of one size here); games 1 and 2 have one
  # group each, then game 3's.
  per <- length(long$groups) / sum(ceiling((long$indexed %/% 32L + 1L) / 4L))
  first <- 2L * per
  for (at in c(1L, first + 5L, length(long$groups))) {
    bad <- long
    bad$groups[at] <- xor(bad$groups[at], as.raw(0x10))
    game <- if (at == 1L) 1L else if (at == length(long$groups)) 9L else 3L
    expect_error(find_pattern(bad, corner), sprintf("window groups of game %d", game),
                 class = "ishikor_argument_error")
    expect_error(duplicate_games(bad), "window groups", class = "ishikor_argument_error")
  }
  # The keys are read by whole-board patterns without wildcards.
  whole <- board_pattern(rep(strrep(".", 9), 9), "board")
  bad <- index
  bad$key[1] <- bad$key[1] + 1L
  expect_error(find_pattern(bad, whole), "position keys", class = "ishikor_argument_error")
  expect_error(duplicate_games(bad), "position keys", class = "ishikor_argument_error")
  bad <- index
  bad$check_keys <- bad$check_keys[-1]
  expect_error(find_pattern(bad, whole), "position keys", class = "ishikor_argument_error")
})
