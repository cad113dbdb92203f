# Generators of random SGF texts, for comparing the text routines with their
# models (tests/models/sgf.R).

# Random texts over the bytes that matter, in two styles: free byte soup, and
# nested records with values, escapes, text between branches and faults.
random_soup <- function(max_length = 24L) {
  alphabet <- c("(", ")", "[", "]", "\\", ";", "A", "\n")
  weights <- c(4, 4, 3, 3, 3, 2, 2, 1)
  n <- sample.int(max_length + 1L, 1L) - 1L
  paste(sample(alphabet, n, replace = TRUE, prob = weights), collapse = "")
}

random_value <- function() {
  parts <- c("a", "(", ")", "\\]", "\\\\", ";", "[", "\\")
  inner <- paste(sample(parts, sample.int(4L, 1L) - 1L, replace = TRUE), collapse = "")
  paste0(sample(c("B", "W", "C"), 1L), "[", inner, "]")
}

random_record <- function(depth = 0L) {
  nodes <- paste(vapply(seq_len(sample.int(3L, 1L) - 1L), function(i) {
    paste0(";", paste(vapply(seq_len(sample.int(3L, 1L) - 1L),
                             function(j) random_value(), ""), collapse = ""))
  }, ""), collapse = "")
  # What follows the "(" and what ends the nodes: a backslash before a
  # removed "(" changes the meaning of a "[" right after it in later passes.
  lead <- sample(c("", "", "", "\\", "[a]", "x", "[(;X)]", "[(]", "[)(;Y)(;Z)]",
                   "[\\](]", "[;Q(]"), 1L)
  nodes <- paste0(nodes, sample(c("", "", "\\"), 1L))
  kids <- if (depth < 4L) sample(0:3, 1L, prob = c(3, 3, 2, 1)) else 0L
  body <- paste(vapply(seq_len(kids), function(k) {
    paste0(random_record(depth + 1L), sample(c("", "", "\n", "z", ")"), 1L))
  }, ""), collapse = "")
  close <- if (runif(1) < 0.06) "" else ")"
  paste0("(", lead, nodes, body, close)
}

random_texts <- function(count, seed) {
  set.seed(seed)
  vapply(seq_len(count), function(i) {
    if (i %% 2L == 0L) random_soup()
    else paste0(sample(c("", "", "x", "\\", ")"), 1L), random_record(),
                sample(c("", "", "\n", "(;G2)", "("), 1L))
  }, "")
}
