# GNU Go as referee: the final position of the main line of every corpus
# record, replayed by ishikor, against the position GNU Go loads from the
# same file.

gnugo_path <- function() {
  found <- Sys.which("gnugo")
  candidates <- c(if (nzchar(found)) found, "/usr/games/gnugo")
  for (p in candidates) if (file.exists(p)) return(p)
  ""
}

# One GNU Go process for all files: every file is loaded and its black and
# white stones listed, all commands fed through one pipe. Returns, per file,
# NULL when GNU Go refused it, or an integer matrix size x size as
# position()$board (board[y, x], SGF row 1 at the top).
gnugo_boards <- function(files) {
  commands <- tempfile(fileext = ".gtp")
  on.exit(unlink(commands))
  k <- 4L * (seq_along(files) - 1L)
  lines <- rbind(sprintf("%d loadsgf %s", k + 1L, files),
                 sprintf("%d query_boardsize", k + 2L),
                 sprintf("%d list_stones black", k + 3L),
                 sprintf("%d list_stones white", k + 4L))
  writeLines(c(as.vector(lines), "quit"), commands)
  out <- system2(gnugo_path(), c("--mode", "gtp"), stdin = commands,
                 stdout = TRUE, stderr = FALSE)
  out <- grep("^[=?][0-9]+", out, value = TRUE)
  id <- as.integer(sub("^[=?]([0-9]+).*", "\\1", out))
  ok <- startsWith(out, "=")
  text <- trimws(sub("^[=?][0-9]+ ?", "", out))
  answer <- function(i) if (length(j <- which(id == i)) && ok[j]) text[j]
  columns <- setdiff(LETTERS, "I")
  lapply(seq_along(files), function(f) {
    if (is.null(answer(k[f] + 1L))) return(NULL)
    size <- as.integer(answer(k[f] + 2L))
    board <- matrix(0L, size, size)
    for (color in 1:2) {
      vertices <- strsplit(answer(k[f] + 2L + color), " +")[[1L]]
      vertices <- vertices[nzchar(vertices)]
      x <- match(substr(vertices, 1L, 1L), columns)
      y <- size + 1L - as.integer(substring(vertices, 2L))
      board[cbind(y, x)] <- color
    }
    board
  })
}

# The final board of the main line, or the error message.
ishikor_board <- function(file) {
  # A few corpus records name no encoding and are not UTF-8: read by a guess.
  game <- suppressWarnings(read_sgf(file), classes = "ishikor_encoding_warning")
  if (inherits(game, "ishikor_collection")) game <- game[[1L]]
  tryCatch(unname(position(game)$board), error = conditionMessage)
}

# Records on which the two disagree: path below the corpus folder, verdict,
# reason. GNU Go's loadsgf does not apply AE (it leaves the points as they
# are), and these records end with a node that takes the dead stones off with
# AE before counting.
referee_exceptions <- matrix(ncol = 3L, byrow = TRUE, c(
  "games/ab1_fuseki.sgf", "11 points differ", "AE removes dead stones",
  "games/arb/game02.sgf", "7 points differ", "AE removes dead stones",
  "games/arb/game04.sgf", "11 points differ", "AE removes dead stones"
))

test_that("the main line of every corpus record ends as GNU Go's does", {
  if (!nzchar(gnugo_path())) skip("gnugo is not installed")
  files <- readable_corpus_files()
  ours <- lapply(files, ishikor_board)
  # A record without a final position is left out only when game_info()
  # also reports it as a failure (a board size that is no number).
  failed <- vapply(files, function(f) {
    g <- suppressWarnings(read_sgf(f), classes = "ishikor_encoding_warning")
    info <- suppressWarnings(game_info(g), classes = "ishikor_failure_warning")
    NROW(attr(info, "failures")) > 0L && 1L %in% attr(info, "failures")$game
  }, NA, USE.NAMES = FALSE)
  kept <- !(vapply(ours, is.character, NA) & failed)
  files <- files[kept]
  ours <- ours[kept]
  root <- corpus_dir()
  relative <- substring(files, nchar(root) + 2L)
  theirs <- gnugo_boards(files)
  verdict <- vapply(seq_along(files), function(i) {
    a <- ours[[i]]
    b <- theirs[[i]]
    if (is.character(a)) return(paste("ishikor:", a))
    if (is.null(b)) return("GNU Go refused the record")
    if (!identical(dim(a), dim(b))) return("board sizes differ")
    differ <- sum(a != b)
    if (differ) sprintf("%d points differ", differ) else "agree"
  }, character(1))
  names(verdict) <- relative
  agree <- verdict == "agree"
  cat(sprintf("\nGNU Go referee: %d of %d records agree\n", sum(agree),
              length(files)))
  disagreements <- verdict[!agree]
  # Another corpus (ISHIKOR_CORPUS) holds the exceptions it has.
  expected <- stats::setNames(referee_exceptions[, 2L], referee_exceptions[, 1L])
  expected <- expected[names(expected) %in% relative]
  expect_equal(disagreements[order(names(disagreements))],
               expected[order(names(expected))])
})
