# One child process of the memory figure.
#
#   /usr/bin/time -v Rscript bench/mem.R FILE baseline|tree
#
# Every mode loads ishikor and reads the text; "tree" then builds its node
# tree and keeps it, "read" also makes every string of "data" into an R
# string. The difference to the peak resident size of "baseline" is the
# memory the node tree costs above R's baseline.
suppressPackageStartupMessages(library(ishikor))
args <- commandArgs(trailingOnly = TRUE)
text <- readChar(args[[1]], file.size(args[[1]]), useBytes = TRUE)
invisible(gc(verbose = FALSE))
if (args[[2]] %in% c("tree", "read")) {
  tree <- make_sgftree(text, TRUE)
  stopifnot(length(tree$data) > 0)
  if (identical(args[[2]], "read")) stopifnot(sum(nchar(tree$data, type = "bytes")) > 0)
}
invisible(gc(verbose = FALSE))
