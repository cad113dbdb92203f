#' The position at a node of a game
#'
#' Replays the stones on the path from the root to a node and returns the
#' board there, with the move number and the stones captured so far. Only
#' the nodes of that path are replayed, so an illegal stone in another
#' variation does not matter; an illegal stone on the path (on an occupied
#' point, or a suicide) fails with \code{"illegal move"}.
#'
#' The \code{print} method draws the board as text: column letters (without
#' I) and row numbers as on a Go board, \code{X} for black, \code{O} for
#' white, \code{+} for the hoshi points, the last move in parentheses. The
#' \code{plot} method draws it with base graphics: the board, its grid and
#' hoshi, the stones, a mark on the last move and, optionally, the move
#' numbers of the stones.
#'
#' @param game A game read by \code{\link{read_sgf}}.
#' @param node The node number; by default the last node of the main line.
#' @param move Instead of \code{node}: the node of the main line where move
#'   number \code{move} is played (0 for the position before the first move).
#' @return An object of class \code{"ishikor_position"}, a list with
#'   \describe{
#'     \item{\code{board}}{an integer matrix, 0 empty, 1 black, 2 white;
#'       \code{board[y, x]} is the point of SGF column x and row y (row 1 at
#'       the top); the dimnames are the board's column letters and row
#'       numbers;}
#'     \item{\code{size}, \code{node}, \code{move}}{the board size, the node
#'       and the number of moves played up to it (passes included);}
#'     \item{\code{captured}}{the numbers of black and white stones taken off
#'       the board by captures;}
#'     \item{\code{last}}{the last move: \code{x}, \code{y} (0 for a pass),
#'       \code{color} and \code{move}, or \code{NULL} before the first move;}
#'     \item{\code{moves}}{the stones on the board that were played as moves,
#'       with their move numbers (columns \code{x}, \code{y}, \code{color},
#'       \code{move});}
#'     \item{\code{players}}{the names of black and white.}
#'   }
#' @examples
#' path <- system.file("extdata", "gnugo-selfplay.sgf", package = "ishikor")
#' game <- read_sgf(path)
#' p <- position(game)
#' p
#' p$captured
#' position(game, move = 10)
#' plot(p, numbers = TRUE)
#' @export
position <- function(game, node = NULL, move = NULL) {
  check_game(game)
  n <- length(game$nodes)
  if (!is.null(move)) {
    if (!is.null(node)) stop("give 'node' or 'move', not both", call. = FALSE)
    check_count(move)
    node <- main_line_node(game, move)
  } else if (is.null(node)) {
    line <- main_line(game)
    node <- line[length(line)]
  } else {
    check_count(node)
    if (node < 1 || node > n) {
      stop(sprintf("'node' must be a node number from 1 to %d", n),
           call. = FALSE)
    }
    node <- as.integer(node)
  }
  size <- board_size(game)
  path <- get_branchpath(game$parent, node)
  stones <- sgf_stones(game, path)
  # The path replayed as a chain of its own, node k of the path numbered k.
  chain <- c(as.list(seq_along(path)[-1L]), list(integer()))
  changes <- get_transitiontree(size, stones$ismove, stones$x, stones$y,
                                stones$color, match(stones$nodeid, path),
                                chain, one_based = TRUE)
  changes$nodeid <- path[changes$nodeid]
  position_from_changes(changes, size, node, game_players(game))
}

