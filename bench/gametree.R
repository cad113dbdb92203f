# Times the game-tree entry points on trees of 10^4, 10^5 and 10^6 nodes of
# three shapes and prints nanoseconds per node (best of a few runs, the
# conversion of arguments and results included). Flat figures across sizes
# mean linear growth.
#
# Usage: R_LIBS=.lib Rscript bench/gametree.R
suppressPackageStartupMessages(library(ishikor))

call <- function(name, ...) .Call(paste0("ishikor_", name), ..., PACKAGE = "ishikor")

# Parent vectors (R numbering) of the three shapes.
shapes <- list(
  chain = function(n) 0:(n - 1L),
  # each node hangs below a uniformly chosen earlier node
  random = function(n) c(0L, as.integer(floor(runif(n - 1L) * seq_len(n - 1L))) + 1L),
  # every node has 16 children, level by level
  bushy = function(n) c(0L, (seq_len(n - 1L) - 1L) %/% 16L + 1L)
)

# Each run makes about 10^6 node visits (several calls on small trees), so
# the clock's resolution does not matter.
best_ns_per_node <- function(n, f, reps = 5L) {
  inner <- max(1L, 1e6L %/% n)
  t <- vapply(seq_len(reps), function(i) {
    gc(FALSE)
    unname(system.time(for (j in seq_len(inner)) f())["elapsed"])
  }, 0)
  min(t) / (n * inner) * 1e9
}

set.seed(1)
rows <- list()
for (shape in names(shapes)) {
  for (n in c(1e4L, 1e5L, 1e6L)) {
    parent <- shapes[[shape]](n)
    children <- call("parent_to_childrenC", parent)
    deepest <- which.max(call("get_movenumber", rep(TRUE, n), children, TRUE))
    ismove <- rep(TRUE, n)
    timings <- c(
      validate_children = best_ns_per_node(n, function() call("validate_children", children)),
      children_to_parentC = best_ns_per_node(n, function() call("children_to_parentC", children)),
      parent_to_childrenC = best_ns_per_node(n, function() call("parent_to_childrenC", parent)),
      get_branchpath = best_ns_per_node(n, function() call("get_branchpath", parent, deepest, TRUE)),
      get_movenumber = best_ns_per_node(n, function() call("get_movenumber", ismove, children, TRUE)),
      tree_compressor = best_ns_per_node(n, function() call("tree_compressor", children, TRUE))
    )
    rows[[length(rows) + 1L]] <- data.frame(shape = shape, nodes = n,
      depth = length(call("get_branchpath", parent, deepest, TRUE)),
      t(round(timings, 1)), check.names = FALSE)
  }
}
out <- do.call(rbind, rows)
cat("ns per node (entry point through .Call, best run)\n")
print(out, row.names = FALSE)
for (shape in names(shapes)) {
  s <- out[out$shape == shape, -(1:3)]
  cat(sprintf("%-6s ratio 10^6 / 10^4: %s\n", shape,
              paste(sprintf("%s %.2f", names(s), unlist(s[3, ]) / unlist(s[1, ])),
                    collapse = ", ")))
}
