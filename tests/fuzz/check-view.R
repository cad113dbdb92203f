# The viewer's data (view_data): never an error, always one JSON text that
# parses, names no script end, and whose arrays agree with each other: a
# parent and a stretch of board changes per node, points on the board,
# values 0 to 2, markup on the board, and the tree of the game when the
# object was one. A broken tree is mended (view/ RepairTree): the parents
# then form a tree the root reaches whole.
OUTCOME_CHECKS$view_data <- function(args, outcome) {
  if (!is.null(outcome$error)) return(paste("an error:", conditionMessage(outcome$error)))
  v <- outcome$value
  if (!is.list(v) || !is.character(v$json) || length(v$json) != 1) return("no JSON text")
  if (!validUTF8(v$json)) return("the JSON text is not UTF-8")
  if (grepl("[<>]", v$json)) return("the JSON text holds < or >")
  d <- tryCatch(jsonlite::fromJSON(v$json, simplifyVector = TRUE), error = function(e) NULL)
  if (is.null(d)) return("the JSON text does not parse")
  int <- function(x) if (is.list(x) && !length(x)) integer() else x
  n <- length(d$parent)
  first <- int(d$change_first)
  cells <- d$size^2
  if (n < 1) return("no node")
  if (length(first) != n + 1 || first[1] != 0 || any(diff(first) < 0) ||
      first[n + 1] != length(int(d$change_point))) return("change_first does not fit the changes")
  if (any(int(d$change_point) < 0 | int(d$change_point) >= cells)) return("a change off the board")
  if (any(!int(d$change_value) %in% 0:2)) return("a change to a value that is no stone")
  if (any(int(d$mark_point) < 0 | int(d$mark_point) >= cells)) return("a mark off the board")
  lengths <- lengths(d[c("captured_black", "captured_white", "move_point", "move_color", "move_number")])
  if (any(lengths != n)) return("per-node arrays of other lengths than the nodes")
  p <- as.integer(d$parent)
  if (p[1] != -1 || any(p[-1] < 0 | p[-1] >= n)) return("a parent that is no node")
  # The root reaches every node when each node's far ancestor is the root:
  # ancestors by doubling (the root its own parent), log2(n) rounds, so that
  # a chain of a million nodes takes twenty, not a million.
  up <- c(1L, p[-1] + 1L)
  for (i in seq_len(ceiling(log2(n)) + 1L)) up <- up[up]
  if (any(up != 1L)) return("nodes the root does not reach")
  game <- args[[1]]
  faults <- as.character(unlist(d$fault_message))
  cannot <- any(startsWith(faults, "the game cannot be shown") |
                   startsWith(faults, "the game's tree is broken"))
  if (!cannot && !identical(as.integer(d$parent) + 1L,
                            c(0L, as.integer(game$parent[-1])))) return("parents differ from the game's")
  NULL
}
