// Reading record files and decoding their text to UTF-8.
//
// A record names its character set in the CA[] property of a game tree's
// root, and a collection file may hold trees in several (merged from
// several servers). Each tree is found on the bytes, reading them in the
// encoding of that tree: in Shift_JIS, Big5 and GBK the second byte of many
// characters is a backslash or a bracket, and in ISO-2022-JP any ASCII byte
// may be half of a character, so that bytes read one by one would end or
// escape property values and trees. Each tree is then decoded on its own.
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

// An encoding's name in lower case, letters and digits only.
std::string Lowered(std::string_view label) {
  std::string key;
  for (const char c : label) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u)) key += static_cast<char>(std::tolower(u));
  }
  return key;
}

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
const unsigned short kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

unsigned int Windows1252(unsigned char b) { return b >= 0x80 && b < 0xA0 ? kHigh1252[b - 0x80] : b; }

void DecodeWindows1252(std::string_view raw, std::string& out) {
  out.reserve(out.size() + raw.size() + raw.size() / 4);
  for (const char c : raw) {
    const auto b = static_cast<unsigned char>(c);
    const unsigned int code = Windows1252(b);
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
  const std::string key = Lowered(encoding);
  if (key == "unicode11utf8") return true;
  for (const char* prefix : {"utf16", "utf32", "ucs", "unicode", "iso2022", "csiso2022", "hz", "utf7"}) {
    if (key.compare(0, std::strlen(prefix), prefix) == 0) return false;
  }
  return true;
}

// How much the high bytes of a text look like each reading: the share of
// them that form valid UTF-8 sequences; that form common characters of
// GB2312 (the level-1 hanzi), of Big5 (the frequent hanzi, A440-C67E) and of
// Shift_JIS (kana and level-1 kanji); and that read as Latin-1 (accented
// letters within words, signs such as © ° “ – standing alone among ASCII).
struct Likeness {
  double utf8 = 0, gb = 0, big5 = 0, sjis = 0, latin = 0;
};

Likeness LikenessOf(std::string_view raw) {
  const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
  const std::size_t n = raw.size();
  std::size_t high = 0, utf8 = 0, gb = 0, big5 = 0, sjis = 0, latin = 0;
  auto letter = [&](std::size_t i) {
    return i < n && (std::isalpha(p[i]) || (p[i] >= 0xC0 && p[i] != 0xD7 && p[i] != 0xF7));
  };
  auto ascii = [&](std::size_t i) { return i >= n || p[i] < 0x80; };
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] < 0x80) continue;
    ++high;
    if (p[i] >= 0xC0 && p[i] != 0xD7 && p[i] != 0xF7 && ((i > 0 && letter(i - 1)) || letter(i + 1))) {
      ++latin;
    } else if ((i == 0 || ascii(i - 1)) && ascii(i + 1)) {
      ++latin;  // a sign or a typographic mark (© ° “ – …) among ASCII
    }
  }
  for (std::size_t i = 0; i < n;) {
    const std::size_t len = p[i] < 0x80 ? 1 : Utf8Sequence(p + i, n - i);
    if (len > 1) utf8 += len;
    i += len == 0 ? 1 : len;
  }
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (p[i] < 0x81 || p[i] == 0xFF) continue;
    const unsigned char lead = p[i], trail = p[i + 1];
    if (trail >= 0x40 && trail <= 0xFE && trail != 0x7F) {
      if (lead >= 0xB0 && lead <= 0xD7 && trail >= 0xA1) gb += 2;  // both bytes high
      ++i;
    }
  }
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (p[i] < 0x81 || p[i] == 0xFF) continue;
    const unsigned char lead = p[i], trail = p[i + 1];
    if ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE)) {
      if (lead >= 0xA4 && lead <= 0xC6) big5 += trail >= 0x80 ? 2 : 1;
      ++i;
    }
  }
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const unsigned char lead = p[i], trail = p[i + 1];
    const bool is_lead = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    if (!is_lead) continue;
    if (trail >= 0x40 && trail <= 0xFC && trail != 0x7F) {
      if (lead == 0x82 || lead == 0x83 || (lead >= 0x88 && lead <= 0x98)) sjis += trail >= 0x80 ? 2 : 1;
      ++i;
    }
  }
  Likeness out;
  if (high > 0) {
    const auto share = [high](std::size_t count) {
      return static_cast<double>(count) / static_cast<double>(high);
    };
    out.utf8 = share(utf8);
    out.gb = share(gb);
    out.big5 = share(big5);
    out.sjis = share(sjis);
    out.latin = share(latin);
  }
  return out;
}

