# Searching a collection: the index of every position of every game's main
# line (built natively, see src/search/search.h), patterns, where they
# arise, what was played next, and games that are the same.

# The layout of an index; one of another layout, or of another version of
# the package, is refused.
index_format <- 3L
index_parts <- c("games", "count", "indexed", "changes", "boards", "windows", "groups",
                 "check_boards", "check_stream", "check_windows", "check_groups", "key", "key_game",
                 "check_keys", "checksum", "format", "package")

#' An index of the positions of a collection
#'
#' \code{game_index} replays the main line of every game and keeps what a
#' search needs to visit each of its positions quickly: the changes of the
#' board move by move (captures included); per game, the points that were
#' ever black and ever white, and the same with the points ever empty for
#' each stretch of 32 positions and of 128, which let a search pass over
#' most games and most of each game at once; and a key of each whole position, so that a
#' whole board is looked up directly. The position after the setup is move
#' 0. The index is plain R
#' data of class \code{"ishikor_index"}: \code{saveRDS()} and
#' \code{readRDS()} keep it, and \code{c()} joins indexes. It carries the
#' version of its layout and checksums; an index of another version of the
#' package, or one that was damaged, is refused by the functions that read
#' it (an error of class \code{"ishikor_argument_error"} saying what is
#' wrong).
#'
#' Paths are read where the work runs, in chunks, on the workers of a
#' parallel plan of the future framework when one is set (see
#' \code{\link{moves}}); the games keep their input order. A game that
#' cannot be read or replayed is left out and listed in the attribute
#' \code{"failures"} (columns \code{file}, \code{game}, \code{message}) with
#' a warning; a game with an illegal move is indexed up to the move before
#' it, and listed there too.
#'
#' The chunks give back the changes of their games' boards; the rest of
#' the index (bit boards, windows, position keys) is made from them in the
#' session (on workers, each chunk's part as it comes, while the others
#' work), on as many threads as \code{\link{find_pattern}} takes (see
#' there). The index is the same on any plan and any number of threads.
#'
#' @param x A game or a collection read by \code{\link{read_sgf}}, or a
#'   character vector of paths to SGF files.
#' @param ... For \code{c}: indexes to join.
#' @param output \code{NULL}, or a folder to write the index to in parts as
#'   the workers make them (paths only; see \code{\link{read_parts}}, which
#'   gives the index back); the call then returns its failures.
#' @inheritParams read_sgf
#' @return An object of class \code{"ishikor_index"}, a list whose element
#'   \code{games} is a data frame of the games indexed, one row each, with
#'   the columns of \code{\link{game_info}} (\code{file}, \code{game},
#'   \code{size}, players, result, date, ...).
#' @seealso \code{\link{find_pattern}}, \code{\link{duplicate_games}}
#' @examples
#' path <- system.file("extdata", "gnugo-selfplay.sgf", package = "ishikor")
#' index <- game_index(path)
#' index
#' @export
game_index <- function(x, encoding = NULL, progress = interactive(), output = NULL) {
  check_flag(progress)
  enc <- check_encoding(encoding)
  sources <- as_sources(x, "x")
  # Without workers the facts of the games are typed once, after the bind
  # (typed chunk by chunk, the values the chunks share are parsed again in
  # each of them); on workers, and for parts written out, where the work runs.
  typed <- !is.null(output) || !sequential_plan()
  # On workers, the session works while it waits on them: room made in R's
  # heap for the vectors to come (see heap_room()), and each chunk's part
  # of the index derived as it comes, so that only the join is left.
  waits <- is.null(output) && !sequential_plan()
  res <- run_chunks(sources, chunk_game_index, args = list(encoding = enc, typed = typed),
                    progress = progress && sources$kind == "paths", bind = bind_index,
                    output = output, what = "game_index",
                    started = if (waits) function() heap_room(table_bytes(sources, "game_index")),
                    arrive = if (waits) derive_chunk)
  if (!is.null(output)) return(written(res, "truncate"))
  index <- index_value(res$value)
  attr(index, "failures") <- report(res$failures, res$notes)
  attr(index, "notes") <- res$notes
  index
}

