# One child process of the memory figures.
#
#   /usr/bin/time -v Rscript bench/mem.R FILE baseline|tree|read|empty|read_sgf
#
# "baseline", "tree" and "read" load ishikor and read the text; "tree" then
# builds its node tree and keeps it, "read" also makes every string of
# "data" into an R string. The difference to the peak resident size of
# "baseline" is the memory the node tree costs above R's baseline.
# "empty" only loads ishikor; "read_sgf" then reads FILE with read_sgf() and
# keeps the game: its difference to "empty" is all that reading the file
# costs, the text included.
suppressPackageStartupMessages(library(ishikor))
args <- commandArgs(trailingOnly = TRUE)
if (args[[2]] %in% c("baseline", "tree", "read")) {
  text <- readChar(args[[1]], file.size(args[[1]]), useBytes = TRUE)
}
invisible(gc(verbose = FALSE))
if (args[[2]] %in% c("tree", "read")) {
  tree <- make_sgftree(text, TRUE)
  stopifnot(length(tree$data) > 0)
  if (identical(args[[2]], "read")) stopifnot(sum(nchar(tree$data, type = "bytes")) > 0)
}
if (identical(args[[2]], "read_sgf")) {
  game <- read_sgf(args[[1]])
  stopifnot(length(game$nodes) > 0)
}
invisible(gc(verbose = FALSE))
