#' Read SGF game records
#'
#' Reads a Go game record in the Smart Game Format from a file or from text
#' and returns it as a game object: the node tree of the record, each node's
#' raw text, and its properties. The bytes of the record are kept as they are
#' (values are marked as UTF-8 when the record is valid UTF-8, and left
#' unmarked otherwise).
#'
#' A record with one game tree gives an \code{"ishikor_game"}. Several paths,
#' or a record holding several game trees (a collection), give an
#' \code{"ishikor_collection"}: a list of games, one per game tree. A file of
#' a collection that cannot be read or parsed does not stop the reading: a
#' warning names every such file with its message, and the attribute
#' \code{"failures"} of the result holds them as a data frame (columns
#' \code{file} and \code{message}). A single file that fails is an error
#' naming the file.
#'
#' The properties are split over all nodes of a record in one vectorised
#' pass. A value holding several entries (\code{AB[aa][bb]}) gives one row
#' per entry; the escapes \code{\\]} and \code{\\\\} (and any other
#' backslash escape) are resolved, and a backslash before a line break (a
#' soft line break) is dropped with it. Lower-case letters in property
#' identifiers (old SGF versions, \code{AddBlack}) are dropped. A record cut
#' short (closing parentheses missing at its end) is completed, so that its
#' last node is kept.
#'
#' @param file A character vector of paths to SGF files.
#' @param text SGF text, used instead of \code{file} (a character vector; its
#'   elements are joined with line breaks).
#' @param progress Whether to show a progress bar
#'   (\code{utils::txtProgressBar}) when reading more than five files.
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
read_sgf <- function(file, text = NULL, progress = interactive()) {
  check_flag(progress)
  if (!is.null(text)) {
    check_character(text)
    return(games_or_one(parse_record(paste(text, collapse = "\n"), NA_character_)))
  }
  check_character(file)
  if (!length(file)) stop("'file' holds no path", call. = FALSE)
  if (length(file) == 1L) {
    games <- tryCatch(parse_record(read_bytes(file), file), error = function(e) {
      stop(sprintf("cannot read '%s': %s", file, conditionMessage(e)),
           call. = FALSE)
    })
    return(games_or_one(games))
  }
  read_collection(file, progress)
}

# Reads several files, keeping every game and noting every failure.
read_collection <- function(files, progress) {
  bar <- if (progress && length(files) > 5L) {
    utils::txtProgressBar(min = 0, max = length(files), style = 3)
  }
  games <- vector("list", length(files))
  message <- rep(NA_character_, length(files))
  for (i in seq_along(files)) {
    games[[i]] <- tryCatch(parse_record(read_bytes(files[i]), files[i]),
                           error = function(e) {
                             message[i] <<- conditionMessage(e)
                             list()
                           })
    if (!is.null(bar)) utils::setTxtProgressBar(bar, i)
  }
  if (!is.null(bar)) close(bar)
  failed <- which(!is.na(message))
  failures <- data.frame(file = files[failed], message = message[failed],
                         stringsAsFactors = FALSE)
  if (length(failed)) {
    warning(sprintf("%d of %d files could not be read:\n%s", length(failed),
                    length(files),
                    paste0("  ", failures$file, ": ", failures$message,
                           collapse = "\n")),
            call. = FALSE)
  }
  collection(unlist(games, recursive = FALSE), failures)
}

collection <- function(games, failures = NULL) {
  if (is.null(failures)) {
    failures <- data.frame(file = character(), message = character(),
                           stringsAsFactors = FALSE)
  }
  structure(games, failures = failures, class = "ishikor_collection")
}

games_or_one <- function(games) {
  if (length(games) == 1L) games[[1L]] else collection(games)
}

# The bytes of a file as one string, unchanged.
read_bytes <- function(path) {
  if (!file.exists(path) || dir.exists(path)) stop("no such file")
  bytes <- readBin(path, "raw", file.size(path))
  if (any(bytes == as.raw(0L))) stop("the record holds a nul byte")
  rawToChar(bytes)
}

# A property value: "[" up to the first "]" that has no backslash right
# before it, the rule the node splitter follows.
value_pattern <- "\\[(?:[^\\]]|(?<=\\\\)\\])*+\\]"

