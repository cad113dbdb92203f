// R values made by the reading path: strings in UTF-8, integer vectors,
// named lists and data frames built with each name beside its value, all
// kept on R's protect stack while they are made.
#ifndef ISHIKOR_ENTRY_VALUES_H
#define ISHIKOR_ENTRY_VALUES_H
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "entry/frame.h"

namespace ishikor {
namespace entry {

// The element `name` of a named list (NULL when absent).
inline SEXP Element(SEXP list, const char* name) {
  if (TYPEOF(list) != VECSXP) return R_NilValue;
  SEXP names = Rf_getAttrib(list, R_NamesSymbol);
  if (TYPEOF(names) != STRSXP) return R_NilValue;
  const R_xlen_t n = XLENGTH(list);
  for (R_xlen_t i = 0; i < n; ++i) {
    if (std::strcmp(CHAR(STRING_ELT(names, i)), name) == 0) return VECTOR_ELT(list, i);
  }
  return R_NilValue;
}

// A flag given from R: TRUE alone is true.
inline bool AsFlag(SEXP x) {
  return TYPEOF(x) == LGLSXP && XLENGTH(x) == 1 && LOGICAL(x)[0] == TRUE;
}

inline SEXP Utf8(std::string_view s) {
  return Rf_mkCharLenCE(s.data(), static_cast<int>(s.size()), CE_UTF8);
}

// Short strings of R made once per cache: records repeat the same values
// and node texts (points, "B[dd]") many times over. The cache keeps no
// string alive: every string it gives must be put into an R value that
// stays protected while the cache is used. Strings longer than 15 bytes,
// or holding a NUL (which R refuses), are made by Utf8() every time.
//
// A cache may be given the strings of points and moves from R (`points`,
// kept by the caller for as long as the cache is used): the 400 points of
// the lines a to t ("aa", "ab", ... "tt", the second letter running
// fastest), then "B[aa]" to "B[tt]", then "W[aa]" to "W[tt]". Those are
// taken from it, without a look-up in R's table of strings; a string there
// is used only when its bytes are the ones asked for, so that any other
// vector only leaves the cache to R.
class StringCache {
 public:
  static constexpr R_xlen_t kPointLines = 20;
  static constexpr R_xlen_t kPoints = kPointLines * kPointLines;

  explicit StringCache(SEXP points = R_NilValue) : slots_(256) {
    if (TYPEOF(points) == STRSXP && XLENGTH(points) == 3 * kPoints) points_ = points;
  }

  SEXP Get(std::string_view s) {
    if (points_ != R_NilValue) {
      const R_xlen_t at = PointIndex(s);
      if (at >= 0) {
        SEXP known = STRING_ELT(points_, at);
        if (static_cast<std::size_t>(LENGTH(known)) == s.size() &&
            std::memcmp(CHAR(known), s.data(), s.size()) == 0) {
          return known;
        }
      }
    }
    if (s.size() > 15 || s.find('\0') != std::string_view::npos) return Utf8(s);
    // The bytes, then zeros, and the length in the last byte.
    char bytes[16] = {};
    std::memcpy(bytes, s.data(), s.size());
    bytes[15] = static_cast<char>(s.size());
    Key key;
    std::memcpy(&key.low, bytes, 8);
    std::memcpy(&key.high, bytes + 8, 8);
    std::size_t mask = slots_.size() - 1;
    std::size_t at = Hash(key) & mask;
    while (slots_[at].value != nullptr) {
      if (slots_[at].key.low == key.low && slots_[at].key.high == key.high) return slots_[at].value;
      at = (at + 1) & mask;
    }
    SEXP made = Utf8(s);
    if (2 * (used_ + 1) > slots_.size()) {
      if (slots_.size() >= (std::size_t{1} << 16)) return made;
      Grow();
      mask = slots_.size() - 1;
      at = Hash(key) & mask;
      while (slots_[at].value != nullptr) at = (at + 1) & mask;
    }
    slots_[at] = Slot{key, made};
    ++used_;
    return made;
  }

