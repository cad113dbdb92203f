#' Read SGF game records
#'
#' Reads Go game records in the Smart Game Format from files or from text
#' and returns them as game objects: the node tree of the record, each node's
#' raw text, and its properties.
#'
#' A record with one game tree gives an \code{"ishikor_game"}. Several paths,
#' or a record holding several game trees (a collection), give an
#' \code{"ishikor_collection"}: a list of games, one per game tree. A file of
#' a collection that cannot be read or parsed does not stop the reading: a
#' warning names every such file with its message, and the attribute
#' \code{"failures"} of the result holds them as a data frame (the columns
#' of \code{\link{moves}}' failures: \code{file}, \code{game},
#' \code{kind} \code{"read"}, \code{message}, ...). Folders among several
#' paths stand for the SGF records below them. A single file that fails is an error
#' (class \code{"ishikor_read_error"}) naming the file: one that does not
#' exist, a directory, an empty file, one holding no game tree. With a
#' parallel plan of the future framework set, the files are read on its
#' workers (see \code{\link{moves}}).
#'
#' Encodings. Records are decoded to UTF-8 before they are split, so that a
#' character of a double-byte encoding whose second byte is a bracket or a
#' backslash cannot end or escape a value. With \code{encoding = NULL} the
#' encoding is the one the record names in the \code{CA} property of its
#' root (each game tree of a collection file its own), with the names as
#' records write them (\code{GB2312}, \code{GBK} and \code{GB18030} read
#' as GB18030; \code{Shift_JIS} as CP932; \code{Big5} as Big5-HKSCS;
#' \code{EUC-KR} as CP949; \code{ISO-8859-1}, \code{US-ASCII} and
#' \code{Windows-1252} as Windows-1252; any name that \code{iconv} knows),
#' UTF-8 when there is none; a byte-order mark decides before \code{CA}. A
#' record whose \code{CA} names a Western single-byte encoding, or one whose
#' bytes are invalid in it, but whose bytes are valid UTF-8, is read as
#' UTF-8. A record without \code{CA} that is not valid UTF-8 is read in the
#' encoding among GB18030, Shift_JIS and Windows-1252 that keeps its
#' structure and that its bytes most look like, with a warning that this is
#' a guess. Bytes invalid in the encoding become U+FFFD, with one warning
#' naming the file and the count; an unknown \code{CA} gives a warning and
#' UTF-8. These warnings have the class \code{"ishikor_encoding_warning"}.
#' Every string returned is valid UTF-8 and marked as such. \code{encoding}
#' overrides all of this. Text given as characters (marked as UTF-8 or
#' latin1 in R) is read as it is; text of unknown encoding, as
#' \code{readLines} gives it, is read as the bytes of a file.
#'
#' The properties of every node are split natively. A value holding several
#' entries (\code{AB[aa][bb]}) gives one row per entry; escapes follow SGF
#' (a backslash makes the character after it plain, so \code{\\]} is a
#' bracket inside the value and \code{\\\\} a backslash), and a backslash
#' before a line break (a soft line break) is dropped with it. Lower-case
#' letters in property identifiers (old SGF versions, \code{AddBlack}) are
#' dropped. A record cut short (closing parentheses missing at its end) is
#' completed, so that its last node is kept. A game tree that wraps several
#' game trees (\code{((;B[aa])(;B[bb]))}) gives one game for each.
#'
#' @param file A character vector of paths to SGF files.
#' @param text SGF text, used instead of \code{file} (a character vector; its
#'   elements are joined with line breaks).
#' @param encoding \code{NULL}, or the encoding of the records, overriding
#'   what they say (a name \code{iconv} knows, or one of the names records
#'   write).
#' @param progress Whether to show a progress bar when reading more than
#'   five files. Progress is signalled through \pkg{progressr} in any case,
#'   so that handlers set with \code{progressr::handlers()} show it.
#' @return An object of class \code{"ishikor_game"}, a list with the elements
#'   \describe{
#'     \item{\code{nodes}}{the raw text of every node (the text after its
#'       semicolon);}
#'     \item{\code{parent}, \code{children}}{the node tree in index form:
#'       node 1 is the root, whose parent is 0;}
#'     \item{\code{properties}}{a data frame with the columns \code{node},
#'       \code{id} and \code{value}, one row per property value, in the order
#'       of the record;}
#'     \item{\code{file}, \code{game}}{the file read (\code{NA} for text) and
#'       the number of the game tree in it;}
#'   }
#'   or an object of class \code{"ishikor_collection"}, a list of such games.
#' @seealso \code{\link{position}} for the board at a node,
#'   \code{\link{replay}} for the changes of the whole tree,
#'   \code{\link{game_info}} for the players, result and size.
#' @examples
#' path <- system.file("extdata", "gnugo-selfplay.sgf", package = "ishikor")
#' game <- read_sgf(path)
#' game
#' head(game$properties)
#'
#' g <- read_sgf(text = "(;SZ[9]AB[aa:bb]C[a \\] bracket];B[cc](;W[dd])(;W[ee]))")
#' g$properties
#'
#' both <- read_sgf(text = "(;B[aa])(;B[bb])")
#' length(both)
#' @export
read_sgf <- function(file, text = NULL, encoding = NULL,
                     progress = interactive()) {
  check_flag(progress)
  enc <- check_encoding(encoding)
  if (is.null(text) && missing(file)) argument_error("give 'file' or 'text'")
  if (!is.null(text)) {
    check_character(text)
    # Text that R holds as characters (marked UTF-8 or latin1) is decoded
    # already; other text is bytes, read as a file's are.
    if (enc == "" && any(Encoding(text) %in% c("UTF-8", "latin1"))) {
      text <- enc2utf8(text)
      enc <- "UTF-8"
    }
    joined <- paste(text, collapse = "\n")
    res <- .Call("ishikor_read_games", joined, FALSE, enc, NA_character_, point_strings,
                 TRUE, PACKAGE = "ishikor")
    return(read_one(res, NA_character_, function(m) m))
  }
  check_character(file)
  if (!length(file)) argument_error("'file' holds no path")
  if (length(file) == 1L) {
    res <- .Call("ishikor_read_games", file, TRUE, enc, file, point_strings, TRUE,
                 PACKAGE = "ishikor")
    # A folder stands for its records, even alone: read as a file, it gives
    # no game.
    if (length(res$value[[1L]]) || !is_folder(file)) {
      return(read_one(res, file, function(m) sprintf("cannot read '%s': %s", file, m)))
    }
  }
  read_collection(file, enc, progress)
}

