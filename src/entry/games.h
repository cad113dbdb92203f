// Game objects (what read_sgf() returns, class "ishikor_game": nodes,
// parent, children, properties (node, id, value), file, game) to and from
// R. ReadGame() is the one reader and validator of game objects: every
// entry point that takes games (positions, replays, stones, tables of
// collections, write_sgf) reads them through it, so they accept the same
// objects and refuse the others with the same messages.
#ifndef ISHIKOR_ENTRY_GAMES_H
#define ISHIKOR_ENTRY_GAMES_H
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "entry/values.h"
#include "record/record.h"
#include "sgf/sgf.h"

namespace ishikor {
namespace entry {

// ---------------------------------------------------------------------------
// Game objects from records

// Frees the memory of a vector at once.
template <typename T>
inline void Release(std::vector<T>& v) {
  std::vector<T>().swap(v);
}

// The object read_sgf() returns for one game tree. The game is used up as
// the object is built: what has been copied into R is freed at once, so
// that a large record is not held twice for long. The strings come first,
// each source freed once its strings are made (the identifiers' views, then
// the values' with the buffer of unescaped values, then the node spans and
// the text, when no other game of the record shares it), and the tree last,
// when the text no longer lies beside them. Its short strings come through
// `strings`, whose strings the caller keeps protected.
inline SEXP GameObject(record::ParsedGame& game, SEXP file, StringCache& strings) {
  const std::size_t n = game.node_text.size();
  record::Properties& props = game.properties;
  const R_xlen_t rows = static_cast<R_xlen_t>(props.size());
  Rcpp::Shield<SEXP> node(Rf_allocVector(INTSXP, rows));
  int* const node_out = INTEGER(node);
  for (R_xlen_t i = 0; i < rows; ++i) node_out[i] = props.node[static_cast<std::size_t>(i)] + 1;
  Release(props.node);
  Rcpp::Shield<SEXP> id(Rf_allocVector(STRSXP, rows));
  for (R_xlen_t i = 0; i < rows; ++i) SET_STRING_ELT(id, i, strings.Get(props.id[static_cast<std::size_t>(i)]));
  Release(props.id);
  Rcpp::Shield<SEXP> value(Rf_allocVector(STRSXP, rows));
  for (R_xlen_t i = 0; i < rows; ++i) {
    SET_STRING_ELT(value, i, strings.Get(props.value[static_cast<std::size_t>(i)]));
  }
  Release(props.value);
  game.unescaped.reset();
  Rcpp::Shield<SEXP> nodes(Rf_allocVector(STRSXP, static_cast<R_xlen_t>(n)));
  {
    const std::string& text = *game.text;
    for (std::size_t i = 0; i < n; ++i) {
      const TextSpan& span = game.node_text[i];
      SET_STRING_ELT(nodes, static_cast<R_xlen_t>(i),
                     strings.Get(std::string_view(text.data() + span.begin, span.length)));
    }
  }
  Release(game.node_text);
  game.text.reset();
  Rcpp::Shield<SEXP> properties(List().Add("node", node).Add("id", id).Add("value", value).Frame(rows));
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
  Rcpp::Shield<SEXP> out(List()
                             .Add("nodes", nodes)
                             .Add("parent", parent)
                             .Add("children", children)
                             .Add("properties", properties)
                             .Add("file", Rf_ScalarString(file))
                             .Add("game", Rf_ScalarInteger(game.index))
                             .Make());
  Rf_setAttrib(out, R_ClassSymbol, Rf_mkString("ishikor_game"));
  return out;
}

// ---------------------------------------------------------------------------
// Game objects given from R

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

inline std::string_view View(SEXP s) {
  if (Rf_getCharCE(s) == CE_LATIN1) {
    const char* translated = Rf_translateCharUTF8(s);
    return std::string_view(translated);
  }
  return std::string_view(CHAR(s), static_cast<std::size_t>(LENGTH(s)));
}

// A game object read from R: its parts as R numbers them (from 1) for the
// writer, and counting from 0 for the routines of record/; the strings are
// views of R's (in UTF-8), which live for the length of the call.
struct GivenGame {
  std::vector<int> parent1, child_counts, children1, node1, keep;
  std::vector<std::string_view> id, value;
  bool keep_all = true;
  std::vector<std::int32_t> parent;
  FlatLists<std::int32_t> children;
  record::Properties properties;
  SEXP file = NA_STRING;
  int game = NA_INTEGER;
  // Values made valid UTF-8 by a repairing read (ReadGame with `repair`),
  // and what was repaired ("" when nothing was).
  std::deque<std::string> repaired;
  std::string repairs;

