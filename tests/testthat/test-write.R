# Writing games back as SGF text: layout, escapes, kept nodes, round trips
# through the reader and through @sabaki/sgf, errors and safe files.

test_that("a game is written with its variations, escapes and CA[UTF-8]", {
  g <- read_sgf(text = paste0(
    "(;FF[4]GM[1]CA[ISO-8859-1]SZ[9]C[a \\] b \\\\ c: d]AB[aa][bb]",
    ";B[cc](;W[dd]LB[dd:1\\:2](;B[ee])(;B[ff]))(;W[gg]))"))
  expect_identical(write_sgf(g), paste0(
    "(;FF[4]GM[1]CA[UTF-8]SZ[9]C[a \\] b \\\\ c: d]AB[aa][bb]\n",
    " ;B[cc]\n",
    " (;W[dd]LB[dd:1\\:2]\n",
    "  (;B[ee])\n",
    "  (;B[ff]))\n",
    " (;W[gg]))\n"))
  expect_identical(Encoding(write_sgf(read_sgf(text = "(;C[\u00e9])"))), "UTF-8")
})

test_that("values are escaped by the type of their property", {
  cases <- list(
    # id, value, as written
    list("C", "a]b", "C[a\\]b]"),
    list("C", "back\\slash", "C[back\\\\slash]"),
    list("C", "ends in \\", "C[ends in \\\\]"),
    list("C", "\\]", "C[\\\\\\]]"),
    list("C", "a:b:c", "C[a:b:c]"),
    list("GN", "x:y", "GN[x:y]"),
    list("XY", "x:y", "XY[x:y]"),
    list("LB", "aa:x:y", "LB[aa:x\\:y]"),
    list("AP", "Prog:1.2:3", "AP[Prog:1.2\\:3]"),
    list("SZ", "19:13", "SZ[19:13]"),
    list("AB", "aa:cc", "AB[aa:cc]"),
    list("AR", "aa:bb:cc", "AR[aa:bb\\:cc]"),
    list("FG", "257:Figure", "FG[257:Figure]"),
    list("LB", "aa", "LB[aa]"),
    list("C", "line\nbreak\r\nand more", "C[line\nbreak\r\nand more]"),
    list("C", "", "C[]"),
    list("C", "(;[)]", "C[(;[)\\]]"),
    list("C", "\u7881 \u00e9", "C[\u7881 \u00e9]")
  )
  for (case in cases) {
    g <- make_game(0L, props(1L, case[[1]], case[[2]]))
    expect_identical(write_sgf(g), paste0("(;CA[UTF-8]", case[[3]], ")\n"),
                     info = case[[2]])
  }
})

test_that("CA[UTF-8] replaces the root's CA, else follows its GM and FF", {
  cases <- list(
    list(props(integer(0), character(0), character(0)), "(;CA[UTF-8])\n"),
    list(props(1, c("GM", "FF", "SZ"), c("1", "4", "9")), "(;GM[1]FF[4]CA[UTF-8]SZ[9])\n"),
    list(props(1, c("SZ", "FF"), c("9", "4")), "(;CA[UTF-8]SZ[9]FF[4])\n"),
    list(props(1, c("FF", "GM"), c("4", "1")), "(;FF[4]GM[1]CA[UTF-8])\n"),
    list(props(1, c("SZ", "CA", "CA", "C"), c("9", "GB2312", "x", "c")),
         "(;SZ[9]CA[UTF-8]C[c])\n")
  )
  for (case in cases) expect_identical(write_sgf(make_game(0L, case[[1]])), case[[2]])
  # A CA elsewhere than at the root is an ordinary property.
  g <- make_game(c(0, 1), props(c(2, 2), c("B", "CA"), c("aa", "x")))
  expect_identical(write_sgf(g), "(;CA[UTF-8]\n ;B[aa]CA[x])\n")
})

