# The markup of a node: labels (LB), marks (TR, SQ, CR, MA), selected (SL)
# and dimmed (DD) points, as the rows of a data frame.

markup_ids <- c("LB", "TR", "SQ", "CR", "MA", "SL", "DD")

# The markup of node `node` from the properties of a game: one row per
# point (rectangles expanded), in record order, with the columns x, y (from
# 1; NA for a value that is no point), type (the property id), label (the
# text of LB, else NA) and value (as written). Upper-case letters stand for
# the lines 27 to 52. An empty DD clears the dimmed points and gives no
# row.
node_markup <- function(properties, node) {
  rows <- which(properties$node == node & properties$id %in% markup_ids)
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
  points <- markup_points(where[ok])
  from <- c(which(ok)[points$index], which(!ok))
  lines <- function(v) c(v, rep(NA_integer_, sum(!ok)))
  out <- data.frame(x = lines(points$x), y = lines(points$y), type = id[from],
                    label = label[from], value = value[from],
                    stringsAsFactors = FALSE)
  out <- out[order(from, seq_along(from)), , drop = FALSE]
  rownames(out) <- NULL
  out
}

# The points of point and rectangle expressions (x, y, index as
# expand_rectangle gives them), upper-case letters standing for the lines
# 27 to 52. A rectangle whose corners mix the cases along a side is
# expanded here, as the letters are not in line order across the cases.
markup_points <- function(where) {
  line <- function(k) match(substr(where, k, k), c(letters, LETTERS))
  rect <- nchar(where, "bytes") == 5L
  mixed <- rect & ((line(1L) > 26L) != (line(4L) > 26L) |
                     (line(2L) > 26L) != (line(5L) > 26L))
  plain <- expand_rectangle(where[!mixed])
  plain$index <- which(!mixed)[plain$index]
  plain$x <- ifelse(plain$x < 1L, plain$x + 58L, plain$x)
  plain$y <- ifelse(plain$y < 1L, plain$y + 58L, plain$y)
  if (!any(mixed)) return(plain)
  at <- which(mixed)
  x0 <- pmin(line(1L), line(4L))[at]
  y0 <- pmin(line(2L), line(5L))[at]
  nx <- abs(line(1L) - line(4L))[at] + 1L
  ny <- abs(line(2L) - line(5L))[at] + 1L
  id <- rep.int(seq_along(at), nx * ny)
  k <- sequence(nx * ny) - 1L
  both <- rbind(plain, data.frame(x = x0[id] + k %/% ny[id], y = y0[id] + k %% ny[id],
                                  index = at[id]))
  both[order(both$index, both$x, both$y), , drop = FALSE]
}

# The markup of a position that can be drawn; the rest is named in one
# warning.
shown_markup <- function(p) {
  marks <- p$markup
  if (is.null(marks)) marks <- node_markup(data.frame(node = integer(),
    id = character(), value = character()), 0L)
  off <- is.na(marks$x) | marks$x > p$size | marks$y > p$size
  if (any(off)) {
    bad <- marks[off, , drop = FALSE]
    shown <- unique(paste0(bad$type, "[", display_text(bad$value, 20L), "]"))
    warn_ishikor(sprintf("node %d: %d %s off the board or not points left out: %s",
                         p$node, nrow(bad), if (nrow(bad) == 1L) "mark" else "marks",
                         paste(utils::head(shown, 5L), collapse = ", ")),
                 "ishikor_markup_warning")
  }
  marks[!off, , drop = FALSE]
}

# Draws marks on a plotted board: dark on empty points and white stones,
# white on black stones. Labels on empty points hide the grid under them.
draw_markup <- function(marks, board, size, unit, digit) {
  if (!nrow(marks)) return(invisible())
  x <- marks$x
  y <- size + 1 - marks$y
  on <- board[cbind(marks$y, marks$x)]
  ink <- ifelse(on == 1L, "white", "black")
  lwd <- max(1, min(3, 3 * unit))
  pick <- function(type) which(marks$type == type)
  dim <- pick("DD")
  if (length(dim)) {
    graphics::rect(x[dim] - 0.5, y[dim] - 0.5, x[dim] + 0.5, y[dim] + 0.5,
                   col = grDevices::adjustcolor("grey20", 0.6), border = NA)
  }
  sel <- pick("SL")
  if (length(sel)) {
    graphics::rect(x[sel] - 0.45, y[sel] - 0.45, x[sel] + 0.45, y[sel] + 0.45,
                   col = grDevices::adjustcolor("royalblue", 0.6), border = NA)
  }
  tr <- pick("TR")
  if (length(tr)) {
    corner <- c(pi / 2, pi / 2 + 2 * pi / 3, pi / 2 + 4 * pi / 3, NA)
    px <- as.vector(outer(0.3 * cos(corner), x[tr], "+"))
    py <- as.vector(outer(0.3 * sin(corner), y[tr], "+"))
    graphics::polygon(px, py, border = ink[tr], lwd = lwd)
  }
  sq <- pick("SQ")
  if (length(sq)) {
    graphics::rect(x[sq] - 0.22, y[sq] - 0.22, x[sq] + 0.22, y[sq] + 0.22,
                   border = ink[sq], lwd = lwd)
  }
  cr <- pick("CR")
  if (length(cr)) {
    graphics::symbols(x[cr], y[cr], circles = rep(0.25, length(cr)),
                      inches = FALSE, add = TRUE, fg = ink[cr], lwd = lwd)
  }
  ma <- pick("MA")
  if (length(ma)) {
    graphics::segments(x[ma] - 0.22, y[ma] - 0.22, x[ma] + 0.22, y[ma] + 0.22,
                       col = ink[ma], lwd = lwd)
    graphics::segments(x[ma] - 0.22, y[ma] + 0.22, x[ma] + 0.22, y[ma] - 0.22,
                       col = ink[ma], lwd = lwd)
  }
  lb <- pick("LB")
  if (length(lb)) {
    text <- display_text(marks$label[lb], 4L)
    text[is.na(text)] <- ""
    bare <- lb[on[lb] == 0L]
    if (length(bare)) {
      graphics::symbols(x[bare], y[bare], circles = rep(0.42, length(bare)),
                        inches = FALSE, add = TRUE, bg = "#DCB35C", fg = NA)
    }
    width <- max(graphics::strwidth(c(text, "0"), "inches", cex = 1))
    cex <- min(0.5 * unit / digit, 0.8 * unit / width)
    graphics::text(x[lb], y[lb], text, col = ink[lb], cex = cex)
  }
  invisible()
}
