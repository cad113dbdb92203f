# Printing and plotting of games, collections and positions.

# Text from pieces: character pieces as UTF-8, raw pieces as they are (bytes
# that are not UTF-8).
text_bytes <- function(...) {
  pieces <- lapply(list(...), function(p) {
    if (is.raw(p)) p else charToRaw(enc2utf8(p))
  })
  rawToChar(unlist(pieces))
}

# A record whose strings hold what a console or a device cannot take as it
# is: a byte that is not UTF-8, control characters, a very long name, right
# to left text behind a direction override, CJK and an emoji.
rtl_cjk <- "\u0627\u0644\u0639\u0631\u0628\u064a\u0629 \u202e\U0001F600 \u56f2\u7881"
nasty_sgf <- text_bytes(
  "(;SZ[9]PB[Jos", as.raw(0xe9), "\n\033[31m\t\001", strrep("long", 2500),
  "]PW[", rtl_cjk, "]BR[3d]RE[W+R", as.raw(0xff), "];B[ee];W[])")
nasty_black <- paste0("Jos\ufffd\\n\\x1b[31m\\t\\x01",
                      substr(strrep("long", 10L), 1L, 39L), "\u2026")
nasty_white <- "\u0627\u0644\u0639\u0631\u0628\u064a\u0629 \\u202e\U0001F600 \u56f2\u7881"

# What a print wrote, checked for what would garble a console: bytes that
# are not UTF-8, control characters other than the line breaks, direction
# overrides, lines wider than `width` columns.
expect_clean_console <- function(out, width = 80L) {
  expect_true(validUTF8(out))
  Encoding(out) <- "UTF-8"
  code <- utf8ToInt(out)
  expect_false(any((code < 32L & code != 10L) | (code >= 127L & code < 160L) |
                     code %in% c(0x202AL:0x202EL, 0x2066L:0x2069L)))
  expect_lte(max(nchar(strsplit(out, "\n")[[1L]], type = "width")), width)
}

test_that("display_text makes any string safe to show", {
  latin1 <- "Jos\xe9"
  Encoding(latin1) <- "latin1"
  bytes <- text_bytes("Jos", as.raw(0xe9))
  Encoding(bytes) <- "bytes"
  cases <- list(
    list("plain", "plain"),
    list(NA, NA_character_),
    list("", ""),
    list(text_bytes("Jos", as.raw(0xe9)), "Jos\ufffd"),
    list(bytes, "Jos\ufffd"),
    list(latin1, "Jos\u00e9"),
    # A character cut short, a surrogate, a code point past U+10FFFF.
    list(text_bytes("a", as.raw(c(0xe5, 0x9b)), "b"), "a\ufffd\ufffdb"),
    list(text_bytes(as.raw(c(0xed, 0xa0, 0x80))), strrep("\ufffd", 3L)),
    list(text_bytes(as.raw(c(0xf4, 0x90, 0x80, 0x80))), strrep("\ufffd", 4L)),
    list("a\nb\tc\rd\001e\033[0m\177", "a\\nb\\tc\\rd\\x01e\\x1b[0m\\x7f"),
    list("\u0085x\u202ey\u2066z\u2028", "\\u0085x\\u202ey\\u2066z\\u2028"),
    list(rtl_cjk, nasty_white))
  for (case in cases) {
    out <- display_text(case[[1L]])
    expect_identical(out, case[[2L]])
    if (!is.na(out)) expect_true(validUTF8(out))
  }
  skip_if_not(l10n_info()[["UTF-8"]], "the ellipsis is ... outside UTF-8")
  long <- list(
    list(strrep("x", 10000L), paste0(strrep("x", 59L), "\u2026")),
    # Wide characters count two columns, combining marks count as characters.
    list(strrep("\u4e2d", 100L), paste0(strrep("\u4e2d", 29L), "\u2026")),
    list(paste0("a", strrep("\u0301", 500L)),
         paste0("a", strrep("\u0301", 58L), "\u2026")),
    # An escape is never cut in two.
    list(paste0(strrep("x", 58L), "\n", "y"), paste0(strrep("x", 58L), "\u2026")))
  for (case in long) expect_identical(display_text(case[[1L]]), case[[2L]])
  path <- paste0("games/", strrep("d", 100L), "/file.sgf")
  expect_identical(display_text(path, 20L, keep = "end"),
                   paste0("\u2026", strrep("d", 10L), "/file.sgf"))
  expect_identical(display_text(c("a", NA, "b"), 10L), c("a", NA, "b"))
  expect_identical(display_text(character()), character())
})

