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
  expect_error(call_tree(list(NULL)), "not compatible with requested type")
  expect_error(call_tree(list(2L, list(1L))), "not compatible with requested type")
  expect_error(call_tree(data.frame(a = 1)), "'children' must be a list of integer vectors")
  expect_identical(nrow(call_tree(list(integer(0)))), 1L)
  expect_identical(nrow(call_tree(list(2, logical(0)))), 1L)
  expect_error(validate_children(list(2L, "1")), "element 2 of 'children' is not a numeric vector")
})
