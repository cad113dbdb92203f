# The main job: read a bundled record and show what ishikor makes of it.
suppressPackageStartupMessages(library(ishikor))
path <- system.file("extdata", "tiny.sgf", package = "ishikor")
sgf <- readChar(path, file.size(path), useBytes = TRUE)
cat("record:", path, "\n", sgf, "\n", sep = "")
# Points and rectangles of the setup and move properties, as coordinates.
values <- regmatches(sgf, gregexpr("(?<=\\[)[a-s]{2}(:[a-s]{2})?(?=\\])", sgf, perl = TRUE))[[1]]
print(expand_rectangle(values))
