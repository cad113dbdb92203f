# The ko rule of the quiet replays (moves(), position(), ... with ko = TRUE),
# against the reference replay of tests/models/ko.R, and the line columns of
# moves() (parent, variation).

# A single-stone ko on 5x5: Black at cb takes the white stone at bb; White
# at bb would take it back.
ko_setup <- "(;SZ[5]AB[ba][ab][bc]AW[ca][bb][db][cc]"
ko_cases <- list(
  # text, the failure with the ko rule (NA: none)
  list(";B[cb];W[bb])", "move 2 (node 3): W[bb] retakes a ko"),
  list(";B[cb];W[ee];B[ed];W[bb])", NA),                       # a ko threat between
  list(";B[cb];W[ee];B[ed];W[bb];B[cb])", "move 5 (node 6): B[cb] retakes a ko"),
  list(";B[cb];W[];B[];W[bb])", NA),                           # passes end the ko
  list(";B[cb];AB[ee]W[bb])", NA),                             # so does a setup stone
  list(";B[cb];B[ee];W[bb])", NA))                             # and any other move
# Not kos, with the stones the second move takes: the capturing stone joins
# a chain; the retake takes two stones; the capturing stone has a second
# liberty, and the move on the emptied point takes another stone.
not_ko <- list(
  list("(;SZ[5]AB[ba][ab][bc][db]AW[ca][da][bb][cc][dc][eb];B[cb];W[bb])", 2L),
  list("(;SZ[5]AB[bc][cb][cd]AW[cc][db][ec][dd][ca][bb];B[dc];W[cc])", 2L),
  list("(;SZ[5]AB[bc][cb][cd]AW[cc][db][dd][ca][bb];B[dc];W[cc])", 1L))

moves_rows <- function(m) {
  rownames(m) <- NULL
  m$color <- as.character(m$color)
  m[, intersect(c("node", "move", "color", "x", "y", "captured", "parent", "variation"),
                names(m))]
}

model_rows <- function(r, columns) {
  rows <- r$rows[, columns]
  rownames(rows) <- NULL
  # moves() gives NA where the model's rows have no parent (0).
  if ("parent" %in% columns) rows$parent[rows$parent == 0L] <- NA_integer_
  rows
}

test_that("without the ko rule the reference replay is what moves() gives", {
  set.seed(11)
  texts <- c(vapply(1:30, function(i) ref_random_ko_line(4L, 60L), ""),
             paste0(ko_setup, vapply(ko_cases, `[[`, "", 1L)), vapply(not_ko, `[[`, "", 1L))
  for (text in texts) {
    g <- read_sgf(text = text)
    size <- board_size(g)
    ref <- ref_ko_moves(g, size, ko = FALSE)
    expect_null(ref$failure, info = text)
    got <- moves_rows(moves(g))
    expect_identical(got, model_rows(ref, names(got)), info = text)
  }
})

skip_if_not("ko" %in% names(formals(ishikor::position)), "the R functions take no 'ko' yet")

test_that("an immediate retake of a single-stone ko is illegal with ko = TRUE", {
  for (case in ko_cases) {
    g <- read_sgf(text = paste0(ko_setup, case[[1]]))
    expect_silent(position(g))
    ref <- ref_ko_moves(g, 5L)
    if (is.na(case[[2]])) {
      expect_null(ref$failure, info = case[[1]])
      expect_silent(position(g, ko = TRUE))
      next
    }
    expect_identical(ref$failure$message, case[[2]], info = case[[1]])
    e <- tryCatch(position(g, ko = TRUE), error = identity)
    expect_s3_class(e, "ishikor_illegal_move")
    expect_identical(conditionMessage(e), case[[2]], info = case[[1]])
    expect_identical(e$reason, "retakes a ko")
    expect_identical(e$move, ref$failure$move)
    expect_identical(e$node, ref$failure$node)
    # the position before the retake
    p <- suppressWarnings(position(g, ko = TRUE, illegal = "truncate"))
    expect_identical(p$move, ref$failure$move - 1L, info = case[[1]])
  }
  for (case in not_ko) {
    g <- read_sgf(text = case[[1]])
    expect_null(ref_ko_moves(g, 5L)$failure, info = case[[1]])
    expect_identical(position(g, ko = TRUE)$captured, position(g)$captured)
    expect_identical(tail(moves(g)$captured, 1L), case[[2]], info = case[[1]])
  }
})

test_that("moves(ko = TRUE) agrees with the reference replay on random games", {
  skip_if_not("ko" %in% names(formals(ishikor::moves)), "moves() takes no 'ko' yet")
  set.seed(12)
  retakes <- 0L
  for (i in 1:40) {
    text <- ref_random_ko_line(4L, 80L)
    g <- read_sgf(text = text)
    ref <- ref_ko_moves(g, 4L)
    got <- tryCatch(moves(g, ko = TRUE), error = identity)
    if (is.null(ref$failure)) {
      got <- moves_rows(got)
      expect_identical(got, model_rows(ref, names(got)), info = text)
    } else {
      retakes <- retakes + 1L
      expect_s3_class(got, "ishikor_illegal_move")
      expect_identical(conditionMessage(got), ref$failure$message, info = text)
    }
  }
  expect_gt(retakes, 5L)  # the games do retake kos
})

test_that("over a tree each line keeps its own ko", {
  skip_if_not("ko" %in% names(formals(ishikor::moves)), "moves() takes no 'ko' yet")
  # The second variation retakes at once: the first one's threat and answer
  # must not end the ko there.
  text <- paste0(ko_setup, ";B[cb](;W[ee];B[ed](;W[bb];B[aa])(;W[ae]))(;W[dd])(;W[bb]))")
  g <- read_sgf(text = text)
  expect_identical(ref_ko_moves(g, 5L, variations = TRUE)$failure$message,
                   "move 2 (node 9): W[bb] retakes a ko")
  expect_error(moves(g, variations = TRUE, ko = TRUE), "move 2 (node 9): W[bb] retakes a ko",
               fixed = TRUE, class = "ishikor_illegal_move")
  expect_silent(moves(g, variations = TRUE))
})

test_that("moves() gives each move the row before it on its line and its line's number", {
  m <- moves(read_sgf(text = "(;B[aa])"), variations = TRUE)
  skip_if_not(all(c("parent", "variation") %in% names(m)), "moves() has no line columns yet")
  text <- paste0(ko_setup, ";B[cb](;W[ee];B[ed](;W[bb];B[aa])(;W[ae]))(;W[dd])",
                 "(;W[ad](;B[ae])(;B[ee];W[ed])))")
  g <- read_sgf(text = text)
  ref <- ref_ko_moves(g, 5L, variations = TRUE)
  got <- moves_rows(moves(g, variations = TRUE, ko = TRUE))
  expect_identical(got, model_rows(ref, names(got)))
  # by hand: lines in depth-first order, parents along each line
  expect_identical(got$variation, c(1L, 1L, 1L, 1L, 1L, 2L, 3L, 4L, 4L, 5L, 5L))
  expect_identical(got$parent, c(NA, 1L, 2L, 3L, 4L, 3L, 1L, 1L, 8L, 8L, 10L))
  # The main line alone has no line columns (nine columns a move).
  expect_false(any(c("parent", "variation") %in% names(moves(g))))
})
