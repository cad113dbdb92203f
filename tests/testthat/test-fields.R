# Typed game facts from root values as real records spell them.

# A table of cases from a flat vector, `ncol` values per case.
case_table <- function(values, names) {
  m <- matrix(values, ncol = length(names), byrow = TRUE)
  df <- as.data.frame(m, stringsAsFactors = FALSE)
  names(df) <- names
  df
}

test_that("komi: spellings, server scales and stones", {
  cases <- case_table(c(
    "0", 0, "6.5", 6.5, "6.50", 6.5, "7.500000", 7.5, "5,5", 5.5,
    " 6.5 ", 6.5, "-5", -5, "+0.5", 0.5, "48.5", 48.5, "6.", 6, ".5", 0.5,
    "\uff17.\uff15", 7.5,
    # Full-width forms: digits, signs, decimal marks, the ideographic space.
    "\uff16\uff0e\uff15", 6.5, "\uff0d\uff15", -5, "\uff0b\uff10\uff0e\uff15", 0.5,
    "\uff17\uff0c\uff15", 7.5, "\u3000\uff16\uff0e\uff15\u3000", 6.5,
    "\uff17\uff15\uff10", 7.5, "\uff16\uff0e\uff15\uff0e", NA,
    # Fox: hundredths; 375 is 3.75 stones.
    "750", 7.5, "650", 6.5, "375", 7.5, "-375", -7.5, "5000", 50,
    # Stones, as old Chinese records write them.
    "3.75", 7.5, "2.75", 5.5, "0.25", 0.5,
    # Implausible or unreadable.
    "75", NA, "55", NA, "50.5", NA, "6.3", NA, "110", NA, "10000", NA,
    "25.25", NA, "1e3", NA, "Inf", NA, "6.5 points", NA, "x", NA, "", NA,
    "-", NA, ".", NA, "6.5.0", NA, NA, NA), c("text", "komi"))
  expect_equal(komi_value(cases$text), as.numeric(cases$komi),
               label = paste("komi of", deparse(cases$text)))
})

test_that("handicap: whole numbers from 0 to 100", {
  cases <- case_table(c(
    "2", 2, " 3 ", 3, "0", 0, "9", 9, "2.0", 2, "100", 100, "\uff14", 4,
    "\uff12\u3000", 2, "\u3000\uff11\uff10", 10, "\uff12\uff0e\uff10", 2,
    "\uff0d\uff12", NA, "\uff12\uff0e\uff15", NA,
    "7.5", NA, "-1", NA, "101", NA, "two", NA, "", NA, NA, NA),
    c("text", "handicap"))
  out <- handicap_value(cases$text)
  expect_type(out, "integer")
  expect_equal(out, as.integer(cases$handicap))
})

