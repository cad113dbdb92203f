# Typed game facts from root property values as records write them. Each
# function takes a character vector (NA for an absent property) and gives one
# value per element, NA where the text says nothing certain. The work is a
# few regular expressions over the whole vector, never a loop over elements:
# game_info() runs them over tables of millions of games.
#
# Komi, as game_info() documents it:
#
#   \code{komi} is read from \code{KM} in points. The value must be a plain
#   number (an optional sign, digits, \code{.} or \code{,} as the decimal
#   mark, white space around it; full-width digits count as digits). A whole
#   number of at least 100 in size that is a multiple of 25 is on the scale
#   of the Fox server, hundredths (\code{750} is 7.5, \code{375} is 3.75).
#   A value that then ends in .25 or .75 is in stones, as Chinese records
#   write komi, and is doubled to points (\code{3.75} is 7.5 points). The
#   result must be a multiple of 0.5 no larger than 50 in size; any other
#   value (\code{75}, \code{6.3}, \code{110}, \code{"7.5 points"}) gives
#   \code{NA}.

# Values as the parsers read them, in UTF-8: text marked as Latin-1 is
# converted, other text that is not valid UTF-8 says nothing certain and
# becomes NA; full-width forms (U+FF01 to U+FF5E: digits, signs, the decimal
# point, commas, slashes, colons, letters, as CJK records write them) and
# the ideographic space become ASCII; no white space around.
field_text <- function(x) {
  x <- utf8_text(x, NA_character_)
  trim_space(chartr(full_width, full_width_ascii, x))
}

# Text in UTF-8: Latin-1 text converted, every byte of other text that is
# not part of a UTF-8 character replaced by `bad` (or the whole string made
# NA when `bad` is NA).
utf8_text <- function(x, bad = "\ufffd") {
  x <- as.character(x)
  latin <- !is.na(x) & Encoding(x) == "latin1"
  x[latin] <- enc2utf8(x[latin])
  invalid <- !is.na(x) & !latin & !validUTF8(x)
  x[invalid] <- if (is.na(bad)) NA_character_ else
    iconv(x[invalid], "UTF-8", "UTF-8", sub = bad)
  Encoding(x) <- "UTF-8"
  x
}

# chartr() tables of the full-width forms and their ASCII. chartr() reads
# "a-b" as a range, so the hyphen stands last, where it is itself.
full_width <- intToUtf8(c(setdiff(0xFF01:0xFF5E, 0xFF0D), 0x3000, 0xFF0D))
full_width_ascii <- intToUtf8(c(setdiff(0x21:0x7E, 0x2D), 0x20, 0x2D))

# Text without white space around it, in time linear in its length (the
# trailing run is matched only where it begins, unlike trimws()).
trim_space <- function(x) {
  edge <- grepl("^[ \t\r\n]|[ \t\r\n]$", x, perl = TRUE)
  if (!any(edge)) return(x)
  t <- sub("^[ \t\r\n]+", "", x[edge], perl = TRUE)
  x[edge] <- sub("(?<=[^ \t\r\n])[ \t\r\n]+$", "", t, perl = TRUE)
  x
}

# A plain number: optional sign, digits, '.' or ',' as the decimal mark.
plain_number <- function(x) {
  ok <- grepl("^[+-]?([0-9]+([.,][0-9]*)?|[.,][0-9]+)$", x, perl = TRUE)
  out <- rep(NA_real_, length(x))
  out[ok] <- as.numeric(chartr(",", ".", x[ok]))
  out
}

# The first match of a Perl pattern in each string, as a list of the named
# groups' texts ("" where the string does not match or the group took no
# part), `hit`, whether the string matched, and `at`, where the match
# starts (NA without a match).
match_groups <- function(s, pattern) {
  m <- regexpr(pattern, s, perl = TRUE)
  start <- attr(m, "capture.start")
  len <- attr(m, "capture.length")
  hit <- !is.na(m) & m > 0L
  groups <- lapply(seq_len(ncol(start)), function(g) {
    v <- substring(s, start[, g], start[, g] + len[, g] - 1L)
    v[!hit] <- ""
    v
  })
  names(groups) <- colnames(start)
  groups$hit <- hit
  groups$at <- ifelse(hit, as.integer(m), NA_integer_)
  groups
}

