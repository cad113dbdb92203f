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
  # One stat() a path: whether it is a folder, its size (for the chunks) and
  # the absolute path the workers read.
  found <- .Call("ishikor_path_kinds", paths, PACKAGE = "ishikor")
  folder <- found$kind == 2L
  x <- found$x
  size <- found$size
  if (length(paths) && all(folder)) {
    # Folders only (the usual call): their records, without the copies
    # that putting them in place among other paths takes.
    records <- Map(folder_records, paths, x, USE.NAMES = FALSE)
    field <- function(name) {
      if (length(records) == 1L) records[[1L]][[name]]
      else unlist(lapply(records, `[[`, name), use.names = FALSE)
    }
    return(list(kind = "paths", x = field("x"), labels = field("files"), size = field("size")))
  }
  if (any(folder)) {
    # Each folder is replaced, in place, by its records.
    records <- Map(folder_records, paths[folder], x[folder])
    at <- rep.int(1L, length(paths))
    at[folder] <- vapply(records, function(r) length(r$files), 0L, USE.NAMES = FALSE)
    owner <- rep.int(seq_along(paths), at)
    listed <- folder[owner]
    paths <- paths[owner]
    x <- x[owner]
    size <- size[owner]
    paths[listed] <- unlist(lapply(records, `[[`, "files"), use.names = FALSE)
    x[listed] <- unlist(lapply(records, `[[`, "x"), use.names = FALSE)
    size[listed] <- unlist(lapply(records, `[[`, "size"), use.names = FALSE)
  }
  list(kind = "paths", x = x, labels = paths, size = size)
}

# Which paths are folders (that can be listed).
is_folder <- function(paths) {
  .Call("ishikor_path_kinds", as.character(paths), PACKAGE = "ishikor")$kind == 2L
}

# The SGF records below a folder (any case of the ".sgf" ending, at any
# depth, hidden files and folders left out), sorted in the C locale so that
# every machine orders them alike: list(files, x (the same below `absolute`,
# the folder's absolute path), size).
folder_records <- function(folder, absolute) {
  .Call("ishikor_folder_records", folder, absolute, PACKAGE = "ishikor")
}

# The sources `i` of a list of sources (for a chunk).
sources_at <- function(sources, i) {
  list(kind = sources$kind, x = sources$x[i], labels = sources$labels[i],
       size = sources$size[i])
}

source_count <- function(sources) length(sources$labels)
