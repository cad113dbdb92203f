# The library's own texts that the tests compare byte for byte: the error
# messages of the entry frame and of the native routines (MSG), and what the
# routines write to the console (CONSOLE). Numbers in console lines are
# written as the C++ streams write integers, whatever their R type.

MSG <- list(
  # Argument conversion of the entry frame (class Rcpp::not_compatible).
  single_value = "expecting a single value",
  not_compatible = "not compatible with requested type",
  string = "expecting a string",
  string_vector = "expecting a string vector",
  list = "expecting a list",
  # The board engine.
  invalid_color = "invalid color",
  empty_move = "empty stone is invalid for moves",
  illegal_move = "illegal move",
  too_large = function(size) {
    paste0("boardsize ", int_text(size), " is too large: the board takes at most 2147483647 lines")
  },
  stones_short = "x, y and color must hold at least as many entries as ismove",
  # The transition tree.
  tree_sizes = "x, y, ismove, color, and nodeid vectors must be the same size",
  tree_nodeid = "nodeid is larger than the size of children pointers",
  tree_clustered = "nodeid vector must be clustered",
  # Game trees in index form.
  invalid_children = "Invalid 'children' input",
  children_bounds = "index out of bounds, (@children_to_parent)",
  parent_bounds = "index out of bounds, (@parent_to_children)",
  path_outside = "'nodeid' is not a node of the tree",
  path_off = "'parent' names a node outside the tree on the path to 'nodeid'",
  path_cycle = "'parent' has a cycle on the path to 'nodeid'",
  ismove_short = "'ismove' has fewer entries than the tree has nodes",
  # SGF coordinates.
  charvec = "each element of charvec must be length 1",
  rectangle = "unregnized rectangle expression"
)

# Whole numbers as decimal digits, never in scientific notation.
int_text <- function(v) sprintf("%.0f", as.numeric(v))

CONSOLE <- list(
  # The validators, one line on an invalid tree (also written before
  # MSG$invalid_children).
  no_tree = "there is no tree\n",
  not_root = "first node must be the root\n",
  index_zero = "index must be larger than zero\n",
  out_of_bounds = function(id) paste0("nodeid ", int_text(id), " is out of bounds\n"),
  multiple_path = function(id) paste0("multiple path to reach ", int_text(id), "\n"),
  unreachable = function(reached, n) {
    paste0("only ", int_text(reached), " out of ", int_text(n), " nodes are reacheable\n")
  },
  # The coordinate routines write the element they refuse on a line.
  refused_element = function(s) paste0(s, "\n"),
  # The board engine before MSG$invalid_color and MSG$empty_move ...
  at_nodeid = function(id) paste0("at nodeid ", int_text(id), " "),
  # ... and before MSG$illegal_move: the summary of the board, then the
  # stone it refused.
  tries_to_play = function(id, x, y, color, ismove) {
    paste0("at nodeid ", int_text(id), ", tries to play: (x, y, color, ismove) = (",
           int_text(x), ", ", int_text(y), ", ", int_text(color), ", ",
           as.integer(as.logical(ismove)), ")\n")
  },
  # The summary: `board` the grid with its frame, board[y + 1, x + 1];
  # `transitions` the history, a list of c(move, nodeid, x, y, value).
  summary = function(board, move, nodeid, black, white, transitions = list()) {
    rows <- apply(board, 1L, function(r) paste0(paste0(r, " ", collapse = ""), "\n"))
    recs <- vapply(transitions, function(r) paste0(" ", paste(int_text(r), collapse = " "), "\n"), "")
    paste0("color definition\n Empty = 0\n Black = 1\n White = 2\n OB    = 3\n",
           "\nboard configuration\n", paste0(rows, collapse = ""),
           CONSOLE$summary_counts(move, nodeid, black, white),
           paste0(recs, collapse = ""), "\n\n")
  },
  # The part of the summary between the board and the history.
  summary_counts = function(move, nodeid, black, white) {
    paste0("\nmove number: ", int_text(move), "\nnodeid     : ", int_text(nodeid), "\n",
           "\ncaptured\n Black = ", int_text(black), "\n white = ", int_text(white), "\n",
           "\nboard state transitions\n")
  },
  # The parser's self-test: a header, then every node of the branch tree
  # `tree` (the list make_sgftree gives, R numbering) ...
  sgftree_test = function(text, tree = list(data = character(0))) {
    nodes <- vapply(seq_along(tree$data), function(i) {
      CONSOLE$sgftree_node(i - 1L, tree$data[i], tree$parent[i] - 1L, tree$children[[i]] - 1L)
    }, "")
    paste0("get_sgftree() has finished!\nSGF = ", text, "\n", paste0(nodes, collapse = ""))
  },
  # ... each in 0-based numbers, the root's parent -1.
  sgftree_node = function(id, data, parent, children) {
    paste0(int_text(id), " : ", data, "\n  parent = ", int_text(parent), "\n  children = ",
           paste(c(int_text(children), ""), collapse = " "), "\n")
  }
)
