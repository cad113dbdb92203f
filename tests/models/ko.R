# A reference replay of a game's moves with the ko rule, on the reference
# engine (board.R), written from the rule's definition: a move that takes
# exactly one stone, its stone standing alone with the emptied point as its
# only liberty, makes a ko; the other colour's next move on that point,
# taking exactly that stone back, is illegal ("retakes a ko"). A pass, any
# other move or a setup stone in between ends the ko; each line of a tree
# has the ko of its own position. Points are single SGF points ("cd"; ""
# or "tt" on boards up to 19 lines: a pass), setup (AB, AW, AE) before the
# moves of a node. Recursive over the tree: for small test games.

# The rows of moves() for a game (a list with parent, R numbering with 0
# for the root, children and properties), along the main line or over the
# whole tree, and the first failure (NULL when there is none): list(move,
# node, color, point, reason, message).
ref_ko_moves <- function(game, size = 19L, variations = FALSE, ko = TRUE) {
  p <- game$properties
  e <- ref_engine(size)
  at <- function(x, y) e$board[y + 1, x + 1]
  point <- function(v) {
    if (!nzchar(v) || (v == "tt" && size <= 19)) return(c(0L, 0L))
    match(strsplit(v, "")[[1]][1:2], c(letters, LETTERS))
  }
  rows <- list()
  lines <- 1L
  state <- NULL  # the ko: list(x, y, color that may not retake)
  failure <- NULL
  fail <- function(row, k, reason) {
    failure <<- list(move = e$move + 1L, node = k, color = match(p$id[row], c("B", "W")),
                     point = p$value[row], reason = reason,
                     message = sprintf("move %d (node %d): %s[%s] %s", e$move + 1L, k,
                                       p$id[row], p$value[row], reason))
    NULL
  }
  # Plays node k; the row number of the last move on its line after it, or
  # NULL after a failure.
  play <- function(k, last, line) {
    mine <- which(p$node == k)
    setup <- mine[p$id[mine] %in% c("AB", "AW", "AE")]
    for (row in setup) {
      xy <- point(p$value[row])
      if (xy[1] > size || xy[2] > size) next
      e$add(match(p$id[row], c("AE", "AB", "AW")) - 1L, xy[1], xy[2], FALSE, k - 1L)
      state <<- NULL
    }
    for (row in mine[p$id[mine] %in% c("B", "W")]) {
      color <- match(p$id[row], c("B", "W"))
      xy <- point(p$value[row])
      x <- xy[1]; y <- xy[2]
      if (x > size || y > size) return(fail(row, k, "off the board"))
      occupied <- x > 0 && at(x, y) %in% 1:2
      saved <- e$save()
      before <- length(e$records)
      if (!is.null(e$add(color, x, y, TRUE, k - 1L))) {
        return(fail(row, k, if (occupied) "on an occupied point" else "a suicide"))
      }
      taken <- if (x > 0) length(e$records) - before - 1L else 0L
      if (ko && !is.null(state) && color == state$color && x == state$x && y == state$y &&
          taken == 1L) {
        e$restore(saved)
        return(fail(row, k, "retakes a ko"))
      }
      state <<- NULL
      if (ko && taken == 1L) {
        around <- c(at(x - 1, y), at(x + 1, y), at(x, y - 1), at(x, y + 1))
        if (!any(around == color) && sum(around == 0L) == 1L) {
          gone <- e$records[[before + 2L]]
          state <<- list(x = gone[2], y = gone[3], color = 3L - color)
        }
      }
      rows[[length(rows) + 1L]] <<- c(k, e$move, color, x, y, taken, last, line)
      last <- length(rows)
    }
    last
  }
  visit <- function(k, last, line) {
    saved <- e$save()
    kept <- state
    last <- play(k, last, line)
    if (is.null(last)) return(FALSE)
    kids <- game$children[[k]]
    if (!variations) kids <- utils::head(kids, 1L)
    for (i in seq_along(kids)) {
      l <- if (i == 1L) line else (lines <<- lines + 1L)
      if (!visit(kids[i], last, l)) return(FALSE)
    }
    e$restore(saved)
    state <<- kept
    TRUE
  }
  visit(1L, 0L, 1L)
  m <- do.call(rbind, c(rows, list(matrix(integer(0), 0, 8))))
  storage.mode(m) <- "integer"
  list(rows = data.frame(node = m[, 1], move = m[, 2], color = c("B", "W")[m[, 3]],
                         x = m[, 4], y = m[, 5], captured = m[, 6], parent = m[, 7],
                         variation = m[, 8], stringsAsFactors = FALSE),
       failure = failure)
}

# A random line of moves on a small board, legal without the ko rule (each
# a random empty point the reference engine accepts, now and then a pass),
# from a starting position of setup stones, often retaking at once what a
# single capture took: SGF text.
ref_random_ko_line <- function(size = 4L, moves = 40L, setup = 3L) {
  e <- ref_engine(size)
  sgf_point <- function(x, y) paste0(letters[x], letters[y])
  stones <- sample(size * size, setup)
  colors <- rep_len(1:2, setup)
  text <- sprintf("(;SZ[%d]", size)
  for (color in 1:2) {
    mine <- stones[colors == color]
    if (length(mine)) {
      text <- paste0(text, c("AB", "AW")[color],
                     paste0("[", sgf_point((mine - 1L) %% size + 1L, (mine - 1L) %/% size + 1L),
                            "]", collapse = ""))
      for (s in mine) e$add(color, (s - 1L) %% size + 1L, (s - 1L) %/% size + 1L, FALSE, 0L)
    }
  }
  color <- 1L
  retake <- NULL
  for (i in seq_len(moves)) {
    empty <- which(t(e$board[2:(size + 1), 2:(size + 1)]) == 0L)
    value <- ""
    order <- empty[sample.int(length(empty))]
    # Often the point a single capture just emptied first: a retake.
    if (!is.null(retake) && stats::runif(1) < 0.6) order <- c(retake, order)
    retake <- NULL
    if (stats::runif(1) >= 0.03) {
      for (s in order) {
        x <- (s - 1L) %% size + 1L
        y <- (s - 1L) %/% size + 1L
        before <- length(e$records)
        if (is.null(e$add(color, x, y, TRUE, i))) {
          value <- sgf_point(x, y)
          if (length(e$records) == before + 2L) {
            gone <- e$records[[before + 2L]]
            retake <- gone[2] + size * (gone[3] - 1L)
          }
          break
        }
      }
    }
    if (!nzchar(value)) e$add(color, 0L, 0L, TRUE, i)  # a pass
    text <- paste0(text, ";", c("B", "W")[color], "[", value, "]")
    color <- 3L - color
  }
  paste0(text, ")")
}
