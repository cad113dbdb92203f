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

# The bytes of the vectors a call makes of `sources` in the session, about
# and rather more than less, by call (the moves table takes some 2.3 bytes
# a byte of generated records, 3.7 of the corpus's; an index, the chunks'
# streams, their parts and those joined, a few times the records' bytes),
# up to a gigabyte (past it, R's collections cost little beside the rest):
# 0 for other calls, or games already read.
table_bytes <- function(sources, what) {
  per <- c(moves = 4, game_info = 0.1, game_index = 4)
  if (length(what) != 1L || !what %in% names(per) || is.null(sources$size)) return(0)
  min(2^30, per[[what]] * sum(as.numeric(sources$size), na.rm = TRUE))
}

# What the start of a future costs the session (seconds: on a multisession
# plan, mostly waiting on the worker's socket), and what a byte of records
# (each file counted as 4 KB at least) costs a busy worker, by call, as
# measured on generated records of one game each; for other calls the
# dearer. They set only how the chunks of a result coming to memory are cut
# (see plan_chunks()), never what the result is.
future_start <- 0.005
work_per_byte <- function(what) {
  costs <- c(game_info = 2e-8, moves = 3.5e-8)
  if (length(what) == 1L && what %in% names(costs)) costs[[what]] else max(costs)
}

# The chunks of the sources, as a list of index vectors. Paths are grouped
# by size (about `target` bytes a chunk, counting each file as at least
# 4 KB, so that folders of small records also give even chunks); games by
# count. With `workers` 0 (results written to an output) the chunks depend
# on the sources alone, so that a call resumed on another plan finds the
# parts of the first one: about 4 MB each (a folder begun by an older
# version, cut finer, keeps its own chunks: see folder_sink()). On one core
# a chunk of paths holds the bytes of some 256 files at least, as chunks of
# games hold 256 games: a table's typing costs a few milliseconds a chunk. On
# several workers, a result coming to memory is cut into one chunk a worker
# (or, past 32 MB a chunk, as many for each worker), each typed once there
# and sent back in one piece. The futures start one after another, each
# costing the session some milliseconds (the worth of `lead` bytes of
# work): so that they end together, the chunks of each future are `lead`
# bytes larger than those of the next (never so much that the last one's
# are less than half as large as an even cut's).
plan_chunks <- function(sources, workers, lead = 0) {
  n <- source_count(sources)
  if (!n) return(list())
  # No more chunks than sources, whatever number of workers a plan claims
  # (some claim infinitely many).
  workers <- min(workers, n)
  if (sources$kind == "paths") {
    size <- sources$size
    if (is.null(size)) size <- file.size(sources$x)
    size[is.na(size)] <- 0
    cost <- pmax(size, 4096)
    total <- sum(cost)
    per <- ceiling(total / (workers * 2^25))
    target <- if (workers == 0L) 2^22
              else if (workers > 1L) max(2^16, total / (workers * per))
              else min(8 * 2^20, max(2^16, total / 50, total / n * 256))
    start <- cumsum(cost) - cost
    if (workers > 1L && lead > 0 && target > 2^16) {
      # Each future's bytes, from the first started to the last, cut into
      # `per` chunks each.
      lead <- min(lead, total / (workers * (workers - 1L)))
      bytes <- total / workers + lead * ((workers - 1L) / 2 - (seq_len(workers) - 1L))
      edges <- cumsum(rep(bytes / per, each = per))
      id <- findInterval(start, c(0, edges[-length(edges)]))
    } else {
      id <- start %/% target
    }
  } else {
    per <- if (workers == 0L) 500L
           else if (workers > 1L) max(1L, ceiling(n / workers))
           else max(256L, ceiling(n / 50L))
    id <- (seq_len(n) - 1L) %/% per
  }
  # The chunks are runs of `id`, which never decreases.
  first <- which(c(TRUE, id[-1L] != id[-n]))
  last <- c(first[-1L] - 1L, n)
  lapply(seq_along(first), function(k) first[k]:last[k])
}

