# Node and branch trees of SGF text.

tree <- function(data, parent) tree_list(data, as.integer(parent))

node_cases <- list(
  # text, expected node tree
  list("(;A(;B)(;C))", tree(c("A", "B", "C"), c(0, 1, 1))),
  list("(;A;B;C)", tree(c("A", "B", "C"), c(0, 1, 2))),
  list("(;B[aa]\n;W[bb]\n)", tree(c("B[aa]\n", "W[bb]\n"), c(0, 1))),
  list("(;)", tree("", 0)),
  list("(;C[a;b(c)])", tree("C[a;b(c)]", 0)),
  # a "]" after a backslash does not end the value, so "\\]" stays open
  list("(;C[x\\];y]Z)", tree("C[x\\];y]Z", 0)),
  list("(;C[x\\\\];y])", tree("C[x\\\\];y]", 0)),
  list("(;A)(;B)", tree("A", 0)),
  list("xy;Q(;A)", tree("A", 0)),
  list(";A;B", tree(character(0), integer(0))),
  list("", tree(character(0), integer(0))),
  list("(;A(;B", tree("A", 0)),
  list("(;A(;B);C)", tree(c("A", "B", "C"), c(0, 1, 1))),
  list("(B[aa];W[bb])", tree("W[bb]", 0)),
  list("C[(];A)", tree("A", 0)),  # the first "(" is found ignoring brackets
  list("(;A[unclosed;B)", tree(character(0), integer(0))),
  list("(;A;B[x)", tree("A", 0)),
  list("(;A))(;B)", tree("A", 0)),
  list("(;A()(;B))", tree(c("A", "B"), c(0, 1))),
  list("(;A(;B)junk;C(;D)x)", tree(c("A", "B", "C", "D"), c(0, 1, 1, 3))),
  list("((;A)(;B))", tree(c("A", "B"), c(0, 0))),
  list("(", tree(character(0), integer(0))),
  list("(;A[]]", tree(character(0), integer(0)))
)

branch_cases <- list(
  list("(;A(;B)(;C))", tree(c(";A", ";B", ";C"), c(0, 1, 1))),
  list("(;A;B;C)", tree(";A;B;C", 0)),
  list("(;)", tree(";", 0)),
  list("(;C[a(b)])", tree(";C[a(b)]", 0)),
  list("(;A(;B)(;C)(;D))", tree(c(";A", ";B", ";C", ";D"), c(0, 1, 1, 1))),
  list("(;A(;B(;C)(;D))(;E))", tree(c(";A", ";B", ";C", ";D", ";E"), c(0, 1, 2, 2, 1))),
  list("(;A)(;B)", tree(";A", 0)),
  list("(;A(;B", tree(";A", 0)),
  list("(;A(;B);C)", tree(c(";A", ";B"), c(0, 1))),
  list("(", tree(character(0), integer(0))),
  list("x(", tree(character(0), integer(0))),
  list("()", tree("", 0)),
  list("(()", tree(c("", ""), c(0, 1))),
  list("(;A[x\\](]", tree(character(0), integer(0))),
  list("no parenthesis", tree(character(0), integer(0)))
)

test_that("node trees of the edge cases", {
  for (case in node_cases) {
    expect_identical(make_sgftree(case[[1]]), case[[2]], info = case[[1]])
  }
})

test_that("branch trees of the edge cases", {
  for (case in branch_cases) {
    expect_identical(make_sgftree(case[[1]], node_tree = FALSE), case[[2]],
                     info = case[[1]])
  }
})

test_that("the empty tree has typed elements of length 0", {
  empty <- list(data = character(0), parent = integer(0), children = list(),
                leaf = integer(0))
  expect_identical(make_sgftree("abc"), empty)
  expect_identical(make_sgftree("abc", FALSE), empty)
})

