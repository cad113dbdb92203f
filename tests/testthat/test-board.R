# The board engine, seen through get_transitions: passes, setup stones,
# captures and their record order, legality, the console texts, the
# demonstration, extreme board sizes and very long chains.

tr <- function(move, x, y, value, ismove, nodeid = 1L) {
  data.frame(move = as.integer(move), x = as.integer(x), y = as.integer(y),
             value = as.integer(value), ismove = as.logical(ismove),
             nodeid = rep_len(as.integer(nodeid), length(move)))
}
no_rows <- tr(integer(0), integer(0), integer(0), integer(0), logical(0))

# Stones as a matrix of rows (ismove, x, y, color).
transitions_of <- function(size, stones, nodeid = 1L) {
  stones <- matrix(stones, ncol = 4, byrow = TRUE)
  get_transitions(size, stones[, 1] == 1, stones[, 2], stones[, 3], stones[, 4],
                  nodeid)
}

test_that("passes, setup stones and board edges give the documented rows", {
  cases <- list(
    # size, stones (ismove, x, y, color), expected
    list(19, c(1, 20, 5, 1), tr(1, 0, 0, 1, TRUE)),
    list(19, c(1, 0, 0, 2), tr(1, 0, 0, 2, TRUE)),
    list(19, c(1, 20, 20, 1), tr(1, 0, 0, 1, TRUE)),
    list(19, c(1, 0, 7, 1, 1, 5, 0, 2), tr(1:2, 0, 0, 1:2, TRUE)),
    list(19, c(0, 0, 7, 1), no_rows),
    list(19, c(0, 20, 20, 2), no_rows),
    list(19, c(0, 3, 3, 0), no_rows),
    list(19, c(0, 3, 3, 1, 0, 3, 3, 1), tr(0, 3, 3, c(1, -1, 1), FALSE)),
    list(19, c(0, 3, 3, 1, 0, 3, 3, 2), tr(0, 3, 3, c(1, -1, 2), FALSE)),
    list(19, c(0, 3, 3, 2, 0, 3, 3, 0), tr(0, 3, 3, c(2, -2), FALSE)),
    list(19, c(1, 3, 3, 1, 0, 3, 3, 0, 1, 3, 3, 2),
         tr(c(1, 1, 2), 3, 3, c(1, -1, 2), c(TRUE, FALSE, TRUE))),
    list(19, c(0, 1, 1, 1, rep(c(1, 0, 0, 1), 12), 0, 2, 2, 2),
         tr(c(0, 1:12, 12), c(1, rep(0, 12), 2), c(1, rep(0, 12), 2), c(1, rep(1, 12), 2),
            c(FALSE, rep(TRUE, 12), FALSE))),
    list(0, c(1, 1, 1, 1, 1, 0, 1, 2), tr(1:2, 0, 0, 1:2, TRUE)),
    list(1, c(0, 1, 1, 2, 1, 2, 2, 1, 1, 0, 1, 2), tr(0:2, c(1, 0, 0), c(1, 0, 0), c(2, 1, 2),
                                                     c(FALSE, TRUE, TRUE)))
  )
  for (case in cases) {
    expect_identical(transitions_of(case[[1]], case[[2]]), case[[3]], info = deparse(case[[2]]))
  }
})

test_that("the nodeid argument labels every row, captures included", {
  for (id in c(-7L, 0L, 5L, .Machine$integer.max)) {
    got <- transitions_of(19, c(1, 1, 1, 1, 1, 2, 1, 2, 1, 9, 9, 1, 1, 1, 2, 2), nodeid = id)
    expect_identical(got$nodeid, rep(id, 5L))
    expect_identical(got$value, c(1L, 2L, 1L, 2L, -1L))
  }
})

test_that("a capture records the move, then the chain in depth-first order", {
  # White chain (3,3) (4,3) (3,4) (3,2): black fills its liberties; the last
  # black move at (2,3) takes it. Its neighbour reached first is (3,3).
  white <- c(3, 3, 4, 3, 3, 4, 3, 2)
  black <- c(5, 3, 4, 4, 4, 2, 3, 5, 2, 4, 3, 1, 2, 2, 2, 3)
  stones <- c(rbind(0, matrix(white, 2), 2), rbind(1, matrix(black, 2), 1))
  got <- transitions_of(9, stones)
  n <- nrow(got)
  expect_identical(got[n - 4L, ], tr(8, 2, 3, 1, TRUE)[1, , drop = FALSE],
                   ignore_attr = TRUE)
  expect_identical(got$x[(n - 3L):n], c(3L, 4L, 3L, 3L))
  expect_identical(got$y[(n - 3L):n], c(3L, 3L, 2L, 4L))
  expect_identical(got$value[(n - 3L):n], rep(-2L, 4))
  expect_true(all(got$move[(n - 3L):n] == 8L) && !any(got$ismove[(n - 3L):n]))
})

