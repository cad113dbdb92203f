# Collection files as merged downloads hold them: game trees in several
# encodings, trees without CA, ISO-2022-JP, wrapped trees, stray
# parentheses, records cut short, UTF-32. The fixtures and their manifest
# (every tree's number, whether it is a game, its black player, root comment,
# main-line moves and the note said of it) are made by
# tools/make-collection-fixtures.R. Each tree is found on the bytes in its
# own encoding: a reader that decodes the file in the first CA, or splits
# it byte by byte, loses, merges or misnumbers games here.

collection_path <- function(file) test_path("fixtures", "collections", file)

collection_manifest <- local({
  m <- utils::read.delim(collection_path("manifest.tsv"), quote = "",
                         colClasses = "character", na.strings = character(),
                         encoding = "UTF-8", comment.char = "")
  m$game <- as.integer(m$game)
  m
})

# The value and every line of the warnings an expression gives.
with_warning_lines <- function(expr) {
  lines <- character()
  value <- withCallingHandlers(expr, warning = function(w) {
    lines <<- c(lines, strsplit(conditionMessage(w), "\n", fixed = TRUE)[[1L]])
    invokeRestart("muffleWarning")
  })
  list(value = value, lines = lines)
}

# A file holding `text` in the session's temporary folder.
text_file <- function(text) {
  path <- tempfile(fileext = ".sgf")
  writeBin(charToRaw(text), path)
  path
}

as_games <- function(x) if (inherits(x, "ishikor_game")) list(x) else unclass(x)

root_value <- function(game, id) {
  p <- game$properties
  v <- p$value[p$node == 1L & p$id == id]
  if (length(v)) v[1L] else ""
}

# Main-line moves as the manifest writes them: "B[pd];W[dd]".
move_text <- function(m) {
  point <- ifelse(m$x == 0L, "", paste0(letters[pmax(m$x, 1L)], letters[pmax(m$y, 1L)]))
  paste(sprintf("%s[%s]", m$color, point), collapse = ";")
}

for (file in unique(collection_manifest$file)) {
  rows <- collection_manifest[collection_manifest$file == file, ]
  test_that(sprintf("%s gives every game tree it holds, numbered in the file", file), {
    path <- collection_path(file)
    read <- with_warning_lines(read_sgf(path))
    games <- as_games(read$value)
    kept <- rows[rows$status == "game", ]
    expect_identical(vapply(games, `[[`, 1L, "game"), kept$game)
    for (k in seq_len(min(length(games), nrow(kept)))) {
      info <- sprintf("%s, game %d", file, kept$game[k])
      g <- games[[k]]
      expect_identical(root_value(g, "PB"), kept$black[k], info = info)
      expect_identical(root_value(g, "C"), kept$comment[k], info = info)
      expect_identical(move_text(moves(g)), kept$moves[k], info = info)
      values <- c(g$nodes, g$properties$value)
      expect_true(all(validUTF8(values)), info = info)
      expect_false(any(grepl("\ufffd", values, fixed = TRUE)), info = info)
    }
    # A note for each tree the manifest says one of, naming the file and
    # the game; none for the others.
    said <- rows[nzchar(rows$note) & rows$status == "game", ]
    for (k in seq_len(nrow(said))) {
      line <- sprintf("%s, game %d: ", path, said$game[k])
      hit <- read$lines[startsWith(read$lines, line)]
      expect_true(any(grepl(said$note[k], hit, fixed = TRUE)),
                  info = sprintf("%s, game %d", file, said$game[k]))
    }
    quiet <- rows$game[!nzchar(rows$note)]
    for (g in quiet) {
      expect_false(any(startsWith(read$lines, sprintf("%s, game %d: ", path, g))),
                   info = sprintf("%s, game %d says nothing", file, g))
    }
    # The trees that are no games are failures of their own, keeping their
    # numbers; the facts of the others are there.
    failed <- rows[rows$status == "failed", ]
    info <- with_warning_lines(game_info(path))$value
    expect_identical(info$game, kept$game)
    expect_identical(info$moves, lengths(strsplit(kept$moves, ";", fixed = TRUE)))
    failures <- attr(info, "failures")
    expect_identical(failures$game, failed$game)
    for (k in seq_len(nrow(failed))) {
      expect_match(failures$message[k], failed$note[k], fixed = TRUE)
    }
  })
}

