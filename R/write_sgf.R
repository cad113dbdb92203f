#' Write games as SGF text or to a file
#'
#' Writes a game, or every game of a collection, as SGF text: a line of play,
#' a pruned tree or an edited game can be saved as a record of its own. The
#' text is made from the node tree of the game (\code{parent} and
#' \code{children}; the children of a node, in list order, are its
#' variations, the first one the main line) and from its \code{properties}
#' data frame; the raw node texts (\code{nodes}) are not used. Edits of the
#' properties (values changed, rows added, removed or reordered) are what is
#' written.
#'
#' The properties of a node are written in the order of their rows. All
#' values of one identifier in a node form one property (\code{AB[aa][bb]}),
#' written at the place of its first row. The root gets \code{CA[UTF-8]}, as
#' the text is UTF-8: it takes the place of the root's \code{CA} property, or
#' follows the root's leading \code{GM} and \code{FF} properties when it has
#' none. Values marked as Latin-1 are converted to UTF-8; a value that is not
#' valid UTF-8 is refused.
#'
#' Values are escaped as SGF requires: \code{]} and \code{\\} (backslash)
#' get a backslash before them. A colon is escaped only in values of the
#' properties whose values are composed of two parts (\code{AP}, \code{AR},
#' \code{FG}, \code{LB}, \code{LN}, \code{SZ}) or are point lists that may
#' hold rectangles (\code{AB}, \code{AE}, \code{AW}, \code{CR}, \code{DD},
#' \code{MA}, \code{SL}, \code{SQ}, \code{TB}, \code{TR}, \code{TW},
#' \code{VW}): there the first colon is the separator and every later one
#' is escaped (\code{LB[aa:x\\:y]} for the label \code{x:y}). In all other
#' values (text, simple text, numbers, unknown properties) a colon needs no
#' escape and gets none. Line breaks are written as they
#' are.
#'
#' Layout: nodes follow each other on a line up to 80 columns, the first
#' move after the root on a new line; a node that does not fit starts the
#' next line, a property that does not fit goes to the next line (a long
#' list of values breaks between values), and the node after a value
#' holding a line break starts a new line. Each
#' variation starts on its own line, indented one column per level of
#' nesting up to 20 columns, so that its nodes line up under the first node
#' of the variation. A line is longer than 80 columns only when a single
#' value is. Every game tree starts on a new line and the text ends with a
#' line break. Trees of any depth are written without deep recursion.
#'
#' A file is written safely: the text goes to a temporary file in the same
#' folder (named \code{.ishikor-} and six characters), which is synced to
#' disk and then renamed over the target, so that a failure (a full disk, an
#' interrupt) never leaves a half-written file in place of an existing one.
#' The bytes are written exactly as they are (UTF-8). Only regular files are
#' written: a symbolic link is followed to the file it leads to, and the new
#' file keeps the mode, owner and group of the old one. Refused, leaving
#' everything as it was, are targets that are not regular files (devices
#' such as \file{/dev/null}, FIFOs, sockets, folders, \file{/dev/stdout}
#' and the other open files of \file{/proc}), symbolic links that lead
#' nowhere or in a loop, files the user may not write, and files a new file
#' could not stand in for: one with other hard links (which would be split
#' from it) or one owned by another user (unless the caller may give files
#' away, as root may). Those are not written in place either, as a failure
#' half way would leave them cut short.
#'
#' Everything is checked before anything is written; a fault is an error of
#' class \code{"ishikor_write_error"} whose message names it and where it is
#' (for a collection, the game): properties naming a node the game does not
#' have or none (\code{NA}), identifiers that are not upper-case letters
#' (\code{A} to \code{Z}; lower-case letters are refused), \code{NA} or
#' non-character values, a \code{nodes} set that is not a tree with the root,
#' a node tree whose \code{parent} and \code{children} disagree, leave nodes
#' unreached or form a cycle, a root \code{SZ} that is no board size
#' (\code{SZ[abc]}, \code{SZ[0]}, \code{SZ[53]}), and moves or setup points
#' (\code{AB}, \code{AW}, \code{AE}, points and rectangles \code{aa:cc})
#' off the board (\code{B[zz]} on 19 lines). Passes (\code{B[]}, and
#' \code{B[tt]} on boards of up to 19 lines) are written. A non-square
#' \code{SZ[19:13]} is written, as \code{read_sgf} reads such records (only
#' replays refuse them); its points are checked against its 19 columns and
#' 13 rows.
#'
#' @param x A game read by \code{\link{read_sgf}} (class
#'   \code{"ishikor_game"}) or a collection of games
#'   (\code{"ishikor_collection"}), whose game trees are written one after
#'   the other.
#' @param file A path to write the text to, or \code{NULL} to only return
#'   it.
#' @param nodes The node numbers to keep, or \code{NULL} for all: they must
#'   hold the root (node 1) and the parent of every node they hold, such as
#'   \code{main_line(game)}, the path of any variation, or a subtree with the
#'   root. For a collection, a list with one such element (or \code{NULL})
#'   per game.
#' @return The SGF text, a single UTF-8 string; invisibly when it is written
#'   to \code{file}.
#' @seealso \code{\link{read_sgf}}, \code{\link{main_line}}.
#' @examples
#' game <- read_sgf(text = paste0("(;GM[1]FF[4]SZ[9]PB[Black]C[a \\] bracket]",
#'                                 ";B[cc](;W[dd]C[main])(;W[ee]LB[ee:1\\:2]))"))
#' cat(write_sgf(game))
#'
#' # only the main line, with a new comment at its last move
#' line <- main_line(game)
#' game$properties <- rbind(game$properties,
#'   data.frame(node = line[3], id = "C", value = "the end"))
#' cat(write_sgf(game, nodes = line))
#'
#' path <- tempfile(fileext = ".sgf")
#' write_sgf(game, path)
#' read_sgf(path)
#' @export
write_sgf <- function(x, file = NULL, nodes = NULL) {
  collection <- inherits(x, "ishikor_collection")
  if (collection) {
    games <- unclass(x)
  } else if (inherits(x, "ishikor_game")) {
    games <- list(x)
  } else {
    argument_error(sprintf("'x' must be a game or a collection read by read_sgf(), not %s",
                           class(x)[1L]))
  }
  check_path(file)
  fail <- function(message, game) {
    if (collection) {
      where <- game_file(games[[game]])
      message <- sprintf("game %d of the collection%s: %s", game,
                         if (!is.na(where)) sprintf(" ('%s')", where) else "", message)
    }
    write_error(message)
  }
  if (!is.null(nodes)) {
    if (!collection) {
      nodes <- list(nodes)
    } else if (!is.list(nodes) || length(nodes) != length(games)) {
      argument_error(sprintf(paste("for a collection, 'nodes' must be NULL or a",
                                   "list with one element per game (%d)"),
                             length(games)))
    }
  }
  # Every check of the games is native, with the messages below.
  res <- .Call("ishikor_write_sgf", games, nodes, PACKAGE = "ishikor")
  # The text, or "" with the message and the number of the faulty game.
  if (nzchar(res[2L])) fail(res[2L], as.integer(res[3L]))
  text <- res[1L]
  if (is.null(file)) return(text)
  write_file_safely(text, file)
  invisible(text)
}

write_error <- function(message) stop_ishikor(message, "ishikor_write_error")

# Writes the bytes of `text` to `file` natively: a temporary file beside it,
# synced and renamed over it; what a rename would damage (devices, FIFOs,
# links to nothing, hard links, other users' files) is refused. On any
# failure `file` is left as it was.
write_file_safely <- function(text, file) {
  reason <- .Call("ishikor_write_file", text, file, PACKAGE = "ishikor")
  if (nzchar(reason)) write_error(sprintf("cannot write '%s': %s", file, reason))
  invisible(file)
}
