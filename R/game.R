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
print.ishikor_game <- function(x, ...) {
  info <- game_info(x)
  cat(summary_lines(info), sep = "\n")
  invisible(x)
}

# The game summary as lines of text.
summary_lines <- function(info) {
  or_unknown <- function(v) ifelse(is.na(v) | !nzchar(v), "?", v)
  source <- if (is.na(info$file)) "text" else info$file
  if (info$game > 1L) source <- paste0(source, ", game ", info$game)
  extras <- c(if (!is.na(info$komi)) paste("komi", info$komi),
              if (!is.na(info$handicap)) paste("handicap", info$handicap))
  c(sprintf("SGF game (%s)", source),
    sprintf("  Black:      %s", or_unknown(info$black)),
    sprintf("  White:      %s", or_unknown(info$white)),
    sprintf("  Board:      %d x %d%s", info$size, info$size,
            if (length(extras)) paste0(", ", paste(extras, collapse = ", ")) else ""),
    sprintf("  Result:     %s", or_unknown(info$result)),
    if (!is.na(info$date)) sprintf("  Date:       %s", info$date),
    sprintf("  Main line:  %d moves, %d setup stones", info$moves, info$setup),
    sprintf("  Tree:       %d nodes, %d variation%s", info$nodes,
            info$variations, if (info$variations == 1L) "" else "s"))
}

#' @export
print.ishikor_collection <- function(x, ...) {
  failures <- attr(x, "failures")
  cat(sprintf("SGF collection: %d game%s", length(x),
              if (length(x) == 1L) "" else "s"),
      if (NROW(failures)) sprintf(", %d file%s failed", nrow(failures),
                                  if (nrow(failures) == 1L) "" else "s"),
      "\n", sep = "")
  if (length(x)) {
    info <- game_info(x[seq_len(min(length(x), 10L))])
    info$file <- basename(info$file)
    shown <- c("file", if (any(info$game > 1L)) "game", "black", "white",
               "size", "moves", "result")
    print(info[shown], row.names = FALSE)
    if (length(x) > 10L) cat("... and", length(x) - 10L, "more\n")
  }
  if (NROW(failures)) {
    cat("Failed:\n")
    cat(paste0("  ", failures$file, ": ", failures$message), sep = "\n")
  }
  invisible(x)
}

#' @export
`[.ishikor_collection` <- function(x, i) {
  collection(unclass(x)[i], attr(x, "failures"))
}

#' @export
plot.ishikor_game <- function(x, ...) {
  plot(position(x), ...)
}