# The chunk function of game_index(): the index of the games of the
# sources `x`, their facts typed with `args$typed` (else raw, with their
# files, typed by bind_index()).
chunk_game_index <- function(x, labels, args) {
  res <- .Call("ishikor_game_index", x, args$encoding, PACKAGE = "ishikor")
  v <- res$value
  raw <- v$info
  raw$file <- label_factor(labels, raw$source)
  v$info <- if (isFALSE(args$typed)) raw else typed_info(raw)
  chunk_part(res, labels, v)
}

# The parts of indexes (or of chunks of one) made apart, joined in order:
# the games of each part's keys counted on from those before it. `names`
# the parts to join (those of whole indexes by default).
join_index_parts <- function(values, games, names = c("count", "indexed", "changes", "boards",
                                                      "windows", "groups", "check_boards",
                                                      "check_stream", "check_windows",
                                                      "check_groups", "key", "key_game")) {
  join <- function(name) {
    type <- if (name %in% c("boards", "windows", "groups")) raw() else integer()
    offsets <- if (name == "key_game") {
      as.integer(cumsum(c(0L, vapply(values, function(v) length(v$count), 0L)))[seq_along(values)])
    }
    .Call("ishikor_join_parts", lapply(values, `[[`, name), type, offsets, PACKAGE = "ishikor")
  }
  out <- lapply(names, join)
  names(out) <- names
  c(list(info = games), out)
}

# The rest of the index of games from their streams (`size` of each game,
# `v` with count, indexed and changes), made on a few threads of the
# session (search_threads()), the keys sorted: list(boards, windows,
# groups, check_boards, check_stream, check_windows, check_groups, key,
# key_game, check_keys).
derive_index <- function(size, v) {
  made <- .Call("ishikor_index_derive", size, v$count, v$indexed, v$changes,
                search_threads(), PACKAGE = "ishikor")
  if (is.character(made)) {
    stop_ishikor(paste0("the parts of the index do not fit together: ", made),
                 "ishikor_argument_error")
  }
  made
}

# A chunk's value with the rest of its part of the index made (its keys'
# games counted from 0 in the chunk), as bind_index() joins such parts.
derive_chunk <- function(value) {
  made <- derive_index(as.integer(value$info$size), value)
  c(value, made[names(made) != "check_keys"])
}

# The index of the chunks' values: their game tables bound, and their
# streams joined and the rest made from them on a few threads of the
# session, the keys sorted; or, when every chunk's part was made as it
# came (derive_chunk()), those parts joined, their sorted keys merged.
bind_index <- function(values) {
  info <- bind_tables(lapply(values, `[[`, "info"))
  # Raw facts (a column per property) are typed here, all at once.
  if (!is.null(info$PB)) info <- typed_info(info)
  info <- sort_text_levels(info)
  if (length(values) && all(vapply(values, function(v) !is.null(v$key), NA))) {
    made <- .Call("ishikor_index_join", values, search_threads(),
                  PACKAGE = "ishikor")
    return(c(list(info = info), made))
  }
  v <- join_index_parts(values, info, c("count", "indexed", "changes"))
  c(v, derive_index(v$info$size, v))
}

# Room made in R's vector heap for `bytes` of vectors to come, by a vector
# of that size made and dropped (never touched: see ishikor_heap_room), then
# freed by a light collection: the collection R would make for the vectors
# to come, and the one that the dead vectors of a previous call take, done
# now, while the session waits. Nothing for less than 16 MB, or when R cannot
# have that much.
heap_room <- function(bytes) {
  if (!is.finite(bytes) || bytes < 2^24) return(invisible())
  made <- tryCatch(.Call("ishikor_heap_room", bytes, PACKAGE = "ishikor"), error = identity)
  if (!inherits(made, "condition")) gc(full = FALSE)
  invisible()
}

