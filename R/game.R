#' Players, result and shape of games
#'
#' \code{game_info} gathers the facts of a game that a summary needs: the
#' players and their ranks, the board size, komi, handicap, result, date,
#' the number of nodes, the moves of the main line, the setup stones and the
#' number of variations (lines of play besides the main line). For a
#' collection it gives one row per game.
#'
#' \code{main_line} is the path from the root that always takes the first
#' variation, as node numbers.
#'
#' \code{board_size} reads the property \code{SZ} of the root (19 when it is
#' absent). Square boards of 1 to 52 lines are supported.
#'
#' @param game A game read by \code{\link{read_sgf}} (for \code{game_info}
#'   also a collection).
#' @return \code{game_info}: a data frame with one row per game.
#'   \code{main_line}: an integer vector of node numbers, starting with 1.
#'   \code{board_size}: an integer.
#' @examples
#' path <- system.file("extdata", "gnugo-selfplay.sgf", package = "ishikor")
#' game <- read_sgf(path)
#' game_info(game)
#' main_line(game)
#' board_size(game)
#' @export
game_info <- function(game) {
  if (inherits(game, "ishikor_collection")) {
    rows <- lapply(game, game_info)
    if (!length(rows)) return(game_info_row(NULL))
    return(do.call(rbind, rows))
  }
  check_game(game)
  game_info_row(game)
}

game_info_row <- function(game) {
  if (is.null(game)) {
    return(data.frame(file = character(), game = integer(),
                      black = character(), white = character(),
                      size = integer(), komi = character(),
                      handicap = character(), result = character(),
                      date = character(), nodes = integer(),
                      moves = integer(), setup = integer(),
                      variations = integer(), stringsAsFactors = FALSE))
  }
  props <- game$properties
  root <- function(id) {
    v <- props$value[props$node == 1L & props$id == id]
    if (length(v)) v[1L] else NA_character_
  }
  player <- function(name, rank) {
    n <- root(name)
    r <- root(rank)
    if (!is.na(r) && nzchar(r)) paste0(if (is.na(n)) "?" else n, " (", r, ")") else n
  }
  line <- main_line(game)
  stones <- tryCatch(sgf_stones(game, line), error = function(e) NULL)
  data.frame(file = game$file, game = game$game,
             black = player("PB", "BR"), white = player("PW", "WR"),
             size = board_size(game), komi = root("KM"),
             handicap = root("HA"), result = root("RE"), date = root("DT"),
             nodes = length(game$nodes),
             moves = sum(props$node %in% line & props$id %in% c("B", "W")),
             setup = if (is.null(stones)) NA_integer_ else sum(!stones$ismove),
             variations = sum(lengths(game$children) == 0L) - 1L,
             stringsAsFactors = FALSE)
}

#' @rdname game_info
#' @export
main_line <- function(game) {
  check_game(game)
  line <- integer(length(game$nodes))
  node <- 1L
  k <- 0L
  repeat {
    k <- k + 1L
    line[k] <- node
    next_nodes <- game$children[[node]]
    if (!length(next_nodes)) break
    node <- next_nodes[1L]
  }
  line[seq_len(k)]
}

#' @rdname game_info
#' @export
board_size <- function(game) {
  check_game(game)
  props <- game$properties
  sz <- props$value[props$node == 1L & props$id == "SZ"]
  if (!length(sz)) return(19L)
  sz <- trimws(sz[1L])
  parts <- strsplit(sz, ":", fixed = TRUE)[[1L]]
  if (length(parts) == 2L && parts[1L] != parts[2L]) {
    stop(sprintf("non-square board SZ[%s] is not supported", sz), call. = FALSE)
  }
  n <- suppressWarnings(as.integer(parts[1L]))
  if (length(parts) > 2L || is.na(n) || n < 1L || n > 52L ||
      !grepl("^[0-9]+(:[0-9]+)?$", sz)) {
    stop(sprintf("board size SZ[%s] is not a number of lines from 1 to 52", sz),
         call. = FALSE)
  }
  n
}

check_game <- function(game, arg = deparse(substitute(game))) {
  if (!inherits(game, "ishikor_game")) {
    stop(sprintf("'%s' must be a game read by read_sgf(), not %s", arg,
                 class(game)[1L]), call. = FALSE)
  }
  invisible(game)
}

#' @export
`[.ishikor_collection` <- function(x, i) {
  collection(unclass(x)[i], attr(x, "failures"))
}