test_that("results: SGF forms, English words and CJK forms", {
  cases <- case_table(c(
    "B+R", "B", NA, "resign",
    "W+Resign", "W", NA, "resign",
    "b+r", "B", NA, "resign",
    "B+Res.", "B", NA, "resign",
    "B+ R", "B", NA, "resign",
    "W+T", "W", NA, "time",
    "B+Time", "B", NA, "time",
    "W+time", "W", NA, "time",
    "W+Time Over", "W", NA, "time",
    "W+F", "W", NA, "forfeit",
    "B+Forfeit", "B", NA, "forfeit",
    "B+0.5", "B", 0.5, "points",
    "W+ 2.5", "W", 2.5, "points",
    "W+12", "W", 12, "points",
    "B+3,5", "B", 3.5, "points",
    "B+0.0", "B", 0, "points",
    "\uff22\uff0b\uff32", "B", NA, "resign",                 # full width
    "\uff37\uff0b\uff13\uff0e\uff15", "W", 3.5, "points",
    "\uff22\uff0b\uff13\uff0c\uff15", "B", 3.5, "points",
    "\uff37\uff0b\uff34\uff49\uff4d\uff45", "W", NA, "time",
    "\uff10", "draw", NA, NA,
    "W", "W", NA, NA,
    "B+", "B", NA, NA,
    "W+Illegal", "W", NA, NA,
    "B+, human judge for communication error", "B", NA, NA,
    "Black wins by 3.5 points", "B", 3.5, "points",
    "White won on time", "W", NA, "time",
    "White resigns.", "B", NA, "resign",
    "Black loses on time", "W", NA, "time",
    "0", "draw", NA, NA,
    "0.0", "draw", NA, NA,
    "Draw", "draw", NA, NA,
    "Jigo", "draw", NA, NA,
    "D", "draw", NA, NA,
    "Void", NA, NA, NA,
    "?", NA, NA, NA,
    "", NA, NA, NA,
    "Unknown", NA, NA, NA,
    "has adjourned.", NA, NA, NA,
    "B+-3.5", NA, NA, NA,
    "Bx", NA, NA, NA,
    # Chinese
    "\u9ed1\u4e2d\u76d8\u80dc", "B", NA, "resign",          # 黑中盘胜
    "\u767d\u4e2d\u76d8\u80dc", "W", NA, "resign",          # 白中盘胜
    "\u9ed1\u4e2d\u76e4\u52dd", "B", NA, "resign",          # 黑中盤勝
    "\u9ed1\u65b9\u4e2d\u76d8\u80dc", "B", NA, "resign",    # 黑方中盘胜
    "\u767d\u4e2d\u76d8\u8d1f", "B", NA, "resign",          # 白中盘负
    "\u9ed1\u80dc", "B", NA, NA,                            # 黑胜
    "\u767d\u80dc3.5\u76ee", "W", 3.5, "points",            # 白胜3.5目
    "\u767d\u80dc\uff13.\uff15\u76ee", "W", 3.5, "points",  # full-width digits
    "\u767d\u80dc\u4e8c\u5341\u76ee", "W", 20, "points",    # 白胜二十目
    "\u9ed1\u80dc1/4\u5b50", "B", 0.5, "points",            # 黑胜1/4子
    "\u9ed1\u80dc3\u53c83/4\u5b50", "B", 7.5, "points",     # 黑胜3又3/4子
    "\u9ed1\u80dc2.75\u5b50", "B", 5.5, "points",           # 黑胜2.75子
    "\u9ed1\u80dc\u534a\u5b50", "B", 1, "points",           # 黑胜半子
    "\u9ed1\u80dc\u56db\u5206\u4e4b\u4e00\u5b50", "B", 0.5, "points",  # 黑胜四分之一子
    "\u9ed1\u80dc 2.5", "B", NA, "points",                  # no unit: points or stones
    "\u9ed1\u80dc1/3\u5b50", NA, NA, NA,                    # no such fraction of a stone
    "\u9ed1\u4e2d\u76d8\u80dc3\u76ee", NA, NA, NA,          # resigned and counted
    "\u9ed1", NA, NA, NA,                                   # a colour alone
    "\u9ed1\u8d85\u65f6", NA, NA, NA,                       # who ran out of time?
    "\u548c\u68cb", "draw", NA, NA,                         # 和棋
    "\u548c", "draw", NA, NA,                               # 和
    "\u8d85\u65f6", NA, NA, "time",                         # 超时
    "\u9ed1\u8d85\u65f6\u8d1f", "W", NA, "time",            # 黑超时负
    # Japanese
    "\u9ed2\u4e2d\u62bc\u3057\u52dd\u3061", "B", NA, "resign",         # 黒中押し勝ち
    "\u9ed2\u4e2d\u62bc\u52dd", "B", NA, "resign",                       # 黒中押勝
    "\u767d3\u76ee\u534a\u52dd\u3061", "W", 3.5, "points",             # 白3目半勝ち
    "\u767d\u4e09\u76ee\u534a\u52dd", "W", 3.5, "points",              # 白三目半勝
    "\u9ed2\u534a\u76ee\u52dd\u3061", "B", 0.5, "points",              # 黒半目勝ち
    "\u6301\u7881", "draw", NA, NA,                                    # 持碁
    "\u6642\u9593\u5207\u308c", NA, NA, "time",                        # 時間切れ
    "\u9ed2\u6642\u9593\u5207\u308c\u52dd\u3061", "B", NA, "time",     # 黒時間切れ勝ち
    "\u767d\u4e0d\u6226\u52dd", "W", NA, "forfeit",                    # 白不戦勝
    # Korean
    "\ud751 \ubd88\uacc4\uc2b9", "B", NA, "resign",         # 흑 불계승
    "\ubc31 3.5\uc9d1\uc2b9", "W", 3.5, "points",           # 백 3.5집승
    "\ubc31 6\uc9d1\ubc18\uc2b9", "W", 6.5, "points",       # 백 6집반승
    "\ud751 \ubc18\uc9d1\uc2b9", "B", 0.5, "points",        # 흑 반집승
    "\ud751 \ubd88\uacc4\ud328", "W", NA, "resign",         # 흑 불계패
    "\ubb34\uc2b9\ubd80", "draw", NA, NA,                   # 무승부
    "\uc2dc\uac04\uc2b9", NA, NA, "time",                   # 시간승
    "\ud751 \uc2dc\uac04\uc2b9", "B", NA, "time",           # 흑 시간승
    NA, NA, NA, NA), c("text", "winner", "margin", "by"))
  cases$margin <- as.numeric(cases$margin)
  out <- result_fields(cases$text)
  expect_equal(names(out), c("winner", "margin", "by"))
  for (k in names(out)) {
    expect_equal(out[[k]], cases[[k]], label = paste0(k, " of ", deparse(cases$text)))
  }
})

