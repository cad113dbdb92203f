// Byte-level helpers shared by the SGF text scanners.
#ifndef ISHIKOR_SGF_SCAN_H
#define ISHIKOR_SGF_SCAN_H

#include <array>
#include <cstddef>
#include <cstring>

namespace ishikor {
namespace scan {

// A table of the bytes a scanner stops at outside property values.
struct Stops {
  std::array<bool, 256> stop{};
  explicit Stops(const char* bytes) {
    for (const char* b = bytes; *b; ++b) stop[static_cast<unsigned char>(*b)] = true;
  }
  bool operator[](char byte) const { return stop[static_cast<unsigned char>(byte)]; }
};

// The first position from `from` up to `end` holding a byte of `stops`, or
// `end`.
inline std::size_t SkipToStop(const char* text, std::size_t from, std::size_t end,
                              const Stops& stops) {
  while (from < end && !stops[text[from]]) ++from;
  return from;
}

// The "]" that ends a property value whose text starts at `from`: the first
// "]" not immediately preceded by a backslash (the byte before `from` is the
// opening "["). Returns `end` when the value runs to the end.
inline std::size_t ValueEnd(const char* text, std::size_t from, std::size_t end) {
  while (from < end) {
    const void* hit = std::memchr(text + from, ']', end - from);
    if (hit == nullptr) return end;
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - text);
    if (text[at - 1] != '\\') return at;
    from = at + 1;
  }
  return end;
}

// The "]" that ends a property value whose text starts at `from`, under the
// escape rule of SGF: a backslash escapes the byte after it, so a "]" ends
// the value when an even number of backslashes (none included) stands right
// before it within the value. Returns `end` when the value runs to the end.
inline std::size_t EscapedValueEnd(const char* text, std::size_t from, std::size_t end) {
  std::size_t at = from;
  while (at < end) {
    const void* hit = std::memchr(text + at, ']', end - at);
    if (hit == nullptr) return end;
    const std::size_t close = static_cast<std::size_t>(static_cast<const char*>(hit) - text);
    std::size_t backslashes = 0;
    while (close - backslashes > from && text[close - backslashes - 1] == '\\') ++backslashes;
    if (backslashes % 2 == 0) return close;
    at = close + 1;
  }
  return end;
}

}  // namespace scan
}  // namespace ishikor

#endif