// How the bytes of an encoding make characters, as far as finding the
// structure of a record in them goes. Only ASCII bytes that stand for
// themselves can be brackets, backslashes or parentheses; in UTF-8, EUC and
// single-byte encodings every byte of a multi-byte character is 0x80 or
// more, so they read byte by byte.
enum class Kind { kSingle, kGb18030, kBig5, kSjis, kKorean, kJohab, kIso2022, kHz };

bool StartsWith(const std::string& key, const char* prefix) {
  return key.compare(0, std::strlen(prefix), prefix) == 0;
}

Kind KindOf(const std::string& encoding) {
  const std::string key = Lowered(encoding);
  for (const char* k : {"gb18030", "gbk", "cp936", "gb2312", "ms936", "windows936", "euccn", "chinese"}) {
    if (StartsWith(key, k)) return Kind::kGb18030;
  }
  for (const char* k : {"big5", "cp950", "ms950", "windows950", "cnbig5", "xxbig5", "csbig5"}) {
    if (StartsWith(key, k)) return Kind::kBig5;
  }
  for (const char* k : {"cp932", "ms932", "shiftjis", "sjis", "mskanji", "windows31j", "csshiftjis",
                        "xsjis", "xmscp932"}) {
    if (StartsWith(key, k)) return Kind::kSjis;
  }
  for (const char* k : {"cp949", "ms949", "uhc", "euckr", "windows949", "ksc5601", "cseuckr", "korean"}) {
    if (StartsWith(key, k)) return Kind::kKorean;
  }
  if (StartsWith(key, "johab") || key == "cp1361") return Kind::kJohab;
  if (StartsWith(key, "iso2022") || StartsWith(key, "csiso2022")) return Kind::kIso2022;
  if (key == "hz" || StartsWith(key, "hzgb")) return Kind::kHz;
  return Kind::kSingle;
}

// Reads the bytes of a record character by character: Step() gives the
// length of the character at `i` and whether it is an ASCII byte standing
// for itself. Stateful encodings (ISO-2022, HZ) leave ASCII with escape
// sequences or shifts, after which no byte stands for itself until they
// return to it.
class ByteReader {
 public:
  explicit ByteReader(Kind kind) : kind_(kind) {}

  std::size_t Step(const unsigned char* p, std::size_t i, std::size_t n, bool& plain) {
    const unsigned b = p[i];
    plain = false;
    if (kind_ == Kind::kIso2022) {
      if (b == 0x1B) return Escape(p, i, n);
      if (b == 0x0E || b == 0x0F) {  // shift out, shift in
        shifted_ = b == 0x0E;
        return 1;
      }
      plain = !shifted_ && b < 0x80;
      return 1;
    }
    if (kind_ == Kind::kHz) {
      if (b == '~' && i + 1 < n) {
        const unsigned c = p[i + 1];
        if (!shifted_ && (c == '{' || c == '~' || c == '\n')) {
          shifted_ = c == '{';
          return 2;
        }
        if (shifted_ && c == '}') {
          shifted_ = false;
          return 2;
        }
      }
      plain = !shifted_ && b < 0x80;
      return 1;
    }
    if (b < 0x80) {
      plain = true;
      return 1;
    }
    if (i + 1 >= n) return 1;
    const unsigned t = p[i + 1];
    switch (kind_) {
      case Kind::kGb18030:
        if (b == 0x80 || b == 0xFF) return 1;
        if (t >= 0x30 && t <= 0x39) {
          const bool four = i + 3 < n && p[i + 2] >= 0x81 && p[i + 2] <= 0xFE && p[i + 3] >= 0x30 &&
                            p[i + 3] <= 0x39;
          return four ? 4 : 1;
        }
        return t >= 0x40 && t <= 0xFE && t != 0x7F ? 2 : 1;
      case Kind::kBig5:
        return b >= 0x81 && b <= 0xFE && ((t >= 0x40 && t <= 0x7E) || (t >= 0xA1 && t <= 0xFE)) ? 2 : 1;
      case Kind::kSjis:
        return ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) &&
                       ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC))
                   ? 2
                   : 1;
      case Kind::kKorean:
        return b >= 0x81 && b <= 0xFE &&
                       ((t >= 0x41 && t <= 0x5A) || (t >= 0x61 && t <= 0x7A) || (t >= 0x81 && t <= 0xFE))
                   ? 2
                   : 1;
      case Kind::kJohab:
        return b >= 0x84 && b <= 0xF9 && ((t >= 0x31 && t <= 0x7E) || (t >= 0x91 && t <= 0xFE)) ? 2 : 1;
      default:
        return 1;
    }
  }

 private:
  // An escape sequence of ISO-2022: a designation to G0 switches between
  // ASCII (ESC ( B, ESC ( J) and a character set whose bytes are not ASCII
  // (ESC $ @, ESC $ B, ESC $ A, ESC $ ( D, ESC ( I, ...); designations to
  // the other sets (ESC $ ) C, ESC . A, ...) change nothing by themselves.
  std::size_t Escape(const unsigned char* p, std::size_t i, std::size_t n) {
    if (i + 2 >= n) return 1;
    const unsigned a = p[i + 1], c = p[i + 2];
    if (a == '(') {
      shifted_ = !(c == 'B' || c == 'J');
      return 3;
    }
    if (a == '$') {
      if (c == '@' || c == 'A' || c == 'B') {
        shifted_ = true;
        return 3;
      }
      if (i + 3 < n && c == '(') {
        shifted_ = true;
        return 4;
      }
      if (i + 3 < n && (c == ')' || c == '*' || c == '+')) return 4;
      return 2;
    }
    if (a == ')' || a == '*' || a == '+' || a == '-' || a == '.' || a == '/') return 3;
    return 2;
  }

  Kind kind_;
  bool shifted_ = false;
};

