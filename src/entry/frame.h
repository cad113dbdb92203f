// The entry frame shared by every .Call entry point: random-number scope,
// conversion of the R arguments into standard containers, the call of the
// routine, conversion of its result, and the translation of failures into
// R errors or interrupts.
//
// An entry point is one line:
//
//   RcppExport SEXP ishikor_char_to_coord(SEXP charvec) {
//     return ishikor::entry::Call(ishikor::char_to_coord, charvec);
//   }
//
// Each parameter type of the routine picks its conversion (As<T> below), and
// the return type picks the result conversion (Wrap below).
#ifndef ISHIKOR_ENTRY_FRAME_H
#define ISHIKOR_ENTRY_FRAME_H

#include <Rcpp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "core/containers.h"

namespace ishikor {
namespace entry {

// ---------------------------------------------------------------------------
// Argument conversion

[[noreturn]] inline void Refuse(const char* message) {
  throw Rcpp::not_compatible(message);
}

// The R vector types that R's own coercion turns into numbers or logicals.
inline bool IsCoercible(SEXP x) {
  switch (TYPEOF(x)) {
    case LGLSXP:
    case INTSXP:
    case REALSXP:
    case CPLXSXP:
    case RAWSXP:
      return true;
    default:
      return false;
  }
}

// R's coercion, with any R error it raises (an allocation failure, a warning
// turned into an error) carried through the C++ frames as an exception.
inline SEXP Coerce(SEXP x, SEXPTYPE type) {
  if (static_cast<SEXPTYPE>(TYPEOF(x)) == type) return x;
  return Rcpp::unwindProtect([x, type] { return Rf_coerceVector(x, type); });
}

// A double as an unsigned 32-bit number: fraction dropped toward zero;
// negative values down to -2^31 wrap around as in 32-bit arithmetic; NA,
// NaN, infinities and values outside that range become 4294967295, which is
// never a valid coordinate, size or node number.
inline unsigned int ToUnsigned(double value) {
  if (!(value > -2147483649.0 && value < 4294967296.0)) return 4294967295u;
  const double truncated = std::trunc(value);
  return static_cast<unsigned int>(static_cast<std::int64_t>(truncated) &
                                   0xFFFFFFFFLL);
}

inline void CheckScalar(SEXP x) {
  if (Rf_xlength(x) != 1) Refuse("expecting a single value");
  if (!IsCoercible(x)) Refuse("not compatible with requested type");
}

template <typename T>
struct As;

template <>
struct As<int> {
  static int From(SEXP x) {
    CheckScalar(x);
    Rcpp::Shield<SEXP> v(Coerce(x, INTSXP));
    return INTEGER(v)[0];
  }
};

template <>
struct As<unsigned int> {
  static unsigned int From(SEXP x) {
    CheckScalar(x);
    Rcpp::Shield<SEXP> v(Coerce(x, REALSXP));
    return ToUnsigned(REAL(v)[0]);
  }
};

template <>
struct As<bool> {
  static bool From(SEXP x) {
    CheckScalar(x);
    Rcpp::Shield<SEXP> v(Coerce(x, LGLSXP));
    return LOGICAL(v)[0] != 0;  // NA counts as true
  }
};

template <>
struct As<std::string> {
  static std::string From(SEXP x) {
    if (TYPEOF(x) != STRSXP) Refuse("expecting a string");
    if (XLENGTH(x) != 1) Refuse("expecting a single value");
    SEXP s = STRING_ELT(x, 0);
    return std::string(CHAR(s), static_cast<std::size_t>(LENGTH(s)));
  }
};

template <>
struct As<std::vector<std::string>> {
  static std::vector<std::string> From(SEXP x) {
    if (TYPEOF(x) != STRSXP) Refuse("expecting a string vector");
    const R_xlen_t n = XLENGTH(x);
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(n));
    for (R_xlen_t i = 0; i < n; ++i) {
      SEXP s = STRING_ELT(x, i);
      out.emplace_back(CHAR(s), static_cast<std::size_t>(LENGTH(s)));
    }
    return out;
  }
};

template <>
struct As<std::vector<int>> {
  static std::vector<int> From(SEXP x) {
    if (!IsCoercible(x)) Refuse("not compatible with requested type");
    Rcpp::Shield<SEXP> v(Coerce(x, INTSXP));
    const int* p = INTEGER(v);
    return std::vector<int>(p, p + XLENGTH(v));
  }
};

// Appends the numbers of `x` to `out`, each as an unsigned 32-bit number.
inline void AppendUnsigned(SEXP x, std::vector<unsigned int>& out) {
  if (!IsCoercible(x)) Refuse("not compatible with requested type");
  const R_xlen_t n = XLENGTH(x);
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(n));
  unsigned int* to = out.data() + at;
  if (TYPEOF(x) == INTSXP) {
    // An integer goes through double exactly; skip the R-side copy.
    const int* p = INTEGER(x);
    for (R_xlen_t i = 0; i < n; ++i) {
      to[i] = p[i] == NA_INTEGER ? 4294967295u : static_cast<unsigned int>(p[i]);
    }
    return;
  }
  Rcpp::Shield<SEXP> v(Coerce(x, REALSXP));
  const double* p = REAL(v);
  for (R_xlen_t i = 0; i < n; ++i) to[i] = ToUnsigned(p[i]);
}