# The strings of points and moves on up to 20 lines, in the order the
# reader takes them (StringCache in src/entry/values.h): "aa" to "tt", the
# second letter running fastest, then "B[aa]" to "B[tt]", "W[aa]" to
# "W[tt]". Made once, so that reading a record does not look each of them
# up in R's table of strings again.
point_strings <- local({
  lines <- letters[1:20]
  points <- paste0(rep(lines, each = 20L), lines)
  c(points, paste0("B[", points, "]"), paste0("W[", points, "]"))
})

# The games of one file or text (`label`; NA for text): the notes said, the
# file's failure raised (its message through `say`), the trees that gave no
# game beside others named in a warning. A record of one game gives its
# failures and notes as NULL when it has none.
read_one <- function(res, label, say) {
  if (!no_rows(res$notes)) note_encodings(label_rows(res$notes, label))
  games <- res$value[[1L]]
  if (length(games) == 1L && no_rows(res$failures)) return(games[[1L]])
  failures <- label_rows(res$failures, label)
  file_failed <- is.na(failures$game)
  if (any(file_failed)) {
    stop_ishikor(say(failures$message[file_failed][1L]), "ishikor_read_error", file = label)
  }
  if (nrow(failures)) warn_trees(failures)
  games <- games_or_one(games)
  if (inherits(games, "ishikor_collection")) attr(games, "failures") <- failures
  games
}

# Reads several files (folders standing for the records below them),
# keeping every game and noting every failure.
read_collection <- function(files, encoding, progress) {
  res <- run_chunks(as_sources(files, "file"), chunk_read, args = list(encoding = encoding),
                    progress = progress, bind = bind_games)
  note_encodings(res$notes)
  failures <- res$failures
  file_failed <- is.na(failures$game)
  if (any(file_failed)) {
    f <- failures[file_failed, , drop = FALSE]
    warn_ishikor(sprintf("%d of %d files could not be read:\n%s", nrow(f), length(files),
                         paste0("  ", f$file, ": ", f$message, collapse = "\n")),
                 "ishikor_failure_warning", failures = f)
  }
  if (any(!file_failed)) warn_trees(failures[!file_failed, , drop = FALSE])
  out <- collection(res$value, failures)
  attr(out, "notes") <- res$notes
  out
}

# One warning naming the game trees that gave no game.
warn_trees <- function(failures) {
  warn_ishikor(paste0(sprintf("%d game %s no game:\n", nrow(failures),
                              if (nrow(failures) == 1L) "tree gave" else "trees gave"),
                      paste0("  ", note_lines(failures), collapse = "\n")),
               "ishikor_failure_warning", failures = failures)
}

# The chunk function of read_sgf(): the games of the files `x` (named
# `labels`).
chunk_read <- function(x, labels, args) {
  res <- .Call("ishikor_read_games", x, TRUE, args$encoding, labels, point_strings, FALSE,
               PACKAGE = "ishikor")
  chunk_part(res, labels, unlist(res$value, recursive = FALSE))
}

bind_games <- function(values) {
  games <- unlist(values, recursive = FALSE)
  if (is.null(games)) list() else games
}

collection <- function(games, failures = NULL) {
  if (is.null(failures)) failures <- empty_failures()
  structure(games, failures = failures, class = "ishikor_collection")
}

# The failures table with no row.
empty_failures <- function() {
  new_frame(list(file = character(), game = integer(), kind = character(),
                 message = character(), move = integer(), node = integer(),
                 color = character(), point = character(), reason = character()))
}

games_or_one <- function(games) {
  if (length(games) == 1L) games[[1L]] else collection(games)
}
