# Peak resident memory of parsing a 50 MB record as a node tree, above the
# baseline of an R process that holds the same text, measured with
# /usr/bin/time -v in child processes.
#   Rscript tests/fuzz/memory.R [--lib=.lib] [--mb=50] [--kind=corpus|moves]
# corpus: the corpus games as variations of one record; moves: one line of
# bare moves (;B[pd];W[dp]...), the densest in nodes a record gets.
opts <- list(lib = ".lib", mb = "50", kind = "corpus")
for (a in commandArgs(trailingOnly = TRUE)) {
  kv <- regmatches(a, regexec("^--([a-z]+)=(.*)$", a))[[1]]
  opts[[kv[2]]] <- kv[3]
}
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)[1]))
root <- normalizePath(file.path(here, "..", ".."))
lib <- normalizePath(if (grepl("^/", opts$lib)) opts$lib else file.path(root, opts$lib))
if (!file.exists("/usr/bin/time")) stop("/usr/bin/time is missing (apt-get install time)")
mb <- as.numeric(opts$mb)

# One game tree whose root holds the corpus games, as variations, over and
# over until the text is large enough: real node texts, real nesting.
source(file.path(here, "..", "models", "corpus.R"))
files <- list_corpus(here)
if (opts$kind == "corpus" && !length(files)) stop("no corpus records in ", find_corpus(here))
games <- vapply(files, function(f) readChar(f, file.size(f), useBytes = TRUE), "")
games <- games[startsWith(games, "(")]
inner <- sub("\\)\\s*$", ")", games)
need <- mb * 2^20
reps <- ceiling(need / sum(nchar(inner, type = "bytes")))
text <- if (opts$kind == "moves") {
  pts <- paste0(letters[1:19], rep(letters[1:19], each = 19))
  moves <- paste0(c(";B[", ";W["), sample(pts, 2e4, replace = TRUE), "]")
  paste0("(;GM[1]FF[4]SZ[19]", strrep(paste(moves, collapse = ""), ceiling(need / 1.2e5)), ")")
} else paste0("(;GM[1]FF[4]SZ[19]", paste(rep(inner, reps), collapse = "\n"), ")")
record <- tempfile(fileext = ".sgf")
writeBin(charToRaw(text), record)
size <- file.size(record)
rm(text); invisible(gc())

peak <- function(parse) {
  code <- sprintf(paste(
    "suppressPackageStartupMessages(library(ishikor))",
    "text <- readChar('%s', %.0f, useBytes = TRUE)",
    "invisible(gc())",
    "if (%s) { tree <- .Call('ishikor_make_sgftree', text, TRUE, PACKAGE = 'ishikor');",
    "  cat('nodes:', length(tree$data), '\\n') }", sep = "\n"),
    record, size, if (parse) "TRUE" else "FALSE")
  script <- tempfile(fileext = ".R")
  writeLines(code, script)
  out <- system2("/usr/bin/time", c("-v", "Rscript", script), stdout = TRUE, stderr = TRUE,
                 env = paste0("R_LIBS=", lib))
  kb <- as.numeric(sub(".*: ", "", grep("Maximum resident set size", out, value = TRUE)))
  list(kb = kb, nodes = grep("^nodes:", out, value = TRUE))
}

base <- peak(FALSE)
parsed <- peak(TRUE)
extra <- (parsed$kb - base$kb) * 1024
cat(sprintf("record: %.1f MB (%s)\n", size / 2^20, sub("nodes: ", "", paste(parsed$nodes, "nodes"))))
cat(sprintf("peak RSS: baseline %.0f MB, parsing %.0f MB, above baseline %.0f MB = %.2f x the text\n",
            base$kb / 1024, parsed$kb / 1024, extra / 2^20, extra / size))
unlink(record)