// One past the ")" that closes the game tree whose "(" is at `begin`, read
// in `kind`; the size of the bytes when it is never closed.
std::size_t SingleTreeEnd(std::string_view bytes, std::size_t begin, bool* closed = nullptr);

std::size_t TreeEnd(std::string_view bytes, std::size_t begin, Kind kind) {
  if (kind == Kind::kSingle) return SingleTreeEnd(bytes, begin);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  ByteReader reader(kind);
  std::size_t depth = 0;
  bool value = false, escaped = false;
  for (std::size_t i = begin; i < n;) {
    bool plain = false;
    const std::size_t len = reader.Step(p, i, n, plain);
    if (value) {
      if (escaped) {
        escaped = false;
      } else if (plain && p[i] == '\\') {
        escaped = true;
      } else if (plain && p[i] == ']') {
        value = false;
      }
    } else if (plain) {
      if (p[i] == '[') {
        value = true;
      } else if (p[i] == '(') {
        ++depth;
      } else if (p[i] == ')' && depth > 0 && --depth == 0) {
        return i + 1;
      }
    }
    i += len;
  }
  return n;
}

// TreeEnd() in Kind::kSingle, where every ASCII byte stands for itself:
// values skipped to their closing "]" at once. `closed` (when given) says
// whether the tree's ")" was found.
std::size_t SingleTreeEnd(std::string_view bytes, std::size_t begin, bool* closed) {
  if (closed != nullptr) *closed = false;
  const char* p = bytes.data();
  const std::size_t n = bytes.size();
  std::size_t depth = 0;
  for (std::size_t i = begin; i < n;) {
    const char c = p[i++];
    if (c == '[') {
      while (i < n) {
        const char v = p[i];
        if (v == '\\') {
          i += 2;
        } else {
          ++i;
          if (v == ']') break;
        }
      }
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && depth > 0 && --depth == 0) {
      if (closed != nullptr) *closed = true;
      return i;
    }
  }
  return n;
}

// A tree kept as it is in `encoding`, as DecodeOrKeep() keeps one whose
// bytes are valid in it.
void Keep(const std::string& encoding, Decoded& out) {
  out.encoding = encoding;
  out.text.clear();
  out.invalid = 0;
  out.same = true;
  out.oversize = 0;
}

// Whether `text` holds a byte that shifts or escapes in ISO-2022 (ESC, SO,
// SI): without one it reads there as Kind::kSingle does.
bool HoldsShifts(std::string_view text) {
  for (const char c : text) {
    if (c == '\x1B' || c == '\x0E' || c == '\x0F') return true;
  }
  return false;
}

