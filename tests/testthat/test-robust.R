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

test_that("game objects edited into nonsense are refused with a clear error", {
  g <- read_sgf(text = "(;SZ[9]AB[aa];B[bb](;W[cc];B[dd])(;W[ee]))")
  edits <- list(
    function(g) { g$parent <- "x"; g },
    function(g) { g$parent <- g$parent[-1L]; g },
    function(g) { g$parent[3L] <- 7L; g },
    function(g) { g$parent[2L] <- NA; g },
    function(g) { g$children[[1L]] <- c(2L, 2L); g },
    function(g) { g$children[[2L]] <- 1L; g },
    function(g) { g$children[[4L]] <- 99L; g },
    function(g) { g$children <- NULL; g },
    function(g) { g$children[[3L]] <- "a"; g },
    function(g) { g$properties$node[1L] <- 42L; g },
    function(g) { g$properties$node[2L] <- NA; g },
    function(g) { g$properties$id <- NULL; g },
    function(g) { g$properties$value[3L] <- NA; g },
    function(g) { g$properties$value <- as.factor(g$properties$value); g },
    function(g) { g$properties <- g$properties[0, ]; g },
    function(g) { g$properties$value[g$properties$id == "SZ"] <- "0"; g },
    function(g) { g$parent <- c(0L, 1L, 2L, 3L, 3L); g$children <- list(2L, 3L, 4:5, integer(), integer()); g },
    function(g) { g$parent <- c(0L, 3L, 2L, 2L, 2L); g })
  for (edit in edits) {
    bad <- edit(g)
    for (f in list(position, replay, moves, boards, main_line, sgf_stones)) {
      expect_true(outcome_of(function() f(bad)) %in% c("value", "ishikor_error"))
    }
    info <- suppressWarnings(game_info(bad))
    expect_equal(nrow(info), 1L)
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
