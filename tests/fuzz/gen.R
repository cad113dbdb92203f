# Input generators of the fuzz campaign. Every case is a function of one
# integer seed, so a case can be rebuilt on its own from (entry, seed).
# Sourced after tests/models/*.R, with `here` the folder of this file.

# The entry points and the kind of each argument, in .Call order.
ENTRIES <- list(
  kobanto_test = c(nodeid = "int"),
  get_transitions = c(boardsize = "uint", ismove = "lgl_vec", x = "uint_vec",
                      y = "uint_vec", color = "uint_vec", nodeid = "int"),
  get_transitiontree = c(boardsize = "uint", ismove = "lgl_vec",
                         x = "uint_vec", y = "uint_vec", color = "uint_vec",
                         nodeid = "int_vec", children = "list",
                         one_based = "bool"),
  validate_children = c(children = "list"),
  validate_parent = c(parent = "int_vec"),
  children_to_parentC = c(children = "list"),
  parent_to_childrenC = c(parent = "int_vec"),
  get_branchpath = c(parent = "int_vec", nodeid = "int", one_based = "bool"),
  get_movenumber = c(ismove = "lgl_vec", children = "list", one_based = "bool"),
  tree_compressor = c(children = "list", one_based = "bool"),
  make_sgftree = c(sgf = "string", node_tree = "bool"),
  sgftree_test = c(sgf = "string"),
  prune_sgf = c(sgf = "string", keep_first = "bool"),
  char_to_coord = c(charvec = "str_vec"),
  expand_rectangle = c(rectvec = "str_vec"),
  write_sgf = c(games = "games", nodes = "node_sets"),
  view_data = c(game = "any"),
  # The reading path (checked in check-read.R).
  read_records = c(sources = "sources", is_path = "bool", encoding = "encoding",
                   labels = "labels"),
  game_info = c(x = "game_sources", encoding = "encoding"),
  moves = c(x = "game_sources", encoding = "encoding", variations = "bool", ko = "bool"),
  boards = c(x = "game_sources", encoding = "encoding", move = "int_vec", clamp = "bool",
             truncate = "bool", ko = "bool"),
  position = c(game = "game", node = "int", move = "int", ko = "bool"),
  replay = c(game = "game", ko = "bool"),
  stones = c(game = "game", nodes = "int_vec"),
  main_line = c(game = "game"),
  board_size = c(game = "game")
)

pick <- function(x, n = 1) x[sample.int(length(x), n, replace = TRUE)]
coin <- function(p = 0.5) runif(1) < p

# ---------------------------------------------------------------------------
# Values of the wrong type or of extreme size, for any argument.

weird_value <- function() {
  switch(sample.int(44, 1),
    NULL, NA, NA_integer_, NA_real_, NA_character_, NaN, Inf, -Inf, 1e12,
    -1e12, -1, -2147483647L, .Machine$integer.max, 2^31, 2^32 - 1, 2^32,
    0, 0L, TRUE, FALSE, "a", "5", c("a", "b"), character(0), "",
    factor(c("b", "a")), list(), list(1, list(2)), list(NULL), sum,
    function(x) x, globalenv(), new.env(), quote(x), quote(f(x)),
    as.raw(c(1, 255)), complex(real = 1, imaginary = 2), integer(0),
    c(1.5, -1.5, NaN), matrix(1:4, 2), data.frame(a = 1:2),
    as.pairlist(list(1, 2)), expression(1), c(a = 1, b = 2))
}

# A list argument with some elements of the wrong type.
weird_list <- function() {
  n <- sample(0:5, 1)
  out <- lapply(seq_len(n), function(i) {
    if (coin(0.5)) sample(0:6, sample(0:3, 1), replace = TRUE) else weird_value()
  })
  if (coin(0.1)) out <- list(out)
  out
}

# ---------------------------------------------------------------------------
# Trees in index form, R numbering.

tree_size <- function() {
  pick(c(0, 1, 1, 2, 2, 3, 4, 5, 6, 8, 10, 15, 20, 30, 50, 100, 300))
}

# A random parent vector of a valid tree of n nodes (root 1), with the
# non-root nodes relabelled so that parents are not always smaller.
random_parent <- function(n) {
  if (n == 0) return(integer(0))
  shape <- sample.int(5, 1)
  p <- integer(n)
  if (n > 1) {
    k <- 2:n
    p[k] <- switch(shape,
      k - 1L,                                        # chain
      rep(1L, n - 1),                                # star
      vapply(k, function(i) sample.int(i - 1L, 1), 1L),  # random recursive
      as.integer(k %/% 2L),                          # binary heap
      as.integer(ifelse(k %% 2L == 0L, pmax(1L, k - 2L), k - 1L)))  # comb
  }
  if (n > 2 && coin(0.5)) {
    perm <- c(1L, 1L + sample.int(n - 1L))          # new label of node i
    q <- integer(n)
    q[perm] <- c(0L, perm)[p + 1L]
    p <- q
  }
  p
}

parent_to_children_r <- function(p) {
  n <- length(p)
  out <- rep(list(integer(0)), n)
  for (k in seq_len(n)) if (!is.na(p[k]) && p[k] >= 1 && p[k] <= n) {
    out[[p[k]]] <- c(out[[p[k]]], k)
  }
  out
}