# The values of `parse(unique(x))` for every element of `x`: tables of games
# repeat the same few spellings many times over. Every parser reads NA as
# saying nothing, so NA is never parsed: its elements take the NA of the
# parser's types.
each_unique <- function(x, parse) {
  u <- unique(x)
  u <- u[!is.na(u)]
  v <- parse(u)
  i <- match(x, u)
  if (!is.data.frame(v)) return(v[i])
  new_frame(lapply(v, `[`, i))
}

# Komi in points (the rule above).
komi_value <- function(x) each_unique(x, function(u) {
  k <- plain_number(field_text(u))
  fox <- !is.na(k) & abs(k) >= 100 & k %% 25 == 0
  k[fox] <- k[fox] / 100
  stones <- !is.na(k) & (abs(k) %% 1) %in% c(0.25, 0.75)
  k[stones] <- k[stones] * 2
  k[!is.na(k) & (abs(k) > 50 | (2 * k) %% 1 != 0)] <- NA_real_
  k
})

# The number of handicap stones: a whole number from 0 to 100.
handicap_value <- function(x) each_unique(x, function(u) {
  n <- plain_number(field_text(u))
  n[!is.na(n) & (n %% 1 != 0 | n < 0 | n > 100)] <- NA_real_
  as.integer(n)
})

# The first full date (year, month and day) written in a DT value: year
# first with '-', '/' or '.' between the parts (the same one twice), eight
# digits (20160309), 2016年3月9日 (also with 년 월 일), or an English month
# name with the day ("August 1, 2001", "1 August 2001"). Parts of a date
# ("2016-03") are passed over; when the first full date does not exist
# (2016-02-30) the value gives NA. Day-first numbers (09.03.2016) are
# ambiguous and are not read.
date_value <- function(x) each_unique(x, function(u) {
  s <- field_text(u)
  nd <- "(?![0-9])"
  month <- paste0("(?<m>jan(?:uary)?|feb(?:ruary)?|mar(?:ch)?|apr(?:il)?|may|",
                  "june?|july?|aug(?:ust)?|sep(?:t(?:ember)?)?|oct(?:ober)?|",
                  "nov(?:ember)?|dec(?:ember)?)\\.?(?![a-z])")
  day <- "(?<d>[0-9]{1,2})(?:st|nd|rd|th)?"
  patterns <- c(
    paste0("(?<![0-9])(?<y>[0-9]{4})(?<sep>[-/.])(?<m>[0-9]{1,2})\\k<sep>",
           "(?<d>[0-9]{1,2})", nd),
    paste0("(?<![0-9])(?<y>[0-9]{4})(?<m>[0-9]{2})(?<d>[0-9]{2})", nd),
    paste0("(?<![0-9])(?<y>[0-9]{4}) *[\u5e74\ub144] *(?<m>[0-9]{1,2}) *",
           "[\u6708\uc6d4] *(?<d>[0-9]{1,2})", nd),
    paste0("(?i)(?<![a-z])", month, " *", day, ",? +(?<y>[0-9]{4})", nd),
    paste0("(?i)(?<![0-9])", day, " +", month, ",? +(?<y>[0-9]{4})", nd))
  first <- rep(Inf, length(s))
  y <- m <- d <- rep("", length(s))
  for (p in patterns) {
    g <- match_groups(s, p)
    earlier <- g$hit & g$at < first
    first[earlier] <- g$at[earlier]
    y[earlier] <- g$y[earlier]
    m[earlier] <- g$m[earlier]
    d[earlier] <- g$d[earlier]
  }
  named <- match(tolower(substr(m, 1L, 3L)), tolower(month.abb))
  m <- ifelse(is.na(named), m, named)
  date <- as.Date(sprintf("%s-%s-%s", y, m, d), format = "%Y-%m-%d",
                  optional = TRUE)
  date[y == "0000"] <- NA
  date
})

