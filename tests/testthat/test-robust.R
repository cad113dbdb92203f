# No input makes the reading path crash: mutated records, random bytes and
# game objects edited into nonsense give a value or a classed error (the
# sanitizer run of the suite checks the memory side of the same calls).

# Calls f and returns "value", or the class of the error it raised.
outcome_of <- function(f) {
  tryCatch({
    suppressWarnings(f())
    "value"
  }, error = function(e) {
    if (inherits(e, "ishikor_error")) "ishikor_error" else class(e)[1L]
  })
}

mutate_text <- function(text) {
  bytes <- charToRaw(text)
  for (k in seq_len(sample(1:6, 1L))) {
    at <- sample.int(length(bytes) + 1L, 1L)
    piece <- switch(sample(1:5, 1L),
                    as.raw(sample(1:255, sample(1:4, 1L), replace = TRUE)),
                    charToRaw(sample(c("(", ")", "[", "]", "\\", ";", "B[", "AB[aa:", "SZ[",
                                       "CA[GB2312]", "CA[UTF-16]", ":", "\xef\xbb\xbf"), 1L)),
                    raw(0),
                    charToRaw("(;B[zz];W[tt];AE[aa:ss])"),
                    as.raw(c(0x95, 0x5c, 0x5d)))
    bytes <- append(bytes[-at], piece, after = max(0L, at - 1L))
  }
  bytes <- bytes[bytes != as.raw(0L)]
  rawToChar(bytes)
}

test_that("mutated and random records are read or refused, never crash", {
  set.seed(20261222)
  base <- c(read_text(demo_path()),
            "(;SZ[5]AB[aa:bb]AW[cc];B[dd](;W[ee];B[])(;W[aa]C[a\\\\]b]))",
            "(;FF[4]CA[Shift_JIS]PB[\x95\x5c];B[aa];W[bb])")
  kinds <- character()
  for (i in seq_len(300L)) {
    text <- mutate_text(sample(base, 1L))
    Encoding(text) <- "bytes"
    got <- tryCatch(suppressWarnings(read_sgf(text = text)), error = function(e) e)
    if (inherits(got, "error")) {
      expect_s3_class(got, "ishikor_error")
      next
    }
    games <- if (inherits(got, "ishikor_game")) list(got) else unclass(got)
    for (g in games) {
      expect_true(all(validUTF8(c(g$nodes, g$properties$value, g$properties$id))))
      kinds <- c(kinds,
                 outcome_of(function() position(g)),
                 outcome_of(function() replay(g)),
                 outcome_of(function() moves(g, variations = TRUE)),
                 outcome_of(function() boards(g)),
                 outcome_of(function() game_info(g)),
                 outcome_of(function() sgf_stones(g)),
                 outcome_of(function() capture.output(print(g))))
    }
  }
  expect_true(all(kinds %in% c("value", "ishikor_error")))
  expect_true(all(c("value", "ishikor_error") %in% kinds))
})

