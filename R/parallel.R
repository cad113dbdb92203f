# (Being replaced by run_chunks() in chunks.R.) Work over many files or games, in chunks: on the workers of the future
# plan the user has set (future::plan(multisession) on one machine,
# plan(cluster, workers = hosts) or a batch-system plan beyond it), or here
# when the plan is sequential, the default. Results come back in input order.

sequential_plan <- function() inherits(future::plan(), "uniprocess")

# Calls the native routine `routine` on consecutive chunks of `x` (a
# character vector of paths or a list of games), with the further arguments
# `args`, and returns the list of its results, each with the element
# "offset": the number of elements of `x` before its chunk. Progress is
# signalled through progressr, one step per element; with `progress` a text
# bar shows it. Only the chunks and the small arguments travel to the
# workers: the function they run is the package's own.
over_chunks <- function(x, routine, args = list(), progress = FALSE) {
  n <- length(x)
  if (!n) return(list(c(call_chunk(x[0L], routine, args), offset = 0L)))
  workers <- if (sequential_plan()) 1L else max(1L, future::nbrOfWorkers())
  size <- if (workers > 1L) max(1L, ceiling(n / (4L * workers)))
          else max(256L, ceiling(n / 100L))
  starts <- seq.int(1L, n, by = size)
  chunks <- lapply(starts, function(s) x[seq.int(s, min(n, s + size - 1L))])
  run <- function() {
    p <- progressr::progressor(steps = n)
    if (workers > 1L) {
      future.apply::future_lapply(chunks, call_chunk, routine = routine, args = args,
                                  progress = p, future.packages = "ishikor",
                                  future.scheduling = 1)
    } else {
      lapply(chunks, call_chunk, routine = routine, args = args, progress = p)
    }
  }
  parts <- if (progress && n > 5L && !progressr::handlers(global = NA)) {
    progressr::with_progress(run(), handlers = progressr::handler_txtprogressbar,
                             enable = TRUE)
  } else {
    run()
  }
  for (k in seq_along(parts)) parts[[k]]$offset <- starts[k] - 1L
  parts
}

# One chunk through a native routine, where the work runs.
call_chunk <- function(chunk, routine, args, progress = NULL) {
  r <- do.call(.Call, c(list(routine, chunk), args, list(PACKAGE = "ishikor")))
  if (!is.null(progress)) progress(amount = length(chunk))
  r
}

# The element `name` of every part, with the part's offset added to its
# column `source` (or to itself, when it is a vector).
shifted <- function(parts, name) {
  lapply(parts, function(part) {
    v <- part[[name]]
    if (is.data.frame(v)) v$source <- v$source + part$offset else v <- v + part$offset
    v
  })
}

# Binds data frames of the same columns (some maybe with no rows) by column.
bind_frames <- function(frames) {
  frames <- frames[!vapply(frames, is.null, NA)]
  if (length(frames) == 1L) return(frames[[1L]])
  out <- lapply(names(frames[[1L]]), function(column) {
    do.call(c, lapply(frames, `[[`, column))
  })
  names(out) <- names(frames[[1L]])
  new_frame(out)
}

# The sources a table-making function accepts: paths (read where the work
# runs), a game, or a collection. Games come as a plain list.
old_as_sources <- function(x, arg) {
  if (inherits(x, "ishikor_game")) return(list(x))
  if (inherits(x, "ishikor_collection")) return(unclass(x))
  if (is.character(x)) {
    if (!length(x)) stop_ishikor(sprintf("'%s' holds no path", arg), "ishikor_argument_error")
    return(x)
  }
  stop_ishikor(sprintf(paste0("'%s' must be a game or a collection read by read_sgf(), ",
                              "or file paths, not %s"), arg, class(x)[1L]),
               "ishikor_argument_error")
}

# The file of each source: the path, or the game's file.
source_files <- function(sources) {
  if (is.character(sources)) return(sources)
  vapply(sources, function(g) {
    f <- g$file
    if (is.character(f) && length(f) == 1L) f else NA_character_
  }, "", USE.NAMES = FALSE)
}

check_encoding <- function(encoding) {
  if (!is.null(encoding) && (!is.character(encoding) || length(encoding) != 1L ||
                             is.na(encoding) || !nzchar(encoding))) {
    stop_ishikor("'encoding' must be NULL or a single encoding name",
                 "ishikor_argument_error")
  }
  if (is.null(encoding)) "" else encoding
}