# Winner ("B", "W", "draw"), margin in points and how the game was won
# ("points", "resign", "time", "forfeit"), as a data frame. Read are the
# SGF forms (B+R, W+3.5, B+T, W+F, B+, 0, Draw) with spelling variants and
# English words ("Black wins by 3.5", "White resigns"), and the Chinese,
# Japanese and Korean forms (黑中盘胜, 白胜3.5目, 黑胜1/4子, 白3目半勝ち,
# 흑 불계승, 백 3.5집승, 持碁, 무승부). Stones (子) count two points each.
# A text read only in part gives NA for the parts it does not make certain.
result_fields <- function(x) each_unique(x, function(u) {
  s <- field_text(u)
  n <- length(s)
  winner <- rep(NA_character_, n)
  by <- rep(NA_character_, n)
  margin <- rep(NA_real_, n)

  draw <- grepl(paste0(
    "^(?i)(?:[+-]?0(?:[.,]0*)?|draw|drawn|jigo|d|tie|\u548c|\u548c\u68cb|",
    "\u548c\u5c40|\u5e73\u5c40|\u6301\u7881|\u30b8\u30b4|",
    "\u5f15\u304d\u5206\u3051|\ubb34\uc2b9\ubd80)[.!\u3002\uff01]?$"),
    s, perl = TRUE)
  winner[draw] <- "draw"

  # B+R, W+3.5, Black wins by time, White resigns.
  w <- match_groups(s, paste0(
    "^(?i)(?<col>b|w|black|white)(?: *(?<verb>\\+|wins?|won|resign(?:s|ed)?|",
    "forfeit(?:s|ed)?|loses?|lost) *(?:(?:by|on) +)?(?<rest>.*))? *[.!]?$"))
  # A margin below zero contradicts the winner: nothing is certain.
  w$hit <- w$hit & !draw & !grepl("^-", w$rest)
  col <- toupper(substr(w$col, 1L, 1L))
  verb <- tolower(w$verb)
  rest <- trim_space(sub("[.!]$", "", tolower(w$rest)))
  lost <- grepl("^(?:resign|forfeit|lose|lost)", verb)
  winner[w$hit] <- ifelse(lost, other_colour[col], col)[w$hit]
  how <- ifelse(grepl("^resign", verb), "resign",
         ifelse(grepl("^forfeit", verb), "forfeit", result_how(rest)))
  by[w$hit] <- how[w$hit]
  points <- w$hit & how %in% "points"
  margin[points] <- as.numeric(chartr(",", ".", sub(" *[a-z]+$", "",
                                                    rest[points])))

  # Chinese, Japanese and Korean forms, only for text that is not ASCII and
  # short, as these forms are (which also bounds the work of their pattern).
  todo <- !draw & !w$hit & grepl("[^ -~]", s, perl = TRUE) & nchar(s) <= 40L
  if (any(todo)) {
    cjk <- cjk_result(s[todo])
    winner[todo] <- cjk$winner
    by[todo] <- cjk$by
    margin[todo] <- cjk$margin
  }

  new_frame(list(winner = winner, margin = margin, by = by))
})

# How a game was won, from the lower-case text after "B+" (NA when it does
# not say: "", "illegal").
result_how <- function(rest) {
  how <- rep(NA_character_, length(rest))
  how[grepl("^(?:r|res|resign(?:s|ed|ation)?)$", rest, perl = TRUE)] <- "resign"
  how[grepl("^(?:t|time(?: ?(?:over|out|up|loss))?)$", rest, perl = TRUE)] <- "time"
  how[grepl("^(?:f|forfeit(?:ed|ure)?)$", rest, perl = TRUE)] <- "forfeit"
  how[grepl("^(?:[0-9]+(?:[.,][0-9]*)?|[.,][0-9]+)(?: *(?:points?|pts?|moku))?$",
            rest, perl = TRUE)] <- "points"
  how
}

other_colour <- c(B = "W", W = "B")