# The position after a sequence of board changes.
position_from_changes <- function(changes, size, node, players) {
  on_board <- changes$x > 0L
  point <- ifelse(on_board, (changes$x - 1L) * size + changes$y, NA_integer_)
  # The last change of each point says what is on it.
  last_change <- on_board & !duplicated(point, fromLast = TRUE)
  board <- integer(size * size)
  board[point[last_change]] <- pmax(changes$value[last_change], 0L)
  board <- matrix(board, size, size,
                  dimnames = list(row_labels(size), column_labels(size)))
  moves <- changes[changes$ismove, , drop = FALSE]
  # Captures are the stones taken off after a move of the same node; setup
  # stones of a node come before its moves.
  moves_so_far <- cumsum(changes$ismove)
  first_of_node <- match(changes$nodeid, changes$nodeid)
  moves_before_node <- c(0L, moves_so_far)[first_of_node]
  captured <- !changes$ismove & changes$value < 0L &
    moves_so_far > moves_before_node
  played <- last_change & changes$ismove & changes$value > 0L
  last <- if (nrow(moves)) {
    m <- moves[nrow(moves), ]
    list(x = m$x, y = m$y, color = m$value, move = m$move)
  }
  structure(list(board = board, size = size, node = node, move = nrow(moves),
                 captured = c(black = sum(captured & changes$value == -1L),
                              white = sum(captured & changes$value == -2L)),
                 last = last,
                 moves = data.frame(x = changes$x[played],
                                    y = changes$y[played],
                                    color = changes$value[played],
                                    move = changes$move[played]),
                 players = players),
            class = "ishikor_position")
}

main_line_node <- function(game, move) {
  line <- main_line(game)
  props <- game$properties
  is_move <- props$id %in% c("B", "W") & props$node %in% line
  moves_at <- cumsum(tabulate(props$node[is_move], length(game$nodes))[line])
  if (move > moves_at[length(moves_at)]) {
    stop(sprintf("the main line has %d moves", moves_at[length(moves_at)]),
         call. = FALSE)
  }
  # The last node before the next move (setup and comments after it kept).
  line[max(which(moves_at == move))]
}

game_players <- function(game) {
  props <- game$properties
  root <- props$node == 1L
  name <- function(id) {
    v <- props$value[root & props$id == id]
    if (length(v) && nzchar(v[1L])) v[1L] else NA_character_
  }
  c(black = name("PB"), white = name("PW"))
}

# Column letters as on a Go board (no I) up to 25 lines, SGF letters beyond.
column_labels <- function(size) {
  if (size <= 25L) setdiff(LETTERS, "I")[seq_len(size)]
  else c(letters, LETTERS)[seq_len(size)]
}

row_labels <- function(size) as.character(rev(seq_len(size)))

# Hoshi points as (x, y) pairs: the corner points 3 or 4 lines from the edge,
# the centre of odd boards, and the side points of odd boards of 15 lines or
# more.
hoshi_points <- function(size) {
  if (size < 7L) return(matrix(integer(), 0L, 2L))
  d <- if (size < 12L) 3L else 4L
  lines <- c(d, size + 1L - d)
  mid <- (size + 1L) %/% 2L
  if (size %% 2L == 1L) lines <- if (size >= 15L) c(lines, mid) else lines
  pts <- as.matrix(expand.grid(x = lines, y = lines))
  if (size %% 2L == 1L && size < 15L) pts <- rbind(pts, c(mid, mid))
  unname(pts)
}

#' @rdname position
#' @param x A position.
#' @param ... Ignored by \code{print}; passed to \code{plot.window} by
#'   \code{plot}.
#' @export
print.ishikor_position <- function(x, ...) {
  cat(position_heading(x), "\n\n", sep = "")
  cat(board_lines(x), sep = "\n")
  invisible(x)
}

position_heading <- function(p) {
  last <- p$last
  played <- if (is.null(last)) {
    "no move yet"
  } else {
    who <- c("black", "white")[last$color]
    at <- if (last$x == 0L) "pass" else
      paste0(column_labels(p$size)[last$x], row_labels(p$size)[last$y])
    sprintf("move %d (%s %s)", p$move, who, at)
  }
  sprintf("Position at node %d, %s; captured: %d black, %d white",
          p$node, played, p$captured[["black"]], p$captured[["white"]])
}

