# Records in the encodings that servers and programs write. The fixtures and
# their manifest (what each must read as) are made and checked, without the
# package, by tools/make-encoding-fixtures.R. Many of them hold characters
# whose last byte is 0x5C (a backslash) or 0x5D ("]") right before a "]": a
# reader that splits the bytes before decoding them loses moves there.

encoding_path <- function(file) test_path("fixtures", "encodings", file)

manifest <- local({
  m <- utils::read.delim(encoding_path("manifest.tsv"), quote = "",
                         colClasses = "character", na.strings = character(),
                         encoding = "UTF-8", comment.char = "")
  m$game <- as.integer(m$game)
  m
})

manifest_row <- function(file, game = 1L) {
  manifest[manifest$file == file & manifest$game == game, ]
}

fixture_bytes <- function(file) {
  path <- encoding_path(file)
  readBin(path, "raw", file.size(path))
}

# The fixture with its CA[] label replaced, in a temporary file.
relabelled <- function(file, label) {
  old <- charToRaw(sprintf("CA[%s]", manifest_row(file)$label))
  bytes <- fixture_bytes(file)
  at <- which(vapply(seq_len(length(bytes) - length(old) + 1L), function(i) {
    identical(bytes[i:(i + length(old) - 1L)], old)
  }, NA))
  stopifnot(length(at) == 1L)
  path <- tempfile(fileext = ".sgf")
  writeBin(c(bytes[seq_len(at - 1L)], charToRaw(sprintf("CA[%s]", label)),
             bytes[-seq_len(at + length(old) - 1L)]), path)
  path
}

# Runs read_sgf(...) expecting no warning (`kind` "none") or exactly one of
# class ishikor_encoding_warning; returns the result and that warning's
# message.
read_expecting <- function(kind, ...) {
  others <- character()
  message <- ""
  withCallingHandlers({
    if (kind == "none") {
      games <- read_sgf(...)
    } else {
      w <- expect_warning(games <- read_sgf(...),
                          class = "ishikor_encoding_warning")
      if (inherits(w, "condition")) message <- conditionMessage(w)
    }
  }, warning = function(w) {
    others <<- c(others, conditionMessage(w))
    invokeRestart("muffleWarning")
  })
  expect_identical(others, character(), label = "further warnings")
  list(games = games, message = message)
}

# The warning names the file (`name`: the path as given, or "text") and the
# count of invalid bytes, the unknown label, or that the encoding was guessed.
expect_encoding_message <- function(message, row, name) {
  if (row$warning == "none") return(invisible())
  expect_match(message, name, fixed = TRUE)
  rest <- sub(name, "", message, fixed = TRUE)
  switch(row$warning,
         invalid = expect_match(rest, sprintf("(^|[^0-9])%s([^0-9]|$)",
                                              row$invalid)),
         unknown = expect_match(rest, row$label, fixed = TRUE),
         guessed = expect_match(rest, "guess", ignore.case = TRUE))
}

# Whether strings are valid UTF-8 with every one holding a byte above 0x7F
# marked as UTF-8.
utf8_marked <- function(x) {
  x <- x[!is.na(x)]
  high <- grepl("[^\\x01-\\x7f]", x, perl = TRUE, useBytes = TRUE)
  all(validUTF8(x)) && all(Encoding(x[high]) == "UTF-8")
}

expect_utf8 <- function(x, info) {
  expect_true(utf8_marked(x), info = info)
  x <- x[!is.na(x) & validUTF8(x)]
  expect_false(any(grepl("\ufeff", x, fixed = TRUE)),
               info = paste(info, "(a byte-order mark is left)"))
}

# The game_info() table with its text columns (factors) as character.
text_info <- function(x) {
  gi <- game_info(x)
  factors <- vapply(gi, is.factor, NA)
  gi[factors] <- lapply(gi[factors], as.character)
  gi
}

# Whether a cut character gives one U+FFFD per byte or one in all is the
# reader's choice: runs of them compare as one.
one_fffd <- function(x) {
  ok <- !is.na(x) & validUTF8(x)
  x[ok] <- gsub("\ufffd+", "\ufffd", x[ok])
  x
}

root_prop <- function(game, id) {
  p <- game$properties
  v <- p$value[p$node == 1L & p$id == id]
  if (length(v)) v[1L] else ""
}

