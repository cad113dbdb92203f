# Work over many files or games, in chunks: on the workers of the future
# plan the user has set (future::plan(multisession) on one machine,
# plan(cluster, workers = hosts) or a batch-system plan beyond it), or here
# when the plan is sequential, the default. Results come back in input order.

sequential_plan <- function() inherits(future::plan(), "uniprocess")

# Calls `work(chunk, offset)` on consecutive chunks of `x` (a character vector
# or a list) and returns the list of results. `offset` is the number of
# elements before the chunk. Progress is signalled through progressr, one
# step per element; with `progress` a text bar shows it.
over_chunks <- function(x, work, progress = FALSE) {
  n <- length(x)
  if (!n) return(list(work(x[0L], 0L)))
  workers <- if (sequential_plan()) 1L else max(1L, future::nbrOfWorkers())
  size <- if (workers > 1L) max(1L, ceiling(n / (4L * workers)))
          else max(256L, ceiling(n / 100L))
  starts <- seq.int(1L, n, by = size)
  run <- function() {
    p <- progressr::progressor(steps = n)
    one <- function(start) {
      chunk <- x[seq.int(start, min(n, start + size - 1L))]
      r <- work(chunk, start - 1L)
      p(amount = length(chunk))
      r
    }
    if (workers > 1L) {
      future.apply::future_lapply(starts, one, future.packages = "ishikor",
                                  future.scheduling = 1)
    } else {
      lapply(starts, one)
    }
  }
  if (progress && n > 5L && !progressr::handlers(global = NA)) {
    progressr::with_progress(run(), handlers = progressr::handler_txtprogressbar)
  } else {
    run()
  }
}

# Binds data frames of the same columns (some maybe with no rows) by column.
bind_frames <- function(frames) {
  frames <- frames[!vapply(frames, is.null, NA)]
  if (length(frames) == 1L) return(frames[[1L]])
  out <- lapply(names(frames[[1L]]), function(column) {
    do.call(c, lapply(frames, `[[`, column))
  })
  names(out) <- names(frames[[1L]])
  rows <- length(out[[1L]])
  attr(out, "row.names") <- if (rows) c(NA_integer_, -rows) else integer()
  class(out) <- "data.frame"
  out
}

# The sources a table-making function accepts: paths (read where the work
# runs), a game, or a collection. Games come as a plain list.
as_sources <- function(x, arg) {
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
