# Makes the fixtures of tests/testthat/test-encoding.R: small game records in
# the encodings that Go servers and programs write (Chinese, Japanese, Korean
# and Western), and manifest.tsv, which says what read_sgf() must get from
# each one: the names, the root comment, the moves and the warning it gives.
#
# Usage (from the repository root): Rscript tools/make-encoding-fixtures.R
#
# Every record is written here from UTF-8 text with iconv(). In Shift_JIS,
# Big5 and GBK the second byte of many characters is 0x5C (a backslash) or
# 0x5D ("]"). A reader that splits the bytes into properties before decoding
# takes "<first byte> 0x5C ]" for an escaped "]" and runs the value on into
# the next node, losing the move there; and it ends a value at a 0x5D inside
# a character. The records put such characters at the ends of values right
# before a move. They are picked from a scan of each encoding (below), which
# is printed when the script runs.
#
# Then every fixture is checked without the package: its bytes are decoded
# with iconv() the way the reader is to decode them, split into properties
# by the standard SGF escapes and compared with the manifest; the script
# stops at the first difference. The script writes the same bytes on every
# run.

if (!isTRUE(l10n_info()[["UTF-8"]])) {
  stop("run this in a UTF-8 locale: the record texts below are UTF-8")
}
if (!dir.exists(file.path("tests", "testthat"))) {
  stop("run this from the repository root")
}
out_dir <- file.path("tests", "testthat", "fixtures", "encodings")
dir.create(out_dir, showWarnings = FALSE, recursive = TRUE)

# The bytes of UTF-8 text in an encoding; fails on a character it lacks.
encode <- function(text, enc) {
  bytes <- iconv(text, "UTF-8", enc, toRaw = TRUE)[[1L]]
  if (is.null(bytes)) stop(sprintf("%s cannot hold \"%s\"", enc, text))
  bytes
}

# Bytes as UTF-8 text: NA when they are invalid in `enc`, or, with `sub`,
# every invalid byte replaced by `sub`.
decode <- function(bytes, enc, sub = NA) {
  text <- iconv(rawToChar(bytes), enc, "UTF-8", sub = sub)
  if (!is.na(text)) Encoding(text) <- "UTF-8"
  text
}

# ---------------------------------------------------------------------------
# Characters of each double-byte encoding whose last byte is 0x5C or 0x5D
# (all of the Basic Multilingual Plane but the private use area).

bmp <- intToUtf8(c(0xA0:0xD7FF, 0xF900:0xFFFD), multiple = TRUE)
bmp_bytes <- list()
last_byte_is <- function(enc, byte) {
  if (is.null(bmp_bytes[[enc]])) {
    bmp_bytes[[enc]] <<- iconv(bmp, "UTF-8", enc, toRaw = TRUE)
  }
  b <- bmp_bytes[[enc]]
  last <- vapply(b, function(x) {
    if (length(x) >= 2L) as.integer(x[length(x)]) else NA_integer_
  }, 0L)
  bmp[!is.na(last) & last == byte]
}
han <- function(chars) chars[grepl("\\p{Han}", chars, perl = TRUE)]

scanned <- c("CP932", "BIG5", "GBK", "CP949", "EUC-JP")
ends_5c <- lapply(setNames(nm = scanned), last_byte_is, byte = 0x5C)
ends_5d <- lapply(setNames(nm = scanned), last_byte_is, byte = 0x5D)
cat("Characters whose last byte is 0x5C (\\) or 0x5D (]):\n")
for (enc in scanned) {
  cat(sprintf("  %-6s %3d end in 0x5C (%s ...), %3d in 0x5D\n", enc,
              length(ends_5c[[enc]]),
              paste(head(han(ends_5c[[enc]]), 12L), collapse = " "),
              length(ends_5d[[enc]])))
}
# Korean (CP949: second bytes 0x41-0x5A, 0x61-0x7A, 0x81-0xFE) and EUC-JP
# (all bytes of a character 0x8E or more) never have them.
stopifnot(!length(ends_5c[["CP949"]]), !length(ends_5d[["CP949"]]),
          !length(ends_5c[["EUC-JP"]]), !length(ends_5d[["EUC-JP"]]))