test_that("games, positions and collections print any string safely", {
  skip_if_not(l10n_info()[["UTF-8"]], "the expected output is UTF-8")
  g <- suppressWarnings(read_sgf(text = nasty_sgf), classes = "ishikor_encoding_warning")
  out <- console_and_error(print(g))
  expect_null(out$error)
  expect_clean_console(out$output)
  lines <- capture.output(print(g))
  expect_equal(lines[2:5], c(
    paste0("  Black:      ", nasty_black, " (3d)"),
    paste0("  White:      ", nasty_white),
    "  Board:      9 x 9",
    "  Result:     W+R\ufffd"))
  p <- position(g)
  out <- console_and_error(print(p))
  expect_null(out$error)
  expect_clean_console(out$output, 200L)
  expect_equal(capture.output(print(p))[1:2], c(
    "Position at node 3, move 2 (white pass); captured: 0 black, 0 white",
    paste0("Black: ", nasty_black, ", White: ", nasty_white,
           "; result: W+R\ufffd")))
  both <- suppressWarnings(read_sgf(text = c(nasty_sgf, nasty_sgf)),
                           classes = "ishikor_encoding_warning")
  out <- console_and_error(print(both))
  expect_null(out$error)
  expect_clean_console(out$output, 120L)
  # Reading already made every string valid UTF-8 (bad bytes are U+FFFD).
  expect_true(validUTF8(as.character(game_info(g)$black)))
  expect_true(validUTF8(p$players[["black"]]))
})

test_that("the collection table keeps its columns straight with wide text", {
  skip_if_not(l10n_info()[["UTF-8"]], "the expected output is UTF-8")
  games <- read_sgf(text = c("(;PB[\u674e\u660c\u9550]PW[Cho]RE[B+R];B[aa])",
                             "(;PB[Lee]PW[\u66fa\u85b0\u927a])"))
  expect_equal(capture.output(print(games)), c(
    "SGF collection: 2 games",
    "file  game  black   white   size  moves  result",
    "text     1  \u674e\u660c\u9550  Cho       19      1  B+R",
    "text     2  Lee     \u66fa\u85b0\u927a    19      0  ?"))
})

test_that("a failed file of a collection prints with its name made safe", {
  dir <- tempfile()
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  bad <- file.path(dir, "bad\nname.sgf")
  writeLines("no record here", bad)
  expect_warning(games <- read_sgf(c(demo_path(), bad)))
  out <- console_and_error(print(games))
  expect_null(out$error)
  expect_clean_console(out$output, 160L)
  expect_match(out$output, "bad\\nname.sgf: no game tree found", fixed = TRUE)
})

test_that("the summary prints when facts of the game are unknown", {
  info <- game_info(read_sgf(text = "(;SZ[9]PB[a]KM[6.5];B[aa])"))
  expect_equal(summary_lines(info), c(
    "SGF game (text)",
    "  Black:      a",
    "  White:      ?",
    "  Board:      9 x 9, komi 6.5",
    "  Result:     ?",
    "  Main line:  1 move, 0 setup stones",
    "  Tree:       2 nodes, 0 variations"))
  # A record that cannot be replayed (SZ[19:13]) has no size, moves or
  # setup stones; none of the facts needs to be known.
  unknown <- setdiff(names(info), "file")
  info[unknown] <- lapply(info[unknown], function(v) v[NA_integer_])
  expect_equal(summary_lines(info), c(
    "SGF game (text)",
    "  Black:      ?",
    "  White:      ?",
    "  Board:      ?",
    "  Result:     ?",
    "  Main line:  ? moves, ? setup stones",
    "  Tree:       ? nodes, ? variations"))
})