# Runs `fn` over the chunks of `sources` and returns the joined result:
# list(value = bind(values), failures, notes). Progress is signalled through
# progressr, one step per source; with `progress` a text bar shows it.
#
# With `output` a folder or a DBI connection (see output.R) the parts go
# there as they are made, and `value` is NULL: the session holds one chunk
# at a time at most. `what` and `args` name the call in the folder's
# manifest, so that the same call resumes and another one is refused.
#
# When the chunks run on workers and their results come to memory, the
# session can work while it waits: `started()` is called once the first
# futures are out, and `arrive(value)` makes of each chunk's value, as it
# comes, what `bind` gets in its place (an error there fails that chunk).
run_chunks <- function(sources, fn, args = list(), progress = FALSE,
                       bind = bind_tables, output = NULL, table = NULL,
                       what = deparse(substitute(fn)), started = NULL, arrive = NULL) {
  force(what)
  workers <- if (sequential_plan()) 1L else max(1L, future::nbrOfWorkers())
  sink <- output_sink(output, table, sources, what, args)
  if (is.null(started) && is.null(sink) && identical(bind, bind_tables)) {
    # While the workers work, room made in R's heap for the table to come
    # (see heap_room()): else the bind collects the garbage of the call
    # before, and grows the heap, when the columns are allocated.
    started <- function() heap_room(table_bytes(sources, what))
  }
  chunks <- plan_chunks(sources, if (is.null(sink)) workers else 0L,
                        lead = future_start / work_per_byte(what))
  if (!is.null(sink$plan)) chunks <- sink$plan(chunks)
  if (!length(chunks)) {
    if (!is.null(sink)) chunks <- list(integer())
    part <- fn(sources$x, sources$labels, args)
    if (!is.null(sink)) {
      sink$start(chunks)
      commit(sink)
      sink$finish(list(sink$add(1L, run_part(fn, sources$x, sources$labels, args, 1L, sink$out))))
      return(list(value = NULL, failures = part$failures, notes = part$notes))
    }
    return(list(value = bind(list(part$value)), failures = part$failures,
                notes = part$notes))
  }
  todo <- if (is.null(sink)) seq_along(chunks) else sink$start(chunks)
  steps <- sum(lengths(chunks[todo]))
  run <- function() {
    # Progress is signalled to progressr's handlers: none listen before its
    # namespace is loaded (a few milliseconds the call does not need).
    p <- if (progress || isNamespaceLoaded("progressr")) {
      progressr::progressor(steps = max(1L, steps))
    } else {
      function(...) invisible()
    }
    parts <- vector("list", length(chunks))
    broken <- character()
    # Each chunk is counted once, when its part arrives or is seen written.
    counted <- logical(length(chunks))
    count <- function(k) {
      k <- k[!counted[k]]
      if (length(k)) {
        counted[k] <<- TRUE
        p(amount = sum(lengths(chunks[k])))
      }
    }
    collect <- function(k, part) {
      if (inherits(part, "condition")) {
        broken[[as.character(k)]] <<- conditionMessage(part)
      } else {
        if (!is.null(sink)) part <- sink$add(k, part)
        parts[[k]] <<- part
      }
      count(k)
    }
    out <- if (is.null(sink)) NULL else sink$out
    if (workers > 1L && !is.null(out)) {
      # Parts written to a folder by the workers themselves: one future a
      # worker for the whole call, each taking the chunks no other has
      # taken (see claim_chunks()), for a future costs its worker tens of
      # milliseconds before it starts (on a multisession plan, the
      # session's socket waits for the worker's acknowledgement of the
      # call's first bytes).
      claim_chunks(sources, chunks, todo, fn, args, out, workers, collect, count,
                   on_start = function() commit(sink))
    } else if (workers > 1L) {
      # Tables the session binds come back packed; those handed to a
      # database sink as they are, one chunk a future, for they come back
      # to the session one by one. A result coming to memory takes one
      # future a worker (its one chunk, see plan_chunks()).
      take <- if (is.null(sink) && is.function(arrive)) function(k, part) {
        if (is.list(part) && !inherits(part, "condition")) {
          value <- tryCatch(arrive(part$value), error = identity)
          if (inherits(value, "condition")) part <- value else part$value <- value
        }
        collect(k, part)
      } else collect
      stream_chunks(sources, chunks, todo, fn, args, out, workers, take,
                    per_future = if (is.null(sink)) max(1L, ceiling(length(todo) / workers)) else 1L,
                    pack = is.null(sink) && identical(bind, bind_tables),
                    on_start = function() {
                      commit(sink)
                      if (is.null(sink) && is.function(started)) started()
                    })
    } else {
      commit(sink)
      for (k in todo) {
        s <- sources_at(sources, chunks[[k]])
        collect(k, run_part(fn, s$x, s$labels, args, k, out))
      }
    }
    list(parts = parts, broken = broken)
  }
  done <- if (progress && steps > 5L && !progressr::handlers(global = NA)) {
    progressr::with_progress(run(), handlers = progressr::handler_txtprogressbar,
                             enable = TRUE)
  } else {
    run()
  }
  if (length(done$broken)) stop_chunks(done$broken, chunks, sources, !is.null(sink))
  parts <- done$parts
  if (!is.null(sink)) {
    parts <- sink$finish(parts)
    return(list(value = NULL, failures = bind_tables(lapply(parts, `[[`, "failures")),
                notes = bind_tables(lapply(parts, `[[`, "notes"))))
  }
  list(value = bind(lapply(parts, `[[`, "value")),
       failures = bind_tables(lapply(parts, `[[`, "failures")),
       notes = bind_tables(lapply(parts, `[[`, "notes")))
}

