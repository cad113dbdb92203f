# Games and collections as R objects: c(), names, subsetting, tables,
# summaries and prints.

# Files named by `records` holding its texts, in the folder `dir`; returns
# their paths.
record_files <- function(dir, records) {
  dir.create(dir)
  paths <- file.path(dir, names(records))
  for (k in seq_along(records)) writeLines(records[[k]], paths[k])
  paths
}

test_that("c() of games and collections is a collection with the failures bound", {
  dir <- tempfile("objects")
  on.exit(unlink(dir, recursive = TRUE))
  paths <- record_files(dir, c(a.sgf = "(;PB[A]RE[B+R];B[aa])(;PB[B];B[bb])",
                          b.sgf = "(;PB[C];B[cc])", bad.sgf = "no record",
                          worse.sgf = ""))
  expect_warning(one <- read_sgf(paths[c(1L, 3L)], progress = FALSE),
                 class = "ishikor_failure_warning")
  expect_warning(two <- read_sgf(paths[c(4L, 2L)], progress = FALSE),
                 class = "ishikor_failure_warning")
  single <- read_sgf(text = "(;PB[D];B[dd])")
  all <- c(one, single, NULL, two)
  expect_s3_class(all, "ishikor_collection")
  expect_length(all, 4L)
  expect_identical(as.character(game_info(all)$black), c("A", "B", "D", "C"))
  expect_identical(attr(all, "failures")$file, paths[c(3L, 4L)])
  expect_true(all(c("file", "game", "kind", "message") %in% names(attr(all, "failures"))))
  # Games alone, and a game first.
  both <- c(single, single)
  expect_s3_class(both, "ishikor_collection")
  expect_length(both, 2L)
  expect_identical(nrow(attr(both, "failures")), 0L)
  expect_length(c(single, one), 3L)
  expect_identical(unclass(c(one))[[2L]], unclass(one)[[2L]])
  for (bad in list(1, "x", list(single), data.frame())) {
    expect_error(c(single, bad), "c() combines games and collections", fixed = TRUE,
                 class = "ishikor_argument_error")
  }
  expect_error(c(one, single, 2), "argument 3 is numeric", class = "ishikor_argument_error")
})

test_that("names: file and game joined by #; [ and [[ take them", {
  dir <- tempfile("objects")
  on.exit(unlink(dir, recursive = TRUE))
  paths <- record_files(dir, c(a.sgf = "(;PB[A];B[aa])(;PB[B];B[bb])",
                          b.sgf = "(;PB[C];B[cc])"))
  games <- read_sgf(paths, progress = FALSE)
  named <- paste0(paths[c(1L, 1L, 2L)], c("#1", "#2", "#1"))
  expect_identical(names(games), named)
  expect_identical(names(read_sgf(text = "(;B[aa])(;B[bb])")), c("#1", "#2"))
  expect_identical(names(games[0]), character())
  expect_identical(games[[named[2L]]], games[[2L]])
  expect_identical(games[named[3:2]], games[3:2])
  expect_identical(games[named[3:2]], games[c(FALSE, TRUE, TRUE)][2:1])
  expect_identical(games[], games)
  expect_s3_class(games[2L], "ishikor_collection")
  expect_error(games[["nowhere.sgf#1"]], "no game named 'nowhere.sgf#1'",
               class = "ishikor_argument_error")
  expect_error(games[c(named[1L], "x#9")], "no game named 'x#9'",
               class = "ishikor_argument_error")
  # The games' own elements still go by their names; names are not stored.
  expect_identical(games[[1L]]$game, 1L)
  expect_identical(games[[3L]][["file"]], paths[2L])
  expect_null(attr(unclass(games), "names"))
  # An edited game has no file or number to name it by.
  edited <- unclass(games)
  edited[[1L]]$file <- 42
  edited[[2L]]$game <- NULL
  edited[[3L]] <- "not a game"
  expect_identical(names(structure(edited, class = "ishikor_collection")),
                   c("#1", paste0(paths[1L], "#?"), "#?"))
})

test_that("the functions over collections see the same games through the methods", {
  games <- c(read_sgf(text = "(;SZ[9]PB[A];B[aa];W[bb])(;SZ[9]PB[B];B[cc])"),
             read_sgf(text = "(;SZ[9]PB[C]AB[dd];W[ee])"))
  # Games of different texts may share a name: the first is taken.
  expect_identical(games[c("#2", "#1")], games[2:1])
  picked <- games[2:3]
  expect_identical(as.character(game_info(picked)$black), c("B", "C"))
  expect_identical(as.character(moves(picked)$point), c("C7", "E5"))
  expect_identical(dim(boards(games)), c(9L, 9L, 3L))
  expect_identical(vapply(games, function(g) g$game, 0L), c(1L, 2L, 1L))
  expect_identical(lapply(games, `[[`, "nodes"), lapply(unclass(games), `[[`, "nodes"))
  expect_identical(rev(games)[[1L]], games[[3L]])
  path <- tempfile(fileext = ".sgf")
  on.exit(unlink(path))
  write_sgf(games, path)
  again <- read_sgf(path)
  expect_length(again, 3L)
  expect_identical(game_info(again)$black, game_info(games)$black)
  expect_identical(moves(again)$point, moves(games)$point)
})

test_that("as.data.frame is the game_info table", {
  games <- read_sgf(text = "(;PB[A]BR[3d]RE[W+2.5];B[aa])(;HA[2]AB[dd][pp];W[qq])")
  expect_identical(as.data.frame(games), game_info(games))
  expect_identical(as.data.frame(games[[2L]]), game_info(games[[2L]]))
  expect_identical(data.frame(games)$black_level, c(3L, NA))
})