random_children <- function(n) {
  ch <- parent_to_children_r(random_parent(n))
  # children order is significant: shuffle some lists
  lapply(ch, function(v) if (length(v) > 1 && coin(0.5)) sample(v) else v)
}

# Breaks a children form in one of many ways (or leaves it valid).
break_children <- function(ch) {
  n <- length(ch)
  if (n == 0 || coin(0.35)) return(ch)
  i <- sample.int(n, 1)
  bad <- pick(list(0L, -1L, n + 1L, n + 1000L, .Machine$integer.max, NA_integer_,
                   NA_real_, 2^31, 2^32 - 1, 2^32, 1e12, -1e12, NaN, Inf, -Inf,
                   1L, i, 1.5, n + 0.9, TRUE))[[1]]
  switch(sample.int(8, 1),
    { ch[[i]] <- c(ch[[i]], bad) },                       # odd number
    { if (n > 1) { j <- sample.int(n, 1); ch[[i]] <- c(ch[[i]], j) } },  # cycle/dup
    { v <- unlist(ch); if (length(v)) ch[[i]] <- c(ch[[i]], pick(v)) },  # duplicate
    { ch[[i]] <- c(ch[[i]], 1L) },                         # the root as a child
    { ch[[i]] <- integer(0) },                             # cut a subtree
    { ch <- c(ch, list(integer(0))) },                     # unreachable node
    { ch[[i]] <- as.numeric(ch[[i]]) + runif(length(ch[[i]]), 0, 0.99) },
    { ch[[i]] <- pick(list(logical(0), as.raw(pmin(255, ch[[i]])),
                           as.complex(ch[[i]]), factor(ch[[i]])))[[1]] })
  ch
}

break_parent <- function(p) {
  n <- length(p)
  if (n == 0 || coin(0.35)) return(p)
  i <- sample.int(n, 1)
  bad <- pick(list(0L, -1L, -5L, n, n + 1L, n + 1000L, .Machine$integer.max,
                   -.Machine$integer.max, NA_integer_, NA_real_, 2^31, 1e12,
                   NaN, Inf, i, 1L, 1.5))[[1]]
  p <- if (is.integer(bad)) p else as.numeric(p)
  p[i] <- bad
  p
}

# Large trees, a few of each kind: chains, combs and stars of 10^6 nodes.
big_children <- function(kind, n = 1e6) {
  n <- as.integer(n)
  switch(kind,
    chain = c(as.list(2:n), list(integer(0))),
    comb = {                       # every node on the spine has a leaf too
      spine <- seq(1L, n - 1L, by = 2L)
      ch <- rep(list(integer(0)), n)
      ch[spine] <- lapply(spine, function(s) {
        v <- c(s + 1L, s + 2L)
        v[v <= n]
      })
      ch
    },
    star = c(list(2:n), rep(list(integer(0)), n - 1L)),
    cycle = c(as.list(2:n), list(1L)))
}

# ---------------------------------------------------------------------------
# Stones.

board_size <- function() {
  pick(list(0, 1, 2, 3, 4, 5, 7, 9, 13, 19, 19, 19, 25, 52, 1000,
            2^31 - 1, 2^32 - 2, 2^32 - 1, NA, NA_integer_, 19L, 19.9, -1, 2^32,
            1e12, TRUE))[[1]]
}

# A random sequence of n stones on a board of `size` lines. Mostly plausible
# (colours 1, 2, coordinates on the board), with illegal stones mixed in.
random_stones <- function(n, size) {
  s <- if (is.na(size) || size < 0 || size > 60) 19 else floor(size)
  legalish <- coin(0.7)
  hi <- if (legalish) max(1, s) else s + 3
  lo <- if (legalish) 1 else 0
  x <- sample(lo:hi, n, replace = TRUE)
  y <- sample(lo:hi, n, replace = TRUE)
  color <- if (legalish) rep_len(pick(list(c(1, 2), c(2, 1)))[[1]], n)
           else sample(0:5, n, replace = TRUE, prob = c(2, 8, 8, 1, 1, 1))
  ismove <- if (coin(0.3)) rep(TRUE, n) else runif(n) < 0.8
  if (legalish && n > 0) {
    # distinct points for the moves make long legal games likely
    pts <- sample.int((hi - lo + 1)^2, min(n, (hi - lo + 1)^2))
    k <- seq_along(pts)
    x[k] <- lo + (pts - 1) %% (hi - lo + 1)
    y[k] <- lo + (pts - 1) %/% (hi - lo + 1)
    # once the points run out: passes, or setup stones
    rest <- setdiff(seq_len(n), k)
    if (length(rest)) {
      if (coin()) { x[rest] <- 0; y[rest] <- 0 } else ismove[rest] <- FALSE
    }
  }
  list(ismove = ismove, x = x, y = y, color = color)
}

# Optional type changes of stone vectors (doubles, integers, logicals, NA).
retype <- function(v) {
  switch(sample.int(12, 1), as.integer(v), as.numeric(v) + 0.5,
         { if (length(v)) v[sample.int(length(v), 1)] <- NA; v }, v, v, v, v, v, v, v, v, v)
}