 private:
  // The place of `s` among the points' strings, or -1.
  static R_xlen_t PointIndex(std::string_view s) {
    const auto line = [](char c) { return c >= 'a' && c < 'a' + kPointLines ? c - 'a' : -1; };
    if (s.size() == 2) {
      const int x = line(s[0]), y = line(s[1]);
      return x < 0 || y < 0 ? -1 : x * kPointLines + y;
    }
    if (s.size() == 5 && (s[0] == 'B' || s[0] == 'W') && s[1] == '[' && s[4] == ']') {
      const int x = line(s[2]), y = line(s[3]);
      return x < 0 || y < 0 ? -1 : (s[0] == 'B' ? 1 : 2) * kPoints + x * kPointLines + y;
    }
    return -1;
  }

  struct Key {
    std::uint64_t low, high;
  };
  struct Slot {
    Key key{0, 0};
    SEXP value = nullptr;
  };
  static std::size_t Hash(const Key& k) {
    std::uint64_t h = (k.low ^ (k.high * 0x9E3779B97F4A7C15ULL)) * 0xBF58476D1CE4E5B9ULL;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
  void Grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.value == nullptr) continue;
      std::size_t at = Hash(slot.key) & mask;
      while (slots_[at].value != nullptr) at = (at + 1) & mask;
      slots_[at] = slot;
    }
  }
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  SEXP points_ = R_NilValue;
};

inline SEXP IntVector(const std::vector<int>& v) {
  SEXP out = Rf_allocVector(INTSXP, static_cast<R_xlen_t>(v.size()));
  if (!v.empty()) std::memcpy(INTEGER(out), v.data(), v.size() * sizeof(int));
  return out;
}

// Strings in UTF-8; NA where `missing` says so (when given).
template <typename Text>
SEXP Strings(const std::vector<Text>& v, const std::vector<bool>* missing = nullptr) {
  Rcpp::Shield<SEXP> out(Rf_allocVector(STRSXP, static_cast<R_xlen_t>(v.size())));
  for (std::size_t i = 0; i < v.size(); ++i) {
    SET_STRING_ELT(out, static_cast<R_xlen_t>(i),
                   missing != nullptr && (*missing)[i] ? NA_STRING : Utf8(v[i]));
  }
  return out;
}

// Strings where empty ones stand for NA.
inline SEXP StringsOrNA(const std::vector<std::string>& v) {
  std::vector<bool> none(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) none[i] = v[i].empty();
  return Strings(v, &none);
}

// A named list built one element at a time, each name beside its value:
//
//   return List().Add("value", table).Add("failures", failed).Make();
//
// The values are kept in one list held in a single slot of the protect
// stack from the moment they are added; Make() puts the result in that slot
// too, so the result stays protected however the List and its caller's
// protection unwind.
class List {
 public:
  List() { PROTECT_WITH_INDEX(items_ = Rf_allocVector(VECSXP, 8), &slot_); }
  ~List() { UNPROTECT(1); }
  List(const List&) = delete;
  List& operator=(const List&) = delete;

  List& Add(const char* name, SEXP value) {
    if (static_cast<R_xlen_t>(names_.size()) == XLENGTH(items_)) {
      SEXP bigger = Rf_allocVector(VECSXP, 2 * XLENGTH(items_));
      for (R_xlen_t i = 0; i < XLENGTH(items_); ++i) SET_VECTOR_ELT(bigger, i, VECTOR_ELT(items_, i));
      REPROTECT(items_ = bigger, slot_);
    }
    SET_VECTOR_ELT(items_, static_cast<R_xlen_t>(names_.size()), value);
    names_.push_back(name);
    return *this;
  }

  // The named list.
  SEXP Make() {
    const R_xlen_t n = static_cast<R_xlen_t>(names_.size());
    SEXP out = Rf_allocVector(VECSXP, n);
    for (R_xlen_t i = 0; i < n; ++i) SET_VECTOR_ELT(out, i, VECTOR_ELT(items_, i));
    REPROTECT(items_ = out, slot_);
    SEXP names = Rf_allocVector(STRSXP, n);
    Rf_setAttrib(out, R_NamesSymbol, names);
    for (R_xlen_t i = 0; i < n; ++i) {
      SET_STRING_ELT(names, i, Rf_mkChar(names_[static_cast<std::size_t>(i)]));
    }
    names_.clear();
    return out;
  }

  // The data frame of `rows` rows whose columns were added.
  SEXP Frame(R_xlen_t rows) {
    SEXP out = Make();
    MakeDataFrame(out, rows);
    return out;
  }

 private:
  SEXP items_;
  PROTECT_INDEX slot_;
  std::vector<const char*> names_;
};

}  // namespace entry
}  // namespace ishikor

#endif
