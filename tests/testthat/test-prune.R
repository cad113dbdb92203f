# Pruning a record to one line of play.

prune_cases <- list(
  # text, keep_first, expected
  list("(;FF[4];B[aa](;W[bb];B[cc])(;W[dd]))", TRUE, ";FF[4];B[aa];W[bb];B[cc]"),
  list("(;FF[4];B[aa](;W[bb];B[cc])(;W[dd]))", FALSE, ";FF[4];B[aa];W[dd]"),
  list("(;A(;B)(;C)(;D))", TRUE, ";A;B"),
  list("(;A(;B)(;C)(;D))", FALSE, ";A;D"),
  list("(;A(;B(;C)(;D))(;E))", TRUE, ";A;B;C"),
  list("(;A(;B(;C)(;D))(;E))", FALSE, ";A;E"),
  list("(;G1)(;G2)\n", TRUE, ";G1"),
  list("(;G1)(;G2)\n", FALSE, ";G2"),
  list("xy(;A)z", TRUE, "xy;A"),
  list("xy(;A)z", FALSE, "xy;A"),
  list("(;A\n(;B)\n(;C))", TRUE, ";A\n;B"),
  list("(;A\n(;B)\n(;C))", FALSE, ";A\n;C"),
  list("(;C[a(b])", TRUE, ";C[a(b]"),
  list("(;C[a(b])", FALSE, ";C[a(b]"),
  list("", TRUE, ""),
  list("", FALSE, ""),
  list(";A;B", TRUE, ";A;B"),
  list(";A;B", FALSE, ";A;B"),
  list("(;A(;B)", TRUE, "(;A(;B)"),
  list("(;A(;B)", FALSE, "(;A(;B)"),
  # the last complete game tree before an unclosed one
  list("(;G1)(;G2)(;G3", FALSE, ";G2"),
  # surplus ")" before the first branch stay, after it they go
  list("))(;A))", TRUE, "));A"),
  list("(;A(;B)x(;C)y)", FALSE, ";A;C"),
  # a "[" after a backslash opens no value while searching
  list("(;A\\[(;B)(;C))", TRUE, ";A\\[;B"),
  list("(;A\\[(;B)(;C))", FALSE, ";A\\[;C"),
  list("(;C[x\\](;B)])", TRUE, ";C[x\\](;B)]"),
  # after "(" is removed, "[" follows the backslash kept before it and no
  # longer opens a value: the parentheses inside become branches
  list("\\([(;X)(;Y)])", TRUE, "\\[;X"),
  list("\\([(;X)(;Y)])", FALSE, "\\[;Y"),
  list("(\\([(]\\(;A)(;B)))", TRUE, "\\[(]\\(;A)(;B)"),
  list("(;Z\\([)(;Y)(;W)]))", FALSE, ";Z\\[);W"),
  list("\\([;Q(](;A)(;B))", FALSE, "\\[;Q(](;A)(;B)"),
  list("\\([a](;A)(;B))", FALSE, "\\[a];B"),
  list("\\([(;X)](;A)(;B))", FALSE, "\\[;B"),
  list("\\([(;X)(](;A))", FALSE, "\\[;X"),
  list("(\\([(;X)]\\([(;Y)])))", TRUE, "\\[;X"),
  list("(\\([(;X)]\\([(;Y)]))", TRUE, "(\\([(;X)]\\([(;Y)]))")
)

test_that("pruning the edge cases", {
  for (case in prune_cases) {
    got <- prune_sgf(case[[1]], case[[2]])
    expect_identical(got, case[[3]], info = paste(case[[1]], case[[2]]))
    expect_identical(ref_prune(case[[1]], case[[2]]), case[[3]],
                     info = paste("reference:", case[[1]], case[[2]]))
  }
})

test_that("the single scan gives the bytes of the pass-by-pass definition", {
  texts <- random_texts(3000, 5)
  for (keep_first in c(TRUE, FALSE)) {
    fast <- vapply(texts, prune_sgf, "", keep_first = keep_first, USE.NAMES = FALSE)
    slow <- vapply(texts, ref_prune, "", keep_first = keep_first, USE.NAMES = FALSE)
    expect_identical(texts[fast != slow], character(0), info = keep_first)
  }
})

test_that("the entry point returns one string", {
  for (text in c("", "(;A)", "((")) {
    got <- native("prune_sgf", text, FALSE)
    expect_type(got, "character")
    expect_length(got, 1L)
  }
})

test_that("deep nesting is pruned without a deep stack", {
  n <- 1e6
  expect_identical(prune_sgf(paste0(strrep("(;a", n), strrep(")", n))),
                   strrep(";a", n))
  # every level: a kept branch and a sibling variation after it
  deep <- paste0("(;a", strrep("(;a", n), strrep(")(;b)", n), ")")
  expect_identical(prune_sgf(deep, TRUE), strrep(";a", n + 1))
  expect_identical(prune_sgf(deep, FALSE), ";a;b")
  unclosed <- paste0(strrep("(;a", n), strrep(")", n - 1))
  expect_identical(prune_sgf(unclosed, FALSE), unclosed)
})

test_that("argument checks come before the native call", {
  expect_error(prune_sgf(character(0)), "'sgf' must be a single string")
  expect_error(prune_sgf("(;A)", NA), "'keep_first' must be TRUE or FALSE")
  expect_error(prune_sgf("(;A)", "yes"), "'keep_first' must be TRUE or FALSE")
})
