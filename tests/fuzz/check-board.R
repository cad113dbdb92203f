# The board engine through get_transitions and get_transitiontree: the shape
# of the data frame, a replay of its rows that keeps every point a legal
# value, the tree's pre-order, and the rows, errors and console texts of the
# models of tests/models/transitions.R (boards of up to 25 lines).

# A routine's own failure (its message through Rcpp::stop) or exhausted
# memory is a fine answer to a bad input; an exception of the standard
# library (out_of_range, length_error ...) means a bug path was taken.
KNOWN_ERRORS <- c(MSG$invalid_color, MSG$empty_move, MSG$illegal_move, MSG$invalid_children,
                  MSG$tree_sizes, MSG$tree_nodeid, MSG$tree_clustered)

deliberate <- function(err) {
  m <- conditionMessage(err)
  if (m %in% KNOWN_ERRORS || inherits(err, "Rcpp::exception") ||
      inherits(err, "std::bad_alloc")) return(NULL)
  sprintf("unexpected failure %s: %s", class(err)[1], m)
}

TRANSITION_COLUMNS <- c("move", "x", "y", "value", "ismove", "nodeid")

check_transition_frame <- function(df, size) {
  if (!is.data.frame(df)) return("result is not a data frame")
  if (!identical(names(df), TRANSITION_COLUMNS)) return("wrong column names")
  types <- vapply(df, typeof, "")
  if (!identical(unname(types), c("integer", "integer", "integer", "integer", "logical", "integer")))
    return("wrong column types")
  if (!identical(attr(df, "row.names"), if (nrow(df)) c(NA_integer_, -nrow(df)) else integer(0)) &&
      !identical(attr(df, "row.names"), seq_len(nrow(df))))
    return("row names are not automatic")
  if (any(is.na(unlist(df[1:5])))) return("missing values in the transitions")
  if (!all(df$value %in% c(-2L, -1L, 1L, 2L))) return("value outside +-1, +-2")
  if (any(df$ismove & df$value < 0)) return("a move row takes a stone off")
  if (any(df$move < 0)) return("negative move number")
  pass <- df$x == 0L & df$y == 0L
  if (any(pass & !df$ismove)) return("a setup row without a point")
  if (!is.na(size) && size <= 1e6) {
    if (any(!pass & (df$x < 1 | df$x > size | df$y < 1 | df$y > size)))
      return("a changed point lies outside the board")
  }
  NULL
}

# Applies rows in order to an empty board and checks every point stays in
# 0, 1, 2 (passes change nothing).
replay_linear <- function(df, size) {
  keep <- !(df$x == 0L & df$y == 0L)
  if (!any(keep)) return(NULL)
  key <- as.numeric(df$x[keep]) * (size + 2) + df$y[keep]
  v <- df$value[keep]
  o <- order(key, seq_along(key), method = "radix")
  k <- key[o]; cs <- cumsum(as.numeric(v[o]))
  start <- !duplicated(k)
  base <- cs - as.numeric(v[o])
  grp <- cumsum(start)
  cs <- cs - base[start][grp]
  if (any(cs < 0 | cs > 2)) return("replay leaves a point outside 0, 1, 2")
  NULL
}