test_that("summary counts games, sizes, results, moves, dates and failures", {
  dir <- tempfile("objects")
  on.exit(unlink(dir, recursive = TRUE))
  paths <- record_files(dir, c(a.sgf = paste0(
    "(;SZ[9]PB[A]RE[B+R]DT[2001-02-03];B[aa];W[bb];B[cc])",
    "(;SZ[9]RE[W+3.5]DT[1999-12-31];B[aa])",
    "(;SZ[19]HA[2]AB[dd][pp]RE[Void];W[qq];B[jj])"),
    b.sgf = "(;SZ[13]RE[0])", bad.sgf = "no record"))
  expect_warning(games <- read_sgf(paths, progress = FALSE),
                 class = "ishikor_failure_warning")
  broken <- unclass(games)
  broken[[4L]]$parent <- "x"
  games <- c(structure(broken, class = "ishikor_collection"))
  s <- summary(games)
  expect_s3_class(s, "summary.ishikor_collection")
  expect_identical(s$games, 4L)
  expect_identical(s$files, 1L)
  expect_identical(s$sizes, c("9" = 2L, "19" = 1L))
  expect_identical(s$winners, c(B = 1L, W = 1L, draw = 0L, unknown = 1L))
  expect_identical(s$by, c(points = 1L, resign = 1L, time = 0L, forfeit = 0L))
  expect_equal(s$moves, c(min = 1, median = 2, max = 3))
  expect_identical(s$handicap, 1L)
  expect_identical(s$dates, as.Date(c("1999-12-31", "2001-02-03")))
  expect_identical(s$failures$file, paths[c(3L, 2L)])
  expect_identical(s$failures$game, c(NA, 1L))
  expect_match(s$failures$message[1L], "no game tree found")
  out <- capture.output(print(s))
  expect_identical(out[1:7], c(
    "SGF collection: 4 games from 1 file",
    "  Boards:     9 x 9: 2, 19 x 19: 1",
    "  Winners:    black 1, white 1, draw 0, unknown 1",
    "  Won by:     points 1, resign 1, time 0, forfeit 0",
    "  Moves:      1 to 3, median 2",
    "  Handicap:   1 game",
    "  Dates:      1999-12-31 to 2001-02-03"))
  expect_identical(out[8L], "  Failures:   2")
  expect_match(out[10L], "b.sgf, game 1: 'parent' is not a vector of node numbers", fixed = TRUE)
  expect_identical(capture.output(printed <- print(s)), out)
  expect_identical(printed, s)
  # No games at all.
  empty <- summary(games[0])
  expect_identical(empty$games, 0L)
  expect_identical(unname(empty$moves), rep(NA_real_, 3L))
  expect_identical(capture.output(print(empty))[1:2],
                   c("SGF collection: 0 games", "  Boards:     none"))
})

test_that("a collection of games edited into nonsense still prints", {
  games <- read_sgf(text = c("(;PB[Good];B[aa])", "(;SZ[9]PB[Lee];B[bb];W[cc])"))
  g <- games[[2L]]
  bytes <- rawToChar(as.raw(c(0x4c, 0xff, 0x0a, 0x1b)))
  edits <- list(
    function(g) { g$properties$value[g$properties$id == "PB"] <- bytes; g },
    function(g) { g$properties$node <- factor(g$properties$node); g },
    function(g) { g$properties$value <- factor(g$properties$value); g },
    function(g) { g$properties <- NULL; g },
    function(g) { g$parent <- "x"; g },
    function(g) { g$children <- list(5L); g },
    function(g) { g$file <- c("a", "b"); g$game <- "two"; g },
    function(g) { unclass(g) },
    function(g) { 42 })
  broken <- c(list(games[[1L]]), lapply(edits, function(e) e(g)))
  x <- structure(broken, class = "ishikor_collection")
  out <- console_and_error(print(x))
  expect_null(out$error)
  expect_true(validUTF8(out$output))
  expect_false(grepl("\033", out$output, fixed = TRUE))
  lines <- strsplit(out$output, "\n")[[1L]]
  expect_identical(lines[1L], "SGF collection: 10 games")
  expect_match(lines[3L], "^text +Good +\\? +19 +1 +\\?$")
  # Every game is a row of the table or a line under "Not summed up".
  expect_identical(sum(grepl("^text ", lines)) +
                     sum(grepl("^  \\[[0-9]+\\] ", lines)), 10L)
  expect_true(any(grepl("^  \\[9\\] text, game 2: not a game read by read_sgf\\(\\)$", lines)))
  expect_true(any(grepl("^  \\[10\\] text: not a game read by read_sgf\\(\\)$", lines)))
  expect_true(any(grepl("^  \\[5\\] text, game 2: 'properties' is not a data frame", lines)))
  expect_true(any(grepl("^  \\[2\\] text, game 2: .*not valid UTF-8", lines)))
  expect_silent(capture.output(print(x)))
  # Each broken game alone prints too, naming its failure when it has one.
  for (b in Filter(function(b) inherits(b, "ishikor_game"), broken)) {
    out <- console_and_error(print(b))
    expect_null(out$error)
    expect_true(validUTF8(out$output))
    expect_silent(capture.output(print(b)))
  }
  expect_match(capture.output(print(broken[[5L]])), "^  Failed: +'properties' is not a data frame",
               all = FALSE)
  expect_silent(s <- summary(x))
  expect_identical(s$games, 10L)
})

test_that("a collection of more than ten games shows ten and counts the rest", {
  games <- read_sgf(text = strrep("(;B[aa])", 12L))
  out <- capture.output(print(games))
  expect_length(out, 1L + 1L + 10L + 1L)
  expect_identical(out[13L], "... and 2 more")
})