# ---------------------------------------------------------------------------
# Text.

# The records of the corpus (tests/models/corpus.R, found from `here`, the
# folder of the harness), as bytes; one small record when there is none.
corpus_texts <- local({
  cache <- NULL
  function() {
    if (is.null(cache)) {
      cache <<- lapply(list_corpus(here), function(f) readBin(f, "raw", file.size(f)))
      if (!length(cache)) cache <<- list(charToRaw("(;GM[1]SZ[19];B[aa];W[bb])"))
    }
    cache
  }
})

# Bytes as one R string. Embedded NUL bytes cannot live in an R string, so
# they become 0x01.
as_text <- function(bytes) {
  bytes[bytes == as.raw(0)] <- as.raw(1)
  rawToChar(bytes)
}

random_bytes <- function() {
  n <- pick(c(0, 1, 2, 5, 20, 100, 1000, 5000))
  alphabet <- if (coin(0.5)) as.raw(1:255) else charToRaw("()[];\\ab:\n ")
  as_text(pick(alphabet, n))
}

# A property value: any text, with "]" and backslashes escaped so that the
# value ends at its closing bracket.
gen_value <- function(closed = TRUE) {
  n <- pick(c(0, 1, 2, 3, 5, 10))
  chars <- pick(c(letters[1:4], "(", ")", ";", "[", " ", "\n", ":", "\\]",
                  "\\\\", "\\a"), n)
  paste0("[", paste(chars, collapse = ""), if (closed) "]" else "")
}

gen_node <- function() {
  props <- vapply(seq_len(pick(0:3)), function(i) {
    paste0(pick(c("B", "W", "C", "AB", "AW", "AE", "SZ", "GM", "")),
           paste(replicate(pick(1:2), gen_value()), collapse = ""))
  }, "")
  paste0(";", paste(props, collapse = pick(c("", " ", "\n"))),
         pick(c("", "", " ", "\n")))
}

# A well-formed record: every branch closed, backslashes only in values.
gen_record <- function(depth = 0) {
  nodes <- paste(replicate(pick(c(0, 1, 1, 2, 3)), gen_node()), collapse = "")
  kids <- if (depth < 6 && coin(0.45)) {
    paste(replicate(pick(1:3), gen_record(depth + 1)), collapse = pick(c("", "\n")))
  } else ""
  paste0("(", nodes, kids, ")")
}

# SGF-like text that may be broken anywhere: stray parentheses, unclosed
# values, lone backslashes and semicolons.
gen_sgfish <- function() {
  n <- pick(c(1, 3, 10, 30, 100))
  parts <- vapply(seq_len(n), function(i) {
    switch(sample.int(9, 1), "(", ")", ";", gen_value(coin(0.8)), "\\",
           gen_node(), gen_record(4), pick(c(" ", "\n", "x", "[", "]")),
           paste0("(", gen_node()))
  }, "")
  paste(parts, collapse = "")
}

mutate_bytes <- function(b) {
  for (k in seq_len(pick(1:4))) {
    n <- length(b)
    if (n == 0) { b <- charToRaw("("); next }
    i <- sample.int(n, 1)
    j <- min(n, i + pick(c(0, 1, 5, 50, 500)))
    b <- switch(sample.int(6, 1),
      { b[i] <- as.raw(sample(0:255, 1)); b },                     # byte flip
      { b[i] <- pick(charToRaw("()[];\\")); b },                   # delimiter
      b[seq_len(i)],                                               # cut
      c(b[seq_len(j)], b[i:j], b[-seq_len(j)]),                    # duplicate
      b[-(i:j)],                                                   # delete
      { o <- pick(corpus_texts())[[1]]                             # splice
        k0 <- sample.int(length(o), 1); k1 <- min(length(o), k0 + pick(c(10, 100, 1000)))
        c(b[seq_len(i)], o[k0:k1], b[-seq_len(i)]) })
  }
  b
}

corpus_record <- function() as_text(pick(corpus_texts())[[1]])
mutated_record <- function() as_text(mutate_bytes(pick(corpus_texts())[[1]]))

# One text for the SGF routines, with its generator's name.
gen_text <- function() {
  kind <- pick(c("bytes", "grammar", "record", "corpus", "mutation", "mutation"))
  text <- switch(kind, bytes = random_bytes(), grammar = gen_sgfish(),
                 record = gen_record(), corpus = corpus_record(),
                 mutation = mutated_record())
  list(kind = kind, text = text)
}

# A game object as read_sgf() makes it, from its tree and property rows.
game_object <- function(parent, children, node, id, value) {
  props <- data.frame(node = node, id = id, value = value, stringsAsFactors = FALSE)
  structure(list(nodes = character(length(parent)), parent = parent, children = children,
                 properties = props, file = NA_character_, game = 1L),
            class = "ishikor_game")
}

