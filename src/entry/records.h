// The helpers entry points of the reading path were first written against,
// over the pieces that replace them (values.h, games.h, sources.h,
// results.h): new code uses those directly.
#ifndef ISHIKOR_ENTRY_RECORDS_H
#define ISHIKOR_ENTRY_RECORDS_H
#include <string>
#include <vector>

#include "entry/games.h"
#include "entry/results.h"
#include "entry/sources.h"
#include "entry/tables.h"
#include "entry/values.h"

namespace ishikor {
namespace entry {

using record::Failure;
using record::GameView;

// A named list from parallel names and values (values protected by the
// caller until this returns).
inline SEXP RList(const std::vector<const char*>& names, const std::vector<SEXP>& values) {
  List out;
  for (std::size_t i = 0; i < values.size(); ++i) out.Add(names[i], values[i]);
  return out.Make();
}

// Keeps the R values made during a call protected, however many: one slot
// of the protect stack holding a list that grows.
class Keep {
 public:
  Keep() { PROTECT_WITH_INDEX(list_ = Rf_allocVector(VECSXP, 16), &slot_); }
  ~Keep() { UNPROTECT(1); }
  Keep(const Keep&) = delete;
  Keep& operator=(const Keep&) = delete;
  SEXP operator()(SEXP value) {
    if (used_ == XLENGTH(list_)) {
      Rcpp::Shield<SEXP> held(value);
      SEXP bigger = Rf_allocVector(VECSXP, 2 * used_);
      for (R_xlen_t i = 0; i < used_; ++i) SET_VECTOR_ELT(bigger, i, VECTOR_ELT(list_, i));
      REPROTECT(list_ = bigger, slot_);
    }
    SET_VECTOR_ELT(list_, used_++, value);
    return value;
  }

 private:
  SEXP list_;
  PROTECT_INDEX slot_;
  R_xlen_t used_ = 0;
};

inline std::string AsString(SEXP x, const char* what) {
  if (TYPEOF(x) != STRSXP || XLENGTH(x) != 1 || STRING_ELT(x, 0) == NA_STRING) {
    throw Rcpp::not_compatible(std::string("'") + what + "' must be a single string");
  }
  return CHAR(STRING_ELT(x, 0));
}

inline bool AsFlag(SEXP x) {
  return TYPEOF(x) == LGLSXP && XLENGTH(x) == 1 && LOGICAL(x)[0] == TRUE;
}

inline Sources MakeSources(SEXP x, SEXP encoding) { return Sources(x, encoding); }

// Per-source notes as strings, NA where there is none.
inline SEXP Warnings(const std::vector<std::string>& notes) { return StringsOrNA(notes); }

// One failure as a one-row failures table.
inline SEXP FailureList(const Failure& f) {
  Failures one;
  one.Add(0, NA_INTEGER, f);
  return one.Wrap();
}

// Converts a game object; false with `error` set when it is not one.
inline bool FromR(SEXP game, GivenGame& out, std::string& error) {
  return ReadGame(game, R_NilValue, out, error) == Refusal::kNone;
}

// The game of a single-game routine; when it is no game, `failure` is set
// to list(failure = <one-row failures table>).
inline bool OneGame(SEXP game, GivenGame& given, SEXP& failure) {
  Failures failures;
  int size = 0;
  if (OneGame(game, given, size, false, failures)) return true;
  failure = List().Add("failure", failures.Wrap()).Make();
  return false;
}

// The same, and the game's board size.
inline bool SizedGame(SEXP game, GivenGame& given, int& size, SEXP& failure) {
  Failures failures;
  if (OneGame(game, given, size, true, failures)) return true;
  failure = List().Add("failure", failures.Wrap()).Make();
  return false;
}

}  // namespace entry
}  // namespace ishikor

#endif