# The characters the records below use for it. Shift_JIS: 表 (95 5C), 十
# (8F 5C), 予 (97 5C), 能 (94 5C), 構 (8D 5C), ソ (83 5C), 圭 (8C 5C); 余
# (97 5D), 転 (93 5D). Big5: 許 (B3 5C), 功 (A5 5C), 愧 (B7 5C); 孫 (AE 5D).
# GBK (and GB18030, whose two-byte characters are GBK's): the traditional
# and Japanese forms 誠 (D5 5C), 運 (DF 5C), 謀 (D6 5C), 衆 (D0 5C), 黒
# (FC 5C), 榎 (98 5C), 乗 (81 5C); 慮 (91 5D). GB2312 itself has none (both
# its bytes are 0xA1 or more), but servers label GBK text GB2312.
traps <- list(CP932 = list(`5C` = "表十予能構ソ圭", `5D` = "余転"),
              BIG5 = list(`5C` = "許功愧", `5D` = "孫"),
              GBK = list(`5C` = "誠運謀衆黒榎乗", `5D` = "慮"))
for (enc in names(traps)) {
  for (byte in c("5C", "5D")) {
    chars <- strsplit(traps[[enc]][[byte]], "")[[1L]]
    found <- if (byte == "5C") ends_5c[[enc]] else ends_5d[[enc]]
    if (!all(chars %in% found)) {
      stop(sprintf("%s: %s do not end in 0x%s", enc,
                   paste(setdiff(chars, found), collapse = " "), byte))
    }
  }
}

# ---------------------------------------------------------------------------
# The records, as UTF-8 text.

# A value cut inside its last character (as servers cut names at a byte
# limit), `drop` bytes short, and how it reads: one U+FFFD per byte left of
# that character.
cut_value <- function(text, drop) {
  chars <- strsplit(text, "")[[1L]]
  last <- nchar(chars[length(chars)], type = "bytes")
  bytes <- charToRaw(enc2utf8(text))
  list(bytes = bytes[seq_len(length(bytes) - drop)],
       text = paste0(paste(chars[-length(chars)], collapse = ""),
                     strrep("\uFFFD", last - drop)))
}
value_text <- function(v) if (is.list(v)) v$text else v

# A record: the root (CA left out when NULL) and one node per move, colours
# alternating from black, `notes` the comment of each move ("" for none).
game <- function(CA, PB, PW, C, moves, notes = "", GN = NULL, EV = NULL) {
  root <- list(FF = "4", GM = "1", SZ = "19", CA = CA, GN = GN, PB = PB,
               PW = PW, EV = EV, C = C)
  root <- root[!vapply(root, is.null, NA)]
  points <- strsplit(moves, " ")[[1L]]
  notes <- rep_len(notes, length(points))
  nodes <- lapply(seq_along(points), function(k) {
    node <- setNames(list(points[k]), if (k %% 2L == 1L) "B" else "W")
    if (nzchar(notes[k])) node$C <- notes[k]
    node
  })
  c(list(root), nodes)
}

# A value as written in a record: "\" and "]" escaped.
escape <- function(v) gsub("([\\]\\\\])", "\\\\\\1", v, perl = TRUE)

# The bytes of a record in an encoding: root on the first line, then a line
# per two moves.
record_bytes <- function(rec, enc) {
  pieces <- list("(")
  for (k in seq_along(rec)) {
    pieces <- c(pieces, if (k %% 2L == 0L) "\n;" else ";")
    for (id in names(rec[[k]])) {
      v <- rec[[k]][[id]]
      pieces <- c(pieces, paste0(id, "["),
                  list(if (is.list(v)) v$bytes else escape(v)), "]")
    }
  }
  pieces <- c(pieces, ")\n")
  unlist(lapply(pieces, function(p) if (is.raw(p)) p else encode(p, enc)))
}

# A game tree of a fixture: its record, the encoding its bytes are written
# in, the one the reader is to decode them with, decoders that must read them
# the same (`also`) and decoders that fail on them or read them otherwise
# (`differs`: they show why the reader needs the larger encoding).
tree <- function(rec, writes, reads = writes, also = character(),
                 differs = character()) {
  list(rec = rec, writes = writes, reads = reads, also = also,
       differs = differs)
}

# A fixture file: its game trees, what it is for, the warning the reader
# gives (none, invalid (with the count of invalid bytes), unknown, guessed),
# bytes before the first tree, and whether it holds the 0x5C/0x5D trap (the
# check below then shows that splitting the bytes first goes wrong).
fixture <- function(file, about, ..., warning = "none", invalid = NA_integer_,
                    prefix = raw(), trap = FALSE) {
  list(file = file, about = about, trees = list(...), warning = warning,
       invalid = invalid, prefix = prefix, trap = trap)
}