# What the sink writes once the first chunks are out (a new folder's
# manifest).
commit <- function(sink) if (is.function(sink$commit)) sink$commit()

# Chunks that failed as a whole (a worker lost, an error in the chunk): an
# error naming each with its first file and why, once every other chunk is
# done; with an output the same call does the missing ones.
stop_chunks <- function(broken, chunks, sources, resumable) {
  k <- as.integer(names(broken))
  first <- vapply(chunks[k], function(i) sources$labels[i[1L]], "")
  lines <- sprintf("  chunk %d (%d %s from %s): %s", k, lengths(chunks[k]),
                   ifelse(lengths(chunks[k]) == 1L, "source", "sources"), first,
                   unname(broken))
  shown <- utils::head(lines, 10L)
  stop_ishikor(paste0(sprintf("%d of %d chunks failed%s:\n", length(k), length(chunks),
                              if (resumable) " (the same call again does only the missing ones)"
                              else ""),
                      paste(shown, collapse = "\n"),
                      if (length(lines) > 10L) sprintf("\n  ... and %d more", length(lines) - 10L)),
               "ishikor_chunk_error", chunks = k, reasons = unname(broken))
}

# One chunk where the work runs: the part of `fn`, written to the output
# folder `out` when there is one (then only its failures and notes return).
run_part <- function(fn, x, labels, args, k, out = NULL) {
  part <- fn(x, labels, args)
  if (!is.null(out)) part <- write_part(part, out, k)
  part
}

# Runs the chunks `todo` as futures, handing each part (or the condition
# that ended its chunk) to `collect(k, part)` as it arrives: `per_future`
# chunks to a future, at most `workers` futures at a time. A worker whose
# future ends gets its next one before the session takes the other results
# there are. `on_start()` is called once the first futures are out, before
# any result is taken. With `pack`, tables come back packed (wire_pack()).
stream_chunks <- function(sources, chunks, todo, fn, args, out, workers, collect,
                          per_future, pack = FALSE, on_start = function() NULL) {
  pending <- todo
  batches <- list()
  running <- list()
  quick <- FALSE
  launch <- function(ks) {
    s <- shipped_chunks(sources, chunks, ks)
    f <- chunk_future(list(run_batch, fn, s$xs, s$labels, args, ks, out, pack))
    if (!quick) {
      quick <<- TRUE
      send_at_once(f)
    }
    f
  }
  deliver <- function(b, parts) {
    ks <- batches[[b]]
    for (j in seq_along(ks)) {
      part <- if (inherits(parts, "condition")) parts else parts[[j]]
      if (pack && is.list(part) && inherits(part$value, "ishikor_wire")) {
        part$value <- relabel_wire(part$value, sources$labels[chunks[[ks[j]]]])
      }
      collect(ks[j], part)
    }
  }
  # Futures started while there are chunks and free workers.
  fill <- function() {
    while (length(pending) && length(running) < workers) {
      size <- min(length(pending), max(1L, per_future))
      b <- length(batches) + 1L
      batches[[b]] <<- pending[seq_len(size)]
      pending <<- pending[-seq_len(size)]
      f <- tryCatch(launch(batches[[b]]), error = identity)
      if (inherits(f, "condition")) deliver(b, f) else running[[as.character(b)]] <<- f
    }
  }
  fill()
  on_start()
  ended <- ended_futures()
  while (length(pending) || length(running)) {
    fill()
    if (!length(running)) next
    for (key in ended(running, length(pending) > 0L)) {
      parts <- tryCatch(future::value(running[[key]]), error = identity)
      running[[key]] <- NULL
      fill()
      deliver(as.integer(key), parts)
    }
  }
}

