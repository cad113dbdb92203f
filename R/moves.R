#' Moves and boards of games and collections
#'
#' \code{moves} lists the moves of games as a data frame, one row per move
#' (\code{B} or \code{W}) of the main line, or of every node of the game
#' tree with \code{variations = TRUE}. \code{boards} gives positions as an
#' integer array.
#'
#' Both take a game, a collection, or a character vector of paths of files
#' or folders (a folder stands for the SGF records below it). Paths are read
#' where the work runs, so that only the tables come back: with a parallel
#' plan of the future framework set (\code{future::plan(multisession)} on
#' one machine, \code{future::plan(cluster, workers = hosts)} or a batch
#' cluster plan beyond it) the files or games are shared out among its
#' workers; the result is the same, in input order. Progress is signalled
#' through \pkg{progressr}. No source gives no rows.
#'
#' A game that cannot be replayed (a bad board size or point, an illegal
#' move) is an error for a single game (class \code{"ishikor_illegal_move"}
#' or \code{"ishikor_bad_record"}, see \code{\link{position}}); with
#' \code{illegal = "truncate"} an illegal move gives the moves (or boards)
#' before it, with a warning of class \code{"ishikor_truncated_warning"}.
#' A collection never stops: a game with a bad size or point gives no rows
#' (\code{moves}) or boards of \code{NA} (\code{boards}); a game with an
#' illegal move keeps its moves before it in \code{moves}, and in
#' \code{boards} gives boards of \code{NA}, or with \code{illegal =
#' "truncate"} the boards up to the move before it. One warning names every
#' such game (class \code{"ishikor_failure_warning"}, or
#' \code{"ishikor_truncated_warning"} for the games cut with \code{illegal
#' = "truncate"}), and the attribute \code{"failures"} of the result lists
#' them, with the files that could not be read: columns \code{file},
#' \code{game}, \code{kind} (\code{"read"}: the file gave no game;
#' \code{"object"}: a value that is no game object; \code{"tree"}: its tree
#' or property rows do not hold together; \code{"size"}; \code{"point"};
#' \code{"illegal"}; \code{"range"}), \code{message}, and for an illegal
#' move \code{move}, \code{node}, \code{color}, \code{point} (as written)
#' and \code{reason}.
#'
#' @param x A game or a collection read by \code{\link{read_sgf}}, or a
#'   character vector of paths to SGF files or folders.
#' @param variations Whether to list the moves of every node of the tree
#'   instead of the main line only.
#' @param move For a game, the numbers of moves after which the positions
#'   are wanted (0 for the position before the first move); \code{NULL}, the
#'   final position. For a collection or paths, one number (or \code{NULL})
#'   for all games; a game with fewer moves gives its final position.
#' @param illegal \code{"error"} or \code{"truncate"}: what an illegal move
#'   does (see above).
#' @param output \code{NULL}, or for paths a folder (or a DBI connection,
#'   for \code{moves} and \code{game_info}) to which the result goes chunk
#'   by chunk as the workers make it, so that the session holds one chunk at
#'   a time and a run that stops resumes with the same call (see
#'   \code{\link{read_parts}}). The function then returns the failures
#'   table, invisibly.
#' @param table With a DBI connection as \code{output}, the name of the
#'   table the rows are appended to (the failures go to
#'   \code{"<table>_failures"}).
#' @param ko Whether the immediate retake of a single-stone ko is an illegal
#'   move (reason \code{"retakes a ko"}; see \code{\link{position}}). Over
#'   the tree each line keeps the ko of its own position.
#' @inheritParams read_sgf
#' @return \code{moves}: a data frame with the columns \code{file} (a
#'   factor of the files, \code{NA} for text), \code{game}, \code{node},
#'   \code{move} (its number along its line, passes counted), \code{color}
#'   (a factor of levels \code{"B"}, \code{"W"}), \code{x}, \code{y} (SGF
#'   column and row from 1, 0 for a pass), \code{point} (a factor: the point
#'   as players write it, column letter without I and row counted from the
#'   bottom, \code{"Q16"}, with SGF letters for the columns of boards of more
#'   than 25 lines; \code{"pass"}) and \code{captured} (the stones the move
#'   took off the board). The levels of \code{point} are the points of the
#'   largest board read, row by row from the top and left to right
#'   (\code{"A19"}, \code{"B19"}, ..., \code{"T1"}), then \code{"pass"}; the
#'   tables of the chunks of a parallel run join their levels in that order.
#'   With \code{variations = TRUE} two more columns give the lines of play:
#'   \code{parent}, the row (counted within the game's rows) of the move
#'   before it on its line, \code{NA} at the first move, and
#'   \code{variation}, the number of its line: 1 the main line, the others
#'   numbered in the depth-first order of the tree, a new one at each node
#'   that is not its parent's first child.
#'   Every column but \code{file}, \code{color} and \code{point} is integer.
#'
#'   \code{boards}: an integer array \code{[y, x, k]} (0 empty, 1 black, 2
#'   white, as \code{position()$board}), one slice per move number for a
#'   game, one per game for a collection or paths when all games share one
#'   board size (games whose size cannot be read get a slice of \code{NA}).
#'   When the sizes differ, a list of such arrays, one per size, named
#'   \code{"9x9"}, \code{"13x13"}, ... in increasing size (games whose size
#'   cannot be read are then only in the failures). The attribute
#'   \code{"games"} of an array gives the \code{file} and \code{game} of
#'   every slice.
#' @examples
#' path <- system.file("extdata", "gnugo-selfplay.sgf", package = "ishikor")
#' head(moves(path))
#' b <- boards(read_sgf(path), move = c(10, 20))
#' dim(b)
#' @export
moves <- function(x, variations = FALSE, encoding = NULL,
                  progress = interactive(), illegal = c("error", "truncate"), ko = FALSE,
                  output = NULL, table = NULL) {
  check_flag(variations)
  check_flag(ko)
  check_flag(progress)
  illegal <- check_choice(illegal, c("error", "truncate"))
  enc <- check_encoding(encoding)
  sources <- as_sources(x, "x")
  res <- run_chunks(sources, chunk_moves,
                    args = list(encoding = enc, variations = variations, ko = ko),
                    progress = progress && sources$kind == "paths",
                    output = output, table = table, what = "moves")
  if (!is.null(output)) return(written(res, illegal))
  res$value$point <- point_order(res$value$point)
  finish(res, x, illegal)
}