test_that("a move that captures two chains records the earlier neighbour's first", {
  # Black at (2,1) takes white (1,1) (left neighbour) and white (3,1)-(4,1)
  # (right neighbour); setups: black (1,2) (3,2) (4,2) (5,1).
  stones <- c(0, 1, 1, 2, 0, 3, 1, 2, 0, 4, 1, 2,
              0, 1, 2, 1, 0, 3, 2, 1, 0, 4, 2, 1, 0, 5, 1, 1,
              1, 2, 1, 1)
  got <- transitions_of(9, stones)
  tail4 <- got[8:11, ]
  rownames(tail4) <- NULL
  expect_identical(tail4, tr(1, c(2, 1, 3, 4), 1, c(1, -2, -2, -2),
                             c(TRUE, FALSE, FALSE, FALSE)))
})

test_that("suicide, occupied points and one-eyed groups are illegal; captures are not", {
  illegal <- list(
    # white stone surrounded by black with liberties elsewhere
    list(9, c(0, 2, 1, 1, 0, 1, 2, 1, 1, 1, 1, 2)),
    # occupied point
    list(19, c(1, 4, 4, 1, 1, 4, 4, 2)),
    list(19, c(1, 4, 4, 1, 1, 4, 4, 1)),
    # beyond the frame, moves and setups alike
    list(19, c(1, 21, 5, 1)),
    list(19, c(0, 21, 1, 1)),
    list(0, c(1, 2, 0, 1)),
    # one-eyed black group (2,1) (1,2) (2,2) around (1,1) with outside liberties
    list(9, c(0, 2, 1, 1, 0, 1, 2, 1, 0, 2, 2, 1, 1, 1, 1, 2)),
    # an eye in the middle made of four unconnected black stones
    list(9, c(0, 4, 5, 1, 0, 6, 5, 1, 0, 5, 4, 1, 0, 5, 6, 1, 1, 5, 5, 2)),
    # a lone stone on a 1x1 board has no liberty
    list(1, c(1, 1, 1, 1))
  )
  for (case in illegal) {
    out <- console_and_error(transitions_of(case[[1]], case[[2]]))
    expect_identical(conditionMessage(out$error), MSG$illegal_move, info = deparse(case[[2]]))
  }
  # The same point is legal when it takes the last liberty of one neighbour
  # chain, although the other neighbouring chain keeps its liberties.
  got <- transitions_of(9, c(0, 2, 1, 1, 0, 1, 2, 1, 0, 3, 1, 2, 0, 2, 2, 2, 1, 1, 1, 2))
  expect_identical(got$value[5:6], c(2L, -1L))
  expect_identical(c(got$x[6], got$y[6]), c(2L, 1L))
  expect_identical(nrow(got), 6L)
})

test_that("an immediate recapture in a ko is legal", {
  # Black (2,1) (1,2) (2,3) (3,2), white (3,1) (4,2) (3,3): white takes
  # (3,2) by playing (2,2), and black takes (2,2) back at once.
  setup <- c(0, 2, 1, 1, 0, 1, 2, 1, 0, 2, 3, 1,
             0, 3, 1, 2, 0, 4, 2, 2, 0, 3, 3, 2, 0, 3, 2, 1)
  got <- transitions_of(9, c(setup, 1, 2, 2, 2, 1, 3, 2, 1))
  n <- nrow(got)
  expect_identical(got$x[(n - 3L):n], c(2L, 3L, 3L, 2L))
  expect_identical(got$value[(n - 3L):n], c(2L, -1L, 1L, -2L))
  expect_identical(got$move[(n - 3L):n], c(1L, 1L, 2L, 2L))
})

