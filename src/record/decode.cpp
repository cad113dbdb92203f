// Reading record files and decoding their text to UTF-8.
//
// A record names its character set in the CA[] property of a game tree's
// root. The text is decoded before anything is split: in Shift_JIS, Big5 and
// GBK the second byte of many characters is a backslash or a bracket, which
// read as bytes would end or escape property values.
#include <algorithm>
#include <cctype>
#include <iterator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "core/support.h"
#include "record/record.h"

namespace ishikor {
namespace record {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// The length of the UTF-8 sequence at `p` (at most `left` bytes), or 0 when
// it is not a valid one (overlong forms, surrogates and values above
// U+10FFFF included).
std::size_t Utf8Sequence(const unsigned char* p, std::size_t left) {
  const unsigned char b = p[0];
  if (b < 0x80) return 1;
  auto cont = [&](std::size_t i) { return i < left && (p[i] & 0xC0) == 0x80; };
  if (b >= 0xC2 && b <= 0xDF) return cont(1) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    if (b == 0xE0 && p[1] < 0xA0) return 0;   // overlong
    if (b == 0xED && p[1] >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    if (b == 0xF0 && p[1] < 0x90) return 0;  // overlong
    if (b == 0xF4 && p[1] >= 0x90) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

struct Utf8Scan {
  std::size_t invalid = 0;    // bytes that start no valid sequence
  std::size_t multibyte = 0;  // valid sequences of two bytes or more
  std::size_t high = 0;       // bytes of 0x80 and more
};

Utf8Scan ScanUtf8(std::string_view text) {
  Utf8Scan scan;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    const std::size_t len = Utf8Sequence(p + i, n - i);
    if (len == 0) {
      ++scan.invalid;
      ++scan.high;
      ++i;
    } else {
      ++scan.multibyte;
      scan.high += len;
      i += len;
    }
  }
  return scan;
}

bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Windows-1252 as browsers read it: every byte is a character, the five
// bytes the code page leaves undefined being the C1 controls of Latin-1.
void DecodeWindows1252(std::string_view raw, std::string& out) {
  static const unsigned short kHigh[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  out.reserve(out.size() + raw.size() + raw.size() / 4);
  for (const char c : raw) {
    const auto b = static_cast<unsigned char>(c);
    const unsigned int code = b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b;
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
}

// Whether iconv knows an encoding (none named counts as known).
bool Known(const std::string& encoding) {
  if (encoding.empty() || encoding == "UTF-8" || encoding == "CP1252") return true;
  std::string none;
  std::size_t invalid = 0;
  return ConvertToUtf8(encoding, "", 0, none, invalid);
}

// Appends `text` to `out` with every byte that starts no valid UTF-8
// sequence replaced by U+FFFD; returns the number replaced.
std::size_t RepairUtf8(std::string_view text, std::string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t invalid = 0, i = 0, run = 0;
  out.reserve(out.size() + n + 16);
  while (i < n) {
    const std::size_t len = p[i] < 0x80 ? 1 : Utf8Sequence(p + i, n - i);
    if (len == 0) {
      out.append(text.data() + run, i - run);
      out.append(kReplacement);
      ++invalid;
      run = ++i;
    } else {
      i += len;
    }
  }
  out.append(text.data() + run, n - run);
  return invalid;
}

// Encodings that keep ASCII bytes as ASCII characters and never use an
// ASCII byte inside a multi-byte character other than as its second byte.
bool AsciiCompatible(const std::string& encoding) {
  for (const char* prefix : {"UTF-16", "UTF-32", "UCS", "ISO-2022", "HZ", "UTF-7"}) {
    if (encoding.compare(0, std::strlen(prefix), prefix) == 0) return false;
  }
  return true;
}

// The value of the first CA[] property of the raw bytes, or empty. The value
// names a character set and is ASCII in every encoding.
std::string FindDeclared(std::string_view raw) {
  std::size_t at = 0;
  while ((at = raw.find("CA", at)) != std::string_view::npos) {
    const std::size_t name = at;
    at += 2;
    if (name > 0 && std::isupper(static_cast<unsigned char>(raw[name - 1]))) continue;
    std::size_t p = at;
    while (p < raw.size() && std::isspace(static_cast<unsigned char>(raw[p]))) ++p;
    if (p >= raw.size() || raw[p] != '[') continue;
    const std::size_t close = raw.find(']', p + 1);
    if (close == std::string_view::npos || close - p - 1 > 64) continue;
    std::string value(raw.substr(p + 1, close - p - 1));
    // Names hold letters, digits and a little punctuation.
    bool plain = true;
    for (const char c : value) {
      const auto u = static_cast<unsigned char>(c);
      if (u >= 0x80 || c == '\\' || (!std::isalnum(u) && !std::strchr("-_.:() ", c))) plain = false;
    }
    if (!plain) continue;
    std::size_t b = 0, e = value.size();
    while (b < e && value[b] == ' ') ++b;
    while (e > b && value[e - 1] == ' ') --e;
    return value.substr(b, e - b);
  }
  return std::string();
}

// How much of a text reads as SGF: property values with a known identifier,
// and moves with a well-formed point, counted twice. A decoding that lets a
// second byte end or escape a value scores lower than one that keeps the
// values whole.
long StructureScore(std::string_view text) {
  static const char* const kKnown[] = {
      "B",  "W",  "AB", "AW", "AE", "C",  "N",  "PB", "PW", "BR", "WR", "KM", "HA", "RE",
      "DT", "EV", "RO", "PC", "RU", "SZ", "GN", "GC", "FF", "GM", "CA", "AP", "US", "SO",
      "BT", "WT", "OT", "TM", "LB", "TR", "SQ", "CR", "MA", "PL", "BL", "WL", "OB", "OW"};
  long score = 0;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    if (text[i] != '[') {
      ++i;
      continue;
    }
    std::size_t e = i;
    while (e > 0 && std::isupper(static_cast<unsigned char>(text[e - 1]))) --e;
    const std::string_view id = text.substr(e, i - e);
    std::size_t close = i + 1;
    while (close < n && text[close] != ']') close += text[close] == '\\' ? 2 : 1;
    if (close >= n) break;
    const std::string_view value = text.substr(i + 1, close - i - 1);
    for (const char* known : kKnown) {
      if (id == known) {
        ++score;
        if ((id == "B" || id == "W") &&
            (value.empty() || (value.size() == 2 && std::islower(static_cast<unsigned char>(value[0])) &&
                               std::islower(static_cast<unsigned char>(value[1]))))) {
          score += 2;
        }
        break;
      }
    }
    i = close + 1;
  }
  return score;
}

// How much the high bytes of a text look like each of three readings: the
// share of them that form common characters of GB2312 (the level-1
// hanzi), of Shift_JIS (kana and level-1 kanji), and of Latin-1 (accented
// letters within words).
struct Likeness {
  double gb = 0, sjis = 0, latin = 0;
};

Likeness LikenessOf(std::string_view raw) {
  const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
  const std::size_t n = raw.size();
  std::size_t high = 0, gb = 0, sjis = 0, latin = 0;
  auto letter = [&](std::size_t i) {
    return i < n && (std::isalpha(p[i]) || (p[i] >= 0xC0 && p[i] != 0xD7 && p[i] != 0xF7));
  };
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] < 0x80) continue;
    ++high;
    if (p[i] >= 0xC0 && p[i] != 0xD7 && p[i] != 0xF7 && ((i > 0 && letter(i - 1)) || letter(i + 1))) {
      ++latin;
    }
  }
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (p[i] < 0x81 || p[i] == 0xFF) continue;
    const unsigned char lead = p[i], trail = p[i + 1];
    if (trail >= 0x40 && trail <= 0xFE && trail != 0x7F) {
      if (lead >= 0xB0 && lead <= 0xD7 && trail >= 0xA1) gb += 2;
      ++i;
    }
  }
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const unsigned char lead = p[i], trail = p[i + 1];
    const bool is_lead = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    if (!is_lead) continue;
    if (trail >= 0x40 && trail <= 0xFC && trail != 0x7F) {
      if (lead == 0x82 || lead == 0x83 || (lead >= 0x88 && lead <= 0x98)) sjis += 2;
      ++i;
    }
  }
  Likeness out;
  if (high > 0) {
    out.gb = static_cast<double>(gb) / static_cast<double>(high);
    out.sjis = static_cast<double>(sjis) / static_cast<double>(high);
    out.latin = static_cast<double>(latin) / static_cast<double>(high);
  }
  return out;
}