# One game of write_sgf's arguments.
gen_write_game <- function() {
  n <- tree_size()
  p <- random_parent(n)
  ch <- lapply(parent_to_children_r(p), function(v) if (length(v) > 1 && coin(0.5)) sample(v) else v)
  if (coin(0.2)) p <- break_parent(p)
  if (coin(0.2)) ch <- break_children(ch)
  rows <- pick(c(0, 1, 3, 10, 40))
  node <- sample.int(max(n, 1), rows, replace = TRUE)
  if (rows && coin(0.1)) node[sample.int(rows, 1)] <- pick(c(0L, -1L, n + 1L, NA))
  id <- pick(c("B", "W", "C", "AB", "LB", "AP", "SZ", "CA", "GM", "FF", "XYZ"), rows)
  if (rows && coin(0.1)) id[sample.int(rows, 1)] <- pick(c("", "b", "A1", "\xc3\xa9", NA))
  value <- vapply(seq_len(rows), function(i) sub("^\\[", "", sub("\\]$", "", gen_value())), "")
  # Mostly a root SZ of 52 lines, on which every point of letters is on the
  # board, so that the writer writes the values; else the writer may refuse
  # the size or a point off the board.
  root_sz <- !is.na(node) & node == 1L & !is.na(id) & id == "SZ"
  if (coin(0.8)) value[root_sz] <- pick(c("52", " 52", "52:52"), sum(root_sz))
  game <- game_object(p, ch, node, id, value)
  if (coin(0.1)) {
    part <- pick(c("parent", "children", "properties", "class", "node", "value"))
    game <- switch(part,
      parent = { game$parent <- weird_value(); game },
      children = { game$children <- weird_list(); game },
      properties = { game$properties <- weird_value(); game },
      class = unclass(game),
      node = { game$properties$node <- as.character(game$properties$node); game },
      value = { game$properties$value <- seq_len(rows); game })
  }
  game
}

# The arguments of write_sgf's entry point: a list of games, some broken in
# their tree, rows, types or class, and NULL or the node sets to keep.
gen_write_parts <- function() {
  games <- lapply(seq_len(pick(c(0, 1, 1, 1, 2, 3))), function(g) gen_write_game())
  nodes <- if (coin(0.5)) NULL else lapply(games, function(g) {
    if (coin(0.3)) return(NULL)
    # The game's parent may have been replaced by any value (weird_value()).
    p <- if (is.list(g) && is.atomic(g$parent)) g$parent else integer(0)
    n <- length(p)
    k <- if (n > 0 && coin(0.7)) c(1L, which(p %in% 1L)) else sample.int(max(n, 1), pick(0:3), TRUE)
    if (coin(0.2)) c(k, pick(list(0L, n + 1L, NA, 2L, 1.5, "1"))[[1]]) else k
  })
  list(games, nodes)
}

# ---------------------------------------------------------------------------
# Cases: a list of arguments for one entry point, from one seed.

as_flag <- function() pick(list(TRUE, FALSE, TRUE, FALSE, NA, 1, 0L, 2.5))[[1]]

point_text <- function() {
  switch(sample.int(6, 1), paste0(pick(letters), pick(letters)),
         paste0(pick(letters), pick(letters), ":", pick(letters), pick(letters)),
         as_text(as.raw(sample(1:255, pick(0:6), replace = TRUE))),
         pick(c("AA", "Zz", "aa:", ":aa", "a", "", "NA", "aa-bb", "\xff\x80")),
         paste0(as_text(as.raw(sample(1:255, 2, replace = TRUE))), ":",
                as_text(as.raw(sample(1:255, 2, replace = TRUE)))),
         NA_character_)
}