# Parts written to the folder `out` by the workers: one future a worker
# (`workers` at most) for the whole call, so that no worker waits for a
# future of its own more than once. The chunks `todo` are shared out in
# runs of about as many bytes each, one a future, which carries the paths
# of its own run; the paths of every chunk are written once beside the
# parts (chunks_name()). A future does its own run in order, then takes
# from the ends of the other runs, the next future's first, what no one
# has begun, so that a worker done early helps one that is slow (on a
# machine whose cores are shared, or one lost) and all end within a chunk
# of each other. A chunk is taken by creating its claim (claim_name(),
# beside the parts) where no other has, so that each is done once; the
# claims and the paths go once every future has ended (and those a run
# stopped left, of any chunk, before this one starts). Each part (or the condition that
# ended its chunk) goes to `collect(k, part)`; meanwhile `count(k)` is told
# of the parts seen written, for the progress. A chunk neither done nor
# written when the futures end (its worker lost) is collected as the
# condition that ended its future. `on_start()` is called once the
# futures are out.
claim_chunks <- function(sources, chunks, todo, fn, args, out, workers, collect, count,
                         on_start = function() NULL) {
  # The claims of every chunk: a run whose session was lost leaves those of
  # the chunks its workers went on to finish, which this one does not do.
  claims <- file.path(out$dir, claim_name(seq_along(chunks)))
  unlink(claims)
  shared <- file.path(out$dir, chunks_name())
  on.exit(unlink(c(claims, shared)), add = TRUE)
  if (!length(todo)) return(on_start())
  size <- sources$size
  cost <- if (is.null(size)) as.double(lengths(chunks[todo]))
          else vapply(chunks[todo], function(i) sum(pmax(size[i], 4096, na.rm = TRUE)), 0)
  runs <- lapply(chunk_runs(cost, workers), function(j) todo[j])
  n <- length(runs)
  xs <- vector("list", length(chunks))
  labels <- vector("list", length(chunks))
  launch <- function(i) {
    own <- runs[[i]]
    s <- packed_chunks(sources, chunks, own)
    xs[own] <<- s$xs
    labels[own] <<- s$labels
    help <- unlist(lapply(runs[(i + seq_len(n - 1L) - 1L) %% n + 1L], rev), use.names = FALSE)
    chunk_future(list(run_claimed, fn, s$xs, s$labels, args, own, out, help, shared))
  }
  running <- list()
  lost <- character()
  for (i in seq_len(n)) {
    f <- tryCatch(launch(i), error = identity)
    if (inherits(f, "condition")) {
      lost <- c(lost, conditionMessage(f))
    } else {
      if (!length(running)) send_at_once(f)
      running[[as.character(i)]] <- f
    }
  }
  # Written under a temporary name and renamed, so that a worker reads it
  # whole or not at all; without it each worker does its own run alone.
  if (n > 1L) try({
    temporary <- sprintf("%s.%d.tmp", shared, Sys.getpid())
    on.exit(unlink(temporary), add = TRUE)
    saveRDS(list(xs = xs, labels = labels), temporary, compress = FALSE)
    file.rename(temporary, shared)
  }, silent = TRUE)
  on_start()
  reported <- logical(length(chunks))
  written <- function(k) file.exists(file.path(out$dir, part_name(k)))
  ended <- ended_futures()
  looked <- proc.time()[[3L]]
  while (length(running)) {
    for (key in ended(running)) {
      res <- tryCatch(future::value(running[[key]]), error = identity)
      running[[key]] <- NULL
      if (inherits(res, "condition")) {
        lost <- c(lost, conditionMessage(res))
        next
      }
      reported[res$ks] <- TRUE
      for (j in seq_along(res$ks)) collect(res$ks[j], res$parts[[j]])
    }
    if (proc.time()[[3L]] - looked > 0.25) {
      left <- todo[!reported[todo]]
      count(left[written(left)])
      looked <- proc.time()[[3L]]
    }
  }
  missing <- todo[!reported[todo]]
  done <- written(missing)
  count(missing[done])
  why <- if (length(lost)) paste(unique(lost), collapse = "; ")
         else "claimed by another run that did not finish it"
  for (k in missing[!done]) collect(k, simpleError(why))
}