// Whether the property identifier at `at` lies in the root node of the
// game tree whose "(" is at `begin`, outside any value, the bytes read in
// `kind`.
bool InRootNode(std::string_view bytes, std::size_t begin, std::size_t at, Kind kind) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = std::min(bytes.size(), at + 1);
  ByteReader reader(kind);
  bool value = false, escaped = false, root = false;
  for (std::size_t i = begin + 1; i < n;) {
    bool plain = false;
    const std::size_t len = reader.Step(p, i, n, plain);
    if (i == at) return root && !value && plain;
    if (value) {
      if (escaped) {
        escaped = false;
      } else if (plain && p[i] == '\\') {
        escaped = true;
      } else if (plain && p[i] == ']') {
        value = false;
      }
    } else if (plain) {
      if (p[i] == '[') {
        value = true;
      } else if (p[i] == ';') {
        if (root) return false;
        root = true;
      } else if (p[i] == '(' || p[i] == ')') {
        return false;
      }
    }
    i += len;
  }
  return false;
}

// How much of the bytes of a tree read as SGF when read in `kind`:
// property values with a known identifier, and moves with a well-formed
// point, counted twice. A reading that lets a second byte end or escape a
// value scores lower than one that keeps the values whole.
long StructureScore(std::string_view bytes, Kind kind) {
  static const char* const kKnown[] = {
      "B",  "W",  "AB", "AW", "AE", "C",  "N",  "PB", "PW", "BR", "WR", "KM", "HA", "RE",
      "DT", "EV", "RO", "PC", "RU", "SZ", "GN", "GC", "FF", "GM", "CA", "AP", "US", "SO",
      "BT", "WT", "OT", "TM", "LB", "TR", "SQ", "CR", "MA", "PL", "BL", "WL", "OB", "OW"};
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  ByteReader reader(kind);
  long score = 0;
  // The run of upper-case letters that ends right before a "[" names its
  // value.
  std::size_t run = 0, run_end = n, open = 0;
  std::string_view id;
  bool value = false, escaped = false;
  for (std::size_t i = 0; i < n;) {
    bool plain = false;
    const std::size_t len = reader.Step(p, i, n, plain);
    if (value) {
      if (escaped) {
        escaped = false;
      } else if (plain && p[i] == '\\') {
        escaped = true;
      } else if (plain && p[i] == ']') {
        value = false;
        const std::string_view text = bytes.substr(open, i - open);
        for (const char* known : kKnown) {
          if (id != known) continue;
          ++score;
          if ((id == "B" || id == "W") &&
              (text.empty() || (text.size() == 2 && std::islower(static_cast<unsigned char>(text[0])) &&
                                std::islower(static_cast<unsigned char>(text[1]))))) {
            score += 2;
          }
          break;
        }
      }
    } else if (plain && p[i] == '[') {
      value = true;
      open = i + 1;
      id = run_end == i ? bytes.substr(run, i - run) : std::string_view();
    } else if (plain && std::isupper(p[i])) {
      if (run_end != i) run = i;
      run_end = i + 1;
    }
    i += len;
  }
  return score;
}

// The length of `raw` decoded in `encoding` when it can be told without
// decoding: UTF-8 (each invalid byte becoming the three of U+FFFD) and
// Windows-1252; 0 for other encodings.
std::size_t DecodedLength(std::string_view raw, const std::string& encoding) {
  if (encoding == "UTF-8") return raw.size() + 2 * ScanUtf8(raw).invalid;
  if (encoding != "CP1252") return 0;
  std::size_t length = raw.size();
  for (const char c : raw) {
    const unsigned int code = Windows1252(static_cast<unsigned char>(c));
    length += code < 0x80 ? 0 : code < 0x800 ? 1 : 2;
  }
  return length;
}

// Decodes `raw` in `encoding`, leaving the text empty (`same`) when the
// bytes are the text already, and leaving it undecoded (`oversize`) when
// it is known to be longer than a tree may be.
void DecodeOrKeep(std::string_view raw, const std::string& encoding, Decoded& out) {
  const bool utf8 = encoding == "UTF-8";
  out.encoding = encoding;
  out.text.clear();
  out.invalid = 0;
  out.same = false;
  out.oversize = 0;
  if ((utf8 && ValidUtf8(raw)) || (!utf8 && AsciiCompatible(encoding) && IsAscii(raw))) {
    out.same = true;
    return;
  }
  const std::size_t length = DecodedLength(raw, encoding);
  if (length > kMaxTreeText) {
    out.oversize = length;
    return;
  }
  DecodeAs(raw, encoding, out);
}