test_that("properties are written per node in row order, one per id", {
  # rows out of node order, an id split over rows, a node without rows
  p <- props(c(3, 1, 2, 1, 3, 3, 1), c("C", "AB", "B", "SZ", "AW", "C", "AB"),
             c("c1", "aa", "bb", "9", "cc", "c2", "dd"))
  g <- make_game(c(0, 1, 2, 3), p)
  expect_identical(write_sgf(g),
                   "(;CA[UTF-8]AB[aa][dd]SZ[9]\n ;B[bb];C[c1][c2]AW[cc];)\n")
  # many ids in one node, each on rows far apart
  ids <- do.call(paste0, expand.grid(LETTERS, LETTERS, LETTERS[1:4]))
  p <- props(rep(c(1, 2), each = 2 * length(ids)), rep(sample(ids), 4L),
             as.character(seq_len(8 * length(ids))))
  back <- read_sgf(text = write_sgf(make_game(c(0, 1), p)))
  expect_identical(drop_root_ca(back$properties), grouped_rows(p))
  # edits of the data frame are what is written
  g <- read_sgf(text = "(;PB[Old]C[x];B[aa]C[remove me])")
  g$properties$value[g$properties$id == "PB"] <- "New]"
  g$properties <- g$properties[g$properties$value != "remove me", ]
  g$properties <- rbind(g$properties, props(2, "C", "added"))
  expect_identical(write_sgf(g), "(;CA[UTF-8]PB[New\\]]C[x]\n ;B[aa]C[added])\n")
})

test_that("'nodes' keeps a line of play or a subtree with the root", {
  g <- read_sgf(text = "(;SZ[9];B[aa](;W[bb];B[cc](;W[dd])(;W[ee]))(;W[ff]))")
  cases <- list(
    list(main_line(g), "(;CA[UTF-8]SZ[9]\n ;B[aa];W[bb];B[cc];W[dd])\n"),
    list(c(6L, 1L, 2L, 3L, 4L), "(;CA[UTF-8]SZ[9]\n ;B[aa];W[bb];B[cc];W[ee])\n"),
    list(c(1, 2, 7), "(;CA[UTF-8]SZ[9]\n ;B[aa];W[ff])\n"),
    list(c(1, 2, 3, 4, 7), "(;CA[UTF-8]SZ[9]\n ;B[aa]\n (;W[bb];B[cc])\n (;W[ff]))\n"),
    list(1, "(;CA[UTF-8]SZ[9])\n"),
    list(NULL, write_sgf(g))
  )
  for (case in cases) {
    expect_identical(write_sgf(g, nodes = case[[1]]), case[[2]],
                     info = paste(case[[1]], collapse = " "))
  }
})

test_that("a collection is written as its game trees one after the other", {
  both <- read_sgf(text = "(;GN[one];B[aa](;W[bb])(;W[cc]))(;GN[two];B[dd])")
  expect_identical(write_sgf(both), paste0(
    "(;CA[UTF-8]GN[one]\n ;B[aa]\n (;W[bb])\n (;W[cc]))\n",
    "(;CA[UTF-8]GN[two]\n ;B[dd])\n"))
  expect_identical(write_sgf(both, nodes = list(c(1, 2, 4), NULL)), paste0(
    "(;CA[UTF-8]GN[one]\n ;B[aa];W[cc])\n(;CA[UTF-8]GN[two]\n ;B[dd])\n"))
  expect_identical(write_sgf(both[2:1]), read_back <- paste0(
    "(;CA[UTF-8]GN[two]\n ;B[dd])\n",
    "(;CA[UTF-8]GN[one]\n ;B[aa]\n (;W[bb])\n (;W[cc]))\n"))
  expect_length(read_sgf(text = read_back), 2L)
  expect_identical(write_sgf(both[integer(0)]), "")
})