test_that("a position prints as a board with labels, hoshi and last move", {
  p <- position(read_sgf(text = "(;SZ[9]AB[cc];W[ic];B[ee])"))
  expect_equal(capture.output(print(p)), c(
    "Position at node 3, move 2 (black E5); captured: 0 black, 0 white",
    "",
    "    A B C D E F G H J",
    " 9  . . . . . . . . .  9",
    " 8  . . . . . . . . .  8",
    " 7  . . X . . . + . O  7",
    " 6  . . . . . . . . .  6",
    " 5  . . . .(X). . . .  5",
    " 4  . . . . . . . . .  4",
    " 3  . . + . . . + . .  3",
    " 2  . . . . . . . . .  2",
    " 1  . . . . . . . . .  1",
    "    A B C D E F G H J"))
  expect_equal(nrow(hoshi_points(19L)), 9L)
  expect_equal(nrow(hoshi_points(13L)), 5L)
  expect_equal(nrow(hoshi_points(5L)), 0L)
  named <- position(read_sgf(text = "(;SZ[9]PW[Cho]RE[W+R];B[ee])"))
  expect_equal(capture.output(print(named))[2L],
               "Black: ?, White: Cho; result: W+R")
})

test_that("the last move on an edge column keeps a space beside the label", {
  cases <- list(list("(;SZ[9];B[ia])", 4L, " 9  . . . . . . . .(X) 9"),
                list("(;SZ[9];B[aa])", 4L, " 9 (X). . . . . . . .  9"),
                list("(;SZ[9];B[ai])", 12L, " 1 (X). . . . . . . .  1"))
  for (case in cases) {
    p <- position(read_sgf(text = case[[1L]]))
    expect_equal(capture.output(print(p))[case[[2L]]], case[[3L]])
  }
  # On any board the points stand under the column letters, and one space
  # separates each row label from the board.
  for (size in c(2L, 9L, 19L, 52L)) {
    for (corner in unique(c(1L, size))) {
      point <- column_labels(52L)[corner]
      p <- position(read_sgf(text = sprintf("(;SZ[%d];B[%s%s])", size, point,
                                            point)))
      lines <- board_lines(p)
      at <- gregexpr("[A-Za-z]", lines[1L])[[1L]]
      rows <- lines[2:(size + 1L)]
      cells <- vapply(at, function(k) substr(rows, k, k), character(size))
      expect_true(all(cells %in% c(".", "+", "X", "O")))
      expect_true(all(grepl("^ ?[0-9]+ [ (]", rows)))
      expect_true(all(grepl("[ )] [0-9]+$", rows)))
      expect_equal(lines[size + 2L], lines[1L])
    }
  }
})

# Plots `p` on the cairo PNG device and reads the picture back. `colour(ux,
# uy)` gives the colours (a matrix, one row per point) at user coordinates,
# as the plot leaves them: column x at x, row y at size + 1 - y (white
# outside the picture).
plotted <- function(p, width = 480L, ..., draw = plot) {
  skip_if_not_installed("png")
  skip_if_not(capabilities("cairo"), "R has no cairo")
  f <- tempfile(fileext = ".png")
  grDevices::png(f, width = width, height = width, type = "cairo")
  dev <- grDevices::dev.cur()
  on.exit({
    if (dev %in% grDevices::dev.list()) grDevices::dev.off(dev)
    unlink(f)
  })
  draw(p, ...)
  gx <- graphics::grconvertX(0:1, "user", "device")
  gy <- graphics::grconvertY(0:1, "user", "device")
  # The height in pixels the device's font gives a digit at cex 1.
  digit <- abs(diff(graphics::grconvertY(c(0, graphics::strheight("0")),
                                         "user", "device")))
  grDevices::dev.off(dev)
  img <- png::readPNG(f)
  colour <- function(ux, uy) {
    at <- cbind(floor(gy[1L] + uy * (gy[2L] - gy[1L])) + 1,
                floor(gx[1L] + ux * (gx[2L] - gx[1L])) + 1)
    inside <- at[, 1L] >= 1 & at[, 1L] <= dim(img)[1L] &
      at[, 2L] >= 1 & at[, 2L] <= dim(img)[2L]
    rgb <- matrix(1, nrow(at), 3L)
    for (k in 1:3) rgb[inside, k] <- img[cbind(at[inside, , drop = FALSE], k)]
    rgb
  }
  size <- if (inherits(p, "ishikor_game")) board_size(p) else
    if (is.data.frame(p)) list(..., size = 19L)$size else p$size
  list(colour = colour, unit = gx[2L] - gx[1L], size = size, digit = digit)
}

