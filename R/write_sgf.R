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
#' folder, which is then renamed over the target, so that a failure never
#' leaves a half-written file in place of an existing one. The bytes are
#' written exactly as they are (UTF-8).
#'
#' Everything is checked before anything is written; a fault is an error of
#' class \code{"ishikor_write_error"} whose message names it and where it is
#' (for a collection, the game): properties naming a node the game does not
#' have or none (\code{NA}), identifiers that are not upper-case letters
#' (\code{A} to \code{Z}; lower-case letters are refused), \code{NA} or
#' non-character values, a \code{nodes} set that is not a tree with the root,
#' a node tree whose \code{parent} and \code{children} disagree, leave nodes
#' unreached or form a cycle.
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
    write_error(sprintf("'x' must be a game or a collection read by read_sgf(), not %s",
                        class(x)[1L]))
  }
  if (!is.null(file) && (!is.character(file) || length(file) != 1L ||
                         is.na(file) || !nzchar(file))) {
    write_error("'file' must be NULL or a single path")
  }
  fail <- function(message, game) {
    if (collection) {
      where <- if (is.list(games[[game]])) .subset2(games[[game]], "file")
      message <- sprintf("game %d of the collection%s: %s", game,
                         if (is.character(where) && length(where) == 1L &&
                             !is.na(where)) sprintf(" ('%s')", where) else "",
                         message)
    }
    write_error(message)
  }
  parts <- game_parts(games, kept_nodes(nodes, games, collection, fail), fail)
  res <- .Call("ishikor_write_sgf", parts$sizes, parts$parent,
               parts$child_counts, parts$children, parts$row_counts,
               parts$node, parts$id, parts$value, parts$keep_counts,
               parts$keep, PACKAGE = "ishikor")
  # The text, or "" with the message and the number of the faulty game.
  if (nzchar(res[2L])) fail(res[2L], as.integer(res[3L]))
  text <- res[1L]
  Encoding(text) <- "UTF-8"
  if (is.null(file)) return(text)
  write_file_safely(text, file)
  invisible(text)
}

write_error <- function(message) stop_ishikor(message, "ishikor_write_error")

# The parts of every game as the vectors of the native routine, lying end to
# end; type faults and numbers that are not whole are reported here, the
# rest by the routine.
game_parts <- function(games, keep, fail) {
  ok <- vapply(games, inherits, NA, what = "ishikor_game", USE.NAMES = FALSE)
  if (!all(ok)) fail("it is not a game read by read_sgf()", which(!ok)[1L])
  parents <- lapply(games, .subset2, "parent")
  ok <- vapply(parents, is.numeric, NA, USE.NAMES = FALSE)
  if (!all(ok)) fail("'parent' is not a vector of node numbers", which(!ok)[1L])
  sizes <- lengths(parents)
  parent <- node_numbers(unlist(parents, use.names = FALSE), function(i, v) {
    at <- locate(i, sizes)
    fail(sprintf("parent[%d] is %s, not a node number", at$index, v), at$game)
  })

  children <- lapply(games, .subset2, "children")
  ok <- vapply(children, is.list, NA, USE.NAMES = FALSE)
  if (!all(ok)) fail("'children' is not a list", which(!ok)[1L])
  bad <- which(lengths(children) != sizes)
  if (length(bad)) {
    g <- bad[1L]
    fail(sprintf("'children' has %d elements, but 'parent' has %d nodes",
                 length(children[[g]]), sizes[g]), g)
  }
  lists <- unlist(children, recursive = FALSE, use.names = FALSE)
  flat <- unlist(lists, use.names = FALSE)
  if (!(is.null(flat) || is.numeric(flat) || is.logical(flat))) {
    ok <- vapply(lists, is.numeric, NA, USE.NAMES = FALSE) |
      vapply(lists, is.logical, NA, USE.NAMES = FALSE)
    at <- locate(which(!ok)[1L], sizes)
    fail(sprintf("children[[%d]] is not a vector of node numbers", at$index),
         at$game)
  }
  child_counts <- lengths(lists)
  child <- node_numbers(flat, function(i, v) {
    # The node whose list holds position i, then its game.
    at <- locate(locate(i, child_counts)$game, sizes)
    fail(sprintf("children[[%d]] holds %s, not a node number", at$index, v),
         at$game)
  })

  props <- lapply(games, .subset2, "properties")
  ok <- vapply(props, is.data.frame, NA, USE.NAMES = FALSE)
  if (!all(ok)) fail("'properties' is not a data frame", which(!ok)[1L])
  column <- function(name, test, kind) {
    cols <- lapply(props, .subset2, name)
    missing <- vapply(cols, is.null, NA, USE.NAMES = FALSE)
    if (any(missing)) {
      fail(sprintf("'properties' has no column '%s'", name), which(missing)[1L])
    }
    ok <- vapply(cols, test, NA, USE.NAMES = FALSE)
    if (!all(ok)) {
      g <- which(!ok)[1L]
      fail(sprintf("column '%s' of properties must be %s, not %s", name, kind,
                   class(cols[[g]])[1L]), g)
    }
    cols
  }
  nodes <- column("node", is.numeric, "node numbers")
  ids <- column("id", is.character, "character")
  values <- column("value", is.character, "character")
  row_counts <- lengths(nodes)
  bad <- which(lengths(ids) != row_counts | lengths(values) != row_counts)
  if (length(bad)) fail("the columns of 'properties' differ in length", bad[1L])
  report_row <- function(i, what) {
    at <- locate(i, row_counts)
    fail(sprintf("row %d of properties %s", at$index, what), at$game)
  }
  node <- node_numbers(unlist(nodes, use.names = FALSE), function(i, v) {
    report_row(i, sprintf("has node %s, not a node number", v))
  })
  id <- as.character(unlist(ids, use.names = FALSE))
  value <- as.character(unlist(values, use.names = FALSE))
  if (anyNA(id)) report_row(which(is.na(id))[1L], "has id NA")
  if (anyNA(value)) report_row(which(is.na(value))[1L], "has value NA")
  latin1 <- Encoding(value) == "latin1"
  if (any(latin1)) value[latin1] <- enc2utf8(value[latin1])
  ok <- validUTF8(value)
  if (!all(ok)) {
    i <- which(!ok)[1L]
    report_row(i, sprintf("(%s at node %d) holds a value that is not valid UTF-8",
                          id[i], node[i]))
  }
  c(list(sizes = sizes, parent = parent, child_counts = child_counts,
         children = child, row_counts = row_counts, node = node, id = id,
         value = value), keep)
}