test_that("lines stay within 80 columns unless a value is longer", {
  # Moves pack onto lines; a property that does not fit goes to the next
  # line, a long value list breaks between values; a value with a line break
  # ends the line of its node.
  moves <- props(1:41, rep(c("B", "W"), length.out = 41), rep(c("pd", "dp"), length.out = 41))
  # A board of 26 lines holds the stones up to "za".
  extra <- props(c(1, 1, 1, 3, 3, 1), c("GC", "AB", "C", "C", "N", "SZ"),
                 c(strrep("g", 70), "aa", "x", "two\nlines", "n", "26"))
  stones <- props(rep(1, 29), "AB", paste0(letters[1:29 %% 26 + 1], "a"))
  text <- write_sgf(make_game(0:40, rbind(moves, extra, stones)))
  expect_identical(strsplit(text, "\n")[[1]], c(
    "(;CA[UTF-8]B[pd]",
    paste0(" GC[", strrep("g", 70), "]"),
    " AB[aa][ba][ca][da][ea][fa][ga][ha][ia][ja][ka][la][ma][na][oa][pa][qa][ra][sa]",
    " [ta][ua][va][wa][xa][ya][za][aa][ba][ca][da]C[x]SZ[26]",
    " ;W[dp];B[pd]C[two",
    "lines]N[n]",
    paste0(" ", strrep(";W[dp];B[pd]", 6), ";W[dp]"),
    paste0(" ", strrep(";B[pd];W[dp]", 6), ";B[pd]"),
    paste0(" ", strrep(";W[dp];B[pd]", 6), ")")))
  # a value longer than a line stands on its own
  g <- make_game(c(0, 1, 2), props(1:3, c("B", "C", "W"), c("aa", strrep("x", 100), "bb")))
  expect_identical(write_sgf(g), paste0("(;CA[UTF-8]B[aa]\n ;C[", strrep("x", 100),
                                        "]\n ;W[bb])\n"))
})

test_that("trees of any depth are written without deep recursion", {
  n <- 1e6
  chain <- make_game(0:(n - 1), props(1:n, rep(c("B", "W"), length.out = n), "aa"),
                     children = c(as.list(2:n), list(integer(0))))
  text <- write_sgf(chain)
  back <- read_sgf(text = text)
  expect_identical(back$parent, chain$parent)
  expect_identical(drop_root_ca(back$properties), drop_root_ca(chain$properties))
  expect_lte(max(nchar(strsplit(text, "\n")[[1]])), 80L)
  # 10^5 nested variations: every node of a spine has a leaf before (or
  # after) the next spine node
  m <- 1e5
  for (leaf_first in c(TRUE, FALSE)) {
    spine <- seq_len(m)
    parent <- c(0L, spine[-m], spine[-m])
    children <- c(lapply(spine[-m], function(k) {
      if (leaf_first) c(m + k, k + 1L) else c(k + 1L, m + k)
    }), rep(list(integer(0)), m))
    nested <- make_game(parent, props(seq_along(parent), "B", "aa"), children)
    text <- write_sgf(nested)
    expect_lte(max(nchar(strsplit(text, "\n")[[1]])), 80L)
    back <- read_sgf(text = text)
    expected <- expected_read_back(nested)
    expect_identical(back$parent, expected$parent, info = leaf_first)
    expect_identical(back$children, expected$children, info = leaf_first)
  }
})

