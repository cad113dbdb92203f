# Makes the bundled record inst/extdata/gnugo-selfplay.sgf: GNU Go playing
# itself over GTP on a 9x9 board with three handicap stones (setup stones
# AB), and one variation where the player at move `branch_at` tries GNU
# Go's second choice and the game goes on for a few moves.
#
# Usage (from the repository root): Rscript tools/make-demo-record.R
# Needs /usr/games/gnugo (Debian package gnugo). GNU Go is run with a fixed
# random seed, so the record is the same on every run.

gnugo <- if (nzchar(Sys.which("gnugo"))) Sys.which("gnugo") else "/usr/games/gnugo"
if (!file.exists(gnugo)) stop("GNU Go is needed: apt-get install gnugo")
size <- 9L
handicap <- 3L
komi <- "0.5"
max_moves <- 120L
branch_at <- 12L     # the move of the main line that the variation replaces
variation_moves <- 8L
out <- file.path("inst", "extdata", "gnugo-selfplay.sgf")

# Runs GTP commands in one GNU Go process; returns the answer of each
# command (the text after "=id"), failing on any "?" answer.
gtp <- function(commands) {
  input <- tempfile(fileext = ".gtp")
  on.exit(unlink(input))
  writeLines(c(sprintf("%d %s", seq_along(commands), commands), "quit"), input)
  lines <- system2(gnugo, c("--mode", "gtp", "--seed", "1", "--level", "3"),
                   stdin = input, stdout = TRUE)
  lines <- grep("^[=?][0-9]+", lines, value = TRUE)
  failed <- grep("^\\?", lines, value = TRUE)
  if (length(failed)) stop("GNU Go: ", failed[1L])
  trimws(sub("^=[0-9]+ ?", "", lines))
}

columns <- setdiff(LETTERS, "I")
# A GTP vertex ("C7", "PASS") as an SGF point ("cc", "" for a pass).
to_sgf <- function(vertex) {
  vertex <- toupper(vertex)
  x <- match(substr(vertex, 1L, 1L), columns)
  y <- size + 1L - suppressWarnings(as.integer(substring(vertex, 2L)))
  ifelse(vertex == "PASS", "", paste0(letters[x], letters[y]))
}
color_of <- function(k) if (k %% 2L == 1L) "white" else "black"

setup <- c(sprintf("boardsize %d", size), "clear_board",
           sprintf("komi %s", komi), sprintf("fixed_handicap %d", handicap))

# The main line: white moves first after the handicap.
genmoves <- vapply(seq_len(max_moves), function(k) {
  paste("genmove", color_of(k))
}, "")
commands <- c(setup, genmoves[seq_len(branch_at)], "top_moves",
              genmoves[-seq_len(branch_at)], "captures black", "captures white",
              "final_score")
answers <- gtp(commands)
stones <- strsplit(answers[length(setup)], " ")[[1L]]
moves <- answers[length(setup) + c(seq_len(branch_at),
                                   branch_at + 1L + seq_len(max_moves - branch_at))]
candidates <- strsplit(answers[length(setup) + branch_at + 1L], " +")[[1L]]
captures <- as.integer(answers[length(answers) - c(2L, 1L)])
score <- answers[length(answers)]
# The game ends at the second pass in a row (or a resignation).
moves <- toupper(moves)
stop_at <- which(moves == "RESIGN" | (moves == "PASS" &
                                        c("", moves[-length(moves)]) == "PASS"))
if (length(stop_at)) moves <- moves[seq_len(stop_at[1L] - (moves[stop_at[1L]] == "RESIGN"))]
if (sum(captures) == 0L) stop("no capture in the game; change the seed or level")

# The variation: the second candidate of white at move `branch_at`.
alternative <- candidates[seq(1L, length(candidates), by = 2L)][2L]
if (is.na(alternative) || toupper(alternative) == moves[branch_at]) {
  stop("GNU Go offered no second candidate at move ", branch_at)
}
replayed <- sprintf("play %s %s", vapply(seq_len(branch_at - 1L), color_of, ""),
                    moves[seq_len(branch_at - 1L)])
more <- vapply(branch_at + seq_len(variation_moves), function(k) {
  paste("genmove", color_of(k))
}, "")
answers <- gtp(c(setup, replayed, paste("play", color_of(branch_at), alternative),
                 more))
variation <- c(toupper(alternative),
               toupper(answers[length(answers) - rev(seq_len(variation_moves)) + 1L]))

node <- function(k, vertex) {
  sprintf(";%s[%s]", if (color_of(k) == "white") "W" else "B", to_sgf(vertex))
}
main <- vapply(seq_along(moves), function(k) node(k, moves[k]), "")
alt <- vapply(seq_along(variation), function(j) node(branch_at + j - 1L, variation[j]), "")
version <- gtp("version")
root <- paste0(
  "(;GM[1]FF[4]CA[UTF-8]AP[ishikor make-demo-record]SZ[", size, "]",
  "\nPB[GNU Go ", version, "]PW[GNU Go ", version, "]HA[", handicap,
  "]KM[", komi, "]RE[", score, "]",
  "\nGC[GNU Go ", version, " playing itself over GTP at level 3 (seed 1); ",
  "the variation at move ", branch_at, " is ", color_of(branch_at),
  "'s second choice.]",
  "\nAB", paste0("[", to_sgf(stones), "]", collapse = ""), "PL[W]\n")
wrap <- function(nodes) {
  paste(vapply(split(nodes, (seq_along(nodes) - 1L) %/% 10L), paste, "",
               collapse = ""), collapse = "\n")
}
sgf <- paste0(root, wrap(main[seq_len(branch_at - 1L)]), "\n(",
              wrap(main[-seq_len(branch_at - 1L)]), ")\n(",
              wrap(alt), "))\n")
writeLines(sgf, out, sep = "")
cat(sprintf("wrote %s: %d moves, captures %d by black and %d by white, %s\n",
            out, length(moves), captures[1L], captures[2L], score))