test_that("dates: the first full date, year first", {
  cases <- case_table(c(
    "2016-03-09", "2016-03-09",
    "2016-03-09,10", "2016-03-09",
    "1996-03-05,04-01", "1996-03-05",
    "2016-3-9", "2016-03-09",
    "2007/08/02", "2007-08-02",
    "2007.08.02", "2007-08-02",
    "20160309", "2016-03-09",
    "2016\u5e743\u67089\u65e5", "2016-03-09",             # 2016年3月9日
    "2016\ub144 3\uc6d4 9\uc77c", "2016-03-09",           # 2016년 3월 9일
    "\uff12\uff10\uff11\uff16-03-09", "2016-03-09",
    "\uff12\uff10\uff11\uff16\uff0d\uff10\uff13\uff0d\uff10\uff19", "2016-03-09",
    "\uff12\uff10\uff11\uff16\uff0f\uff13\uff0f\uff19", "2016-03-09",
    "\uff12\uff10\uff11\uff16\uff0e\uff10\uff13\uff0e\uff10\uff19", "2016-03-09",
    "\uff12\uff10\uff11\uff16\uff0d\uff10\uff13\uff0d\uff10\uff19\u3000\uff11\uff14\uff1a\uff10\uff10",
    "2016-03-09",
    "\uff12\uff10\uff11\uff16\uff0d\uff10\uff13\uff0f\uff10\uff19", NA,
    "[2014-01-02 14:00:00]", "2014-01-02",
    "2004-10-27 16:01:54", "2004-10-27",
    "2001/10/11 21:22:51 UT", "2001-10-11",
    "played 2016-03-09 in Seoul", "2016-03-09",
    "2016-02-29", "2016-02-29",
    "August 1, 2001", "2001-08-01",
    "1 Aug 2001", "2001-08-01",
    "2016-03, 2016-04-05", "2016-04-05",
    # Parts of dates, impossible dates, day first, mixed separators.
    "2016-03", NA,
    "2016", NA,
    "May 2016", NA,
    "2016-02-30", NA,
    "2016-13-01", NA,
    "0000-01-01", NA,
    "09.03.2016", NA,
    "19.11.2002", NA,
    "2016-03/09", NA,
    "201603091", NA,
    "", NA,
    NA, NA), c("text", "date"))
  out <- date_value(cases$text)
  expect_s3_class(out, "Date")
  expect_equal(out, as.Date(cases$date), label = paste("date of", deparse(cases$text)))
})

