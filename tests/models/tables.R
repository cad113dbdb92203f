# A model of the tables of a game, written from their definitions over the
# reference board engine (board.R): the moves table, the boards after given
# move numbers, the position at a node and the counts of game_info(), from
# nothing but the game's tree and property rows. Setup stones (AB, AW, AE;
# "aa:cc" rectangles) of a node are put in their row order before its moves;
# a move "" (and "tt" on boards of up to 19 lines) is a pass; a point off the
# board, a stone on a stone or a suicide makes the game fail. Slow; for a few
# hundred moves.

MODEL_SGF_LETTERS <- c(letters, LETTERS)
# Column names as players write them: no I; the 25th column is Z.
MODEL_GO_LETTERS <- c("A", "B", "C", "D", "E", "F", "G", "H", "J", "K", "L", "M", "N",
                      "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z")

# The board size from SZ of the root: 19 without it, NA unless a plain
# whole number.
model_size <- function(game) {
  p <- game$properties
  sz <- p$value[p$node == 1L & p$id == "SZ"]
  if (!length(sz)) return(19L)
  if (!grepl("^[0-9]+$", sz[1L])) return(NA_integer_)
  as.integer(sz[1L])
}

# The name of point (x, y) on a board of `size` lines: column letter, row
# from the bottom; "pass" for x = 0. Columns beyond 25 by SGF letters.
model_point_name <- function(x, y, size) {
  cols <- if (size <= 25L) MODEL_GO_LETTERS else MODEL_SGF_LETTERS
  name <- paste0(cols[pmax(x, 1L)], size - y + 1L)
  name[x == 0L] <- "pass"
  name
}

# A move's value as c(x, y): c(0, 0) for a pass, NULL when it is no point
# of the board.
model_move_point <- function(value, size) {
  if (!nzchar(value) || (value == "tt" && size <= 19L)) return(c(0L, 0L))
  xy <- match(strsplit(value, "")[[1]], MODEL_SGF_LETTERS)
  if (length(xy) != 2L || anyNA(xy) || any(xy > size)) return(NULL)
  xy
}

# A setup value's points as a two-column matrix (x, y); NULL when it is
# not a point or a rectangle of the board.
model_setup_points <- function(value, size) {
  corners <- strsplit(value, ":", fixed = TRUE)[[1]]
  if (!length(corners) || length(corners) > 2L) return(NULL)
  xy <- lapply(corners, model_move_point, size = size)
  if (any(vapply(xy, function(p) is.null(p) || any(p == 0L), TRUE))) return(NULL)
  a <- xy[[1L]]; b <- xy[[length(xy)]]
  as.matrix(expand.grid(x = seq(min(a[1], b[1]), max(a[1], b[1])),
                        y = seq(min(a[2], b[2]), max(a[2], b[2]))))
}

model_main_line <- function(game) {
  line <- 1L
  repeat {
    kids <- game$children[[line[length(line)]]]
    if (!length(kids)) return(line)
    line <- c(line, kids[1L])
  }
}

model_path <- function(game, node) {
  path <- node
  while (game$parent[path[1L]] > 0L) path <- c(game$parent[path[1L]], path)
  path
}

# The states after the nodes `nodes` (each node's parent before it, or the
# root): for each, list(board [y, x], move, captured = c(black, white),
# last = list(x, y, color, move) or NULL, played = move number of every
# stone played as a move and still on the board, rows = its moves) or
# list(failed = TRUE).
model_states <- function(game, nodes, size) {
  states <- vector("list", length(game$parent))
  props <- game$properties
  engine <- ref_engine(size)
  inner <- 2:(size + 1L)
  start <- list(engine = engine$save(), move = 0L, last = NULL,
                played = matrix(0L, size, size))
  for (n in nodes) {
    from <- if (game$parent[n] > 0L) states[[game$parent[n]]] else start
    if (isTRUE(from$failed)) { states[[n]] <- from; next }
    engine$restore(from$engine)
    move <- from$move; last <- from$last; played <- from$played
    rows <- list()
    mine <- props[props$node == n, , drop = FALSE]
    failed <- FALSE
    for (kind in c("setup", "move")) for (r in seq_len(nrow(mine))) {
      id <- mine$id[r]
      if (kind == "setup" && id %in% c("AB", "AW", "AE")) {
        pts <- model_setup_points(mine$value[r], size)
        if (is.null(pts)) { failed <- TRUE; break }
        color <- match(id, c("AB", "AW"), nomatch = 0L)
        for (k in seq_len(nrow(pts))) {
          engine$add(color, pts[k, 1], pts[k, 2], FALSE, n)
          played[pts[k, 2], pts[k, 1]] <- 0L
        }
      } else if (kind == "move" && id %in% c("B", "W")) {
        xy <- model_move_point(mine$value[r], size)
        color <- match(id, c("B", "W"))
        before <- engine$black + engine$white
        if (is.null(xy) || !is.null(engine$add(color, xy[1], xy[2], TRUE, n))) {
          failed <- TRUE; break
        }
        move <- move + 1L
        played[engine$board[inner, inner] == 0L] <- 0L
        if (xy[1] > 0L) played[xy[2], xy[1]] <- move
        last <- list(x = xy[1], y = xy[2], color = color, move = move)
        rows[[length(rows) + 1L]] <- data.frame(
          node = n, move = move, color = id, x = xy[1], y = xy[2],
          point = model_point_name(xy[1], xy[2], size),
          captured = engine$black + engine$white - before, stringsAsFactors = FALSE)
      }
    }
    states[[n]] <- if (failed) list(failed = TRUE) else
      list(engine = engine$save(), board = engine$board[inner, inner], move = move,
           captured = c(black = engine$black, white = engine$white), last = last,
           played = played, rows = rows)
  }
  states
}

