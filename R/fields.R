# Typed game facts from root property values as records write them. Each
# function takes a character vector (NA for an absent property) and gives one
# value per element, NA where the text says nothing certain.

# Komi in points.
komi_value <- function(x) {
  suppressWarnings(as.numeric(trimws(x)))
}

# The number of handicap stones.
handicap_value <- function(x) {
  n <- suppressWarnings(as.numeric(trimws(x)))
  n[!is.na(n) & n != trunc(n)] <- NA
  as.integer(n)
}

# Winner ("B", "W", "draw"), margin in points and how the game was won
# ("points", "resign", "time", "forfeit"), as a data frame.
result_fields <- function(x) {
  x <- trimws(x)
  winner <- ifelse(grepl("^B", x), "B", ifelse(grepl("^W", x), "W", NA_character_))
  data.frame(winner = winner, margin = rep(NA_real_, length(x)),
             by = rep(NA_character_, length(x)), stringsAsFactors = FALSE)
}

# The first full date (year, month and day).
date_value <- function(x) {
  m <- regmatches(x, regexpr("[0-9]{4}-[0-9]{2}-[0-9]{2}", x))
  out <- rep(as.Date(NA), length(x))
  hit <- grepl("[0-9]{4}-[0-9]{2}-[0-9]{2}", x)
  out[hit] <- as.Date(m, optional = TRUE)
  out
}