# How CJK results say the game ended: the word, longest first where one
# begins another, and the way.
cjk_how <- list(
  word = c("\u4e2d\u76d8", "\u4e2d\u76e4", "\u4e2d\u62bc\u3057",   # 中盘 中盤 中押し
           "\u4e2d\u62bc", "\ubd88\uacc4",                       # 中押 불계
           "\u8d85\u65f6", "\u8d85\u6642", "\u6642\u9593\u5207\u308c",   # 超时 超時 時間切れ
           "\u6642\u9593\u5207", "\uc2dc\uac04",                  # 時間切 시간
           "\u4e0d\u6218", "\u4e0d\u6230", "\u4e0d\u6226",         # 不战 不戰 不戦
           "\u5f03\u6743", "\u68c4\u6b0a", "\u68c4\u6a29",         # 弃权 棄權 棄権
           "\uae30\uad8c"),                                    # 기권
  way = rep(c("resign", "time", "forfeit"), c(5L, 5L, 7L)))

# Results in Chinese, Japanese and Korean: a colour, then how, an amount and
# win or lose in the orders the three languages use.
cjk_result <- function(s) {
  # Numerals in characters (三目半, 十二目, 四分之一子) as digits.
  s <- cjk_numerals(s)
  s <- gsub("([0-9]+) *\u5206\u4e4b *([0-9]+)", "\\2/\\1", s, perl = TRUE)

  amount <- "[0-9./ \u53c8\u534a\ubc18\u76ee\u5b50\uc9d1\u70b9\u9ede]*?"
  g <- match_groups(s, paste0(
    "^(?<col>[\u9ed1\u9ed2\ud751\u767d\ubc31])?",
    "(?:\u65b9|\u68cb|\u756a)? *",
    "(?<how>", paste(cjk_how$word, collapse = "|"), ")?",
    " *(?<a1>", amount, ") *",
    "(?<res>\u80dc|\u52dd\u3061?|\u52dd\u5229|\uc2b9|\u8d1f|\u8ca0\u3051?|\ud328)?",
    " *(?<a2>", amount, ") *[.!\u3002\uff01]?$"))
  amt <- paste0(g$a1, g$a2)
  value <- cjk_amount(amt)
  ok <- g$hit & !(nzchar(g$a1) & nzchar(g$a2)) &
    ifelse(nzchar(g$col), nzchar(g$res), nzchar(g$how) & !nzchar(amt)) &
    !(nzchar(g$how) & nzchar(amt)) & !(nzchar(amt) & !value$read)

  colour <- c("B", "B", "B", "W", "W")[
    match(g$col, c("\u9ed1", "\u9ed2", "\ud751", "\u767d", "\ubc31"))]
  lose <- g$res %in% c("\u8d1f", "\u8ca0", "\u8ca0\u3051", "\ud328")
  colour[lose] <- other_colour[colour[lose]]
  how <- cjk_how$way[match(g$how, cjk_how$word)]
  how[nzchar(amt)] <- "points"
  list(winner = ifelse(ok, colour, NA_character_),
       by = ifelse(ok, how, NA_character_),
       margin = ifelse(ok, value$points, NA_real_))
}

# Chinese numerals (〇 to 九, and 十 in the numbers up to 99) as digits.
cjk_numerals <- function(s) {
  s <- chartr("\u3007\u96f6\u4e00\u4e8c\u4e24\u4e09\u56db\u4e94\u516d\u4e03\u516b\u4e5d",
              "001223456789", s)
  s <- gsub("([0-9])\u5341([0-9])", "\\1\\2", s, perl = TRUE)
  s <- gsub("([0-9])\u5341", "\\10", s, perl = TRUE)
  s <- gsub("\u5341([0-9])", "1\\1", s, perl = TRUE)
  gsub("\u5341", "10", s, perl = TRUE)
}