manifest_moves <- function(row) strsplit(row$moves, ";", fixed = TRUE)[[1L]]

# A game holds what the manifest row says: names, comment, every move, only
# UTF-8 strings.
expect_game_as <- function(game, row) {
  info <- sprintf("%s, game %d (%s)", row$file, row$game, row$about)
  expect_s3_class(game, "ishikor_game")
  gi <- text_info(game)
  or_na <- function(v) if (nzchar(v)) v else NA_character_
  expect_identical(one_fffd(gi$black), one_fffd(row$black), info = info)
  expect_identical(one_fffd(gi$white), one_fffd(row$white), info = info)
  expect_identical(gi$event, or_na(row$event), info = info)
  expect_identical(root_prop(game, "GN"), row$name, info = info)
  expect_identical(root_prop(game, "C"), row$comment, info = info)
  p <- game$properties
  moves <- p[p$id %in% c("B", "W"), ]
  expect_identical(sprintf("%s[%s]", moves$id, moves$value),
                   manifest_moves(row), info = info)
  expect_identical(gi$moves, length(manifest_moves(row)), info = info)
  expect_length(game$nodes, length(manifest_moves(row)) + 1L)
  # The node texts are decoded too.
  expect_true(grepl(one_fffd(row$black), one_fffd(game$nodes[1L]),
                    fixed = TRUE), info = info)
  texts <- unlist(gi[vapply(gi, is.character, NA)])
  expect_utf8(c(game$nodes, p$id, p$value, texts), info)
}

# Every fixture, read from its file and from its bytes given as text.
for (file in unique(manifest$file)) {
  rows <- manifest[manifest$file == file, ]
  test_that(sprintf("%s is read right (%s)", file, rows$about[1L]), {
    path <- encoding_path(file)
    text <- rawToChar(fixture_bytes(file))
    sources <- list(list(args = list(path), name = path),
                    list(args = list(text = text), name = "text"))
    for (source in sources) {
      read <- do.call(read_expecting, c(list(rows$warning[1L]), source$args))
      expect_encoding_message(read$message, rows[1L, ], source$name)
      games <- read$games
      if (nrow(rows) == 1L) games <- list(games)
      expect_length(games, nrow(rows))
      for (k in seq_len(min(length(games), nrow(rows)))) {
        expect_game_as(games[[k]], rows[k, ])
      }
    }
  })
}

test_that("CA labels are matched in any case and by their common aliases", {
  aliases <- list(
    "gb2312.sgf" = c("GBK", "gbk", "CP936", "cp936", "GB18030", "gb18030"),
    "gb18030.sgf" = c("GB2312", "gb2312", "GBK", "CP936"),
    "big5.sgf" = c("BIG5", "big5", "CP950", "Big5-HKSCS"),
    "shift_jis.sgf" = c("SHIFT_JIS", "SJIS", "sjis", "CP932", "cp932",
                        "Windows-31J", "windows-31j"),
    "euc-jp.sgf" = c("euc-jp", "Euc-Jp"),
    "euc-kr.sgf" = c("euc-kr", "CP949", "cp949", "KS_C_5601-1987",
                     "ks_c_5601-1987"),
    # ISO8859_1 and ASCII are Java's names, which GoGui writes.
    "windows-1252.sgf" = c("windows-1252", "WINDOWS-1252", "ISO-8859-1",
                           "iso-8859-1", "ISO8859_1", "Latin1", "latin1",
                           "LATIN1", "US-ASCII", "us-ascii", "ASCII"),
    "utf8.sgf" = c("utf-8", "utf8", "UTF8"))
  for (file in names(aliases)) {
    for (label in aliases[[file]]) {
      path <- relabelled(file, label)
      read <- read_expecting("none", path)
      expect_game_as(read$games, manifest_row(file))
      unlink(path)
    }
  }
})

