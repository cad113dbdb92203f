# The tables of games against the model of tests/models/tables.R: every
# column of moves(), boards(), position() and game_info(), on boards of every
# size (each column letter and row), captures by both colours, passes, setup
# stones, variations, random games and the corpus.

# A data frame with factors as characters and plain row names, so that a
# comparison holds whether a column is a factor or a character vector.
plain <- function(df) {
  df <- as.data.frame(lapply(df, function(v) if (is.factor(v)) as.character(v) else v),
                      stringsAsFactors = FALSE)
  rownames(df) <- NULL
  df
}

expect_moves_as_model <- function(got, model, info = NULL) {
  expect_equal(plain(got[names(model)]), model, info = info)
}

expect_position_as_model <- function(p, want, info = NULL) {
  expect_equal(unname(p$board), want$board, info = info)
  expect_equal(dimnames(p$board), list(as.character(want$size:1), MODEL_GO_LETTERS_OR_SGF(want$size)),
               info = info)
  expect_equal(p[c("size", "node", "move", "captured", "last", "players", "result")],
               want[c("size", "node", "move", "captured", "last", "players", "result")],
               info = info)
  expect_equal(plain(p$moves[order(p$moves$move), c("x", "y", "color", "move")]),
               plain(want$moves), info = info)
}

MODEL_GO_LETTERS_OR_SGF <- function(size) {
  (if (size <= 25L) MODEL_GO_LETTERS else MODEL_SGF_LETTERS)[seq_len(size)]
}

# Every table of one game against the model: the moves of the main line and
# of the tree, the board after every move number, the position at the end
# and at `nodes`, and the counts of game_info().
expect_game_as_model <- function(g, nodes = integer(0), info = NULL) {
  m <- model_game(g)
  expect_false(m$failed, info = info)
  expect_moves_as_model(moves(g), m$moves, info)
  expect_equal(plain(moves(g)[c("file", "game")]),
               plain(data.frame(file = rep(g$file, nrow(m$moves)), game = rep(g$game, nrow(m$moves)))),
               info = info)
  expect_moves_as_model(moves(g, variations = TRUE), model_game(g, TRUE)$moves, info)
  at <- 0:(m$moves_at[length(m$moves_at)])
  b <- boards(g, move = at)
  expect_equal(dim(b), c(m$size, m$size, length(at)), info = info)
  expect_equal(dimnames(b), list(as.character(m$size:1), MODEL_GO_LETTERS_OR_SGF(m$size),
                                 as.character(at)), info = info)
  for (k in at) expect_equal(unname(b[, , k + 1L]), m$board(k), info = paste(info, "move", k))
  expect_equal(unname(boards(g)[, , 1L]), m$board(), info = info)
  expect_position_as_model(position(g), m$position(), info)
  for (n in nodes) {
    expect_position_as_model(position(g, node = n), m$position(n), paste(info, "node", n))
  }
  for (k in unique(c(0L, at[length(at)] %/% 2L, at[length(at)]))) {
    expect_equal(position(g, move = k)$board, position(g, node = m$line[max(which(m$moves_at == k))])$board,
                 info = paste(info, "move", k))
    expect_equal(unname(position(g, move = k)$board), m$board(k), info = paste(info, "move", k))
  }
  expect_equal(as.list(game_info(g)[names(m$counts)]), m$counts, info = info)
}

# Every point of the two diagonals, black and white in turn: each column
# letter and each row of the board once at least.
diagonals <- function(size) {
  x <- c(seq_len(size), seq_len(size))
  y <- c(seq_len(size), rev(seq_len(size)))
  keep <- !duplicated(paste(x, y))
  x <- x[keep]; y <- y[keep]
  color <- rep(c("B", "W"), length.out = length(x))
  paste0("(;SZ[", size, "]", paste0(";", color, "[", MODEL_SGF_LETTERS[x],
                                    MODEL_SGF_LETTERS[y], "]", collapse = ""), ")")
}