# An amount of a CJK result: `read` is TRUE where the text is a well-formed
# amount ("3.5目", "3目半", "半目", "3又3/4子", "1/4子", "3집반", "2.5"),
# `points` the margin in points (NA without a unit: the number alone does
# not say whether it counts points or stones).
cjk_amount <- function(a) {
  g <- match_groups(a, paste0(
    "^(?<n>[0-9]+(?:\\.[0-9]+)?)? *(?:\u53c8? *(?<p>[0-9]+)/(?<q>[0-9]+))? *",
    "(?<h1>[\u534a\ubc18])? *(?<u>[\u76ee\u5b50\uc9d1\u70b9\u9ede])? *",
    "(?<h2>[\u534a\ubc18])?$"))
  p <- suppressWarnings(as.numeric(g$p))
  q <- suppressWarnings(as.numeric(g$q))
  half <- nzchar(g$h1) | nzchar(g$h2)
  frac <- nzchar(g$p)
  read <- g$hit & (nzchar(g$n) | frac | half) &
    !(nzchar(g$h1) & (nzchar(g$h2) | nzchar(g$n))) & !(frac & half) &
    (!frac | (q %in% c(2, 4) & p %in% 1:3 & p < q))
  value <- ifelse(nzchar(g$n), suppressWarnings(as.numeric(g$n)), 0) +
    ifelse(frac, p / q, 0) + ifelse(half, 0.5, 0)
  value <- value * ifelse(g$u == "\u5b50", 2, 1)
  value[!nzchar(g$u)] <- NA_real_
  list(read = read, points = ifelse(read, value, NA_real_))
}

# Ranks: the number and its kind ("kyu", "dan", "pro"), as a data frame.
# Read are the forms of servers and federations: 1k, 30 kyu, 15級, 15级, 5급
# (kyu, 1 to 30); 9d, 9 Dan, 9-dan, 9段, 9단, 初段, 九段, アマ6段 (dan, 1 to
# 9); 9p, 9P, 9 pro, P9, P9段, 9段 プロ, 프로 9단, 职业九段 (pro, 1 to 9). A
# trailing * or ? (a rank the server is not sure of) is allowed; "?", "-",
# other words and numbers out of range give NA.
rank_fields <- function(x) each_unique(x, function(u) {
  s <- trim_space(sub("[*?]+$", "", field_text(u)))
  s <- gsub("\u521d(?=\u6bb5)|\ucd08(?=\ub2e8)", "1", s, perl = TRUE)  # 初段 초단
  s <- cjk_numerals(s)
  pro <- "pro|p|\u30d7\u30ed|\ud504\ub85c|\u804c\u4e1a|\u8077\u696d"
  amateur <- "amateur|ama|\u30a2\u30de|\uc544\ub9c8|\u4e1a\u4f59|\u696d\u9918"
  g <- match_groups(s, paste0(
    "^(?i)(?:(?<pro1>", pro, ")|(?<ama1>", amateur, "))?[ -]*",
    "(?<n>[0-9]{1,2})[ -]*",
    "(?<unit>dan|d|\u6bb5|\ub2e8|kyuu|kyu|k|\u7d1a|\u7ea7|\uae09|pro|p)?[ -]*",
    "(?:(?<pro2>professional|pro|\u30d7\u30ed|\ud504\ub85c)|",
    "(?<ama2>", amateur, "))?$"))
  unit <- tolower(g$unit)
  said_pro <- nzchar(g$pro1) | nzchar(g$pro2)
  said_amateur <- nzchar(g$ama1) | nzchar(g$ama2)
  dan <- unit %in% c("dan", "d", "\u6bb5", "\ub2e8")
  kyu <- unit %in% c("kyuu", "kyu", "k", "\u7d1a", "\u7ea7", "\uae09")
  kind <- rep(NA_character_, length(s))
  kind[kyu & !said_pro] <- "kyu"
  kind[dan & !said_pro] <- "dan"
  kind[(dan | !nzchar(unit)) & said_pro & !said_amateur] <- "pro"
  kind[unit %in% c("pro", "p") & !said_amateur] <- "pro"
  kind[!g$hit] <- NA_character_
  level <- suppressWarnings(as.integer(g$n))
  top <- ifelse(kind %in% "kyu", 30L, 9L)
  kind[is.na(level) | level < 1L | level > top] <- NA_character_
  level[is.na(kind)] <- NA_integer_
  new_frame(list(level = level, kind = level_factor(kind, rank_kinds)))
})

# A factor of `x` over the fixed `levels` (values outside them NA), as
# factor(x, levels = levels) makes it for a character vector without names.
level_factor <- function(x, levels) {
  structure(match(x, levels), levels = levels, class = "factor")
}

rank_kinds <- c("kyu", "dan", "pro")

