# A reference board engine written literally from its definition: a grid
# with a frame of off-board points, recursive liberty search and chain
# removal (neighbours left, right, up, down), the legality test with its
# temporary stone, the history of changed points, and the console texts of
# a refused stone. Coordinates and colours may be any whole numbers of the
# unsigned 32-bit range, as doubles. Slow; for boards of a few dozen lines.

ref_engine <- function(size) {
  e <- new.env()
  side <- size + 2
  e$board <- matrix(0L, side, side)  # [y + 1, x + 1]
  e$board[c(1, side), ] <- 3L
  e$board[, c(1, side)] <- 3L
  e$move <- 0L; e$nodeid <- -1L; e$black <- 0L; e$white <- 0L
  e$records <- list()  # c(move, x, y, value, ismove, nodeid) each
  dx <- c(-1L, 1L, 0L, 0L); dy <- c(0L, 0L, -1L, 1L)
  at <- function(x, y) e$board[y + 1, x + 1]
  put <- function(x, y, v) e$board[y + 1, x + 1] <- v
  record <- function(x, y, value, ismove) {
    e$records[[length(e$records) + 1L]] <- c(e$move, x, y, value, ismove, e$nodeid)
  }
  visited <- NULL
  liberty <- function(x, y) {
    c0 <- at(x, y)
    if (!(c0 %in% 1:2)) return(TRUE)
    visited[y + 1, x + 1] <<- TRUE
    for (k in 1:4) {
      nx <- x + dx[k]; ny <- y + dy[k]
      if (visited[ny + 1, nx + 1]) next
      v <- at(nx, ny)
      if (v == 0L) return(TRUE)
      if (v == c0 && liberty(nx, ny)) return(TRUE)
    }
    FALSE
  }
  has_liberty <- function(x, y) {
    visited <<- matrix(FALSE, side, side)
    liberty(x, y)
  }
  remove_chain <- function(x, y) {
    c0 <- at(x, y)
    if (!(c0 %in% 1:2)) return(invisible())
    put(x, y, 0L)
    if (c0 == 1L) e$black <- e$black + 1L else e$white <- e$white + 1L
    record(x, y, -c0, 0L)
    for (k in 1:4) if (at(x + dx[k], y + dy[k]) == c0) remove_chain(x + dx[k], y + dy[k])
  }
  legal <- function(x, y, color, ismove) {
    if (ismove && !(color %in% 1:2)) return(FALSE)
    if (x > size + 1 || y > size + 1) return(FALSE)
    if (!ismove) return(TRUE)
    if (at(x, y) %in% 1:2) return(FALSE)
    if (x == 0 || y == 0 || x > size || y > size) return(TRUE)
    put(x, y, color)
    on.exit(put(x, y, 0L))
    if (has_liberty(x, y)) return(TRUE)
    for (k in 1:4) {
      if (at(x + dx[k], y + dy[k]) == 3L - color &&
          !has_liberty(x + dx[k], y + dy[k])) return(TRUE)
    }
    FALSE
  }
  # The console text written before an illegal move fails.
  e$summary <- function() {
    CONSOLE$summary(e$board, e$move, e$nodeid, e$black, e$white,
                    lapply(e$records, function(r) r[c(1, 6, 2, 3, 4)]))
  }
  # Puts one stone; NULL, or list(output, error) when it is refused.
  e$add <- function(color, x, y, ismove, nodeid) {
    if (color > 2) return(list(output = CONSOLE$at_nodeid(nodeid), error = MSG$invalid_color))
    if (ismove && color == 0) return(list(output = CONSOLE$at_nodeid(nodeid), error = MSG$empty_move))
    if (!legal(x, y, color, ismove)) {
      return(list(output = paste0(e$summary(), CONSOLE$tries_to_play(nodeid, x, y, color, ismove)),
                  error = MSG$illegal_move))
    }
    e$nodeid <- nodeid
    on_board <- x >= 1 && y >= 1 && x <= size && y <= size
    if (ismove) {
      e$move <- e$move + 1L
      if (!on_board) {
        record(0L, 0L, color, 1L)
        return(NULL)
      }
      put(x, y, color)
      record(x, y, color, 1L)
      for (k in 1:4) {
        nx <- x + dx[k]; ny <- y + dy[k]
        if (at(nx, ny) == 3L - color && !has_liberty(nx, ny)) remove_chain(nx, ny)
      }
    } else if (on_board) {
      old <- at(x, y)
      if (old %in% 1:2) { record(x, y, -old, 0L); put(x, y, 0L) }
      if (color %in% 1:2) { put(x, y, color); record(x, y, color, 0L) }
    }
    NULL
  }
  # The whole state, and a way back to it: the history is cut back to its
  # length then.
  e$save <- function() {
    list(board = e$board, move = e$move, nodeid = e$nodeid, black = e$black,
         white = e$white, length = length(e$records))
  }
  e$restore <- function(state) {
    e$records <- e$records[seq_len(state$length)]
    for (name in c("board", "move", "nodeid", "black", "white")) e[[name]] <- state[[name]]
  }
  # The records from number `from` on as the routines' data frame.
  e$frame <- function(from = 1L, shift = 0L) {
    transition_frame(e$records[seq_along(e$records) >= from], shift)
  }
  e
}

# Records c(move, x, y, value, ismove, nodeid) as the data frame of the
# transition routines, node ids raised by `shift` (one below the integer
# range is NA).
transition_frame <- function(records, shift = 0L) {
  m <- do.call(rbind, c(records, list(matrix(numeric(0), 0, 6))))
  data.frame(move = as.integer(m[, 1]), x = as.integer(m[, 2]), y = as.integer(m[, 3]),
             value = as.integer(m[, 4]), ismove = m[, 5] == 1,
             nodeid = suppressWarnings(as.integer(m[, 6] + shift)))
}
