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
#' The values are typed. Full-width forms (\code{６．５}, \code{２０１６－０３－０９},
#' \code{Ｂ＋Ｒ}, the ideographic space), as CJK records write them, read as
#' their ASCII in every typed field.
#' \itemize{
#'   \item \code{komi} is read from \code{KM} in points. The value must be
#'     a plain number (an optional sign, digits, \code{.} or \code{,} as the
#'     decimal mark, white space around it). A whole number of at least 100
#'     in size that is a multiple of 25 is on the scale of the Fox server,
#'     hundredths (\code{750} is 7.5, \code{375} is 3.75). A value that then
#'     ends in .25 or .75 is in stones, as Chinese records write komi, and is
#'     doubled to points (\code{3.75} is 7.5 points). The result must be a
#'     multiple of 0.5 no larger than 50 in size; any other value
#'     (\code{75}, \code{6.3}, \code{110}, \code{"7.5 points"}) gives
#'     \code{NA}, never a guess.
#'   \item \code{handicap} is \code{HA} when it is written: a whole number
#'     from 0 to 100 (\code{HA[7.5]} gives \code{NA}). Without \code{HA}
#'     (or with an empty \code{HA}), a game whose main line sets no stones
#'     has handicap 0. A game without \code{HA} whose main line sets stones
#'     gives \code{NA}: the table counts the setup stones of the main line
#'     (\code{setup}) but not their colour, their node or who moves first,
#'     so it cannot tell handicap stones (black stones at the root, White to
#'     move) from a problem or a position set up; \code{\link{sgf_stones}}
#'     and \code{\link{moves}} give those facts.
#'   \item \code{black_rank} and \code{white_rank} are \code{BR} and
#'     \code{WR} as written; \code{black_level}, \code{black_kind},
#'     \code{white_level} and \code{white_kind} are read from them: kyu
#'     ranks from 1 to 30 (\code{1k}, \code{30 kyu}, \code{15級},
#'     \code{15级}, \code{5급}), dan ranks from 1 to 9 (\code{9d},
#'     \code{9 Dan}, \code{9段}, \code{9단}, \code{初段}, \code{九段}) and
#'     professional ranks from 1 to 9 (\code{9p}, \code{9 pro}, \code{P9},
#'     \code{P9段}, \code{9段 プロ}, \code{프로 9단}). A trailing \code{*}
#'     or \code{?} (a rank the server is not sure of) is allowed; anything
#'     else (\code{?}, \code{-}, \code{NR}, ratings, titles such as
#'     \code{十段}, numbers out of range) gives \code{NA}.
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
#' Categories are factors, so that tables of millions of games stay small:
#' \code{winner}, \code{by} and the rank kinds have fixed levels; the names,
#' ranks, results, events, rounds, places and rules have their own values as
#' levels, sorted by their bytes (the same order in every locale). Their
#' text is UTF-8 with white space around removed (bytes that are not UTF-8,
#' which only an edited game holds, become U+FFFD); empty text is \code{NA}.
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
#'   columns
#'   \describe{
#'     \item{\code{file}}{a factor of the files of the games (\code{NA} for
#'       text; \code{as.character()} gives the paths);}
#'     \item{\code{game}}{integer, the number of the game tree in its file;}
#'     \item{\code{black}, \code{white}}{factors, the players' names
#'       (\code{PB}, \code{PW});}
#'     \item{\code{black_rank}, \code{white_rank}}{factors, the ranks as
#'       written (\code{BR}, \code{WR});}
#'     \item{\code{black_level}, \code{white_level}}{integer, the number of
#'       the rank;}
#'     \item{\code{black_kind}, \code{white_kind}}{factors of the levels
#'       \code{"kyu"}, \code{"dan"}, \code{"pro"}: the kind of the rank;}
#'     \item{\code{size}}{integer, the board size;}
#'     \item{\code{komi}}{numeric, in points;}
#'     \item{\code{handicap}}{integer, the number of handicap stones;}
#'     \item{\code{result}}{factor, \code{RE} as written;}
#'     \item{\code{winner}}{factor of the levels \code{"B"}, \code{"W"},
#'       \code{"draw"};}
#'     \item{\code{margin}}{numeric, in points; \code{NA} unless won by
#'       points;}
#'     \item{\code{by}}{factor of the levels \code{"points"},
#'       \code{"resign"}, \code{"time"}, \code{"forfeit"}: how the game was
#'       won;}
#'     \item{\code{date}}{class \code{Date}, the first full date of
#'       \code{DT};}
#'     \item{\code{event}, \code{round}, \code{place}, \code{rules}}{factors,
#'       \code{EV}, \code{RO}, \code{PC}, \code{RU} as written;}
#'     \item{\code{nodes}}{integer, the nodes of the tree;}
#'     \item{\code{moves}}{integer, the moves of the main line;}
#'     \item{\code{setup}}{integer, the points the main line's setup
#'       properties (\code{AB}, \code{AW}, \code{AE}) name;}
#'     \item{\code{variations}}{integer, the lines of play besides the main
#'       line.}
#'   }
#'   Values that are absent or cannot be read are \code{NA}.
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
  info <- sort_text_levels(res$value)
  attr(info, "failures") <- report(res$failures, res$notes)
  attr(info, "notes") <- res$notes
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