template <>
struct As<std::vector<unsigned int>> {
  static std::vector<unsigned int> From(SEXP x) {
    std::vector<unsigned int> out;
    AppendUnsigned(x, out);
    return out;
  }
};

template <>
struct As<std::vector<bool>> {
  static std::vector<bool> From(SEXP x) {
    if (!IsCoercible(x)) Refuse("not compatible with requested type");
    Rcpp::Shield<SEXP> v(Coerce(x, LGLSXP));
    const int* p = LOGICAL(v);
    const R_xlen_t n = XLENGTH(v);
    std::vector<bool> out(static_cast<std::size_t>(n));
    for (R_xlen_t i = 0; i < n; ++i) {
      out[static_cast<std::size_t>(i)] = p[i] != 0;  // NA counts as true
    }
    return out;
  }
};

// A list of vectors. NULL counts as the empty list; anything else that is not
// a list is refused here rather than read as one.
template <typename Inner>
struct As<std::vector<std::vector<Inner>>> {
  static std::vector<std::vector<Inner>> From(SEXP x) {
    std::vector<std::vector<Inner>> out;
    if (x == R_NilValue) return out;
    if (TYPEOF(x) != VECSXP) Refuse("expecting a list");
    const R_xlen_t n = XLENGTH(x);
    out.reserve(static_cast<std::size_t>(n));
    for (R_xlen_t i = 0; i < n; ++i) {
      out.push_back(As<std::vector<Inner>>::From(VECTOR_ELT(x, i)));
    }
    return out;
  }
};

// The same lists stored end to end.
template <>
struct As<FlatLists<unsigned int>> {
  static FlatLists<unsigned int> From(SEXP x) {
    FlatLists<unsigned int> out;
    if (x == R_NilValue) return out;
    if (TYPEOF(x) != VECSXP) Refuse("expecting a list");
    const R_xlen_t n = XLENGTH(x);
    out.starts.reserve(static_cast<std::size_t>(n) + 1);
    out.values.reserve(static_cast<std::size_t>(n));
    for (R_xlen_t i = 0; i < n; ++i) {
      AppendUnsigned(VECTOR_ELT(x, i), out.values);
      out.starts.push_back(out.values.size());
    }
    return out;
  }
};

// ---------------------------------------------------------------------------
// Result conversion. Every builder returns an unprotected SEXP; the caller
// protects it before the next allocation.

inline SEXP Wrap(bool value) { return Rf_ScalarLogical(value ? TRUE : FALSE); }

inline SEXP Wrap(const std::string& value) {
  Rcpp::Shield<SEXP> s(Rf_mkCharLenCE(value.data(), static_cast<int>(value.size()), CE_NATIVE));
  return Rf_ScalarString(s);
}