test_that("rejected stones write their console text and leave no result", {
  out <- console_and_error(transitions_of(19, c(1, 1, 1, 3)))
  expect_identical(conditionMessage(out$error), MSG$invalid_color)
  expect_identical(out$output, CONSOLE$at_nodeid(1))
  out <- console_and_error(transitions_of(19, c(0, 1, 1, 7), nodeid = -3L))
  expect_identical(c(out$output, conditionMessage(out$error)), c(CONSOLE$at_nodeid(-3), MSG$invalid_color))
  out <- console_and_error(transitions_of(19, c(1, 1, 1, 0)))
  expect_identical(conditionMessage(out$error), MSG$empty_move)
  expect_identical(out$output, CONSOLE$at_nodeid(1))
  # An occupied point on a 1x1 board: the summary of the board before the
  # attempt, then the stone.
  out <- console_and_error(transitions_of(1, c(0, 1, 1, 1, 1, 1, 1, 2), nodeid = 4L))
  expect_identical(conditionMessage(out$error), MSG$illegal_move)
  board <- matrix(3L, 3, 3)
  board[2, 2] <- 1L
  expect_identical(out$output, paste0(
    CONSOLE$summary(board, move = 0, nodeid = 4, black = 0, white = 0,
                    transitions = list(c(0, 4, 1, 1, 1))),
    CONSOLE$tries_to_play(4, 1, 1, 2, TRUE)))
})

test_that("the demonstration prints its eight summaries", {
  fixture <- function(name) read_text(test_path("fixtures", name))
  for (arg in list(list(4L, "kobanto_test_4.txt"), list(9L, "kobanto_test_9.txt"))) {
    out <- console_and_error(kobanto_test(arg[[1]]))
    expect_null(out$value)
    expect_identical(out$output, fixture(arg[[2]]))
  }
  # Rewound to the end of node a (1 to 6), the board is as it was after the
  # stone of node a: the eighth summary repeats the (a + 1)th.
  summaries <- function(text) {
    starts <- gregexpr("color definition\n", text, fixed = TRUE)[[1]]
    substring(text, starts, c(starts[-1] - 1L, nchar(text)))
  }
  for (a in 1:6) {
    got <- summaries(console_and_error(kobanto_test(a))$output)
    expect_length(got, 8L)
    expect_identical(got[8], got[a + 1L], info = a)
    expect_identical(got[1:7], summaries(fixture("kobanto_test_4.txt"))[1:7])
  }
  # Any id outside 1 to 6 empties the board; only the shown id differs.
  empty_end <- function(id) paste0(CONSOLE$summary_counts(0, id, 0, 0), "\n\n")
  nine <- fixture("kobanto_test_9.txt")
  expect_true(endsWith(nine, empty_end(9)))
  expected <- paste0(substr(nine, 1L, nchar(nine) - nchar(empty_end(9))), empty_end(-2147483647))
  expect_identical(console_and_error(kobanto_test(-2147483647L))$output, expected)
  out <- console_and_error(native("kobanto_test", NA_integer_))
  expect_true(endsWith(out$output, empty_end(-2147483648)))
  expect_error(kobanto_test(NA), "single whole number")
})

test_that("board sizes that cannot be built fail before any grid is touched", {
  stone <- list(TRUE, 1, 1, 1, 1L)
  # Sizes of 2^31 and above (NA, NaN and negative numbers arrive as
  # 4294967295) are refused by the engine with its own message.
  for (size in list(2^31, 2^32 - 2, 2^32 - 1, NA_real_, NaN, -1)) {
    err <- tryCatch(do.call(native, c("get_transitions", size, stone)), error = identity)
    expect_identical(conditionMessage(err), MSG$too_large(conv_uint(size)), info = size)
  }
  # A grid that can never be allocated fails with the allocation error,
  # at once.
  err <- tryCatch(do.call(native, c("get_transitions", 2^31 - 1, stone)), error = identity)
  expect_s3_class(err, "std::bad_alloc")
  if (!grepl("asan", Sys.getenv("LD_PRELOAD"))) {
    # The sanitizer's allocator aborts on requests this large.
    err <- tryCatch(do.call(native, c("get_transitions", 2^20, stone)), error = identity)
    expect_s3_class(err, "std::bad_alloc")
  }
  expect_error(get_transitions(2^31, TRUE, 1, 1, 1), "'boardsize' must be below 2147483648")
  expect_error(get_transitions(-1, TRUE, 1, 1, 1), "non-negative whole number")
})

