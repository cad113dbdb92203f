# Work over many sources in chunks: on the workers of the future plan the
# user has set (future::plan(multisession) on one machine, plan(cluster,
# workers = hosts) or a batch-system plan beyond it), or here when the plan
# is sequential, the default. Results come back in input order.
#
# A chunk function `fn(x, labels, args)` is the package's own R function
# that runs where the work runs: `x` the chunk's sources (absolute paths or
# games), `labels` their names, `args` a list of small arguments. It returns
# a part: list(value, failures, notes), where `value` is the chunk's result
# (a table, bound by rows with bind_tables(), or anything the caller's
# `bind` joins), `failures` a data frame of the games or files that failed
# (columns file, game, kind, message, move, node, color, point, reason) and
# `notes` one of what was read with a remark (file, game, kind, message).

sequential_plan <- function() inherits(future::plan(), "uniprocess")

# The chunks of the sources, as a list of index vectors. Paths are grouped
# by size (about `target` bytes a chunk, counting each file as at least
# 4 KB, so that folders of small records also give even chunks); games by
# count.
plan_chunks <- function(sources, workers) {
  n <- source_count(sources)
  if (!n) return(list())
  if (sources$kind == "paths") {
    size <- file.size(sources$x)
    size[is.na(size)] <- 0
    cost <- pmax(size, 4096)
    total <- sum(cost)
    target <- if (workers > 1L) min(8 * 2^20, max(2^16, total / (4 * workers)))
              else min(8 * 2^20, max(2^16, total / 50))
    id <- (cumsum(cost) - cost) %/% target
  } else {
    per <- if (workers > 1L) max(1L, ceiling(n / (4L * workers))) else max(256L, ceiling(n / 50L))
    id <- (seq_len(n) - 1L) %/% per
  }
  unname(split(seq_len(n), id))
}

# Runs `fn` over the chunks of `sources` and returns the joined result:
# list(value = bind(values), failures, notes). Progress is signalled through
# progressr, one step per source; with `progress` a text bar shows it.
run_chunks <- function(sources, fn, args = list(), progress = FALSE,
                       bind = bind_tables) {
  workers <- if (sequential_plan()) 1L else max(1L, future::nbrOfWorkers())
  chunks <- plan_chunks(sources, workers)
  if (!length(chunks)) {
    part <- fn(sources$x, sources$labels, args)
    return(list(value = bind(list(part$value)), failures = part$failures,
                notes = part$notes))
  }
  run <- function() {
    p <- progressr::progressor(steps = source_count(sources))
    parts <- vector("list", length(chunks))
    collect <- function(k, part) {
      parts[[k]] <<- part
      p(amount = length(chunks[[k]]))
    }
    if (workers > 1L) {
      stream_chunks(sources, chunks, fn, args, workers, collect)
    } else {
      for (k in seq_along(chunks)) {
        s <- sources_at(sources, chunks[[k]])
        collect(k, fn(s$x, s$labels, args))
      }
    }
    parts
  }
  parts <- if (progress && source_count(sources) > 5L && !progressr::handlers(global = NA)) {
    progressr::with_progress(run(), handlers = progressr::handler_txtprogressbar,
                             enable = TRUE)
  } else {
    run()
  }
  list(value = bind(lapply(parts, `[[`, "value")),
       failures = bind_tables(lapply(parts, `[[`, "failures")),
       notes = bind_tables(lapply(parts, `[[`, "notes")))
}

# Runs the chunks as futures, at most `workers` of them at a time (and a
# few more queued), handing each part to `collect(k, part)` as it arrives.
# Only the chunk and the small arguments travel: `fn` is the package's own
# function, serialized as a reference to its namespace.
stream_chunks <- function(sources, chunks, fn, args, workers, collect) {
  pending <- seq_along(chunks)
  running <- list()
  launch <- function(k) {
    s <- sources_at(sources, chunks[[k]])
    future::future(fn(x, labels, args),
                   globals = list(fn = fn, x = s$x, labels = s$labels, args = args),
                   packages = "ishikor", seed = NULL)
  }
  on.exit(for (f in running) try(future::value(f), silent = TRUE), add = TRUE)
  while (length(pending) || length(running)) {
    while (length(pending) && length(running) < workers + 2L) {
      k <- pending[1L]
      pending <- pending[-1L]
      running[[as.character(k)]] <- launch(k)
    }
    done <- names(running)[vapply(running, future::resolved, NA)]
    if (!length(done)) {
      Sys.sleep(0.005)
      next
    }
    for (key in done) {
      part <- future::value(running[[key]])
      running[[key]] <- NULL
      collect(as.integer(key), part)
    }
  }
}

# Binds tables of the same columns (some maybe with no rows, NULL ones
# skipped) by rows, without data.frame()'s checks and copies. Factor
# columns are joined on the union of their levels (in order of first
# appearance), so parts made apart with levels of their own join right.
bind_tables <- function(tables) {
  tables <- tables[!vapply(tables, is.null, NA)]
  if (!length(tables)) return(NULL)
  if (length(tables) == 1L) return(tables[[1L]])
  first <- tables[[1L]]
  out <- lapply(names(first), function(column) {
    values <- lapply(tables, `[[`, column)
    if (is.factor(values[[1L]])) return(bind_factors(values))
    v <- do.call(c, values)
    if (inherits(values[[1L]], "Date")) class(v) <- "Date"
    v
  })
  names(out) <- names(first)
  new_frame(out)
}

bind_factors <- function(values) {
  levels <- lapply(values, levels)
  if (all(vapply(levels, identical, NA, levels[[1L]]))) {
    union <- levels[[1L]]
    codes <- unlist(lapply(values, as.integer), use.names = FALSE)
  } else {
    union <- unique(unlist(levels, use.names = FALSE))
    codes <- unlist(lapply(values, function(v) match(levels(v), union)[as.integer(v)]),
                    use.names = FALSE)
  }
  if (is.null(codes)) codes <- integer()
  structure(codes, levels = union, class = "factor")
}

# A data frame of equal-length columns, made without data.frame()'s checks
# and copies.
new_frame <- function(columns) {
  rows <- if (length(columns)) length(columns[[1L]]) else 0L
  attr(columns, "row.names") <- if (rows) c(NA_integer_, -rows) else integer()
  class(columns) <- "data.frame"
  columns
}

# A factor of `labels` for the rows of a chunk: `source` the source of each
# row (from 1), levels the chunk's labels (once each, NA left out).
label_factor <- function(labels, source) {
  levels <- unique(labels[!is.na(labels)])
  structure(match(labels, levels)[source], levels = levels, class = "factor")
}
