# What the table-making functions read: paths (files and folders, read where
# the work runs) or games already read. A folder stands for the SGF records
# below it (any case of the ".sgf" ending, at any depth, in sorted order).

# The sources of `x` as a list: `kind` "paths" or "games"; `x`, the absolute
# paths (so that workers in other folders read the same files) or the games
# as a plain list; `labels`, the name of each source in tables and messages
# (the path as given, or the file a game was read from, NA for text).
as_sources <- function(x, arg = "x") {
  if (inherits(x, "ishikor_game")) x <- list(x)
  else if (inherits(x, "ishikor_collection")) x <- unclass(x)
  else if (is.character(x)) return(path_sources(x, arg))
  else {
    stop_ishikor(sprintf(paste0("'%s' must be a game or a collection read by read_sgf(), ",
                                "or paths of files or folders, not %s"), arg, class(x)[1L]),
                 "ishikor_argument_error")
  }
  attributes(x) <- NULL
  labels <- vapply(x, function(g) {
    f <- if (is.list(g)) .subset2(g, "file")
    if (is.character(f) && length(f) == 1L) f else NA_character_
  }, "", USE.NAMES = FALSE)
  list(kind = "games", x = x, labels = labels)
}

path_sources <- function(paths, arg) {
  if (anyNA(paths)) {
    stop_ishikor(sprintf("'%s' holds NA where a path should be (element %d)", arg,
                         which(is.na(paths))[1L]), "ishikor_argument_error")
  }
  paths <- unname(paths)
  folder <- is_folder(paths)
  if (any(folder)) {
    # Each folder is replaced, in place, by its records.
    found <- lapply(paths[folder], folder_records)
    each <- as.list(paths)
    each[folder] <- found
    paths <- unlist(each, use.names = FALSE)
    if (is.null(paths)) paths <- character()
  }
  list(kind = "paths", x = normalizePath(paths, mustWork = FALSE), labels = paths)
}

# Which paths are folders. R takes sockets for folders: a folder is one that
# lists "." at least.
is_folder <- function(paths) {
  folder <- dir.exists(paths)
  folder[folder] <- vapply(paths[folder], function(p) {
    length(list.files(p, all.files = TRUE, no.. = FALSE)) > 0L
  }, NA, USE.NAMES = FALSE)
  folder
}

# The SGF records below a folder, sorted (in the C locale, so that every
# machine orders them alike).
folder_records <- function(folder) {
  files <- list.files(folder, pattern = "\\.[sS][gG][fF]$", recursive = TRUE,
                      full.names = TRUE, include.dirs = FALSE, no.. = TRUE)
  files <- files[!dir.exists(files)]
  files[order(files, method = "radix")]
}

# The sources `i` of a list of sources (for a chunk).
sources_at <- function(sources, i) {
  list(kind = sources$kind, x = sources$x[i], labels = sources$labels[i])
}

source_count <- function(sources) length(sources$labels)
