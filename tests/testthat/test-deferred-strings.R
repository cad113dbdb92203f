# The "data" vector of make_sgftree makes its R strings only when R reads
# them. Whatever R does with it must give what a plain character vector of
# the same strings gives.

sgf_text <- "(;FF[4]C[a;b(c)\\]d]\n;B[aa](;W[bb]C[x])(;W[cc];B[dd]))"
sgf_plain <- c("FF[4]C[a;b(c)\\]d]\n", "B[aa]", "W[bb]C[x]", "W[cc]", "B[dd]")

test_that("the deferred vector reads as the plain one", {
  d <- make_sgftree(sgf_text)$data
  expect_identical(d, sgf_plain)
  expect_identical(length(d), 5L)
  expect_identical(d[[2]], "B[aa]")
  expect_identical(d[c(5, 1)], sgf_plain[c(5, 1)])
  expect_identical(d == "W[cc]", sgf_plain == "W[cc]")
  expect_identical(nchar(d, type = "bytes"), nchar(sgf_plain, type = "bytes"))
  expect_identical(paste(d, collapse = "|"), paste(sgf_plain, collapse = "|"))
  expect_identical(sort(d), sort(sgf_plain))
  expect_false(anyNA(d))
  expect_identical(is.na(d), rep(FALSE, 5))
  expect_identical(unserialize(serialize(d, NULL)), sgf_plain)
  f <- tempfile(fileext = ".rds")
  saveRDS(make_sgftree(sgf_text), f)
  expect_identical(readRDS(f)$data, sgf_plain)
  unlink(f)
  # Read once element by element, then as a whole, then element by element.
  d2 <- make_sgftree(sgf_text, node_tree = FALSE)$data
  expect_identical(d2[[1]], ";FF[4]C[a;b(c)\\]d]\n;B[aa]")
  expect_identical(toupper(d2), toupper(c(";FF[4]C[a;b(c)\\]d]\n;B[aa]", ";W[bb]C[x]", ";W[cc];B[dd]")))
  expect_identical(d2[[3]], ";W[cc];B[dd]")
})

test_that("changing a copy or the vector itself changes only that vector", {
  tree <- make_sgftree(sgf_text)
  d <- tree$data
  d[2] <- "changed"
  expect_identical(d, replace(sgf_plain, 2, "changed"))
  expect_identical(tree$data, sgf_plain)
  tree$data[5] <- "last"
  expect_identical(tree$data, replace(sgf_plain, 5, "last"))
  expect_identical(d, replace(sgf_plain, 2, "changed"))
  e <- make_sgftree(sgf_text)$data
  e[[1]] <- NA
  expect_identical(e, replace(sgf_plain, 1, NA))
})

test_that("bytes pass unchanged and empty trees give character(0)", {
  raw_text <- rawToChar(as.raw(c(0x28, 0x3b, 0x43, 0x5b, 0xe9, 0xff, 0x5d, 0x29)))
  d <- make_sgftree(raw_text)$data
  expect_identical(charToRaw(d[[1]]), as.raw(c(0x43, 0x5b, 0xe9, 0xff, 0x5d)))
  expect_identical(make_sgftree("no tree here")$data, character(0))
  expect_identical(make_sgftree("(;)")$data, "")
})

test_that("the strings survive garbage collections between reads", {
  tree <- make_sgftree(sgf_text)
  gctorture(TRUE)
  first <- tree$data[[3]]
  all <- tree$data[1:5]
  gctorture(FALSE)
  invisible(gc())
  expect_identical(first, "W[bb]C[x]")
  expect_identical(all, sgf_plain)
  expect_identical(tree$data, sgf_plain)
})

test_that("a large record reads the same through every path", {
  nodes <- sprintf(";B[%s]C[node %d \\] ( ) ; [ ]", "aa", 1:5000)
  text <- paste0("(", paste(nodes, collapse = ""), ")")
  expected <- substring(nodes, 2)
  d <- make_sgftree(text)$data
  expect_identical(d[[4321]], expected[[4321]])
  expect_identical(d[4000:4010], expected[4000:4010])
  expect_identical(d, expected)
  expect_identical(d[[4321]], expected[[4321]])
})