gen_case <- function(entry, seed) {
  set.seed(seed)
  args <- switch(entry,
    kobanto_test = list(pick(list(4L, 1L, 6L, 0L, -1L, 100L, NA_integer_,
                                  sample(-10:10, 1), .Machine$integer.max,
                                  -.Machine$integer.max, 3.7, TRUE))[[1]]),
    get_transitions = {
      size <- board_size()
      n <- pick(c(0, 1, 2, 5, 10, 30, 100, 300))
      st <- random_stones(n, size)
      if (coin(0.15)) { k <- sample.int(3, 1) + 1; st[[k]] <- st[[k]][seq_len(max(0, n - 1))] }
      list(size, st$ismove, retype(st$x), retype(st$y), retype(st$color),
           pick(list(1L, 0L, -7L, 42L, NA_integer_, .Machine$integer.max, 3.9))[[1]])
    },
    get_transitiontree = {
      size <- board_size()
      n <- tree_size()
      ch <- random_children(n)
      one <- coin(0.7)
      m <- pick(c(0, 1, 3, 10, 30, 100))
      st <- random_stones(m, size)
      # stones clustered by node, runs in random node order
      nodes <- if (n > 0) sort(sample.int(n, m, replace = TRUE)) else integer(m)
      if (n > 0 && coin(0.5)) { r <- rle(nodes); o <- sample.int(length(r$values))
        nodes <- rep(r$values[o], r$lengths[o]) }
      if (coin(0.2) && m > 2) nodes[sample.int(m, 1)] <- pick(c(0L, 1L, n, n + 1L, -1L, NA))
      if (!one) { nodes <- nodes - 1L; ch <- lapply(ch, function(v) v - 1L) }
      if (coin(0.4)) ch <- break_children(ch)
      if (coin(0.1)) { k <- sample.int(3, 1) + 1; st[[k]] <- st[[k]][seq_len(max(0, m - 1))] }
      list(size, st$ismove, retype(st$x), retype(st$y), retype(st$color),
           nodes, ch, one)
    },
    validate_children = ,
    children_to_parentC = list(break_children(random_children(tree_size()))),
    validate_parent = ,
    parent_to_childrenC = list(break_parent(random_parent(tree_size()))),
    get_branchpath = {
      one <- coin(0.7)
      p <- random_parent(tree_size())
      if (!one) p <- p - 1L
      p <- break_parent(p)
      n <- length(p)
      id <- pick(list(sample.int(max(n, 1), 1), n, n + 1L, 0L, -1L, 1L,
                      NA_integer_, .Machine$integer.max, 2.5))[[1]]
      list(p, id, one)
    },
    get_movenumber = ,
    tree_compressor = {
      one <- coin(0.7)
      n <- tree_size()
      ch <- random_children(n)
      if (!one) ch <- lapply(ch, function(v) v - 1L)
      ch <- break_children(ch)
      if (entry == "tree_compressor") list(ch, one) else {
        len <- pick(c(n, n, n, 0, max(0, n - 1), n + 3))
        list(pick(list(runif(len) < 0.7, as.integer(runif(len) < 0.5),
                       c(NA, runif(max(0, len - 1)) < 0.5)[seq_len(len)]))[[1]],
             ch, one)
      }
    },
    make_sgftree = list(gen_text()$text, as_flag()),
    sgftree_test = list(gen_text()$text),
    prune_sgf = list(gen_text()$text, as_flag()),
    char_to_coord = {
      n <- pick(c(0, 1, 3, 20))
      v <- if (coin(0.7)) {
        vapply(seq_len(n), function(i) as_text(as.raw(sample(1:255, 1))), "")
      } else vapply(seq_len(n), function(i) point_text(), "")
      list(v)
    },
    expand_rectangle = {
      n <- pick(c(0, 1, 3, 20))
      list(vapply(seq_len(n), function(i) point_text(), ""))
    },
    write_sgf = gen_write_parts(),
    view_data = list(gen_view_game()),
    read_records = {
      paths <- coin(0.4)
      sources <- if (paths) gen_paths() else vapply(seq_len(pick(c(0, 1, 1, 2, 3))),
                                                    function(i) gen_text()$text, "")
      labels <- switch(sample.int(4, 1), NULL, sources,
                       rep(NA_character_, length(sources)), pick(c("a", NA), length(sources) + 1))
      list(sources, if (coin(0.9)) paths else as_flag(), gen_encoding(), labels)
    },
    game_info = list(gen_sources(), gen_encoding()),
    moves = list(gen_sources(), gen_encoding(), as_flag(), as_flag()),
    boards = list(gen_sources(), gen_encoding(),
                  pick(list(NA_integer_, 0L, 1L, 5L, c(0L, 3L, 1000L), -1L, 1e9, 2.5,
                            integer(0), c(NA, 2L)))[[1]], as_flag(), as_flag(), as_flag()),
    position = {
      g <- gen_game()
      n <- if (is.list(g) && is.atomic(g$parent)) length(g$parent) else 0L
      list(g, pick(list(NA_integer_, 1L, n, n + 1L, 0L, -1L, sample.int(max(n, 1L), 1L),
                        2.5, "1", NULL, c(1L, 2L)))[[1]],
           if (coin(0.8)) NA_integer_ else pick(list(0L, 1L, 3L, 1000L, -1L, 2.5))[[1]], as_flag())
    },
    replay = list(gen_game(), as_flag()),
    main_line = list(gen_game()),
    stones = {
      g <- gen_game()
      n <- if (is.list(g) && is.atomic(g$parent)) length(g$parent) else 0L
      list(g, pick(list(NULL, NULL, seq_len(n), sample.int(max(n, 1L), 2L, TRUE),
                        c(0L, n + 1L), NA_integer_, integer(0), "1", 1.5))[[1]])
    },
    board_size = {
      g <- gen_game()
      sz <- pick(c("19", "9", "1", "52", "0", "53", "-1", "9:13", "13:13", "x", "",
                   " 19", "19 ", "+9", "1e1", "09", "\uff11\uff19", "99999999999",
                   as_text(as.raw(sample(1:255, pick(1:4), replace = TRUE)))))
      if (coin(0.7) && is.list(g) && is.data.frame(g$properties) && is.character(g$properties$id) &&
          is.character(g$properties$value) && nrow(g$properties)) {
        at <- which(g$properties$id == "SZ")
        if (length(at)) g$properties$value[at[1L]] <- sz
        attr(g, "fuzz_legal") <- NULL
      }
      list(g)
    })
  # Arguments of the wrong type, now and then, for every argument.
  kinds <- ENTRIES[[entry]]
  if (coin(0.2)) {
    for (k in seq_along(args)) if (coin(1 / length(args)) || coin(0.1)) {
      args[k] <- list(if (kinds[k] %in% c("list", "games", "node_sets") && coin(0.5)) weird_list()
                      else weird_value())
    }
  }
  args
}