MODEL_NO_MOVES <- data.frame(node = integer(0), move = integer(0), color = character(0),
                             x = integer(0), y = integer(0), point = character(0),
                             captured = integer(0), stringsAsFactors = FALSE)

# Everything the tables say of one game: list(size, line, failed, moves
# (node, move, color, x, y, point, captured of the main line, or of every
# node with variations = TRUE), moves_at (moves along the main line),
# board(move = NULL), position(node = NULL)).
model_game <- function(game, variations = FALSE) {
  size <- model_size(game)
  line <- model_main_line(game)
  bad <- is.na(size) || size < 1L || size > 52L
  nodes <- if (variations) seq_along(game$parent) else line
  states <- if (bad) list() else model_states(game, nodes, size)
  failed <- bad || any(vapply(states[nodes], function(s) isTRUE(s$failed), TRUE))
  rows <- if (failed) list() else do.call(c, lapply(states[nodes], `[[`, "rows"))
  moves <- do.call(rbind, c(list(MODEL_NO_MOVES), rows))
  rownames(moves) <- NULL
  p <- game$properties
  moves_at <- cumsum(vapply(line, function(n) sum(p$node == n & p$id %in% c("B", "W")), 0L))
  state_at <- function(node) {
    if (is.null(states[[node]]) || isTRUE(states[[node]]$failed)) {
      return(model_states(game, model_path(game, node), size)[[node]])
    }
    states[[node]]
  }
  root <- function(id) {
    v <- p$value[p$node == 1L & p$id == id]
    if (length(v)) v[1L] else NA_character_
  }
  list(
    size = size, line = line, failed = failed, moves = moves, moves_at = moves_at,
    # The board after move `move` of the main line: at the last node before
    # the next move; the final board for a move beyond the last.
    board = function(move = NULL) {
      at <- if (is.null(move) || move >= moves_at[length(moves_at)]) length(line)
            else max(which(moves_at == move))
      state_at(line[at])$board
    },
    position = function(node = line[length(line)]) {
      s <- state_at(node)
      if (isTRUE(s$failed)) return(NULL)
      on <- which(s$played > 0L, arr.ind = TRUE)
      stones <- data.frame(x = unname(on[, 2]), y = unname(on[, 1]),
                           color = s$board[on], move = s$played[on])
      list(board = s$board, size = size, node = node, move = s$move,
           captured = s$captured, last = s$last,
           moves = stones[order(stones$move), , drop = FALSE],
           players = c(black = root("PB"), white = root("PW")),
           result = root("RE"))
    },
    counts = list(
      nodes = length(game$parent), moves = moves_at[length(moves_at)],
      # The points of the setup properties of the main line, cleared ones
      # (AE) too: the setup rows of sgf_stones().
      setup = sum(vapply(which(p$node %in% line & p$id %in% c("AB", "AW", "AE")), function(r) {
        pts <- if (is.na(size)) NULL else model_setup_points(p$value[r], size)
        if (is.null(pts)) 0L else nrow(pts)
      }, 0L)),
      variations = sum(lengths(game$children) == 0L) - 1L))
}

