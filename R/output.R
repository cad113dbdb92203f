# Results that go to disk or a database as they are made, so that a
# collection of any size runs in a session of fixed memory, and a run that
# stops resumes where it stopped.
#
# A folder holds manifest.rds (what call made it: the function, its
# arguments, the sources and how they are cut into chunks) and, for chunk k,
# part-0000k.rds (its table, written by the worker that made it) with
# part-0000k-notes.rds beside it (rows, failures, notes). Each file is
# written under a temporary name and renamed, and the notes file before the
# table, so a part whose table is there is complete. The same call on the
# same folder does only the chunks whose table is missing; another call is
# refused.
#
# A DBI connection gets the rows of each chunk appended to `table` in one
# transaction, factor columns as text and dates as "YYYY-MM-DD"; the
# failures go to "<table>_failures". The same call again skips the files
# whose rows are in the table already.

manifest_format <- 1L

# The sink of a call's parts, or NULL without an output: `out` (what the
# workers need to write parts themselves, NULL when the session writes),
# `plan(chunks)` (for a folder only: the chunks of a run resumed, as its
# manifest gives them, else `chunks`), `start(chunks)` (the chunks left to
# do, after the checks), `commit()` (for a folder only: what start() found
# to write, written; called once the first chunks are out and before any
# part arrives), `add(k, part)`
# (a part arrived; the small part kept in the session is returned) and
# `finish(parts)` (every chunk's small part, those of earlier runs read
# back).
output_sink <- function(output, table, sources, what, args) {
  if (is.null(output)) return(NULL)
  if (sources$kind != "paths") {
    stop_ishikor("'output' is for paths of files or folders, not for games already read",
                 "ishikor_argument_error")
  }
  if (inherits(output, "DBIConnection")) return(dbi_sink(output, table, sources, what))
  if (!is.character(output) || length(output) != 1L || is.na(output) || !nzchar(output)) {
    stop_ishikor("'output' must be NULL, a folder or a DBI connection",
                 "ishikor_argument_error")
  }
  folder_sink(output, sources, what, args)
}

part_name <- function(k, suffix = "") sprintf("part-%06d%s.rds", as.integer(k), suffix)

# Writes an R object to `path` under a temporary name in the same folder,
# then renames it, so that `path` is never half written.
save_atomic <- function(object, path, compress = TRUE) {
  temporary <- file.path(dirname(path), sprintf(".%s.%d.tmp", basename(path), Sys.getpid()))
  ok <- FALSE
  on.exit(if (!ok) unlink(temporary))
  saveRDS(object, temporary, compress = compress)
  if (!file.rename(temporary, path)) stop(sprintf("cannot rename '%s' to '%s'", temporary, path))
  ok <- TRUE
  invisible(path)
}

# Where the work runs: the part's table and notes written to the folder;
# what returns to the session is small. A table is written packed
# (wire_pack()) and uncompressed: a few bytes a row, written in a few
# milliseconds where compressing the plain table takes a hundred times
# longer for a smaller file. read_parts() reads both forms.
write_part <- function(part, out, k) {
  value <- part$value
  rows <- if (is.data.frame(value)) nrow(value) else NA_integer_
  small <- list(value = NULL, rows = rows, failures = part$failures, notes = part$notes)
  save_atomic(small, file.path(out$dir, part_name(k, "-notes")))
  if (is.data.frame(value)) {
    save_atomic(wire_pack(value), file.path(out$dir, part_name(k)), compress = FALSE)
  } else {
    save_atomic(value, file.path(out$dir, part_name(k)))
  }
  small
}

