# The reading path's one reader of game objects, its result shape, and
# collections that go on past every bad game.

game9 <- function() read_sgf(text = "(;SZ[9]AB[aa];B[bb](;W[cc];B[dd])(;W[ee]))")

test_that("every entry point taking games refuses a broken game as the writer does", {
  g <- game9()
  edits <- list(
    factor_parent = list(function(g) { g$parent <- factor(g$parent); g },
                         "'parent' is not a vector of node numbers"),
    fractional_parent = list(function(g) { g$parent <- g$parent + 0.5; g },
                             "parent[1] is 0.5, not a node number"),
    na_parent = list(function(g) { g$parent[2L] <- NA; g }, "children[[1]] lists node 2, but parent[2] is NA"),
    factor_node = list(function(g) { g$properties$node <- factor(g$properties$node); g },
                       "column 'node' of properties must be node numbers, not factor"),
    fractional_node = list(function(g) { g$properties$node[2L] <- 1.5; g },
                           "row 2 of properties has node 1.5, not a node number"),
    na_node = list(function(g) { g$properties$node[2L] <- NA; g },
                   "row 2 of properties has no node (NA)"),
    bad_utf8 = list(function(g) { g$properties$value[3L] <- "\xff"; g },
                    "row 3 of properties (B at node 2) holds a value that is not valid UTF-8"),
    lower_id = list(function(g) { g$properties$id[1L] <- "sz"; g },
                    "row 1 of properties has id \"sz\""),
    cycle = list(function(g) { g$children[[4L]] <- 99L; g }, "children[[4]] names node 99"))
  readers <- list(position = position, replay = replay, sgf_stones = sgf_stones,
                  main_line = main_line, board_size = board_size, moves = moves,
                  boards = boards)
  for (name in names(edits)) {
    bad <- edits[[name]][[1L]](g)
    says <- edits[[name]][[2L]]
    expect_error(write_sgf(bad), says, fixed = TRUE, class = "ishikor_write_error", info = name)
    for (r in names(readers)) {
      expect_error(readers[[r]](bad), says, fixed = TRUE, class = "ishikor_bad_record",
                   info = paste(name, r))
    }
    # In a collection the game is a failure row, the other games stay.
    two <- structure(list(g, bad), class = "ishikor_collection")
    expect_warning(info <- game_info(two), says, fixed = TRUE, class = "ishikor_failure_warning")
    expect_equal(nrow(info), 2L, info = name)
    expect_equal(is.na(info$nodes), c(FALSE, TRUE), info = name)
    f <- attr(info, "failures")
    expect_true(f$kind %in% c("object", "tree"), info = name)
    expect_warning(m <- moves(two), says, fixed = TRUE)
    expect_equal(nrow(m), 3L, info = name)
  }
})

test_that("a collection holding values that are no games gives failure rows", {
  odd <- structure(list(game9(), 42, "x", list(parent = 0L)), class = "ishikor_collection")
  expect_warning(info <- game_info(odd), class = "ishikor_failure_warning")
  expect_equal(nrow(info), 4L)
  expect_equal(attr(info, "failures")$kind, rep("object", 3L))
  expect_equal(attr(info, "failures")$message, rep("it is not a game read by read_sgf()", 3L))
  expect_warning(b <- boards(odd), class = "ishikor_failure_warning")
  expect_equal(dim(b), c(9L, 9L, 4L))
  expect_equal(apply(is.na(b), 3L, all), c(FALSE, TRUE, TRUE, TRUE))
})

test_that("an illegal move keeps what comes before it; truncate says so", {
  illegal <- read_sgf(text = "(;SZ[9];B[cc];W[dd];B[dd];W[ee])")
  good <- read_sgf(text = "(;SZ[9];B[aa])")
  both <- structure(list(good, illegal), class = "ishikor_collection")
  cases <- list(
    list(illegal = "error", warning = "ishikor_failure_warning", board = NA_integer_),
    list(illegal = "truncate", warning = "ishikor_truncated_warning", board = 2L))
  for (case in cases) {
    expect_warning(m <- moves(both, illegal = case$illegal), "B[dd] on an occupied point",
                   fixed = TRUE, class = case$warning)
    expect_equal(as.character(m$point), c("A9", "C7", "D6"))
    f <- attr(m, "failures")
    expect_equal(f[c("game", "kind", "move", "node", "color", "point", "reason")],
                 data.frame(game = 1L, kind = "illegal", move = 3L, node = 4L, color = "B",
                            point = "dd", reason = "on an occupied point"))
    expect_warning(b <- boards(both, illegal = case$illegal), class = case$warning)
    expect_equal(b[4, 4, 2], case$board)  # white's D6 before the illegal move
  }
  expect_error(moves(illegal), "move 3 (node 4): B[dd]", fixed = TRUE,
               class = "ishikor_illegal_move")
  expect_warning(m1 <- moves(illegal, illegal = "truncate"), class = "ishikor_truncated_warning")
  expect_equal(nrow(m1), 2L)
  expect_warning(b1 <- boards(illegal, illegal = "truncate"), class = "ishikor_truncated_warning")
  expect_equal(sum(b1 > 0L), 2L)
})

test_that("zero sources give zero rows with the columns", {
  expect_equal(nrow(game_info(character(0))), 0L)
  expect_equal(nrow(moves(list_of_none <- structure(list(), class = "ishikor_collection"))), 0L)
  expect_true(is.factor(moves(character(0))$point))
  expect_equal(dim(boards(character(0)))[3L], 0L)
})