# The kept nodes of every game: counts (-1 for all) and the node numbers.
kept_nodes <- function(nodes, games, collection, fail) {
  if (is.null(nodes)) {
    return(list(keep_counts = rep(-1L, length(games)), keep = integer()))
  }
  if (collection) {
    if (!is.list(nodes) || length(nodes) != length(games)) {
      write_error(sprintf(paste("for a collection, 'nodes' must be NULL or a",
                                "list with one element per game (%d)"),
                          length(games)))
    }
  } else {
    nodes <- list(nodes)
  }
  given <- which(!vapply(nodes, is.null, NA, USE.NAMES = FALSE))
  ok <- vapply(nodes[given], is.numeric, NA, USE.NAMES = FALSE)
  if (!all(ok)) fail("'nodes' is not a vector of node numbers", given[!ok][1L])
  counts <- rep(-1L, length(games))
  counts[given] <- lengths(nodes[given])
  keep <- node_numbers(unlist(nodes[given], use.names = FALSE), function(i, v) {
    fail(sprintf("'nodes' holds %s, not a node number", v),
         given[locate(i, counts[given])$game])
  })
  list(keep_counts = counts, keep = keep)
}

# Numbers as an integer vector. A double that is not a whole number in the
# integer range is refused through refuse(position, value as text); NA stays
# NA (the native routine names it).
node_numbers <- function(x, refuse) {
  if (is.null(x)) return(integer())
  if (is.double(x)) {
    bad <- which(!is.na(x) & (x != trunc(x) | abs(x) > .Machine$integer.max))
    if (length(bad)) refuse(bad[1L], format(x[bad[1L]], digits = 15L))
  }
  as.integer(x)
}

# The part (game) holding position i of parts of the given lengths lying end
# to end, and the position within it.
locate <- function(i, counts) {
  ends <- cumsum(as.numeric(counts))
  part <- findInterval(i, ends, left.open = TRUE) + 1L
  list(game = part, index = as.integer(i - c(0, ends)[part]))
}

# Writes the bytes of `text` to a temporary file beside `file`, then renames
# it over `file`. On any failure the temporary file is removed and `file`
# is left as it was.
write_file_safely <- function(text, file) {
  fail <- function(reason) {
    write_error(sprintf("cannot write '%s': %s", file, reason))
  }
  target <- file
  if (isTRUE(nzchar(Sys.readlink(file)))) target <- normalizePath(file, mustWork = FALSE)
  if (dir.exists(target)) fail("it is a folder")
  folder <- dirname(target)
  if (!dir.exists(folder)) fail(sprintf("there is no folder '%s'", folder))
  temporary <- tempfile(paste0(".", basename(target), "-"), tmpdir = folder,
                        fileext = ".tmp")
  con <- tryCatch(file(temporary, open = "wb"), condition = identity)
  if (inherits(con, "condition")) {
    fail(sprintf("cannot create a file in '%s' (%s)", folder, conditionMessage(con)))
  }
  done <- FALSE
  open <- TRUE
  on.exit({
    if (open) close(con)
    if (!done) unlink(temporary)
  })
  written <- tryCatch(write_bytes(text, con), condition = identity)
  if (inherits(written, "condition")) fail(conditionMessage(written))
  open <- FALSE
  closed <- tryCatch(close(con), condition = identity)
  if (inherits(closed, "condition")) fail(conditionMessage(closed))
  if (file.exists(target)) Sys.chmod(temporary, file.mode(target), use_umask = FALSE)
  if (!suppressWarnings(file.rename(temporary, target))) {
    fail(sprintf("cannot replace it by '%s'", temporary))
  }
  done <- TRUE
  invisible(target)
}

write_bytes <- function(text, con) {
  writeBin(charToRaw(text), con)
}