folder_sink <- function(folder, sources, what, args) {
  if (file.exists(folder) && !dir.exists(folder)) {
    stop_ishikor(sprintf("'output' names '%s', which is not a folder", folder),
                 "ishikor_argument_error")
  }
  dir <- normalizePath(folder, mustWork = FALSE)
  manifest_path <- file.path(dir, "manifest.rds")
  out <- list(kind = "folder", dir = dir)
  read_manifest <- function() {
    if (!file.exists(manifest_path)) return(NULL)
    tryCatch(suppressWarnings(readRDS(manifest_path)), error = function(e) NULL)
  }
  # A folder begun by the same call keeps the chunks its manifest gives,
  # whichever cut this version of ishikor makes of the same files.
  plan <- function(chunks) {
    old <- read_manifest()
    if (!is.list(old) || !identical(old$format, manifest_format) || !identical(old$what, what) ||
        !identical(old$args, args) || !identical(old$sources, sources$labels)) {
      return(chunks)
    }
    lengths <- old$chunks
    if (!is.integer(lengths) || anyNA(lengths) || any(lengths < 1L) ||
        sum(lengths) != length(sources$labels)) {
      return(chunks)
    }
    last <- cumsum(lengths)
    Map(function(a, b) a:b, last - lengths + 1L, last)
  }
  start <- function(chunks) {
    manifest <- list(format = manifest_format, what = what, args = args,
                     sources = sources$labels, chunks = lengths(chunks))
    if (file.exists(manifest_path)) {
      old <- read_manifest()
      same <- is.list(old) && identical(old[names(manifest)], manifest)
      if (!same) {
        stop_ishikor(sprintf(paste0("the folder '%s' holds the parts of another call ",
                                    "(%s); give an empty or new folder, or the same call"),
                             folder, manifest_difference(old, manifest)),
                     "ishikor_argument_error")
      }
    } else {
      # A folder holding only parts and no manifest is one whose run stopped
      # before its manifest was written: its parts belong to an unknown call.
      # They are removed before the manifest is written, so that a run of
      # this call stopped in its turn cannot take one of them as its own.
      held <- if (dir.exists(dir)) list.files(dir, all.files = TRUE, no.. = TRUE)
      if (!all(grepl("^(part-[0-9]{6,}(-notes)?\\.rds|\\.(part-|manifest\\.rds).*\\.tmp)$", held))) {
        stop_ishikor(sprintf("the folder '%s' is not empty and holds no parts of ishikor",
                             folder), "ishikor_argument_error")
      }
      if (length(held) && any(file.exists(file.path(dir, held)) &
                              !suppressWarnings(file.remove(file.path(dir, held))))) {
        stop_ishikor(sprintf("cannot remove the parts of an unfinished run in '%s'", folder),
                     "ishikor_write_error")
      }
      dir.create(dir, recursive = TRUE, showWarnings = FALSE)
      if (!dir.exists(dir)) {
        stop_ishikor(sprintf("cannot create the folder '%s'", folder), "ishikor_write_error")
      }
      pending <<- manifest
      return(seq_along(chunks))
    }
    # What the writes of a worker lost during an earlier run left (a part is
    # written under a temporary name, then renamed): never read, removed.
    left <- list.files(dir, pattern = "^\\.part-[0-9]{6,}(-notes)?\\.rds\\.[0-9]+\\.tmp$",
                       all.files = TRUE, full.names = TRUE)
    if (length(left)) unlink(left)
    which(!file.exists(file.path(dir, part_name(seq_along(chunks)))))
  }
  # The manifest of a new folder, written once the first chunks are out
  # (on workers, the session waits for them meanwhile) and before any part
  # is taken as done. Uncompressed: a manifest of a million paths is
  # written in a blink.
  pending <- NULL
  commit <- function() {
    if (is.null(pending)) return(invisible())
    save_atomic(pending, manifest_path, compress = FALSE)
    pending <<- NULL
    invisible()
  }
  finish <- function(parts) {
    for (k in which(vapply(parts, is.null, NA))) {
      parts[[k]] <- readRDS(file.path(dir, part_name(k, "-notes")))
    }
    parts
  }
  list(out = out, plan = plan, start = start, commit = commit, add = function(k, part) part,
       finish = finish)
}