test_that("point names: every column letter (no I) and row, of every board size", {
  go19 <- strsplit("ABCDEFGHJKLMNOPQRST", "")[[1]]
  go25 <- strsplit("ABCDEFGHJKLMNOPQRSTUVWXYZ", "")[[1]]
  m19 <- moves(read_sgf(text = diagonals(19)))
  expect_equal(as.character(m19$point[1:19]), paste0(go19, 19:1))
  expect_equal(as.character(m19$point[20:37]), paste0(go19[-10], c(1:9, 11:19)))
  m25 <- moves(read_sgf(text = diagonals(25)))
  expect_equal(as.character(m25$point[1:25]), paste0(go25, 25:1))
  # Beyond 25 lines the columns are SGF letters.
  m30 <- moves(read_sgf(text = diagonals(30)))
  expect_equal(as.character(m30$point[c(1, 9, 26, 27, 30)]),
               c("a30", "i22", "z5", "A4", "D1"))
  for (size in c(2L, 3L, 7L, 9L, 13L, 19L, 25L, 30L, 52L)) {
    expect_game_as_model(read_sgf(text = diagonals(size)), info = paste("size", size))
  }
})

test_that("passes: an empty move, and tt on boards of up to 19 lines only", {
  g <- read_sgf(text = "(;SZ[19];B[];W[tt];B[ss];W[ia])")
  expect_equal(as.character(moves(g)$point), c("pass", "pass", "T1", "J19"))
  expect_equal(moves(g)[c("x", "y")], data.frame(x = c(0L, 0L, 19L, 9L), y = c(0L, 0L, 19L, 1L)))
  expect_game_as_model(g)
  big <- read_sgf(text = "(;SZ[25];B[tt];W[];B[yy])")
  expect_equal(as.character(moves(big)$point), c("U6", "pass", "Z1"))
  expect_game_as_model(big)
})

# Each game has a capture by black and by white (one stone, a chain of
# several, two chains at once), a setup stone put on a stone, points
# cleared by AE and refilled.
capture_games <- list(
  list(sgf = "(;SZ[9]AB[aa][bb][cb][ia]AW[ba][ca][ha];B[da];W[ib];B[ba])",
       captured = c(2L, 1L, 0L)),
  list(sgf = "(;SZ[9]AB[ba][ab]AW[ca][bb][ac];W[aa];B[ih];W[ba])",
       captured = c(2L, 0L, 0L)),
  list(sgf = "(;SZ[13]AW[ll][lm][ml]AB[kl][km][lk][mk];B[mm];W[ll]AE[mk];B[lm])",
       captured = c(3L, 0L, 0L)),
  list(sgf = "(;SZ[19]AB[qs][rs]AW[ps][qr][rr];W[ss];B[sr];W[tt];B[rs];W[js]AB[ka]AE[ps];B[ss])",
       captured = c(2L, 0L, 0L, 1L, 0L, 0L)))

test_that("captures by both colours, of one stone, of chains and of two chains at once", {
  for (case in capture_games) {
    g <- read_sgf(text = case$sgf)
    m <- moves(g)
    expect_equal(m$captured, case$captured, info = case$sgf)
    expect_game_as_model(g, nodes = seq_along(g$nodes), info = case$sgf)
  }
  # Both colours take stones, counted by colour in position().
  p <- position(read_sgf(text = capture_games[[1]]$sgf))
  expect_equal(p$captured, c(black = 1L, white = 2L))
  p <- position(read_sgf(text = capture_games[[2]]$sgf))
  expect_equal(p$captured, c(black = 2L, white = 0L))
  expect_equal(p$last, list(x = 2L, y = 1L, color = 2L, move = 3L))
})

test_that("random games of every size agree with the model in every table", {
  set.seed(20261225)
  for (size in c(7L, 9L, 13L, 19L, 25L)) for (k in 1:2) {
    text <- model_random_game(size, moves = if (size <= 9L) 70L else 50L, variations = 3L)
    g <- read_sgf(text = text)
    off_line <- setdiff(seq_along(g$nodes), model_main_line(g))
    nodes <- c(sample(seq_along(g$nodes), 3L), off_line[length(off_line)])
    expect_game_as_model(g, nodes = nodes, info = text)
  }
})

