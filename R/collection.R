# Games and collections as R objects: combining, subsetting, names, tables,
# summaries and printing.

#' Methods of games and collections
#'
#' Games and collections, as \code{\link{read_sgf}} returns them, behave as
#' R objects.
#'
#' \code{c()} of games and collections gives a collection of all their
#' games, in order, whose attribute \code{"failures"} binds the failures of
#' the collections combined (the files that could not be read). \code{NULL}
#' arguments are dropped; any other argument is an error.
#'
#' \code{length()}, \code{[} and \code{[[} work as on a list: \code{[} keeps
#' a collection (with its failures), \code{[[} gives a game. Both also take
#' names.
#'
#' \code{names()} of a collection names each game by its file and its number
#' in the file, joined by \code{#}: \code{"games/a.sgf#2"} is the second game
#' tree of \code{games/a.sgf} (the path as given to \code{read_sgf}); games
#' read from text have no file and are named \code{"#1"}, \code{"#2"}, ...
#' (the games of different texts can share a name; \code{[[} and \code{[}
#' take the first game of a name). A game whose file or number is not what \code{read_sgf} makes (an edited
#' game) has \code{""} for its file and \code{"?"} for its number. Names are
#' derived from the games, so assigning names changes nothing.
#'
#' \code{as.data.frame()} of a game or a collection is its
#' \code{\link{game_info}} table.
#'
#' \code{summary()} of a collection counts its games, the files they come
#' from, the board sizes, the winners, how the games were won, the moves of
#' the main lines, the handicap games and the span of dates, and lists the
#' failures: the files that could not be read and the games that could not
#' be summed up (the counts are over the games that can).
#'
#' \code{print()} of a game shows the players, board, komi, handicap,
#' result, date, and the size of the main line and of the tree; of a
#' collection, the number of games, a table of the first ten and the
#' failures. A game that cannot be summed up (one edited into a shape
#' \code{read_sgf} never makes) is shown as a line naming the failure: a
#' print never stops with an error. Strings of the records are shown with
#' the bytes that are not UTF-8 replaced, control characters escaped and
#' long values shortened. Positions print as a board (see
#' \code{\link{position}}).
#'
#' @param x,object A game or a collection read by \code{read_sgf}.
#' @param ... For \code{c}: games and collections. Ignored by the other
#'   methods.
#' @param i Positions (numbers or logicals) or names of games.
#' @param row.names,optional Ignored: the table has its own columns.
#' @return \code{c}, \code{[}: a collection. \code{[[}: a game.
#'   \code{names}: a character vector, one name per game.
#'   \code{as.data.frame}: the data frame of \code{\link{game_info}}.
#'   \code{summary}: an object of class \code{"summary.ishikor_collection"},
#'   a list with the elements \code{games} (the number of games),
#'   \code{files} (the number of files they come from), \code{sizes} (the
#'   number of games of each board size, named by the size), \code{winners}
#'   (counts named \code{B}, \code{W}, \code{draw} and \code{unknown}),
#'   \code{by} (counts named \code{points}, \code{resign}, \code{time},
#'   \code{forfeit}), \code{moves} (the smallest, median and largest number
#'   of moves of the main lines, \code{NA} without games), \code{handicap}
#'   (the number of games with handicap stones), \code{dates} (the first and
#'   last date, \code{NA} when no game has one) and \code{failures} (a data
#'   frame with the columns \code{file}, \code{game} and \code{message}: the
#'   files not read, with \code{game} \code{NA}, then the games not summed
#'   up). \code{print} returns its argument invisibly.
#' @seealso \code{\link{read_sgf}}, \code{\link{game_info}},
#'   \code{\link{position}}.
#' @examples
#' a <- read_sgf(text = "(;PB[Lee]PW[Cho]RE[B+R];B[pd])(;SZ[9]RE[W+2.5];B[ee])")
#' b <- read_sgf(text = "(;SZ[13]HA[2]AB[dd][jj];W[gg])")
#' games <- c(a, b)
#' length(games)
#' names(games)
#' games[["#2"]]
#' games[2:3]
#' as.data.frame(games)[, c("black", "white", "size", "winner", "by")]
#' summary(games)
#' @name ishikor-methods
NULL

#' @rdname ishikor-methods
#' @export
c.ishikor_collection <- function(...) combine_games(list(...))

#' @rdname ishikor-methods
#' @export
c.ishikor_game <- function(...) combine_games(list(...))