replay_tree <- function(df, ch1, size) {
  n <- length(ch1)
  pre <- preorder(ch1)
  runs <- rle(df$nodeid)
  if (anyDuplicated(runs$values)) return("rows of one node are not together")
  if (any(runs$values < 1 | runs$values > n)) return("node number out of range")
  pos <- match(runs$values, pre)
  if (is.unsorted(pos)) return("nodes are not in depth-first pre-order")
  if (all(lengths(ch1) <= 1L)) {
    order_rows <- order(match(df$nodeid, pre))
    return(replay_linear(df[order_rows, ], size))
  }
  if (n > 20000 || size > 100) return(NULL)
  board <- matrix(0L, size + 2, size + 2)
  rows_of <- split(seq_len(nrow(df)), factor(df$nodeid, levels = seq_len(n)))
  stack <- 1L    # positive: enter node; negative: leave node
  while (length(stack)) {
    v <- stack[length(stack)]; stack <- stack[-length(stack)]
    r <- rows_of[[abs(v)]]
    r <- r[!(df$x[r] == 0L & df$y[r] == 0L)]
    if (v > 0) {
      for (i in r) {
        board[df$x[i] + 1L, df$y[i] + 1L] <- board[df$x[i] + 1L, df$y[i] + 1L] + df$value[i]
        if (!(board[df$x[i] + 1L, df$y[i] + 1L] %in% 0:2)) return("replay leaves a point outside 0, 1, 2")
      }
      stack <- c(stack, -v, rev(ch1[[v]]))
    } else {
      for (i in rev(r)) board[df$x[i] + 1L, df$y[i] + 1L] <- board[df$x[i] + 1L, df$y[i] + 1L] - df$value[i]
    }
  }
  NULL
}

# Rows, errors and console texts against a model; the data frame's
# attributes are left to check_transition_frame.
board_model <- function(outcome, model, what) {
  against_model(outcome, suppressWarnings(model), what, as = as.list)
}

OUTCOME_CHECKS$kobanto_test <- check_self_test

OUTCOME_CHECKS$get_transitions <- function(args, outcome) {
  v <- outcome$value
  err <- outcome$error
  size <- conv_uint(args[[1]])
  n <- length(args[[2]])
  if (!is.null(err)) {
    p <- deliberate(err)
    if (!is.null(p)) return(p)
    return(board_model(outcome, do.call(model_transitions, args), "get_transitions"))
  }
  p <- check_transition_frame(v, size)
  if (!is.null(p)) return(p)
  if (any(c(length(args[[3]]), length(args[[4]]), length(args[[5]])) < n))
    return("stone vectors shorter than ismove accepted")
  if (!all(v$nodeid %in% conv_int(args[[6]]))) return("nodeid column differs from the argument")
  if (is.unsorted(v$move)) return("move numbers decrease")
  p <- if (size <= 1e6) replay_linear(v, size)
  if (!is.null(p)) return(p)
  board_model(outcome, do.call(model_transitions, args), "get_transitions")
}

OUTCOME_CHECKS$get_transitiontree <- function(args, outcome) {
  v <- outcome$value
  err <- outcome$error
  size <- conv_uint(args[[1]])
  ch <- internal_children(args[[7]], conv_lgl(args[[8]]))
  valid <- valid_internal_children(ch)
  small <- length(ch) <= 1000 && length(args[[2]]) <= 1000
  if (!is.null(err)) {
    if (!valid) return(same(conditionMessage(err), MSG$invalid_children, "transition tree message"))
    p <- deliberate(err)
    if (!is.null(p)) return(p)
    if (small) return(board_model(outcome, do.call(model_transitiontree, args), "get_transitiontree"))
    return(NULL)
  }
  if (!valid) return("transition tree of an invalid tree")
  lens <- c(length(args[[2]]), length(args[[3]]), length(args[[4]]), length(args[[5]]), length(args[[6]]))
  if (length(unique(lens)) != 1) return("stone vectors of unequal length accepted")
  p <- check_transition_frame(v, size)
  if (!is.null(p)) return(p)
  ch1 <- lapply(ch, function(x) as.integer(x) + 1L)
  p <- if (size <= 1e6) replay_tree(v, ch1, size)
  if (!is.null(p)) return(p)
  if (small) board_model(outcome, do.call(model_transitiontree, args), "get_transitiontree")
}

# A call that gives its rows writes nothing; what a failing one writes is
# compared with the models above.
console_of_replay <- function(args, outcome) {
  if (is.null(outcome$error) && nzchar(outcome$console)) return("a replay that gave its rows wrote to the console")
  NULL
}

CONSOLE_CHECKS$get_transitions <- console_of_replay
CONSOLE_CHECKS$get_transitiontree <- console_of_replay
