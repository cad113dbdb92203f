# Makes the fixtures of tests/testthat/test-collection-files.R: collection
# files as they come from servers and merged downloads (game trees in
# different encodings one after the other, trees without CA, ISO-2022-JP,
# trees wrapped in one pair of parentheses, stray parentheses, records cut
# short, UTF-32 with a byte-order mark), and manifest.tsv, which says what
# read_sgf() must get from each: for every game tree its number, whether it
# is a game or a failure, the black player, the root comment and the moves,
# and the note said of it (its kind and a piece of its message).
#
# Usage (from the repository root): Rscript tools/make-collection-fixtures.R
#
# The values end in characters whose last byte is 0x5C ("\") or 0x5D ("]")
# in their encoding, right before the "]" that closes them, and the
# ISO-2022-JP tree holds characters whose bytes are "(", ")", ";", "[", "]"
# and "\": a reader that finds the trees or values of such a file on bytes
# read one by one, or in one encoding for the whole file, loses or merges
# games there. The script checks that the characters are such traps, and
# that every tree's bytes decode back to its text with iconv(). It writes
# the same bytes on every run.

if (!isTRUE(l10n_info()[["UTF-8"]])) {
  stop("run this in a UTF-8 locale: the record texts below are UTF-8")
}
if (!dir.exists(file.path("tests", "testthat"))) {
  stop("run this from the repository root")
}
out_dir <- file.path("tests", "testthat", "fixtures", "collections")
dir.create(out_dir, showWarnings = FALSE, recursive = TRUE)

encode <- function(text, enc) {
  if (enc == "UTF-8") return(charToRaw(enc2utf8(text)))
  bytes <- iconv(text, "UTF-8", enc, toRaw = TRUE)[[1L]]
  if (is.null(bytes)) stop(sprintf("%s cannot hold \"%s\"", enc, text))
  bytes
}

# The last byte of a character in an encoding.
last_byte <- function(char, enc) {
  b <- encode(char, enc)
  b[length(b)]
}
# Trap characters: Shift_JIS 表 (95 5C), 能 (94 5C), 余 (97 5D); Big5 許
# (B3 5C), 功 (A5 5C), 孫 (AE 5D); GBK 誠 (D5 5C), 運 (DF 5C), 慮 (91 5D).
traps <- list(CP932 = c("表" = "5c", "能" = "5c", "余" = "5d"),
              BIG5 = c("許" = "5c", "功" = "5c", "孫" = "5d"),
              GBK = c("誠" = "5c", "運" = "5c", "慮" = "5d"))
for (enc in names(traps)) {
  for (ch in names(traps[[enc]])) {
    stopifnot(identical(as.character(last_byte(ch, enc)), traps[[enc]][[ch]]))
  }
}

# A game tree: root properties (CA left out when NULL), then one node per
# move with colours alternating from black, `notes` the comments of moves.
tree <- function(CA, PB, C, moves, notes = "", enc = CA, tail = ")") {
  points <- strsplit(moves, " ")[[1L]]
  notes <- rep_len(notes, length(points))
  root <- paste0(";GM[1]FF[4]", if (!is.null(CA)) sprintf("CA[%s]", CA),
                 "SZ[19]PB[", PB, "]C[", C, "]")
  nodes <- vapply(seq_along(points), function(k) {
    paste0(";", if (k %% 2L == 1L) "B" else "W", "[", points[k], "]",
           if (nzchar(notes[k])) paste0("C[", notes[k], "]") else "")
  }, "")
  text <- paste0("(", root, "\n", paste(nodes, collapse = "\n"), tail)
  bytes <- encode(text, enc)
  # The bytes decode back to the text.
  back <- iconv(list(bytes), if (enc == "GBK") "GB18030" else enc, "UTF-8")
  Encoding(back) <- "UTF-8"
  stopifnot(identical(back, enc2utf8(text)))
  list(bytes = bytes, black = PB, comment = C,
       moves = paste(sprintf("%s[%s]", rep_len(c("B", "W"), length(points)), points),
                     collapse = ";"))
}

