# Where the corpus of real game records is, by one rule for the test suite,
# the fuzz harness and the benchmarks: the folder named by the environment
# variable ISHIKOR_CORPUS when it is set, otherwise shared/corpus/sgf beside
# the project's root (../shared/corpus/sgf seen from the root). The root is
# the first folder at or above `from` whose DESCRIPTION says
# "Package: ishikor". A relative ISHIKOR_CORPUS is taken from the working
# directory of the lookup (tests/run.R and tests/fuzz/fuzz.R make it
# absolute where they start). This file defines functions only and may be
# sourced from anywhere.

# The project's root above `from`, or NULL when there is none.
project_root <- function(from) {
  dir <- normalizePath(from, mustWork = FALSE)
  repeat {
    desc <- file.path(dir, "DESCRIPTION")
    if (file.exists(desc)) {
      name <- tryCatch(read.dcf(desc, fields = "Package")[1, 1], error = function(e) NA)
      if (identical(unname(name), "ishikor")) return(dir)
    }
    up <- dirname(dir)
    if (identical(up, dir)) return(NULL)
    dir <- up
  }
}

# The corpus folder by the rule above, whether it exists or not ("" when
# the variable is unset and no root is found above `from`).
find_corpus <- function(from) {
  dir <- Sys.getenv("ISHIKOR_CORPUS")
  if (!nzchar(dir)) {
    root <- project_root(from)
    if (is.null(root)) return("")
    dir <- file.path(dirname(root), "shared", "corpus", "sgf")
  }
  normalizePath(dir, mustWork = FALSE)
}

# The records of the corpus (.sgf files, any case of the ending, at any depth), sorted; none when the
# folder is absent.
list_corpus <- function(from) {
  dir <- find_corpus(from)
  if (!nzchar(dir) || !dir.exists(dir)) return(character(0))
  sort(list.files(dir, pattern = "\\.[sS][gG][fF]$", recursive = TRUE, full.names = TRUE))
}
