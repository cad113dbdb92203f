# Conversions, branch paths, move numbers and compression of game trees in
# index form. Trees are written in R numbering unless a case says otherwise.
e <- integer(0)

# Runs a native routine; gives list(output, value) or list(output, error).
run_native <- function(name, ...) {
  out <- console_and_error(native(name, ...))
  list(output = out$output,
       result = if (is.null(out$error)) out$value else conditionMessage(out$error),
       failed = !is.null(out$error))
}

expect_cases <- function(name, cases) {
  for (case in cases) {
    got <- do.call(run_native, c(list(name), case$args))
    info <- paste(name, deparse(case$args, width.cutoff = 500L))
    expect_identical(got$result, case$want, info = info)
    expect_identical(got$failed, isTRUE(case$fails), info = info)
    expect_identical(got$output, if (is.null(case$output)) "" else case$output,
                     info = info)
  }
}

test_that("children_to_parentC converts and checks ranges", {
  oob <- MSG$children_bounds
  expect_cases("children_to_parentC", list(
    list(args = list(list()), want = e),
    list(args = list(list(2:3, e, e)), want = c(0L, 1L, 1L)),
    list(args = list(list(c(3L, 2L), e, e)), want = c(0L, 1L, 1L)),
    list(args = list(list(2L, 1L)), want = c(0L, 1L)),
    list(args = list(list(2L, 2L)), want = c(0L, 2L)),
    list(args = list(list(e, e)), want = c(0L, 0L)),
    list(args = list(list(e, 2L)), want = c(0L, 2L)),
    list(args = list(list(3L)), want = oob, fails = TRUE),
    list(args = list(list(0L)), want = oob, fails = TRUE),
    list(args = list(list(2L, NA)), want = oob, fails = TRUE),
    list(args = list(list(2L, c(1L, 3L))), want = oob, fails = TRUE)
  ))
})

test_that("parent_to_childrenC converts and checks ranges", {
  oob <- MSG$parent_bounds
  expect_cases("parent_to_childrenC", list(
    list(args = list(e), want = list()),
    list(args = list(c(0L, 1L, 1L)), want = list(2:3, e, e)),
    list(args = list(c(0L, 0L)), want = list(e, e)),
    list(args = list(1L), want = list(1L)),
    list(args = list(c(2L, 1L)), want = list(2L, 1L)),
    list(args = list(c(0L, 3L, 1L, 3L)), want = list(3L, e, c(2L, 4L), e)),
    list(args = list(c(0L, 3L)), want = oob, fails = TRUE),
    list(args = list(c(-1L, 1L)), want = oob, fails = TRUE),
    list(args = list(c(0L, NA)), want = oob, fails = TRUE)
  ))
})

test_that("get_branchpath walks to the root and refuses what is not a path", {
  outside <- MSG$path_outside
  off <- MSG$path_off
  cycle <- MSG$path_cycle
  expect_cases("get_branchpath", list(
    list(args = list(c(0L, 1L, 2L), 3L, TRUE), want = 1:3),
    list(args = list(c(0L, 1L, 1L), 3L, TRUE), want = c(1L, 3L)),
    list(args = list(c(0L, 1L, 1L), 1L, TRUE), want = 1L),
    list(args = list(c(0L, 1L, 1L), 0L, TRUE), want = e),
    list(args = list(c(-1L, 0L, 1L), 2L, FALSE), want = 1:3),
    list(args = list(c(-1L, 0L, 1L), -7L, FALSE), want = e),
    list(args = list(e, 0L, TRUE), want = e),
    # the open cases: a node outside the tree, a parent outside it, a cycle
    list(args = list(c(0L, 1L), 3L, TRUE), want = outside, fails = TRUE),
    list(args = list(c(0L, 1L), NA_integer_, TRUE), want = outside, fails = TRUE),
    list(args = list(e, 1L, TRUE), want = outside, fails = TRUE),
    list(args = list(c(-1L, 0L), 2L, FALSE), want = outside, fails = TRUE),
    list(args = list(c(0L, 5L), 2L, TRUE), want = off, fails = TRUE),
    list(args = list(c(0L, 1L, NA), 3L, TRUE), want = off, fails = TRUE),
    list(args = list(c(-1L, 3L, 1L), 1L, FALSE), want = off, fails = TRUE),
    list(args = list(c(0L, 2L), 2L, TRUE), want = cycle, fails = TRUE),
    list(args = list(c(0L, 3L, 4L, 2L), 2L, TRUE), want = cycle, fails = TRUE),
    list(args = list(c(1L), 1L, TRUE), want = cycle, fails = TRUE),
    # the cycle lies on the path only above the node asked for
    list(args = list(c(0L, 3L, 2L, 3L), 4L, TRUE), want = cycle, fails = TRUE)
  ))
})