brightness <- function(rgb) rowMeans(rgb)

# Colours on a ring of radius r around SGF point (x, y).
ring <- function(pic, x, y, r) {
  angle <- seq(0, 2 * pi, length.out = 49L)[-49L]
  pic$colour(x + r * cos(angle), pic$size + 1 - y + r * sin(angle))
}

at_point <- function(pic, x, y, dx = 0, dy = 0) {
  pic$colour(x + dx, pic$size + 1 - y + dy)
}

test_that("the plot shows stones, empty points and the last move", {
  wood <- c(220, 179, 92) / 255
  p <- position(read_sgf(text = "(;SZ[9];B[cc];W[gg];B[ee])"))
  for (width in c(480L, 1200L)) {
    pic <- plotted(p, width)
    expect_lt(brightness(at_point(pic, 3, 3)), 0.1)
    expect_gt(brightness(at_point(pic, 7, 7)), 0.9)
    # Away from the lines, an empty point shows the wood.
    expect_equal(as.vector(at_point(pic, 2, 8, 0.3, 0.3)), wood, tolerance = 0.02)
    # The last move, black E5, has a white ring; the other black stone none.
    expect_gt(max(brightness(ring(pic, 5, 5, 0.22))), 0.7)
    expect_lt(max(brightness(ring(pic, 3, 3, 0.22))), 0.2)
  }
  # With move numbers the last stone is ringed in red.
  pic <- plotted(p, numbers = TRUE)
  red <- ring(pic, 5, 5, 0.47)
  expect_true(any(red[, 1L] > 0.8 & red[, 2L] < 0.3 & red[, 3L] < 0.3))
  # After a pass no stone is marked.
  pass <- plotted(position(read_sgf(text = "(;SZ[9];B[cc];W[])")))
  expect_lt(max(brightness(ring(pass, 3, 3, 0.22))), 0.2)
})

test_that("coordinate labels neither overlap nor vanish", {
  cases <- list(list(size = 9L, width = 480L), list(size = 19L, width = 480L),
                list(size = 19L, width = 1200L), list(size = 37L, width = 480L),
                list(size = 37L, width = 1200L))
  for (case in cases) {
    size <- case$size
    p <- position(read_sgf(text = sprintf("(;SZ[%d])", size)))
    pic <- plotted(p, case$width)
    # The bands outside the wood where the labels below (one line high)
    # and left (two digits wide) stand, sampled every quarter pixel.
    step <- 0.25 / pic$unit
    inner <- 1 - board_pad - label_gap / 2
    below <- seq(inner - label_gap / 2 - 0.8, inner, by = step)
    left <- seq(inner - label_gap / 2 - 1.2, inner, by = step)
    dark <- function(ux, uy) brightness(pic$colour(ux, uy)) < 0.8
    for (k in seq_len(size)) {
      across <- seq(k - 0.45, k + 0.45, by = step)
      expect_true(any(outer(across, below, dark)),
                  label = sprintf("column label %d of %d", k, size))
      expect_true(any(outer(left, across, dark)),
                  label = sprintf("row label %d of %d", k, size))
      if (k < size) {
        expect_false(any(dark(k + 0.5, below)), label = sprintf(
          "ink between columns %d and %d of %d", k, k + 1L, size))
        expect_false(any(dark(left, k + 0.5)), label = sprintf(
          "ink between rows %d and %d of %d", k, k + 1L, size))
      }
    }
    # The height of the ink of a row label, in pixels, against the height
    # the labels are given: label_height line spacings, capped at
    # label_cex_max digits of the device's font. The ink of a font's digits
    # stands within a few tenths of the height the device reports for them,
    # and its edges are cut by the sampling and the threshold: half to one
    # and a half times the wanted height holds for any font, while labels
    # at a fixed text size fail on the small or the large boards.
    ink <- outer(left, seq(size - 0.45, size + 0.45, by = step), dark)
    rows <- which(colSums(ink) > 0)
    wanted <- min(label_height * pic$unit, label_cex_max * pic$digit)
    measured <- (max(rows) - min(rows) + 1) * step * pic$unit
    expect_gte(measured, 0.5 * wanted, label = sprintf(
      "label height at %d lines, %d pixels", size, case$width))
    expect_lte(measured, 1.5 * wanted, label = sprintf(
      "label height at %d lines, %d pixels", size, case$width))
  }
})

