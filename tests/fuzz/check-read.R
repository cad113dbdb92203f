# The checks of the reading path: read_records, game_info, moves, boards,
# position, replay, stones, main_line and board_size. No call may crash;
# each gives a value (a list or a vector) or a classed R error with a
# message; a legal game (made by the model, see gen_game()) agrees with the
# model of its tables (tests/models/tables.R).

READING_ENTRIES <- c("read_records", "game_info", "moves", "boards", "position", "replay",
                     "stones", "main_line", "board_size")

# What a reading entry point gives: list(value =, failures =), from its
# result. The one place that knows the shape of the results.
reading_result <- function(res) {
  if (is.list(res) && all(c("value", "failures") %in% names(res))) return(res)
  list(value = res, failures = if (is.list(res)) res$failures %||% res$failure)
}

`%||%` <- function(a, b) if (is.null(a)) b else a

check_reading_error <- function(e) {
  if (!inherits(e, "error")) return(sprintf("a condition that is not an error (%s)",
                                            paste(class(e), collapse = "/")))
  if (length(class(e)) < 3L || identical(class(e)[1L], "simpleError")) {
    return(sprintf("an error without a class of its own: %s", conditionMessage(e)))
  }
  m <- conditionMessage(e)
  if (!is.character(m) || length(m) != 1L || is.na(m) || !nzchar(m)) return("an error without a message")
  NULL
}

is_legal_game <- function(g) isTRUE(attr(g, "fuzz_legal"))

# The model's view of a legal game, or NULL.
legal_model <- function(g) if (is_legal_game(g)) model_game(g) else NULL

check_reading <- function(entry, args, outcome) {
  if (!is.null(outcome$error)) {
    p <- check_reading_error(outcome$error)
    if (!is.null(p)) return(p)
    # A legal game is never refused (with stones(), when the nodes asked
    # for are none or whole numbers of nodes).
    g <- args[[1]]
    nodes_ok <- entry != "stones" || is.null(args[[2]]) ||
      (is.integer(args[[2]]) && !anyNA(args[[2]]) && all(args[[2]] >= 1L & args[[2]] <= length(g$parent)))
    if (entry %in% c("replay", "main_line", "stones") && is_legal_game(g) && nodes_ok)
      return(paste("a legal game was refused:", conditionMessage(outcome$error)))
    return(NULL)
  }
  r <- reading_result(outcome$value)
  v <- r$value
  if (!is.list(v) && !is.atomic(v)) return(sprintf("a value of type %s", typeof(v)))
  READING_CHECKS[[entry]](args, v, r$failures)
}

no_failures <- function(failures) is.null(failures) || (is.data.frame(failures) && !nrow(failures))

READING_CHECKS <- list(
  read_records = function(args, v, failures) NULL,
  game_info = function(args, v, failures) NULL,
  boards = function(args, v, failures) NULL,
  replay = function(args, v, failures) NULL,
  stones = function(args, v, failures) NULL,
  moves = function(args, v, failures) {
    games <- args[[1]]
    if (!is.list(games) || !length(games) || !all(vapply(games, is_legal_game, TRUE))) return(NULL)
    if (!no_failures(failures)) return("a legal game failed in moves")
    table <- if (is.data.frame(v)) v else v$moves
    if (!is.data.frame(table) || isTRUE(args[[4]])) return(NULL)
    variations <- isTRUE(args[[3]])
    want <- sum(vapply(games, function(g) nrow(model_game(g, variations)$moves), 0L))
    if (nrow(table) != want) return(sprintf("%d moves, the model has %d", nrow(table), want))
    NULL
  },
  position = function(args, v, failures) {
    m <- legal_model(args[[1]])
    node <- args[[2]]
    if (is.null(m) || !identical(args[[3]], NA_integer_) || isTRUE(args[[4]]) ||
        !(identical(node, NA_integer_) || identical(node, m$line[length(m$line)]))) return(NULL)
    if (!no_failures(failures)) return("a legal game failed in position")
    if (is.matrix(v$board) && !identical(unname(v$board), m$board()))
      return("the board differs from the model's")
    if (!is.null(v$move) && !identical(as.integer(v$move), m$moves_at[length(m$moves_at)]))
      return("the move number differs from the model's")
    NULL
  },
  main_line = function(args, v, failures) {
    g <- args[[1]]
    if (is_legal_game(g) && is.numeric(v) && !identical(as.integer(v), model_main_line(g)))
      return("the main line differs from the model's")
    NULL
  },
  board_size = function(args, v, failures) {
    g <- args[[1]]
    props <- if (is.list(g)) g$properties
    if (!is.data.frame(props) || !is.character(props$id) || !is.character(props$value) ||
        !is.numeric(props$node)) return(NULL)
    sz <- props$value[props$node == 1 & props$id == "SZ"]
    sz <- if (length(sz)) sz[1L] else "19"
    if (!no_failures(failures)) return(NULL)
    plain <- is.character(sz) && length(sz) == 1L && !is.na(sz) && grepl("^[0-9]{1,2}$", sz) &&
      as.integer(sz) >= 1L && as.integer(sz) <= 52L
    if (plain && !identical(v, as.integer(sz))) return(sprintf("SZ[%s] gave %s", sz, format(v)))
    if (is.numeric(v) && (length(v) != 1L || is.na(v) || v < 1 || v > 52))
      return(sprintf("SZ[%s] gave the size %s", sz, format(v)))
    NULL
  })