test_that("get_movenumber counts moves along each line and validates", {
  invalid <- MSG$invalid_children
  chain <- list(2L, 3L, 4L, e)
  expect_cases("get_movenumber", list(
    list(args = list(c(FALSE, TRUE, TRUE, TRUE), chain, TRUE), want = 0:3),
    list(args = list(c(FALSE, TRUE, FALSE, TRUE), chain, TRUE), want = c(0L, 1L, 1L, 2L)),
    list(args = list(c(FALSE, TRUE, TRUE, TRUE), list(c(2L, 4L), 3L, e, e), TRUE),
         want = c(0L, 1L, 2L, 1L)),
    list(args = list(c(TRUE, TRUE, FALSE, TRUE), list(c(4L, 2L), 3L, e, e), TRUE),
         want = c(1L, 2L, 2L, 2L)),
    list(args = list(TRUE, list(e), TRUE), want = 1L),
    list(args = list(c(FALSE, TRUE, TRUE, TRUE, TRUE), list(2L, e), TRUE),
         want = c(0L, 1L, 0L, 0L, 0L)),
    list(args = list(c(NA, FALSE, NA), list(2L, 3L, e), TRUE), want = c(1L, 1L, 2L)),
    list(args = list(c(FALSE, TRUE, TRUE), list(1L, 2L, e), FALSE), want = 0:2),
    list(args = list(c(FALSE, TRUE), list(2L, 1L), TRUE), want = invalid, fails = TRUE,
         output = CONSOLE$multiple_path(0)),
    list(args = list(logical(0), list(), TRUE), want = invalid, fails = TRUE,
         output = CONSOLE$no_tree),
    list(args = list(TRUE, list(0L), TRUE), want = invalid, fails = TRUE,
         output = CONSOLE$out_of_bounds(4294967295)),
    list(args = list(TRUE, list(1L), FALSE), want = invalid, fails = TRUE,
         output = CONSOLE$out_of_bounds(1)),
    # the open case: fewer move flags than nodes
    list(args = list(c(TRUE, TRUE), chain, TRUE),
         want = MSG$ismove_short, fails = TRUE),
    list(args = list(logical(0), list(e), TRUE),
         want = MSG$ismove_short, fails = TRUE)
  ))
})

compressed <- function(indices, indexmap, parent, children, leaf) {
  list(indices = indices, indexmap = indexmap, parent = parent,
       children = children, leaf = leaf)
}

test_that("tree_compressor gives the tree of unbranched runs", {
  invalid <- MSG$invalid_children
  expect_cases("tree_compressor", list(
    list(args = list(list(e), TRUE), want = compressed(list(1L), 1L, 0L, list(e), 1L)),
    list(args = list(list(2L, 3L, e), TRUE),
         want = compressed(list(1:3), c(1L, 1L, 1L), 0L, list(e), 1L)),
    list(args = list(list(2L, c(3L, 5L), 4L, e, 6L, e), TRUE),
         want = compressed(list(1:2, 3:4, 5:6), c(1L, 1L, 2L, 2L, 3L, 3L),
                           c(0L, 1L, 1L), list(2:3, e, e), 2:3)),
    list(args = list(list(2:3, e, e), TRUE),
         want = compressed(list(1L, 2L, 3L), 1:3, c(0L, 1L, 1L), list(2:3, e, e), 2:3)),
    list(args = list(list(2:3, 4:5, e, e, e), TRUE),
         want = compressed(list(1L, 2L, 4L, 5L, 3L), c(1L, 2L, 5L, 3L, 4L),
                           c(0L, 1L, 2L, 2L, 1L), list(c(2L, 5L), 3:4, e, e, e), 3:5)),
    # children taken in list order, not in node order
    list(args = list(list(3:2, e, 4:5, e, e), TRUE),
         want = compressed(list(1L, 3L, 4L, 5L, 2L), c(1L, 5L, 2L, 3L, 4L),
                           c(0L, 1L, 2L, 2L, 1L), list(c(2L, 5L), 3:4, e, e, e), 3:5)),
    list(args = list(list(3L, e, 2L), TRUE),
         want = compressed(list(1:3), c(1L, 1L, 1L), 0L, list(e), 1L)),
    list(args = list(list(1L, e), FALSE),
         want = compressed(list(1:2), c(1L, 1L), 0L, list(e), 1L)),
    list(args = list(list(2L, 1L), TRUE), want = invalid, fails = TRUE,
         output = CONSOLE$multiple_path(0)),
    list(args = list(list(), TRUE), want = invalid, fails = TRUE,
         output = CONSOLE$no_tree)
  ))
})

# A random tree of n nodes: root 1, the other labels shuffled, each list in
# random order. Returns the children form.
random_tree <- function(n, bushy = FALSE) {
  label <- c(1L, if (n > 1L) (2:n)[sample.int(n - 1L)])
  parent <- integer(n)
  for (k in seq_len(n)[-1L]) {
    up <- if (bushy) sample.int(k - 1L, 1L) else max(1L, k - sample.int(3L, 1L))
    parent[label[k]] <- label[up]
  }
  children <- parent_to_children(parent)
  lapply(children, function(x) x[sample.int(length(x))])
}