test_that("sixty trees in six encodings give sixty games and all their moves", {
  path <- collection_path("mixed-60.sgf")
  rows <- collection_manifest[collection_manifest$file == "mixed-60.sgf", ]
  read <- with_warning_lines(moves(path))
  expect_identical(read$lines, character())
  m <- read$value
  expect_identical(nrow(m), sum(lengths(strsplit(rows$moves, ";", fixed = TRUE))))
  expect_identical(unique(m$game), 1:60)
  # All the fixtures at once: one table, games numbered within their file.
  files <- unique(collection_manifest$file)
  all <- with_warning_lines(game_info(collection_path(files)))$value
  kept <- collection_manifest[collection_manifest$status == "game", ]
  expect_identical(basename(as.character(all$file)), kept$file)
  expect_identical(all$game, kept$game)
  expect_identical(as.character(all$black), ifelse(nzchar(kept$black), kept$black, NA_character_))
})

test_that("the encoding fixtures in one file read as each file alone", {
  dir <- test_path("fixtures", "encodings")
  # The byte-order mark counts for a whole file only.
  files <- setdiff(list.files(dir, pattern = "[.]sgf$"), "utf8-bom.sgf")
  each <- lapply(file.path(dir, files), function(f) with_warning_lines(read_sgf(f)))
  by_file <- lapply(each, function(r) as_games(r$value))
  alone <- unlist(by_file, recursive = FALSE)
  path <- tempfile(fileext = ".sgf")
  on.exit(unlink(path))
  writeBin(unlist(lapply(file.path(dir, files), function(f) readBin(f, "raw", file.size(f)))), path)
  read <- with_warning_lines(read_sgf(path))
  together <- as_games(read$value)
  expect_identical(length(together), length(alone))
  for (k in seq_len(min(length(together), length(alone)))) {
    expect_identical(together[[k]]$properties, alone[[k]]$properties, info = paste("game", k))
    expect_identical(together[[k]]$nodes, alone[[k]]$nodes, info = paste("game", k))
  }
  # Notes only for the trees that give one alone (files of one game), each
  # naming its game.
  noted <- as.integer(sub(".*, game ([0-9]+): .*", "\\1", read$lines))
  expect_false(anyNA(noted))
  first <- cumsum(c(1L, lengths(by_file)[-length(by_file)]))
  said <- vapply(each, function(r) length(r$lines) > 0L, NA)
  expect_identical(sort(unique(noted)), first[said])
})

test_that("without their CA, the encoding fixtures keep their moves and are mostly guessed right", {
  dir <- test_path("fixtures", "encodings")
  m <- utils::read.delim(file.path(dir, "manifest.tsv"), quote = "", colClasses = "character",
                         na.strings = character(), encoding = "UTF-8", comment.char = "")
  m <- m[nzchar(m$label) & m$file != "collection.sgf", ]
  # EUC-JP and EUC-KR are not among the guesses; the others read right.
  guessed <- c("gb2312.sgf", "gb2312-lower.sgf", "gb18030.sgf", "big5.sgf", "shift_jis.sgf",
               "shift_jis-lower.sgf", "iso-8859-1.sgf", "windows-1252.sgf",
               "iso-8859-1-cp1252.sgf", "utf8-invalid.sgf")
  for (i in seq_len(nrow(m))) {
    bytes <- readBin(file.path(dir, m$file[i]), "raw", file.size(file.path(dir, m$file[i])))
    text <- rawToChar(bytes)
    Encoding(text) <- "bytes"
    text <- sub(sprintf("CA[%s]", m$label[i]), "", text, fixed = TRUE, useBytes = TRUE)
    g <- with_warning_lines(read_sgf(text = text))$value
    p <- g$properties
    moves <- p[p$id %in% c("B", "W"), ]
    expect_identical(paste(sprintf("%s[%s]", moves$id, moves$value), collapse = ";"),
                     m$moves[i], info = m$file[i])
    if (m$file[i] %in% guessed) {
      expect_identical(gsub("\ufffd+", "\ufffd", root_value(g, "C")), m$comment[i],
                       info = m$file[i])
    }
  }
})