test_that("the lines under the plotted board tell the last move, captures and result", {
  notes <- function(sgf) {
    p <- position(read_sgf(text = sgf))
    plot_notes(p, position_strings(p, 30L)$result)
  }
  cases <- list(
    list("(;SZ[9])", "no move yet; captured: 0 black, 0 white"),
    list("(;SZ[9];B[ee])", "move 1: black E5; captured: 0 black, 0 white"),
    list("(;SZ[9]RE[W+R];B[ee];W[])",
         c("move 2: white passes; captured: 0 black, 0 white", "result: W+R")),
    list("(;SZ[5]AB[ab][bb]AW[ba];B[ca];W[ee];B[aa])",
         "move 3: black A5; captured: 0 black, 1 white"))
  for (case in cases) expect_equal(notes(case[[1L]]), case[[2L]])
})

test_that("games with any string in their names plot on the cairo device", {
  g <- suppressWarnings(read_sgf(text = nasty_sgf), classes = "ishikor_encoding_warning")
  pic <- plotted(g)
  expect_lt(brightness(at_point(pic, 5, 5)), 0.1)
  expect_silent(plotted(position(g), main = game_info(g)$black))
  expect_silent(plotted(position(g), main = nasty_sgf, numbers = TRUE))
})

test_that("positions and games plot with base graphics", {
  g <- read_sgf(demo_path())
  f <- tempfile(fileext = ".pdf")
  on.exit(unlink(f))
  grDevices::pdf(f)
  mar <- graphics::par("mar")
  expect_silent(plot(position(g, move = 20), numbers = TRUE))
  expect_silent(plot(g))
  expect_silent(plot(position(read_sgf(text = "(;SZ[19])")), main = "empty"))
  # The margins are restored; the user coordinates stay those of the board.
  expect_equal(graphics::par("mar"), mar)
  grDevices::dev.off()
  expect_gt(file.size(f), 1000)
})

test_that("plot draws the markup of the node when asked", {
  wood <- c(220, 179, 92) / 255
  sgf <- paste0("(;SZ[9];B[cc];W[gg];B[ii]CR[dd]MA[de]SQ[gg]TR[cc]LB[ef:A]",
                "SL[hh]DD[aa:bb];W[ai])")
  p <- position(read_sgf(text = sgf), node = 4)
  expect_equal(p$markup$type, c("CR", "MA", "SQ", "TR", "LB", "SL", rep("DD", 4L)))
  expect_equal(p$markup$label[5L], "A")
  bare <- plotted(p)
  pic <- plotted(p, markup = TRUE)
  dark <- function(rgb) brightness(rgb) < 0.35
  # A circle on an empty point, a cross beside it: dark where the plain
  # board shows wood.
  expect_gt(mean(dark(ring(pic, 4, 4, 0.25))), 0.6)
  expect_lt(mean(dark(ring(bare, 4, 4, 0.25))), 0.2)
  expect_true(dark(at_point(pic, 4, 5, 0.15, 0.15)))
  expect_false(dark(at_point(bare, 4, 5, 0.15, 0.15)))
  # Marks on stones stand out from them: dark on white, white on black.
  expect_true(dark(at_point(pic, 7, 7, 0.22, 0)))
  expect_false(dark(at_point(bare, 7, 7, 0.22, 0)))
  expect_gt(brightness(at_point(pic, 3, 3, 0, -0.15)), 0.8)
  expect_lt(brightness(at_point(bare, 3, 3, 0, -0.15)), 0.2)
  # A label hides the grid around it and is written in the middle.
  expect_equal(as.vector(at_point(pic, 5, 6, 0.36, 0)), wood, tolerance = 0.05)
  expect_true(dark(at_point(bare, 5, 6, 0.36, 0)))
  near <- expand.grid(dx = seq(-0.15, 0.15, by = 0.03), dy = seq(-0.15, 0.15, by = 0.03))
  expect_true(any(dark(at_point(pic, 5, 6, near$dx, near$dy))))
  # Selected points are tinted blue, dimmed ones darkened.
  sel <- at_point(pic, 8, 8, 0.3, 0.3)
  expect_gt(sel[3L] - sel[1L], 0.1)
  expect_lt(brightness(at_point(pic, 1, 2, 0.3, 0.3)),
            brightness(at_point(bare, 1, 2, 0.3, 0.3)) - 0.15)
  # The markup of another node is not drawn.
  other <- plotted(position(read_sgf(text = sgf)), markup = TRUE)
  expect_lt(mean(dark(ring(other, 4, 4, 0.25))), 0.2)
})