shift_jis_game <- game(
  "Shift_JIS", GN = "名人戦 日本代表", PB = "余正麒", PW = "髙尾紳路",
  EV = "第48期十段戦 予選", C = "日本棋院 記録表",
  moves = "pd dd pq dp fq",
  notes = c("逆転も可能", "", "[注] 三々は結構", "", ""))
gb2312_game <- game(
  "GB2312", GN = "第25届富士通杯 王立誠", PB = "王立誠", PW = "趙治勲",
  EV = "第25届富士通杯", C = "解说：王立誠执黑。黑棋考慮很久，白棋好運",
  moves = "qd dc pq do", notes = c("[A] 黑棋好運", "", "白棋有謀", ""))

fixtures <- list(
  fixture("utf8.sgf", "UTF-8 with CJK, Hangul, accents and a 4-byte emoji",
          tree(game("UTF-8", GN = "世界囲碁選手権 決勝", PB = "柯洁",
                    PW = "신진서", EV = "LG杯 世界棋王戰",
                    C = "Schöne Partie 🙂 表 ソ 許 功 誠",
                    moves = "pd dp pp dd",
                    notes = c("Variante [A] verworfen", "", "好手", "")),
               "UTF-8")),
  fixture("gb2312.sgf",
          "labelled GB2312, GBK bytes; 誠 運 謀 end in 0x5C, 慮 in 0x5D",
          tree(gb2312_game, "GBK", "GB18030", also = "GBK", differs = "GB2312"),
          trap = TRUE),
  fixture("gb2312-lower.sgf", "CA[gb2312] in lower case; 黒 榎 誠 衆 乗 end in 0x5C",
          tree(game("gb2312", PB = "黒嘉嘉", PW = "榎本誠", GN = "擂台赛",
                    C = "天元战 观衆", moves = "dd pp dp pd",
                    notes = c("乗", "", "好運", "")),
               "GBK", "GB18030", also = "GBK", differs = "GB2312"),
          trap = TRUE),
  fixture("gb18030.sgf", "GB18030 with four-byte Hangul; 運 ends in 0x5C",
          tree(game("GB18030", PB = "申真谞 신진서", PW = "朴廷桓 박정환",
                    EV = "第24届农心杯", C = "韩国队五连胜 好運",
                    moves = "pd dd qp dq", notes = c("신진서 묘수", "", "", "")),
               "GB18030", differs = "GBK"),
          trap = TRUE),
  fixture("big5.sgf",
          "Big5; 許 功 愧 end in 0x5C, 孫 in 0x5D, 碁 is an ETEN extension (F9D6)",
          tree(game("Big5", GN = "名人戰 挑戰成功", PB = "許皓鋐",
                    PW = "孫振宇", EV = "海峰棋院 圍碁名人戰",
                    C = "許皓鋐 挑戰成功", moves = "pd dp qp dc",
                    notes = c("黑棋這手慚愧", "", "白棋也 [A] 成功", "")),
               "BIG5", "CP950", also = c("BIG5", "BIG5-HKSCS")),
          trap = TRUE),
  fixture("shift_jis.sgf",
          "Shift_JIS; 表 十 予 能 構 end in 0x5C, 余 in 0x5D, 髙 is CP932 only (FB FC)",
          tree(shift_jis_game, "CP932", differs = "SHIFT_JIS"),
          trap = TRUE),
  fixture("shift_jis-lower.sgf", "CA[shift_jis] in lower case; ソ 能 圭 表 十 end in 0x5C",
          tree(game("shift_jis", PB = "徐能旭", PW = "小林圭",
                    C = "ソフト検討 形勢互角、逆転可能",
                    moves = "qd dd pq dq", notes = c("形勢表", "", "三十", "")),
               "CP932"),
          trap = TRUE),
  fixture("euc-jp.sgf", "EUC-JP (no byte below 0x8E in a character)",
          tree(game("EUC-JP", GN = "名人戦 日本代表", PB = "余正麒",
                    PW = "高尾紳路", EV = "第48期十段戦 予選",
                    C = "日本棋院 記録表", moves = "pc dd pq dp",
                    notes = c("逆転も可能", "", "三々は結構", "")),
               "EUC-JP")),
  fixture("euc-kr.sgf", "labelled EUC-KR, CP949 bytes: 똠 is a CP949 extension (8C 63)",
          tree(game("EUC-KR", GN = "삼성화재배 결승", PB = "이세돌",
                    PW = "똠방각하", EV = "제25회 삼성화재배",
                    C = "타이젬 대국 백 똠방각하", moves = "pd dp pp dd",
                    notes = c("좋은 수", "", "", "")),
               "CP949", differs = "EUC-KR")),
  fixture("iso-8859-1.sgf", "ISO-8859-1",
          tree(game("ISO-8859-1", GN = "Championnat d'Europe",
                    PB = "José Müller", PW = "Ørjan Åström",
                    EV = "Coupe de Paris",
                    C = "Très belle partie, 19×19, «bien joué»",
                    moves = "pd dd pp dp",
                    notes = c("Schöne Öffnung", "", "[A] est mieux", "")),
               "LATIN1", "WINDOWS-1252", also = "LATIN1")),
  fixture("windows-1252.sgf", "Windows-1252: € œ Š ž “ ” – … are bytes 0x80-0x9F",
          tree(game("Windows-1252", GN = "Œuvre complète", PB = "Benoît Cœur",
                    PW = "Ivana Šebek", EV = "European Go Congress – 500 €",
                    C = "“Très belle partie…” pour Žana",
                    moves = "pd dd pq dp", notes = c("œil", "", "", "")),
               "WINDOWS-1252", differs = "LATIN1")),
  fixture("iso-8859-1-cp1252.sgf",
          "labelled ISO-8859-1, Windows-1252 bytes (€ “ ” – œ)",
          tree(game("ISO-8859-1", PB = "Sébastien Lœuf", PW = "Zoë Šimek",
                    C = "Prix: 50 € – “bravo”", moves = "dd pp dp pd"),
               "WINDOWS-1252", differs = "LATIN1")),
  fixture("no-ca-gbk.sgf", "no CA, GBK bytes (high bytes in pairs): guessed GB18030",
          tree(game(NULL, GN = "围棋甲级联赛", PB = "柯洁", PW = "朴廷桓",
                    EV = "第一轮", C = "黑棋中盘胜", moves = "pd dd pq dp"),
               "GBK", "GB18030"),
          warning = "guessed"),
  fixture("no-ca-latin1.sgf", "no CA, Latin-1 bytes: guessed Windows-1252",
          tree(game(NULL, PB = "José Pérez", PW = "François Dubois",
                    C = "Très bien joué", moves = "pd dp pp dd"),
               "LATIN1", "WINDOWS-1252"),
          warning = "guessed"),
  fixture("iso-8859-1-utf8.sgf", "labelled ISO-8859-1, UTF-8 bytes: read as UTF-8",
          tree(game("ISO-8859-1", PB = "José Müller", PW = "Ørjan Åström",
                    C = "Très belle partie – 19×19", moves = "pd dd pp dp"),
               "UTF-8")),
  fixture("unknown-ca.sgf", "CA[klingon]: warned and read as UTF-8",
          tree(game("klingon", PB = "Anna Łukasik", PW = "Kåre Nilsen",
                    C = "Qapla’ ☺", moves = "pd dd pp dp"),
               "UTF-8"),
          warning = "unknown"),
  fixture("utf8-invalid.sgf",
          "UTF-8 with names cut inside their last character: 3 invalid bytes",
          tree(game("UTF-8", PB = cut_value("李昌镐", 1L),
                    PW = cut_value("조훈현", 2L),
                    C = "서버가 이름을 잘랐다", moves = "pd dd pp dp"),
               "UTF-8"),
          warning = "invalid", invalid = 3L),
  fixture("utf8-bom.sgf", "UTF-8 after a byte-order mark, no CA",
          tree(game(NULL, PB = "柯洁", PW = "Ōkubo Ren", C = "UTF-8 mit BOM",
                    moves = "pd dd pp dp"),
               "UTF-8"),
          prefix = as.raw(c(0xEF, 0xBB, 0xBF))),
  fixture("collection.sgf", "two game trees: GB2312 (GBK bytes), then Shift_JIS",
          tree(gb2312_game, "GBK", "GB18030", also = "GBK"),
          tree(shift_jis_game, "CP932"),
          trap = TRUE)
)

