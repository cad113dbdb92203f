# From SGF text to games, stones, replays and positions.

test_that("properties are split per value, escapes resolved", {
  g <- read_sgf(text = paste0(
    "(;FF[4]SZ[9]AB[aa][bb]\n  [cc]C[a \\] b \\\\ c \\\nd]",
    ";AddWhite[dd]PL [B]\n;B[ee]C[x;y(z)]))"))
  expect_s3_class(g, "ishikor_game")
  expect_equal(g$parent, c(0L, 1L, 2L))
  p <- g$properties
  expect_equal(p$node, c(1L, 1L, 1L, 1L, 1L, 1L, 2L, 2L, 3L, 3L))
  expect_equal(p$id, c("FF", "SZ", "AB", "AB", "AB", "C", "AW", "PL", "B", "C"))
  expect_equal(p$value, c("4", "9", "aa", "bb", "cc", "a ] b \\ c d", "dd",
                          "B", "ee", "x;y(z)"))
  # Raw node texts are kept as the parser gives them.
  expect_equal(g$nodes[3L], "B[ee]C[x;y(z)]")
  # A node without properties, and a value-less identifier, give no rows.
  e <- read_sgf(text = "(;;B[aa]junk)")
  expect_equal(e$properties$node, 2L)
  expect_equal(nrow(read_sgf(text = "(;)")$properties), 0L)
})

test_that("records are read as UTF-8 and marked; other bytes are decoded", {
  latin <- tempfile(fileext = ".sgf")
  on.exit(unlink(latin))
  bytes <- c(charToRaw("(;PB[Jos"), as.raw(0xe9), charToRaw("])"))
  writeBin(bytes, latin)
  # No CA[] and not UTF-8: a guess, said in a warning naming the file.
  expect_warning(g <- read_sgf(latin), paste0(latin, ", game 1: no CA[] and not valid UTF-8"),
                 fixed = TRUE, class = "ishikor_encoding_warning")
  expect_identical(g$properties$value[1L], "Jos\u00e9")
  expect_equal(Encoding(g$properties$value[1L]), "UTF-8")
  u <- read_sgf(text = "(;PB[Jos\u00e9];C[\u56f2\u7881])")
  expect_equal(u$properties$value, c("Jos\u00e9", "\u56f2\u7881"))
  expect_equal(Encoding(u$properties$value[2L]), "UTF-8")
  expect_equal(Encoding(u$nodes[2L]), "UTF-8")
})

test_that("files, collections and failures", {
  g <- read_sgf(demo_path())
  expect_equal(g$file, demo_path())
  expect_equal(g$properties, read_sgf(text = read_text(demo_path()))$properties)
  expect_error(read_sgf("no/such/file.sgf"),
               "cannot read 'no/such/file.sgf': no such file", fixed = TRUE)
  expect_error(read_sgf(text = "B[aa]"), "no game tree found")
  two <- read_sgf(text = "(;B[aa]) junk ) (;C[(]B[bb])")
  expect_s3_class(two, "ishikor_collection")
  expect_equal(length(two), 2L)
  expect_equal(two[[2L]]$properties$value, c("(", "bb"))
  expect_equal(two[[2L]]$game, 2L)
  bad <- tempfile(fileext = ".sgf")
  on.exit(unlink(bad))
  writeLines("no record here", bad)
  expect_warning(many <- read_sgf(c(demo_path(), bad, demo_path())),
                 paste0("1 of 3 files could not be read:\n  ", bad,
                        ": no game tree found"), fixed = TRUE)
  expect_equal(length(many), 2L)
  expect_equal(attr(many, "failures")[c("file", "game", "kind", "message")],
               data.frame(file = bad, game = NA_integer_, kind = "read",
                          message = "no game tree found (no '(' in the record)"))
  expect_output(print(many), "SGF collection: 2 games, 1 file failed")
  expect_equal(nrow(game_info(many)), 2L)
})

test_that("a record cut short keeps its last node", {
  expect_warning(g <- read_sgf(text = "(;SZ[9];B[aa](;W[bb];B[cc]"),
                 "text, game 1: the record is cut short; 2 missing ')' added", fixed = TRUE)
  expect_equal(g$nodes, c("SZ[9]", "B[aa]", "W[bb]", "B[cc]"))
  expect_equal(position(g)$move, 3L)
})