test_that("encoding = overrides CA and the guess", {
  # fixture, a wrong label put in its place, the encoding given
  cases <- list(
    list("shift_jis.sgf", "Big5", "Shift_JIS"),
    list("shift_jis.sgf", "UTF-8", "cp932"),
    list("big5.sgf", "UTF-8", "Big5"),
    list("gb2312.sgf", "Shift_JIS", "GB18030"),
    list("gb18030.sgf", "Big5", "GB2312"),
    list("euc-kr.sgf", "ISO-8859-1", "EUC-KR"),
    list("euc-jp.sgf", "Shift_JIS", "EUC-JP"),
    list("windows-1252.sgf", "UTF-8", "Windows-1252"),
    list("utf8.sgf", "GB2312", "UTF-8"),
    list("utf8.sgf", "klingon", "UTF-8"))
  for (case in cases) {
    path <- relabelled(case[[1L]], case[[2L]])
    read <- read_expecting("none", path, encoding = case[[3L]])
    expect_game_as(read$games, manifest_row(case[[1L]]))
    unlink(path)
  }
  # Without CA: nothing is guessed.
  read <- read_expecting("none", encoding_path("no-ca-gbk.sgf"),
                         encoding = "GBK")
  expect_game_as(read$games, manifest_row("no-ca-gbk.sgf"))
  # A wrong encoding: Latin-1 read as UTF-8 gives invalid bytes, each a
  # U+FFFD, and a warning counting them.
  path <- encoding_path("no-ca-latin1.sgf")
  read <- read_expecting("invalid", path, encoding = "UTF-8")
  high <- sum(fixture_bytes("no-ca-latin1.sgf") >= as.raw(0x80))
  expect_encoding_message(
    read$message, list(warning = "invalid", invalid = high), path)
  expect_identical(text_info(read$games)$black, "Jos\ufffd P\ufffdrez")
  expect_length(main_line(read$games), 5L)
})

test_that("text marked UTF-8 or latin1 is read as it is, whatever its CA", {
  marked <- paste0("(;CA[Shift_JIS]PB[\u4f59\u6b63\u9e92]PW[Ren\u00e9]",
                   "C[\u8868];B[pd]C[\u80fd];W[dd])")
  expect_identical(Encoding(marked), "UTF-8")
  g <- read_expecting("none", text = marked)$games
  expect_identical(text_info(g)$black, "\u4f59\u6b63\u9e92")
  expect_identical(text_info(g)$white, "Ren\u00e9")
  expect_identical(g$properties$value[g$properties$id %in% c("B", "W")],
                   c("pd", "dd"))
  expect_utf8(c(g$nodes, g$properties$value), "marked UTF-8 text")
  # encoding = applies to the bytes as given: these are UTF-8.
  g <- read_expecting("none", text = marked, encoding = "UTF-8")$games
  expect_identical(text_info(g)$black, "\u4f59\u6b63\u9e92")

  latin <- iconv("(;CA[GB2312]PB[Jos\u00e9]C[caf\u00e9 cr\u00e8me];B[aa])",
                 "UTF-8", "latin1")
  expect_identical(Encoding(latin), "latin1")
  g <- read_expecting("none", text = latin)$games
  expect_identical(text_info(g)$black, "Jos\u00e9")
  expect_identical(root_prop(g, "C"), "caf\u00e9 cr\u00e8me")
  expect_utf8(c(g$nodes, g$properties$value), "latin1 text")

  # Lines of several elements, one marked UTF-8 and one latin1.
  lines <- c("(;CA[Big5]PB[\u8a31\u7693\u92d0]",
             iconv("PW[Fran\u00e7ois];B[aa];W[bb])", "UTF-8", "latin1"))
  g <- read_expecting("none", text = lines)$games
  expect_identical(text_info(g)[, c("black", "white")],
                   data.frame(black = "\u8a31\u7693\u92d0",
                              white = "Fran\u00e7ois"))
})

test_that("unmarked text is read like the bytes of a file", {
  row <- manifest_row("shift_jis.sgf")
  # As read by readLines(): one unmarked element per line.
  lines <- readLines(encoding_path("shift_jis.sgf"), warn = FALSE)
  expect_true(all(Encoding(lines) == "unknown"))
  expect_game_as(read_expecting("none", text = lines)$games, row)
  # Marked as bytes.
  bytes <- rawToChar(fixture_bytes("big5.sgf"))
  Encoding(bytes) <- "bytes"
  expect_game_as(read_expecting("none", text = bytes)$games,
                 manifest_row("big5.sgf"))
  # encoding = overrides the CA of unmarked text.
  path <- relabelled("shift_jis.sgf", "Big5")
  text <- rawToChar(readBin(path, "raw", file.size(path)))
  unlink(path)
  expect_game_as(read_expecting("none", text = text,
                                encoding = "Shift_JIS")$games, row)
  # Unmarked valid UTF-8 without CA: UTF-8, marked so.
  utf8 <- readLines(encoding_path("utf8-bom.sgf"), warn = FALSE)
  expect_game_as(read_expecting("none", text = utf8)$games,
                 manifest_row("utf8-bom.sgf"))
})

