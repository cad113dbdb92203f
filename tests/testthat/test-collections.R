# Collections: many files or games to tables, bad records left out with a
# warning and a note in attribute "failures", and the same results on every
# plan of the future framework.

# Records that fail in every way a collection meets, beside good ones. Each
# bad one names what should be said of it.
bad_records <- list(
  "non-square.sgf" = list(text = "(;SZ[19:13];B[aa])",
                          says = "non-square board SZ[19:13] is not supported"),
  "too-large.sgf" = list(text = "(;SZ[60];B[aa])",
                         says = "board size SZ[60] is not a number of lines from 1 to 52"),
  "bad-point.sgf" = list(text = "(;SZ[9];B[aa];W[a1])",
                         says = "node 3: W[a1] is not a point"),
  "illegal.sgf" = list(text = "(;SZ[9];B[cc];W[dd];B[dd])",
                       says = "move 3 (node 4): B[dd] on an occupied point"),
  "empty.sgf" = list(text = "", says = "the file is empty"),
  "no-tree.sgf" = list(text = "just text", says = "no game tree found"))

write_records <- function(dir) {
  good <- c("(;SZ[9]PB[Ann]PW[Bob]KM[6.5]RE[W+R];B[ee];W[cc];B[gg])",
            "(;SZ[9]AB[aa][ba];B[ee];W[ab];B[];W[ac])")
  paths <- file.path(dir, c("good1.sgf", names(bad_records), "good2.sgf"))
  texts <- c(good[1L], vapply(bad_records, `[[`, "", "text"), good[2L])
  for (i in seq_along(paths)) writeBin(charToRaw(texts[i]), paths[i])
  dir.create(file.path(dir, "folder.sgf"))
  c(paths, file.path(dir, c("folder.sgf", "missing.sgf")))
}

test_that("a collection with every kind of bad record gives all good ones", {
  dir <- tempfile("collection")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  paths <- write_records(dir)
  # Game facts: bad games keep an NA row; unreadable files are noted only.
  expect_warning(info <- game_info(paths, progress = FALSE),
                 class = "ishikor_failure_warning")
  expect_true(is.factor(info$file))
  expect_equal(basename(as.character(info$file)),
               c("good1.sgf", "non-square.sgf", "too-large.sgf", "bad-point.sgf",
                 "illegal.sgf", "good2.sgf"))
  expect_equal(info$moves, c(3L, NA, NA, NA, 3L, 4L))
  expect_equal(info$setup, c(0L, NA, NA, NA, 0L, 2L))
  expect_equal(info$komi, c(6.5, NA, NA, NA, NA, NA))
  expect_equal(as.character(info$winner), c("W", NA, NA, NA, NA, NA))
  failures <- attr(info, "failures")
  expect_equal(names(failures), c("file", "game", "kind", "message", "move", "node",
                                  "color", "point", "reason"))
  expect_equal(failures$kind, c("size", "size", "point", "read", "read", "read"))
  says <- c(vapply(bad_records[c("non-square.sgf", "too-large.sgf", "bad-point.sgf",
                                 "empty.sgf", "no-tree.sgf")], `[[`, "", "says"),
            "no such file")
  for (s in says) expect_true(any(grepl(s, failures$message, fixed = TRUE)), info = s)
  # Moves: bad games give no rows, an illegal move keeps the moves before it.
  expect_warning(m <- moves(paths, progress = FALSE), class = "ishikor_failure_warning")
  expect_equal(unique(basename(as.character(m$file))), c("good1.sgf", "illegal.sgf", "good2.sgf"))
  expect_equal(m$point[basename(as.character(m$file)) == "illegal.sgf"],
               factor(c("C7", "D6"), levels(m$point)))
  expect_true(any(grepl("B[dd] on an occupied point", attr(m, "failures")$message,
                        fixed = TRUE)))
  # Boards: NA for the bad games, one slice per game.
  expect_warning(b <- boards(paths, progress = FALSE), class = "ishikor_failure_warning")
  expect_equal(dim(b)[3L], nrow(attr(b, "games")))
  replayed <- !apply(is.na(b), 3L, any)
  expect_equal(basename(attr(b, "games")$file[replayed]), c("good1.sgf", "good2.sgf"))
  # Reading: every readable file gives its games.
  # (A folder stands for the records below it: none here.)
  expect_warning(games <- read_sgf(paths, progress = FALSE), "3 of 10 files could not be read")
  expect_equal(vapply(games, function(g) basename(g$file), ""),
               c("good1.sgf", "non-square.sgf", "too-large.sgf", "bad-point.sgf",
                 "illegal.sgf", "good2.sgf"))
})