test_that("both trees agree with the definitions on random texts", {
  texts <- random_texts(1500, 11)
  node <- lapply(texts, make_sgftree)
  branch <- lapply(texts, make_sgftree, node_tree = FALSE)
  node_bad <- which(!mapply(identical, node, lapply(texts, ref_sgftree, node_tree = TRUE)))
  branch_bad <- which(!mapply(identical, branch, lapply(texts, ref_sgftree, node_tree = FALSE)))
  expect_identical(texts[node_bad], character(0))
  expect_identical(texts[branch_bad], character(0))
})

test_that("the texts are bytes, not characters", {
  text <- "(;C[\xe9\xff];B[a\xc3\xa9])"
  Encoding(text) <- "bytes"
  got <- make_sgftree(text)
  expect_identical(charToRaw(got$data[1]), as.raw(c(0x43, 0x5b, 0xe9, 0xff, 0x5d)))
  expect_identical(charToRaw(got$data[2]), charToRaw("B[a\xc3\xa9]"))
})

test_that("the self-test prints the branch tree byte for byte", {
  out <- console_and_error(sgftree_test("(;A(;B)(;C))"))
  expect_identical(out$output, paste0(
    CONSOLE$sgftree_test("(;A(;B)(;C))"),
    CONSOLE$sgftree_node(0, ";A", -1, c(1, 2)),
    CONSOLE$sgftree_node(1, ";B", 0, integer(0)),
    CONSOLE$sgftree_node(2, ";C", 0, integer(0))))
  expect_null(out$value)
  native_out <- console_and_error(native("sgftree_test", "(;A(;B)(;C))"))
  expect_identical(native_out$output, out$output)
  expect_null(native_out$value)
  expect_identical(console_and_error(native("sgftree_test", "no tree"))$output,
                   CONSOLE$sgftree_test("no tree"))
})

test_that("nesting a million levels deep needs no deep stack", {
  n <- 1e6
  chain <- paste0(strrep("(;", n), strrep(")", n))
  got <- make_sgftree(chain)
  expect_identical(length(got$data), as.integer(n))
  expect_identical(got$parent, 0:(n - 1L))
  expect_identical(got$leaf, as.integer(n))
  expect_identical(got$children[[1]], 2L)
  branches <- make_sgftree(chain, FALSE)
  expect_identical(branches$parent, 0:(n - 1L))
  expect_identical(branches$data[c(1, n)], c(";", ";"))
  opened <- strrep("(", n)
  expect_identical(make_sgftree(opened)$data, character(0))
  expect_identical(length(make_sgftree(opened, FALSE)$data), as.integer(n - 1))
  out <- console_and_error(sgftree_test(paste0(strrep("(;A", 1e5), ")")))
  expect_true(endsWith(out$output, CONSOLE$sgftree_node(99999, ";A", 99998, integer(0))))
})

test_that("argument checks come before the native call", {
  expect_error(make_sgftree(c("(;A)", "(;B)")), "'sgf' must be a single string")
  expect_error(make_sgftree(NA_character_), "'sgf' must be a single string")
  expect_error(make_sgftree("(;A)", NA), "'node_tree' must be TRUE or FALSE")
  expect_error(make_sgftree("(;A)", 1), "'node_tree' must be TRUE or FALSE")
  expect_error(sgftree_test(1), "'sgf' must be a single string")
  expect_error(native("make_sgftree", 1, TRUE), MSG$string, fixed = TRUE)
  expect_error(native("make_sgftree", "(;A)", "x"), MSG$not_compatible, fixed = TRUE)
})

test_that("every corpus record is a valid node tree", {
  files <- corpus_files()
  readable <- readable_corpus_files()
  for (f in files) {
    got <- make_sgftree(read_text(f))
    ok <- length(got$parent) > 0 && validate_parent(got$parent) &&
      validate_children(got$children)
    # A file that gives no tree is excused only when read_sgf() refuses it too.
    if (!ok && !f %in% readable) next
    expect_true(ok, info = f)
  }
})
