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

test_that("game_info gives the typed columns of the root values", {
  games <- read_sgf(text = paste0(
    "(;KM[375]HA[2]RE[\u9ed1\u4e2d\u76d8\u80dc]DT[2016\u5e743\u67089\u65e5])",
    "(;KM[6.50]HA[0]RE[W+2.5]DT[2016-03-09,10])",
    "(;KM[x]HA[7.5]RE[Void]DT[09.03.2016])",
    "(;B[aa])"))
  info <- game_info(games)
  expect_equal(info$komi, c(7.5, 6.5, NA, NA))
  expect_equal(info$handicap, c(2L, 0L, NA, NA))
  expect_equal(info$result, c("\u9ed1\u4e2d\u76d8\u80dc", "W+2.5", "Void", NA))
  expect_equal(info$winner, c("B", "W", NA, NA))
  expect_equal(info$margin, c(NA, 2.5, NA, NA))
  expect_equal(info$by, c("resign", "points", NA, NA))
  expect_equal(info$date, as.Date(c("2016-03-09", "2016-03-09", NA, NA)))
  empty <- game_info(games[0])
  expect_equal(vapply(empty[c("komi", "handicap", "winner", "margin", "by")],
                      class, ""),
               c(komi = "numeric", handicap = "integer", winner = "character",
                 margin = "numeric", by = "character"))
  expect_s3_class(empty$date, "Date")
})

test_that("the corpus records give typed facts where they are written", {
  games <- read_corpus()
  info <- game_info(games)
  root <- function(id) vapply(games, function(g) {
    v <- g$properties$value[g$properties$node == 1L & g$properties$id == id]
    if (length(v)) v[1L] else NA_character_
  }, "")
  # Komi and handicap are plain numbers in every record that has them.
  expect_equal(is.na(info$komi), is.na(root("KM")))
  expect_equal(is.na(info$handicap), is.na(root("HA")))
  re <- root("RE")
  signed <- grepl("^[BW]\\+", re)
  expect_equal(info$winner[signed], substr(re[signed], 1L, 1L))
  counted <- grepl("^[BW]\\+[0-9.]+$", re)
  expect_equal(info$margin[counted], as.numeric(substring(re[counted], 3L)))
  expect_true(all(info$by[counted] == "points"))
  year_first <- grepl("^[0-9]{4}[-/]", root("DT"))
  expect_true(all(!is.na(info$date[year_first])))
})
