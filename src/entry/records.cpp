// The .Call entry points of the R layer's reading path: records read from
// files or text into game objects, and the tables, positions and boards of
// games (read from files where the call runs, or given as game objects).
// Exported by name like those of entry_points.cpp; each runs inside the
// entry frame (Guard) and converts between R values and the R-free routines
// of record/. None draws random numbers: R's seed is left alone, so that
// parallel runs through the future framework see no use of it.
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/support.h"
#include "entry/frame.h"
#include "ishikor.h"
#include "record/record.h"

namespace ishikor {
namespace entry {
namespace {

using record::Failure;
using record::GameView;

// ---------------------------------------------------------------------------
// Small R helpers

SEXP Element(SEXP list, const char* name) {
  if (TYPEOF(list) != VECSXP) return R_NilValue;
  SEXP names = Rf_getAttrib(list, R_NamesSymbol);
  if (TYPEOF(names) != STRSXP) return R_NilValue;
  const R_xlen_t n = XLENGTH(list);
  for (R_xlen_t i = 0; i < n; ++i) {
    if (std::strcmp(CHAR(STRING_ELT(names, i)), name) == 0) return VECTOR_ELT(list, i);
  }
  return R_NilValue;
}

SEXP Utf8(std::string_view s) {
  return Rf_mkCharLenCE(s.data(), static_cast<int>(s.size()), CE_UTF8);
}

SEXP IntVector(const std::vector<int>& v) {
  SEXP out = Rf_allocVector(INTSXP, static_cast<R_xlen_t>(v.size()));
  if (!v.empty()) std::memcpy(INTEGER(out), v.data(), v.size() * sizeof(int));
  return out;
}

SEXP Strings(const std::vector<std::string>& v, const std::vector<bool>* missing = nullptr) {
  Rcpp::Shield<SEXP> out(Rf_allocVector(STRSXP, static_cast<R_xlen_t>(v.size())));
  for (std::size_t i = 0; i < v.size(); ++i) {
    SET_STRING_ELT(out, static_cast<R_xlen_t>(i),
                   missing != nullptr && (*missing)[i] ? NA_STRING : Utf8(v[i]));
  }
  return out;
}

// A named list from parallel names and values (values protected by the
// caller until this returns).
SEXP NamedList(const std::vector<const char*>& names, const std::vector<SEXP>& values) {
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
void Release(std::vector<T>& v) {
  std::vector<T>().swap(v);
}

// The object read_sgf() returns for one game tree. The game is used up as
// the object is built: what has been copied into R is freed at once, so
// that a large record is not held twice for long.
SEXP GameObject(record::ParsedGame& game, SEXP file) {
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
  Rcpp::Shield<SEXP> properties(NamedList({"node", "id", "value"}, {node, id, value}));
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
  Rcpp::Shield<SEXP> out(NamedList({"nodes", "parent", "children", "properties", "file", "game"},
                                   {nodes, parent, children, properties, file_value, index}));
  Rf_setAttrib(out, R_ClassSymbol, Rf_mkString("ishikor_game"));
  return out;
}

std::string AsString(SEXP x, const char* what) {
  if (TYPEOF(x) != STRSXP || XLENGTH(x) != 1 || STRING_ELT(x, 0) == NA_STRING) {
    throw Rcpp::not_compatible(std::string("'") + what + "' must be a single string");
  }
  return CHAR(STRING_ELT(x, 0));
}

bool AsFlag(SEXP x) {
  return TYPEOF(x) == LGLSXP && XLENGTH(x) == 1 && LOGICAL(x)[0] == TRUE;
}

// The label of a source in messages: the path, or "text".
std::string Label(SEXP labels, R_xlen_t i) {
  SEXP s = STRING_ELT(labels, i);
  return s == NA_STRING ? std::string("text") : std::string(Rf_translateCharUTF8(s));
}

// Reads one source: a path (`is_path`) or the bytes of a record.
record::Record ReadSource(SEXP sources, R_xlen_t i, bool is_path, const std::string& encoding,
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

bool Numbers(SEXP x, std::vector<std::int32_t>& out) {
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

std::string_view View(SEXP s) {
  if (Rf_getCharCE(s) == CE_LATIN1) {
    const char* translated = Rf_translateCharUTF8(s);
    return std::string_view(translated);
  }
  return std::string_view(CHAR(s), static_cast<std::size_t>(LENGTH(s)));
}

// Converts a game object; false with `error` set when it is not one.
bool FromR(SEXP game, GivenGame& out, std::string& error) {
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

Sources MakeSources(SEXP x, SEXP encoding) {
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
    Rcpp::Shield<SEXP> out(NamedList(
        {"source", "game", "kind", "message", "move", "node", "color", "point", "reason"},
        {a, b, c, d, e, f, g, h, i}));
    MakeDataFrame(out, static_cast<R_xlen_t>(source.size()));
    return out;
  }
};

SEXP Warnings(const std::vector<std::string>& notes) {
  std::vector<bool> none(notes.size());
  for (std::size_t i = 0; i < notes.size(); ++i) none[i] = notes[i].empty();
  return Strings(notes, &none);
}

// One failure as the list R turns into a condition.
SEXP FailureList(const Failure& f) {
  Failures one;
  one.Add(0, NA_INTEGER, f);
  return one.Wrap();
}

// Converts the game of a single-game routine; when it is no game, `failure`
// is set to the list R raises as an error.
bool OneGame(SEXP game, GivenGame& given, SEXP& failure) {
  std::string error;
  if (FromR(game, given, error)) return true;
  Failure f;
  f.kind = Failure::kTree;
  f.message = error;
  failure = NamedList({"failure"}, {Rcpp::Shield<SEXP>(FailureList(f))});
  return false;
}

}  // namespace
}  // namespace entry
}  // namespace ishikor

using ishikor::entry::Guard;
namespace entry = ishikor::entry;
namespace record = ishikor::record;

// Records from paths (`is_path` TRUE) or from texts: for each source, its
// games, the error that stopped it (NA when none) and its encoding note (NA
// when none). `labels` name the sources (NA for text).
RcppExport SEXP ishikor_read_records(SEXP sources, SEXP is_path, SEXP encoding, SEXP labels) {
  return Guard<false>([&]() -> SEXP {
    if (TYPEOF(sources) != STRSXP || TYPEOF(labels) != STRSXP ||
        XLENGTH(labels) != XLENGTH(sources)) {
      throw Rcpp::not_compatible("expecting sources and labels of one length");
    }
    const bool paths = entry::AsFlag(is_path);
    const std::string enc = TYPEOF(encoding) == STRSXP && XLENGTH(encoding) == 1 &&
                                    STRING_ELT(encoding, 0) != NA_STRING
                                ? CHAR(STRING_ELT(encoding, 0))
                                : "";
    const R_xlen_t n = XLENGTH(sources);
    Rcpp::Shield<SEXP> games(Rf_allocVector(VECSXP, n));
    std::vector<std::string> errors(static_cast<std::size_t>(n)), notes(static_cast<std::size_t>(n));
    for (R_xlen_t i = 0; i < n; ++i) {
      if (i % 64 == 63) ishikor::CheckInterrupt();
      record::Record r = entry::ReadSource(sources, i, paths, enc, labels);
      errors[static_cast<std::size_t>(i)] = r.error;
      notes[static_cast<std::size_t>(i)] = r.warning;
      SEXP list = Rf_allocVector(VECSXP, static_cast<R_xlen_t>(r.games.size()));
      SET_VECTOR_ELT(games, i, list);
      SEXP file = paths ? STRING_ELT(sources, i) : STRING_ELT(labels, i);
      for (std::size_t k = 0; k < r.games.size(); ++k) {
        SET_VECTOR_ELT(list, static_cast<R_xlen_t>(k), entry::GameObject(r.games[k], file));
      }
    }
    Rcpp::Shield<SEXP> error(entry::Warnings(errors));
    Rcpp::Shield<SEXP> warning(entry::Warnings(notes));
    return entry::NamedList({"games", "error", "warning"}, {games, error, warning});
  });
}

// The facts game_info() gives, one row per game: root values as written,
// size and counts; failed games give NA there and a row of "failures".
RcppExport SEXP ishikor_game_info(SEXP x, SEXP encoding) {
  return Guard<false>([&]() -> SEXP {
    entry::Sources sources = entry::MakeSources(x, encoding);
    std::vector<int> source, game, size, nodes, moves, setup, variations;
    std::vector<SEXP> files;
    std::vector<std::vector<std::string>> values(12);
    std::vector<std::vector<bool>> missing(12);
    entry::Failures failures;
    sources.ForEach(
        [&](const record::GameView& view, SEXP file, int index, R_xlen_t i) {
          record::Info info;
          const record::Failure failure = record::GameInfo(view, info);
          source.push_back(static_cast<int>(i) + 1);
          game.push_back(index);
          files.push_back(file);
          if (failure) failures.Add(i, index, failure);
          const bool ok = !failure;
          for (int k = 0; k < 12; ++k) {
            values[static_cast<std::size_t>(k)].emplace_back(ok ? info.value[k] : std::string_view());
            missing[static_cast<std::size_t>(k)].push_back(!ok || !info.present[k]);
          }
          size.push_back(ok ? info.size : NA_INTEGER);
          nodes.push_back(ok ? info.nodes : NA_INTEGER);
          moves.push_back(ok ? info.moves : NA_INTEGER);
          setup.push_back(ok ? info.setup : NA_INTEGER);
          variations.push_back(ok ? info.variations : NA_INTEGER);
        },
        [&](R_xlen_t i, int index, const std::string& message) {
          failures.Add(i, index, message);
          if (!sources.from_files) {
            // A game object that is no game keeps its row, all NA.
            source.push_back(static_cast<int>(i) + 1);
            game.push_back(index);
            files.push_back(NA_STRING);
            for (int k = 0; k < 12; ++k) {
              values[static_cast<std::size_t>(k)].emplace_back();
              missing[static_cast<std::size_t>(k)].push_back(true);
            }
            for (std::vector<int>* v : {&size, &nodes, &moves, &setup, &variations}) {
              v->push_back(NA_INTEGER);
            }
          }
        });
    std::vector<const char*> names{"source", "game", "file"};
    std::vector<SEXP> columns;
    entry::Keep keep;
    columns.push_back(keep(entry::IntVector(source)));
    columns.push_back(keep(entry::IntVector(game)));
    SEXP file_column = keep(Rf_allocVector(STRSXP, static_cast<R_xlen_t>(files.size())));
    for (std::size_t i = 0; i < files.size(); ++i) {
      SET_STRING_ELT(file_column, static_cast<R_xlen_t>(i), files[i]);
    }
    columns.push_back(file_column);
    for (int k = 0; k < 12; ++k) {
      names.push_back(record::kInfoIds[k]);
      columns.push_back(keep(entry::Strings(values[static_cast<std::size_t>(k)],
                                            &missing[static_cast<std::size_t>(k)])));
    }
    const char* counts[] = {"size", "nodes", "moves", "setup", "variations"};
    const std::vector<int>* count_values[] = {&size, &nodes, &moves, &setup, &variations};
    for (int k = 0; k < 5; ++k) {
      names.push_back(counts[k]);
      columns.push_back(keep(entry::IntVector(*count_values[k])));
    }
    SEXP table = keep(entry::NamedList(names, columns));
    entry::MakeDataFrame(table, static_cast<R_xlen_t>(source.size()));
    SEXP failed = keep(failures.Wrap());
    SEXP warning = keep(entry::Warnings(sources.warnings));
    return entry::NamedList({"info", "failures", "warning"}, {table, failed, warning});
  });
}

// The moves of games: integer columns, one row per move (see MoveRows),
// with the source and game of each.
RcppExport SEXP ishikor_moves(SEXP x, SEXP encoding, SEXP variations) {
  return Guard<false>([&]() -> SEXP {
    entry::Sources sources = entry::MakeSources(x, encoding);
    const bool all = entry::AsFlag(variations);
    record::MoveRows rows;
    std::vector<int> source, game, sizes;
    entry::Failures failures;
    sources.ForEach(
        [&](const record::GameView& view, SEXP, int index, R_xlen_t i) {
          const std::size_t before = rows.size();
          int size = 0;
          record::Failure failure = record::BoardSize(view, size);
          if (!failure) failure = record::GameMoves(view, size, all, rows);
          if (failure) {
            rows.Truncate(before);
            failures.Add(i, index, failure);
            return;
          }
          source.resize(rows.size(), static_cast<int>(i) + 1);
          game.resize(rows.size(), index);
          sizes.resize(rows.size(), size);
        },
        [&](R_xlen_t i, int index, const std::string& message) { failures.Add(i, index, message); });
    entry::Keep keep;
    std::vector<SEXP> columns;
    for (const std::vector<int>* v : {&source, &game, &rows.node, &rows.move, &rows.color, &rows.x,
                                      &rows.y, &rows.captured, &sizes}) {
      columns.push_back(keep(entry::IntVector(*v)));
    }
    SEXP table = keep(entry::NamedList(
        {"source", "game", "node", "move", "color", "x", "y", "captured", "size"}, columns));
    entry::MakeDataFrame(table, static_cast<R_xlen_t>(source.size()));
    SEXP failed = keep(failures.Wrap());
    SEXP warning = keep(entry::Warnings(sources.warnings));
    return entry::NamedList({"moves", "failures", "warning"}, {table, failed, warning});
  });
}

// Main-line boards of games after the numbers of moves `move` (NA: the
// final position), clamped to each game's moves when `clamp`. Every game
// gives one board per number, size * size values; games of another size
// than the first give none and are listed in "sizes".
RcppExport SEXP ishikor_boards(SEXP x, SEXP encoding, SEXP move, SEXP clamp) {
  return Guard<false>([&]() -> SEXP {
    entry::Sources sources = entry::MakeSources(x, encoding);
    const std::vector<int> wanted = entry::As<std::vector<int>>::From(move);
    const bool clamped = entry::AsFlag(clamp);
    std::vector<int> boards, source, game, size_of;
    int first_size = 0;
    entry::Failures failures;
    sources.ForEach(
        [&](const record::GameView& view, SEXP, int index, R_xlen_t i) {
          int size = 0;
          record::Failure failure = record::BoardSize(view, size);
          source.push_back(static_cast<int>(i) + 1);
          game.push_back(index);
          size_of.push_back(failure ? NA_INTEGER : size);
          if (failure) {
            failures.Add(i, index, failure);
            return;
          }
          if (first_size == 0) first_size = size;
          if (size != first_size) return;
          std::vector<int> numbers = wanted;
          for (int& m : numbers) {
            if (m == NA_INTEGER) m = -1;
          }
          const std::size_t before = boards.size();
          failure = record::MainLineBoards(view, size, numbers, clamped, boards);
          if (failure) {
            boards.resize(before);
            failures.Add(i, index, failure);
          }
        },
        [&](R_xlen_t i, int index, const std::string& message) {
          failures.Add(i, index, message);
          source.push_back(static_cast<int>(i) + 1);
          game.push_back(index);
          size_of.push_back(NA_INTEGER);
        });
    entry::Keep keep;
    SEXP b = keep(entry::IntVector(boards));
    SEXP s = keep(entry::IntVector(source));
    SEXP g = keep(entry::IntVector(game));
    SEXP z = keep(entry::IntVector(size_of));
    SEXP f = keep(failures.Wrap());
    SEXP w = keep(entry::Warnings(sources.warnings));
    return entry::NamedList({"boards", "source", "game", "size", "failures", "warning"},
                            {b, s, g, z, f, w});
  });
}

// The position at `node` of a game (the end of the main line when NA):
// board, counts, last move and the stones played; "failure" holds what
// stopped the replay (the position is then the one before it).
RcppExport SEXP ishikor_position(SEXP game, SEXP node) {
  return Guard<false>([&]() -> SEXP {
    entry::GivenGame given;
    SEXP refused = R_NilValue;
    if (!entry::OneGame(game, given, refused)) return refused;
    const record::GameView view = given.View();
    int size = 0;
    record::Failure failure = record::BoardSize(view, size);
    entry::Keep keep;
    if (failure) {
      return entry::NamedList({"failure"}, {keep(entry::FailureList(failure))});
    }
    const int target = Rf_asInteger(node);
    std::vector<std::int32_t> path;
    if (target == NA_INTEGER) {
      path = record::MainLine(view);
    } else {
      if (target < 1 || static_cast<std::size_t>(target) > view.nodes()) {
        throw Rcpp::exception("'node' is not a node of the game", false);
      }
      path = record::PathTo(view, target - 1);
    }
    record::Position p;
    failure = record::ReplayPath(view, size, path, p);
    if (failure.kind != record::Failure::kNone && failure.kind != record::Failure::kIllegal) {
      return entry::NamedList({"failure"}, {keep(entry::FailureList(failure))});
    }
    SEXP board = keep(entry::IntVector(p.board));
    SEXP dim = keep(Rf_allocVector(INTSXP, 2));
    INTEGER(dim)[0] = size;
    INTEGER(dim)[1] = size;
    Rf_setAttrib(board, R_DimSymbol, dim);
    SEXP last = R_NilValue;
    if (p.has_last) {
      last = keep(entry::NamedList(
          {"x", "y", "color", "move"},
          {keep(Rf_ScalarInteger(p.last_x)), keep(Rf_ScalarInteger(p.last_y)),
           keep(Rf_ScalarInteger(p.last_color)), keep(Rf_ScalarInteger(p.last_move))}));
    }
    SEXP played = keep(entry::NamedList(
        {"x", "y", "color", "move"},
        {keep(entry::IntVector(p.played_x)), keep(entry::IntVector(p.played_y)),
         keep(entry::IntVector(p.played_color)), keep(entry::IntVector(p.played_move))}));
    entry::MakeDataFrame(played, static_cast<R_xlen_t>(p.played_x.size()));
    SEXP captured = keep(Rf_allocVector(INTSXP, 2));
    INTEGER(captured)[0] = p.captured_black;
    INTEGER(captured)[1] = p.captured_white;
    SEXP at = keep(Rf_ScalarInteger(p.node + 1));
    SEXP failed = failure ? keep(entry::FailureList(failure)) : R_NilValue;
    // The players and the result, from the root (NA when absent or empty).
    SEXP players = keep(Rf_allocVector(STRSXP, 2));
    SEXP result = keep(Rf_allocVector(STRSXP, 1));
    const char* roots[] = {"PB", "PW", "RE"};
    for (int k = 0; k < 3; ++k) {
      std::string_view value = record::RootValue(given.properties, roots[k]);
      SET_STRING_ELT(k < 2 ? players : result, k < 2 ? k : 0,
                     value.empty() ? NA_STRING : entry::Utf8(value));
    }
    SEXP player_names = keep(Rf_allocVector(STRSXP, 2));
    SET_STRING_ELT(player_names, 0, Rf_mkChar("black"));
    SET_STRING_ELT(player_names, 1, Rf_mkChar("white"));
    Rf_setAttrib(players, R_NamesSymbol, player_names);
    return entry::NamedList(
        {"board", "size", "node", "move", "captured", "last", "moves", "players", "result",
         "failure"},
        {board, keep(Rf_ScalarInteger(size)), at, keep(Rf_ScalarInteger(p.moves)), captured, last,
         played, players, result, failed});
  });
}

// Every board change of the whole tree of a game (the transitions data
// frame), or the failure that stopped it.
RcppExport SEXP ishikor_replay(SEXP game) {
  return Guard<false>([&]() -> SEXP {
    entry::GivenGame given;
    SEXP refused = R_NilValue;
    if (!entry::OneGame(game, given, refused)) return refused;
    const record::GameView view = given.View();
    int size = 0;
    record::Failure failure = record::BoardSize(view, size);
    ishikor::DataFrame frame;
    if (!failure) failure = record::ReplayTree(view, size, frame);
    entry::Keep keep;
    if (failure) return entry::NamedList({"failure"}, {keep(entry::FailureList(failure))});
    return entry::NamedList({"changes"}, {keep(entry::Wrap(frame))});
  });
}

// The stones of a game's nodes (all when `nodes` is NULL), as sgf_stones()
// gives them, or the failure.
RcppExport SEXP ishikor_stones(SEXP game, SEXP nodes) {
  return Guard<false>([&]() -> SEXP {
    entry::GivenGame given;
    SEXP refused = R_NilValue;
    if (!entry::OneGame(game, given, refused)) return refused;
    const record::GameView view = given.View();
    int size = 0;
    record::Failure failure = record::BoardSize(view, size);
    // NULL: every node; otherwise the nodes named (perhaps none).
    std::vector<bool> wanted;
    if (nodes != R_NilValue) {
      wanted.assign(view.nodes(), false);
      for (const int k : entry::As<std::vector<int>>::From(nodes)) {
        if (k >= 1 && static_cast<std::size_t>(k) <= view.nodes()) {
          wanted[static_cast<std::size_t>(k - 1)] = true;
        }
      }
    }
    record::Stones stones;
    if (!failure) failure = record::GameStones(view, size, wanted, stones);
    entry::Keep keep;
    if (failure) return entry::NamedList({"failure"}, {keep(entry::FailureList(failure))});
    ishikor::DataFrame frame;
    std::vector<int> node(stones.node.begin(), stones.node.end());
    for (int& v : node) ++v;
    frame.Add("ismove", stones.ismove);
    frame.Add("x", stones.x);
    frame.Add("y", stones.y);
    frame.Add("color", stones.color);
    frame.Add("nodeid", std::move(node));
    return entry::NamedList({"stones"}, {keep(entry::Wrap(frame))});
  });
}

// The main line of a game: node numbers from 1.
RcppExport SEXP ishikor_main_line(SEXP game) {
  return Guard<false>([&]() -> SEXP {
    entry::GivenGame given;
    SEXP refused = R_NilValue;
    if (!entry::OneGame(game, given, refused)) return refused;
    std::vector<std::int32_t> line = record::MainLine(given.View());
    std::vector<int> out(line.begin(), line.end());
    for (int& v : out) ++v;
    return entry::IntVector(out);
  });
}

// The board size of an SZ value, or the failure message.
RcppExport SEXP ishikor_board_size(SEXP sz) {
  return Guard<false>([&]() -> SEXP {
    int size = 0;
    const record::Failure failure = record::ParseBoardSize(entry::AsString(sz, "sz"), size);
    if (failure) return Rf_mkString(failure.message.c_str());
    return Rf_ScalarInteger(size);
  });
}