# The chunks of `cost` (their bytes, in order) cut into runs of about as
# many bytes each, one a worker (no more runs than chunks, whatever number
# of workers a plan claims): a list of index vectors.
chunk_runs <- function(cost, workers) {
  if (!length(cost)) return(list())
  workers <- min(workers, length(cost))
  if (!(sum(cost) > 0)) cost <- rep(1, length(cost))
  share <- pmin(workers, floor((cumsum(cost) - cost / 2) / sum(cost) * workers) + 1)
  unname(split(seq_along(cost), share))
}

# The claim of chunk k in an output folder (see claim_chunks()): a
# temporary file, as a folder whose run stopped may hold and a new run
# removes.
claim_name <- function(k) sprintf(".part-%06d.claim.tmp", as.integer(k))
# The paths of a call's chunks beside its parts, as its workers read them
# to help one another (see claim_chunks()), a temporary file alike.
chunks_name <- function() ".part-chunks.tmp"

# Chunks `ks` as they travel: the paths of each as one raw vector
# (ship_paths()), their labels only where they are not the paths
# themselves.
shipped_chunks <- function(sources, chunks, ks) {
  s <- lapply(chunks[ks], function(i) sources_at(sources, i))
  xs <- lapply(s, `[[`, "x")
  labels <- lapply(s, `[[`, "labels")
  if (sources$kind == "paths") {
    labels <- Map(function(l, x) if (!identical(l, x)) ship_paths(l), labels, xs)
    xs <- lapply(xs, ship_paths)
  }
  list(xs = xs, labels = labels)
}

# The chunks `ks` as shipped_chunks() makes them, those of paths in one
# native call (a tenth of what a chunk at a time costs: the session ships
# a worker's run of chunks before the next worker's future can start);
# the labels of a chunk travel when they are not the paths' own strings.
packed_chunks <- function(sources, chunks, ks) {
  i <- chunks[ks]
  first <- vapply(i, function(c) c[1L], 0L)
  last <- vapply(i, function(c) c[length(c)], 0L)
  if (sources$kind != "paths" || !length(ks) || anyNA(first) ||
      !all(lengths(i) == last - first + 1L)) {
    return(shipped_chunks(sources, chunks, ks))
  }
  .Call("ishikor_paths_pack_chunks", sources$x, sources$labels, first, last, PACKAGE = "ishikor")
}

# A future of `call` (a list: a function of the package and its
# arguments). Only the chunks and the small arguments travel: the
# functions are the package's own, serialized with a reference to its
# namespace; with no globals to look for, a future costs the session a
# few milliseconds, not fifty.
chunk_future <- function(call) {
  future::future(as.call(call), substitute = FALSE, globals = FALSE, packages = "ishikor",
                 seed = FALSE, stdout = NA, conditions = NULL)
}

# The sockets over which the session sends the futures of the plan of the
# future `f` (a multisession or cluster plan, whose workers connected to the
# session) set to send each call at once (see ishikor_socket_nodelay): else
# every future waits some 40 ms before its worker has the whole call (the
# first future's call, sent before, goes out whole as its socket is set).
# Once set, they stay so; other plans are left alone.
# The number of sockets set, invisibly.
send_at_once <- function(f) {
  if (!inherits(f, "ClusterFuture")) return(invisible(0L))
  ports <- tryCatch(vapply(f$workers, function(node) {
    con <- if (is.list(node)) node$con
    where <- if (inherits(con, "sockconn")) summary(con)$description else ""
    if (grepl("^<-.*:[0-9]+$", where)) as.integer(sub(".*:", "", where)) else NA_integer_
  }, NA_integer_), error = function(e) NA_integer_)
  ports <- unique(ports[!is.na(ports)])
  set <- if (length(ports)) {
    tryCatch(.Call("ishikor_socket_nodelay", ports, PACKAGE = "ishikor"), error = function(e) 0L)
  } else 0L
  invisible(set)
}

