test_that("char_to_coord gives letter values", {
  cases <- list(
    list(c("a", "s", "t"), c(1L, 19L, 20L)),
    list("A", -31L),
    list("0", -48L),
    list(character(0), integer(0)),
    list(rawToChar(as.raw(200)), -152L)
  )
  for (case in cases) {
    expect_identical(native("char_to_coord", case[[1]]), case[[2]])
    expect_identical(char_to_coord(case[[1]]), case[[2]])
  }
})

test_that("char_to_coord stops at the first element that is not one byte", {
  cases <- list(
    # strings, the one refused
    list(c("a", "bb", ""), "bb"),
    list(c("", "bb"), ""),
    list(c("a", "\u00e9"), "\u00e9")   # two bytes in UTF-8
  )
  for (case in cases) {
    out <- console_and_error(native("char_to_coord", case[[1]]))
    # The element's bytes as they are, whatever the locale makes of them.
    expect_identical(lapply(out$output, charToRaw),
                     lapply(CONSOLE$refused_element(case[[2]]), charToRaw))
    expect_identical(conditionMessage(out$error), MSG$charvec)
  }
})

points <- function(x, y, index) data.frame(x = as.integer(x), y = as.integer(y),
                                           index = as.integer(index))

test_that("expand_rectangle expands points and rectangles in order", {
  cases <- list(
    list("ab", points(1, 2, 1)),
    list("aa:bc", points(c(1, 1, 1, 2, 2, 2), c(1, 2, 3, 1, 2, 3), 1)),
    list("bc:aa", points(c(1, 1, 1, 2, 2, 2), c(1, 2, 3, 1, 2, 3), 1)),
    list("ac:ca", points(c(1, 1, 1, 2, 2, 2, 3, 3, 3), rep(1:3, 3), 1)),
    list(c("cc", "ab:ba"), points(c(3, 1, 1, 2, 2), c(3, 1, 2, 1, 2), c(1, 2, 2, 2, 2))),
    list("tt", points(20, 20, 1)),
    list("AA", points(-31, -31, 1)),
    list(character(0), points(integer(0), integer(0), integer(0)))
  )
  for (case in cases) {
    expect_identical(native("expand_rectangle", case[[1]]), case[[2]])
    expect_identical(expand_rectangle(case[[1]]), case[[2]])
  }
})

test_that("expand_rectangle rejects anything but points and rectangles", {
  cases <- list(
    # strings, the one refused
    list("abc", "abc"), list("aa-bb", "aa-bb"), list("aa:b", "aa:b"),
    list(c("aa", "a"), "a"), list(c("aa", "", "abc"), "")
  )
  for (case in cases) {
    out <- console_and_error(native("expand_rectangle", case[[1]]))
    expect_identical(out$output, CONSOLE$refused_element(case[[2]]))
    expect_identical(conditionMessage(out$error), MSG$rectangle)
  }
})

test_that("the R functions check their argument before .Call", {
  expect_error(char_to_coord(1:3), "'charvec' must be a character vector")
  expect_error(expand_rectangle(NULL), "'rectvec' must be a character vector")
  expect_error(expand_rectangle(factor("aa")), "'rectvec' must be a character vector")
})