# ---------------------------------------------------------------------------
# Writing the fixtures and the manifest.

# manifest.tsv has one row per game tree: file, game (its number in the
# file), label (CA as written, "" when absent), reads (the encoding it is to
# be decoded with), black, white, name (GN), event (EV) and comment (root C)
# as they read, moves ("B[pd];W[dd]..." in order), warning (none, invalid,
# unknown or guessed: the warning of its file), invalid (the count of
# invalid bytes) and about (what the fixture is for).
# The manifest row of a game tree: what the reader must return.
expected_row <- function(fx, k) {
  tr <- fx$trees[[k]]
  root <- tr$rec[[1L]]
  get <- function(id) if (is.null(root[[id]])) "" else value_text(root[[id]])
  moves <- vapply(tr$rec[-1L], function(node) {
    id <- intersect(names(node), c("B", "W"))
    sprintf("%s[%s]", id, node[[id]])
  }, "")
  data.frame(file = fx$file, game = k, label = get("CA"), reads = tr$reads,
             black = get("PB"), white = get("PW"), name = get("GN"),
             event = get("EV"), comment = get("C"),
             moves = paste(moves, collapse = ";"),
             warning = fx$warning,
             invalid = if (is.na(fx$invalid)) "" else as.character(fx$invalid),
             about = fx$about, stringsAsFactors = FALSE)
}