# The index of joined parts: its keys sorted (unless they are), its
# checksum of checksums.
index_value <- function(v) {
  rownames(v$info) <- NULL
  keys <- if (is.null(v$check_keys)) {
    .Call("ishikor_index_keys", v$key, v$key_game, search_threads(), PACKAGE = "ishikor")
  } else v
  index <- list(games = v$info, count = v$count, indexed = v$indexed, changes = v$changes,
                boards = v$boards, windows = v$windows, groups = v$groups,
                check_boards = v$check_boards, check_stream = v$check_stream,
                check_windows = v$check_windows, check_groups = v$check_groups,
                key = keys$key, key_game = keys$key_game, check_keys = keys$check_keys)
  index$checksum <- .Call("ishikor_index_checksum", native_parts(index), PACKAGE = "ishikor")
  index$format <- index_format
  index$package <- as.character(utils::packageVersion("ishikor"))
  structure(index, class = "ishikor_index")
}

# The parts of an index as the native routines take them.
native_parts <- function(x) {
  c(list(size = x$games$size), unclass(x)[setdiff(index_parts, c("games", "format", "package"))])
}

# Refuses what is not an index of this version of the package, or one whose
# parts do not fit together (the checksums are checked natively).
check_index <- function(x, arg = "x") {
  bad <- function(what) {
    stop_ishikor(sprintf("'%s' is not a usable index: %s", arg, what), "ishikor_argument_error")
  }
  if (!inherits(x, "ishikor_index") || !is.list(x)) bad("it is not an index made by game_index()")
  missing <- setdiff(index_parts, names(x))
  if (length(missing)) bad(paste("it has no", paste(missing, collapse = ", ")))
  if (!identical(x$format, index_format) || !identical(x$package,
      as.character(utils::packageVersion("ishikor")))) {
    bad(sprintf("it was made by another version of ishikor (%s, layout %s)",
                paste(format(x$package), collapse = " "), paste(format(x$format), collapse = " ")))
  }
  n <- if (is.data.frame(x$games)) nrow(x$games) else -1L
  if (n < 0L || !is.integer(x$games$size) || !(is.character(x$games$file) || is.factor(x$games$file))) {
    bad("its game table is damaged")
  }
  for (part in c("count", "indexed", "check_boards", "check_stream", "check_windows",
                 "check_groups")) {
    if (!is.integer(x[[part]]) || length(x[[part]]) != n || anyNA(x[[part]])) {
      bad(sprintf("its part '%s' is damaged", part))
    }
  }
  if (!is.integer(x$changes) || !is.raw(x$boards) || !is.raw(x$windows) || !is.raw(x$groups) ||
      !is.integer(x$key) ||
      !is.integer(x$key_game) || length(x$key_game) != length(x$key) ||
      !is.integer(x$check_keys) || !is.integer(x$checksum) || length(x$checksum) != 1L ||
      anyNA(x$games$size)) {
    bad("its changes, bit boards, window groups, keys or checksum are damaged")
  }
  invisible(x)
}

# The parts of an index in the order the native queries take them.
native_index <- function(routine, x, ...) {
  out <- .Call(routine, native_parts(x), ..., PACKAGE = "ishikor")
  if (is.character(out)) {
    stop_ishikor(paste0("the index is damaged: ", out), "ishikor_argument_error")
  }
  out
}

# An index of `x`: itself (checked), or built from what game_index() takes.
as_index <- function(x) {
  looks <- is.list(x) && !is.object(x) && all(c("games", "changes") %in% names(x))
  if (inherits(x, "ishikor_index") || looks) check_index(x) else game_index(x, progress = FALSE)
}

#' @rdname game_index
#' @export
c.ishikor_index <- function(...) {
  parts <- list(...)
  for (k in seq_along(parts)) {
    check_index(parts[[k]], sprintf("..%d", k))
    p <- parts[[k]]
    if (!identical(.Call("ishikor_index_checksum", native_parts(p), PACKAGE = "ishikor"),
                   p$checksum)) {
      stop_ishikor(sprintf("'..%d' is not a usable index: its checksum does not match", k),
                   "ishikor_argument_error")
    }
  }
  games <- sort_text_levels(bind_tables(lapply(parts, `[[`, "games")))
  index <- index_value(join_index_parts(lapply(parts, unclass), games))
  attr(index, "failures") <- bind_tables(lapply(parts, function(p) attr(p, "failures")))
  index
}

#' @export
print.ishikor_index <- function(x, ...) {
  cat(sprintf("<ishikor index: %s, %s>\n", counted(nrow(x$games), "game"),
              counted(sum(x$indexed) + nrow(x$games), "position")))
  invisible(x)
}