test_that("tables of collections and paths: file and game columns, one board per game", {
  set.seed(7)
  texts <- vapply(1:4, function(i) model_random_game(9L, moves = 30L + 5L * i, variations = 1L), "")
  files <- vapply(1:3, function(i) tempfile(fileext = ".sgf"), "")
  on.exit(unlink(files))
  writeLines(texts[1:2], files[1]); writeLines(texts[3], files[2]); writeLines(texts[4], files[3])
  games <- unclass(read_sgf(files))
  models <- lapply(games, model_game)
  want <- do.call(rbind, lapply(seq_along(games), function(i) {
    cbind(data.frame(file = games[[i]]$file, game = games[[i]]$game, stringsAsFactors = FALSE),
          models[[i]]$moves)
  }))
  expect_equal(plain(moves(files)), want)
  expect_equal(plain(moves(read_sgf(files))), want)
  expect_equal(plain(moves(files)[c("file", "game")])[!duplicated(want$file) | want$game == 2L, ],
               want[!duplicated(want$file) | want$game == 2L, c("file", "game")])
  for (k in list(NULL, 0L, 20L, 1000L)) {
    b <- boards(files, move = k)
    expect_equal(dim(b), c(9L, 9L, 4L))
    expect_equal(plain(attr(b, "games")), data.frame(file = files[c(1, 1, 2, 3)], game = c(1L, 2L, 1L, 1L),
                                                       stringsAsFactors = FALSE))
    for (i in seq_along(games)) expect_equal(unname(b[, , i]), models[[i]]$board(k))
  }
  info <- game_info(files)
  expect_equal(plain(info[c("file", "game")]), plain(attr(b, "games")))
  counts <- do.call(rbind, lapply(models, function(m) as.data.frame(m$counts)))
  expect_equal(plain(info[names(counts)]), counts)
  # A game the model cannot replay (a stone on a stone at move 3) keeps its
  # moves before the illegal one, between good games, and is named once.
  writeLines(c(texts[1], "(;SZ[9];B[aa];W[bb];B[bb])", texts[2]), files[3])
  illegal <- read_sgf(files[3])[[2]]
  expect_true(model_game(illegal)$failed)
  expect_warning(m <- moves(files[3]), "game 2: move 3 (node 4): B[bb] on an occupied point",
                 fixed = TRUE, class = "ishikor_failure_warning")
  kept <- want[want$file == files[1], ] |> transform(file = files[3], game = ifelse(game == 1L, 1L, 3L))
  before <- kept[1:2, ]
  before[] <- list(files[3], 2L, 2:3, 1:2, c("B", "W"), 1:2, 1:2, c("A9", "B8"), 0L)
  expected <- rbind(kept[kept$game == 1L, ], before, kept[kept$game == 3L, ])
  expect_equal(plain(m), plain(expected))
  expect_equal(plain(attr(m, "failures")[c("file", "game")]),
               data.frame(file = files[3], game = 2L, stringsAsFactors = FALSE))
  # Its boards up to the move before are those of the model; the final
  # board is NA.
  b <- boards(files[3], move = 2L)
  expect_equal(unname(b[, , 2L]), model_states(illegal, 1:3, 9L)[[3]]$board)
  expect_equal(unname(b[, , 3L]), models[[2]]$board(2L))
  b <- suppressWarnings(boards(files[3]), classes = "ishikor_failure_warning")
  expect_true(all(is.na(b[, , 2L])))
  expect_equal(unname(b[, , 3L]), models[[2]]$board())
})

# game_info() of crafted roots: each case gives the root's properties and
# the columns that are not NA (the counts are those of a fixed tree below
# the root: 5 nodes, 3 moves of the main line, no setup, 1 variation).
info_cases <- list(
  list(root = "PB[ Lee Sedol ]BR[9p]PW[AlphaGo]WR[ ]KM[7.5]HA[0]RE[W+Resign]DT[2016-03-09]EV[Match]RO[1]PC[Seoul]RU[Chinese]",
       want = list(black = "Lee Sedol", black_rank = "9p", black_level = 9L, black_kind = "pro",
                   white = "AlphaGo", komi = 7.5,
                   handicap = 0L, result = "W+Resign", winner = "W", by = "resign",
                   date = "2016-03-09", event = "Match", round = "1", place = "Seoul",
                   rules = "Chinese")),
  list(root = "SZ[13]KM[6,5]HA[2]RE[B+3.5]DT[2016/03/09,10]",
       want = list(size = 13L, komi = 6.5, handicap = 2L, result = "B+3.5", winner = "B",
                   margin = 3.5, by = "points", date = "2016-03-09")),
  list(root = "KM[750]RE[B+T]DT[20160309]",
       want = list(komi = 7.5, result = "B+T", winner = "B", by = "time", date = "2016-03-09")),
  list(root = "KM[3.75]RE[W+F]DT[2016\u5e743\u67089\u65e5]",
       want = list(komi = 7.5, result = "W+F", winner = "W", by = "forfeit", date = "2016-03-09")),
  list(root = "KM[75]RE[0]DT[March 9, 2016]",
       want = list(result = "0", winner = "draw", date = "2016-03-09")),
  list(root = "KM[-5]RE[Draw]DT[09-03-2016]", want = list(komi = -5, result = "Draw", winner = "draw")),
  list(root = "KM[ 0.5 ]RE[Void]DT[2016-02-30]", want = list(komi = 0.5, result = "Void")),
  list(root = "KM[7.5 points]HA[7.5]RE[?]DT[2016]", want = list(result = "?")),
  list(root = "KM[\uff16.\uff15]HA[100]RE[W+0.5]DT[2016-03]",
       want = list(komi = 6.5, handicap = 100L, result = "W+0.5", winner = "W", margin = 0.5,
                   by = "points")),
  list(root = "KM[6.3]HA[101]RE[Black wins by resignation]",
       want = list(result = "Black wins by resignation", winner = "B", by = "resign")),
  list(root = "KM[110]RE[B+12]", want = list(result = "B+12", winner = "B", margin = 12, by = "points")),
  list(root = "SZ[25]KM[50]RE[W+Time]", want = list(size = 25L, komi = 50, result = "W+Time",
                                                      winner = "W", by = "time")),
  list(root = "KM[50.5]PB[]PW[  ]RE[\u767d\u4e2d\u76d8\u80dc]",
       want = list(result = "\u767d\u4e2d\u76d8\u80dc", winner = "W", by = "resign")))