inline SEXP Wrap(const std::vector<int>& value) {
  SEXP out = Rf_allocVector(INTSXP, static_cast<R_xlen_t>(value.size()));
  std::copy(value.begin(), value.end(), INTEGER(out));
  return out;
}

inline SEXP Wrap(const std::vector<bool>& value) {
  SEXP out = Rf_allocVector(LGLSXP, static_cast<R_xlen_t>(value.size()));
  int* p = LOGICAL(out);
  for (std::size_t i = 0; i < value.size(); ++i) p[i] = value[i] ? TRUE : FALSE;
  return out;
}

inline SEXP Wrap(const std::vector<std::string>& value) {
  Rcpp::Shield<SEXP> out(Rf_allocVector(STRSXP, static_cast<R_xlen_t>(value.size())));
  for (std::size_t i = 0; i < value.size(); ++i) {
    SET_STRING_ELT(out, static_cast<R_xlen_t>(i),
                   Rf_mkCharLenCE(value[i].data(), static_cast<int>(value[i].size()), CE_NATIVE));
  }
  return out;
}

inline SEXP Wrap(const std::vector<std::vector<int>>& value) {
  Rcpp::Shield<SEXP> out(Rf_allocVector(VECSXP, static_cast<R_xlen_t>(value.size())));
  for (std::size_t i = 0; i < value.size(); ++i) {
    SET_VECTOR_ELT(out, static_cast<R_xlen_t>(i), Wrap(value[i]));
  }
  return out;
}

inline SEXP Wrap(const TextSpans& value) {
  const R_xlen_t n = static_cast<R_xlen_t>(value.spans.size());
  Rcpp::Shield<SEXP> out(Rf_allocVector(STRSXP, n));
  const char* base = value.text.data();
  for (R_xlen_t i = 0; i < n; ++i) {
    const TextSpan& span = value.spans[static_cast<std::size_t>(i)];
    SET_STRING_ELT(out, i, Rf_mkCharLenCE(base + span.begin, static_cast<int>(span.length), CE_NATIVE));
  }
  return out;
}

// Every empty vector of the list is one shared integer(0): R copies an
// element before changing it, so sharing is invisible to R code.
inline SEXP Wrap(const FlatLists<int>& value) {
  const R_xlen_t n = static_cast<R_xlen_t>(value.starts.size()) - 1;
  Rcpp::Shield<SEXP> out(Rf_allocVector(VECSXP, n));
  Rcpp::Shield<SEXP> empty(Rf_allocVector(INTSXP, 0));
  for (R_xlen_t i = 0; i < n; ++i) {
    const std::size_t from = value.starts[static_cast<std::size_t>(i)];
    const std::size_t to = value.starts[static_cast<std::size_t>(i) + 1];
    if (from == to) {
      SET_VECTOR_ELT(out, i, empty);
      continue;
    }
    SEXP element = Rf_allocVector(INTSXP, static_cast<R_xlen_t>(to - from));
    SET_VECTOR_ELT(out, i, element);
    std::copy(value.values.begin() + static_cast<std::ptrdiff_t>(from),
              value.values.begin() + static_cast<std::ptrdiff_t>(to), INTEGER(element));
  }
  return out;
}

inline SEXP Wrap(const Column& value) {
  return std::visit([](const auto& v) { return Wrap(v); }, value);
}

inline SEXP Wrap(const NamedList& value) {
  const R_xlen_t n = static_cast<R_xlen_t>(value.elements.size());
  Rcpp::Shield<SEXP> out(Rf_allocVector(VECSXP, n));
  Rcpp::Shield<SEXP> names(Rf_allocVector(STRSXP, n));
  for (R_xlen_t i = 0; i < n; ++i) {
    const auto& element = value.elements[static_cast<std::size_t>(i)];
    SET_STRING_ELT(names, i, Rf_mkChar(element.first.c_str()));
    SET_VECTOR_ELT(out, i, Wrap(element.second));
  }
  Rf_setAttrib(out, R_NamesSymbol, names);
  return out;
}