test_that("every parser: one value per element, in order, NA for bad bytes", {
  bad <- rawToChar(as.raw(c(0x42, 0x2b, 0xe9)))   # "B+" and a stray byte
  latin <- iconv("W+R", "UTF-8", "latin1")
  x <- c("B+R", NA, "W+2.5", bad, "B+R", latin, "W+2.5")
  r <- result_fields(x)
  expect_equal(r$winner, c("B", NA, "W", NA, "B", "W", "W"))
  expect_equal(r$margin, c(NA, NA, 2.5, NA, NA, NA, 2.5))
  expect_equal(komi_value(c("6.5", bad, "375", NA, "6.5")), c(6.5, NA, 7.5, NA, 6.5))
  expect_equal(handicap_value(c("3", bad, NA, "3")), c(3L, NA, NA, 3L))
  expect_equal(date_value(c("2016-03-09", bad, NA, "2016-03-09")),
               as.Date(c("2016-03-09", NA, NA, "2016-03-09")))
  # Long runs of spaces and digits: no backtracking limit is reached (R
  # warns when it is), and a date after long text is still found.
  long <- c(paste0("B+", strrep(" ", 1e5), "x"),
            paste0("\u9ed1\u80dc", strrep("1 ", 1e5), "\u76ee"),
            paste0(strrep("2016-", 1e5), " 2016-03-09"),
            paste0(strrep("1", 1e5), " "))
  expect_silent(r <- result_fields(long))
  expect_equal(r$winner, c("B", NA, NA, NA))
  expect_silent(expect_equal(date_value(long), as.Date(c(NA, NA, "2016-03-09", NA))))
  expect_silent(expect_equal(komi_value(long), rep(NA_real_, 4L)))
  empty <- character(0)
  expect_equal(nrow(result_fields(empty)), 0L)
  expect_equal(names(result_fields(empty)), c("winner", "margin", "by"))
  expect_equal(komi_value(empty), numeric(0))
  expect_equal(handicap_value(empty), integer(0))
  expect_equal(date_value(empty), as.Date(character(0)))
})

test_that("full-width forms read as their ASCII in every field", {
  # Each of U+FF01 to U+FF5E alone, so that a shift in the mapping shows.
  wide <- intToUtf8(0xFF01:0xFF5E, multiple = TRUE)
  expect_identical(field_text(paste0("x", wide, "x")),
                   paste0("x", intToUtf8(0x21:0x7E, multiple = TRUE), "x"))
  expect_identical(field_text(c("\u3000\uff16\u3000\uff15\u3000", "a\u3000b")),
                   c("6 5", "a b"))
  # Other wide characters stay as they are.
  expect_identical(field_text("\u9ed1\uff5f\uff00"), "\u9ed1\uff5f\uff00")
})