# Cell codes: the states a cell allows, bit 0 empty, bit 1 black, bit 2
# white.
pattern_symbols <- c("." = 1L, "X" = 2L, "O" = 4L, "*" = 7L, "x" = 3L, "o" = 5L)
pattern_wheres <- c("corner", "side", "center", "board")

#' Patterns of stones
#'
#' \code{board_pattern} makes a pattern to search for with
#' \code{\link{find_pattern}}: from rows of text, or from a rectangle of a
#' position.
#'
#' In rows of text, \code{X} is a black stone, \code{O} a white stone,
#' \code{.} an empty point, \code{*} any state, \code{x} black or empty and
#' \code{o} white or empty. The rows are seen in the top left corner of the
#' board, touching its top and left edges (\code{"corner"}); along the top
#' edge, touching neither the left nor the right edge (\code{"side"});
#' anywhere inside, touching no edge (\code{"center"}); or they are the
#' whole board, as many rows as it has lines (\code{"board"}). A search
#' looks at every placement under the eight symmetries of the board (a
#' corner pattern in all four corners, both ways round; a side pattern along
#' all four sides).
#'
#' From a position (a \code{\link{position}} object or an integer matrix
#' \code{[y, x]} of 0, 1 and 2, such as a slice of \code{\link{boards}}),
#' \code{x} and \code{y} give the columns and rows of the rectangle (the
#' whole board when absent), and the edges it touches say where it is: two
#' neighbouring edges, a corner; one edge, a side; none, the center; all
#' four, the board. The rectangle is turned so that it is seen as above.
#'
#' @param rows A character vector of rows of equal width, or a position.
#' @param where Where the rows lie, for rows of text.
#' @param x,y For a position: the columns and rows of the rectangle (from 1,
#'   the columns and rows of \code{position()$board}).
#' @return An object of class \code{"ishikor_pattern"}: a list with
#'   \code{rows}, \code{where}, \code{width} and \code{height}. The
#'   \code{print} method draws it, with the edges of the board it touches.
#' @examples
#' board_pattern(c("....", "..X.", ".XO.", "...."), "corner")
#' @export
board_pattern <- function(rows, where = c("corner", "side", "center", "board"), x = NULL,
                          y = NULL) {
  if (inherits(rows, "ishikor_position") || is.matrix(rows)) {
    return(position_pattern(if (inherits(rows, "ishikor_position")) rows$board else rows, x, y))
  }
  if (!is.null(x) || !is.null(y)) {
    stop_ishikor("'x' and 'y' are for a rectangle of a position", "ishikor_argument_error")
  }
  if (!is.character(where) || anyNA(where)) {
    stop_ishikor("'where' must be one of \"corner\", \"side\", \"center\", \"board\"",
                 "ishikor_argument_error")
  }
  where <- tryCatch(match.arg(where), error = function(e) {
    stop_ishikor("'where' must be one of \"corner\", \"side\", \"center\", \"board\"",
                 "ishikor_argument_error")
  })
  make_pattern(rows, where)
}

make_pattern <- function(rows, where) {
  fail <- function(what) stop_ishikor(paste0("'rows' ", what), "ishikor_argument_error")
  if (!is.character(rows) || !length(rows)) fail("must be a non-empty character vector")
  if (anyNA(rows)) fail("holds NA")
  width <- nchar(rows, type = "chars")
  if (any(width == 0L)) fail("holds an empty row")
  if (any(width != width[1L])) {
    fail(sprintf("are of unequal widths (%s)", paste(unique(width), collapse = ", ")))
  }
  chars <- strsplit(rows, "", fixed = TRUE)
  other <- setdiff(unique(unlist(chars)), names(pattern_symbols))
  if (length(other)) {
    fail(sprintf("hold characters other than X O . * x o: %s",
                 paste(sQuote(other, FALSE), collapse = " ")))
  }
  w <- width[1L]
  h <- length(rows)
  room <- switch(where, corner = c(52L, 52L), side = c(50L, 52L), center = c(50L, 50L),
                 board = c(52L, 52L))
  if (w > room[1L] || h > room[2L]) {
    fail(sprintf("make a %s pattern of %d x %d, larger than any board allows (%d x %d)",
                 where, w, h, room[1L], room[2L]))
  }
  if (where == "board" && w != h) {
    fail(sprintf("make a board pattern of %d x %d: a board is square", w, h))
  }
  structure(list(rows = rows, where = where, width = w, height = h), class = "ishikor_pattern")
}

