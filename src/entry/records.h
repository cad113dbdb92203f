// The R side of the reading path's entry points (entry_points.cpp): game
// objects built from records, game objects given from R converted for the
// routines of record/, the sources of a call (paths read here, or games),
// and the failures of games as R values.
#ifndef ISHIKOR_ENTRY_RECORDS_H
#define ISHIKOR_ENTRY_RECORDS_H
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/support.h"
#include "entry/frame.h"
#include "record/record.h"
#include "sgf/sgf.h"

namespace ishikor {
namespace entry {

using record::Failure;
using record::GameView;

// ---------------------------------------------------------------------------
// Small R helpers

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

inline SEXP Utf8(std::string_view s) {
  return Rf_mkCharLenCE(s.data(), static_cast<int>(s.size()), CE_UTF8);
}

inline SEXP IntVector(const std::vector<int>& v) {
  SEXP out = Rf_allocVector(INTSXP, static_cast<R_xlen_t>(v.size()));
  if (!v.empty()) std::memcpy(INTEGER(out), v.data(), v.size() * sizeof(int));
  return out;
}

inline SEXP Strings(const std::vector<std::string>& v, const std::vector<bool>* missing = nullptr) {
  Rcpp::Shield<SEXP> out(Rf_allocVector(STRSXP, static_cast<R_xlen_t>(v.size())));
  for (std::size_t i = 0; i < v.size(); ++i) {
    SET_STRING_ELT(out, static_cast<R_xlen_t>(i),
                   missing != nullptr && (*missing)[i] ? NA_STRING : Utf8(v[i]));
  }
  return out;
}

// A named list from parallel names and values (values protected by the
// caller until this returns).
inline SEXP RList(const std::vector<const char*>& names, const std::vector<SEXP>& values) {
  Rcpp::Shield<SEXP> out(Rf_allocVector(VECSXP, static_cast<R_xlen_t>(values.size())));
  Rcpp::Shield<SEXP> n(Rf_allocVector(STRSXP, static_cast<R_xlen_t>(names.size())));
  for (std::size_t i = 0; i < values.size(); ++i) {
    SET_VECTOR_ELT(out, static_cast<R_xlen_t>(i), values[i]);
    SET_STRING_ELT(n, static_cast<R_xlen_t>(i), Rf_mkChar(names[i]));
  }
  Rf_setAttrib(out, R_NamesSymbol, n);
  return out;
}

// A list that keeps the R values made during a call protected, however many.
class Keep {
 public:
  Keep() : list_(Rf_allocVector(VECSXP, 16)) { R_PreserveObject(list_); }
  ~Keep() { R_ReleaseObject(list_); }
  SEXP operator()(SEXP value) {
    if (used_ == XLENGTH(list_)) {
      SEXP bigger = Rf_allocVector(VECSXP, 2 * used_);
      R_PreserveObject(bigger);
      for (R_xlen_t i = 0; i < used_; ++i) SET_VECTOR_ELT(bigger, i, VECTOR_ELT(list_, i));
      R_ReleaseObject(list_);
      list_ = bigger;
    }
    SET_VECTOR_ELT(list_, used_++, value);
    return value;
  }