nl <- charToRaw("\n")
rows <- list()
# A manifest row: a game (`t` a tree), a failure or a note of the file.
add_row <- function(file, game, status, t = NULL, kind = "", note = "") {
  rows[[length(rows) + 1L]] <<- data.frame(
    file = file, game = game, status = status,
    black = if (is.null(t)) "" else t$black,
    comment = if (is.null(t)) "" else t$comment,
    moves = if (is.null(t)) "" else t$moves,
    kind = kind, note = note, stringsAsFactors = FALSE)
}
# Writes a file of pieces (trees or raw bytes) and its manifest rows: each
# tree piece is list(tree, kind, note) or a failure list(NULL, "failed",
# message).
write_fixture <- function(file, pieces) {
  bytes <- raw()
  game <- 0L
  for (p in pieces) {
    if (is.raw(p)) {
      bytes <- c(bytes, p)
      next
    }
    if (!is.null(p$bytes)) {
      bytes <- c(bytes, p$bytes)
    }
    if (isTRUE(p$counts)) {
      game <- game + 1L
      if (identical(p$status, "failed")) {
        add_row(file, game, "failed", note = p$note)
      } else {
        add_row(file, game, "game", p$tree, p$kind, p$note)
      }
    }
  }
  writeBin(bytes, file.path(out_dir, file))
}
game_piece <- function(t, kind = "", note = "") {
  list(bytes = t$bytes, counts = TRUE, tree = t, kind = kind, note = note)
}
failed_piece <- function(text, note) {
  list(bytes = charToRaw(text), counts = TRUE, status = "failed", note = note)
}

gb <- tree("GB2312", "王立誠", "黑棋考慮", "qd dc pq do",
           c("白棋好運", "", "王立誠", ""), enc = "GBK")
no_ca_ascii <- tree(NULL, "Lee Sedol", "plain ASCII, no CA", "pd dd pp dp qf",
                    enc = "UTF-8")
utf8 <- tree("UTF-8", "柯洁", "Schöne Partie 🙂", "dd pp cq")
big5 <- tree("Big5", "許皓鋐", "挑戰成功", "pd dp qp dc",
             c("孫", "", "", "許"), enc = "BIG5")
no_ca_gbk <- tree(NULL, "黑棋", "中盘胜 好運", "pd dd pq dp", enc = "GBK")
sjis <- tree("Shift_JIS", "余正麒", "記録表", "pd dd pq dp fq",
             c("逆転も可能", "", "余", "", "表"), enc = "CP932")
utf8_2 <- tree(NULL, "신진서", "대국 表 許 誠", "qq cc", enc = "UTF-8")

# Seven trees in five encodings, a tree without CA after a GB2312 one,
# text before and between the trees.
write_fixture("mixed.sgf", list(
  charToRaw("Downloaded from three servers\n"),
  game_piece(gb), nl, game_piece(no_ca_ascii), nl, game_piece(utf8),
  charToRaw("\n-- merged --\n"), game_piece(big5), nl,
  game_piece(no_ca_gbk, "encoding", "read as GB18030 (a guess"), nl,
  game_piece(sjis), nl, game_piece(utf8_2), nl))

# ISO-2022-JP: kanji whose JIS bytes are ( ) ; [ ] \ (0x30 0x28 for the
# first, and so on), between ASCII; the last tree has no CA.
jis_char <- function(first, second) {
  ch <- iconv(list(as.raw(c(0x1B, 0x24, 0x42, first, second, 0x1B, 0x28, 0x42))),
              "ISO-2022-JP", "UTF-8")
  stopifnot(!is.na(ch), nchar(ch) == 1L)
  ch
}
jis_traps <- paste0(mapply(jis_char, 0x30:0x35, as.integer(charToRaw("();[]\\"))),
                    collapse = "")
jis_bytes <- encode(jis_traps, "ISO-2022-JP")
stopifnot(all(charToRaw("();[]\\") %in% jis_bytes))
jis <- tree("ISO-2022-JP", "本因坊秀策", jis_traps, "pd dd pq",
            c("日本棋院", "", "碁"), enc = "ISO-2022-JP")
write_fixture("iso-2022-jp.sgf", list(
  game_piece(tree("UTF-8", "Ann", "first", "aa bb")), nl, game_piece(jis), nl,
  game_piece(tree(NULL, "Bob", "third", "cc dd ee", enc = "UTF-8")), nl,
  game_piece(tree(NULL, "秀策", jis_traps, "qq dd", c("碁", ""), enc = "ISO-2022-JP"),
             "encoding", "read as ISO-2022-JP (a guess"), nl))

# Game trees wrapped in one pair of parentheses, each in its own CA.
write_fixture("wrapped.sgf", list(
  charToRaw("("), game_piece(gb), game_piece(utf8), game_piece(sjis),
  charToRaw(")\n")))

# Stray parentheses: "()", a tree of junk, a "(" at the end; the trees
# around them are kept and keep their numbers.
write_fixture("stray.sgf", list(
  game_piece(tree("UTF-8", "Ann", "one", "aa bb")), nl,
  failed_piece("()", "holds no node"), nl,
  game_piece(utf8), nl,
  failed_piece("(junk)", "holds no node"), nl,
  game_piece(big5), nl,
  failed_piece("(", "ends with a '('")))