# The point factor with its levels in the documented order, whatever the
# chunks of a parallel run were: the points of boards of up to 25 lines
# row by row from the top, left to right, then those of larger boards (SGF
# letters) alike, then "pass". The chunks' levels are each in this order
# already; only their union may not be.
point_order <- function(point) {
  old <- levels(point)
  letter <- substr(old, 1L, 1L)
  row <- suppressWarnings(as.integer(substring(old, 2L)))
  go <- match(letter, setdiff(LETTERS, "I"))
  large <- is.na(go) | row > 25L
  column <- ifelse(large, match(letter, c(letters, LETTERS)), go)
  new <- old[order(old == "pass", large, -row, column, method = "radix")]
  if (identical(new, old)) return(point)
  structure(match(old, new)[as.integer(point)], levels = new, class = "factor")
}

# The chunk function of moves(): the table of the moves of the sources `x`.
chunk_moves <- function(x, labels, args) {
  res <- .Call("ishikor_moves", x, args$encoding, args$variations, args$ko,
               PACKAGE = "ishikor")
  v <- res$value
  v$source <- label_factor(labels, v$source)
  names(v)[1L] <- "file"
  chunk_part(res, labels, v)
}

# The value of a table-making function: for a single game, its first
# failure raised (with illegal = "truncate" an illegal move gives what comes
# before it, with a warning); for a collection, the failures reported and
# kept in attribute "failures".
finish <- function(res, x, illegal, value = res$value) {
  truncate <- illegal == "truncate"
  if (inherits(x, "ishikor_game")) {
    note_encodings(res$notes)
    failures <- res$failures
    if (nrow(failures)) {
      if (!truncate || failures$kind[1L] != "illegal") stop_failure(failures, game_file(x))
      warn_ishikor(paste0(game_prefix(game_file(x), failures$game[1L]), failures$message[1L],
                          "; what comes before it is given"),
                   "ishikor_truncated_warning", failures = failures)
    }
    attr(value, "failures") <- failures
    attr(value, "notes") <- res$notes
    return(value)
  }
  attr(value, "failures") <- report(res$failures, res$notes, truncate)
  attr(value, "notes") <- res$notes
  value
}

