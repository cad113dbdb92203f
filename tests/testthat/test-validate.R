# Children forms and parent vectors in R numbering, with the expected answer
# and the exact console text.
children_cases <- list(
  list(list(), FALSE, CONSOLE$no_tree),
  list(list(integer(0)), TRUE, ""),
  list(list(2L, integer(0)), TRUE, ""),
  list(list(c(2L, 3L), integer(0), integer(0)), TRUE, ""),
  list(list(c(2L, 2L), integer(0)), FALSE, CONSOLE$multiple_path(1)),
  list(list(2L, 1L), FALSE, CONSOLE$multiple_path(0)),
  list(list(3L, integer(0)), FALSE, CONSOLE$out_of_bounds(2)),
  list(list(c(5L, 2L, 2L), integer(0), integer(0)), FALSE, CONSOLE$multiple_path(1)),
  list(list(integer(0), integer(0)), FALSE, CONSOLE$unreachable(1, 2)),
  list(list(c(2L, 0L), integer(0)), FALSE, CONSOLE$index_zero),
  list(list(c(2L, -1L), integer(0)), FALSE, CONSOLE$index_zero),
  list(list(c(2L, NA), integer(0)), FALSE, CONSOLE$index_zero),
  list(list(2L, 3L, 2L), FALSE, CONSOLE$multiple_path(1))
)

test_that("validate_children answers and explains", {
  for (case in children_cases) {
    out <- console_and_error(native("validate_children", case[[1]]))
    expect_identical(out$value, case[[2]], info = deparse(case[[1]]))
    expect_identical(out$output, case[[3]], info = deparse(case[[1]]))
  }
})

parent_cases <- list(
  list(integer(0), FALSE, CONSOLE$no_tree),
  list(0L, TRUE, ""),
  list(c(0L, 1L), TRUE, ""),
  list(c(1L, 1L), FALSE, CONSOLE$not_root),
  list(c(-5L, 1L), TRUE, ""),
  list(c(0L, 3L), FALSE, CONSOLE$out_of_bounds(2)),
  list(c(0L, 0L), FALSE, CONSOLE$unreachable(1, 2)),
  list(c(0L, 2L), FALSE, CONSOLE$unreachable(1, 2)),
  list(c(NA, 1L), FALSE, CONSOLE$not_root),
  list(c(0L, NA), FALSE, CONSOLE$out_of_bounds(2147483647)),
  list(c(0L, 9L, 7L), FALSE, CONSOLE$out_of_bounds(8)),
  list(c(0L, 3L, 2L, 9L), FALSE, CONSOLE$out_of_bounds(8))
)

test_that("validate_parent answers and explains", {
  for (case in parent_cases) {
    out <- console_and_error(native("validate_parent", case[[1]]))
    expect_identical(out$value, case[[2]], info = deparse(case[[1]]))
    expect_identical(out$output, case[[3]], info = deparse(case[[1]]))
  }
})

test_that("the R functions validate and refuse non-trees types clearly", {
  expect_true(validate_children(list(c(2, 3), numeric(0), numeric(0))))
  expect_true(validate_parent(c(0, 1, 1)))
  expect_error(validate_children(1:3), "'children' must be a list")
  expect_error(validate_children(list(2, "a")), "element 2 of 'children'")
  expect_error(validate_parent("1"), "'parent' must be a numeric vector")
})

test_that("validation walks a chain of a million nodes without recursion", {
  n <- 1e6L
  children <- as.list(c(2:n, NA))
  children[[n]] <- integer(0)
  expect_true(native("validate_children", children))
  expect_true(native("validate_parent", 0:(n - 1L)))
})