# The pattern of a rectangle of a board matrix.
position_pattern <- function(board, x, y) {
  if (!is.numeric(board) || !is.matrix(board) || nrow(board) != ncol(board) ||
      !nrow(board) || anyNA(board) || any(!board %in% 0:2)) {
    stop_ishikor("the position must be a square matrix of 0, 1 and 2", "ishikor_argument_error")
  }
  size <- nrow(board)
  span <- function(v, arg) {
    if (is.null(v)) return(c(1L, size))
    if (!is.numeric(v) || !length(v) || anyNA(v) || any(v != trunc(v)) || any(v < 1) ||
        any(v > size)) {
      stop_ishikor(sprintf("'%s' must be %s of the position, from 1 to %d",
                           arg, if (arg == "x") "columns" else "rows", size),
                   "ishikor_argument_error")
    }
    as.integer(range(v))
  }
  xs <- span(x, "x")
  ys <- span(y, "y")
  cut <- board[ys[1L]:ys[2L], xs[1L]:xs[2L], drop = FALSE]
  top <- ys[1L] == 1L
  bottom <- ys[2L] == size
  left <- xs[1L] == 1L
  right <- xs[2L] == size
  flip_y <- function(m) m[rev(seq_len(nrow(m))), , drop = FALSE]
  flip_x <- function(m) m[, rev(seq_len(ncol(m))), drop = FALSE]
  touching <- sum(top, bottom, left, right)
  where <- if (touching == 4L) {
    "board"
  } else if (touching == 0L) {
    "center"
  } else if ((top || bottom) && (left || right)) {
    if (!top) cut <- flip_y(cut)
    if (!left) cut <- flip_x(cut)
    "corner"
  } else if (touching == 2L) {
    stop_ishikor("the rectangle touches two opposite edges only: a side pattern as wide as the board",
                 "ishikor_argument_error")
  } else {
    if (left || right) {
      cut <- t(cut)
      if (right) cut <- flip_y(cut)
    } else if (bottom) {
      cut <- flip_y(cut)
    }
    "side"
  }
  symbols <- c(".", "X", "O")
  rows <- apply(cut, 1L, function(r) paste(symbols[r + 1L], collapse = ""))
  make_pattern(unname(rows), where)
}

#' @export
print.ishikor_pattern <- function(x, ...) {
  cat(sprintf("<%s pattern, %d x %d>\n", x$where, x$width, x$height))
  edges <- switch(x$where, corner = c(TRUE, FALSE, TRUE, FALSE), side = c(TRUE, FALSE, FALSE, FALSE),
                  center = c(FALSE, FALSE, FALSE, FALSE), board = c(TRUE, TRUE, TRUE, TRUE))
  line <- strrep("-", x$width)
  pad <- function(r) paste0(if (edges[3L]) "|" else " ", r, if (edges[4L]) "|" else "")
  corner <- function(l, r) paste0(if (edges[3L]) l else " ", line, if (edges[4L]) r else "")
  if (edges[1L]) cat(corner("+", "+"), "\n", sep = "")
  cat(paste0(pad(x$rows), "\n"), sep = "")
  if (edges[2L]) cat(corner("+", "+"), "\n", sep = "")
  invisible(x)
}

check_pattern <- function(pattern) {
  if (!inherits(pattern, "ishikor_pattern")) {
    stop_ishikor("'pattern' must be a pattern made by board_pattern()", "ishikor_argument_error")
  }
  # Made again from its rows, so that a pattern altered by hand is checked.
  make_pattern(pattern$rows, if (is.character(pattern$where) && length(pattern$where) == 1L &&
                                 pattern$where %in% pattern_wheres) pattern$where else "?")
}