 private:
  SEXP list_;
  R_xlen_t used_ = 0;
};

// ---------------------------------------------------------------------------
// Game objects from records

// Frees the memory of a vector at once.
template <typename T>
inline void Release(std::vector<T>& v) {
  std::vector<T>().swap(v);
}

// The object read_sgf() returns for one game tree. The game is used up as
// the object is built: what has been copied into R is freed at once, so
// that a large record is not held twice for long.
inline SEXP GameObject(record::ParsedGame& game, SEXP file) {
  const std::size_t n = game.node_text.size();
  // Properties first: their views are the largest part of the game.
  record::Properties& props = game.properties;
  const R_xlen_t rows = static_cast<R_xlen_t>(props.size());
  Rcpp::Shield<SEXP> node(Rf_allocVector(INTSXP, rows));
  Rcpp::Shield<SEXP> id(Rf_allocVector(STRSXP, rows));
  Rcpp::Shield<SEXP> value(Rf_allocVector(STRSXP, rows));
  // Identifiers repeat: each distinct one is made once.
  std::vector<std::pair<std::string_view, R_xlen_t>> seen;
  for (R_xlen_t i = 0; i < rows; ++i) {
    const auto k = static_cast<std::size_t>(i);
    INTEGER(node)[i] = props.node[k] + 1;
    SEXP made = R_NilValue;
    for (const auto& s : seen) {
      if (s.first == props.id[k]) {
        made = STRING_ELT(id, s.second);
        break;
      }
    }
    if (made == R_NilValue) {
      made = Utf8(props.id[k]);
      if (seen.size() < 64) seen.emplace_back(props.id[k], i);
    }
    SET_STRING_ELT(id, i, made);
    SET_STRING_ELT(value, i, Utf8(props.value[k]));
  }
  seen.clear();
  Release(props.node);
  Release(props.id);
  Release(props.value);
  game.unescaped.reset();
  Rcpp::Shield<SEXP> properties(RList({"node", "id", "value"}, {node, id, value}));
  MakeDataFrame(properties, rows);
  Rcpp::Shield<SEXP> parent(Rf_allocVector(INTSXP, static_cast<R_xlen_t>(n)));
  for (std::size_t i = 0; i < n; ++i) INTEGER(parent)[i] = game.parent[i] + 1;
  Release(game.parent);
  Rcpp::Shield<SEXP> children(Rf_allocVector(VECSXP, static_cast<R_xlen_t>(n)));
  Rcpp::Shield<SEXP> empty(Rf_allocVector(INTSXP, 0));
  for (std::size_t i = 0; i < n; ++i) {
    const auto kids = game.children[i];
    if (kids.size() == 0) {
      SET_VECTOR_ELT(children, static_cast<R_xlen_t>(i), empty);
      continue;
    }
    SEXP v = Rf_allocVector(INTSXP, static_cast<R_xlen_t>(kids.size()));
    SET_VECTOR_ELT(children, static_cast<R_xlen_t>(i), v);
    for (std::size_t k = 0; k < kids.size(); ++k) INTEGER(v)[k] = kids[k] + 1;
  }
  game.children = FlatLists<std::int32_t>();
  const std::string& text = *game.text;
  Rcpp::Shield<SEXP> nodes(Rf_allocVector(STRSXP, static_cast<R_xlen_t>(n)));
  for (std::size_t i = 0; i < n; ++i) {
    const TextSpan& span = game.node_text[i];
    SET_STRING_ELT(nodes, static_cast<R_xlen_t>(i),
                   Utf8(std::string_view(text.data() + span.begin, span.length)));
  }
  Release(game.node_text);
  game.text.reset();
  Rcpp::Shield<SEXP> file_value(Rf_ScalarString(file));
  Rcpp::Shield<SEXP> index(Rf_ScalarInteger(game.index));
  Rcpp::Shield<SEXP> out(RList({"nodes", "parent", "children", "properties", "file", "game"},
                                   {nodes, parent, children, properties, file_value, index}));
  Rf_setAttrib(out, R_ClassSymbol, Rf_mkString("ishikor_game"));
  return out;
}

inline std::string AsString(SEXP x, const char* what) {
  if (TYPEOF(x) != STRSXP || XLENGTH(x) != 1 || STRING_ELT(x, 0) == NA_STRING) {
    throw Rcpp::not_compatible(std::string("'") + what + "' must be a single string");
  }
  return CHAR(STRING_ELT(x, 0));
}

inline bool AsFlag(SEXP x) {
  return TYPEOF(x) == LGLSXP && XLENGTH(x) == 1 && LOGICAL(x)[0] == TRUE;
}

// The label of a source in messages: the path, or "text".
inline std::string Label(SEXP labels, R_xlen_t i) {
  SEXP s = STRING_ELT(labels, i);
  return s == NA_STRING ? std::string("text") : std::string(Rf_translateCharUTF8(s));
}

// Reads one source: a path (`is_path`) or the bytes of a record.
inline record::Record ReadSource(SEXP sources, R_xlen_t i, bool is_path, const std::string& encoding,
                          SEXP labels) {
  SEXP s = STRING_ELT(sources, i);
  const std::string label = Label(labels, i);
  if (is_path) {
    if (s == NA_STRING) {
      record::Record failed;
      failed.error = "no such file";
      return failed;
    }
    return record::ReadRecord(R_ExpandFileName(Rf_translateChar(s)), std::string(), encoding, label);
  }
  return record::ReadRecord(std::string(), std::string(CHAR(s), static_cast<std::size_t>(LENGTH(s))),
                            encoding, label);
}

// ---------------------------------------------------------------------------
// Game objects given from R

// A game object converted for the routines: its tree counting from 0 and
// views of its property strings (in UTF-8), which live in R's memory for
// the length of the call.
struct GivenGame {
  std::vector<std::int32_t> parent;
  FlatLists<std::int32_t> children;
  record::Properties properties;
  SEXP file = NA_STRING;
  int game = NA_INTEGER;
  GameView View() const { return GameView{&parent, &children, &properties}; }
};

inline bool Numbers(SEXP x, std::vector<std::int32_t>& out) {
  out.clear();
  if (TYPEOF(x) == INTSXP || TYPEOF(x) == LGLSXP) {
    const int* p = TYPEOF(x) == INTSXP ? INTEGER(x) : LOGICAL(x);
    out.reserve(static_cast<std::size_t>(XLENGTH(x)));
    for (R_xlen_t i = 0; i < XLENGTH(x); ++i) {
      out.push_back(p[i] == NA_INTEGER ? INT32_MIN : p[i] - 1);
    }
    return true;
  }
  if (TYPEOF(x) == REALSXP) {
    const double* p = REAL(x);
    out.reserve(static_cast<std::size_t>(XLENGTH(x)));
    for (R_xlen_t i = 0; i < XLENGTH(x); ++i) {
      const double v = p[i];
      out.push_back(v >= 1 && v <= 2147483647.0 ? static_cast<std::int32_t>(v) - 1
                    : v == 0                      ? -1
                                                  : INT32_MIN);
    }
    return true;
  }
  return false;
}

inline std::string_view View(SEXP s) {
  if (Rf_getCharCE(s) == CE_LATIN1) {
    const char* translated = Rf_translateCharUTF8(s);
    return std::string_view(translated);
  }
  return std::string_view(CHAR(s), static_cast<std::size_t>(LENGTH(s)));
}

// Converts a game object; false with `error` set when it is not one.
inline bool FromR(SEXP game, GivenGame& out, std::string& error) {
  SEXP parent = Element(game, "parent");
  SEXP children = Element(game, "children");
  SEXP properties = Element(game, "properties");
  out.file = NA_STRING;
  SEXP file = Element(game, "file");
  if (TYPEOF(file) == STRSXP && XLENGTH(file) == 1) out.file = STRING_ELT(file, 0);
  SEXP index = Element(game, "game");
  out.game = (TYPEOF(index) == INTSXP || TYPEOF(index) == REALSXP) && XLENGTH(index) == 1
                 ? Rf_asInteger(index)
                 : NA_INTEGER;
  if (!Numbers(parent, out.parent)) {
    error = "its 'parent' is not a vector of node numbers";
    return false;
  }
  for (std::int32_t& p : out.parent) {
    if (p < -1) p = -2;  // NA or out of range: CheckGame refuses it
  }
  if (TYPEOF(children) != VECSXP) {
    error = "its 'children' is not a list of node numbers";
    return false;
  }
  out.children = FlatLists<std::int32_t>();
  std::vector<std::int32_t> kids;
  for (R_xlen_t i = 0; i < XLENGTH(children); ++i) {
    if (!Numbers(VECTOR_ELT(children, i), kids)) {
      error = "element " + std::to_string(i + 1) + " of its 'children' is not a vector of node numbers";
      return false;
    }
    out.children.values.insert(out.children.values.end(), kids.begin(), kids.end());
    out.children.CloseList();
  }
  SEXP node = Element(properties, "node");
  SEXP id = Element(properties, "id");
  SEXP value = Element(properties, "value");
  if (TYPEOF(properties) != VECSXP || !Numbers(node, out.properties.node) ||
      TYPEOF(id) != STRSXP || TYPEOF(value) != STRSXP ||
      XLENGTH(id) != XLENGTH(node) || XLENGTH(value) != XLENGTH(node)) {
    error = "its 'properties' is not a data frame of node numbers, ids and values";
    return false;
  }
  const R_xlen_t rows = XLENGTH(node);
  out.properties.id.resize(static_cast<std::size_t>(rows));
  out.properties.value.resize(static_cast<std::size_t>(rows));
  for (R_xlen_t i = 0; i < rows; ++i) {
    SEXP a = STRING_ELT(id, i);
    SEXP b = STRING_ELT(value, i);
    if (a == NA_STRING || b == NA_STRING) {
      error = "row " + std::to_string(i + 1) + " of its properties holds NA";
      return false;
    }
    out.properties.id[static_cast<std::size_t>(i)] = View(a);
    out.properties.value[static_cast<std::size_t>(i)] = View(b);
  }
  if (Failure failure = record::CheckGame(out.View())) {
    error = failure.message;
    return false;
  }
  return true;
}

// The games of a call: from paths or texts read here, or from game objects.
// Calls `each(view, file, game index, source index)` for every game; a
// source that cannot be read, or a game object that is no game, is reported
// through `failed(source index, game index, message)`.
struct Sources {
  SEXP x;
  bool from_files = false;  // x holds paths, else game objects
  std::string encoding;
  SEXP labels = R_NilValue;
  std::vector<std::string> warnings;  // per source, read notes