test_that("stones: moves, passes, setup points and rectangles", {
  g <- read_sgf(text = paste0(
    "(;SZ[9]AB[aa:ab][cc]AW[ba];B[dd]AE[cc];W[];B[tt]",
    ";AE[aa:ba]W[ee])"))
  s <- sgf_stones(g)
  expect_equal(s, data.frame(
    ismove = c(FALSE, FALSE, FALSE, FALSE, FALSE, TRUE, TRUE, TRUE, FALSE,
               FALSE, TRUE),
    x = c(1L, 1L, 3L, 2L, 3L, 4L, 0L, 0L, 1L, 2L, 5L),
    y = c(1L, 2L, 3L, 1L, 3L, 4L, 0L, 0L, 1L, 1L, 5L),
    color = c(1L, 1L, 1L, 2L, 0L, 1L, 2L, 1L, 0L, 0L, 2L),
    nodeid = c(1L, 1L, 1L, 1L, 2L, 2L, 3L, 4L, 5L, 5L, 5L)))
  expect_equal(nrow(sgf_stones(g, nodes = 3:4)), 2L)
  # Without SZ the board has 19 lines; tt is a point of larger boards, and
  # upper-case letters stand for the lines 27 to 52.
  expect_equal(board_size(read_sgf(text = "(;B[aa])")), 19L)
  big <- read_sgf(text = "(;SZ[30];B[tt];W[Ab])")
  expect_equal(sgf_stones(big)[c("x", "y")], data.frame(x = c(20L, 27L), y = c(20L, 2L)))
  expect_error(board_size(read_sgf(text = "(;SZ[9:13])")), "non-square board SZ[9:13]",
               fixed = TRUE)
  expect_error(board_size(read_sgf(text = "(;SZ[x])")), "not a number of lines")
  expect_error(sgf_stones(read_sgf(text = "(;SZ[9];B[aa:bb])")),
               "node 2: B[aa:bb] is not a point", fixed = TRUE)
  expect_error(sgf_stones(read_sgf(text = "(;AB[abc])")),
               "node 1: AB[abc] is not a point or a rectangle of points", fixed = TRUE)
})

# Black captures the white stone at b1 in the first variation; the second
# variation plays elsewhere from the same position.
capture_sgf <- "(;SZ[5]AB[ab][bb]AW[ba];B[ca];W[ee](;B[aa];W[ed])(;B[dd]))"

test_that("replay covers the whole tree, variations from their parent", {
  g <- read_sgf(text = capture_sgf)
  r <- replay(g)
  expect_equal(names(r), c("move", "x", "y", "value", "ismove", "nodeid"))
  expect_equal(r$nodeid, c(1L, 1L, 1L, 2L, 3L, 4L, 4L, 5L, 6L))
  expect_equal(r[r$nodeid == 4L, "value"], c(1L, -2L))
  expect_equal(r$move[r$nodeid == 6L], 3L)
})

test_that("positions: board, move number, captures, last move", {
  g <- read_sgf(text = capture_sgf)
  p <- position(g)
  expect_s3_class(p, "ishikor_position")
  expect_equal(c(p$node, p$move), c(5L, 4L))
  expect_equal(p$captured, c(black = 0L, white = 1L))
  expect_equal(p$last, list(x = 5L, y = 4L, color = 2L, move = 4L))
  board <- matrix(0L, 5L, 5L)
  board[cbind(c(2L, 2L, 1L, 1L, 5L, 4L), c(1L, 2L, 1L, 3L, 5L, 5L))] <-
    c(1L, 1L, 1L, 1L, 2L, 2L)
  expect_equal(unname(p$board), board)
  expect_equal(dimnames(p$board), list(c("5", "4", "3", "2", "1"), LETTERS[1:5]))
  # Move numbers only for stones that were played and are still there.
  expect_equal(p$moves$move, c(1L, 2L, 3L, 4L))
  v <- position(g, node = 6L)
  expect_equal(v$captured, c(black = 0L, white = 0L))
  expect_equal(v$board[1L, 2L], 2L)
  expect_equal(position(g, move = 0)$node, 1L)
  expect_equal(position(g, move = 2)$node, 3L)
  expect_error(position(g, move = 9), "the main line has 4 moves")
  expect_error(position(g, node = 7), "'node' must be a node number from 1 to 6")
  expect_error(position(g, node = 2, move = 1), "not both")
  # A capture by setup removal is not counted; a pass is the last move.
  q <- position(read_sgf(text = "(;SZ[5]AB[aa];AE[aa]B[bb];W[])"))
  expect_equal(q$captured, c(black = 0L, white = 0L))
  expect_equal(q$last$x, 0L)
  expect_equal(sum(q$board), 1L)
})