test_that("every corpus record reads back as the same tree and properties", {
  # Faults are collected as "file: what" and compared with none at the end.
  faults <- character(0)
  refused <- character(0)
  for (f in readable_corpus_files()) {
    # A few records name no encoding and are not UTF-8: read by a guess.
    x <- suppressWarnings(read_sgf(f), classes = "ishikor_encoding_warning")
    games <- if (inherits(x, "ishikor_collection")) unclass(x) else list(x)
    for (g in games) {
      if (!all(validUTF8(g$properties$value))) {
        # Records that are not UTF-8 are read as bytes by this reader.
        written <- tryCatch(write_sgf(g), ishikor_write_error = function(e) NULL)
        if (!is.null(written)) refused <- c(refused, f)
        next
      }
      # Repeated ids of a node (PB twice) are written as one property.
      expected <- list(parent = g$parent, children = g$children,
                       properties = grouped_rows(drop_root_ca(g$properties)))
      what <- read_back_faults(read_sgf(text = write_sgf(g)), expected)
      line <- main_line(g)
      p <- g$properties[g$properties$node %in% line, ]
      p$node <- match(p$node, line)
      expected <- list(parent = seq_along(line) - 1L,
                       children = chain_children(length(line)),
                       properties = grouped_rows(drop_root_ca(p)))
      main <- read_back_faults(read_sgf(text = write_sgf(g, nodes = line)), expected)
      what <- c(what, if (length(main)) paste("main line", main))
      if (length(what)) faults <- c(faults, paste0(f, ": ", what))
    }
  }
  expect_identical(faults, character(0))
  expect_identical(refused, character(0))
})

test_that("the main line matches prune_sgf() on records without stray text", {
  faults <- character(0)
  compared <- 0L
  utf8 <- 0L
  for (f in readable_corpus_files()) {
    text <- read_text(f)
    if (!validUTF8(text)) next
    utf8 <- utf8 + 1L
    # Only nodes, properties, parentheses and white space outside values.
    skeleton <- gsub("(?s)\\[(?:[^]\\\\]|\\\\.)*\\]", "[]", text, perl = TRUE)
    skeleton <- gsub("[A-Za-z]+\\s*(\\[\\]\\s*)+", "", skeleton, perl = TRUE)
    if (grepl("[^();[:space:]]", skeleton)) next
    g <- read_sgf(f)
    if (inherits(g, "ishikor_collection")) g <- g[[1]]
    pruned <- read_sgf(text = paste0("(", prune_sgf(text, TRUE), ")"))
    written <- read_sgf(text = write_sgf(g, nodes = main_line(g)))
    if (!identical(drop_root_ca(written$properties),
                   grouped_rows(drop_root_ca(pruned$properties)))) {
      faults <- c(faults, f)
    }
    compared <- compared + 1L
  }
  expect_identical(faults, character(0))
  # Nearly every record has no stray text (875 of the 877 UTF-8 records of
  # the shared corpus): the filter must not leave most of them out.
  expect_gt(compared, 0.8 * utf8)
})

test_that("generated games with awkward values read back unchanged", {
  set.seed(20261222)
  faults <- character(0)
  for (i in 1:400) {
    g <- awkward_game()
    text <- write_sgf(g)
    what <- read_back_faults(read_sgf(text = text), expected_read_back(g))
    # Lines stay within 80 columns when no value is long (escaped, at most
    # 25 characters) or holds a line break.
    escaped <- gsub("([]\\\\:])", "\\1\\1", g$properties$value, perl = TRUE)
    long <- any(nchar(escaped) > 25L | grepl("[\r\n]", g$properties$value))
    if (!long && max(nchar(strsplit(text, "\n")[[1]])) > 80L) what <- c(what, "line width")
    if (length(what)) faults <- c(faults, paste0("game ", i, ": ", what))
  }
  expect_identical(faults, character(0))
})

test_that("values ending in a backslash, or with one before a line break, read back", {
  skip_if_not(reader_has_standard_escapes(),
              paste("the reader takes \\\\] as an escaped bracket and \\\\ before a",
                    "line break as a soft break, not the standard escape rule"))
  set.seed(7)
  faults <- character(0)
  for (i in 1:300) {
    g <- awkward_game(escapes_at_breaks = TRUE)
    what <- read_back_faults(read_sgf(text = write_sgf(g)), expected_read_back(g))
    if (length(what)) faults <- c(faults, paste0("game ", i, ": ", what))
  }
  expect_identical(faults, character(0))
})