  template <typename Each, typename Failed>
  void ForEach(Each each, Failed failed) {
    const R_xlen_t n = XLENGTH(x);
    warnings.assign(static_cast<std::size_t>(n), std::string());
    for (R_xlen_t i = 0; i < n; ++i) {
      if (i % 64 == 63) CheckInterrupt();
      if (from_files) {
        record::Record r = ReadSource(x, i, true, encoding, labels);
        warnings[static_cast<std::size_t>(i)] = r.warning;
        if (!r.error.empty()) {
          failed(i, NA_INTEGER, r.error);
          continue;
        }
        for (const record::ParsedGame& g : r.games) each(g.View(), STRING_ELT(x, i), g.index, i);
      } else {
        GivenGame given;
        std::string error;
        if (!FromR(VECTOR_ELT(x, i), given, error)) {
          failed(i, given.game, error);
          continue;
        }
        each(given.View(), given.file, given.game, i);
      }
    }
  }
};

inline Sources MakeSources(SEXP x, SEXP encoding) {
  Sources s;
  s.x = x;
  if (TYPEOF(x) == STRSXP) {
    s.from_files = true;
    s.labels = x;
  } else if (TYPEOF(x) != VECSXP) {
    throw Rcpp::not_compatible("expecting file paths or a list of games");
  }
  s.encoding = TYPEOF(encoding) == STRSXP && XLENGTH(encoding) == 1 &&
                       STRING_ELT(encoding, 0) != NA_STRING
                   ? CHAR(STRING_ELT(encoding, 0))
                   : "";
  return s;
}

// Failures of games as parallel columns.
struct Failures {
  std::vector<int> source, game, kind, move, node, color;
  std::vector<std::string> message, point, reason;
  void Add(R_xlen_t src, int g, const Failure& f) {
    source.push_back(static_cast<int>(src) + 1);
    game.push_back(g);
    kind.push_back(static_cast<int>(f.kind));
    move.push_back(f.kind == Failure::kIllegal ? f.move : NA_INTEGER);
    node.push_back(f.kind == Failure::kIllegal ? f.node : NA_INTEGER);
    color.push_back(f.kind == Failure::kIllegal ? f.color : NA_INTEGER);
    message.push_back(f.message);
    point.push_back(f.point);
    reason.push_back(f.reason);
  }
  void Add(R_xlen_t src, int g, const std::string& message_text) {
    Failure f;
    f.kind = Failure::kTree;
    f.message = message_text;
    Add(src, g, f);
  }
  SEXP Wrap() const {
    Rcpp::Shield<SEXP> a(IntVector(source)), b(IntVector(game)), c(IntVector(kind)),
        d(Strings(message)), e(IntVector(move)), f(IntVector(node)), g(IntVector(color)),
        h(Strings(point)), i(Strings(reason));
    Rcpp::Shield<SEXP> out(RList(
        {"source", "game", "kind", "message", "move", "node", "color", "point", "reason"},
        {a, b, c, d, e, f, g, h, i}));
    MakeDataFrame(out, static_cast<R_xlen_t>(source.size()));
    return out;
  }
};

inline SEXP Warnings(const std::vector<std::string>& notes) {
  std::vector<bool> none(notes.size());
  for (std::size_t i = 0; i < notes.size(); ++i) none[i] = notes[i].empty();
  return Strings(notes, &none);
}

// One failure as the list R turns into a condition.
inline SEXP FailureList(const Failure& f) {
  Failures one;
  one.Add(0, NA_INTEGER, f);
  return one.Wrap();
}

// Converts the game of a single-game routine; when it is no game, `failure`
// is set to the list R raises as an error.
inline bool OneGame(SEXP game, GivenGame& given, SEXP& failure) {
  std::string error;
  if (FromR(game, given, error)) return true;
  Failure f;
  f.kind = Failure::kTree;
  f.message = error;
  failure = RList({"failure"}, {Rcpp::Shield<SEXP>(FailureList(f))});
  return false;
}

// The same, and the game's board size: false with `failure` set also when
// the size cannot be read.
inline bool SizedGame(SEXP game, GivenGame& given, int& size, SEXP& failure) {
  if (!OneGame(game, given, failure)) return false;
  const Failure f = record::BoardSize(given.View(), size);
  if (!f) return true;
  failure = RList({"failure"}, {Rcpp::Shield<SEXP>(FailureList(f))});
  return false;
}

// ---------------------------------------------------------------------------
// Games to write

// The class R gives a value first (class(x)[1]).
inline std::string ClassOf(SEXP x) {
  SEXP cls = Rf_getAttrib(x, R_ClassSymbol);
  if (TYPEOF(cls) == STRSXP && XLENGTH(cls) > 0) return CHAR(STRING_ELT(cls, 0));
  if (Rf_isMatrix(x)) return "matrix";
  switch (TYPEOF(x)) {
    case NILSXP: return "NULL";
    case LGLSXP: return "logical";
    case INTSXP: return "integer";
    case REALSXP: return "numeric";
    case CPLXSXP: return "complex";
    case STRSXP: return "character";
    case VECSXP: return "list";
    case CLOSXP: case BUILTINSXP: case SPECIALSXP: return "function";
    case ENVSXP: return "environment";
    default: return Rf_type2char(TYPEOF(x));
  }
}

// A double as R's format(x, digits = 15) writes it: the fewest significant
// digits (up to 15) that give the number back, in fixed notation unless the
// scientific one is narrower.
inline std::string FormatDouble(double v) {
  if (std::isnan(v)) return R_IsNA(v) ? "NA" : "NaN";
  if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%.14e", v);
  const double target = std::strtod(buffer, nullptr);
  int digits = 1;
  for (; digits < 15; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, v);
    if (std::strtod(buffer, nullptr) == target) break;
  }
  std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, v);
  std::string sci(buffer);
  const int exponent = std::atoi(sci.c_str() + sci.find('e') + 1);
  const int decimals = std::max(0, digits - 1 - exponent);
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
  std::string fixed(buffer);
  return fixed.size() <= sci.size() ? fixed : sci;
}