# A random game that the engine accepts, as SGF text: moves near earlier
# stones (so that chains are taken, one stone or many, by both colours),
# passes, setup stones and rectangles, cleared points, and variations
# branching off the main line.
model_random_game <- function(size, moves = 60L, variations = 2L) {
  engine <- ref_engine(size)
  inner <- 2:(size + 1L)
  letter <- function(v) MODEL_SGF_LETTERS[v]
  near <- function(board) {
    stones <- which(board > 0L, arr.ind = TRUE)
    if (!nrow(stones) || runif(1) < 0.25) return(sample.int(size, 2L, replace = TRUE))
    s <- stones[sample.int(nrow(stones), 1L), ]
    pmin(pmax(c(s[2], s[1]) + sample(-1:1, 2L, replace = TRUE), 1L), size)
  }
  # `count` nodes from the engine's state; the nodes, and the state and the
  # colour to play after each.
  play_line <- function(count, color) {
    nodes <- character(count); saves <- vector("list", count); colors <- integer(count)
    for (i in seq_len(count)) {
      node <- ""
      if (runif(1) < 0.06) {
        id <- sample(c("AB", "AW", "AE"), 1L)
        a <- sample.int(size, 2L, replace = TRUE)
        b <- pmin(a + sample(0:2, 2L, replace = TRUE), size)
        value <- if (runif(1) < 0.5) paste0(letter(a[1]), letter(a[2]))
                 else paste0(letter(a[1]), letter(a[2]), ":", letter(b[1]), letter(b[2]))
        pts <- model_setup_points(value, size)
        for (k in seq_len(nrow(pts))) engine$add(match(id, c("AB", "AW"), nomatch = 0L),
                                                 pts[k, 1], pts[k, 2], FALSE, 0L)
        node <- paste0(id, "[", value, "]")
      }
      played <- FALSE
      if (runif(1) < 0.04) {
        engine$add(color, 0L, 0L, TRUE, 0L)
        value <- if (size <= 19L && runif(1) < 0.5) "tt" else ""
        played <- TRUE
      } else for (try in 1:30) {
        xy <- near(engine$board[inner, inner])
        saved <- engine$save()
        if (is.null(engine$add(color, xy[1], xy[2], TRUE, 0L))) {
          value <- paste0(letter(xy[1]), letter(xy[2]))
          played <- TRUE
          break
        }
        engine$restore(saved)
      }
      if (played) {
        node <- paste0(node, c("B", "W")[color], "[", value, "]")
        color <- 3L - color
      }
      nodes[i] <- paste0(";", node)
      saves[[i]] <- engine$save(); colors[i] <- color
    }
    list(nodes = nodes, saves = saves, colors = colors)
  }
  root <- sprintf(";GM[1]FF[4]SZ[%d]AB[%s%s]AW[%s%s]", size, letter(1L), letter(size),
                  letter(size), letter(1L))
  engine$add(1L, 1L, size, FALSE, 0L)
  engine$add(2L, size, 1L, FALSE, 0L)
  main <- play_line(moves, 1L)
  n <- length(main$nodes)
  at <- if (n > 1L) sort(unique(sample.int(n - 1L, variations, replace = TRUE))) else integer(0)
  branch <- vapply(at, function(a) {
    engine$restore(main$saves[[a]])
    paste0("(", paste(play_line(sample(2:10, 1L), main$colors[a])$nodes, collapse = ""), ")")
  }, "")
  # From the last branch point back: the rest of the main line and the
  # branch become the two variations below it.
  joined <- function(from, to) paste(main$nodes[seq_len(to)[seq_len(to) >= from]], collapse = "")
  rest <- joined(if (length(at)) at[length(at)] + 1L else 1L, n)
  for (j in rev(seq_along(at))) {
    rest <- paste0(joined(if (j > 1L) at[j - 1L] + 1L else 1L, at[j]),
                   "(", rest, ")", branch[j])
  }
  paste0("(", root, rest, ")")
}

# The columns of the moves table that need no replay (node, move, color, x,
# y, point) for the main line, or NULL when a move is no point of the board.
model_line_moves <- function(game) {
  size <- model_size(game)
  p <- game$properties
  line <- model_main_line(game)
  rows <- p[p$node %in% line & p$id %in% c("B", "W"), , drop = FALSE]
  rows <- rows[order(match(rows$node, line)), , drop = FALSE]
  if (is.na(size)) return(NULL)
  xy <- lapply(rows$value, model_move_point, size = size)
  if (any(vapply(xy, is.null, TRUE))) return(NULL)
  x <- vapply(xy, `[`, 0L, 1L); y <- vapply(xy, `[`, 0L, 2L)
  data.frame(node = rows$node, move = seq_len(nrow(rows)), color = rows$id, x = x, y = y,
             point = model_point_name(x, y, size), stringsAsFactors = FALSE)
}