board_lines <- function(p) {
  size <- p$size
  cells <- matrix(c(".", "X", "O")[p$board + 1L], size, size)
  hoshi <- hoshi_points(size)
  if (nrow(hoshi)) {
    at <- cbind(hoshi[, 2L], hoshi[, 1L])
    cells[at] <- ifelse(p$board[at] == 0L, "+", cells[at])
  }
  # Separators around every cell; the last move gets parentheses.
  left <- matrix(" ", size, size)
  right <- matrix("", size, size)
  if (!is.null(p$last) && p$last$x > 0L) {
    left[p$last$y, p$last$x] <- "("
    right[p$last$y, p$last$x] <- ")"
    if (p$last$x < size) left[p$last$y, p$last$x + 1L] <- ""
  }
  rows <- apply(matrix(paste0(left, cells, right), size, size), 1L,
                paste, collapse = "")
  rows <- ifelse(nchar(rows) < 2L * size + 1L, paste0(rows, " "), rows)
  labels <- formatC(row_labels(size), width = 2L)
  header <- paste0("   ", paste(column_labels(size), collapse = " "))
  c(header, paste0(labels, rows, row_labels(size)), header)
}

#' @rdname position
#' @param numbers Whether to write the move numbers on the stones.
#' @param main The title; by default the players and the move number.
#' @export
plot.ishikor_position <- function(x, numbers = FALSE, main = NULL, ...) {
  size <- x$size
  if (is.null(main)) {
    players <- ifelse(is.na(x$players), "?", x$players)
    main <- sprintf("%s (B) - %s (W), move %d", players[["black"]],
                    players[["white"]], x$move)
  }
  old <- graphics::par(mar = c(1, 1, 2, 1))
  on.exit(graphics::par(old))
  graphics::plot.new()
  graphics::plot.window(xlim = c(-0.6, size + 1.6), ylim = c(-0.6, size + 1.6),
                        asp = 1, ...)
  graphics::rect(0.2, 0.2, size + 0.8, size + 0.8, col = "#DCB35C",
                 border = "#8B6914")
  graphics::segments(1, seq_len(size), size, seq_len(size))
  graphics::segments(seq_len(size), 1, seq_len(size), size)
  # Plot rows run upwards: SGF row y is drawn at height size + 1 - y.
  up <- function(y) size + 1 - y
  hoshi <- hoshi_points(size)
  if (nrow(hoshi)) {
    graphics::symbols(hoshi[, 1L], up(hoshi[, 2L]),
                      circles = rep(0.1, nrow(hoshi)), inches = FALSE,
                      add = TRUE, bg = "black", fg = "black")
  }
  cex <- 1.6 * graphics::par("pin")[1L] / (size + 2.2)
  graphics::text(seq_len(size), -0.1, column_labels(size), cex = cex)
  graphics::text(seq_len(size), size + 1.1, column_labels(size), cex = cex)
  graphics::text(-0.1, up(seq_len(size)), row_labels(size), cex = cex)
  graphics::text(size + 1.1, up(seq_len(size)), row_labels(size), cex = cex)
  stones <- which(x$board > 0L, arr.ind = TRUE)
  if (nrow(stones)) {
    color <- x$board[stones]
    graphics::symbols(stones[, 2L], up(stones[, 1L]),
                      circles = rep(0.47, nrow(stones)), inches = FALSE,
                      add = TRUE, bg = c("black", "white")[color],
                      fg = "black")
  }
  ink <- function(color) c("white", "black")[color]
  if (numbers && nrow(x$moves)) {
    graphics::text(x$moves$x, up(x$moves$y), x$moves$move,
                   col = ink(x$moves$color), cex = 0.9 * cex)
  }
  last <- x$last
  if (!is.null(last) && last$x > 0L && !numbers) {
    graphics::symbols(last$x, up(last$y), circles = 0.22, inches = FALSE,
                      add = TRUE, fg = ink(last$color), lwd = 2)
  } else if (!is.null(last) && last$x > 0L) {
    graphics::symbols(last$x, up(last$y), circles = 0.47, inches = FALSE,
                      add = TRUE, fg = "red", lwd = 2)
  }
  graphics::title(main = main)
  invisible(x)
}