// The same object as.data.frame() makes of the named list: class
// "data.frame" and R's automatic row names (compact form c(NA, -rows), or an
// empty integer vector when there are no rows).
inline void MakeDataFrame(SEXP list, R_xlen_t rows) {
  Rcpp::Shield<SEXP> row_names(Rf_allocVector(INTSXP, rows > 0 ? 2 : 0));
  if (rows > 0) {
    INTEGER(row_names)[0] = NA_INTEGER;
    INTEGER(row_names)[1] = -static_cast<int>(rows);
  }
  Rf_setAttrib(list, R_RowNamesSymbol, row_names);
  Rf_setAttrib(list, R_ClassSymbol, Rf_mkString("data.frame"));
}

inline SEXP Wrap(const DataFrame& value) {
  Rcpp::Shield<SEXP> out(Wrap(value.columns));
  R_xlen_t rows = 0;
  if (!value.columns.elements.empty()) {
    rows = Rf_xlength(VECTOR_ELT(out, 0));
  }
  MakeDataFrame(out, rows);
  return out;
}

// ---------------------------------------------------------------------------
// The frame

// The innermost R call on the stack: the call of the R function that reached
// .Call (NULL when .Call was called at top level).
inline SEXP CurrentCall() {
  Rcpp::Shield<SEXP> expr(Rf_lang1(Rf_install("sys.call")));
  int failed = 0;
  SEXP call = R_tryEvalSilent(expr, R_GetCurrentEnv(), &failed);
  return failed ? R_NilValue : call;
}

// Runs `body` (which builds and returns an R value) inside the frame:
// random-number scope (unless `random` is false: routines that draw no
// random numbers then leave R's seed alone), and failures turned into R
// errors or interrupts.
template <bool random = true, typename Body>
SEXP Guard(Body&& body) {
  enum { kInterrupt = 1, kError = 2, kJump = 3 } outcome;
  SEXP condition = R_NilValue;
  try {
    // Declared before the random-number scope so that the result stays
    // protected while the scope writes the seed back on leaving.
    Rcpp::RObject result;
    if constexpr (random) {
      Rcpp::RNGScope scope;
      result = body();
    } else {
      result = body();
    }
    return result;
  } catch (Rcpp::internal::InterruptedException&) {
    outcome = kInterrupt;
  } catch (Rcpp::LongjumpException& jump) {
    outcome = kJump;
    condition = jump.token;
  } catch (Rcpp::exception& e) {
    outcome = kError;
    condition = PROTECT(rcpp_exception_to_r_condition(e));
  } catch (std::exception& e) {
    outcome = kError;
    condition = PROTECT(exception_to_r_condition(e));
  } catch (...) {
    outcome = kError;
    condition = PROTECT(string_to_try_error("c++ exception (unknown reason)"));
  }
  // Every C++ object of the call is gone by now; what follows hands the
  // failure to R, which does not return here.
  if (outcome == kInterrupt) {
    Rf_onintr();
    return R_NilValue;
  }
  if (outcome == kJump) {
    Rcpp::internal::resumeJump(condition);
    return R_NilValue;
  }
  if (TYPEOF(condition) == VECSXP) SET_VECTOR_ELT(condition, 1, CurrentCall());
  // stop() is looked up from base, so that no `stop` of the user's can
  // intercept the error.
  SEXP expr = PROTECT(Rf_lang2(Rf_install("stop"), condition));
  Rf_eval(expr, R_BaseEnv);
  UNPROTECT(2);
  return R_NilValue;
}

// The frame around one routine: its parameter types pick the conversions of
// the arguments, its return type the conversion of the result.
template <typename Result, typename... Params, typename... Sexps>
SEXP Call(Result (*routine)(Params...), Sexps... args) {
  static_assert(sizeof...(Params) == sizeof...(Sexps),
                "one R argument per routine parameter");
  return Guard([&]() -> SEXP {
    if constexpr (std::is_void_v<Result>) {
      routine(As<std::decay_t<Params>>::From(args)...);
      return R_NilValue;
    } else {
      return Wrap(routine(As<std::decay_t<Params>>::From(args)...));
    }
  });
}

}  // namespace entry
}  // namespace ishikor

#endif
