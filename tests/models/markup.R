# The markup of a node, as position() gives it, from the properties of a
# game: one row per point (rectangles expanded), in record order, with the
# columns x, y (from 1; NA for a value that is no point), type (the property
# id), label (the text of LB, else NA) and value (as written). Upper-case
# letters stand for the lines 27 to 52. An empty DD clears the dimmed points
# and gives no row.
model_markup_ids <- c("LB", "TR", "SQ", "CR", "MA", "SL", "DD")

model_markup <- function(properties, node) {
  rows <- which(properties$node == node & properties$id %in% model_markup_ids)
  id <- properties$id[rows]
  value <- properties$value[rows]
  keep <- !(id == "DD" & value == "")
  id <- id[keep]
  value <- value[keep]
  lb <- id == "LB"
  where <- value
  where[lb] <- sub(":.*$", "", value[lb])
  label <- rep(NA_character_, length(value))
  label[lb] <- substring(value[lb], nchar(where[lb], "bytes") + 2L)
  ok <- grepl("^[a-zA-Z]{2}(:[a-zA-Z]{2})?$", where) &
    !(lb & (nchar(where, "bytes") != 2L | !grepl(":", value, fixed = TRUE)))
  points <- model_markup_points(where[ok])
  from <- c(which(ok)[points$index], which(!ok))
  lines <- function(v) c(v, rep(NA_integer_, sum(!ok)))
  out <- data.frame(x = lines(points$x), y = lines(points$y), type = id[from],
                    label = label[from], value = value[from],
                    stringsAsFactors = FALSE)
  out <- out[order(from, seq_along(from)), , drop = FALSE]
  rownames(out) <- NULL
  out
}

# The points of point and rectangle expressions (x, y, index), a rectangle
# by column, then row, over the lines of its corners.
model_markup_points <- function(where) {
  line <- function(k) match(substr(where, k, k), c(letters, LETTERS))
  rect <- nchar(where, "bytes") == 5L
  x0 <- line(1L)
  y0 <- line(2L)
  x1 <- ifelse(rect, line(4L), x0)
  y1 <- ifelse(rect, line(5L), y0)
  nx <- abs(x1 - x0) + 1L
  ny <- abs(y1 - y0) + 1L
  id <- rep.int(seq_along(where), nx * ny)
  k <- sequence(nx * ny) - 1L
  data.frame(x = pmin(x0, x1)[id] + k %/% ny[id], y = pmin(y0, y1)[id] + k %% ny[id],
             index = id)
}
