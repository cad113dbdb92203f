# The main job: from a bundled SGF record to a position, as text and as a
# picture. The record is a game of GNU Go against itself (made by
# tools/make-demo-record.R) with handicap stones, captures and a variation.
suppressPackageStartupMessages(library(ishikor))

path <- system.file("extdata", "gnugo-selfplay.sgf", package = "ishikor")
game <- read_sgf(path)
print(game)

final <- position(game)
cat("\nFinal position of the main line:\n")
print(final)

# The position as a PNG. Without an X server the png device needs cairo.
out_dir <- Sys.getenv("ISHIKOR_DEMO_DIR", file.path(getwd(), "demo-output"))
dir.create(out_dir, showWarnings = FALSE, recursive = TRUE)
png_file <- file.path(out_dir, "final-position.png")
type <- if (capabilities("cairo")) "cairo" else if (capabilities("png")) "Xlib"
if (is.null(type)) {
  cat("\nno PNG device on this machine (neither cairo nor X11); no picture written\n")
} else {
  grDevices::png(png_file, width = 720, height = 760, res = 110, type = type)
  plot(final, numbers = TRUE)
  grDevices::dev.off()
  cat("\nwrote the final position as a PNG to", normalizePath(png_file), "\n")
}