// Node numbers of a number vector (R's numeric, not a factor; logical too
// when `logical`), NA as kMissing: false with `bad` set to the position
// (from 0) of a double that is no whole number in the integer range, or
// with `bad` = -1 when the vector holds no numbers at all.
inline bool WholeNumbers(SEXP x, bool logical, std::vector<int>& out, R_xlen_t& bad) {
  bad = -1;
  const R_xlen_t n = Rf_xlength(x);
  if (x == R_NilValue) return true;
  if ((TYPEOF(x) == INTSXP && !Rf_isFactor(x)) || (logical && TYPEOF(x) == LGLSXP)) {
    const int* p = TYPEOF(x) == INTSXP ? INTEGER(x) : LOGICAL(x);
    out.insert(out.end(), p, p + n);
    return true;
  }
  if (TYPEOF(x) != REALSXP) return false;
  const double* p = REAL(x);
  for (R_xlen_t i = 0; i < n; ++i) {
    const double v = p[i];
    if (std::isnan(v)) {
      out.push_back(NA_INTEGER);
    } else if (v != std::trunc(v) || std::fabs(v) > 2147483647.0) {
      bad = i;
      return false;
    } else {
      out.push_back(static_cast<int>(v));
    }
  }
  return true;
}

// The parts of the games to write, converted with the checks R users are
// told about: storage for the views of every game, and the first fault.
struct GamesToWrite {
  std::vector<std::vector<int>> parent, child_counts, children, node, keep;
  std::vector<std::vector<std::string_view>> id, value;
  std::vector<SgfGameView> views;
  std::string fault;
  std::size_t faulty = 0;