# A game for the viewer's data: one of write_sgf's games (broken now and
# then), with markup rows of any value, or no game at all.
gen_view_game <- function() {
  if (coin(0.05)) return(weird_value())
  game <- gen_write_game()
  props <- game$properties
  if (is.data.frame(props) && is.numeric(props$node) && length(game$parent) && coin(0.6)) {
    rows <- pick(c(1, 3, 10))
    more <- data.frame(node = sample.int(length(game$parent), rows, replace = TRUE),
                       id = pick(c("LB", "TR", "SQ", "CR", "MA", "SL", "DD", "C", "B", "AW"), rows),
                       value = vapply(seq_len(rows), function(i) {
                         v <- sub("^\\[", "", sub("\\]$", "", gen_value()))
                         if (coin(0.3)) paste0(point_text(), ":", v) else v
                       }, ""), stringsAsFactors = FALSE)
    game$properties <- rbind(props[c("node", "id", "value")], more)
  }
  game
}

# The few large cases, run once per campaign, one per child process.
big_cases <- function() {
  deep <- function(n) paste0(strrep("(;", n), strrep(")", n))
  long_record <- function(mb) {
    moves <- paste0(";B[", letters[1:19], letters[19:1], "]C[a\\]b(c);d]")
    body <- paste(rep(moves, length.out = ceiling(mb * 2^20 / 20)), collapse = "")
    paste0("(;GM[1]SZ[19]", substr(body, 1, mb * 2^20), "(;W[aa])(;W[bb]))")
  }
  chain <- function(n) big_children("chain", n)
  fill <- function(size) {   # a full board of black setup stones but one point
    k <- size * size - 1
    list(size, c(rep(FALSE, k), TRUE), c(rep(1:size, length.out = k), size),
         c(rep(1:size, each = size)[1:k], size), c(rep(1, k), 2), 1L)
  }
  list(
    list(name = "node tree of a 50 MB record", entry = "make_sgftree",
         args = function() list(long_record(50), TRUE)),
    list(name = "branch tree of a 50 MB record", entry = "make_sgftree",
         args = function() list(long_record(50), FALSE)),
    list(name = "node tree nested 10^6 deep", entry = "make_sgftree",
         args = function() list(deep(1e6), TRUE),
         expect = function(v) identical(v$parent, 0:(1e6 - 1)) && all(v$data == "")),
    list(name = "branch tree nested 10^6 deep", entry = "make_sgftree",
         args = function() list(deep(1e6), FALSE),
         expect = function(v) identical(v$parent, 0:(1e6 - 1)) && all(v$data == ";")),
    list(name = "10^6 unclosed branches", entry = "make_sgftree",
         args = function() list(strrep("(;", 1e6), TRUE)),
    list(name = "self-test of a 10^6-node branch tree", entry = "sgftree_test",
         args = function() list(deep(1e6))),
    list(name = "prune a 50 MB record (first)", entry = "prune_sgf",
         args = function() list(long_record(50), TRUE)),
    list(name = "prune a 50 MB record (last)", entry = "prune_sgf",
         args = function() list(long_record(50), FALSE)),
    list(name = "prune 10^6 nested branches", entry = "prune_sgf",
         args = function() list(deep(1e6), TRUE),
         expect = function(v) identical(v, strrep(";", 1e6))),
    list(name = "prune 10^5 sibling branches (last)", entry = "prune_sgf",
         args = function() list(paste0("(;A", strrep("(;B)", 1e5), ")"), FALSE)),
    list(name = "prune 10^3 levels of 10^3 siblings (last)", entry = "prune_sgf",
         args = function() list(paste0(strrep(paste0(strrep("(;B)", 999), "(;A"), 1000),
                                       strrep(")", 1000)), FALSE)),
    list(name = "prune 10^3 levels of 10^3 siblings (first)", entry = "prune_sgf",
         args = function() list(paste0(strrep(paste0("(;A", strrep("(;B)", 999)), 1000),
                                       strrep(")", 1000)), TRUE)),
    list(name = "prune a comb of 5 x 10^5 levels (last)", entry = "prune_sgf",
         args = function() list(paste0(strrep("(;a", 5e5), strrep("(;b))", 5e5)), FALSE),
         expect = function(v) identical(v, ";a;b")),
    list(name = "prune 10^6 brackets and backslashes", entry = "prune_sgf",
         args = function() list(paste0("(;C", strrep("[\\](\\[)", 1e6), ")"), FALSE)),
    list(name = "self-test of a 50 MB record", entry = "sgftree_test",
         args = function() list(long_record(50))),
    list(name = "validate a 10^6-node chain", entry = "validate_children",
         args = function() list(chain(1e6))),
    list(name = "validate a 10^6-node cycle", entry = "validate_children",
         args = function() list(big_children("cycle"))),
    list(name = "validate a 10^6-node parent chain", entry = "validate_parent",
         args = function() list(0:(1e6 - 1))),
    list(name = "children to parent, 10^6 chain", entry = "children_to_parentC",
         args = function() list(chain(1e6))),
    list(name = "parent to children, 10^6 chain", entry = "parent_to_childrenC",
         args = function() list(0:(1e6 - 1))),
    list(name = "branch path of a 10^6 chain", entry = "get_branchpath",
         args = function() list(0:(1e6 - 1), 1e6, TRUE)),
    list(name = "branch path around a 10^6 cycle", entry = "get_branchpath",
         args = function() list(c(1e6, 1:(1e6 - 1)), 5L, TRUE)),
    list(name = "move numbers of a 10^6 chain", entry = "get_movenumber",
         args = function() list(rep(TRUE, 1e6), chain(1e6), TRUE)),
    list(name = "compress a 10^6-node comb", entry = "tree_compressor",
         args = function() list(big_children("comb"), TRUE)),
    list(name = "compress a 10^6-node star", entry = "tree_compressor",
         args = function() list(big_children("star"), TRUE)),
    list(name = "transition tree of a 10^6-node chain", entry = "get_transitiontree",
         args = function() {
           n <- 1e6
           list(19, rep(TRUE, n), rep(0, n), rep(0, n), rep(1:2, length.out = n),
                1:n, chain(n), TRUE)
         }),
    list(name = "transition tree of a 10^6-node comb", entry = "get_transitiontree",
         args = function() list(19, logical(0), numeric(0), numeric(0), numeric(0),
                                integer(0), big_children("comb"), TRUE)),
    list(name = "transition tree of a 10^6-node comb with stones", entry = "get_transitiontree",
         args = function() {
           n <- 1e6
           k <- seq_len(n)
           list(19, rep(c(TRUE, FALSE), length.out = n), (k %% 19) + 1, ((k %/% 19) %% 19) + 1,
                rep(1:2, length.out = n), k, big_children("comb"), TRUE)
         }),
    list(name = "illegal move on a 1000-line board (summary)", entry = "get_transitions",
         args = function() list(1000, c(TRUE, TRUE), c(5, 5), c(5, 5), c(1, 2), 1L)),
    list(name = "capture of a 10^6-stone chain", entry = "get_transitions",
         args = function() fill(1000),
         expect = function(v) nrow(v) == 2 * (1e6 - 1) + 1 && sum(v$value == -1L) == 1e6 - 1),
    list(name = "10^6 passes", entry = "get_transitions",
         args = function() list(19, rep(TRUE, 1e6), rep(20, 1e6), rep(20, 1e6),
                                rep(1:2, length.out = 1e6), 1L)),
    list(name = "coordinates of 10^6 letters", entry = "char_to_coord",
         args = function() list(rep(letters, length.out = 1e6))),
    list(name = "write a 10^6-node chain", entry = "write_sgf",
         args = function() {
           n <- 1e6
           list(list(game_object(0:(n - 1), c(as.list(2:n), list(integer(0))), 1:n,
                                 rep(c("B", "W"), length.out = n), rep("aa", n))), NULL)
         },
         expect = function(v) v[2] == "" && nchar(v[1]) > 6e6),
    list(name = "write 10^5 nested variations", entry = "write_sgf",
         args = function() {
           m <- 1e5
           spine <- seq_len(m - 1)
           kids <- c(lapply(spine, function(k) c(m + k, k + 1L)), rep(list(integer(0)), m))
           list(list(game_object(c(0L, spine, spine), kids, integer(0), character(0),
                                 character(0))), NULL)
         },
         expect = function(v) v[2] == "" && max(nchar(strsplit(v[1], "\n")[[1]])) <= 80),
    list(name = "write a node of 10^5 distinct ids", entry = "write_sgf",
         args = function() {
           ids <- do.call(paste0, expand.grid(LETTERS, LETTERS, LETTERS, LETTERS[1:6]))
           list(list(game_object(0L, list(integer(0)), rep(1L, length(ids)), ids,
                                 rep("x", length(ids)))), NULL)
         },
         expect = function(v) v[2] == ""),
    list(name = "view of a 10^6-node chain", entry = "view_data",
         args = function() {
           n <- 1e6
           list(game_object(0:(n - 1), c(as.list(2:n), list(integer(0))), 1:n,
                            rep(c("B", "W"), length.out = n),
                            paste0(letters[(0:(n - 1)) %% 19 + 1], letters[(0:(n - 1)) %/% 19 %% 19 + 1])))
         },
         expect = function(v) is.character(v$json) && nchar(v$json) > 1e7),
    list(name = "rectangles of 10^4 corners", entry = "expand_rectangle",
         args = function() list(c(rep("aa:ss", 1e4), "\x80\x80:\x7f\x7f")))
  )
}