test_that("moves and boards of a game", {
  g <- read_sgf(text = paste0("(;SZ[5]AB[aa][bb];W[ba];B[ca](;W[cb];B[];W[ab])",
                              "(;W[dd]))"))
  m <- moves(g)
  expect_equal(levels(m$color), c("B", "W"))
  expect_equal(levels(m$point), c(paste0(LETTERS[1:5], rep(5:1, each = 5)), "pass"))
  m[c("color", "point")] <- lapply(m[c("color", "point")], as.character)
  expect_equal(m[c("node", "move", "color", "x", "y", "point", "captured")],
               data.frame(node = 2:6, move = 1:5, color = c("W", "B", "W", "B", "W"),
                          x = c(2L, 3L, 3L, 0L, 1L), y = c(1L, 1L, 2L, 0L, 2L),
                          point = c("B5", "C5", "C4", "pass", "A4"),
                          captured = c(0L, 1L, 0L, 0L, 0L)))
  expect_true(all(is.na(m$file)))
  v <- moves(g, variations = TRUE)
  expect_equal(v$node, 2:7)
  expect_equal(v$move, c(1:5, 3L))
  # Memory: a move costs nine integers, 36 bytes (the levels are held once).
  bytes <- function(k) {
    as.numeric(object.size(moves(read_sgf(rep(demo_path(), k)), progress = FALSE)))
  }
  expect_lte((bytes(40L) - bytes(20L)) / (20 * 54), 36)
  b <- boards(g, move = c(0, 2, 5))
  expect_equal(dim(b), c(5L, 5L, 3L))
  expect_equal(dimnames(b)[[3L]], c("0", "2", "5"))
  expect_equal(b[1, 1, 1], 1L)
  expect_equal(b[1, 2, 2], 0L)  # white at B5 was taken by move 2
  expect_equal(unname(b[, , 3]), unname(position(g)$board))
  expect_equal(unname(boards(g)[, , 1]), unname(position(g)$board))
  expect_error(boards(g, move = 9), "the main line has 5 moves", class = "ishikor_argument_error")
  # Collections: one slice per game at one move number, the final position
  # for shorter games; boards of several sizes give one array per size.
  two <- read_sgf(text = c("(;SZ[5];B[aa];W[bb];B[cc])", "(;SZ[5];B[dd])"))
  expect_equal(apply(boards(two, move = 2), 3L, function(s) sum(s > 0L)), c(2L, 1L))
  mixed <- read_sgf(text = c("(;SZ[5];B[aa])", "(;SZ[9];B[dd])"))
  bm <- boards(mixed)
  expect_equal(names(bm), c("5x5", "9x9"))
  expect_equal(dim(bm[["9x9"]]), c(9L, 9L, 1L))
  expect_equal(attr(bm[["9x9"]], "games")$game, 2L)
  expect_equal(bm[["5x5"]][1, 1, 1], 1L)
  expect_error(boards(two, move = 1:2), "one whole number")
})

test_that("bad arguments and directories are named", {
  expect_error(game_info(42), "'game' must be a game or a collection", class = "ishikor_error")
  none <- moves(character())
  expect_equal(nrow(none), 0L)
  expect_equal(names(none), c("file", "game", "node", "move", "color", "x", "y", "point",
                              "captured"))
  expect_equal(names(game_info(character())), names(game_info(read_sgf(demo_path()))))
  # A folder is its records: none here.
  nothing <- tempfile("no-records-")
  dir.create(nothing)
  expect_length(read_sgf(nothing), 0L)
  expect_error(read_sgf(demo_path(), encoding = "klingon"), "unknown encoding 'klingon'")
})

test_that("every plan gives the results of the sequential one", {
  dir <- tempfile("plans")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE), add = TRUE)
  paths <- c(write_records(dir), rep(demo_path(), 12L))
  run <- function() {
    suppressWarnings(list(info = game_info(paths, progress = FALSE),
                          moves = moves(paths, variations = TRUE, progress = FALSE),
                          boards = boards(paths, move = 20, progress = FALSE),
                          games = read_sgf(paths, progress = FALSE)))
  }
  old <- future::plan(future::sequential)
  on.exit(future::plan(old), add = TRUE)
  sequential <- run()
  # Two worker processes over sockets, as a cluster of machines would have.
  future::plan(future::cluster, workers = 2L)
  expect_identical(run(), sequential)
  future::plan(future::multisession, workers = 2L)
  expect_identical(run(), sequential)
})
