# The markup of a node: labels (LB), marks (TR, SQ, CR, MA), selected (SL)
# and dimmed (DD) points, as the rows of a data frame.

# The markup of a node no position has: no row.
no_markup <- function() {
  new_frame(list(x = integer(), y = integer(), type = character(),
                 label = character(), value = character()))
}

# The markup of a position that can be drawn; the rest is named in one
# warning.
shown_markup <- function(p) {
  marks <- p$markup
  if (is.null(marks)) marks <- no_markup()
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