# Cut short: inside a value (the node keeps W[bb]), inside the value of a
# node's only property, and without its closing parentheses.
chop <- function(t, n) {
  t$bytes <- t$bytes[seq_len(length(t$bytes) - n)]
  t
}
write_fixture("cut-value.sgf", list(
  game_piece(chop(tree("UTF-8", "Ann", "cut", "aa bb", c("", "unfinished"),
                       tail = ""), 1L),
             "damaged", "inside a value of C in node 3")))
rows[[length(rows)]]$moves <- "B[aa];W[bb]"
cut_node <- tree("UTF-8", "Ann", "cut in a node", "aa", tail = "")
cut_node$bytes <- c(cut_node$bytes, charToRaw("\n;W["))
write_fixture("cut-node.sgf", list(
  game_piece(tree(NULL, "Bob", "first", "cc dd", enc = "UTF-8")), nl,
  game_piece(cut_node, "damaged", "inside a value of W in node 3")))
write_fixture("cut-parentheses.sgf", list(
  game_piece(tree("Shift_JIS", "余正麒", "記録表", "pd dd pq", c("余", "表", "能"),
                  enc = "CP932", tail = "\n(;W[aa])(;W[bb]"),
             "damaged", "2 missing ')' added")))
rows[[length(rows)]]$moves <- "B[pd];W[dd];B[pq];W[aa]"

# No CA, not UTF-8: Big5 whose root comment ends in 功 (A5 5C) right
# before Black's first move, and Latin-1 whose only high bytes are © and °.
write_fixture("no-ca-big5.sgf", list(
  game_piece(tree(NULL, "許皓鋐", "挑戰成功", "pd dp qp dc", c("孫", "", "", ""),
                  enc = "BIG5"),
             "encoding", "read as BIG5-HKSCS (a guess")))
write_fixture("no-ca-latin1-signs.sgf", list(
  game_piece(tree(NULL, "Ann ©", "© 2001, 20°", "pd dp qp", enc = "latin1"),
             "encoding", "read as CP1252 (a guess")))

# UTF-32 with a byte-order mark, little- and big-endian, two trees each.
for (e in c("LE", "BE")) {
  bom <- if (e == "LE") as.raw(c(0xFF, 0xFE, 0, 0)) else as.raw(c(0, 0, 0xFE, 0xFF))
  a <- tree(NULL, "柯洁", "UTF-32 表", "pd dd", enc = paste0("UTF-32", e))
  b <- tree(NULL, "신진서", "second", "qq", enc = paste0("UTF-32", e))
  write_fixture(sprintf("utf-32%s.sgf", tolower(e)),
                list(bom, game_piece(a), game_piece(b)))
}

# Sixty trees as a merged download holds them: six encodings in turn.
kinds <- list(
  list(CA = "GB2312", enc = "GBK", PB = "王立誠", C = "考慮", note = "好運"),
  list(CA = "Big5", enc = "BIG5", PB = "許皓鋐", C = "成功", note = "孫"),
  list(CA = "Shift_JIS", enc = "CP932", PB = "余正麒", C = "記録表", note = "能"),
  list(CA = "UTF-8", enc = "UTF-8", PB = "柯洁", C = "表 許 誠", note = "好手"),
  list(CA = NULL, enc = "UTF-8", PB = "Lee", C = "no CA", note = "ok"),
  list(CA = "EUC-KR", enc = "CP949", PB = "신진서", C = "대국", note = "백"))
letters_pd <- c("pd", "dd", "pq", "dp", "qf", "fq", "cc", "qq")
pieces <- list()
for (k in 1:60) {
  kind <- kinds[[(k - 1L) %% length(kinds) + 1L]]
  n <- 2L + k %% 7L
  pieces[[length(pieces) + 1L]] <- game_piece(tree(
    kind$CA, paste(kind$PB, k), kind$C, paste(letters_pd[seq_len(n)], collapse = " "),
    kind$note, enc = kind$enc))
  pieces[[length(pieces) + 1L]] <- nl
}
write_fixture("mixed-60.sgf", pieces)

manifest <- do.call(rbind, rows)
utils::write.table(manifest, file.path(out_dir, "manifest.tsv"), sep = "\t",
                   quote = FALSE, row.names = FALSE, fileEncoding = "UTF-8")
cat(sprintf("%d fixtures, %d rows, in %s\n", length(unique(manifest$file)),
            nrow(manifest), out_dir))