  record::GameView View() const { return record::GameView{&parent, &children, &properties}; }
  SgfGameView Sgf() const {
    SgfGameView view;
    view.nodes = parent1.size();
    view.parent = parent1.data();
    view.child_counts = child_counts.data();
    view.children = children1.data();
    view.rows = node1.size();
    view.prop_node = node1.data();
    view.prop_id = id.data();
    view.prop_value = value.data();
    view.keep_all = keep_all;
    view.keep = keep.data();
    view.keep_count = keep.size();
    return view;
  }
};

namespace detail {

inline bool Fail(std::string& error, std::string message) {
  error = std::move(message);
  return false;
}

// The conversions of ReadGame, with their messages. With `repair`, a value
// that is not valid UTF-8 is read with U+FFFD for its bad bytes, and noted.
inline bool Convert(SEXP game, SEXP nodes, GivenGame& out, std::string& error, bool repair) {
  if (!Rf_inherits(game, "ishikor_game")) return Fail(error, "it is not a game read by read_sgf()");
  R_xlen_t bad = -1;
  SEXP p = Element(game, "parent");
  if (!(TYPEOF(p) == INTSXP && !Rf_isFactor(p)) && TYPEOF(p) != REALSXP) {
    return Fail(error, "'parent' is not a vector of node numbers");
  }
  const R_xlen_t n = XLENGTH(p);
  out.parent1.reserve(static_cast<std::size_t>(n));
  out.child_counts.reserve(static_cast<std::size_t>(n));
  out.children1.reserve(static_cast<std::size_t>(n));
  if (!WholeNumbers(p, false, out.parent1, bad)) {
    return Fail(error, "parent[" + std::to_string(bad + 1) + "] is " + FormatDouble(REAL(p)[bad]) +
                           ", not a node number");
  }
  SEXP ch = Element(game, "children");
  if (TYPEOF(ch) != VECSXP) return Fail(error, "'children' is not a list");
  if (XLENGTH(ch) != n) {
    return Fail(error, "'children' has " + std::to_string(XLENGTH(ch)) + " elements, but 'parent' has " +
                           std::to_string(n) + " nodes");
  }
  for (R_xlen_t k = 0; k < n; ++k) {
    SEXP kids = VECTOR_ELT(ch, k);
    const std::size_t before = out.children1.size();
    if (TYPEOF(kids) == INTSXP && !OBJECT(kids)) {
      // Plain integers (no class, so no factor), as read_sgf() makes them.
      const int* const first = INTEGER(kids);
      out.children1.insert(out.children1.end(), first, first + XLENGTH(kids));
      out.child_counts.push_back(static_cast<int>(XLENGTH(kids)));
      continue;
    }
    if (Rf_isFactor(kids) || !WholeNumbers(kids, true, out.children1, bad)) {
      if (bad < 0) {
        return Fail(error, "children[[" + std::to_string(k + 1) + "]] is not a vector of node numbers");
      }
      return Fail(error, "children[[" + std::to_string(k + 1) + "]] holds " +
                             FormatDouble(REAL(kids)[bad]) + ", not a node number");
    }
    out.child_counts.push_back(static_cast<int>(out.children1.size() - before));
  }
  // The properties; with `repair` a table that cannot be read is taken as
  // none, and noted.
  std::string fault;
  const auto properties = [&]() -> bool {
    SEXP props = Element(game, "properties");
    if (!Rf_inherits(props, "data.frame") || TYPEOF(props) != VECSXP) {
      return Fail(fault, "'properties' is not a data frame");
    }
    const char* columns[] = {"node", "id", "value"};
    SEXP column[3];
    for (int c = 0; c < 3; ++c) {
      column[c] = Element(props, columns[c]);
      if (column[c] == R_NilValue) {
        return Fail(fault, std::string("'properties' has no column '") + columns[c] + "'");
      }
    }
    for (int c = 0; c < 3; ++c) {
      SEXP x = column[c];
      const bool ok = c == 0 ? (TYPEOF(x) == INTSXP && !Rf_isFactor(x)) || TYPEOF(x) == REALSXP
                             : TYPEOF(x) == STRSXP;
      if (!ok) {
        return Fail(fault, std::string("column '") + columns[c] + "' of properties must be " +
                               (c == 0 ? "node numbers" : "character") + ", not " + ClassOf(x));
      }
    }
    const R_xlen_t rows = XLENGTH(column[0]);
    if (XLENGTH(column[1]) != rows || XLENGTH(column[2]) != rows) {
      return Fail(fault, "the columns of 'properties' differ in length");
    }
    out.node1.reserve(static_cast<std::size_t>(rows));
    out.id.reserve(static_cast<std::size_t>(rows));
    out.value.reserve(static_cast<std::size_t>(rows));
    const auto row = [](R_xlen_t r) { return "row " + std::to_string(r + 1) + " of properties"; };
    if (!WholeNumbers(column[0], false, out.node1, bad)) {
      return Fail(fault, row(bad) + " has node " + FormatDouble(REAL(column[0])[bad]) +
                             ", not a node number");
    }
    for (R_xlen_t r = 0; r < rows; ++r) {
      SEXP a = STRING_ELT(column[1], r);
      if (a == NA_STRING) return Fail(fault, row(r) + " has id NA");
      out.id.push_back(std::string_view(CHAR(a), static_cast<std::size_t>(LENGTH(a))));
    }
    for (R_xlen_t r = 0; r < rows; ++r) {
      SEXP v = STRING_ELT(column[2], r);
      if (v == NA_STRING) return Fail(fault, row(r) + " has value NA");
      std::string_view text = View(v);
      if (!record::ValidUtf8(text)) {
        const int node = out.node1[static_cast<std::size_t>(r)];
        std::string bad_text = row(r) + " (" + std::string(out.id[static_cast<std::size_t>(r)]) +
                            " at node " + (node == NA_INTEGER ? std::string("NA") : std::to_string(node)) +
                            ") holds a value that is not valid UTF-8";
        if (!repair) return Fail(fault, std::move(bad_text));
        record::Decoded fixed;
        record::DecodeAs(text, "UTF-8", fixed);
        out.repaired.push_back(std::move(fixed.text));
        text = out.repaired.back();
        if (out.repairs.empty()) out.repairs = std::move(bad_text) + ": shown with U+FFFD";
      }
      out.value.push_back(text);
    }
    return true;
  };
  if (!properties()) {
    if (!repair) return Fail(error, std::move(fault));
    out.node1.clear();
    out.id.clear();
    out.value.clear();
    out.repairs = fault + ": shown without its properties";
  }
  out.keep_all = nodes == R_NilValue;
  if (!out.keep_all) {
    if (!(TYPEOF(nodes) == INTSXP && !Rf_isFactor(nodes)) && TYPEOF(nodes) != REALSXP) {
      return Fail(error, "'nodes' is not a vector of node numbers");
    }
    if (!WholeNumbers(nodes, false, out.keep, bad)) {
      return Fail(error, "'nodes' holds " + FormatDouble(REAL(nodes)[bad]) + ", not a node number");
    }
  }
  return true;
}

}  // namespace detail

// Where a value given as a game says it comes from (for messages, also
// when it is no game): its file and game number, NA when it has none.
inline void GivenPlace(SEXP game, SEXP& file, int& index) {
  file = NA_STRING;
  index = NA_INTEGER;
  if (TYPEOF(game) != VECSXP) return;
  SEXP f = Element(game, "file");
  if (TYPEOF(f) == STRSXP && XLENGTH(f) == 1) file = STRING_ELT(f, 0);
  SEXP g = Element(game, "game");
  if (TYPEOF(g) == INTSXP && XLENGTH(g) == 1 && !Rf_isFactor(g)) index = INTEGER(g)[0];
  if (TYPEOF(g) == REALSXP && XLENGTH(g) == 1) {
    const double v = REAL(g)[0];
    if (v == std::trunc(v) && std::fabs(v) <= 2147483647.0) index = static_cast<int>(v);
  }
}

// Which check refused a game object.
enum class Refusal { kNone, kObject, kTree };

namespace detail {

// The parts of a converted game counted from 0, for the routines of record/.
// A missing number (NA, which only a game refused for its tree holds) is -1,
// no node.
inline void CountFromZero(GivenGame& out) {
  const auto from_zero = [](int v) { return v == NA_INTEGER ? -1 : v - 1; };
  const std::size_t n = out.parent1.size();
  out.parent.resize(n);
  for (std::size_t i = 0; i < n; ++i) out.parent[i] = from_zero(out.parent1[i]);
  out.children.values.resize(out.children1.size());
  for (std::size_t i = 0; i < out.children1.size(); ++i) out.children.values[i] = from_zero(out.children1[i]);
  out.children.starts.resize(n + 1);
  out.children.starts[0] = 0;
  for (std::size_t k = 0; k < n; ++k) {
    out.children.starts[k + 1] = out.children.starts[k] + static_cast<std::size_t>(out.child_counts[k]);
  }
  const std::size_t rows = out.node1.size();
  out.properties.node.resize(rows);
  for (std::size_t r = 0; r < rows; ++r) out.properties.node[r] = from_zero(out.node1[r]);
  out.properties.id = out.id;
  out.properties.value = out.value;
}

}  // namespace detail

// Reads a game object (and, for the writer, the set of nodes to keep:
// NULL for all): its class and parts, then its tree, its kept nodes and its
// property rows (ids upper-case letters, every row at a node of the game),
// with the writer's messages. `error` names the first fault.
//
// With `repair` (for showing a game as far as it can be), values that are
// not valid UTF-8 are read repaired (GivenGame::repairs says which first),
// and a game refused for its tree still has its parts counted from 0, for
// the caller to make what it can of them.
inline Refusal ReadGame(SEXP game, SEXP nodes, GivenGame& out, std::string& error,
                        bool repair = false) {
  GivenPlace(game, out.file, out.game);
  if (!detail::Convert(game, nodes, out, error, repair)) return Refusal::kObject;
  error = CheckSgfGame(out.Sgf());
  if (!error.empty()) {
    if (repair) detail::CountFromZero(out);
    return Refusal::kTree;
  }
  detail::CountFromZero(out);
  return Refusal::kNone;
}

// The board size and the points of a game checked, for the writer: "" or
// the first fault, named by its property row: an SZ at the root the
// readers cannot use ("SZ[abc]", "SZ[0]", "SZ[53]"), a move or a setup
// point (AB, AW, AE, a point or a rectangle "aa:cc") beyond the board
// ("B[zz]" on 19 lines). A non-square SZ ("19:13") is kept writable, as
// the readers read such records (only their replays refuse them): its
// points are checked against its columns and rows. Passes ("", "tt" on
// up to 19 lines), empty setup values and values that are no points are
// written as they are.
inline std::string CheckPoints(const GivenGame& given) {
  const auto row = [&](std::size_t r) {
    return "row " + std::to_string(r + 1) + " of properties (" + std::string(given.id[r]) + " at node " +
           std::to_string(given.node1[r]) + ")";
  };
  const auto number = [](std::string_view part, int& lines) {
    lines = 0;
    for (const char c : part) {
      if (c < '0' || c > '9') return false;
      lines = std::min(lines * 10 + (c - '0'), 1000);
    }
    return lines >= 1 && lines <= 52;
  };
  int columns = 19, rows = 19;
  bool sized = false;
  for (std::size_t r = 0; r < given.id.size(); ++r) {
    if (given.node1[r] != 1 || given.id[r] != "SZ") continue;
    int size = 0;
    const record::Failure failure = record::ParseBoardSize(given.value[r], size);
    int c = size, w = size;
    if (failure) {
      std::string_view v = given.value[r];
      const auto space = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; };
      while (!v.empty() && space(v.front())) v.remove_prefix(1);
      while (!v.empty() && space(v.back())) v.remove_suffix(1);
      const std::size_t colon = v.find(':');
      if (colon == std::string_view::npos || !number(v.substr(0, colon), c) ||
          !number(v.substr(colon + 1), w)) {
        return row(r) + " holds board size SZ[" + std::string(v) +
               "], not a number of lines from 1 to 52 (or columns:rows)";
      }
    }
    // The readers take the first SZ of the root.
    if (!sized) {
      columns = c;
      rows = w;
      sized = true;
    }
  }
  const std::string board = std::to_string(columns) + "x" + std::to_string(rows);
  const auto coordinate = [](char c) {
    return c >= 'a' && c <= 'z' ? c - 'a' + 1 : c >= 'A' && c <= 'Z' ? c - 'A' + 27 : 0;
  };
  const auto on = [&](char x, char y) {
    return coordinate(x) <= columns && coordinate(y) <= rows;
  };
  for (std::size_t r = 0; r < given.id.size(); ++r) {
    const std::string_view id = given.id[r];
    const bool move = id == "B" || id == "W";
    if (!move && id != "AB" && id != "AW" && id != "AE") continue;
    const std::string_view v = given.value[r];
    if (move && v == "tt" && columns <= 19 && rows <= 19) continue;
    const bool point = v.size() == 2 && coordinate(v[0]) > 0 && coordinate(v[1]) > 0;
    const bool rectangle = !move && v.size() == 5 && v[2] == ':' && coordinate(v[0]) > 0 &&
                           coordinate(v[1]) > 0 && coordinate(v[3]) > 0 && coordinate(v[4]) > 0;
    if (point && !on(v[0], v[1])) {
      return row(r) + " names point " + std::string(v) + ", off the " + board + " board";
    }
    if (rectangle && !(on(v[0], v[1]) && on(v[3], v[4]))) {
      return row(r) + " names points " + std::string(v) + ", off the " + board + " board";
    }
  }
  return "";
}

}  // namespace entry
}  // namespace ishikor

#endif