test_that("each game tree of a collection is read in the encoding of its CA", {
  path <- encoding_path("collection.sgf")
  rows <- manifest[manifest$file == "collection.sgf", ]
  games <- read_expecting("none", path)$games
  expect_s3_class(games, "ishikor_collection")
  expect_length(games, 2L)
  info <- text_info(games)
  expect_identical(as.character(info$file), c(path, path))
  expect_identical(info$game, 1:2)
  expect_identical(info$black, rows$black)
  expect_identical(info$white, rows$white)
  expect_identical(info$moves, c(4L, 5L))
  expect_identical(vapply(games, root_prop, "", id = "C"), rows$comment)
})

test_that("several files are read each in its own encoding, warnings naming theirs", {
  files <- c("shift_jis.sgf", "no-ca-latin1.sgf", "big5.sgf",
             "utf8-invalid.sgf", "euc-kr.sgf")
  paths <- encoding_path(files)
  warned <- list()
  games <- withCallingHandlers(read_sgf(paths), warning = function(w) {
    warned[[length(warned) + 1L]] <<- w
    invokeRestart("muffleWarning")
  })
  expect_true(length(warned) > 0L)
  for (w in warned) expect_s3_class(w, "ishikor_encoding_warning")
  messages <- paste(vapply(warned, conditionMessage, ""), collapse = "\n")
  for (k in seq_along(files)) {
    named <- grepl(paths[k], messages, fixed = TRUE)
    expect_identical(named, manifest_row(files[k])$warning != "none",
                     info = files[k])
  }
  expect_s3_class(games, "ishikor_collection")
  expect_length(games, length(files))
  for (k in seq_along(files)) {
    expect_game_as(games[[k]], manifest_row(files[k]))
  }
})

test_that("position() of Shift_JIS, Big5 and GBK records has all their moves", {
  for (file in c("shift_jis.sgf", "shift_jis-lower.sgf", "big5.sgf",
                 "gb2312.sgf", "gb2312-lower.sgf")) {
    row <- manifest_row(file)
    p <- position(read_expecting("none", encoding_path(file))$games)
    moves <- manifest_moves(row)
    point <- substr(moves, 3L, 4L)
    x <- match(substr(point, 1L, 1L), letters)
    y <- match(substr(point, 2L, 2L), letters)
    color <- ifelse(substr(moves, 1L, 1L) == "B", 1L, 2L)
    expect_identical(p$move, length(moves), info = file)
    played <- p$moves[order(p$moves$move), ]
    expect_equal(played$x, x, info = file)
    expect_equal(played$y, y, info = file)
    expect_equal(played$color, color, info = file)
    expect_equal(p$board[cbind(y, x)], color, info = file)
    expect_identical(p$players, c(black = row$black, white = row$white),
                     info = file)
  }
})

test_that("the corpus is read as UTF-8, guessing only for bytes not UTF-8 without CA", {
  files <- readable_corpus_files()
  bytes <- lapply(files, function(f) readBin(f, "raw", file.size(f)))
  text <- vapply(bytes, rawToChar, "")
  labelled <- grepl("CA[", text, fixed = TRUE, useBytes = TRUE)
  guessed <- files[!labelled & !validUTF8(text)]
  warned <- character()
  games <- withCallingHandlers(read_sgf(files), ishikor_encoding_warning = function(w) {
    warned <<- c(warned, strsplit(conditionMessage(w), "\n", fixed = TRUE)[[1L]])
    invokeRestart("muffleWarning")
  })
  # Records cut short are said too, in lines of their own.
  warned <- grep("cut short", warned, value = TRUE, invert = TRUE, fixed = TRUE)
  # Labels such as CA[ASCII] and CA[ISO8859_1] (from GoGui) are known.
  named <- vapply(files, function(f) any(grepl(f, warned, fixed = TRUE)), NA)
  expect_identical(files[named], guessed)
  expect_true(all(grepl("guess", warned, ignore.case = TRUE)))
  ok <- vapply(games, function(g) utf8_marked(c(g$nodes, g$properties$value)), NA)
  expect_identical(unique(vapply(games[!ok], `[[`, "", "file")), character())
})
