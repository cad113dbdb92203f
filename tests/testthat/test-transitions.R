# The transition tree: checks in their order, variations replayed from their
# parent's position, output in pre-order, and a property test against the
# replay of every variation's own line of stones.

test_that("a single node gives the rows of get_transitions with nodeid 1", {
  ismove <- c(FALSE, TRUE, TRUE, TRUE, TRUE)
  x <- c(1, 2, 1, 20, 3); y <- c(1, 1, 2, 5, 3); color <- c(2, 1, 1, 2, 2)
  line <- get_transitions(19, ismove, x, y, color, nodeid = 1L)
  expect_identical(get_transitiontree(19, ismove, x, y, color, rep(1L, 5), list(integer(0))),
                   line)
  expect_identical(get_transitiontree(19, ismove, x, y, color, rep(0L, 5), list(integer(0)),
                                      one_based = FALSE), line)
  empty <- get_transitiontree(19, logical(0), integer(0), integer(0), integer(0), integer(0),
                              list(2L, integer(0)))
  expect_identical(empty, line[0, ], ignore_attr = "row.names")
  expect_identical(names(empty), c("move", "x", "y", "value", "ismove", "nodeid"))
})

test_that("variations start from their parent's position and are rewound", {
  # Root: white (1,2) setup, black (1,1). Node 2: white (2,1) captures (1,1).
  # Node 3, the second variation, plays (5,5): the capture is undone there,
  # so its child node 4 can play (2,1) and capture (1,1) once more.
  got <- get_transitiontree(9, c(FALSE, TRUE, TRUE, TRUE, TRUE), c(1, 1, 2, 5, 2),
                            c(2, 1, 1, 5, 1), c(2, 1, 2, 2, 2), c(1L, 1L, 2L, 3L, 4L),
                            list(c(2L, 3L), integer(0), 4L, integer(0)))
  expect_identical(got$nodeid, c(1L, 1L, 2L, 2L, 3L, 4L, 4L))
  expect_identical(got$value, c(2L, 1L, 2L, -1L, 2L, 2L, -1L))
  expect_identical(got$move, c(0L, 1L, 2L, 2L, 2L, 3L, 3L))
  expect_identical(got$x, c(1L, 1L, 2L, 1L, 5L, 2L, 1L))
  # The same point played from the same position in two variations.
  got <- get_transitiontree(9, rep(TRUE, 3), c(1, 2, 2), c(1, 1, 1), c(1, 2, 2), 1:3,
                            list(c(2L, 3L), integer(0), integer(0)))
  expect_identical(got$nodeid, c(1L, 2L, 3L))
  expect_identical(got$move, c(1L, 2L, 2L))
})

test_that("nodes without rows pass their parent's position on", {
  got <- get_transitiontree(9, c(TRUE, FALSE, FALSE, TRUE, TRUE, TRUE),
                            c(5, 1, 0, 5, 5, 6), c(5, 1, 3, 6, 6, 6), c(1, 0, 2, 2, 2, 2),
                            c(1L, 3L, 3L, 4L, 5L, 6L),
                            list(c(2L, 3L, 6L), 4L, 5L, integer(0), integer(0), integer(0)))
  expect_identical(got$nodeid, c(1L, 4L, 5L, 6L))
  expect_identical(got$move, c(1L, 2L, 2L, 2L))
  expect_identical(got$x, c(5L, 5L, 5L, 6L))
})

test_that("runs of node entries may come in any order", {
  # 0-based nodes 2, 2, 0, 1 on the chain 0 -> 1 -> 2.
  got <- get_transitiontree(9, rep(TRUE, 4), c(3, 4, 1, 2), c(3, 4, 1, 2), c(1, 2, 1, 2),
                            c(2L, 2L, 0L, 1L), list(1L, 2L, integer(0)), one_based = FALSE)
  expect_identical(got$nodeid, c(1L, 2L, 3L, 3L))
  expect_identical(got$x, c(1L, 2L, 3L, 4L))
  expect_identical(got$move, 1:4)
})

test_that("the checks come in order with their messages", {
  chain3 <- list(2L, 3L, integer(0))
  chain0 <- list(1L, 2L, integer(0))
  cases <- list(
    # ismove, nodeid, children, one_based, message, console
    list(rep(TRUE, 3), c(1L, 2L, 1L), chain3, TRUE, "nodeid vector must be clustered", ""),
    list(rep(TRUE, 3), c(0L, 1L, 0L), list(1L, 2L, integer(0)), FALSE,
         "nodeid vector must be clustered", ""),
    list(rep(TRUE, 3), c(0L, 1L, 1L), chain3, TRUE,
         "nodeid is larger than the size of children pointers", ""),
    list(rep(TRUE, 3), c(1L, 1L, 4L), chain3, TRUE,
         "nodeid is larger than the size of children pointers", ""),
    list(rep(TRUE, 3), c(1L, 1L, 3L), chain0, FALSE,
         "nodeid is larger than the size of children pointers", ""),
    list(rep(TRUE, 3), c(1L, 1L, NA), chain3, TRUE,
         "nodeid is larger than the size of children pointers", ""),
    list(rep(TRUE, 3), c(1L, 1L, -1L), chain0, FALSE,
         "nodeid is larger than the size of children pointers", ""),
    # size mismatch is tested before clustering
    list(rep(TRUE, 3), c(1L, 2L), chain3, TRUE,
         "x, y, ismove, color, and nodeid vectors must be the same size", ""),
    list(rep(TRUE, 2), c(1L, 2L, 1L), chain3, TRUE,
         "x, y, ismove, color, and nodeid vectors must be the same size", ""),
    # the tree is tested first of all
    list(rep(TRUE, 2), c(9L, 1L, 9L), list(c(2L, 0L), integer(0)), TRUE,
         "Invalid 'children' input", "nodeid 4294967295 is out of bounds\n"),
    list(rep(TRUE, 3), 1:3, list(), TRUE, "Invalid 'children' input", "there is no tree\n"),
    list(rep(TRUE, 3), 1:3, list(integer(0), integer(0)), TRUE, "Invalid 'children' input",
         "only 1 out of 2 nodes are reacheable\n")
  )
  for (case in cases) {
    out <- console_and_error(native("get_transitiontree", 19, case[[1]], c(1, 2, 3),
                                    c(1, 2, 3), c(1, 2, 1), case[[2]], case[[3]], case[[4]]))
    expect_identical(conditionMessage(out$error), case[[5]], info = deparse(case[[2]]))
    expect_identical(out$output, case[[6]], info = deparse(case[[2]]))
  }
})