# The threads of a query (see find_pattern()).
search_threads <- function() {
  n <- getOption("ishikor.threads")
  if (!is.null(n)) {
    if (!is.numeric(n) || length(n) != 1L || is.na(n) || n < 1 || n != trunc(n)) {
      stop_ishikor("option 'ishikor.threads' must be one whole number of threads, 1 or more",
                   "ishikor_argument_error")
    }
    return(as.integer(min(n, 256)))
  }
  # Else 8, which the native code cuts to the machine's cores (asking R for
  # them, parallel::detectCores(), runs a shell command on Linux).
  n <- getOption("mc.cores")
  if (!is.numeric(n) || length(n) != 1L || is.na(n) || n < 1) n <- 8L
  if (nzchar(Sys.getenv("_R_CHECK_LIMIT_CORES_")) &&
      !identical(tolower(Sys.getenv("_R_CHECK_LIMIT_CORES_")), "false")) n <- min(n, 2L)
  as.integer(min(trunc(n), 8L))
}

#' Where a pattern arises
#'
#' \code{find_pattern} searches every position of the main line of every
#' game for a pattern made by \code{\link{board_pattern}}, under the eight
#' symmetries of the board, with the colours as given and, with
#' \code{colors = "both"}, also reversed.
#'
#' A placement is the board points the pattern covers, with the state it
#' asks of each. A hit is a game, a move number k and a placement where the
#' position after move k matches and the position after move k - 1 did not:
#' the pattern arises there, by a move or a capture. A pattern that vanishes
#' and arises again gives a hit each time; at move 0 (the setup) a match is
#' a hit. A pattern that is the same under some symmetries gives one hit per
#' placement, under the first symmetry that gives it (colours as given
#' before reversed, then by symmetry number). A pattern larger than a board
#' has no hit there; a \code{"board"} pattern matches only games of its
#' size.
#'
#' The symmetries are numbered: 1 the pattern as given, 2 mirrored left to
#' right, 3 mirrored top to bottom, 4 turned half a turn; 5 to 8 the same
#' after the pattern is first reflected in its main diagonal (its rows
#' become columns): 5 reflected, 6 reflected then mirrored left to right, 7
#' reflected then mirrored top to bottom, 8 reflected and turned.
#'
#' The games are searched on a few threads of the session (the hits are the
#' same, in the same order, on any number): \code{getOption("ishikor.threads")}
#' of them, else \code{getOption("mc.cores")} (which the workers of a future
#' plan set to 1, so that a query on workers takes one core each), else 8,
#' and without the first option at most 2 under \code{R CMD check}'s
#' \code{_R_CHECK_LIMIT_CORES_}; never more than the machine's cores.
#'
#' @param x An index made by \code{\link{game_index}}, or anything it takes.
#' @param pattern A pattern made by \code{\link{board_pattern}}.
#' @param colors \code{"both"}: the colours as given and reversed;
#'   \code{"fixed"}: as given only.
#' @return A data frame (class \code{"ishikor_hits"}) with one row per hit,
#'   in input order then move order: \code{file}, \code{game}, \code{move}
#'   (k), \code{node} (the node of move k; 1, the root, for move 0),
#'   \code{swapped} (colours reversed), \code{symmetry} (1 to 8, above),
#'   \code{x}, \code{y} (the board point under the pattern's top left
#'   cell); the continuation: \code{next_move}, \code{next_color} and
#'   \code{next_point} of the first later move of the main line played
#'   inside the placement (\code{NA} when there is none), and
#'   \code{next_x}, \code{next_y}, that point in the pattern's own cells
#'   (column and row of the pattern as given); and the \code{date} and
#'   \code{winner} of the game (see \code{\link{game_info}}).
#'   \code{next_color} and \code{next_point} are factors, with the levels
#'   of the \code{color} and \code{point} columns of \code{\link{moves}}
#'   over the index's games: \code{c("B", "W")}, and the points of the
#'   largest board among them, row by row from the top, then \code{"pass"};
#'   \code{as.character()} gives their text (\code{"B"}, \code{"Q16"}).
#'   The pattern is its attribute \code{"pattern"}.
#' @seealso \code{\link{continuations}}
#' @examples
#' path <- system.file("extdata", "gnugo-selfplay.sgf", package = "ishikor")
#' hits <- find_pattern(path, board_pattern(c("...", ".X.", "..."), "center"))
#' head(hits)
#' @export
find_pattern <- function(x, pattern, colors = c("both", "fixed")) {
  pattern <- check_pattern(pattern)
  if (!is.character(colors) || anyNA(colors) || !all(colors %in% c("both", "fixed"))) {
    stop_ishikor("'colors' must be \"both\" or \"fixed\"", "ishikor_argument_error")
  }
  colors <- match.arg(colors)
  index <- as_index(x)
  cells <- unname(pattern_symbols[unlist(strsplit(pattern$rows, "", fixed = TRUE))])
  games <- index$games
  table <- list(file = games$file, game = games$game, date = games$date, winner = games$winner)
  out <- new_frame(native_index("ishikor_find_pattern", index, cells, pattern$width,
                                pattern$height, match(pattern$where, pattern_wheres) - 1L,
                                colors == "both", table, search_threads()))
  # The levels in moves()'s order (the same unless boards of more than 25
  # lines meet smaller ones).
  out$next_point <- point_order(out$next_point)
  class(out) <- c("ishikor_hits", "data.frame")
  attr(out, "pattern") <- pattern
  out
}