test_that("a tree that is no game leaves the others, stray text and parentheses ignored", {
  # text, the game numbers kept, the numbers failed
  cases <- list(
    list("(;B[aa])(;B[bb])(", 1:2, 3L),
    list("(;B[aa])\n()\n(;B[bb])", c(1L, 3L), 2L),
    list("junk (;B[aa]) ) more junk (;B[bb]) )", 1:2, integer()),
    list("( (;B[aa])(;B[bb]) ) (;B[cc])", 1:3, integer()),
    list("(;B[aa])(nothing here)(;B[bb])", c(1L, 3L), 2L),
    list("(;B[aa])\n(\n", 1L, 2L))
  for (case in cases) {
    info <- with_warning_lines(game_info(text_file(case[[1L]])))$value
    expect_identical(info$game, case[[2L]], info = case[[1L]])
    expect_identical(attr(info, "failures")$game, case[[3L]], info = case[[1L]])
  }
  # 5000 good games and a "(" at the end.
  many <- with_warning_lines(game_info(text_file(paste0(strrep("(;B[aa];W[bb])\n", 5000L), "("))))
  expect_identical(nrow(many$value), 5000L)
  expect_identical(attr(many$value, "failures")$game, 5001L)
  # A file that holds no game tree at all is still an error.
  for (text in c("()", "(", "no tree")) {
    expect_error(read_sgf(text = text), class = "ishikor_read_error")
  }
})

test_that("encoding notes are per tree and count only the bytes replaced", {
  gbk <- iconv("(;CA[GB2312]PB[\u738b\u7acb\u8aa0]C[\u8003\u616e];B[aa])", "UTF-8", "GBK",
               toRaw = TRUE)[[1L]]
  bad <- c(charToRaw("(;CA[UTF-8]PB[ab"), as.raw(c(0xff, 0xfe, 0xc3)), charToRaw("];B[bb])"))
  unknown <- charToRaw("(;CA[klingon]PB[x];B[cc])")
  path <- tempfile(fileext = ".sgf")
  on.exit(unlink(path))
  writeBin(c(gbk, charToRaw("\n"), bad, charToRaw("\n"), unknown), path)
  read <- with_warning_lines(read_sgf(path))
  games <- as_games(read$value)
  expect_length(games, 3L)
  expect_identical(root_value(games[[1L]], "PB"), "\u738b\u7acb\u8aa0")
  expect_identical(root_value(games[[2L]], "PB"), "ab\ufffd\ufffd\ufffd")
  expect_identical(read$lines,
                   c(paste0(path, ", game 2: 3 bytes invalid in UTF-8 replaced by U+FFFD"),
                     paste0(path, ", game 3: unknown encoding CA[klingon], read as UTF-8")))
})

test_that("records cut short keep every complete node and property, and say so", {
  # text, the nodes kept, what the note says
  cases <- list(
    list("(;GM[1];B[aa];W[bb]C[unfinished", c("GM[1]", "B[aa]", "W[bb]"),
         "inside a value of C in node 3"),
    list("(;GM[1];B[aa];W[", c("GM[1]", "B[aa]"), "inside a value of W in node 3"),
    list("(;GM[1];B[aa]AB[cc][dd", c("GM[1]", "B[aa]AB[cc]"), "inside a value of a list in node 2"),
    list("(;GM[1];B[aa];", c("GM[1]", "B[aa]"), "in node 3, which held no complete property"),
    list("(;GM[1];B[aa](;W[bb])(;W[cc]C[x\\]", c("GM[1]", "B[aa]", "W[bb]", "W[cc]"),
         "2 missing ')' added"))
  for (case in cases) {
    read <- with_warning_lines(read_sgf(text = case[[1L]]))
    expect_identical(read$value$nodes, case[[2L]], info = case[[1L]])
    expect_length(read$lines, 1L)
    expect_match(read$lines, "text, game 1: the record is cut short", fixed = TRUE)
    expect_match(read$lines, case[[3L]], fixed = TRUE)
  }
  # A record whose last tree is complete says nothing.
  expect_identical(with_warning_lines(read_sgf(text = "(;B[aa])\n"))$lines, character())
})

test_that("a game tree ends at its own closing parenthesis, not at one inside a value", {
  # Parentheses and escaped brackets inside values, an escaped backslash
  # before a value's end; with CA (one reading) and without (the tree is
  # also looked at for ISO-2022 escapes).
  body <- "C[x \\] ) (;B[aa\\]) \\\\];B[cc]C[(]"
  for (root in c("", "CA[UTF-8]", "CA[ISO-8859-1]")) {
    text <- paste0("(;", root, body, ")(;B[dd])")
    games <- read_sgf(text = text)
    expect_length(games, 2L)
    props <- games[[1L]]$properties
    expect_identical(props$value[props$id != "CA"], c("x ] ) (;B[aa]) \\", "cc", "("),
                     info = root)
    expect_identical(games[[2L]]$nodes, "B[dd]", info = root)
  }
})

