# The R functions taking lists of children check the list as a whole and
# search it element by element only when that fails.

test_that("children lists are refused with the first offending element", {
  stones <- list(19, TRUE, 1, 1, 1, 1)
  call_tree <- function(children) {
    do.call(get_transitiontree, c(stones, list(children)))
  }
  expect_error(call_tree(list(1L, "2")), "element 2 of 'children' is not a numeric vector")
  expect_error(call_tree(list(factor("a"))), "element 1 of 'children' is not a numeric vector")
  expect_error(call_tree(list(integer(0), 1+2i)), "element 2 of 'children' is not a numeric vector")
  expect_error(call_tree(list(2L, mean)), "element 2 of 'children' is not a numeric vector")
  # Elements that flatten to numbers reach the native conversion, which
  # refuses them.
  expect_error(call_tree(list(NULL)), MSG$not_compatible, fixed = TRUE)
  expect_error(call_tree(list(2L, list(1L))), MSG$not_compatible, fixed = TRUE)
  expect_error(call_tree(data.frame(a = 1)), "'children' must be a list of integer vectors")
  expect_identical(nrow(call_tree(list(integer(0)))), 1L)
  expect_identical(nrow(call_tree(list(2, logical(0)))), 1L)
  expect_error(validate_children(list(2L, "1")), "element 2 of 'children' is not a numeric vector")
})

test_that("the transition tree reads its children lists by the list rules", {
  # Stones of a root and two children; the lists arrive end to end.
  tree <- function(children, one_based = TRUE) {
    console_and_error(native("get_transitiontree", 19, c(TRUE, TRUE), c(1, 2),
                             c(1, 1), c(1, 2), c(2L, 3L) - !one_based, children,
                             one_based))
  }
  ok <- tree(list(c(2, 3), integer(0), numeric(0)))
  expect_identical(ok$value$nodeid, c(2L, 3L))
  expect_identical(ok$value$move, c(1L, 1L))
  # Doubles are truncated, logicals count as numbers, factors as their codes.
  expect_identical(tree(list(c(2.9, 3.1), logical(0), integer(0)))$value, ok$value)
  codes <- factor(c("a", "b"), levels = c("x", "a", "b"))
  expect_identical(tree(list(codes, integer(0), integer(0)))$value, ok$value)
  expect_identical(tree(list(c(1L, 2L), integer(0), integer(0)), FALSE)$value, ok$value)
  cases <- list(
    list(NULL, MSG$invalid_children, CONSOLE$no_tree),
    list(list(c(2, 3), NULL, integer(0)), MSG$not_compatible, ""),
    list(list(c(2, 3), "x", integer(0)), MSG$not_compatible, ""),
    list(1:3, MSG$list, ""),
    list(list(c(2, NA), integer(0), integer(0)), MSG$invalid_children,
         CONSOLE$out_of_bounds(4294967294)),
    list(list(c(2, 2), integer(0), integer(0)), MSG$invalid_children,
         CONSOLE$multiple_path(1))
  )
  for (case in cases) {
    got <- tree(case[[1]])
    expect_identical(conditionMessage(got$error), case[[2]])
    expect_identical(got$output, case[[3]])
  }
})
