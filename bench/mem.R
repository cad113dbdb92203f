# One child process of the memory figure.
#
#   /usr/bin/time -v Rscript bench/mem.R FILE baseline|tree
#
# Both modes load ishikor and read the text; "tree" then builds its node tree
# and keeps it. The difference of the two peak resident sizes is the memory
# the node tree costs above R's baseline.
suppressPackageStartupMessages(library(ishikor))
args <- commandArgs(trailingOnly = TRUE)
text <- readChar(args[[1]], file.size(args[[1]]), useBytes = TRUE)
invisible(gc(verbose = FALSE))
if (identical(args[[2]], "tree")) {
  tree <- make_sgftree(text, TRUE)
  stopifnot(length(tree$data) > 0)
}
invisible(gc(verbose = FALSE))