#' @export
`[.ishikor_hits` <- function(x, ...) {
  out <- NextMethod()
  if (is.data.frame(out)) {
    attr(out, "pattern") <- attr(x, "pattern")
    class(out) <- class(x)
  }
  out
}

#' What was played next
#'
#' \code{continuations} counts, over hits of \code{\link{find_pattern}},
#' the cells of the pattern where the next move inside it was played.
#' Colours are relative to the pattern's: in a hit with the colours reversed,
#' a white move counts as black, and a win of white as a win of black. The
#' \code{plot} method draws the pattern with each cell's label and count.
#'
#' @param hits The result of \code{\link{find_pattern}}, or rows of it.
#' @return A data frame (class \code{"ishikor_continuations"}) with one row
#'   per cell played: \code{x}, \code{y} (the cell in the pattern),
#'   \code{label} (\code{"A"}, \code{"B"}, ... most frequent first),
#'   \code{count}, \code{black}, \code{white} (how often each colour played
#'   there) and \code{black_wins}, \code{white_wins} (in how many of those
#'   games that colour won). The pattern is its attribute \code{"pattern"}.
#' @examples
#' path <- system.file("extdata", "gnugo-selfplay.sgf", package = "ishikor")
#' hits <- find_pattern(path, board_pattern(c("...", ".X.", "..."), "center"))
#' continuations(hits)
#' @export
continuations <- function(hits) {
  need <- c("swapped", "next_color", "next_x", "next_y", "winner")
  pattern <- attr(hits, "pattern")
  if (!is.data.frame(hits) || !all(need %in% names(hits)) ||
      !inherits(pattern, "ishikor_pattern")) {
    stop_ishikor("'hits' must be the result of find_pattern()", "ishikor_argument_error")
  }
  pattern <- check_pattern(pattern)
  w <- pattern$width
  played <- !is.na(hits$next_x)
  cell <- (hits$next_y[played] - 1L) * w + hits$next_x[played]
  # Colours as codes, 1 black and 2 white (NA for anything else), from
  # factors (those of find_pattern()) or text; reversed where the hit's are.
  code <- function(v) {
    if (is.factor(v)) match(levels(v), c("B", "W"))[as.integer(v)] else match(v, c("B", "W"))
  }
  swapped <- which(hits$swapped[played])
  color <- code(hits$next_color[played])
  color[swapped] <- 3L - color[swapped]
  winner <- code(hits$winner[played])
  winner[swapped] <- 3L - winner[swapped]
  cells <- w * pattern$height
  count <- tabulate(cell, cells)
  tally <- function(keep) tabulate(cell[keep], cells)
  black <- tally(color %in% 1L)
  white <- tally(color %in% 2L)
  black_wins <- tally(color %in% 1L & winner %in% 1L)
  white_wins <- tally(color %in% 2L & winner %in% 2L)
  seen <- which(count > 0L)
  seen <- seen[order(-count[seen], seen)]
  labels <- c(LETTERS, letters)
  labels <- if (length(seen) <= length(labels)) labels[seq_along(seen)]
            else c(labels, as.character(seq_len(length(seen) - length(labels))))
  out <- data.frame(x = (seen - 1L) %% w + 1L, y = (seen - 1L) %/% w + 1L, label = labels,
                    count = count[seen], black = black[seen], white = white[seen],
                    black_wins = black_wins[seen], white_wins = white_wins[seen],
                    stringsAsFactors = FALSE)
  class(out) <- c("ishikor_continuations", "data.frame")
  attr(out, "pattern") <- pattern
  out
}