test_that("game_info: every column of crafted roots", {
  columns <- c("black", "black_rank", "black_level", "black_kind", "white", "white_rank",
               "white_level", "white_kind", "size", "komi", "handicap",
               "result", "winner", "margin", "by", "date", "event", "round", "place", "rules")
  counts <- list(nodes = 5L, moves = 3L, setup = 0L, variations = 1L)
  for (case in info_cases) {
    text <- paste0("(;", case$root, ";B[aa];W[bb](;B[cc])(;AB[dd:ee]))")
    info <- game_info(read_sgf(text = text))
    expect_equal(nrow(info), 1L)
    expect_equal(names(info), c("file", "game", columns, names(counts)))
    # Without HA and with no setup on the main line, the handicap is 0.
    want <- list(size = 19L, handicap = if (!grepl("HA[", case$root, fixed = TRUE)) 0L)
    want[names(case$want)] <- case$want
    for (col in columns) {
      got <- info[[col]]
      if (is.factor(got) || inherits(got, "Date")) got <- as.character(got)
      expected <- if (is.null(want[[col]])) got[NA_integer_] else want[[col]]
      expect_identical(got, expected, info = paste(case$root, col))
    }
    expect_s3_class(info$date, "Date")
    expect_equal(as.list(info[names(counts)]), counts, info = case$root)
    expect_identical(as.character(info$file), NA_character_)
    expect_identical(info$game, 1L)
  }
})

test_that("every corpus record's moves, and a spread of its games' tables, agree with the model", {
  files <- corpus_files()
  games <- unclass(read_corpus())
  m <- suppressWarnings(moves(files), classes = c("ishikor_encoding_warning", "ishikor_failure_warning"))
  failures <- attr(m, "failures")
  key <- function(file, game) paste(as.character(file), game)
  failed <- key(failures$file, failures$game)
  by_game <- split(plain(m), factor(key(m$file, m$game), unique(key(m$file, m$game))))
  checked <- 0L
  for (i in seq_along(games)) {
    g <- games[[i]]
    k <- key(g$file, g$game)
    if (k %in% failed) {
      # Refused games are those the model cannot replay.
      expect_true(model_game(g)$failed, info = k)
      next
    }
    want <- model_line_moves(g)
    got <- plain(if (is.null(by_game[[k]])) m[0, ] else by_game[[k]])
    expect_equal(got[names(want)], want, info = k)
    # The full model (captures, boards, positions) on every 40th game.
    if (i %% 40L == 1L) {
      mg <- model_game(g)
      expect_equal(got$captured, mg$moves$captured, info = k)
      expect_equal(unname(boards(g)[, , 1L]), mg$board(), info = k)
      expect_position_as_model(position(g), mg$position(), info = k)
      expect_equal(as.list(game_info(g)[names(mg$counts)]), mg$counts, info = k)
      checked <- checked + 1L
    }
  }
  expect_gt(checked, 0L)
})