# The seed of case i of an entry point in a campaign of the given seed.
case_seed <- function(seed, entry, i) {
  e <- match(entry, names(ENTRIES))
  as.integer((as.numeric(seed) * 7919 + e * 1000003 + i) %% 2147483647)
}

# The package's R function for an entry point, when it has one.
r_function <- function(entry) {
  name <- sub("C$", "", entry)
  ns <- asNamespace("ishikor")
  if (exists(name, envir = ns, inherits = FALSE)) get(name, envir = ns) else NULL
}

# ---------------------------------------------------------------------------
# Game objects and sources for the reading path.

# An SGF text as a game object, by the text models (tests/models/sgf.R): the
# node tree of the record and the properties of each node, split by a
# pattern that knows the escapes. Used for texts made here, never for the
# texts under test.
parsed_game <- function(text) {
  tree <- ref_sgftree(text, TRUE)
  n <- length(tree$data)
  if (!n) return(game_object(integer(0), list(), integer(0), character(0), character(0)))
  node <- integer(0); id <- character(0); value <- character(0)
  for (k in seq_len(n)) {
    props <- regmatches(tree$data[k], gregexpr("[A-Z]+(?:\\[(?:[^]\\\\]|\\\\.)*\\])+", tree$data[k],
                                                 perl = TRUE))[[1]]
    for (p in props) {
      name <- sub("\\[.*", "", p)
      vals <- regmatches(p, gregexpr("\\[(?:[^]\\\\]|\\\\.)*\\]", p, perl = TRUE))[[1]]
      vals <- gsub("\\\\(.)", "\\1", substr(vals, 2L, nchar(vals) - 1L))
      node <- c(node, rep(k, length(vals))); id <- c(id, rep(name, length(vals)))
      value <- c(value, vals)
    }
  }
  game <- game_object(tree$parent, tree$children, node, id, value)
  game$nodes <- tree$data
  game
}