#' @rdname continuations
#' @param x The result of \code{continuations}.
#' @param main A title.
#' @param ... Passed to \code{plot.window}.
#' @export
plot.ishikor_continuations <- function(x, main = NULL, ...) {
  pattern <- attr(x, "pattern")
  w <- pattern$width
  h <- pattern$height
  old <- graphics::par(mar = c(0.5, 0.5, if (is.null(main)) 0.5 else 2.2, 0.5))
  on.exit(graphics::par(old))
  graphics::plot.new()
  graphics::plot.window(xlim = c(0.3, w + 0.7), ylim = c(h + 0.7, 0.3), asp = 1, ...)
  graphics::rect(0.3, h + 0.7, w + 0.7, 0.3, col = "#DCB35C", border = NA)
  edges <- switch(pattern$where, corner = c(TRUE, FALSE, TRUE, FALSE),
                  side = c(TRUE, FALSE, FALSE, FALSE), center = rep(FALSE, 4L),
                  board = rep(TRUE, 4L))
  # Lines run out past the pattern where the board goes on.
  x0 <- if (edges[3L]) 1 else 0.3
  x1 <- if (edges[4L]) w else w + 0.7
  y0 <- if (edges[1L]) 1 else 0.3
  y1 <- if (edges[2L]) h else h + 0.7
  graphics::segments(x0, seq_len(h), x1, seq_len(h))
  graphics::segments(seq_len(w), y0, seq_len(w), y1)
  chars <- matrix(unlist(strsplit(pattern$rows, "", fixed = TRUE)), h, w, byrow = TRUE)
  at <- which(chars != ".", arr.ind = TRUE)
  symbol <- chars[at]
  stone <- symbol %in% c("X", "O")
  graphics::symbols(at[stone, 2L], at[stone, 1L], circles = rep(0.46, sum(stone)),
                    inches = FALSE, add = TRUE, bg = ifelse(symbol[stone] == "X", "black", "white"))
  if (any(!stone)) {
    graphics::text(at[!stone, 2L], at[!stone, 1L], symbol[!stone], col = "grey30")
  }
  if (nrow(x)) {
    on_stone <- chars[cbind(x$y, x$x)] %in% c("X", "O")
    graphics::symbols(x$x[!on_stone], x$y[!on_stone], circles = rep(0.4, sum(!on_stone)),
                      inches = FALSE, add = TRUE, bg = "#DCB35C", fg = NA)
    graphics::text(x$x, x$y - 0.12, x$label, font = 2, col = "darkred")
    graphics::text(x$x, x$y + 0.22, x$count, cex = 0.7, col = "darkred")
  }
  if (!is.null(main)) graphics::title(main = display_text(main, 120L))
  invisible(x)
}

#' Games that are the same
#'
#' \code{duplicate_games} finds the games whose main lines (setup and moves,
#' passes included) are the same up to the eight symmetries of the board.
#' Games without a move are left out.
#'
#' @inheritParams find_pattern
#' @return A data frame with one row per game that has a duplicate:
#'   \code{file}, \code{game} and \code{group}, one group number (from 1)
#'   per set of two or more games, in order of their first game; the rows
#'   by group, then in input order.
#' @examples
#' path <- system.file("extdata", "gnugo-selfplay.sgf", package = "ishikor")
#' duplicate_games(c(path, path))
#' @export
duplicate_games <- function(x) {
  index <- as_index(x)
  group <- native_index("ishikor_duplicate_games", index)
  keep <- which(group > 0L)
  keep <- keep[order(group[keep], keep)]
  data.frame(file = index$games$file[keep], game = index$games$game[keep], group = group[keep],
             stringsAsFactors = FALSE)
}