  bool Fail(std::size_t game, std::string message) {
    fault = std::move(message);
    faulty = game;
    return false;
  }

  bool Add(std::size_t g, SEXP game, SEXP nodes) {
    if (!Rf_inherits(game, "ishikor_game")) return Fail(g, "it is not a game read by read_sgf()");
    R_xlen_t bad = -1;
    SEXP p = Element(game, "parent");
    if (!(TYPEOF(p) == INTSXP && !Rf_isFactor(p)) && TYPEOF(p) != REALSXP) {
      return Fail(g, "'parent' is not a vector of node numbers");
    }
    const R_xlen_t n = XLENGTH(p);
    parent[g].reserve(static_cast<std::size_t>(n));
    child_counts[g].reserve(static_cast<std::size_t>(n));
    children[g].reserve(static_cast<std::size_t>(n));
    if (!WholeNumbers(p, false, parent[g], bad)) {
      return Fail(g, "parent[" + std::to_string(bad + 1) + "] is " + FormatDouble(REAL(p)[bad]) +
                         ", not a node number");
    }
    SEXP ch = Element(game, "children");
    if (TYPEOF(ch) != VECSXP) return Fail(g, "'children' is not a list");
    if (XLENGTH(ch) != n) {
      return Fail(g, "'children' has " + std::to_string(XLENGTH(ch)) + " elements, but 'parent' has " +
                         std::to_string(n) + " nodes");
    }
    for (R_xlen_t k = 0; k < n; ++k) {
      SEXP kids = VECTOR_ELT(ch, k);
      const std::size_t before = children[g].size();
      if (!WholeNumbers(kids, true, children[g], bad)) {
        if (bad < 0) {
          return Fail(g, "children[[" + std::to_string(k + 1) + "]] is not a vector of node numbers");
        }
        return Fail(g, "children[[" + std::to_string(k + 1) + "]] holds " +
                           FormatDouble(REAL(kids)[bad]) + ", not a node number");
      }
      child_counts[g].push_back(static_cast<int>(children[g].size() - before));
    }
    SEXP props = Element(game, "properties");
    if (!Rf_inherits(props, "data.frame") || TYPEOF(props) != VECSXP) {
      return Fail(g, "'properties' is not a data frame");
    }
    const char* columns[] = {"node", "id", "value"};
    SEXP column[3];
    for (int c = 0; c < 3; ++c) {
      column[c] = Element(props, columns[c]);
      if (column[c] == R_NilValue) {
        return Fail(g, std::string("'properties' has no column '") + columns[c] + "'");
      }
    }
    for (int c = 0; c < 3; ++c) {
      SEXP x = column[c];
      const bool ok = c == 0 ? (TYPEOF(x) == INTSXP && !Rf_isFactor(x)) || TYPEOF(x) == REALSXP
                             : TYPEOF(x) == STRSXP;
      if (!ok) {
        return Fail(g, std::string("column '") + columns[c] + "' of properties must be " +
                           (c == 0 ? "node numbers" : "character") + ", not " + ClassOf(x));
      }
    }
    const R_xlen_t rows = XLENGTH(column[0]);
    if (XLENGTH(column[1]) != rows || XLENGTH(column[2]) != rows) {
      return Fail(g, "the columns of 'properties' differ in length");
    }
    node[g].reserve(static_cast<std::size_t>(rows));
    id[g].reserve(static_cast<std::size_t>(rows));
    value[g].reserve(static_cast<std::size_t>(rows));
    const auto row = [](R_xlen_t r) { return "row " + std::to_string(r + 1) + " of properties"; };
    if (!WholeNumbers(column[0], false, node[g], bad)) {
      return Fail(g, row(bad) + " has node " + FormatDouble(REAL(column[0])[bad]) +
                         ", not a node number");
    }
    for (R_xlen_t r = 0; r < rows; ++r) {
      SEXP a = STRING_ELT(column[1], r);
      if (a == NA_STRING) return Fail(g, row(r) + " has id NA");
      id[g].push_back(std::string_view(CHAR(a), static_cast<std::size_t>(LENGTH(a))));
    }
    for (R_xlen_t r = 0; r < rows; ++r) {
      SEXP v = STRING_ELT(column[2], r);
      if (v == NA_STRING) return Fail(g, row(r) + " has value NA");
      std::string_view text = View(v);
      if (!record::ValidUtf8(text)) {
        return Fail(g, row(r) + " (" + std::string(id[g][static_cast<std::size_t>(r)]) + " at node " +
                           (node[g][static_cast<std::size_t>(r)] == NA_INTEGER
                                ? std::string("NA")
                                : std::to_string(node[g][static_cast<std::size_t>(r)])) +
                           ") holds a value that is not valid UTF-8");
      }
      value[g].push_back(text);
    }
    bool all = nodes == R_NilValue;
    if (!all) {
      if (!(TYPEOF(nodes) == INTSXP && !Rf_isFactor(nodes)) && TYPEOF(nodes) != REALSXP) {
        return Fail(g, "'nodes' is not a vector of node numbers");
      }
      if (!WholeNumbers(nodes, false, keep[g], bad)) {
        return Fail(g, "'nodes' holds " + FormatDouble(REAL(nodes)[bad]) + ", not a node number");
      }
    }
    SgfGameView view;
    view.nodes = static_cast<std::size_t>(n);
    view.parent = parent[g].data();
    view.child_counts = child_counts[g].data();
    view.children = children[g].data();
    view.rows = static_cast<std::size_t>(rows);
    view.prop_node = node[g].data();
    view.prop_id = id[g].data();
    view.prop_value = value[g].data();
    view.keep_all = all;
    view.keep = keep[g].data();
    view.keep_count = keep[g].size();
    views[g] = view;
    return true;
  }