test_that("x, y or color shorter than ismove are refused before any stone", {
  for (short in list(list(1:2, 1:3, 1:3), list(1:3, 1:2, 1:3), list(1:3, 1:3, 1:2))) {
    out <- console_and_error(get_transitions(19, c(TRUE, TRUE, TRUE), short[[1]], short[[2]],
                                              short[[3]]))
    expect_identical(conditionMessage(out$error),
                     MSG$stones_short)
    expect_identical(out$output, "")
  }
  # Further entries are ignored.
  expect_identical(get_transitions(19, TRUE, 1:5, 1:5, c(1, 9, 9)), tr(1, 1, 1, 1, TRUE))
  expect_identical(get_transitions(19, logical(0), integer(0), integer(0), integer(0)), no_rows)
  expect_error(get_transitions(19, TRUE, NA, 1, 1), "'x' must not hold missing values")
  expect_error(get_transitions(19, TRUE, 1, 1, 1, nodeid = 1:2), "single whole number")
})

test_that("a snake-shaped chain of 250747 stones is captured in depth-first order", {
  size <- 1000L
  rows <- seq(1L, 997L, by = 4L)            # 250 full white rows
  k <- seq_along(rows)[-length(rows)] - 1L  # connectors below row k
  conn_x <- ifelse(k %% 2L == 0L, size, 1L)
  white <- cbind(c(rep(seq_len(size), length(rows)), rep(conn_x, each = 3L)),
                 c(rep(rows, each = size), rep(rows[k + 1L], each = 3L) + 1:3))
  is_white <- matrix(FALSE, size, size)
  is_white[white] <- TRUE
  black <- which(!is_white, arr.ind = TRUE)
  black <- black[!(black[, 1] == 500L & black[, 2] == 2L), ]
  got <- get_transitions(size, c(rep(FALSE, nrow(white) + nrow(black)), TRUE),
                         c(white[, 1], black[, 1], 500L), c(white[, 2], black[, 2], 2L),
                         c(rep(2L, nrow(white)), rep(1L, nrow(black)), 1L))
  removed <- got[got$move == 1L & !got$ismove, ]
  expect_identical(nrow(removed), nrow(white))
  # Expected order: row 1 leftwards from (500, 1), then rightwards from 501;
  # then, down the snake, three connector points and the next row, entered
  # at its connector's end.
  ex <- c(500:1, 501:size)
  ey <- rep(1L, size)
  for (j in k) {
    cx <- conn_x[j + 1L]
    ex <- c(ex, rep(cx, 3L), if (cx == size) size:1 else 1:size)
    ey <- c(ey, rows[j + 1L] + 1:3, rep(rows[j + 2L], size))
  }
  expect_identical(removed$x, ex)
  expect_identical(removed$y, ey)
  expect_true(all(removed$value == -2L))
})

test_that("a main line of 1,000,000 moves replays, alone and as a tree", {
  n <- 1000000L
  # Stones on the points of one parity of a 1415x1415 board never touch.
  pts <- which(outer(1:1415, 1:1415, function(a, b) (a + b) %% 2L == 0L), arr.ind = TRUE)[seq_len(n), ]
  color <- rep_len(1:2, n)
  got <- get_transitions(1415, rep(TRUE, n), pts[, 1], pts[, 2], color)
  expect_identical(nrow(got), n)
  expect_identical(got$move, seq_len(n))
  tree <- get_transitiontree(1415, rep(TRUE, n), pts[, 1], pts[, 2], color, seq_len(n),
                             c(as.list(2:n), list(integer(0))))
  expect_identical(tree$nodeid, seq_len(n))
  expect_identical(tree[1:5], got[1:5])
})

test_that("random games give the rows and console texts of the literal engine", {
  set.seed(11)
  captures <- 0L
  for (g in 1:100) {
    size <- sample(0:5, 1L, prob = c(0.5, 1, 2, 3, 3, 3))
    nodeid <- sample(c(-2L, 0L, 5L), 1L)
    game <- ref_random_game(size, sample(0:40, 1L), nodeid)
    got <- console_and_error(native("get_transitions", size, game$ismove, game$x,
                                    game$y, game$color, nodeid))
    info <- paste("game", g)
    expect_identical(got$output, game$output, info = info)
    if (is.null(game$error)) {
      expect_identical(got$value, game$frame, info = info)
      captures <- captures + any(game$frame$value < 0 & game$frame$move > 0)
    } else {
      expect_identical(conditionMessage(got$error), game$error, info = info)
    }
  }
  expect_gt(captures, 10L)  # the games do reach captures
})
