# The fuzz campaign: every entry point gets CASES generated inputs,
# run in batches in child R processes (child.R). A child that dies or hangs
# is a failure; the input that killed it is rebuilt and saved under OUT.
#
# Rscript tests/fuzz/fuzz.R [--cases=N] [--seed=S] [--lib=DIR] [--jobs=J]
#     [--batch=B] [--limit=SECONDS] [--big=0|1] [--big-limit=SECONDS]
#     [--entries=a,b] [--out=DIR]
# A library whose folder name ends in "-san" (make sanitize) is run with the
# sanitizer runtimes preloaded (tools/with-sanitizers.sh).
opts <- list(cases = "2000", seed = "1", lib = ".lib", jobs = "4", batch = "1000",
             limit = "5", big = "1", "big-limit" = "60", entries = "", out = "tests/fuzz/out",
             mem = "4000", "big-mem" = "12000")
for (a in commandArgs(trailingOnly = TRUE)) {
  kv <- regmatches(a, regexec("^--([a-z-]+)=(.*)$", a))[[1]]
  if (length(kv) != 3 || !(kv[2] %in% names(opts))) stop("unknown option ", a)
  opts[[kv[2]]] <- kv[3]
}
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)[1]))
root <- normalizePath(file.path(here, "..", ".."))
source(file.path(here, "..", "models", "corpus.R"))
source(file.path(here, "gen.R"))
lib <- normalizePath(if (grepl("^/", opts$lib)) opts$lib else file.path(root, opts$lib), mustWork = TRUE)
out <- if (grepl("^/", opts$out)) opts$out else file.path(root, opts$out)
dir.create(out, recursive = TRUE, showWarnings = FALSE)
out <- normalizePath(out)
work <- tempfile("fuzz-"); dir.create(work)
sanitized <- grepl("-san$", basename(lib))
cases <- as.integer(opts$cases); seed <- as.numeric(opts$seed)
jobs <- as.integer(opts$jobs); batch <- as.integer(opts$batch)
# The corpus the text generators draw on, the same for every child.
corpus <- find_corpus(here)
corpus_size <- length(list_corpus(here))
Sys.setenv(R_LIBS = lib, ISHIKOR_CORPUS = corpus)
child <- file.path(normalizePath(here), "child.R")

# One child process: memory capped (address space for the plain build, the
# allocator's limits under ASan), killed after `seconds`.
run_child <- function(child_args, seconds, mem_mb, log, progress = "/nonexistent", hang = seconds) {
  cmd <- paste(c("Rscript", shQuote(child), vapply(child_args, shQuote, "")), collapse = " ")
  if (sanitized) {
    asan <- sprintf("ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=%d:hard_rss_limit_mb=%d",
                    mem_mb, mem_mb)
    cmd <- paste(asan, "bash", shQuote(file.path(root, "tools", "with-sanitizers.sh")), cmd)
  } else {
    cmd <- paste(sprintf("ulimit -v %d;", mem_mb * 1024L), cmd)
  }
  cmd <- sprintf("cd %s && bash %s %s %d %d bash -c %s >%s 2>&1", shQuote(root),
                 shQuote(file.path(normalizePath(here), "watch.sh")), shQuote(progress),
                 as.integer(hang), as.integer(seconds), shQuote(cmd), shQuote(log))
  system(cmd)
}

entries <- if (nzchar(opts$entries)) strsplit(opts$entries, ",")[[1]] else names(ENTRIES)
unknown <- setdiff(entries, names(ENTRIES))
if (length(unknown)) stop("unknown entry point ", paste(unknown, collapse = ", "))

# A task runs cases from..to of one entry point, restarting after a death.
tasks <- list()
for (e in entries) if (cases > 0) {
  starts <- seq(1L, cases, by = batch)
  for (s in starts) tasks[[length(tasks) + 1]] <- list(entry = e, from = s, to = min(cases, s + batch - 1L))
}
if (opts$big == "1") {
  bc <- big_cases()
  for (k in seq_along(bc)) if (bc[[k]]$entry %in% entries)
    tasks[[length(tasks) + 1]] <- list(entry = bc[[k]]$entry, big = k, name = bc[[k]]$name)
}