// Decodes a record that names no encoding and is not valid UTF-8: the
// double-byte East Asian readings (GB18030, Shift_JIS) or the Western one
// (Windows-1252), whichever keeps most of the record's structure; ties go
// to the one the bytes look most like.
void Guess(std::string_view raw, Decoded& out) {
  const Likeness like = LikenessOf(raw);
  struct Candidate {
    const char* encoding;
    double likeness;
  };
  Candidate order[3] = {{"GB18030", like.gb}, {"CP932", like.sjis}, {"CP1252", like.latin}};
  std::stable_sort(std::begin(order), std::end(order),
                   [](const Candidate& a, const Candidate& b) { return a.likeness > b.likeness; });
  long best = -1;
  for (const Candidate& candidate : order) {
    Decoded attempt;
    DecodeAs(raw, candidate.encoding, attempt);
    const long score = StructureScore(attempt.text) - static_cast<long>(attempt.invalid);
    if (score > best) {
      best = score;
      out.text = std::move(attempt.text);
      out.encoding = attempt.encoding;
      out.invalid = attempt.invalid;
    }
  }
  out.guessed = true;
}

std::string Lowered(std::string_view label) {
  std::string key;
  for (const char c : label) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u)) key += static_cast<char>(std::tolower(u));
  }
  return key;
}

}  // namespace