// Decodes a game tree that names no encoding and is not valid UTF-8: in
// the reading among UTF-8, GB18030, Big5, Shift_JIS and Windows-1252 that
// keeps most of its structure (found on the bytes read in each); ties go
// to the one its bytes look most like. Each reading may end the tree elsewhere (one that takes a "]" or
// "\" for half of a character runs on); they are compared on the bytes that
// all of them hold within the tree.
void GuessTree(std::string_view bytes, std::size_t begin, TreeBytes& out) {
  struct Candidate {
    const char* encoding;
    Kind kind;
    double likeness;
    std::size_t end;
    long score;
  };
  Candidate candidates[] = {{"UTF-8", Kind::kSingle, 0, 0, 0},
                            {"GB18030", Kind::kGb18030, 0, 0, 0},
                            {"BIG5-HKSCS", Kind::kBig5, 0, 0, 0},
                            {"CP932", Kind::kSjis, 0, 0, 0},
                            {"CP1252", Kind::kSingle, 0, 0, 0}};
  std::size_t common = bytes.size();
  for (Candidate& c : candidates) {
    c.end = TreeEnd(bytes, begin, c.kind);
    common = std::min(common, c.end);
  }
  const std::string_view shared = bytes.substr(begin, common - begin);
  const Likeness like = LikenessOf(shared);
  const double likeness[] = {like.utf8, like.gb, like.big5, like.sjis, like.latin};
  const Candidate* best = nullptr;
  std::size_t k = 0;
  for (Candidate& c : candidates) {
    c.likeness = likeness[k++];
    c.score = StructureScore(shared, c.kind);
    if (best == nullptr || c.score > best->score ||
        (c.score == best->score && c.likeness > best->likeness)) {
      best = &c;
    }
  }
  out.end = best->end;
  DecodeOrKeep(bytes.substr(begin, best->end - begin), best->encoding, out.decoded);
  out.decoded.guessed = true;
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
      {"utf32", "UTF-32"},         {"utf32le", "UTF-32LE"},     {"utf32be", "UTF-32BE"},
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
  if (AsciiCompatible(encoding) && IsAscii(raw) && KnownEncoding(encoding)) {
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
    invalid += RepairUtf8(out.text, checked);
    out.text.swap(checked);
  }
  out.invalid = invalid;
}

bool KnownEncoding(const std::string& encoding) {
  if (encoding.empty() || encoding == "UTF-8" || encoding == "CP1252") return true;
  std::string none;
  std::size_t invalid = 0;
  return ConvertToUtf8(encoding, "", 0, none, invalid);
}

bool WideEncoding(const std::string& encoding) {
  const std::string key = Lowered(encoding);
  for (const char* prefix : {"utf16", "utf32", "ucs2", "ucs4", "csucs4", "csunicode"}) {
    if (key.compare(0, std::strlen(prefix), prefix) == 0) return true;
  }
  return key == "unicode" || key == "unicodelittle" || key == "unicodebig" || key == "iso10646ucs2";
}

std::string ByteOrderMark(std::string_view bytes, std::size_t& length) {
  struct Mark {
    const char* bytes;
    std::size_t length;
    const char* encoding;
  };
  // UTF-32 LE before UTF-16 LE, whose mark begins its own.
  static const Mark kMarks[] = {{"\xEF\xBB\xBF", 3, "UTF-8"},
                                {"\xFF\xFE\x00\x00", 4, "UTF-32LE"},
                                {"\x00\x00\xFE\xFF", 4, "UTF-32BE"},
                                {"\xFF\xFE", 2, "UTF-16LE"},
                                {"\xFE\xFF", 2, "UTF-16BE"}};
  for (const Mark& mark : kMarks) {
    if (bytes.size() >= mark.length && bytes.compare(0, mark.length, std::string_view(mark.bytes, mark.length)) == 0) {
      length = mark.length;
      return mark.encoding;
    }
  }
  length = 0;
  return std::string();
}

std::vector<Declaration> FindDeclarations(std::string_view raw) {
  std::vector<Declaration> found;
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
    found.push_back(Declaration{name, value.substr(b, e - b)});
  }
  return found;
}