manifest_difference <- function(old, new) {
  if (!is.list(old)) return("its manifest cannot be read")
  for (field in c("what", "args", "sources", "chunks")) {
    if (!identical(old[[field]], new[[field]])) {
      return(switch(field,
        what = sprintf("made by %s, not %s", format(old$what), new$what),
        args = "made with other arguments",
        sources = "made from other files",
        chunks = "its files were cut into other chunks (files changed size?)"))
    }
  }
  "made by another version of ishikor"
}

dbi_sink <- function(con, table, sources, what) {
  if (!requireNamespace("DBI", quietly = TRUE)) {
    stop_ishikor("writing to a database needs the package DBI", "ishikor_argument_error")
  }
  if (is.null(table)) table <- what
  if (!is.character(table) || length(table) != 1L || is.na(table) || !nzchar(table)) {
    stop_ishikor("'table' must be the name of a table", "ishikor_argument_error")
  }
  failures_table <- paste0(table, "_failures")
  present <- character()
  start <- function(chunks) {
    if (DBI::dbExistsTable(con, table)) {
      present <<- DBI::dbGetQuery(con, sprintf("SELECT DISTINCT %s FROM %s",
                                               DBI::dbQuoteIdentifier(con, "file"),
                                               DBI::dbQuoteIdentifier(con, table)))[[1L]]
    }
    # The chunks holding a file whose rows are not there yet.
    owner <- rep.int(seq_along(chunks), lengths(chunks))
    sort(unique(owner[!(sources$labels[unlist(chunks)] %in% present)]))
  }
  add <- function(k, part) {
    value <- part$value
    if (!is.data.frame(value)) {
      stop_ishikor("only tables can be written to a database", "ishikor_argument_error")
    }
    rows <- nrow(value)
    value <- database_frame(value)
    failures <- part$failures
    if (length(present) && rows) {
      keep <- !(value$file %in% present)
      value <- value[keep, , drop = FALSE]
    }
    DBI::dbWithTransaction(con, {
      DBI::dbWriteTable(con, table, value, append = TRUE)
      if (!is.null(failures) && nrow(failures)) {
        DBI::dbWriteTable(con, failures_table, database_frame(failures), append = TRUE)
      }
    })
    list(value = NULL, rows = rows, failures = part$failures, notes = part$notes)
  }
  list(out = NULL, start = start, add = add, finish = function(parts) parts)
}

# A table as databases take it: factors as text, dates as ISO text.
database_frame <- function(df) {
  columns <- lapply(df, function(v) {
    if (is.factor(v)) as.character(v)
    else if (inherits(v, "Date")) format(v, "%Y-%m-%d")
    else v
  })
  new_frame(columns)
}