manifest <- do.call(rbind, lapply(fixtures, function(fx) {
  do.call(rbind, lapply(seq_along(fx$trees), expected_row, fx = fx))
}))
if (any(grepl("[\t\n\r]", as.matrix(manifest)))) {
  stop("manifest values may hold no tab or line break")
}

for (fx in fixtures) {
  bytes <- c(fx$prefix, unlist(lapply(fx$trees, function(tr) {
    record_bytes(tr$rec, tr$writes)
  })))
  writeBin(bytes, file.path(out_dir, fx$file))
}
lines <- c(paste(names(manifest), collapse = "\t"),
           do.call(paste, c(unname(manifest), sep = "\t")))
writeBin(charToRaw(enc2utf8(paste0(paste(lines, collapse = "\n"), "\n"))),
         file.path(out_dir, "manifest.tsv"))

# ---------------------------------------------------------------------------
# The check: every fixture read back from its file without the package.

# The properties of decoded SGF text, by the standard escapes ("\" makes the
# next character plain). With `strict`, anything outside the properties but
# parentheses, semicolons and white space is an error.
sgf_properties <- function(text, strict = TRUE, use_bytes = FALSE) {
  pattern <- "(?s)([A-Z]+)\\[((?:[^\\]\\\\]|\\\\.)*)\\]"
  m <- gregexpr(pattern, text, perl = TRUE, useBytes = use_bytes)
  gaps <- regmatches(text, m, invert = TRUE)[[1L]]
  if (strict && !grepl("^[\\s();]*$", paste(gaps, collapse = ""), perl = TRUE)) {
    stop("text outside the properties: ", paste(gaps, collapse = " | "))
  }
  m <- m[[1L]]
  if (m[1L] < 0L) return(data.frame(node = integer(), id = character(), value = character()))
  starts <- attr(m, "capture.start")
  lens <- attr(m, "capture.length")
  semicolons <- vapply(gaps[-length(gaps)], function(g) {
    sum(charToRaw(g) == charToRaw(";"))
  }, 0L)
  value <- substring(text, starts[, 2L], starts[, 2L] + lens[, 2L] - 1L)
  data.frame(node = cumsum(semicolons),
             id = substring(text, starts[, 1L], starts[, 1L] + lens[, 1L] - 1L),
             value = gsub("(?s)\\\\(.)", "\\1", value, perl = TRUE,
                          useBytes = use_bytes),
             stringsAsFactors = FALSE)
}

# What the manifest says of a tree, read back from its properties.
as_row <- function(props) {
  root <- function(id) {
    v <- props$value[props$node == 1L & props$id == id]
    if (length(v)) v[1L] else ""
  }
  moves <- props[props$id %in% c("B", "W"), ]
  list(label = root("CA"), black = root("PB"), white = root("PW"),
       name = root("GN"), event = root("EV"), comment = root("C"),
       moves = paste(sprintf("%s[%s]", moves$id, moves$value), collapse = ";"))
}

fail <- function(file, ...) stop(file, ": ", ..., call. = FALSE)