void DecodeTree(std::string_view bytes, std::size_t begin, const std::string& fixed,
                const std::vector<Declaration>& declared, std::size_t& next, TreeBytes& out) {
  out = TreeBytes();
  Decoded& d = out.decoded;
  std::string encoding = fixed;
  if (encoding.empty()) {
    while (next < declared.size() && declared[next].at < begin) ++next;
    // The first CA[] after the "(" may be in a comment, or in a later tree
    // when this one has none: it counts only within the root node.
    for (std::size_t k = next; k < declared.size() && k < next + 4; ++k) {
      const std::string name = CanonicalEncoding(declared[k].value);
      if (!name.empty() && InRootNode(bytes, begin, declared[k].at, KindOf(name))) {
        d.declared = declared[k].value;
        encoding = name;
        break;
      }
    }
    if (!encoding.empty() && !KnownEncoding(encoding)) {
      d.unknown = true;
      encoding = "UTF-8";
    } else if (WideEncoding(encoding)) {
      d.unfit = true;
      encoding = "UTF-8";
    }
  }
  if (encoding.empty()) {
    // No CA[]: UTF-8, unless the bytes are not; seven-bit text that
    // switches to JIS X 0208 with escape sequences is ISO-2022-JP. A tree
    // without escapes and shifts ends where it ends in that reading too,
    // and holds no escape sequence.
    bool closed = false;
    out.end = SingleTreeEnd(bytes, begin, &closed);
    if (HoldsShifts(bytes.substr(begin, out.end - begin))) {
      const std::size_t jis = TreeEnd(bytes, begin, Kind::kIso2022);
      const std::string_view escaped = bytes.substr(begin, jis - begin);
      if ((escaped.find("\x1B$B") != std::string_view::npos ||
           escaped.find("\x1B$@") != std::string_view::npos) &&
          IsAscii(escaped)) {
        out.end = jis;
        DecodeOrKeep(escaped, "ISO-2022-JP", d);
        d.guessed = true;
        return;
      }
    }
    const std::string_view tree = bytes.substr(begin, out.end - begin);
    if (ValidUtf8(tree)) {
      Keep("UTF-8", d);
      out.closed = closed;
    } else {
      GuessTree(bytes, begin, out);
    }
    return;
  }
  if (fixed.empty() && encoding != "UTF-8" && AsciiCompatible(encoding)) {
    // A tree declared in another encoding whose bytes are valid UTF-8 is
    // read as UTF-8 when the declared reading fails or is a single-byte
    // Western one, in which valid multi-byte UTF-8 is all but impossible.
    bool closed = false;
    const std::size_t end = SingleTreeEnd(bytes, begin, &closed);
    const std::string_view tree = bytes.substr(begin, end - begin);
    const Utf8Scan scan = ScanUtf8(tree);
    if (scan.invalid == 0 && scan.multibyte > 0) {
      if (encoding != "CP1252") {
        out.end = TreeEnd(bytes, begin, KindOf(encoding));
        DecodeOrKeep(bytes.substr(begin, out.end - begin), encoding, d);
        if (d.invalid == 0) return;
      }
      out.end = end;
      Keep("UTF-8", d);
      out.closed = closed;
      return;
    }
  }
  const Kind kind = KindOf(encoding);
  bool closed = false;
  out.end = kind == Kind::kSingle ? SingleTreeEnd(bytes, begin, &closed) : TreeEnd(bytes, begin, kind);
  DecodeOrKeep(bytes.substr(begin, out.end - begin), encoding, d);
  out.closed = closed && d.same;
}

bool ValidUtf8(std::string_view text) { return ScanUtf8(text).invalid == 0; }

std::string EncodingNote(const Decoded& decoded) {
  std::string note;
  auto add = [&note](const std::string& text) {
    if (!note.empty()) note += "; ";
    note += text;
  };
  if (decoded.unknown) add("unknown encoding CA[" + decoded.declared + "], read as UTF-8");
  if (decoded.unfit) {
    add("CA[" + decoded.declared + "] does not fit bytes without a byte-order mark, read as UTF-8");
  }
  if (decoded.guessed) {
    add((decoded.encoding == "ISO-2022-JP" ? "no CA[] and escape sequences of ISO-2022-JP: read as "
                                           : "no CA[] and not valid UTF-8: read as ") +
        decoded.encoding + " (a guess; give 'encoding' to choose)");
  }
  if (decoded.invalid > 0) {
    add(std::to_string(decoded.invalid) + (decoded.invalid == 1 ? " byte" : " bytes") +
        " invalid in " + decoded.encoding + " replaced by U+FFFD");
  }
  return note;
}

}  // namespace record
}  // namespace ishikor
