#' Moves and boards of games and collections
#'
#' \code{moves} lists the moves of games as a data frame, one row per move
#' (\code{B} or \code{W}) of the main line, or of every node of the game
#' tree with \code{variations = TRUE}. \code{boards} gives positions as an
#' integer array.
#'
#' Both take a game, a collection, or a character vector of file paths. Paths
#' are read where the work runs, so that only the tables come back: with a
#' parallel plan of the future framework set (\code{future::plan(multisession)}
#' on one machine, \code{future::plan(cluster, workers = hosts)} or a batch
#' cluster plan beyond it) the files or games are shared out among its
#' workers; the result is the same, in input order. Progress is signalled
#' through \pkg{progressr}.
#'
#' A game that cannot be replayed (a bad board size or point, an illegal
#' move) is an error for a single game (class \code{"ishikor_illegal_move"}
#' or \code{"ishikor_bad_record"}, see \code{\link{position}}). In a
#' collection it gives no rows (\code{moves}) or a board of \code{NA}
#' (\code{boards}), one warning names every such game with its message, and
#' the attribute \code{"failures"} of the result lists them (columns
#' \code{file}, \code{game}, \code{message}); files that cannot be read are
#' listed there too.
#'
#' @param x A game or a collection read by \code{\link{read_sgf}}, or a
#'   character vector of paths to SGF files.
#' @param variations Whether to list the moves of every node of the tree
#'   instead of the main line only.
#' @param move For a game, the numbers of moves after which the positions
#'   are wanted (0 for the position before the first move); \code{NULL}, the
#'   final position. For a collection or paths, one number (or \code{NULL})
#'   for all games; a game with fewer moves gives its final position.
#' @inheritParams read_sgf
#' @return \code{moves}: a data frame with the columns \code{file},
#'   \code{game}, \code{node}, \code{move} (its number along its line, passes
#'   counted), \code{color} (\code{"B"} or \code{"W"}), \code{x}, \code{y}
#'   (SGF column and row from 1, 0 for a pass), \code{point} (the point as
#'   players write it: column letter without I, row counted from the bottom,
#'   \code{"Q16"}; \code{"pass"}) and \code{captured} (the stones the move
#'   took off the board).
#'
#'   \code{boards}: an integer array \code{[y, x, k]} (0 empty, 1 black, 2
#'   white, as \code{position()$board}), one slice per move number for a
#'   game, one per game for a collection or paths. All games must have the
#'   board size of the first. The attribute \code{"games"} gives the
#'   \code{file} and \code{game} of every slice.
#' @examples
#' path <- system.file("extdata", "gnugo-selfplay.sgf", package = "ishikor")
#' head(moves(path))
#' b <- boards(read_sgf(path), move = c(10, 20))
#' dim(b)
#' @export
moves <- function(x, variations = FALSE, encoding = NULL,
                  progress = interactive()) {
  check_flag(variations)
  check_flag(progress)
  enc <- check_encoding(encoding)
  single <- inherits(x, "ishikor_game")
  sources <- old_as_sources(x, "x")
  parts <- over_chunks(sources, "ishikor_moves", list(enc, variations),
                       progress && is.character(sources))
  failures <- bind_frames(shifted(parts, "failures"))
  note_encodings(do.call(c, lapply(parts, `[[`, "warning")))
  if (single && nrow(failures)) stop_failure(failures, x$file, x$game)
  games <- bind_frames(shifted(parts, "games"))
  column <- function(name) do.call(c, lapply(parts, function(p) p$moves[[name]]))
  packed <- column("packed")
  files <- source_files(sources)
  out <- new_frame(list(file = rep.int(files[games$source], games$rows),
                        game = rep.int(games$game, games$rows), node = column("node"),
                        move = column("move"), color = c("B", "W")[bitwAnd(packed, 3L)],
                        x = bitwAnd(bitwShiftR(packed, 2L), 63L),
                        y = bitwAnd(bitwShiftR(packed, 8L), 63L),
                        point = point_table()[column("point") + 1L],
                        captured = bitwShiftR(packed, 14L)))
  attr(out, "failures") <- note_failures(failures, files)
  out
}

#' @rdname moves
#' @export
boards <- function(x, move = NULL, encoding = NULL, progress = interactive()) {
  check_flag(progress)
  enc <- check_encoding(encoding)
  single <- inherits(x, "ishikor_game")
  if (!is.null(move)) {
    if (!is.numeric(move) || !length(move) || anyNA(move) || any(move < 0) ||
        any(move != trunc(move)) || (!single && length(move) != 1L)) {
      stop_ishikor(if (single) "'move' must be whole numbers of 0 or more"
                   else "'move' must be one whole number of 0 or more for a collection",
                   "ishikor_argument_error")
    }
  }
  wanted <- if (is.null(move)) NA_integer_ else as.integer(move)
  sources <- old_as_sources(x, "x")
  parts <- over_chunks(sources, "ishikor_boards", list(enc, wanted, !single),
                       progress && is.character(sources))
  failures <- bind_frames(shifted(parts, "failures"))
  note_encodings(do.call(c, lapply(parts, `[[`, "warning")))
  if (single && nrow(failures)) stop_failure(failures, x$file, x$game)
  source <- do.call(c, shifted(parts, "source"))
  game <- do.call(c, lapply(parts, `[[`, "game"))
  size <- do.call(c, lapply(parts, `[[`, "size"))
  files <- source_files(sources)
  known <- size[!is.na(size)]
  if (!length(known)) {
    stop_ishikor("no game could be replayed", "ishikor_bad_record",
                 failures = failures)
  }
  first <- known[1L]
  other <- !is.na(size) & size != first
  if (any(other)) {
    names <- paste0(game_prefix(files[source[other]], game[other]), size[other], "x", size[other])
    names <- sub(": ", " ", names, fixed = TRUE)
    stop_ishikor(sprintf("games of another board size than the first (%dx%d): %s",
                         first, first, paste(utils::head(names, 10L), collapse = ", ")),
                 "ishikor_size_mismatch")
  }
  # Every game that was replayed gave its boards, in order; the others get
  # boards of NA.
  per_game <- length(wanted)
  cells <- first * first
  failed <- paste(source, game) %in% paste(failures$source, failures$game) | is.na(size)
  values <- rep(NA_integer_, cells * per_game * length(source))
  ok <- rep(!failed, each = cells * per_game)
  values[ok] <- do.call(c, lapply(parts, `[[`, "boards"))
  k <- if (single) per_game else length(source)
  out <- array(values, c(first, first, k),
               dimnames = list(row_labels(first), column_labels(first),
                               if (single) if (is.null(move)) "final" else as.character(move)))
  attr(out, "games") <- data.frame(file = files[source], game = game,
                                   stringsAsFactors = FALSE)
  if (!single) {
    attr(out, "failures") <- note_failures(failures, files)
  }
  out
}

# The names of board points as players write them, in the order of the
# point index of the native moves table: "pass" first, then column letter
# (no I) and row counted from the bottom ("Q16") for boards of up to 25
# lines, then SGF letters for the columns of larger boards; column x of row
# r (from the bottom) at 1 + x + 52 (r - 1).
point_table <- local({
  table <- NULL
  function() {
    if (is.null(table)) {
      rows <- rep(seq_len(52L), each = 52L)
      go <- c(setdiff(LETTERS, "I"), rep("?", 27L))[seq_len(52L)]
      sgf <- c(letters, LETTERS)
      table <<- c("pass", paste0(go, rows), paste0(sgf, rows))
    }
    table
  }
})