std::string CanonicalEncoding(std::string_view label) {
  const std::string key = Lowered(label);
  if (key.empty()) return std::string();
  struct Alias {
    const char* key;
    const char* name;
  };
  static const Alias kAliases[] = {
      {"utf8", "UTF-8"},           {"unicode11utf8", "UTF-8"},  {"utf", "UTF-8"},
      {"gb2312", "GB18030"},       {"gbk", "GB18030"},          {"gb18030", "GB18030"},
      {"cp936", "GB18030"},        {"ms936", "GB18030"},        {"windows936", "GB18030"},
      {"euccn", "GB18030"},        {"xeuccn", "GB18030"},       {"xgbk", "GB18030"},
      {"csgb2312", "GB18030"},     {"gb231280", "GB18030"},     {"chinese", "GB18030"},
      {"big5", "BIG5-HKSCS"},      {"big5hkscs", "BIG5-HKSCS"}, {"csbig5", "BIG5-HKSCS"},
      {"xxbig5", "BIG5-HKSCS"},    {"cnbig5", "BIG5-HKSCS"},    {"cp950", "CP950"},
      {"ms950", "CP950"},          {"windows950", "CP950"},     {"shiftjis", "CP932"},
      {"sjis", "CP932"},           {"mskanji", "CP932"},        {"cp932", "CP932"},
      {"ms932", "CP932"},          {"windows31j", "CP932"},     {"xsjis", "CP932"},
      {"csshiftjis", "CP932"},     {"xmscp932", "CP932"},       {"eucjp", "EUC-JP"},
      {"xeucjp", "EUC-JP"},        {"ujis", "EUC-JP"},          {"euckr", "CP949"},
      {"cp949", "CP949"},          {"ms949", "CP949"},          {"uhc", "CP949"},
      {"windows949", "CP949"},     {"ksc56011987", "CP949"},    {"ksc5601", "CP949"},
      {"cseuckr", "CP949"},        {"korean", "CP949"},         {"iso88591", "CP1252"},
      {"latin1", "CP1252"},        {"l1", "CP1252"},            {"isolatin1", "CP1252"},
      {"cp819", "CP1252"},         {"ibm819", "CP1252"},        {"usascii", "CP1252"},
      {"ascii", "CP1252"},         {"ansix341968", "CP1252"},   {"iso646us", "CP1252"},
      {"cp1252", "CP1252"},        {"windows1252", "CP1252"},   {"xcp1252", "CP1252"},
      {"utf16", "UTF-16"},         {"utf16le", "UTF-16LE"},     {"utf16be", "UTF-16BE"},
      {"iso2022jp", "ISO-2022-JP"}};
  for (const Alias& alias : kAliases) {
    if (key == alias.key) return alias.name;
  }
  std::size_t b = 0, e = label.size();
  while (b < e && std::isspace(static_cast<unsigned char>(label[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(label[e - 1]))) --e;
  return std::string(label.substr(b, e - b));
}

void DecodeAs(std::string_view raw, const std::string& encoding, Decoded& out) {
  out.encoding = encoding;
  out.text.clear();
  if (encoding == "UTF-8") {
    out.invalid = RepairUtf8(raw, out.text);
    return;
  }
  if (encoding == "CP1252") {
    DecodeWindows1252(raw, out.text);
    out.invalid = 0;
    return;
  }
  if (AsciiCompatible(encoding) && IsAscii(raw) && Known(encoding)) {
    out.text.assign(raw.data(), raw.size());
    out.invalid = 0;
    return;
  }
  std::size_t invalid = 0;
  if (!ConvertToUtf8(encoding, raw.data(), raw.size(), out.text, invalid)) {
    out.unknown = true;
    out.encoding = "UTF-8";
    out.invalid = RepairUtf8(raw, out.text);
    return;
  }
  // What iconv writes is UTF-8; make sure of it, as every string we return
  // must be.
  if (ScanUtf8(out.text).invalid > 0) {
    std::string checked;
    RepairUtf8(out.text, checked);
    out.text.swap(checked);
  }
  out.invalid = invalid;
}

Decoded DecodeRecord(std::string& raw, const std::string& encoding) {
  Decoded out;
  std::string_view bytes(raw);
  std::string chosen;
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    bytes.remove_prefix(3);
    chosen = "UTF-8";
    out.fixed = true;
  } else if (bytes.size() >= 2 && (bytes.compare(0, 2, "\xFF\xFE") == 0 ||
                                   bytes.compare(0, 2, "\xFE\xFF") == 0)) {
    chosen = bytes[0] == '\xFF' ? "UTF-16LE" : "UTF-16BE";
    bytes.remove_prefix(2);
    out.fixed = true;
  }
  if (!encoding.empty()) {
    chosen = CanonicalEncoding(encoding);
    out.fixed = true;
    DecodeAs(bytes, chosen, out);
    if (out.unknown) Stop("unknown encoding '" + encoding + "'");
    return out;
  }
  if (out.fixed) {
    DecodeAs(bytes, chosen, out);
    return out;
  }
  out.declared = FindDeclared(bytes);
  chosen = CanonicalEncoding(out.declared);
  if (chosen.empty() || chosen == "UTF-8" || (AsciiCompatible(chosen) && IsAscii(bytes))) {
    // The common case: the bytes are the text. They move over unchanged.
    const Utf8Scan scan = ScanUtf8(bytes);
    if (scan.invalid == 0 && Known(chosen)) {
      out.encoding = chosen.empty() ? "UTF-8" : chosen;
      out.text.swap(raw);
      return out;
    }
  }
  if (chosen.empty()) {
    // No CA[]: UTF-8, unless the bytes plainly are not.
    // Text of valid UTF-8 with a few bad bytes (a name cut short in the
    // middle of a character) stays UTF-8; text whose high bytes look more
    // like one of the older encodings is read in it.
    const Utf8Scan scan = ScanUtf8(bytes);
    const Likeness like = LikenessOf(bytes);
    const double utf8 = static_cast<double>(scan.high - scan.invalid) /
                        static_cast<double>(scan.high > 0 ? scan.high : 1);
    if (scan.invalid == 0 || utf8 >= std::max({like.gb, like.sjis, like.latin})) {
      DecodeAs(bytes, "UTF-8", out);
    } else {
      Guess(bytes, out);
    }
    return out;
  }
  if (chosen != "UTF-8" && AsciiCompatible(chosen) && !IsAscii(bytes)) {
    // Text declared in another encoding that is valid UTF-8 is read as
    // UTF-8 when the declared reading fails or is a single-byte Western
    // one, in which valid multi-byte UTF-8 is all but impossible.
    const Utf8Scan scan = ScanUtf8(bytes);
    if (scan.invalid == 0 && scan.multibyte > 0) {
      if (chosen == "CP1252") {
        DecodeAs(bytes, "UTF-8", out);
        return out;
      }
      DecodeAs(bytes, chosen, out);
      if (out.invalid > 0) DecodeAs(bytes, "UTF-8", out);
      return out;
    }
  }
  DecodeAs(bytes, chosen, out);
  return out;
}

bool ValidUtf8(std::string_view text) { return ScanUtf8(text).invalid == 0; }

std::string EncodingNote(const Decoded& decoded, const std::string& label) {
  std::string note;
  auto add = [&note](const std::string& text) {
    if (!note.empty()) note += "; ";
    note += text;
  };
  if (decoded.unknown) add("unknown encoding CA[" + decoded.declared + "], read as UTF-8");
  if (decoded.guessed) {
    add("no CA[] and not valid UTF-8: read as " + decoded.encoding +
        " (a guess; give 'encoding' to choose)");
  }
  if (decoded.invalid > 0) {
    add(std::to_string(decoded.invalid) + (decoded.invalid == 1 ? " byte" : " bytes") +
        " invalid in " + decoded.encoding + " replaced by U+FFFD");
  }
  if (note.empty()) return note;
  return label + ": " + note;
}

}  // namespace record
}  // namespace ishikor