test_that("ranks: the number and the kind in the spellings of servers", {
  cases <- case_table(c(
    "9\u6bb5", 9, "dan", "9 Dan", 9, "dan", "9 dan", 9, "dan", "9-dan", 9, "dan",
    "9d", 9, "dan", "9D", 9, "dan", "4d*", 4, "dan", "4d?", 4, "dan",
    "1d *", 1, "dan", "9\ub2e8", 9, "dan", "\u521d\u6bb5", 1, "dan",          # 初段
    "\ucd08\ub2e8", 1, "dan", "\u4e5d\u6bb5", 9, "dan",                      # 초단 九段
    "\u30a2\u30de6\u6bb5", 6, "dan", "\uff12\u6bb5", 2, "dan",              # アマ6段 ２段
    "\uff13\uff44", 3, "dan",
    "9p", 9, "pro", "9P", 9, "pro", "P9", 9, "pro", "P9\u6bb5", 9, "pro",
    "9 pro", 9, "pro", "9 Pro", 9, "pro", "1p*", 1, "pro",
    "9\u6bb5 \u30d7\u30ed", 9, "pro", "9\u6bb5\u30d7\u30ed", 9, "pro",     # 9段 プロ
    "\u30d7\u30ed9\u6bb5", 9, "pro", "\ud504\ub85c 9\ub2e8", 9, "pro",      # プロ9段 프로 9단
    "\u804c\u4e1a\u4e5d\u6bb5", 9, "pro",                                 # 职业九段
    "1k", 1, "kyu", "1K", 1, "kyu", "30 kyu", 30, "kyu", "30k", 30, "kyu",
    "12k*", 12, "kyu", "15\u7d1a", 15, "kyu", "15\u7ea7", 15, "kyu",
    "5\uae09", 5, "kyu", "\u5341\u4e94\u7d1a", 15, "kyu",                  # 十五級
    # Not read with certainty.
    "?", NA, NA, "-", NA, NA, "", NA, NA, "  ", NA, NA, NA, NA, NA,
    "9", NA, NA, "pro", NA, NA, "NR", NA, NA, "Meijin", NA, NA,
    "\u5341\u6bb5", NA, NA,                                                # 十段, a title
    "0d", NA, NA, "10d", NA, NA, "10p", NA, NA, "31k", NA, NA, "0k", NA, NA,
    "11.6k", NA, NA, "1500*", NA, NA, "9dp", NA, NA, "P3k", NA, NA,
    "ama 3p", NA, NA, "\u30a2\u30de9\u6bb5\u30d7\u30ed", NA, NA,
    "5d/4d", NA, NA, "3d 2k", NA, NA), c("text", "level", "kind"))
  out <- rank_fields(cases$text)
  expect_equal(names(out), c("level", "kind"))
  expect_type(out$level, "integer")
  expect_identical(levels(out$kind), c("kyu", "dan", "pro"))
  expect_equal(out$level, as.integer(cases$level),
               label = paste("level of", deparse(cases$text)))
  expect_equal(as.character(out$kind), cases$kind,
               label = paste("kind of", deparse(cases$text)))
  bad <- rawToChar(as.raw(c(0x33, 0x64, 0xe9)))
  expect_equal(rank_fields(c("3d", bad, NA, "3d"))$level, c(3L, NA, NA, 3L))
  empty <- rank_fields(character())
  expect_equal(nrow(empty), 0L)
  expect_s3_class(empty$kind, "factor")
})

# Root values of records, one record per row: what game_info() reads.
info_of <- function(roots) {
  suppressWarnings(game_info(read_sgf(text = paste0("(;", roots, ";B[aa])"))),
                   classes = "ishikor_failure_warning")
}

