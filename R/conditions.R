# Conditions of the R layer: errors and warnings with a class, a message
# naming what failed and where, and the facts as fields.

ishikor_condition <- function(message, class, type = c("error", "warning"), ...) {
  type <- match.arg(type)
  base <- if (type == "error") "ishikor_error" else "ishikor_warning"
  structure(class = c(class, base, type, "condition"),
            list(message = message, call = NULL, ...))
}

stop_ishikor <- function(message, class = character(), ...) {
  stop(ishikor_condition(message, class, "error", ...))
}

warn_ishikor <- function(message, class = character(), ...) {
  warning(ishikor_condition(message, class, "warning", ...))
}

# Where a game comes from, as messages start: "file: ", "file, game 2: ",
# "game 2: " for the second game of a text, "" for the first.
game_prefix <- function(file, game) {
  where <- ifelse(is.na(file), "", file)
  second <- !is.na(game) & game > 1L
  where <- ifelse(second, ifelse(nzchar(where), paste0(where, ", game ", game),
                                 paste0("game ", game)), where)
  ifelse(nzchar(where), paste0(where, ": "), "")
}

# The results of the native reading routines are list(value, failures,
# notes). Failures carry their kind as a name ("read", "object", "tree",
# "size", "point", "illegal", "range", "limit"); each kind raises its class:
failure_class <- function(kind) {
  switch(kind, illegal = "ishikor_illegal_move", read = "ishikor_read_error",
         range = "ishikor_argument_error", "ishikor_bad_record")
}

# Where a game object says it comes from (NA when it does not say, or is no
# list at all).
game_file <- function(game) {
  f <- if (is.list(game)) .subset2(game, "file")
  if (is.character(f) && length(f) == 1L) f else NA_character_
}

game_number <- function(game) {
  g <- if (is.list(game)) .subset2(game, "game")
  if (is.numeric(g) && length(g) == 1L && !is.factor(g)) as.integer(g) else NA_integer_
}

# Raises the first failure of a failures table as an error about the game
# (`file` the file it comes from, NA for none).
stop_failure <- function(failures, file = NA_character_, game = failures$game[1L]) {
  f <- failures[1L, ]
  if (!is.character(file) || length(file) != 1L) file <- NA_character_
  message <- paste0(game_prefix(file, game), f$message)
  if (f$kind == "illegal") {
    stop_ishikor(message, "ishikor_illegal_move", file = file, game = game,
                 move = f$move, node = f$node, color = f$color,
                 point = f$point, reason = f$reason)
  }
  stop_ishikor(message, failure_class(f$kind), file = file, game = game)
}

# The value of a native result for one game, or its first failure raised;
# with `truncate` an illegal move gives the value (the position before it)
# and a warning.
single_value <- function(res, game, truncate = FALSE) {
  failures <- res$failures
  if (no_rows(failures)) return(res$value)
  file <- game_file(game)
  if (truncate && failures$kind[1L] == "illegal" && !is.null(res$value)) {
    warn_ishikor(paste0(game_prefix(file, failures$game[1L]), failures$message[1L],
                        "; the position before it is given"),
                 "ishikor_truncated_warning", failures = label_rows(failures, file))
    return(res$value)
  }
  stop_failure(failures, file)
}

# The rows of a native failures or notes table with their source replaced
# by `file`, the label of the source (NA for text).
label_rows <- function(rows, labels) {
  file <- as.character(labels)[rows$source]
  new_frame(c(list(file = if (is.null(file)) character() else file),
              unclass(rows)[names(rows) != "source"]))
}

# The part a chunk function returns: its value and the failures and notes
# with the labels of the chunk's sources.
chunk_part <- function(res, labels, value = res$value) {
  list(value = value, failures = label_rows(res$failures, labels),
       notes = label_rows(res$notes, labels))
}

# The warnings of a collection's failures and notes: one for the notes on
# encodings, one listing the games that failed (with `truncate`, those cut
# at an illegal move in one of their own). Returns the failures, for the
# attribute "failures" of the result.
report <- function(failures, notes, truncate = FALSE) {
  note_encodings(notes)
  cut <- truncate & failures$kind == "illegal"
  if (any(cut)) {
    warn_failures(failures[cut, , drop = FALSE], "was cut before an illegal move",
                  "were cut before an illegal move", "ishikor_truncated_warning")
  }
  if (any(!cut)) {
    warn_failures(failures[!cut, , drop = FALSE], "was not read or replayed",
                  "were not read or replayed", "ishikor_failure_warning")
  }
  failures
}

warn_failures <- function(failures, one, many, class) {
  lines <- paste0("  ", game_prefix(failures$file, failures$game), failures$message)
  lines <- sub(": $", "", lines)
  shown <- utils::head(lines, 10L)
  more <- length(lines) - length(shown)
  n <- nrow(failures)
  warn_ishikor(paste0(sprintf("%d %s (see attr(, \"failures\")):\n", n,
                              if (n == 1L) paste("game", one) else paste("games", many)),
                      paste(shown, collapse = "\n"),
                      if (more > 0L) sprintf("\n  ... and %d more", more)),
               class, failures = failures)
}

# The lines that name notes or failures of records: "file, game 2: message"
# ("file: message" for the whole file, "text" for text).
note_lines <- function(rows) {
  file <- ifelse(is.na(rows$file), "text", rows$file)
  game <- ifelse(!is.na(rows$game) & rows$game > 0L, paste0(", game ", rows$game), "")
  paste0(file, game, ": ", rows$message)
}

# The notes of the records read (how they were decoded, what was completed
# of a damaged one): one warning for them all.
# Up to 20 are named; beyond that the warning says how many more there are
# and where the whole list is (the attribute "notes" of the result).
note_encodings <- function(notes) {
  if (no_rows(notes)) return(invisible())
  lines <- note_lines(notes)
  shown <- utils::head(lines, 20L)
  more <- length(lines) - length(shown)
  warn_ishikor(paste0(paste(shown, collapse = "\n"),
                      if (more > 0L) sprintf("\n... and %d more notes (%d in all: see attr(, \"notes\"))",
                                             more, length(lines))),
               "ishikor_encoding_warning", notes = lines)
}

# Whether a native failures or notes table (or a table bound from them)
# has no row: its first column is empty.
no_rows <- function(table) !length(.subset2(table, 1L))