# With `output`: the parts are there; the failures are reported and
# returned, invisibly.
written <- function(res, illegal) {
  invisible(report(res$failures, res$notes, illegal == "truncate"))
}

#' @rdname moves
#' @export
boards <- function(x, move = NULL, encoding = NULL, progress = interactive(),
                   illegal = c("error", "truncate"), ko = FALSE, output = NULL) {
  check_flag(progress)
  check_flag(ko)
  illegal <- check_choice(illegal, c("error", "truncate"))
  enc <- check_encoding(encoding)
  single <- inherits(x, "ishikor_game")
  if (!is.null(move)) check_moves(move, single)
  wanted <- if (is.null(move)) NA_integer_ else as.integer(move)
  sources <- as_sources(x, "x")
  res <- run_chunks(sources, chunk_boards,
                    args = list(encoding = enc, move = wanted, clamp = !single,
                                truncate = illegal == "truncate", ko = ko),
                    progress = progress && sources$kind == "paths", bind = bind_boards,
                    output = output, what = "boards")
  if (!is.null(output)) return(written(res, illegal))
  slices <- if (single) if (is.null(move)) "final" else as.character(move)
  out <- boards_arrays(res$value, length(wanted), single, slices)
  finish(res, x, illegal, out)
}

# The chunk function of boards(): the games of the sources `x` (their
# file, game and size) and their boards, one after the other.
chunk_boards <- function(x, labels, args) {
  res <- .Call("ishikor_boards", x, args$encoding, args$move, args$clamp, args$truncate,
               args$ko, PACKAGE = "ishikor")
  games <- res$value$games
  games$source <- label_factor(labels, games$source)
  names(games)[1L] <- "file"
  chunk_part(res, labels, list(games = games, boards = res$value$boards))
}

# The boards of games as arrays [y, x, k]: one array when the games share a
# board size (or none is known), else a list of arrays named "9x9",
# "13x13", ... (`per_game` boards each; for a single game the slices are
# named `slices`).
boards_arrays <- function(value, per_game, single = FALSE, slices = NULL) {
  games <- value$games
  values <- value$boards
  known <- sort(unique(games$size[!is.na(games$size)]))
  if (length(known) <= 1L) {
    return(board_array(values, games, if (length(known)) known else 0L, per_game, single, slices))
  }
  size <- rep(games$size, ifelse(is.na(games$size), 0L, games$size^2 * per_game))
  out <- lapply(known, function(s) {
    board_array(values[size == s], games[games$size %in% s, , drop = FALSE], s,
                per_game, FALSE, NULL)
  })
  names(out) <- paste0(known, "x", known)
  out
}

bind_boards <- function(values) {
  boards <- unlist(lapply(values, `[[`, "boards"), use.names = FALSE)
  list(games = bind_tables(lapply(values, `[[`, "games")),
       boards = if (is.null(boards)) integer() else boards)
}

# The array [y, x, k] of the boards `values` of `games` (all of size `s`,
# `per_game` boards each); games of unknown size get boards of NA.
board_array <- function(values, games, s, per_game, single, slices) {
  cells <- s * s * per_game
  if (anyNA(games$size)) {
    all <- rep(NA_integer_, cells * nrow(games))
    all[rep(!is.na(games$size), each = cells)] <- values
    values <- all
  }
  k <- if (single) per_game else nrow(games)
  out <- array(values, c(s, s, k),
               dimnames = list(row_labels(s), column_labels(s), slices))
  attr(out, "games") <- new_frame(list(file = as.character(games$file), game = games$game))
  out
}