# A function `ended(running, more)` giving the names of the futures of
# `running` that have ended, waiting a little for one. On a plan whose
# futures each have a socket to their worker (the multisession and cluster
# plans), all the sockets are watched at once (up to a quarter of a second)
# and only the futures whose socket has something are asked; else the
# oldest future, the likeliest to end first, is waited for up to a pause
# and the others are asked without waiting, each question costing the
# session a fraction of a millisecond, less and less often while none ends
# (up to a quarter of a second apart while `more` futures wait to start,
# else a fiftieth). Each result is taken as soon as it is there, in
# whatever order, so that no worker's result waits in a full socket (on
# one machine that can stall it by a fifth of a second).
ended_futures <- function() {
  pause <- 0.002
  ask <- function(f, timeout) {
    isTRUE(tryCatch(future::resolved(f, timeout = timeout), error = function(e) TRUE))
  }
  function(running, more = FALSE) {
    started <- proc.time()[[3L]]
    ready <- watch_sockets(running, 0.25)
    done <- if (!is.null(ready)) names(running)[ready][vapply(running[ready], ask, NA, 0)]
            else if (ask(running[[1L]], pause)) names(running)[1L]
            else names(running)[-1L][vapply(running[-1L], ask, NA, 0)]
    if (length(done)) {
      pause <<- 0.002
    } else if (is.null(ready)) {
      waited <- proc.time()[[3L]] - started
      if (waited < pause) Sys.sleep(pause - waited)
      pause <<- min(if (more) 0.25 else 0.02, pause * 1.5)
    }
    done
  }
}

# Which of the running futures have something on the socket to their worker,
# waiting up to `timeout` seconds for one to have it: a logical vector, or
# NULL when some future has no socket the session can see (a plan of
# another kind), or when one of the sockets cannot be watched.
watch_sockets <- function(running, timeout) {
  cons <- lapply(running, function(f) {
    if (!inherits(f, "ClusterFuture") || !identical(f$state, "running")) return(NULL)
    node <- tryCatch(f$workers[[f$node]], error = function(e) NULL)
    con <- if (is.list(node)) node$con
    if (inherits(con, "sockconn")) con
  })
  if (!length(cons) || any(vapply(cons, is.null, NA))) return(NULL)
  ready <- tryCatch(socketSelect(cons, write = FALSE, timeout = timeout),
                    error = function(e) NULL)
  if (!is.logical(ready) || length(ready) != length(cons) || anyNA(ready)) return(NULL)
  ready
}

# The chunks of a batch where the work runs, one part each (see run_part);
# with `pack`, tables come back packed (wire_pack()), a factor whose levels
# are the chunk's labels without them (relabel_wire() puts them back).
# Paths and labels come as shipped_chunks() made them.
run_batch <- function(fn, xs, labels, args, ks, out, pack = FALSE) {
  lapply(seq_along(ks), function(j) {
    s <- landed_chunk(xs[[j]], labels[[j]])
    part <- run_part(fn, s$x, s$labels, args, ks[j], out)
    if (pack && is.data.frame(part$value)) {
      part$value <- wire_pack(part$value, unique(s$labels[!is.na(s$labels)]))
    }
    part
  })
}

# The chunks `ks` where the work runs, in order, each one no other future
# has claimed (see claim_chunks()), its part written to the folder `out`;
# then those of `help` not claimed yet, their paths read from the file
# `shared` (list(xs, labels) by chunk, as shipped_chunks() makes them):
# list(ks, parts) of those done here, a chunk's part the condition that
# ended it (its message only) when it failed. A claim that cannot be made
# at all (not its being there already) does not keep the chunk from being
# done: two workers writing the same part write the same bytes.
run_claimed <- function(fn, xs, labels, args, ks, out, help = integer(), shared = NULL) {
  done <- integer()
  parts <- list()
  take <- function(k, x, l) {
    if (isFALSE(claim_file(file.path(out$dir, claim_name(k))))) return()
    s <- landed_chunk(x, l)
    done[length(done) + 1L] <<- k
    parts[length(parts) + 1L] <<- list(tryCatch(run_part(fn, s$x, s$labels, args, k, out),
                                                error = function(e) simpleError(conditionMessage(e))))
  }
  for (j in seq_along(ks)) take(ks[j], xs[[j]], labels[[j]])
  help <- help[!file.exists(file.path(out$dir, claim_name(help)))]
  all <- if (length(help)) tryCatch(readRDS(shared), error = function(e) NULL)
  for (k in if (is.list(all)) help) take(k, all$xs[[k]], all$labels[[k]])
  list(ks = done, parts = parts)
}