# The collection of the games of `parts` (games, collections, NULL).
combine_games <- function(parts) {
  parts <- parts[!vapply(parts, is.null, NA)]
  single <- vapply(parts, inherits, NA, "ishikor_game")
  many <- vapply(parts, inherits, NA, "ishikor_collection")
  if (!all(single | many)) {
    k <- which(!(single | many))[1L]
    stop_ishikor(sprintf(paste0("c() combines games and collections read by ",
                                "read_sgf(); argument %d is %s"),
                         k, class(parts[[k]])[1L]), "ishikor_argument_error")
  }
  games <- lapply(seq_along(parts), function(k) {
    if (single[k]) list(parts[[k]]) else unclass(parts[[k]])
  })
  failures <- lapply(parts[many], attr, "failures")
  failures <- failures[vapply(failures, is.data.frame, NA)]
  columns <- Reduce(intersect, lapply(failures, names))
  bound <- if (length(columns)) {
    do.call(rbind, c(lapply(failures, `[`, columns), make.row.names = FALSE))
  }
  collection(do.call(c, c(list(list()), games)), bound)
}

#' @rdname ishikor-methods
#' @export
`[.ishikor_collection` <- function(x, i) {
  if (missing(i)) return(x)
  collection(unclass(x)[game_positions(x, i)], attr(x, "failures"))
}

#' @rdname ishikor-methods
#' @export
`[[.ishikor_collection` <- function(x, i, ...) {
  .subset2(x, game_positions(x, i), ...)
}

# Positions of games given by name (other indices as they are).
game_positions <- function(x, i) {
  if (!is.character(i)) return(i)
  k <- match(i, names(x))
  if (anyNA(k)) {
    stop_ishikor(sprintf("no game named '%s' in the collection",
                         display_text(i[is.na(k)][1L])), "ishikor_argument_error")
  }
  k
}

#' @rdname ishikor-methods
#' @export
names.ishikor_collection <- function(x) {
  games <- unclass(x)
  if (!length(games)) return(character())
  file <- game_element(games, "file", is.character, NA_character_)
  game <- game_element(games, "game", is.numeric, NA_real_)
  paste0(ifelse(is.na(file), "", file), "#",
         ifelse(is.na(game), "?", format(game, scientific = FALSE, trim = TRUE)))
}

# The element `name` of every game, `na` where a game has none of one value
# that passes `is_type`.
game_element <- function(games, name, is_type, na) {
  out <- rep(na, length(games))
  lists <- which(vapply(games, is.list, NA))
  v <- lapply(games[lists], .subset2, name)
  ok <- lengths(v) == 1L & vapply(v, is_type, NA)
  out[lists[ok]] <- unlist(v[ok], use.names = FALSE)
  out
}

#' @rdname ishikor-methods
#' @export
as.data.frame.ishikor_collection <- function(x, row.names = NULL,
                                             optional = FALSE, ...) {
  game_info(x, progress = FALSE)
}

#' @rdname ishikor-methods
#' @export
as.data.frame.ishikor_game <- as.data.frame.ishikor_collection

#' @rdname ishikor-methods
#' @export
summary.ishikor_collection <- function(object, ...) {
  summed <- summed_up(unclass(object))
  info <- summed$info
  read <- attr(object, "failures")
  read <- if (NROW(read)) {
    data.frame(file = as.character(read$file), game = NA_integer_,
               message = as.character(read$message), stringsAsFactors = FALSE)
  }
  sizes <- table(info$size)
  winners <- table(info$winner, useNA = "always")
  by <- table(info$by)
  dated <- info$date[!is.na(info$date)]
  structure(list(
    games = length(object), files = length(unique(info$file[!is.na(info$file)])),
    sizes = named_counts(sizes, names(sizes)),
    winners = named_counts(winners, c(levels(info$winner), "unknown")),
    by = named_counts(by, levels(info$by)),
    moves = spread(info$moves), handicap = sum(info$handicap > 0L, na.rm = TRUE),
    dates = if (length(dated)) range(dated) else as.Date(c(NA, NA)),
    failures = rbind(read, summed$failures)),
    class = "summary.ishikor_collection")
}

named_counts <- function(counts, names) {
  structure(as.integer(counts), names = names)
}

# The smallest, median and largest of whole numbers (NA without any).
spread <- function(v) {
  v <- sort(v)
  n <- length(v)
  if (!n) return(c(min = NA_real_, median = NA_real_, max = NA_real_))
  c(min = v[1L], median = (v[(n + 1L) %/% 2L] + v[n %/% 2L + 1L]) / 2,
    max = v[n])
}

#' @rdname ishikor-methods
#' @export
print.summary.ishikor_collection <- function(x, ...) {
  pairs <- function(v, label = names(v)) {
    if (!length(v)) return("none")
    paste(label, v, collapse = ", ")
  }
  failed <- x$failures
  lines <- c(
    paste0("SGF collection: ", counted(x$games, "game"),
           if (x$files > 0L) paste(" from", counted(x$files, "file"))),
    sprintf("  Boards:     %s", pairs(x$sizes, sprintf("%s x %s:", names(x$sizes),
                                                      names(x$sizes)))),
    sprintf("  Winners:    %s", pairs(x$winners, c("black", "white", "draw",
                                                   "unknown"))),
    sprintf("  Won by:     %s", pairs(x$by)),
    if (!anyNA(x$moves)) {
      sprintf("  Moves:      %d to %d, median %s", as.integer(x$moves[["min"]]),
              as.integer(x$moves[["max"]]), format(x$moves[["median"]]))
    },
    sprintf("  Handicap:   %s", counted(x$handicap, "game")),
    if (!anyNA(x$dates)) sprintf("  Dates:      %s to %s", x$dates[1L], x$dates[2L]),
    if (NROW(failed)) {
      c(sprintf("  Failures:   %d", nrow(failed)),
        paste0("  ", failure_lines(failed$file, failed$game, failed$message, 10L)))
    })
  cat(lines, sep = "\n")
  invisible(x)
}