test_that("game_info reads full-width values of every typed field", {
  # One record per case: its root properties, a column and its value.
  cases <- list(
    list("KM[\uff16\uff0e\uff15]", "komi", 6.5),                     # ６．５
    list("KM[\uff13\uff17\uff15]", "komi", 7.5),                     # ３７５
    list("KM[\uff0d\uff15]", "komi", -5),                             # －５
    list("KM[\uff17\uff0c\uff15\u3000]", "komi", 7.5),              # ７，５
    list("HA[\uff12\u3000]", "handicap", 2L),                         # ２
    list("HA[\u3000\uff13]", "handicap", 3L),
    list("DT[\uff12\uff10\uff11\uff16\uff0d\uff10\uff13\uff0d\uff10\uff19]", "date",
         as.Date("2016-03-09")),                                       # ２０１６－０３－０９
    list("DT[\uff12\uff10\uff10\uff17\uff0f\uff10\uff18\uff0f\uff10\uff12]", "date",
         as.Date("2007-08-02")),                                       # ２００７／０８／０２
    list("DT[\uff12\uff10\uff11\uff16\uff0e\uff13\uff0e\uff19\u3000\uff11\uff14\uff1a\uff10\uff10]",
         "date", as.Date("2016-03-09")),                               # with a time
    list("RE[\uff37\uff0b\uff12\uff0e\uff15]", "margin", 2.5),     # Ｗ＋２．５
    list("RE[\uff22\uff0b\uff32]", "by", "resign"),                  # Ｂ＋Ｒ
    list("RE[\u767d\uff13\u76ee\u534a\u52dd\u3061]", "margin", 3.5),  # 白３目半勝ち
    list("RE[\uff10]", "winner", "draw"),
    list("BR[\uff14\uff44]", "black_level", 4L),                      # ４ｄ
    list("BR[\uff11\uff15\uff4b\uff0a]", "black_kind", "kyu"),      # １５ｋ＊
    list("WR[\uff30\uff19\u6bb5]", "white_kind", "pro"),             # Ｐ９段
    list("WR[\uff19\u3000\uff44\uff41\uff4e]", "white_level", 9L)) # ９　ｄａｎ
  info <- info_of(vapply(cases, `[[`, "", 1L))
  for (k in seq_along(cases)) {
    got <- info[[cases[[k]][[2L]]]][k]
    if (is.factor(got)) got <- as.character(got)
    expect_identical(got, cases[[k]][[3L]], label = paste(cases[[k]][[1L]], cases[[k]][[2L]]))
  }
  # The text columns keep what the record wrote.
  expect_identical(as.character(info$result[10L]), "\uff37\uff0b\uff12\uff0e\uff15")
  expect_identical(as.character(info$white_rank[16L]), "\uff30\uff19\u6bb5")
})

test_that("game_info: the columns, their types and the factor levels", {
  info <- info_of(c(
    "PB[Lee]BR[9p]PW[Cho]WR[ 1d* ]RE[B+R]EV[Cup]RO[2]PC[Seoul]RU[Korean]KM[6.5]",
    "PB[Cho]PW[ Lee ]BR[3k]RE[W+T]EV[]RU[Japanese]DT[2016-03-09]",
    "PB[\u00c9mile]PW[Abe]RE[Draw]",
    "SZ[19:13]PB[Zed]RE[0]"))
  expect_equal(names(info), c(
    "file", "game", "black", "black_rank", "black_level", "black_kind",
    "white", "white_rank", "white_level", "white_kind", "size", "komi",
    "handicap", "result", "winner", "margin", "by", "date", "event", "round",
    "place", "rules", "nodes", "moves", "setup", "variations"))
  classes <- vapply(info, function(v) class(v)[1L], "")
  factors <- c("file", "black", "black_rank", "black_kind", "white", "white_rank",
               "white_kind", "result", "winner", "by", "event", "round",
               "place", "rules")
  expect_equal(names(classes)[classes == "factor"], factors)
  expect_equal(unname(classes[c("game", "black_level", "white_level", "size",
                                "handicap", "nodes", "moves", "setup",
                                "variations")]), rep("integer", 9L))
  expect_equal(unname(classes[c("komi", "margin", "date")]),
               c("numeric", "numeric", "Date"))
  expect_identical(levels(info$winner), c("B", "W", "draw"))
  expect_identical(levels(info$by), c("points", "resign", "time", "forfeit"))
  expect_identical(levels(info$black_kind), c("kyu", "dan", "pro"))
  expect_identical(levels(info$white_kind), c("kyu", "dan", "pro"))
  # Levels of text columns: their own values, sorted by bytes (the same in
  # every locale), space around removed, empty text NA.
  expect_identical(levels(info$black), c("Cho", "Lee", "\u00c9mile"))
  expect_identical(levels(info$white), c("Abe", "Cho", "Lee"))
  expect_identical(as.character(info$white), c("Cho", "Lee", "Abe", NA))
  expect_identical(as.character(info$white_rank), c("1d*", NA, NA, NA))
  expect_identical(as.character(info$event), c("Cup", NA, NA, NA))
  expect_identical(as.character(info$winner), c("B", "W", "draw", NA))
  expect_identical(as.character(info$black_kind), c("pro", "kyu", NA, NA))
  expect_identical(info$black_level, c(9L, 3L, NA, NA))
  expect_identical(info$white_level, c(1L, NA, NA, NA))
  # A game that cannot be summed up has NA beside its file and number.
  expect_identical(info$size, c(19L, 19L, 19L, NA))
  expect_true(all(is.na(info[4L, setdiff(names(info), c("file", "game"))])))
  empty <- game_info(read_sgf(text = c("(;B[aa])", "(;B[bb])"))[0])
  expect_equal(nrow(empty), 0L)
  expect_equal(vapply(empty, function(v) class(v)[1L], ""), classes)
  expect_identical(levels(empty$winner), c("B", "W", "draw"))
})

