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

# Native failure kinds (see record.h): 1 tree, 2 size, 3 point, 4 illegal
# move, 5 a number the game does not reach.

# Raises the first failure of a native result as an error about the game.
stop_failure <- function(failure, file, game) {
  if (!is.character(file) || length(file) != 1L) file <- NA_character_
  game <- if (is.numeric(game) && length(game) == 1L) as.integer(game) else NA_integer_
  f <- failure[1L, ]
  message <- paste0(game_prefix(file, game), f$message)
  if (f$kind == 4L) {
    stop_ishikor(message, "ishikor_illegal_move", file = file, game = game,
                 move = f$move, node = f$node, color = c("B", "W")[f$color],
                 point = f$point, reason = f$reason)
  }
  stop_ishikor(message, "ishikor_bad_record", file = file, game = game)
}

# The failures of a table-making call (native rows: source, game, message;
# `files` the file of each source) as the data frame its result carries in
# attribute "failures", and one warning listing them.
note_failures <- function(failures, files) {
  failures <- data.frame(file = files[failures$source], game = failures$game,
                         message = failures$message, stringsAsFactors = FALSE)
  if (!nrow(failures)) return(invisible(failures))
  lines <- paste0("  ", game_prefix(failures$file, failures$game), failures$message)
  lines <- sub(": $", "", lines)
  shown <- utils::head(lines, 10L)
  more <- length(lines) - length(shown)
  warn_ishikor(paste0(sprintf("%d %s not read or replayed (see attr(, \"failures\")):\n",
                              nrow(failures), if (nrow(failures) == 1L) "game was" else "games were"),
                      paste(shown, collapse = "\n"),
                      if (more > 0L) sprintf("\n  ... and %d more", more)),
               "ishikor_failure_warning", failures = failures)
  invisible(failures)
}

# Encoding notes of the records read: one warning for them all.
note_encodings <- function(notes) {
  notes <- notes[!is.na(notes)]
  if (!length(notes)) return(invisible())
  warn_ishikor(paste(notes, collapse = "\n"), "ishikor_encoding_warning",
               notes = notes)
}