# Game objects edited into nonsense, each with what the writer says of it
# (class ishikor_write_error) and the readers (class ishikor_bad_record): one
# reader checks them all, so the words are the same, `write`, contained in
# the message (fixed); NA for a value. `read` is what the readers say where
# the writer takes the game (a board size only a replay needs); a reader
# named in the case says what is given there.
broken_objects <- list(
  list(what = "parent is text", edit = function(g) { g$parent <- "x"; g },
       write = "'parent' is not a vector of node numbers"),
  list(what = "parent one short", edit = function(g) { g$parent <- g$parent[-1L]; g },
       write = "'children' has 5 elements, but 'parent' has 4 nodes"),
  list(what = "parent beyond the nodes", edit = function(g) { g$parent[3L] <- 7L; g },
       write = "children[[2]] lists node 3, but parent[3] is 7"),
  list(what = "parent NA", edit = function(g) { g$parent[2L] <- NA; g },
       write = "children[[1]] lists node 2, but parent[2] is NA"),
  list(what = "a child twice", edit = function(g) { g$children[[1L]] <- c(2L, 2L); g },
       write = "children[[1]] lists node 2 twice"),
  list(what = "the root as a child", edit = function(g) { g$children[[2L]] <- 1L; g },
       write = "children[[2]] lists node 1, but parent[1] is 0"),
  list(what = "a child beyond the nodes", edit = function(g) { g$children[[4L]] <- 99L; g },
       write = "children[[4]] names node 99, but the game has 5 nodes"),
  list(what = "no children", edit = function(g) { g$children <- NULL; g },
       write = "'children' is not a list"),
  list(what = "children as text", edit = function(g) { g$children[[3L]] <- "a"; g },
       write = "children[[3]] is not a vector of node numbers"),
  list(what = "a row of no node", edit = function(g) { g$properties$node[1L] <- 42L; g },
       write = "row 1 of properties names node 42, but the game has 5 nodes"),
  list(what = "a row of node NA", edit = function(g) { g$properties$node[2L] <- NA; g },
       write = "row 2 of properties has no node (NA)"),
  list(what = "no ids", edit = function(g) { g$properties$id <- NULL; g },
       write = "'properties' has no column 'id'"),
  list(what = "a value NA", edit = function(g) { g$properties$value[3L] <- NA; g },
       write = "row 3 of properties has value NA"),
  list(what = "values as a factor", edit = function(g) {
         g$properties$value <- as.factor(g$properties$value); g },
       write = "column 'value' of properties must be character, not factor"),
  list(what = "a child whose parent is another", edit = function(g) {
         g$parent <- c(0L, 3L, 2L, 2L, 2L); g },
       write = "children[[1]] lists node 2, but parent[2] is 3"),
  # Not broken: readers and writer take them.
  list(what = "no properties", edit = function(g) { g$properties <- g$properties[0, ]; g },
       write = NA),
  list(what = "another tree of the same nodes", edit = function(g) {
         g$parent <- c(0L, 1L, 2L, 3L, 3L)
         g$children <- list(2L, 3L, 4:5, integer(), integer()); g },
       write = NA),
  # A board size the readers refuse: the writer refuses it too, and
  # main_line() needs no board.
  list(what = "board size 0", edit = function(g) {
         g$properties$value[g$properties$id == "SZ"] <- "0"; g },
       write = "row 1 of properties (SZ at node 1) holds board size SZ[0], not a number of lines",
       read = "board size SZ[0] is not a number of lines from 1 to 52",
       main_line = NA,
       board_size = "board size SZ[0] is not a number of lines from 1 to 52"))

# The readers of a game, each as a function of the game that raises the
# game's failure as an error (game_info() gives a row of NA and a warning).
game_readers <- list(
  position = position, moves = moves, boards = boards, main_line = main_line,
  replay = replay, sgf_stones = sgf_stones, board_size = board_size,
  game_info = function(g) {
    info <- withCallingHandlers(game_info(g), ishikor_failure_warning = function(w) {
      invokeRestart("muffleWarning")
    })
    failures <- attr(info, "failures")
    if (nrow(failures)) {
      expect_equal(nrow(info), 1L)
      expect_true(all(is.na(info$size) & is.na(info$nodes)))
      stop_like <- structure(class = c("ishikor_bad_record", "ishikor_error", "error", "condition"),
                             list(message = failures$message, call = NULL))
      stop(stop_like)
    }
    info
  })

# "value", or the error's classes and message.
outcome_with_message <- function(f, g) {
  tryCatch({ f(g); list(value = TRUE) }, error = function(e) {
    list(class = class(e), message = conditionMessage(e))
  })
}

expect_outcome <- function(got, class, message, info) {
  if (is.na(message)) {
    expect_true(isTRUE(got$value), info = paste(info, "gave", got$message))
    return(invisible())
  }
  expect_null(got$value, info = info)
  expect_true(all(c(class, "ishikor_error") %in% got$class),
              info = paste(info, "gave the classes", paste(got$class, collapse = ", ")))
  expect_true(grepl(message, got$message, fixed = TRUE),
              info = paste0(info, " gave '", got$message, "', not '", message, "'"))
}

test_that("game objects edited into nonsense: the class and message of each, by every function", {
  g <- read_sgf(text = "(;SZ[9]AB[aa];B[bb](;W[cc];B[dd])(;W[ee]))")
  for (case in broken_objects) {
    bad <- case$edit(g)
    expect_outcome(outcome_with_message(write_sgf, bad), "ishikor_write_error", case$write,
                   paste("write_sgf:", case$what))
    read <- if (!is.null(case$read)) case$read else case$write
    for (name in names(game_readers)) {
      want <- if (name %in% names(case)) case[[name]] else read
      expect_outcome(outcome_with_message(game_readers[[name]], bad), "ishikor_bad_record", want,
                     paste0(name, ": ", case$what))
    }
  }
  # In a collection, a broken game is one failure among good games.
  games <- read_sgf(text = c("(;B[aa])", "(;B[bb])", "(;B[cc])"))
  broken <- unclass(games)
  broken[[2L]]$children <- list(5L)
  expect_warning(m <- moves(structure(broken, class = "ishikor_collection")),
                 "game 2: children[[1]] names node 5, but the game has 1 node",
                 fixed = TRUE)
  expect_equal(as.character(m$point), c("A19", "C17"))
})