test_that("the routines agree with each other on random trees", {
  set.seed(20261222)
  for (i in 1:60) {
    n <- sample(c(1:8, 50L, 300L), 1L)
    ch <- random_tree(n, bushy = i %% 2 == 0)
    info <- paste("tree", i, "of", n, "nodes")
    parent <- children_to_parent(ch)
    expect_identical(parent_to_children(parent), lapply(ch, sort), info = info)
    expect_true(validate_parent(parent), info = info)

    cmp <- tree_compressor(ch)
    out <- console_and_error(c(validate_children(cmp$children),
                               validate_parent(cmp$parent)))
    expect_identical(out$value, c(TRUE, TRUE), info = info)
    expect_identical(out$output, "", info = info)
    expect_identical(children_to_parent(cmp$children), cmp$parent, info = info)
    expect_identical(sort(unlist(cmp$indices)), seq_len(n), info = info)
    expect_identical(rep(seq_along(cmp$indices), lengths(cmp$indices)),
                     cmp$indexmap[unlist(cmp$indices)], info = info)
    model <- ref_compressor(ch, TRUE)$value
    expect_identical(cmp$indexmap, model$indexmap, info = info)
    expect_identical(cmp, model, info = info)
    expect_identical(cmp$leaf, which(lengths(cmp$children) == 0L), info = info)

    ismove <- runif(n) < 0.7
    moves <- get_movenumber(ismove, ch)
    counted <- vapply(seq_len(n), function(k) {
      path <- get_branchpath(parent, k)
      stopifnot(path[1L] == 1L, path[length(path)] == k,
                all(parent[path[-1L]] == path[-length(path)]))
      sum(ismove[path])
    }, integer(1))
    expect_identical(moves, counted, info = info)
  }
})

test_that("every routine handles a chain of a million nodes", {
  n <- 1e6L
  chain <- as.list(c(2:n, 0L))
  chain[[n]] <- integer(0)
  parent <- 0:(n - 1L)
  expect_identical(children_to_parent(chain), parent)
  expect_identical(parent_to_children(parent), chain)
  path <- get_branchpath(parent, n)
  expect_identical(path, seq_len(n))
  expect_identical(get_movenumber(rep(TRUE, n), chain), seq_len(n))
  cmp <- tree_compressor(chain)
  expect_identical(cmp$indices, list(seq_len(n)))
  expect_identical(cmp$leaf, 1L)
  # a cycle through the whole chain ends after N steps
  expect_error(get_branchpath(c(n, 1:(n - 1L)), n), "has a cycle")
})

test_that("a comb of a million nodes (a branch at every depth) compresses", {
  # spine nodes 1..m, spine node k has the spine node k+1 and the leaf m+k
  m <- 5e5L
  spine <- seq_len(m)
  comb <- c(mapply(function(k, leafnode) c(k + 1L, leafnode), spine[-m], m + spine[-m],
                   SIMPLIFY = FALSE), list(integer(0)), rep(list(integer(0)), m - 1L))
  cmp <- tree_compressor(comb)
  # the spine child comes first, so its whole subtree is numbered before the
  # leaf: spine node k is segment k, and the leaves follow from the bottom up
  expect_identical(length(cmp$indices), 2L * m - 1L)
  expect_identical(cmp$indexmap[spine], spine)
  expect_identical(cmp$indexmap[m + spine[-m]], 2L * m - spine[-m])
  moves <- get_movenumber(rep(TRUE, 2L * m - 1L), comb)
  expect_identical(moves[spine], spine)
  expect_identical(moves[m + spine[-m]], spine[-m] + 1L)
})

test_that("the R functions refuse malformed arguments clearly", {
  expect_error(children_to_parent(1:3), "'children' must be a list")
  expect_error(parent_to_children(list(1)), "'parent' must be a numeric vector")
  expect_error(get_branchpath("1", 1L), "'parent' must be a numeric vector")
  expect_error(get_branchpath(c(0L, 1L), 1:2), "'nodeid' must be a single whole number")
  expect_error(get_branchpath(c(0L, 1L), NA), "'nodeid' must be a single whole number")
  expect_error(get_branchpath(c(0L, 1L), 1.5), "'nodeid' must be a single whole number")
  expect_error(get_branchpath(c(0L, 1L), 2, one_based = NA), "'one_based' must be TRUE or FALSE")
  expect_error(get_movenumber("a", list(integer(0))), "'ismove' must be a numeric vector")
  expect_error(get_movenumber(TRUE, list("a")), "element 1 of 'children'")
  expect_error(tree_compressor(list(integer(0)), one_based = "yes"),
               "'one_based' must be TRUE or FALSE")
  expect_identical(get_branchpath(c(0, 1, 2), 3), 1:3)
})