test_that("point levels follow the largest board of the table, then pass", {
  m <- moves(read_sgf(text = c("(;SZ[5];B[aa];W[])", "(;SZ[9];B[ii])")))
  expect_equal(levels(m$point), c(paste0(c(LETTERS[1:8], "J"), rep(9:1, each = 9)), "pass"))
  expect_equal(as.character(m$point), c("A5", "pass", "J1"))
  big <- moves(read_sgf(text = c("(;SZ[30];B[aa];W[Dd])", "(;SZ[19];B[aa])")))
  expect_equal(as.character(big$point), c("a30", "D27", "A19"))
  expect_false(anyDuplicated(levels(big$point)) > 0L)
  # The union of the levels of chunks (9x9 then 19x19) comes back in order.
  joined <- factor(c("A9", "pass", "T19", "a30"),
                   levels = c("A9", "J1", "pass", "T19", "a30", "A1"))
  ordered <- point_order(joined)
  expect_equal(levels(ordered), c("T19", "A9", "A1", "J1", "a30", "pass"))
  expect_equal(as.character(ordered), as.character(joined))
})

test_that("argument mistakes are argument errors everywhere", {
  g <- game9()
  calls <- list(
    quote(position(g, illegal = NA)), quote(position(g, node = 99)),
    quote(position(g, node = 2, move = 1)), quote(position(g, move = -1)),
    quote(boards(g, move = 1e10)), quote(boards(g, move = "a")),
    quote(moves(g, variations = NA)), quote(moves(g, illegal = "skip")),
    quote(game_info(42)), quote(read_sgf(1)), quote(read_sgf(character())),
    quote(write_sgf(g, file = 1)), quote(board_size("x")), quote(main_line(NULL)),
    quote(sgf_stones(g, nodes = "a")), quote(moves(g, encoding = 1)),
    quote(get_transitions(19, TRUE, 1, 1, NA, 1)), quote(prune_sgf(1)),
    quote(read_sgf(text = NULL)), quote(read_sgf(text = "(;)", encoding = "klingon")),
    quote(moves(g, encoding = "klingon")))
  for (call in calls) {
    expect_error(eval(call), class = "ishikor_argument_error", info = deparse(call))
  }
  # Numbers beyond the game are argument errors too.
  expect_error(position(g, move = 9), "the main line has 3 moves", class = "ishikor_argument_error")
})

test_that("position(move =) and board_size() come from the core", {
  g <- read_sgf(text = "(;SZ[13];B[aa]C[x];AW[bb];W[cc];B[dd])")
  cases <- list(list(0, 1L, 0L), list(1, 3L, 1L), list(2, 4L, 2L), list(3, 5L, 3L))
  for (case in cases) {
    p <- position(g, move = case[[1L]])
    expect_equal(c(p$node, p$move), c(case[[2L]], case[[3L]]), info = case[[1L]])
  }
  expect_equal(board_size(g), 13L)
  expect_equal(board_size(read_sgf(text = "(;B[aa])")), 19L)
  expect_error(board_size(read_sgf(text = "(;SZ[abc])")), "SZ[abc]", fixed = TRUE,
               class = "ishikor_bad_record")
})

test_that("ko = TRUE reaches every replay, and a collection goes on past a retake", {
  ko <- read_sgf(text = "(;SZ[5]AB[ba][ab][bc]AW[ca][bb][db][cc];B[cb];W[bb];B[ee])")
  says <- "move 2 (node 3): W[bb] retakes a ko"
  expect_silent(replay(ko))
  expect_error(replay(ko, ko = TRUE), says, fixed = TRUE, class = "ishikor_illegal_move")
  expect_error(boards(ko, ko = TRUE), says, fixed = TRUE, class = "ishikor_illegal_move")
  expect_equal(dim(boards(ko)), c(5L, 5L, 1L))
  other <- read_sgf(text = "(;SZ[5];B[aa])")
  both <- structure(list(ko, other), class = "ishikor_collection")
  expect_warning(m <- moves(both, ko = TRUE), says, fixed = TRUE,
                 class = "ishikor_failure_warning")
  expect_equal(m$game, c(1L, 1L))
  expect_equal(attr(m, "failures")$reason, "retakes a ko")
  expect_warning(b <- boards(both, ko = TRUE, illegal = "truncate"),
                 class = "ishikor_truncated_warning")
  expect_equal(unname(b[, , 1]), unname(position(ko, move = 1)$board))
  expect_error(moves(ko, ko = NA), class = "ishikor_argument_error")
})

test_that("with output the tables go to a folder and read back as they would return", {
  dir <- tempfile("parts")
  on.exit(unlink(dir, recursive = TRUE))
  paths <- rep(demo_path(), 3L)
  expect_equal(nrow(moves(paths, output = file.path(dir, "m"))), 0L)
  back <- read_parts(file.path(dir, "m"))
  direct <- moves(paths)
  expect_equal(as.data.frame(lapply(back, as.vector)), as.data.frame(lapply(direct, as.vector)))
  game_info(paths, output = file.path(dir, "g"))
  expect_equal(read_parts(file.path(dir, "g"))$moves, game_info(paths)$moves)
  expect_error(moves(read_sgf(demo_path()), output = file.path(dir, "x")),
               class = "ishikor_argument_error")
})