# A chunk's paths and labels as shipped_chunks() sent them, as they were
# (labels NULL where they are the paths).
landed_chunk <- function(x, labels) {
  if (is.raw(x)) x <- landed_paths(x)
  labels <- if (is.null(labels)) x else if (is.raw(labels)) landed_paths(labels) else labels
  list(x = x, labels = labels)
}

# Paths as they travel to a worker, and back as they were (src/entry/paths.cpp).
ship_paths <- function(paths) .Call("ishikor_paths_pack", paths, PACKAGE = "ishikor")
landed_paths <- function(packed) .Call("ishikor_paths_unpack", packed, PACKAGE = "ishikor")
claim_file <- function(path) .Call("ishikor_claim_file", path, PACKAGE = "ishikor")

# Binds tables of the same columns (some maybe with no rows, NULL ones
# skipped) by rows, without data.frame()'s checks and copies. Factor
# columns are joined on the union of their levels (in order of first
# appearance), so parts made apart with levels of their own join right.
bind_tables <- function(tables) {
  tables <- tables[!vapply(tables, is.null, NA)]
  if (!length(tables)) return(NULL)
  if (any(vapply(tables, inherits, NA, "ishikor_wire"))) return(bind_wire(tables))
  if (length(tables) == 1L) return(tables[[1L]])
  first <- tables[[1L]]
  out <- lapply(names(first), function(column) bind_column(lapply(tables, .subset2, column)))
  names(out) <- names(first)
  new_frame(out)
}

# The parts of one column bound: factors on the union of their levels,
# dates kept dates.
bind_column <- function(values) {
  if (is.factor(values[[1L]])) return(bind_factors(values))
  v <- do.call(c, values)
  if (inherits(values[[1L]], "Date")) class(v) <- "Date"
  v
}

