# Helpers of the tests of write_sgf(): games built from parts, the rows
# write_sgf() is expected to write, generated games with awkward values, and
# @sabaki/sgf run as an outside parser.

# A game from its parent vector (R numbering, root 0), children in the order
# given (or increasing) and a properties data frame.
make_game <- function(parent, properties, children = NULL) {
  parent <- as.integer(parent)
  if (is.null(children)) {
    children <- lapply(seq_along(parent), function(k) which(parent == k))
  }
  structure(list(nodes = rep("", length(parent)), parent = parent,
                 children = children, properties = properties,
                 file = NA_character_, game = 1L),
            class = "ishikor_game")
}

props <- function(node, id, value) {
  data.frame(node = as.integer(node), id = id, value = value,
             stringsAsFactors = FALSE)
}

# Properties without the root's CA rows, row names reset.
drop_root_ca <- function(p) {
  p <- p[!(p$node == 1L & p$id == "CA"), , drop = FALSE]
  rownames(p) <- NULL
  p
}

# The rows in the order write_sgf() writes them: by node, each id of a node
# at the place of its first row, its values in row order.
grouped_rows <- function(p) {
  key <- paste(p$node, p$id)
  p <- p[order(p$node, match(key, key), seq_len(nrow(p))), , drop = FALSE]
  rownames(p) <- NULL
  p
}

# What reading back the written game gives: nodes renumbered in document
# order, the rows grouped, the root's CA rows left out.
expected_read_back <- function(game) {
  order <- preorder(game$children)
  new <- match(seq_along(game$parent), order)
  parent <- c(0L, new)[game$parent[order] + 1L]
  children <- lapply(game$children[order], function(k) new[k])
  p <- game$properties
  p$node <- new[p$node]
  list(parent = as.integer(parent), children = lapply(children, as.integer),
       properties = grouped_rows(drop_root_ca(p)))
}

# What differs between a game read back and what it should be (a list of
# parent, children and properties without the root's CA rows): "tree",
# "properties", or nothing.
read_back_faults <- function(back, expected) {
  c(if (!identical(back$parent, expected$parent) ||
        !identical(back$children, expected$children)) "tree",
    if (!identical(drop_root_ca(back$properties), expected$properties)) "properties")
}

# The children lists of a chain of n nodes.
chain_children <- function(n) {
  lapply(seq_len(n), function(k) if (k < n) k + 1L else integer(0))
}

# Awkward values: brackets, backslashes, line breaks, colons, non-ASCII text,
# empty and long values. Without `escapes_at_breaks` no backslash comes last
# or right before a line break.
awkward_value <- function(escapes_at_breaks = FALSE) {
  pieces <- c("a", "b c", "]", "[", "\\", "\\]", "\\\\", ":", "::", "\n",
              "\r\n", "\r", "(", ")", ";", " ", "\u00e9", "\u7881", "\U0001F600",
              "x:y", "aa:bb")
  k <- sample(0:6, 1L, prob = c(2, 3, 3, 2, 2, 1, 1))
  value <- paste(sample(pieces, k, replace = TRUE), collapse = "")
  if (runif(1) < 0.03) value <- strrep(paste0(value, "long "), 60L)
  if (escapes_at_breaks) {
    if (runif(1) < 0.3) value <- paste0(value, sample(c("\\", "\\\n", "\\\r\n"), 1L))
  } else {
    value <- gsub("\\\\(?=[\r\n]|$)", "\\\\x", value, perl = TRUE)
  }
  value
}

awkward_ids <- c("C", "GC", "N", "PB", "LB", "AP", "SZ", "AB", "AW", "TW",
                 "FG", "B", "W", "XX", "MULTIGOGM", "KM", "CA")

# A random game of up to `max_nodes` nodes: random shape, nodes labelled in
# random order, children lists shuffled, property rows in random order.
awkward_game <- function(max_nodes = 25L, escapes_at_breaks = FALSE) {
  n <- sample.int(max_nodes, 1L)
  parent <- c(0L, vapply(seq_len(n - 1L), function(i) sample.int(i, 1L), 1L))
  if (n > 2L) {
    label <- c(1L, 1L + sample.int(n - 1L))
    relabelled <- integer(n)
    relabelled[label] <- c(0L, label)[parent + 1L]
    parent <- relabelled
  }
  children <- lapply(seq_len(n), function(k) {
    kids <- which(parent == k)
    if (length(kids) > 1L) sample(kids) else kids
  })
  rows <- sample(0:(3L * n), 1L)
  p <- props(sample.int(n, rows, replace = TRUE),
             sample(awkward_ids, rows, replace = TRUE),
             vapply(seq_len(rows), function(i) awkward_value(escapes_at_breaks), ""))
  make_game(parent, on_board(p), children)
}

# Property rows kept writable: the root's SZ a size of 19 lines, and moves
# and setup points that would fall off that board ("ax:ya") made "aa".
on_board <- function(p) {
  root_sz <- p$node == 1L & p$id == "SZ"
  p$value[root_sz] <- sample(c("19", " 19", "19:19"), sum(root_sz), replace = TRUE)
  off <- p$id %in% c("B", "W", "AB", "AW", "AE") &
    grepl("^[A-Za-z]{2}(:[A-Za-z]{2})?$", p$value) & grepl("[t-zA-Z]", p$value) &
    !(p$id %in% c("B", "W") & p$value == "tt")
  p$value[off] <- "aa"
  p
}

# Whether the reader follows the standard escape rule (a backslash escapes
# the next character, whichever it is).
reader_has_standard_escapes <- function() {
  g <- read_sgf(text = "(;C[a\\\\]GC[b\\\\\nc])")
  identical(g$properties$value, c("a\\", "b\\\nc"))
}

# The folder of node modules holding @sabaki/sgf (the benchmark's), or "".
sabaki_modules <- function() {
  d <- file.path(getwd(), "..", "..", "bench", "node_modules")
  if (dir.exists(file.path(d, "@sabaki", "sgf")) && file.exists(node_path())) {
    normalizePath(d)
  } else {
    ""
  }
}

node_path <- function() {
  found <- Sys.which("node")
  if (nzchar(found)) found else "/usr/bin/node"
}

# What @sabaki/sgf parses from each file, as the lines of sabaki-nodes.js:
# a character vector per file.
sabaki_nodes <- function(files) {
  list_file <- tempfile(fileext = ".txt")
  on.exit(unlink(list_file))
  writeLines(files, list_file, useBytes = TRUE)
  out <- system2(node_path(), c(shQuote(test_path("sabaki-nodes.js")),
                                shQuote(sabaki_modules()), shQuote(list_file)),
                 stdout = TRUE)
  block <- cumsum(startsWith(out, "F "))
  unname(lapply(split(out, block), function(lines) lines[-1L]))
}

# The same lines made from a game: what a parser that removes carriage
# returns from values (as @sabaki/sgf does) should give.
game_nodes <- function(game) {
  back <- expected_read_back(game)
  p <- back$properties
  hex <- vapply(gsub("\r", "", p$value, fixed = TRUE, useBytes = TRUE),
                function(v) paste(as.character(charToRaw(v)), collapse = ""), "",
                USE.NAMES = FALSE)
  lines <- split(if (nrow(p)) paste("P", p$id, hex) else character(0),
                 factor(p$node, seq_along(back$parent)))
  c("T", unlist(lapply(seq_along(back$parent), function(k) {
    c(paste("N", back$parent[k]), lines[[k]])
  }), use.names = FALSE))
}