  // Converts every game (`nodes`: NULL, or one element per game).
  bool From(SEXP games, SEXP nodes) {
    const std::size_t count = static_cast<std::size_t>(XLENGTH(games));
    for (auto* v : {&parent, &child_counts, &children, &node, &keep}) v->assign(count, {});
    id.assign(count, {});
    value.assign(count, {});
    views.assign(count, SgfGameView());
    for (std::size_t g = 0; g < count; ++g) {
      SEXP kept = nodes == R_NilValue ? R_NilValue : VECTOR_ELT(nodes, static_cast<R_xlen_t>(g));
      if (!Add(g, VECTOR_ELT(games, static_cast<R_xlen_t>(g)), kept)) return false;
    }
    return true;
  }
};

// ---------------------------------------------------------------------------
// Game facts

// The rows of game_info()'s table of raw facts: source (from 1), game, file,
// the root values (NA when absent) and the counts of each game; a game
// without facts gives NA beside its source, game and file.
struct InfoRows {
  std::vector<int> source, game, size, nodes, moves, setup, variations;
  std::vector<SEXP> files;
  std::vector<std::vector<std::string>> values = std::vector<std::vector<std::string>>(12);
  std::vector<std::vector<bool>> missing = std::vector<std::vector<bool>>(12);

  void Add(R_xlen_t i, int index, SEXP file, const record::Info* info) {
    source.push_back(static_cast<int>(i) + 1);
    game.push_back(index);
    files.push_back(file);
    for (std::size_t k = 0; k < 12; ++k) {
      values[k].emplace_back(info != nullptr ? info->value[k] : std::string_view());
      missing[k].push_back(info == nullptr || !info->present[k]);
    }
    size.push_back(info != nullptr ? info->size : NA_INTEGER);
    nodes.push_back(info != nullptr ? info->nodes : NA_INTEGER);
    moves.push_back(info != nullptr ? info->moves : NA_INTEGER);
    setup.push_back(info != nullptr ? info->setup : NA_INTEGER);
    variations.push_back(info != nullptr ? info->variations : NA_INTEGER);
  }