# The game_info() table from the table of raw facts of the native side
# (columns file, game, PB, BR, PW, WR, KM, HA, RE, DT, EV, RO, PC, RU, size,
# nodes, moves, setup, variations; values as written, NA where absent):
# values parsed into their types, categories as factors. Where the raw table
# also has the columns root_black (black setup stones of the root) and
# first_move ("B", "W" or NA: the colour of the first move of the main line),
# handicap stones placed without HA are counted as well.
typed_info <- function(raw) {
  result <- result_fields(raw$RE)
  black <- rank_fields(raw$BR)
  white <- rank_fields(raw$WR)
  text <- text_factors(raw[c("PB", "BR", "PW", "WR", "RE", "EV", "RO", "PC", "RU")])
  new_frame(list(
    file = raw$file, game = as.integer(raw$game),
    black = text$PB, black_rank = text$BR,
    black_level = black$level, black_kind = black$kind,
    white = text$PW, white_rank = text$WR,
    white_level = white$level, white_kind = white$kind,
    size = as.integer(raw$size), komi = komi_value(raw$KM),
    handicap = handicap_count(raw), result = text$RE,
    winner = level_factor(result$winner, c("B", "W", "draw")),
    margin = result$margin,
    by = level_factor(result$by, c("points", "resign", "time", "forfeit")),
    date = date_value(raw$DT), event = text$EV,
    round = text$RO, place = text$PC,
    rules = text$RU, nodes = as.integer(raw$nodes),
    moves = as.integer(raw$moves), setup = as.integer(raw$setup),
    variations = as.integer(raw$variations)))
}

# The factor columns of a game_info() table whose levels are the values of
# the text (names, ranks, result, event, round, place, rules).
text_columns <- c("black", "black_rank", "white", "white_rank", "result",
                  "event", "round", "place", "rules")

# A game_info() table bound from parts typed apart (whose levels join in the
# order the parts give them) with the levels of its text columns sorted
# again as text_factor() sorts them.
sort_text_levels <- function(info) {
  for (column in intersect(text_columns, names(info))) {
    f <- info[[column]]
    levels <- levels(f)
    sorted <- levels[order(levels, method = "radix")]
    if (!identical(levels, sorted)) {
      info[[column]] <- structure(match(levels, sorted)[as.integer(f)],
                                  levels = sorted, class = "factor")
    }
  }
  info
}

# Text as written, as a factor of its values: UTF-8 (bytes that are not
# UTF-8 replaced by U+FFFD), white space around removed, NA for empty text.
# The levels are sorted by their bytes, the same on every machine.
text_factor <- function(v) text_factors(list(v))[[1L]]

# text_factor() of each of a list of columns, the text of their values
# cleaned once for all.
text_factors <- function(columns) {
  u <- unique(unlist(lapply(columns, unique), use.names = FALSE))
  clean <- trim_space(utf8_text(u))
  clean[!is.na(clean) & !nzchar(clean)] <- NA_character_
  lapply(columns, function(v) {
    text <- clean[match(v, u)]
    levels <- unique(text[!is.na(text)])
    levels <- levels[order(levels, method = "radix")]
    structure(match(text, levels), levels = levels, class = "factor")
  })
}

# Handicap stones: HA when it is written (and readable); without HA (or with
# HA empty), 0 for a main line that sets no stones, and the black stones of
# the root when they are the only setup stones of the main line and White
# moves first (when the raw table holds those facts). Other games with setup
# stones and no HA give NA: the stones may set up a problem or a position.
handicap_count <- function(raw) {
  n <- handicap_value(raw$HA)
  absent <- is.na(raw$HA) | grepl("^[ \t\r\n]*$", raw$HA, useBytes = TRUE)
  setup <- as.integer(raw$setup)
  n[absent & setup %in% 0L] <- 0L
  if (!is.null(raw$root_black) && !is.null(raw$first_move)) {
    stones <- as.integer(raw$root_black)
    placed <- absent & !is.na(setup) & !is.na(stones) & setup > 0L &
      stones == setup & stones >= 2L & raw$first_move %in% "W"
    n[placed] <- stones[placed]
  }
  n
}