# A legal game the model replays (fuzz_legal is set on it), a game of
# random stones and properties, or a legal game broken in one part.
gen_game <- function() {
  kind <- pick(c("legal", "legal", "random", "broken", "broken", "weird"))
  legal <- function() {
    g <- parsed_game(model_random_game(pick(c(5L, 7L, 9L, 13L, 19L, 25L)), pick(c(0L, 3L, 12L, 30L)),
                                       pick(0:2)))
    attr(g, "fuzz_legal") <- TRUE
    g
  }
  switch(kind,
    legal = legal(),
    random = {
      n <- max(1L, tree_size())
      p <- random_parent(n)
      rows <- pick(c(0, 1, 5, 20, 60))
      id <- pick(c("B", "W", "AB", "AW", "AE", "SZ", "C", "PB", "RE", "KM"), rows)
      value <- vapply(id, function(i) switch(i,
        SZ = pick(c("19", "9", "0", "53", "5:7", "x", "")),
        B = , W = pick(c(point_text(), "", "tt", "aa", "ss")),
        AB = , AW = , AE = point_text(),
        as_text(as.raw(sample(1:255, pick(0:5), replace = TRUE)))), "", USE.NAMES = FALSE)
      value[is.na(value)] <- ""
      game_object(p, parent_to_children_r(p), sample.int(n, rows, replace = TRUE), id, value)
    },
    broken = {
      g <- legal(); attr(g, "fuzz_legal") <- NULL
      part <- pick(c("parent", "children", "properties", "node", "id", "value", "class",
                     "file", "game", "nodes", "child"))
      switch(part,
        parent = { g$parent <- if (coin(0.5)) break_parent(g$parent) else weird_value() },
        children = { g$children <- if (coin(0.5)) break_children(g$children) else weird_list() },
        properties = { g$properties <- weird_value() },
        node = { if (nrow(g$properties)) g$properties$node[sample.int(nrow(g$properties), 1L)] <-
                   pick(list(0L, -1L, NA, length(g$parent) + 1L, 2.5))[[1]] },
        id = { g$properties$id <- if (coin(0.5)) NULL else as.factor(g$properties$id) },
        value = { if (nrow(g$properties)) g$properties$value[sample.int(nrow(g$properties), 1L)] <-
                    pick(c(NA, "\xff\xfe", "zz", "aa:zz", "", "tt"))[[1]] },
        class = { g <- unclass(g) },
        file = { g$file <- weird_value() },
        game = { g$game <- weird_value() },
        nodes = { g$nodes <- weird_value() },
        child = { if (length(g$children)) g$children[[sample.int(length(g$children), 1L)]] <- weird_value() })
      g
    },
    weird = weird_value())
}

# Paths: records written to temporary files (texts of gen_text()), corpus
# records, absent files and folders.
gen_paths <- function() {
  vapply(seq_len(pick(c(1, 1, 2, 3))), function(i) {
    switch(sample.int(5, 1),
      { f <- tempfile(fileext = ".sgf"); writeBin(charToRaw(gen_text()$text), f); f },
      { f <- tempfile(fileext = ".sgf"); writeBin(charToRaw(model_random_game(9L, 10L, 1L)), f); f },
      { files <- list_corpus(Sys.getenv("ISHIKOR_CORPUS", "."))
        if (length(files)) pick(files) else tempfile() },
      file.path(tempdir(), "no-such-file.sgf"),
      tempdir())
  }, "")
}

# What the table entry points read: paths, or a list of game objects.
gen_sources <- function() {
  if (coin(0.3)) return(gen_paths())
  lapply(seq_len(pick(c(0, 1, 1, 2, 3))), function(i) gen_game())
}

gen_encoding <- function() {
  pick(list("", "", "", "UTF-8", "latin1", "CP1252", "GB18030", "Shift_JIS", "UTF-16",
            "no-such-encoding", NA_character_, c("UTF-8", "latin1"), NULL, 1L))[[1]]
}