  // The data frame (protected by `keep`).
  SEXP Wrap(Keep& keep) const {
    std::vector<const char*> names{"source", "game", "file"};
    std::vector<SEXP> columns{keep(IntVector(source)), keep(IntVector(game))};
    SEXP file_column = keep(Rf_allocVector(STRSXP, static_cast<R_xlen_t>(files.size())));
    for (std::size_t i = 0; i < files.size(); ++i) {
      SET_STRING_ELT(file_column, static_cast<R_xlen_t>(i), files[i]);
    }
    columns.push_back(file_column);
    for (std::size_t k = 0; k < 12; ++k) {
      names.push_back(record::kInfoIds[k]);
      columns.push_back(keep(Strings(values[k], &missing[k])));
    }
    const char* counts[] = {"size", "nodes", "moves", "setup", "variations"};
    const std::vector<int>* count_values[] = {&size, &nodes, &moves, &setup, &variations};
    for (std::size_t k = 0; k < 5; ++k) {
      names.push_back(counts[k]);
      columns.push_back(keep(IntVector(*count_values[k])));
    }
    SEXP table = keep(RList(names, columns));
    MakeDataFrame(table, static_cast<R_xlen_t>(source.size()));
    return table;
  }
};

}  // namespace entry
}  // namespace ishikor

#endif