test_that("handicap: HA as written, else 0 without setup stones", {
  info <- info_of(c("HA[3]AB[dd][pp][dp]", "", "HA[]", "HA[ ]", "AB[dd][pp]",
                    "HA[0]", "HA[2]", "HA[x]", "AB[dd][pp]HA[2]", "AW[dd]",
                    "HA[\uff12]AB[dd][pp]"))
  expect_identical(info$handicap, c(3L, 0L, 0L, 0L, NA, 0L, 2L, NA, 2L, NA, 2L))
  # Setup stones later in the main line also leave the handicap open.
  later <- game_info(read_sgf(text = "(;SZ[9];B[aa];AB[cc][dd])"))
  expect_identical(later$handicap, NA_integer_)
  # With the facts of the root's black stones and the first mover, black
  # stones set at the root with White to move are handicap stones.
  raw <- list(file = rep(NA_character_, 6L), game = 1:6,
              HA = c(NA, NA, NA, NA, "4", NA), setup = c(2L, 2L, 3L, 1L, 2L, 0L),
              root_black = c(2L, 2L, 2L, 1L, 2L, 0L),
              first_move = c("W", "B", "W", "W", "W", NA))
  expect_identical(typed_info(raw)$handicap, c(2L, NA, NA, NA, 4L, 0L))
  raw$root_black <- NULL
  expect_identical(typed_info(raw)$handicap, c(NA, NA, NA, NA, 4L, 0L))
})

test_that("text that is not UTF-8 is refused as the writer refuses it; Latin-1 is read", {
  g <- read_sgf(text = "(;PB[Lee]BR[3d]PW[Cho]RE[B+R];B[aa])")
  bad <- g
  bad$properties$value[bad$properties$id == "PB"] <- rawToChar(as.raw(c(0x4c, 0x65, 0xe9, 0x20)))
  info <- suppressWarnings(game_info(bad), classes = "ishikor_failure_warning")
  expect_identical(nrow(info), 1L)
  expect_true(is.na(info$black) && is.na(info$winner) && is.na(info$size))
  expect_match(attr(info, "failures")$message, "not valid UTF-8")
  expect_error(write_sgf(bad), "not valid UTF-8", class = "ishikor_write_error")
  expect_error(position(bad), "not valid UTF-8", class = "ishikor_bad_record")
  latin <- iconv("Jos\u00e9", "UTF-8", "latin1")
  g$properties$value[g$properties$id == "PB"] <- latin
  expect_identical(as.character(game_info(g)$black), "Jos\u00e9")
  expect_identical(as.character(game_info(g)$winner), "B")
})