run_task <- function(t) {
  id <- paste0(t$entry, "-", if (is.null(t$big)) t$from else paste0("big", t$big))
  progress <- file.path(work, paste0(id, ".progress"))
  log <- file.path(work, paste0(id, ".log"))
  res <- list(entry = t$entry, cases = 0, counts = c(value = 0, error = 0, rfun = 0),
              busy = 0, slowest = 0, failures = list(), wall = 0, name = t$name)
  t0 <- proc.time()[["elapsed"]]
  from <- t$from
  repeat {
    result <- file.path(work, paste0(id, "-", from, ".rds"))
    unlink(c(progress, result))
    if (is.null(t$big)) {
      n <- t$to - from + 1L
      rc <- run_child(c(t$entry, opts$seed, from, t$to, out, progress, result, opts$limit),
                      120 + n * as.numeric(opts$limit), as.integer(opts$mem), log,
                      progress, max(30, 4 * as.numeric(opts$limit)))
    } else {
      rc <- run_child(c("--big", t$big, out, progress, result, opts[["big-limit"]]),
                      3 * as.numeric(opts[["big-limit"]]) + 120, as.integer(opts[["big-mem"]]), log,
                      progress, 3 * as.numeric(opts[["big-limit"]]))
    }
    if (file.exists(result)) {
      r <- readRDS(result)
      res$cases <- res$cases + r$cases
      res$counts <- res$counts + r$counts
      res$busy <- res$busy + r$busy
      res$slowest <- max(res$slowest, r$slowest)
      res$failures <- c(res$failures, r$failures)
      break
    }
    # The child died or was killed: the progress file names the case.
    k <- suppressWarnings(as.integer(readLines(progress, warn = FALSE)[1]))
    tail <- paste(tail(readLines(log, warn = FALSE), 30), collapse = "\n")
    keep <- file.path(out, if (is.null(t$big)) sprintf("%s-death-%s.log", t$entry, if (is.na(k)) "start" else k)
                           else sprintf("big-%02d-death.log", t$big))
    file.copy(log, keep, overwrite = TRUE)

    how <- if (rc == 124) "hung (killed)" else sprintf("process died (status %d)", rc)
    if (is.na(k)) {
      res$failures <- c(res$failures, list(list(index = NA, problem = paste(how, "before the first case"), file = keep)))
      break
    }
    if (is.null(t$big)) {
      run_child(c("--dump", t$entry, opts$seed, k, out), 300, as.integer(opts[["big-mem"]]), file.path(work, "dump.log"))
    } else {
      run_child(c("--dump", "big", 0, t$big, out), 300, as.integer(opts[["big-mem"]]), file.path(work, "dump.log"))
    }
    res$cases <- res$cases + (k - from + 1L)
    res$failures <- c(res$failures, list(list(index = k, problem = how, file = keep,
                                              stderr = tail)))
    if (!is.null(t$big) || k >= t$to) break
    from <- k + 1L
  }
  res$wall <- proc.time()[["elapsed"]] - t0
  res
}

t_start <- proc.time()[["elapsed"]]
# Large cases first (they are few and long), one at a time beside the others.
order_tasks <- order(vapply(tasks, function(t) is.null(t$big), TRUE))
results <- parallel::mclapply(tasks[order_tasks], run_task, mc.cores = jobs,
                              mc.preschedule = FALSE)
wall <- proc.time()[["elapsed"]] - t_start
bad <- vapply(results, function(r) inherits(r, "try-error"), TRUE)
if (any(bad)) stop("a task of the campaign failed: ", paste(unlist(results[bad]), collapse = "; "))

cat(sprintf("\nfuzz campaign: seed %s, library %s%s\n", opts$seed, basename(lib),
            if (sanitized) " (ASan+UBSan)" else ""))
cat(if (corpus_size) sprintf("corpus: %d records in %s\n", corpus_size, corpus)
    else sprintf("corpus: no records (%s), one built-in record in their place\n",
                 if (nzchar(corpus)) corpus else "no project root found"))
cat(sprintf("%-22s %8s %8s %8s %7s %6s %9s %8s\n", "entry point", "cases", "values",
            "errors", "R fun", "fails", "seconds", "slowest"))
total <- c(cases = 0, fails = 0)
for (e in entries) {
  rs <- Filter(function(r) r$entry == e && is.null(r$name), results)
  if (!length(rs)) next
  n <- sum(vapply(rs, `[[`, 0, "cases"))
  cnt <- Reduce(`+`, lapply(rs, `[[`, "counts"))
  f <- sum(vapply(rs, function(r) length(r$failures), 0))
  total <- total + c(n, f)
  cat(sprintf("%-22s %8d %8d %8d %7d %6d %9.1f %8.2f\n", e, as.integer(n), as.integer(cnt[["value"]]),
              as.integer(cnt[["error"]]), as.integer(cnt[["rfun"]]), as.integer(f),
              sum(vapply(rs, `[[`, 0, "wall")), max(vapply(rs, `[[`, 0, "slowest"))))
}
bigs <- Filter(function(r) !is.null(r$name), results)
if (length(bigs)) {
  cat("\nlarge cases:\n")
  for (r in bigs) {
    total <- total + c(1, length(r$failures))
    cat(sprintf("  %-42s %6.2f s  %s\n", r$name, r$slowest,
                if (length(r$failures)) "FAILED" else "ok"))
  }
}
fails <- unlist(lapply(results, function(r) lapply(r$failures, function(f)
  sprintf("%s %s: %s [%s]", r$entry, if (is.null(r$name)) paste("case", f$index) else paste0("large case \"", r$name, "\""),
          f$problem, basename(f$file)))))
if (length(fails)) {
  cat("\nfailures (inputs saved in ", out, "):\n", sep = "")
  cat(paste0("  ", head(fails, 200)), sep = "\n")
  for (r in results) for (f in r$failures) if (!is.null(f$stderr)) {
    cat("\n--- ", r$entry, " case ", f$index, " (end of its output):\n", f$stderr, "\n", sep = "")
    break
  }
}
cat(sprintf("\n%d cases, %d failures, %.0f s wall clock\n",
            as.integer(total[["cases"]]), as.integer(total[["fails"]]), wall))
counts <- Sys.getenv("ISHIKOR_TEST_COUNTS")
if (nzchar(counts)) cat(as.integer(total[["cases"]] - total[["fails"]]), as.integer(total[["fails"]]),
                        0L, "\n", file = counts, append = TRUE)
unlink(work, recursive = TRUE)
quit(status = if (total[["fails"]] > 0) 1 else 0)