test_that("markup off the board or that is no point is left out with a warning", {
  cases <- list(list("TR[jj]", 1L, "TR[jj]"), list("LB[ee]", 1L, "LB[ee]"),
                list("CR[e]", 1L, "CR[e]"), list("SQ[aa:jj]", 19L, "SQ[aa:jj]"),
                list("MA[tt]CR[ee]", 1L, "MA[tt]"))
  for (case in cases) {
    p <- position(read_sgf(text = sprintf("(;SZ[9]%s)", case[[1L]])))
    expect_warning(marks <- shown_markup(p), sprintf("node 1: %d mark", case[[2L]]),
                   class = "ishikor_markup_warning")
    expect_match(conditionMessage(tryCatch(shown_markup(p), warning = identity)),
                 case[[3L]], fixed = TRUE)
    expect_true(all(marks$x <= 9L & marks$y <= 9L))
  }
  # Lines past 26 are written in upper case; DD[] only clears.
  big <- position(read_sgf(text = "(;SZ[40]TR[AB]DD[]SQ[zA:AB])"))
  expect_equal(big$markup[, c("x", "y", "type")], data.frame(
    x = c(27L, 26L, 26L, 27L, 27L), y = c(28L, 27L, 28L, 27L, 28L),
    type = c("TR", rep("SQ", 4L)), stringsAsFactors = FALSE))
  expect_silent(plotted(big, markup = TRUE))
})

test_that("a position's markup is the model's: labels, rectangles, values that are no points", {
  # One game of two nodes, its properties given as they stand.
  game_of <- function(node, id, value) {
    structure(list(nodes = c("", ""), parent = c(0L, 1L), children = list(2L, integer()),
                   properties = data.frame(node = node, id = id, value = value,
                                           stringsAsFactors = FALSE),
                   file = NA_character_, game = 1L), class = "ishikor_game")
  }
  tricky <- c("aa", "AB", "ca:ac", "zA:AB", "Za:aZ", "aa:aa", "aa:", "a", "aaa", "aa\n",
              "aa:b\nc", "\u00e9a:x", "ab:\u4e2d\u00e9", "ab:cd:ef", ":aa", "", "a1", "bb:ZZ")
  tricky <- vapply(tricky, function(v) eval(parse(text = paste0('"', v, '"'))), "")
  ids <- c("LB", "TR", "SQ", "CR", "MA", "SL", "DD", "C")
  check <- function(g) {
    for (node in 1:2) {
      expect_identical(position(g, node = node)$markup, model_markup(g$properties, node))
    }
  }
  for (id in ids) check(game_of(rep(2L, length(tricky)), id, tricky))
  set.seed(29)
  for (i in 1:200) {
    k <- sample(0:8, 1L)
    check(game_of(sample(1:2, k, TRUE), sample(ids, k, TRUE), sample(tricky, k, TRUE)))
  }
  # An empty DD gives no row; a node without markup a table of no rows.
  none <- position(read_sgf(text = "(;DD[]C[x];B[aa])"), node = 1)$markup
  expect_identical(none, model_markup(data.frame(node = 1L, id = "DD", value = ""), 1L))
  expect_identical(names(none), c("x", "y", "type", "label", "value"))
})