check_fixture <- function(fx, rows) {
  path <- file.path(out_dir, fx$file)
  bytes <- readBin(path, "raw", file.size(path))
  bom <- as.raw(c(0xEF, 0xBB, 0xBF))
  has_bom <- length(bytes) >= 3L && identical(bytes[1:3], bom)
  if (has_bom != identical(fx$prefix, bom)) fail(fx$file, "byte-order mark")
  if (has_bom) bytes <- bytes[-(1:3)]
  # Game trees start with "(" at the start of a line: neither "(" nor a line
  # break is ever a byte of a character in these encodings (whose second
  # bytes are 0x40 or more).
  starts <- which(bytes == charToRaw("(") &
                    c(TRUE, bytes[-length(bytes)] == charToRaw("\n")))
  if (length(starts) != nrow(rows)) fail(fx$file, length(starts), " game trees")
  ends <- c(starts[-1L] - 1L, length(bytes))
  notes <- character()
  for (k in seq_along(starts)) {
    tr <- fx$trees[[k]]
    row <- rows[rows$game == k, ]
    tb <- bytes[starts[k]:ends[k]]
    if (row$warning == "invalid") {
      text <- decode(tb, row$reads, sub = "\uFFFD")
      n_bad <- lengths(regmatches(text, gregexpr("\uFFFD", text, fixed = TRUE)))
      if (n_bad != as.integer(row$invalid)) fail(fx$file, n_bad, " invalid bytes")
    } else {
      text <- decode(tb, row$reads)
      if (is.na(text)) fail(fx$file, "not valid ", row$reads)
    }
    for (enc in tr$also) {
      if (!identical(decode(tb, enc), text)) fail(fx$file, enc, " reads it otherwise")
    }
    for (enc in tr$differs) {
      if (identical(decode(tb, enc), text)) fail(fx$file, enc, " reads it the same")
    }
    got <- as_row(sgf_properties(text))
    for (col in names(got)) {
      if (!identical(got[[col]], row[[col]])) {
        fail(fx$file, col, " is \"", got[[col]], "\", not \"", row[[col]], "\"")
      }
    }
    # The bytes meet the rules by which the reader picks the encoding.
    high <- rle(as.integer(tb) >= 0x80)
    runs <- high$lengths[high$values]
    if (row$warning == "guessed") {
      if (validUTF8(rawToChar(tb))) fail(fx$file, "valid UTF-8, nothing to guess")
      pairs <- all(runs %% 2L == 0L)
      if (pairs != (row$reads == "GB18030")) fail(fx$file, "high bytes in pairs: ", pairs)
    }
    if (row$label == "ISO-8859-1" && row$reads == "UTF-8" &&
        !(validUTF8(rawToChar(tb)) && length(runs))) {
      fail(fx$file, "not UTF-8 with multi-byte characters")
    }
    if (fx$trap) {
      # Split first, decode after: what a byte-level reader gets.
      raw_text <- rawToChar(tb)
      Encoding(raw_text) <- "bytes"
      naive <- as_row(sgf_properties(raw_text, strict = FALSE, use_bytes = TRUE))
      naive <- lapply(naive, function(v) {
        v <- iconv(v, row$reads, "UTF-8", sub = "?")
        Encoding(v) <- "UTF-8"
        v
      })
      wrong <- names(got)[!mapply(identical, naive, got[names(naive)])]
      kept <- length(strsplit(naive$moves, ";")[[1L]])
      total <- length(strsplit(got$moves, ";")[[1L]])
      if (!length(wrong) || kept == total) {
        fail(fx$file, "a byte-level reader gets it right: no trap")
      }
      notes <- c(notes, sprintf("splitting bytes first keeps %d of %d moves and spoils %s",
                                kept, total, paste(setdiff(wrong, "moves"), collapse = ", ")))
    }
  }
  cat(sprintf("  %-22s ok%s\n", fx$file,
              if (length(notes)) paste0(" (", paste(notes, collapse = "; "), ")") else ""))
}

check <- utils::read.delim(file.path(out_dir, "manifest.tsv"), quote = "",
                           colClasses = "character", na.strings = character(),
                           encoding = "UTF-8", comment.char = "")
if (!identical(check, transform(manifest, game = as.character(game)))) {
  stop("manifest.tsv does not read back as written")
}
cat("Fixtures in", out_dir, "checked:\n")
for (fx in fixtures) check_fixture(fx, check[check$file == fx$file, ])