# Splits a record into its game trees and parses each one into a game.
parse_record <- function(text, file) {
  valid_utf8 <- validUTF8(text)
  Encoding(text) <- "bytes"
  found <- gametree_starts(text)
  starts <- found$starts
  if (!length(starts)) stop("no game tree found (no '(' in the record)")
  ends <- c(starts[-1L] - 1L, nchar(text, type = "bytes"))
  trees <- substring(text, starts, ends)
  # A record cut short keeps its last node: the missing closing parentheses
  # are added.
  last <- length(trees)
  trees[last] <- paste0(trees[last], strrep(")", found$open))
  lapply(seq_along(trees), function(k) {
    make_game(trees[k], file, k, valid_utf8)
  })
}

# Byte positions of the "(" that open the top-level game trees of a record,
# found outside property values, and the number of parentheses left open at
# its end.
gametree_starts <- function(text) {
  bytes <- charToRaw(text)
  values <- gregexpr(value_pattern, text, perl = TRUE, useBytes = TRUE)[[1L]]
  if (values[1L] > 0L) {
    inside <- sequence(attr(values, "match.length"), from = values)
    bytes[inside] <- charToRaw("x")
  }
  paren <- which(bytes == charToRaw("(") | bytes == charToRaw(")"))
  if (!length(paren)) return(list(starts = integer(), open = 0L))
  step <- ifelse(bytes[paren] == charToRaw("("), 1L, -1L)
  depth <- cumsum(step)
  # Depth after each parenthesis, kept at 0 or more: surplus closing
  # parentheses between game trees are ignored.
  depth <- depth - pmin(0L, cummin(depth))
  before <- depth - step
  list(starts = paren[step == 1L & before == 0L],
       open = depth[length(depth)])
}

make_game <- function(tree_text, file, index, valid_utf8) {
  tree <- make_sgftree(tree_text, TRUE)
  if (!length(tree$data)) stop("the game tree holds no complete node")
  nodes <- tree$data
  properties <- split_properties(nodes)
  if (valid_utf8) {
    Encoding(nodes) <- "UTF-8"
    Encoding(properties$value) <- "UTF-8"
  } else {
    Encoding(nodes) <- "unknown"
    Encoding(properties$value) <- "unknown"
  }
  structure(list(nodes = nodes, parent = tree$parent,
                 children = tree$children, properties = properties,
                 file = file, game = index),
            class = "ishikor_game")
}

# Every property value of every node, in one pass over the joined node texts.
# Node texts hold no unbracketed ";", so a ";" between them never joins two
# properties.
split_properties <- function(nodes) {
  Encoding(nodes) <- "bytes"
  joined <- paste(nodes, collapse = ";")
  Encoding(joined) <- "bytes"
  offsets <- cumsum(c(1L, nchar(nodes, type = "bytes")[-length(nodes)] + 1L))
  pattern <- paste0("([A-Za-z]*)\\s*(", value_pattern, ")")
  m <- gregexpr(pattern, joined, perl = TRUE, useBytes = TRUE)[[1L]]
  if (m[1L] < 0L) {
    return(data.frame(node = integer(), id = character(), value = character(),
                      stringsAsFactors = FALSE))
  }
  start <- attr(m, "capture.start")
  len <- attr(m, "capture.length")
  node <- findInterval(m, offsets)
  id <- substring(joined, start[, 1L], start[, 1L] + len[, 1L] - 1L)
  # The value without its brackets.
  value <- substring(joined, start[, 2L] + 1L, start[, 2L] + len[, 2L] - 2L)
  # A value written without identifier belongs to the identifier before it
  # in the same node (AB[aa][bb]); one with none before it is dropped.
  named <- nzchar(id)
  owner <- cummax(ifelse(named, seq_along(id), 0L))
  keep <- owner > 0L
  keep[keep] <- node[owner[keep]] == node[keep]
  id <- id[owner[keep]]
  short <- gsub("[a-z]", "", id)
  id <- ifelse(nzchar(short), short, toupper(id))
  data.frame(node = as.integer(node[keep]), id = id,
             value = unescape_value(value[keep]), stringsAsFactors = FALSE)
}

# Resolves SGF escapes: a backslash before a line break removes both, and a
# backslash before any other character stands for that character.
unescape_value <- function(value) {
  value <- gsub("\\\\(\r\n|\n\r|\n|\r)", "", value, perl = TRUE,
                useBytes = TRUE)
  gsub("(?s)\\\\(.)", "\\1", value, perl = TRUE, useBytes = TRUE)
}