test_that("UTF-32 and UTF-16 byte-order marks are told apart", {
  text <- "(;PB[\u67ef\u6d01];B[aa])(;B[bb])"
  for (enc in c("UTF-32LE", "UTF-32BE", "UTF-16LE", "UTF-16BE")) {
    bom <- switch(enc, "UTF-32LE" = c(0xFF, 0xFE, 0, 0), "UTF-32BE" = c(0, 0, 0xFE, 0xFF),
                  "UTF-16LE" = c(0xFF, 0xFE), "UTF-16BE" = c(0xFE, 0xFF))
    path <- tempfile(fileext = ".sgf")
    writeBin(c(as.raw(bom), iconv(text, "UTF-8", enc, toRaw = TRUE)[[1L]]), path)
    read <- with_warning_lines(read_sgf(path))
    unlink(path)
    expect_identical(read$lines, character(), info = enc)
    games <- as_games(read$value)
    expect_length(games, 2L)
    expect_identical(root_value(games[[1L]], "PB"), "\u67ef\u6d01", info = enc)
  }
})

# Reading past the limits of R's strings (2^31 - 1 bytes) and of a tree's
# decoded text (2^32 - 1 bytes: positions are 32-bit) needs records of 0.7
# and 1.45 GB: run with ISHIKOR_LARGE_TESTS=true (about 4.5 GB of memory,
# half a minute).
test_that("a tree or node beyond the size limits is a failure naming the limit", {
  skip_if_not(identical(Sys.getenv("ISHIKOR_LARGE_TESTS"), "true"), "large records")
  path <- tempfile(fileext = ".sgf")
  on.exit(unlink(path))
  # Windows-1252 0x80 (the euro sign) is three bytes in UTF-8.
  write_large <- function(chunks) {
    con <- file(path, "wb")
    writeBin(charToRaw("(;B[aa])(;CA[Windows-1252]C["), con)
    chunk <- rep(as.raw(0x80), 1e7)
    for (i in seq_len(chunks)) writeBin(chunk, con)
    writeBin(charToRaw("];B[aa])(;B[bb])"), con)
    close(con)
  }
  for (case in list(list(72L, "R's limit of 2^31 - 1 bytes"),
                    list(145L, "more than the 4 GB (2^32 - 1 bytes) a game tree may hold"))) {
    write_large(case[[1L]])
    info <- with_warning_lines(game_info(path))$value
    expect_identical(info$game, c(1L, 3L))
    failures <- attr(info, "failures")
    expect_identical(failures$game, 2L)
    expect_match(failures$message, case[[2L]], fixed = TRUE)
  }
})

test_that("mangled collection files give games or a read error, never anything else", {
  set.seed(20261225)
  files <- unique(collection_manifest$file)
  specials <- as.raw(c(0x28, 0x29, 0x5B, 0x5D, 0x5C, 0x3B, 0x1B, 0x0E, 0x7E, 0x80, 0x81,
                       0xA1, 0xE3, 0xF0, 0xFF, 0xFE, 0x00))
  for (k in 1:300) {
    bytes <- readBin(collection_path(files[(k - 1L) %% length(files) + 1L]), "raw", 1e6)
    for (edit in seq_len(sample.int(4L, 1L))) {
      at <- sample.int(length(bytes), 1L)
      bytes <- switch(sample.int(3L, 1L),
                      bytes[seq_len(at)],                                   # cut
                      append(bytes, sample(specials, sample.int(3L, 1L)), at),  # insert
                      { bytes[at] <- sample(specials, 1L); bytes })          # replace
    }
    path <- tempfile(fileext = ".sgf")
    writeBin(bytes, path)
    got <- tryCatch(suppressWarnings(as_games(read_sgf(path))),
                    ishikor_read_error = function(e) list())
    unlink(path)
    for (g in got) {
      values <- c(g$nodes, g$properties$id, g$properties$value)
      expect_true(all(validUTF8(values)), info = paste(k, files[(k - 1L) %% length(files) + 1L]))
    }
  }
})