test_that("an illegal stone in any variation fails the whole call", {
  # Second variation plays on the root's stone; the node shown is 0-based.
  out <- console_and_error(get_transitiontree(5, rep(TRUE, 3), c(1, 2, 1), c(1, 2, 1),
                                              c(1, 2, 2), 1:3,
                                              list(c(2L, 3L), integer(0), integer(0))))
  expect_identical(conditionMessage(out$error), "illegal move")
  expect_match(out$output, "nodeid     : 0\n", fixed = TRUE)
  expect_true(endsWith(out$output,
                       "at nodeid 2, tries to play: (x, y, color, ismove) = (1, 1, 2, 1)\n"))
  out <- console_and_error(get_transitiontree(5, TRUE, 1, 1, 3, 1L, list(integer(0))))
  expect_identical(c(out$output, conditionMessage(out$error)), c("at nodeid 0 ", "invalid color"))
  expect_error(get_transitiontree(2^31, TRUE, 1, 1, 1, 1L, list(integer(0))), "below 2147483648")
  expect_error(get_transitiontree(5, TRUE, 1, 1, 1, 1L, 2L), "list of integer vectors")
})

# ---------------------------------------------------------------------------
# Property: every node's rows are the tail of get_transitions over the line
# of stones from the root to that node, beyond the rows of its parent's line.

random_legal_tree <- function(size, nodes) {
  parent <- integer(nodes)
  for (k in seq_len(nodes)[-1]) parent[k] <- if (runif(1) < 0.6) k - 1L else sample.int(k - 1L, 1)
  empty <- list(ismove = logical(0), x = integer(0), y = integer(0), color = integer(0))
  line <- vector("list", nodes)
  own <- vector("list", nodes)
  replays <- function(s) {
    ok <- TRUE
    utils::capture.output(ok <- tryCatch({
      get_transitions(size, s$ismove, s$x, s$y, s$color)
      TRUE
    }, error = function(e) FALSE))
    ok
  }
  for (k in seq_len(nodes)) {
    base <- if (k == 1L) empty else line[[parent[k]]]
    mine <- empty
    for (j in seq_len(sample(0:3, 1, prob = c(0.1, 0.5, 0.25, 0.15)))) {
      ismove <- runif(1) < 0.85
      xy <- if (runif(1) < 0.05) c(0L, size + 1L)[sample(2, 2, TRUE)] else sample.int(size, 2, TRUE)
      color <- if (ismove) sample(1:2, 1) else sample(0:2, 1)
      cand <- Map(c, mine, list(ismove, xy[1], xy[2], color))
      if (replays(Map(c, base, cand))) mine <- cand
    }
    own[[k]] <- mine
    line[[k]] <- Map(c, base, mine)
  }
  children <- lapply(seq_len(nodes), function(k) {
    kids <- which(parent == k)
    if (length(kids) > 1 && runif(1) < 0.5) rev(kids) else kids
  })
  list(parent = parent, own = own, line = line, children = children)
}

test_that("random trees replay every variation as its own line of stones", {
  set.seed(20261222)
  for (trial in 1:12) {
    size <- sample(c(3L, 4L, 5L, 7L), 1)
    t <- random_legal_tree(size, nodes = sample(20:60, 1))
    # The entries of the nodes, node runs in a random order.
    order_of_runs <- sample(length(t$own))
    field <- function(name) unlist(lapply(order_of_runs, function(k) t$own[[k]][[name]]))
    nodeid <- unlist(lapply(order_of_runs, function(k) rep(k, length(t$own[[k]]$ismove))))
    got <- get_transitiontree(size, as.logical(field("ismove")), field("x"), field("y"),
                              field("color"), as.integer(nodeid), t$children)
    rows_of <- function(k) {
      s <- t$line[[k]]
      get_transitions(size, as.logical(s$ismove), s$x, s$y, s$color, nodeid = k)
    }
    expected <- do.call(rbind, lapply(preorder(t$children), function(k) {
      mine <- rows_of(k)
      before <- if (k == 1L) 0L else nrow(rows_of(t$parent[k]))
      mine[seq_len(nrow(mine)) > before, ]
    }))
    rownames(expected) <- NULL
    expect_identical(got, expected, info = paste("trial", trial))
  }
})

test_that("rewinding a setup removal between variations keeps the captured counts", {
  # Node 2 replaces the black setup stone with a white one (a removal record
  # that is not a capture); node 3, its sibling, then plays an illegal move
  # whose board summary must still show no captured stone.
  out <- console_and_error(native("get_transitiontree", 3,
    c(FALSE, FALSE, TRUE), c(2, 2, 2), c(2, 2, 2), c(1, 2, 1), c(1L, 2L, 3L),
    list(c(2L, 3L), integer(0), integer(0)), TRUE))
  expect_identical(conditionMessage(out$error), "illegal move")
  expect_match(out$output, "\ncaptured\n Black = 0\n white = 0\n", fixed = TRUE)
})
