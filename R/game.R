#' Players, result and shape of games
#'
#' \code{game_info} gathers the facts of games that a summary or an analysis
#' of a collection needs: the players and their ranks, the board size, komi,
#' handicap, result, date, event, the number of nodes, the moves of the main
#' line, the setup stones and the number of variations (lines of play besides
#' the main line). It gives one row per game of a game, a collection, or the
#' files named by a character vector of paths, which are then read where the
#' work runs (on the workers of a parallel plan of the future framework, see
#' \code{\link{moves}}), so that only the table comes back.
#'
#' The values are typed:
#' \itemize{
#'   \item \code{komi} is read from \code{KM} in points. The value must be
#'     a plain number (an optional sign, digits, \code{.} or \code{,} as the
#'     decimal mark, white space around it; full-width digits count as
#'     digits). A whole number of at least 100 in size that is a multiple of
#'     25 is on the scale of the Fox server, hundredths (\code{750} is 7.5,
#'     \code{375} is 3.75). A value that then ends in .25 or .75 is in
#'     stones, as Chinese records write komi, and is doubled to points
#'     (\code{3.75} is 7.5 points). The result must be a multiple of 0.5 no
#'     larger than 50 in size; any other value (\code{75}, \code{6.3},
#'     \code{110}, \code{"7.5 points"}) gives \code{NA}, never a guess.
#'   \item \code{handicap} is a whole number from 0 to 100 (\code{HA[7.5]}
#'     gives \code{NA}).
#'   \item \code{result} is \code{RE} as written; \code{winner},
#'     \code{margin} and \code{by} are read from it in the SGF forms
#'     (\code{B+R}, \code{W+Resign}, \code{B+T}, \code{W+F}, \code{B+3.5},
#'     \code{0} or \code{Draw}, \code{Void}, \code{?}), English sentences
#'     and the common Chinese, Japanese and Korean forms; what cannot be read
#'     with certainty gives \code{NA}.
#'   \item \code{date} is the first full year-first date in \code{DT}
#'     (\code{-}, \code{/} or \code{.} between the parts, \code{20160309},
#'     \code{2016年3月9日}, or an English month name with the day). Partial
#'     dates are skipped; an impossible first date or a day-first date gives
#'     \code{NA}.
#' }
#'
#' A game that cannot be summed up (its board is not square or larger than
#' 52 lines, a point of its main line is not a point, or the value given is
#' no game object) gives a row of \code{NA} beside its \code{file} and
#' \code{game}; files that cannot be read give no row. One warning names
#' each with its message, and the attribute \code{"failures"} of the table
#' lists them (the columns of \code{\link{moves}}' failures). No source
#' gives a table of no rows with all the columns.
#'
#' \code{main_line} is the path from the root that always takes the first
#' variation, as node numbers.
#'
#' \code{board_size} reads the property \code{SZ} of the root (19 when it is
#' absent). Square boards of 1 to 52 lines are supported.
#'
#' @param game A game read by \code{\link{read_sgf}}; for \code{game_info}
#'   also a collection or a character vector of paths to SGF files.
#' @inheritParams read_sgf
#' @inheritParams moves
#' @return \code{game_info}: a data frame with one row per game and the
#'   columns \code{file} (a factor of the files), \code{game} (the number of the game tree in its
#'   file), \code{black}, \code{black_rank}, \code{white}, \code{white_rank}
#'   (names and ranks as written), \code{size} (integer), \code{komi}
#'   (numeric, in points), \code{handicap} (integer), \code{result} (as
#'   written), \code{winner} (\code{"B"}, \code{"W"}, \code{"draw"} or
#'   \code{NA}), \code{margin} (numeric, points; \code{NA} unless won by
#'   points), \code{by} (\code{"points"}, \code{"resign"}, \code{"time"},
#'   \code{"forfeit"} or \code{NA}), \code{date} (class \code{Date}: the
#'   first full date of \code{DT}), \code{event}, \code{round}, \code{place},
#'   \code{rules} (as written), \code{nodes}, \code{moves} (of the main
#'   line), \code{setup} (setup stones of the main line) and
#'   \code{variations}.
#'   \code{main_line}: an integer vector of node numbers, starting with 1.
#'   \code{board_size}: an integer.
#' @examples
#' path <- system.file("extdata", "gnugo-selfplay.sgf", package = "ishikor")
#' game <- read_sgf(path)
#' game_info(game)
#' main_line(game)
#' board_size(game)
#' @export
game_info <- function(game, encoding = NULL, progress = interactive(), output = NULL,
                      table = NULL) {
  sources <- as_sources(game, "game")
  enc <- check_encoding(encoding)
  check_flag(progress)
  res <- run_chunks(sources, chunk_game_info, args = list(encoding = enc),
                    progress = progress && sources$kind == "paths",
                    output = output, table = table, what = "game_info")
  if (!is.null(output)) return(written(res, "error"))
  info <- res$value
  attr(info, "failures") <- report(res$failures, res$notes)
  info
}

# The chunk function of game_info(): the typed facts of the games of the
# sources `x`, typed where the work runs.
chunk_game_info <- function(x, labels, args) {
  res <- .Call("ishikor_game_info", x, args$encoding, PACKAGE = "ishikor")
  raw <- res$value
  raw$file <- label_factor(labels, raw$source)
  chunk_part(res, labels, typed_info(raw))
}

# The game_info() table of raw facts: values parsed into their types.
typed_info <- function(raw) {
  text <- function(v) {
    v <- trimws(v)
    v[!is.na(v) & !nzchar(v)] <- NA_character_
    v
  }
  result <- result_fields(raw$RE)
  data.frame(file = raw$file, game = as.integer(raw$game),
             black = text(raw$PB), black_rank = text(raw$BR),
             white = text(raw$PW), white_rank = text(raw$WR),
             size = as.integer(raw$size), komi = komi_value(raw$KM),
             handicap = handicap_value(raw$HA), result = text(raw$RE),
             winner = result$winner, margin = result$margin, by = result$by,
             date = date_value(raw$DT), event = text(raw$EV),
             round = text(raw$RO), place = text(raw$PC), rules = text(raw$RU),
             nodes = as.integer(raw$nodes), moves = as.integer(raw$moves),
             setup = as.integer(raw$setup),
             variations = as.integer(raw$variations),
             stringsAsFactors = FALSE)
}

#' @rdname game_info
#' @export
main_line <- function(game) {
  check_game(game)
  single_value(.Call("ishikor_main_line", game, PACKAGE = "ishikor"), game)
}

#' @rdname game_info
#' @export
board_size <- function(game) {
  check_game(game)
  single_value(.Call("ishikor_board_size", game, PACKAGE = "ishikor"), game)
}

#' @export
`[.ishikor_collection` <- function(x, i) {
  collection(unclass(x)[i], attr(x, "failures"))
}