test_that("the corpus records give typed facts where they are written", {
  games <- read_corpus()
  info <- suppressWarnings(game_info(games), classes = "ishikor_failure_warning")
  root <- function(id) vapply(games, function(g) {
    v <- g$properties$value[g$properties$node == 1L & g$properties$id == id]
    if (length(v)) v[1L] else NA_character_
  }, "")
  # Komi and handicap are plain numbers in every record that has them;
  # without HA the handicap is 0 exactly when the main line sets no stones.
  expect_equal(is.na(info$komi), is.na(root("KM")))
  # A game whose facts cannot be found (a board size that is no number)
  # is a failure row, all NA; the rule holds for the others.
  fails <- attr(info, "failures")
  failed <- paste(info$file, info$game) %in% paste(fails$file, fails$game)
  expect_equal(is.na(info$setup), failed)
  ha <- root("HA")
  expect_false(anyNA(info$handicap[!is.na(ha) & !failed]))
  no_ha <- is.na(ha) & !failed
  expect_equal(is.na(info$handicap[no_ha]), info$setup[no_ha] > 0L)
  re <- root("RE")
  signed <- grepl("^[BW]\\+", re)
  expect_equal(as.character(info$winner[signed]), substr(re[signed], 1L, 1L))
  counted <- grepl("^[BW]\\+[0-9.]+$", re)
  expect_equal(info$margin[counted], as.numeric(substring(re[counted], 3L)))
  expect_true(all(info$by[counted] == "points"))
  # A DT that opens with a full year-first date gives that date (NA when it
  # is impossible); partial dates such as 1995-08 are left out here.
  dt <- regmatches(root("DT"), regexec("^([0-9]{4})([-/.])([0-9]{1,2})\\2([0-9]{1,2})(?![0-9])",
                                       root("DT"), perl = TRUE))
  full <- lengths(dt) > 0L
  expect_equal(info$date[full],
               as.Date(vapply(dt[full], function(p) paste(p[2L], p[4L], p[5L], sep = "-"), ""),
                       "%Y-%m-%d"))
  # Ranks in the forms of servers (3k, 12k*, 1d, 9p) are all read.
  for (side in c("black", "white")) {
    rank <- as.character(info[[paste0(side, "_rank")]])
    plain <- grepl("^[0-9]{1,2}[kdp][*?]?$", rank)
    expect_false(anyNA(info[[paste0(side, "_level")]][plain]))
    expect_equal(as.character(info[[paste0(side, "_kind")]][plain]),
                 c(k = "kyu", d = "dan", p = "pro")[sub("^[0-9]+([kdp]).*", "\\1", rank[plain])],
                 ignore_attr = TRUE)
    expect_equal(info[[paste0(side, "_level")]][plain],
                 as.integer(sub("[kdp].*$", "", rank[plain])))
  }
})

test_that("tables typed in parts get their text levels sorted again", {
  a <- game_info(read_sgf(text = "(;PB[Zed]PW[Bo]RE[B+R])(;PB[Al])"))
  b <- game_info(read_sgf(text = "(;PB[Cy]PW[Bo]RE[W+1.5])"))
  # Binding joins the levels in the order of the parts.
  joined <- lapply(c("black", "white", "result", "winner"), function(column) {
    union <- unique(c(levels(a[[column]]), levels(b[[column]])))
    factor(c(as.character(a[[column]]), as.character(b[[column]])), levels = union)
  })
  names(joined) <- c("black", "white", "result", "winner")
  joined <- as.data.frame(joined)
  expect_identical(levels(joined$black), c("Al", "Zed", "Cy"))
  sorted <- sort_text_levels(joined)
  expect_identical(levels(sorted$black), c("Al", "Cy", "Zed"))
  expect_identical(as.character(sorted$black), c("Zed", "Al", "Cy"))
  expect_identical(levels(sorted$result), c("B+R", "W+1.5"))
  expect_identical(sorted$winner, joined$winner)
  expect_identical(sort_text_levels(a), a)
})