test_that("an illegal stone is an error naming the move, node, point and why", {
  cases <- list(
    list(sgf = "(;SZ[5];B[cc];W[cc])", move = 2L, node = 3L,
         message = "move 2 (node 3): W[cc] on an occupied point"),
    list(sgf = "(;SZ[5]AB[ba][ab];W[aa])", move = 1L, node = 2L,
         message = "move 1 (node 2): W[aa] a suicide"),
    list(sgf = "(;SZ[5];B[cc];W[zz])", move = 2L, node = 3L,
         message = "move 2 (node 3): W[zz] off the board"))
  for (case in cases) {
    g <- read_sgf(text = case$sgf)
    for (f in list(position, replay, moves)) {
      out <- console_and_error(f(g))
      # Nothing on the console: the engine's summary is not shown.
      expect_equal(out$output, "")
      expect_s3_class(out$error, "ishikor_illegal_move")
      expect_equal(conditionMessage(out$error), case$message)
      expect_equal(out$error[c("move", "node")], list(move = case$move, node = case$node))
    }
  }
  # Fields of the condition; the file and game start the message.
  f <- tempfile(fileext = ".sgf")
  on.exit(unlink(f))
  writeLines("(;SZ[9];B[aa])(;SZ[5];B[cc];W[dd];B[bb];W[cc])", f)
  games <- read_sgf(f)
  e <- tryCatch(position(games[[2L]]), error = function(e) e)
  expect_equal(conditionMessage(e),
               paste0(f, ", game 2: move 4 (node 5): W[cc] on an occupied point"))
  expect_equal(e[c("file", "game", "move", "node", "color", "point", "reason")],
               list(file = f, game = 2L, move = 4L, node = 5L, color = "W",
                    point = "cc", reason = "on an occupied point"))
  # "truncate" gives the position before the illegal stone, with a warning.
  expect_warning(p <- position(games[[2L]], illegal = "truncate"),
                 "move 4 (node 5): W[cc] on an occupied point; the position before it",
                 fixed = TRUE)
  expect_equal(c(p$move, p$node), c(3L, 4L))
  expect_equal(sum(p$board > 0L), 3L)
  # Only the path to the node is replayed.
  g <- read_sgf(text = "(;SZ[5];B[cc](;W[dd])(;W[cc]))")
  expect_equal(position(g)$move, 2L)
  expect_error(position(g, node = 4), "move 2 (node 4): W[cc] on an occupied point",
               fixed = TRUE, class = "ishikor_illegal_move")
})

test_that("the bundled record has setup stones, a capture and a variation", {
  g <- read_sgf(demo_path())
  info <- game_info(g)
  expect_equal(info$size, 9L)
  expect_equal(info$setup, 3L)
  expect_equal(info$variations, 1L)
  p <- position(g)
  expect_gt(sum(p$captured), 0L)
  out <- capture.output(print(g))
  expect_match(out[2L], "Black: +GNU Go")
  expect_match(out[7L], "Tree: +[0-9]+ nodes, 1 variation$")
  expect_equal(main_line(g)[1:3], 1:3)
})

test_that("every corpus record is read and its values split", {
  games <- read_corpus()
  # The files that fail are those that cannot be read alone.
  failures <- attr(games, "failures")
  expect_identical(sort(unique(failures$file)),
                   setdiff(corpus_files(), readable_corpus_files()))
  expect_true(all(failures$kind == "read"))
  ids <- unlist(lapply(games, function(g) g$properties$id))
  expect_true(all(grepl("^[A-Z]+$", ids)))
  # Values counted by the standard escape rule, independently of the split
  # (an escaped character may be a line break).
  counted <- vapply(games, function(g) {
    sum(lengths(regmatches(g$nodes, gregexpr("(?s)\\[(?:[^]\\\\]|\\\\.)*\\]",
                                             g$nodes, perl = TRUE,
                                             useBytes = TRUE))))
  }, 0)
  split <- vapply(games, function(g) nrow(g$properties), 0)
  expect_equal(split, counted)
})
