# Argument conversion, result conversion and error conditions of the entry
# frame, exercised through the real entry points.

refusals <- list(
  # entry point, arguments, expected message
  list("kobanto_test", list(c(1, 2)), MSG$single_value),
  list("kobanto_test", list(integer(0)), MSG$single_value),
  list("kobanto_test", list(NULL), MSG$single_value),
  list("kobanto_test", list("5"), MSG$not_compatible),
  list("kobanto_test", list(list(1)), MSG$not_compatible),
  list("kobanto_test", list(sum), MSG$not_compatible),
  list("prune_sgf", list(1, TRUE), MSG$string),
  list("prune_sgf", list(character(0), TRUE), MSG$single_value),
  list("prune_sgf", list(c("a", "b"), TRUE), MSG$single_value),
  list("prune_sgf", list("(;A)", c(TRUE, FALSE)), MSG$single_value),
  list("prune_sgf", list("(;A)", "yes"), MSG$not_compatible),
  list("get_transitions", list(c(19, 19), TRUE, 1, 1, 1, 1L), MSG$single_value),
  list("get_transitions", list("19", TRUE, 1, 1, 1, 1L), MSG$not_compatible),
  list("get_transitions", list(19, NULL, 1, 1, 1, 1L), MSG$not_compatible),
  list("get_transitions", list(19, TRUE, "a", 1, 1, 1L), MSG$not_compatible),
  list("char_to_coord", list(NULL), MSG$string_vector),
  list("char_to_coord", list(factor("a")), MSG$string_vector),
  list("char_to_coord", list(1), MSG$string_vector),
  list("expand_rectangle", list(list("aa")), MSG$string_vector),
  list("validate_parent", list(NULL), MSG$not_compatible),
  list("validate_parent", list("1"), MSG$not_compatible),
  list("validate_parent", list(list(1)), MSG$not_compatible),
  list("validate_children", list(list(NULL)), MSG$not_compatible),
  list("validate_children", list(list(2L, "a")), MSG$not_compatible),
  list("validate_children", list(list(2L, list())), MSG$not_compatible),
  list("validate_children", list(1:3), MSG$list),
  list("validate_children", list(sum), MSG$list)
)

test_that("refused arguments give the conversion messages as Rcpp::not_compatible", {
  for (case in refusals) {
    err <- tryCatch(do.call(native, c(case[[1]], case[[2]])), error = identity)
    info <- paste(case[[1]], deparse(case[[2]]))
    expect_s3_class(err, "C++Error")
    expect_identical(conditionMessage(err), case[[3]], info = info)
    expect_identical(class(err),
                     c("Rcpp::not_compatible", "C++Error", "error", "condition"),
                     info = info)
  }
})

test_that("coercible values are converted by R's rules", {
  # Doubles are truncated toward zero for integer vectors.
  out <- console_and_error(native("validate_parent", c(1.9, -1.9)))
  expect_false(out$value)
  expect_identical(out$output, CONSOLE$not_root)
  expect_true(native("validate_parent", c(0.9, 1.9)))
  # Logical, raw and complex vectors are coercible; a factor arrives as codes.
  expect_true(native("validate_parent", c(FALSE, TRUE)))
  expect_true(native("validate_parent", as.raw(c(0, 1, 1))))
  expect_true(native("validate_parent", complex(real = c(0, 1))))
  expect_true(native("validate_children", list(factor("b", levels = c("a", "b")), integer(0))))
  # Attributes are ignored.
  expect_true(native("validate_parent", c(a = 0L, b = 1L)))
  expect_true(native("validate_parent", matrix(c(0L, 1L, 1L, 2L), 2)))
})

test_that("NULL is an empty list, an empty vector an empty inner vector", {
  out <- console_and_error(native("validate_children", NULL))
  expect_false(out$value)
  expect_identical(out$output, CONSOLE$no_tree)
  expect_true(native("validate_children", list(integer(0))))
  expect_true(native("validate_children", list(2, logical(0))))
})

test_that("scalars: TRUE arrives as 1, NA as true for a bool, doubles truncated", {
  # keep_first = NA behaves as TRUE.
  expect_identical(native("prune_sgf", "(;A(;B)(;C))", NA), ";A;B")
  expect_identical(native("prune_sgf", "(;A(;B)(;C))", 0.5), ";A;B")
  expect_identical(native("prune_sgf", "(;A(;B)(;C))", 0), ";A;C")
})

test_that("a missing string arrives as the two letters NA", {
  out <- console_and_error(native("char_to_coord", NA_character_))
  expect_identical(out$output, CONSOLE$refused_element("NA"))
  expect_identical(conditionMessage(out$error), MSG$charvec)
  expect_identical(native("expand_rectangle", NA_character_),
                   data.frame(x = -18L, y = -31L, index = 1L))
})

test_that("routine failures are Rcpp::exception conditions with call and cppstack", {
  err <- tryCatch(suppressWarnings(capture.output(
    native("char_to_coord", c("a", "bb")))), error = identity)
  expect_identical(class(err), c("Rcpp::exception", "C++Error", "error", "condition"))
  expect_identical(names(unclass(err)), c("message", "call", "cppstack"))
  expect_identical(err$message, MSG$charvec)
  # "call" is the R call that reached the entry point: here the wrapper's.
  err <- tryCatch(capture.output(expand_rectangle("abc")), error = identity)
  expect_identical(err$call, quote(expand_rectangle("abc")))
  wrapper <- function(x) .Call("ishikor_char_to_coord", x, PACKAGE = "ishikor")
  err <- tryCatch(wrapper(1), error = identity)
  expect_identical(err$call, quote(wrapper(1)))
  caught <- tryCatch(capture.output(native("expand_rectangle", "abc")),
                     "C++Error" = function(e) "caught")
  expect_identical(caught, "caught")
})

test_that("data-frame results are identical to what as.data.frame builds", {
  got <- native("expand_rectangle", c("cc", "ab:ba"))
  want <- as.data.frame(list(x = c(3L, 1L, 1L, 2L, 2L), y = c(3L, 1L, 2L, 1L, 2L),
                             index = c(1L, 2L, 2L, 2L, 2L)))
  expect_identical(got, want)
  expect_identical(native("expand_rectangle", character(0)),
                   as.data.frame(list(x = integer(0), y = integer(0), index = integer(0))))
})

test_that("a stop() of the user's cannot intercept the error", {
  stop <- function(...) "intercepted"
  expect_error(capture.output(native("expand_rectangle", "abc")),
               MSG$rectangle, class = "C++Error")
})

test_that("void routines return NULL", {
  expect_null(suppressWarnings({capture.output(v <- native("sgftree_test", "")); v}))
})