test_that("plot of a game shows the position at a move or node", {
  g <- read_sgf(text = "(;SZ[9];B[cc];W[gg](;B[ee])(;B[ce]))")
  first <- plotted(g, move = 1)
  expect_lt(brightness(at_point(first, 3, 3)), 0.1)
  expect_equal(as.vector(at_point(first, 7, 7, 0.3, 0.3)), c(220, 179, 92) / 255,
               tolerance = 0.02)
  variation <- plotted(g, node = 5)
  expect_lt(brightness(at_point(variation, 3, 5)), 0.1)
  expect_gt(brightness(at_point(variation, 5, 5, 0.3, 0.3)), 0.5)
})

test_that("plot_points maps counts and shares per point with a legend", {
  palette <- points_palette()
  moves <- data.frame(x = c(3, 5, 5, 5, 5, 0), y = c(3, 5, 5, 5, 5, 0))
  pic <- plotted(moves, size = 9L, draw = plot_points)
  expect_equal(as.vector(at_point(pic, 5, 5, 0.3, 0.3)),
               as.vector(grDevices::col2rgb(palette[64L])) / 255, tolerance = 0.02)
  expect_equal(as.vector(at_point(pic, 3, 3, 0.3, 0.3)),
               as.vector(grDevices::col2rgb(palette[16L])) / 255, tolerance = 0.02)
  expect_equal(as.vector(at_point(pic, 7, 7, 0.3, 0.3)), c(220, 179, 92) / 255,
               tolerance = 0.02)
  # The legend beside the board runs from the lightest colour at the bottom
  # row to the darkest at the top.
  beside <- seq(9 + 1, 9 + 5, by = 0.05)
  near <- function(rgb, colour) {
    rowSums(abs(rgb - rep(as.vector(grDevices::col2rgb(colour)) / 255, each = nrow(rgb)))) < 0.06
  }
  expect_true(any(near(pic$colour(beside, 9 - 0.1), palette[64L])))
  expect_true(any(near(pic$colour(beside, 1 + 0.1), palette[1L])))
  expect_false(any(near(pic$colour(beside, 1 + 0.1), palette[64L])))
  # Counts and shares come back per point; passes are left out.
  f <- tempfile(fileext = ".pdf")
  on.exit(unlink(f))
  grDevices::pdf(f)
  value <- plot_points(moves, size = 9L, share = TRUE)
  expect_equal(value[5L, 5L], 0.8)
  expect_equal(sum(value), 1)
  # Folding gathers the eight images of a point on one eighth of the board.
  images <- data.frame(x = c(3, 4, 17, 16, 3, 4, 17, 16), y = c(4, 3, 4, 3, 16, 17, 16, 17))
  folded <- plot_points(images, fold = TRUE)
  expect_equal(folded[4L, 3L], 8L)
  expect_equal(sum(folded), 8L)
  expect_equal(sum(plot_points(images) > 0), 8L)
  grDevices::dev.off()
  greyed <- plotted(images, draw = plot_points, fold = TRUE)
  expect_lt(brightness(at_point(greyed, 15, 15, 0.3, 0.3)), 0.6)
  expect_equal(as.vector(at_point(greyed, 2, 8, 0.3, 0.3)), c(220, 179, 92) / 255,
               tolerance = 0.02)
})

test_that("plot_points refuses tables that hold no points of the board", {
  cases <- list(list(data.frame(col = 1, row = 1), "columns 'x' and 'y'"),
                list(list(x = 1, y = 1), "columns 'x' and 'y'"),
                list(data.frame(x = c(1, 20), y = c(1, 1)), "row 2 is \\(20, 1\\)"),
                list(data.frame(x = c(1, NA), y = c(1, 2)), "row 2 is \\(NA, 2\\)"),
                list(data.frame(x = 1.5, y = 1), "row 1"),
                list(data.frame(x = "a", y = "b"), "must be numbers"))
  for (case in cases) {
    expect_error(plot_points(case[[1L]]), case[[2L]], class = "ishikor_argument_error")
  }
  expect_error(plot_points(data.frame(x = 1, y = 1), size = 60),
               class = "ishikor_argument_error")
})