test_that("@sabaki/sgf parses the written text as it parses the record", {
  if (!nzchar(sabaki_modules())) skip("node or bench/node_modules/@sabaki/sgf is absent")
  files <- readable_corpus_files()
  files <- files[vapply(files, function(f) validUTF8(read_text(f)), NA)]
  dir <- tempfile("written-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  written <- file.path(dir, sprintf("%04d.sgf", seq_along(files)))
  for (k in seq_along(files)) write_sgf(read_sgf(files[k]), written[k])
  original <- sabaki_nodes(files)
  again <- sabaki_nodes(written)
  expect_length(again, length(files))
  # Records that the parser refuses (text before the game tree) are left out.
  parsed <- !startsWith(vapply(original, `[`, "", 1L), "E ")
  expect_gt(sum(parsed), 0.9 * length(files))
  same <- mapply(identical, again, original)
  expect_identical(files[parsed & !same], character(0))

  # Generated games, against the values they hold (sabaki drops "\r").
  set.seed(99)
  games <- lapply(1:200, function(i) awkward_game(escapes_at_breaks = i %% 2L == 0L))
  paths <- file.path(dir, sprintf("gen%03d.sgf", seq_along(games)))
  for (k in seq_along(games)) write_sgf(games[[k]], paths[k])
  same <- mapply(identical, sabaki_nodes(paths), lapply(games, game_nodes))
  expect_identical(which(!same), integer(0))
})

test_that("faults are errors of class ishikor_write_error naming what and where", {
  base <- read_sgf(text = "(;GM[1]SZ[9];B[aa](;W[bb])(;W[cc]))")
  # nodes: 1 root, 2 B[aa], 3 W[bb], 4 W[cc]; rows: GM, SZ, B, W, W
  edit <- function(f) {
    g <- base
    f(g)
  }
  cases <- list(
    list(function(g) { g$properties$node[2] <- 90L; g },
         "row 2 of properties names node 90, but the game has 4 nodes"),
    list(function(g) { g$properties$node[4] <- 0L; g },
         "row 4 of properties names node 0, but the game has 4 nodes"),
    list(function(g) { g$properties$node[1] <- NA; g }, "row 1 of properties has no node (NA)"),
    list(function(g) { g$properties$node <- c(1, 1.5, 2, 3, 4); g },
         "row 2 of properties has node 1.5, not a node number"),
    list(function(g) { g$properties$node <- c(1, 1, 2, 3, 1e10); g },
         "row 5 of properties has node 1e+10, not a node number"),
    list(function(g) { g$properties$id[3] <- ""; g }, "row 3 of properties has an empty id"),
    list(function(g) { g$properties$id[3] <- "b"; g },
         "row 3 of properties has id \"b\", but SGF identifiers are upper-case letters (A to Z)"),
    list(function(g) { g$properties$id[5] <- "AddBlack"; g },
         "row 5 of properties has id \"AddBlack\", but SGF identifiers are upper-case letters (A to Z)"),
    list(function(g) { g$properties$id[1] <- "G1"; g },
         "row 1 of properties has id \"G1\", but SGF identifiers are upper-case letters (A to Z)"),
    list(function(g) { g$properties$id[2] <- NA; g }, "row 2 of properties has id NA"),
    list(function(g) { g$properties$value[4] <- NA; g }, "row 4 of properties has value NA"),
    list(function(g) { g$properties$value[4] <- "\xff"; g },
         "row 4 of properties (W at node 3) holds a value that is not valid UTF-8"),
    list(function(g) { g$properties$value <- 1:5; g },
         "column 'value' of properties must be character, not integer"),
    list(function(g) { g$properties$id <- factor(g$properties$id); g },
         "column 'id' of properties must be character, not factor"),
    list(function(g) { g$properties$node <- as.character(g$properties$node); g },
         "column 'node' of properties must be node numbers, not character"),
    list(function(g) { g$properties$value <- NULL; g }, "'properties' has no column 'value'"),
    list(function(g) { g$properties <- as.list(g$properties); g },
         "'properties' is not a data frame"),
    list(function(g) { g$parent[1] <- 2L; g }, "node 1 is the root, so parent[1] must be 0, not 2"),
    list(function(g) { g$parent[3] <- 1L; g }, "children[[2]] lists node 3, but parent[3] is 1"),
    list(function(g) { g$parent[4] <- NA; g }, "children[[2]] lists node 4, but parent[4] is NA"),
    list(function(g) { g$parent[2] <- 1.5; g }, "parent[2] is 1.5, not a node number"),
    list(function(g) { g$parent <- as.character(g$parent); g },
         "'parent' is not a vector of node numbers"),
    list(function(g) { g$children[[2]] <- c(3L, 3L); g }, "children[[2]] lists node 3 twice"),
    list(function(g) { g$children[[2]] <- c(3L, 4L, 1L); g },
         "children[[2]] lists node 1, but parent[1] is 0"),
    list(function(g) { g$children[[1]] <- c(2L, 9L); g },
         "children[[1]] names node 9, but the game has 4 nodes"),
    list(function(g) { g$children[[2]] <- c(3L, NA); g },
         "children[[2]] names node NA, but the game has 4 nodes"),
    list(function(g) { g$children[[2]] <- 3L; g },
         "node 4 has parent 2, but children[[2]] does not list it"),
    list(function(g) { g$children[[2]] <- c(3, 4.5); g }, "children[[2]] holds 4.5, not a node number"),
    list(function(g) { g$children[[3]] <- "a"; g }, "children[[3]] is not a vector of node numbers"),
    list(function(g) { g$children <- g$children[1:3]; g },
         "'children' has 3 elements, but 'parent' has 4 nodes"),
    list(function(g) { g$children <- unlist(g$children); g }, "'children' is not a list"),
    list(function(g) {
      g$parent <- c(0L, 1L, 4L, 3L)
      g$children <- list(2L, integer(0), 4L, 3L)
      g
    }, "node 3 is not reached from the root: its parents form a cycle"),
    list(function(g) {
      g$parent <- c(0L, 0L, 2L, 2L)
      g$children[[1]] <- integer(0)
      g
    }, "node 2 has parent 0, but only the root (node 1) has no parent"),
    list(function(g) {
      g$parent <- c(0L, 1L, 7L, 2L)
      g$children[[2]] <- 4L
      g
    }, "node 3 has parent 7, but the game has 4 nodes"),
    list(function(g) {
      g$parent <- integer(0)
      g$children <- list()
      g$properties <- g$properties[0, ]
      g
    }, "the game has no nodes")
  )
  for (case in cases) {
    expect_error(write_sgf(edit(case[[1]])), case[[2]], fixed = TRUE,
                 class = "ishikor_write_error", info = case[[2]])
  }
  node_cases <- list(
    list(c(1, 2, 2), "'nodes' holds node 2 twice"),
    list(c(2, 3), "'nodes' does not hold the root (node 1)"),
    list(integer(0), "'nodes' does not hold the root (node 1)"),
    list(c(1, 3), "'nodes' holds node 3 but not its parent, node 2"),
    list(c(1, 5), "'nodes' names node 5, but the game has 4 nodes"),
    list(c(1, NA), "'nodes' names node NA, but the game has 4 nodes"),
    list(c(1, 1.5), "'nodes' holds 1.5, not a node number"),
    list("1", "'nodes' is not a vector of node numbers"),
    list(list(1), "'nodes' is not a vector of node numbers")
  )
  for (case in node_cases) {
    expect_error(write_sgf(base, nodes = case[[1]]), case[[2]], fixed = TRUE,
                 class = "ishikor_write_error", info = case[[2]])
  }
  argument_cases <- list(
    list(quote(write_sgf(1:3)),
         "'x' must be a game or a collection read by read_sgf(), not integer"),
    list(quote(write_sgf(base, file = c("a", "b"))), "'file' must be NULL or a single path"),
    list(quote(write_sgf(base, file = NA_character_)), "'file' must be NULL or a single path")
  )
  # Argument mistakes are argument errors, as in every function.
  for (case in argument_cases) {
    expect_error(eval(case[[1]]), case[[2]], fixed = TRUE, class = "ishikor_argument_error")
  }
})

test_that("board sizes the readers cannot use and points off the board are refused", {
  sz <- function(v) paste0("row 1 of properties (SZ at node 1) holds board size SZ[", v,
                           "], not a number of lines from 1 to 52 (or columns:rows)")
  off <- function(row, id, node, v, board) {
    sprintf("row %d of properties (%s at node %d) names %s %s, off the %s board", row, id, node,
            if (nchar(v) == 2) "point" else "points", v, board)
  }
  cases <- list(
    list("(;SZ[abc])", sz("abc")), list("(;SZ[0])", sz("0")), list("(;SZ[53])", sz("53")),
    list("(;SZ[])", sz("")), list("(;SZ[19:0])", sz("19:0")), list("(;SZ[9:x])", sz("9:x")),
    list("(;SZ[9]SZ[abc];B[aa])", "row 2 of properties (SZ at node 1) holds board size SZ[abc]"),
    list("(;SZ[9];B[aa];W[jj])", off(3, "W", 3, "jj", "9x9")),
    list("(;B[zz])", off(1, "B", 1, "zz", "19x19")),
    list("(;SZ[25];B[Aa])", off(2, "B", 2, "Aa", "25x25")),
    list("(;AB[aa][zz])", off(2, "AB", 1, "zz", "19x19")),
    list("(;AB[tt])", off(1, "AB", 1, "tt", "19x19")),
    list("(;SZ[9]AW[aa:jj])", off(2, "AW", 1, "aa:jj", "9x9")),
    list("(;SZ[9];AE[ja:aa])", off(2, "AE", 2, "ja:aa", "9x9")),
    list("(;SZ[19:13];B[an])", off(2, "B", 2, "an", "19x13")),
    list("(;SZ[13:19]AB[ma:na])", off(2, "AB", 1, "ma:na", "13x19"))
  )
  for (case in cases) {
    expect_error(write_sgf(read_sgf(text = case[[1]])), case[[2]], fixed = TRUE,
                 class = "ishikor_write_error", info = case[[1]])
  }
  # In a collection the game is named too.
  expect_error(write_sgf(read_sgf(text = "(;B[aa])(;SZ[5]AB[ff])")),
               paste("game 2 of the collection:", off(2, "AB", 1, "ff", "5x5")), fixed = TRUE,
               class = "ishikor_write_error")
  # Passes, points on the board, empty setup lists, values that are no
  # points and SZ away from the root are written, and read back unchanged.
  writable <- c("(;B[];W[tt])", "(;B[ss]AB[aa:ss]AE[sa:as])", "(;SZ[ 9 ];AB[aa:ii];W[ii])",
                "(;SZ[19:19];B[ss])", "(;SZ[19:13];B[sm]AW[am:sa])", "(;SZ[013];B[mm])",
                "(;SZ[52];B[ZZ]AB[Aa:ZZ];W[tt])", "(;AB[];B[abc]AW[a])",
                "(;SZ[9];C[zz]LB[zz:x]TR[zz];SZ[abc])")
  for (text in writable) {
    game <- read_sgf(text = text)
    back <- read_sgf(text = write_sgf(game))
    expect_identical(drop_root_ca(back$properties), game$properties, info = text)
  }
})

test_that("in a collection the faulty game is named with its file", {
  games <- read_sgf(text = "(;B[aa])(;B[bb])(;B[cc])")
  bad <- games
  bad[[2]]$properties$id <- "b"
  expect_error(write_sgf(bad), paste("game 2 of the collection: row 1 of properties has",
                                     "id \"b\", but SGF identifiers"),
               fixed = TRUE, class = "ishikor_write_error")
  path <- tempfile(fileext = ".sgf")
  on.exit(unlink(path))
  writeLines("(;B[aa])", path)
  from_files <- read_sgf(c(path, path))
  from_files[[2]]$parent[1] <- 1L
  expect_error(write_sgf(from_files),
               sprintf("game 2 of the collection ('%s'): node 1 is the root", path),
               fixed = TRUE, class = "ishikor_write_error")
  expect_error(write_sgf(games, nodes = list(1, 1)),
               "for a collection, 'nodes' must be NULL or a list with one element per game (3)",
               fixed = TRUE, class = "ishikor_argument_error")
  expect_error(write_sgf(games, nodes = list(1, NULL, c(1, 2))),
               "game 3 of the collection: 'nodes' names node 2, but the game has 1 node",
               fixed = TRUE, class = "ishikor_write_error")
  expect_error(write_sgf(games, nodes = list(NULL, 1, 0.5)),
               "game 3 of the collection: 'nodes' holds 0.5, not a node number",
               fixed = TRUE, class = "ishikor_write_error")
  odd <- games
  odd[[2]] <- 42
  expect_error(write_sgf(odd), "game 2 of the collection: it is not a game read by read_sgf()",
               fixed = TRUE, class = "ishikor_write_error")
})

test_that("values marked Latin-1 are written as UTF-8", {
  g <- make_game(0L, props(1L, "PW", "caf\xe9"))
  Encoding(g$properties$value) <- "latin1"
  text <- write_sgf(g)
  expect_identical(charToRaw(text), charToRaw("(;CA[UTF-8]PW[caf\u00e9])\n"))
})

test_that("a file gets the exact bytes, and replaces an existing one", {
  g <- read_sgf(text = "(;PB[\u7881]C[x];B[aa])")
  path <- tempfile(fileext = ".sgf")
  on.exit(unlink(path))
  writeLines("old content", path)
  Sys.chmod(path, "600")
  expect_invisible(write_sgf(g, path))
  text <- write_sgf(g)
  expect_identical(readBin(path, "raw", 1000L), charToRaw(text))
  expect_identical(substring(text, nchar(text)), "\n")
  expect_identical(format(file.mode(path)), "600")
  expect_identical(read_sgf(path)$properties, read_sgf(text = text)$properties)
  expect_identical(list.files(dirname(path), pattern = "^[.]ishikor-", all.files = TRUE),
                   character(0))
})

test_that("a failed write leaves an existing file intact and no temporary file", {
  dir <- tempfile("target-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  path <- file.path(dir, "game.sgf")
  writeLines("(;C[precious])", path)
  before <- readBin(path, "raw", 100L)
  intact <- function() {
    expect_identical(readBin(path, "raw", 100L), before)
    expect_identical(list.files(dir, all.files = TRUE, no.. = TRUE), "game.sgf")
  }
  g <- read_sgf(text = "(;B[aa])")
  bad <- g
  bad$properties$node <- 5L
  expect_error(write_sgf(bad, path), "row 1 of properties names node 5",
               class = "ishikor_write_error")
  intact()
  # (bytes that fail half way: test-files.R, under a file size limit)
  # a folder that does not exist, a folder in place of the file
  missing <- file.path(dir, "no-such-folder", "game.sgf")
  expect_error(write_sgf(g, missing),
               sprintf("cannot write '%s': there is no folder '%s'", missing, dirname(missing)),
               fixed = TRUE, class = "ishikor_write_error")
  expect_error(write_sgf(g, dir), sprintf("cannot write '%s': it is a folder", dir),
               fixed = TRUE, class = "ishikor_write_error")
  intact()
  # a folder that may not be written to (root may write anywhere)
  Sys.chmod(dir, "555")
  on.exit(Sys.chmod(dir, "755"), add = TRUE, after = FALSE)
  probe <- file.path(dir, "probe")
  if (suppressWarnings(file.create(probe))) {
    unlink(probe)
    skip("the folder stays writable (running as root)")
  }
  expect_error(write_sgf(g, path), sprintf("cannot write '%s': cannot create a file in", path),
               fixed = TRUE, class = "ishikor_write_error")
  intact()
})