bind_factors <- function(values) {
  levels <- lapply(values, levels)
  if (all_identical(levels)) {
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

all_identical <- function(x) all(vapply(x, identical, NA, x[[1L]]))

# A table as it travels from a worker to the session: its integer, logical
# and factor columns packed into raw vectors by the native side (see
# src/entry/wire.cpp), a few bytes a row where the table itself takes four
# a column; the other columns as they are. bind_tables() binds such parts
# (with plain tables among them) natively, each column allocated once.
# With `labels` (the chunk's labels, once each), the factor columns whose
# levels they are travel without them (`labelled`, their numbers), for the
# session knows them.
wire_pack <- function(table, labels = NULL) {
  columns <- .Call("ishikor_wire_pack", table, PACKAGE = "ishikor")
  plain <- vapply(columns, is.null, NA)
  columns[plain] <- unclass(table)[plain]
  levels <- lapply(unclass(table), levels)
  labelled <- if (!is.null(labels) && length(labels)) {
    which(vapply(levels, identical, NA, labels))
  } else integer()
  levels[labelled] <- list(NULL)
  structure(list(rows = nrow(table), names = names(table), columns = columns,
                 types = vapply(table, typeof, "", USE.NAMES = FALSE),
                 levels = levels, classes = lapply(unclass(table), oldClass),
                 labelled = labelled),
            class = "ishikor_wire")
}

# A packed table with the levels it was sent without put back: those of
# its `labelled` columns are the chunk's `labels`, once each.
relabel_wire <- function(table, labels) {
  labelled <- unclass(table)$labelled
  if (!length(labelled)) return(table)
  table <- unclass(table)
  table$levels[labelled] <- list(unique(labels[!is.na(labels)]))
  table$labelled <- integer()
  structure(table, class = "ishikor_wire")
}

# The columns of a packed or plain table: list(rows, names, columns (each
# packed or as it is), types, levels, classes).
wire_parts <- function(table) {
  if (inherits(table, "ishikor_wire")) return(unclass(table))
  columns <- unname(unclass(table))
  attributes(columns) <- NULL
  list(rows = nrow(table), names = names(table), columns = columns,
       types = vapply(columns, typeof, "", USE.NAMES = FALSE),
       levels = lapply(columns, levels), classes = lapply(columns, oldClass))
}

# Column `j` of a part as the table had it.
unpack_column <- function(part, j) {
  v <- part$columns[[j]]
  if (!is.raw(v) || !part$types[[j]] %in% c("integer", "logical")) return(v)
  v <- .Call("ishikor_wire_bind", list(list(v)), as.integer(part$rows), part$types[j],
             list(NULL), PACKAGE = "ishikor")[[1L]]
  attributes(v) <- c(if (!is.null(part$levels[[j]])) list(levels = part$levels[[j]]),
                     if (!is.null(part$classes[[j]])) list(class = part$classes[[j]]))
  v
}

# Tables, some packed, bound as bind_tables() binds plain ones (one table
# alone is given back as it was). The columns of no class, factors and
# dates are bound natively, each allocated once and filled part by part,
# factor codes recoded to the joined levels; any other column is unpacked
# and bound as bind_tables() binds it.
bind_wire <- function(tables) {
  parts <- lapply(tables, wire_parts)
  first <- parts[[1L]]
  columns <- seq_along(first$names)
  if (length(parts) == 1L) {
    out <- lapply(columns, function(j) unpack_column(first, j))
    names(out) <- first$names
    return(new_frame(out))
  }
  field <- function(name, j) lapply(parts, function(p) p[[name]][[j]])
  # The parts of one call have the same types and classes: then those of
  # the first part say what every column is.
  same <- all_identical(lapply(parts, `[[`, "types")) &&
    all_identical(lapply(parts, `[[`, "classes"))
  kinds <- vapply(columns, function(j) {
    if (same) wire_kind(first$types[[j]], first$classes[j])
    else wire_kind(unlist(field("types", j)), field("classes", j))
  }, "")
  maps <- vector("list", length(columns))
  joined <- vector("list", length(columns))
  for (j in which(kinds == "factor")) {
    each <- field("levels", j)
    if (all_identical(each)) {
      joined[j] <- list(each[[1L]])
    } else {
      union <- join_levels(each)
      joined[j] <- list(union$levels)
      maps[[j]] <- union$maps
    }
    if (is.null(joined[[j]])) joined[j] <- list(character())
  }
  native <- nzchar(kinds)
  values <- lapply(columns, function(j) if (native[j]) field("columns", j) else list())
  types <- vapply(columns, function(j) if (native[j]) first$types[[j]] else "", "")
  rows <- vapply(parts, function(p) as.integer(p$rows), 0L)
  bound <- .Call("ishikor_wire_bind", values, rows, types, maps, PACKAGE = "ishikor")
  out <- lapply(columns, function(j) {
    v <- bound[[j]]
    switch(kinds[j],
      plain = v,
      factor = structure(v, levels = joined[[j]], class = "factor"),
      Date = structure(v, class = "Date"),
      bind_column(lapply(parts, unpack_column, j)))
  })
  names(out) <- first$names
  new_frame(out)
}

# How bind_wire() binds a column whose parts have the `types` and `classes`
# given: "plain" (no class), "factor", "Date" natively; "" in R.
wire_kind <- function(types, classes) {
  type <- types[1L]
  if (!all(types == type) || !type %in% c("integer", "logical", "double", "character")) ""
  else if (all(vapply(classes, is.null, NA))) "plain"
  else if (!all_identical(classes)) ""
  else if (type == "integer" && identical(classes[[1L]], "factor")) "factor"
  else if (type == "double" && identical(classes[[1L]], "Date")) "Date"
  else ""
}

# The union of the parts' levels `each` in order of first appearance (as
# unique() gives it), and for each part the codes of its levels in the
# union. Levels that no two parts share (a file column, whose levels are
# the files of each chunk) cost one pass of hashing, others two, however
# many parts there are.
join_levels <- function(each) {
  all <- unlist(each, use.names = FALSE)
  if (is.null(all)) all <- character()
  sizes <- lengths(each)
  end <- cumsum(sizes)
  if (!anyDuplicated(all)) {
    return(list(levels = all, maps = lapply(seq_along(sizes), function(k)
      seq.int(to = end[k], length.out = sizes[k]))))
  }
  at <- match(all, all)
  first <- at == seq_along(all)
  codes <- cumsum(first)[at]
  list(levels = all[first], maps = lapply(seq_along(sizes), function(k)
    codes[seq.int(to = end[k], length.out = sizes[k])]))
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