#' Read the parts of a call written to a folder
#'
#' \code{game_info()}, \code{moves()} and \code{boards()} of paths with
#' \code{output = folder} write one part per chunk of files to the folder, as
#' the workers make them, and a manifest saying which call made them. A run
#' that stops (an error, an interrupt, a machine lost) resumes with the same
#' call and does only the chunks that are missing. \code{read_parts()} binds
#' the parts, in input order, into the table the call would have returned.
#' A part is an RDS file holding its chunk's table packed (a few bytes a
#' row, class \code{"ishikor_wire"}) rather than a data frame: read the
#' parts with \code{read_parts()}, not \code{readRDS()} alone.
#'
#' @param folder The folder given as \code{output}.
#' @param columns The columns to keep (all when \code{NULL}).
#' @param files Only the rows of these files (labels as the table's
#'   \code{file} column gives them); all when \code{NULL}.
#' @return The table, with the attributes \code{"failures"} and
#'   \code{"notes"} of the parts read; an error of class
#'   \code{"ishikor_read_error"} when a part is missing (the run did not
#'   finish: call it again).
#' @examples
#' path <- system.file("extdata", "gnugo-selfplay.sgf", package = "ishikor")
#' out <- file.path(tempdir(), "demo-moves")
#' moves(path, output = out)
#' head(read_parts(out, columns = c("move", "color", "point")))
#' @export
read_parts <- function(folder, columns = NULL, files = NULL) {
  check_string_arg(folder, "folder")
  if (!is.null(columns) && (!is.character(columns) || anyNA(columns))) {
    stop_ishikor("'columns' must be NULL or column names", "ishikor_argument_error")
  }
  if (!is.null(files) && !is.character(files)) {
    stop_ishikor("'files' must be NULL or file names", "ishikor_argument_error")
  }
  manifest_path <- file.path(folder, "manifest.rds")
  manifest <- if (file.exists(manifest_path)) {
    tryCatch(readRDS(manifest_path), error = function(e) NULL)
  }
  if (!is.list(manifest) || !identical(manifest$format, manifest_format)) {
    stop_ishikor(sprintf("'%s' holds no parts written by ishikor (no readable manifest)", folder),
                 "ishikor_read_error")
  }
  k <- seq_along(manifest$chunks)
  if (!is.null(files)) {
    # Only the chunks that hold one of the files are read.
    owner <- rep.int(k, manifest$chunks)
    k <- sort(unique(owner[manifest$sources %in% files]))
  }
  paths <- file.path(folder, part_name(k))
  missing <- !file.exists(paths)
  if (any(missing)) {
    stop_ishikor(sprintf("%d of %d parts in '%s' are missing (the run did not finish; run the same call again): %s",
                         sum(missing), length(paths), folder,
                         paste(utils::head(basename(paths[missing]), 5L), collapse = ", ")),
                 "ishikor_read_error")
  }
  values <- vector("list", length(k))
  smalls <- vector("list", length(k))
  for (j in seq_along(k)) {
    v <- readRDS(paths[j])
    # A packed table is bound packed with the others, unless only some of
    # its rows or columns are kept.
    if (inherits(v, "ishikor_wire") && (!is.null(files) || !is.null(columns))) {
      v <- bind_tables(list(v))
    }
    if (is.data.frame(v)) {
      if (!is.null(files)) v <- v[as.character(v$file) %in% files, , drop = FALSE]
      if (!is.null(columns)) {
        unknown <- setdiff(columns, names(v))
        if (length(unknown)) {
          stop_ishikor(sprintf("the parts have no column %s",
                               paste0("'", unknown, "'", collapse = ", ")),
                       "ishikor_argument_error")
        }
        v <- v[columns]
      }
    }
    values[[j]] <- v
    smalls[[j]] <- readRDS(file.path(folder, part_name(k[j], "-notes")))
  }
  out <- bound_parts(manifest$what, values, manifest$args)
  keep_files <- function(df) {
    if (is.null(df) || is.null(files)) return(df)
    df[as.character(df$file) %in% files, , drop = FALSE]
  }
  attr(out, "failures") <- keep_files(bind_tables(lapply(smalls, `[[`, "failures")))
  attr(out, "notes") <- keep_files(bind_tables(lapply(smalls, `[[`, "notes")))
  out
}

# The value the call that wrote the parts would have returned, from the
# parts' values in order.
bound_parts <- function(what, values, args) {
  switch(what,
    moves = {
      v <- bind_tables(values)
      if (!is.null(v)) v$point <- point_order(v$point)
      v
    },
    game_info = sort_text_levels(bind_tables(values)),
    boards = boards_arrays(bind_boards(values), length(args$move)),
    game_index = index_value(bind_index(values)),
    bind_tables(values))
}

check_string_arg <- function(x, arg) {
  if (!is.character(x) || length(x) != 1L || is.na(x) || !nzchar(x)) {
    stop_ishikor(sprintf("'%s' must be a single string", arg), "ishikor_argument_error")
  }
  invisible(x)
}