# Lines naming failures, "  file, game 2: message" (with "[3] " before the
# file when `at` gives the positions in the collection), at most `most`.
failure_lines <- function(file, game, message, most, at = NULL) {
  n <- length(message)
  k <- seq_len(min(n, most))
  where <- ifelse(is.na(file[k]), "text", display_text(file[k], 60L, keep = "end"))
  where <- ifelse(is.na(game[k]), where, paste0(where, ", game ", game[k]))
  if (!is.null(at)) where <- paste0("[", at[k], "] ", where)
  c(paste0("  ", where, ": ", display_text(message[k], 100L)),
    if (n > most) sprintf("  ... and %d more", n - most))
}

# The game_info() table of the games of `games` (a plain list) that can be
# summed up, `good`, which elements those are, and `failures`, the file, game
# and message of the others (edited games that game_info() gives a row of NA
# for, elements that are not games), in order.
summed_up <- function(games) {
  is_game <- vapply(games, inherits, NA, "ishikor_game")
  message <- rep("not a game read by read_sgf()", length(games))
  info <- quiet_info(collection(games[is_game]))
  if (inherits(info, "error")) {
    message[is_game] <- conditionMessage(info)
    good <- rep(FALSE, length(games))
    info <- NULL
  } else {
    # The rows of games that cannot be summed up have no facts; the failures
    # name them in the order of the games.
    broken <- is.na(info$nodes)
    why <- attr(info, "failures")$message
    message[is_game][broken] <- if (length(why) == sum(broken)) why else
      "cannot be summed up"
    good <- is_game
    good[is_game] <- !broken
    info <- info[!broken, , drop = FALSE]
  }
  if (is.null(info)) info <- game_info(collection(list()), progress = FALSE)
  bad <- games[!good]
  list(info = info, good = good,
       failures = data.frame(file = game_element(bad, "file", is.character, NA_character_),
                             game = as.integer(game_element(bad, "game", is.numeric, NA_real_)),
                             message = message[!good], stringsAsFactors = FALSE))
}

# The game_info() table of games without the warning about the games that
# cannot be summed up (they are in its attribute "failures"), or the error
# that stopped it.
quiet_info <- function(x) {
  tryCatch(withCallingHandlers(game_info(x, progress = FALSE),
                               ishikor_failure_warning = function(w) {
                                 invokeRestart("muffleWarning")
                               }),
           error = function(e) e)
}

#' @rdname ishikor-methods
#' @export
print.ishikor_game <- function(x, ...) {
  info <- quiet_info(x)
  failed <- if (inherits(info, "error")) conditionMessage(info) else
    attr(info, "failures")$message
  lines <- if (inherits(info, "error")) {
    c("SGF game", paste("  Failed:    ", display_text(failed[1L], 100L)))
  } else {
    c(summary_lines(info),
      if (length(failed)) paste("  Failed:    ", display_text(failed[1L], 100L)))
  }
  cat(lines, sep = "\n")
  invisible(x)
}

#' @rdname ishikor-methods
#' @export
print.ishikor_collection <- function(x, ...) {
  failures <- attr(x, "failures")
  lines <- paste0("SGF collection: ", counted(length(x), "game"),
                  if (NROW(failures)) {
                    paste0(", ", counted(nrow(failures), "file"), " failed")
                  })
  shown <- seq_len(min(length(x), 10L))
  summed <- summed_up(unclass(x)[shown])
  info <- summed$info
  if (nrow(info)) {
    info$file <- ifelse(is.na(info$file), "text",
                        sub("^.*/", "", info$file, useBytes = TRUE))
    columns <- c("file", if (any(info$game > 1L, na.rm = TRUE)) "game",
                 "black", "white", "size", "moves", "result")
    lines <- c(lines, table_lines(info[columns]))
  }
  if (length(x) > 10L) lines <- c(lines, sprintf("... and %d more", length(x) - 10L))
  broken <- summed$failures
  if (nrow(broken)) {
    lines <- c(lines, "Not summed up:",
               failure_lines(broken$file, broken$game, broken$message, 10L,
                             which(!summed$good)))
  }
  if (NROW(failures)) {
    lines <- c(lines, "Failed:",
               paste0("  ", display_text(failures$file, 60L, keep = "end"),
                      ": ", display_text(failures$message, 100L)))
  }
  cat(lines, sep = "\n")
  invisible(x)
}
