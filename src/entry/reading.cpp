// The entry points of the reading path of the R layer: records read from
// files or text into game objects, and the tables, positions and boards of
// games (read from files where the call runs, or given as game objects).
// Each returns list(value, failures, notes) (results.h). Those that replay
// take `ko`: TRUE makes the immediate retake of a single-stone ko an illegal
// move ("retakes a ko", see record.h). None draws random numbers, so R's seed is left alone and parallel runs through the future
// framework see no use of it.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "entry/frame.h"
#include "entry/games.h"
#include "entry/results.h"
#include "entry/sources.h"
#include "entry/tables.h"
#include "entry/values.h"
#include "ishikor.h"
#include "record/record.h"
#include "sgf/sgf.h"

namespace entry = ishikor::entry;
namespace record = ishikor::record;
using entry::Guard;
using entry::IntVector;
using entry::List;

namespace {


// The number of B and W values at each node.
std::vector<int> MovesAt(const record::GameView& view) {
  std::vector<int> count(view.nodes(), 0);
  const record::Properties& p = *view.properties;
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p.id[i] == "B" || p.id[i] == "W") ++count[static_cast<std::size_t>(p.node[i])];
  }
  return count;
}

// The node of the main line where move `move` is played (its last node
// before the next move, so that setup and comments after it are kept; the
// root's last such node for 0), or the failure saying how many moves the
// line has.
record::Failure MainLineNode(const record::GameView& view, int move, std::int32_t& node) {
  const std::vector<std::int32_t> line = record::MainLine(view);
  const std::vector<int> count = MovesAt(view);
  int total = 0;
  std::size_t at = 0;
  for (std::size_t j = 0; j < line.size(); ++j) {
    total += count[static_cast<std::size_t>(line[j])];
    if (total <= move) at = j;
  }
  if (move > total) {
    record::Failure f;
    f.kind = record::Failure::kRange;
    f.message = "the main line has " + std::to_string(total) + " moves";
    return f;
  }
  node = line[at];
  return record::Failure();
}

SEXP Scalar(int v) { return Rf_ScalarInteger(v); }

// A single number of R (integer, double or logical; NA as NA_INTEGER, a
// double beyond the integer range as NA too); else refused.
int ScalarNumber(SEXP x, const char* what) {
  const bool number = TYPEOF(x) == INTSXP || TYPEOF(x) == REALSXP || TYPEOF(x) == LGLSXP;
  if (!number || XLENGTH(x) != 1 || Rf_isFactor(x)) {
    throw Rcpp::not_compatible(std::string("expecting a single number for '") + what + "'");
  }
  if (TYPEOF(x) == REALSXP) {
    const double v = REAL(x)[0];
    return std::isnan(v) || v < -2147483647.0 || v > 2147483647.0 ? NA_INTEGER : static_cast<int>(v);
  }
  return TYPEOF(x) == INTSXP ? INTEGER(x)[0] : LOGICAL(x)[0];
}

// The line of an SGF point letter: a to z 1 to 26, A to Z 27 to 52, else 0.
int MarkupLine(char c) {
  return c >= 'a' && c <= 'z' ? c - 'a' + 1 : c >= 'A' && c <= 'Z' ? c - 'A' + 27 : 0;
}

// The markup of node `node` (from 0) of a game: one row per point of its
// LB, TR, SQ, CR, MA, SL and DD values in record order (a rectangle
// expanded by column, then row, over the lines of its corners), columns x,
// y (NA for a value that is no point), type (the id), label (the text after
// the point of an LB, else NA) and value (as written, the strings of the
// game's own table). An empty DD clears the dimmed points and gives no row.
SEXP NodeMarkup(SEXP game, const entry::GivenGame& given, std::int32_t node) {
  static const char* const kIds[] = {"LB", "TR", "SQ", "CR", "MA", "SL", "DD"};
  SEXP props = entry::Element(game, "properties");
  SEXP ids = entry::Element(props, "id");
  SEXP values = entry::Element(props, "value");
  std::vector<int> xs, ys;
  std::vector<R_xlen_t> from;
  std::vector<std::size_t> label_from;
  std::vector<std::string_view> labels;
  const int wanted = node + 1;
  for (std::size_t r = 0; r < given.node1.size(); ++r) {
    if (given.node1[r] != wanted) continue;
    const std::string_view id = given.id[r];
    if (id.size() != 2 || std::none_of(std::begin(kIds), std::end(kIds),
                                       [&](const char* k) { return id == k; })) {
      continue;
    }
    const std::string_view value = given.value[r];
    if (id == "DD" && value.empty()) continue;
    const bool lb = id == "LB";
    const std::size_t colon = value.find(':');
    const std::string_view where = lb ? value.substr(0, colon) : value;
    const auto letters = [&](std::size_t at) {
      return MarkupLine(where[at]) > 0 && MarkupLine(where[at + 1]) > 0;
    };
    const bool point = where.size() == 2 && letters(0);
    const bool rectangle = where.size() == 5 && where[2] == ':' && letters(0) && letters(3);
    const bool ok = lb ? point && colon != std::string_view::npos : point || rectangle;
    if (lb) {
      // The label: the characters of the value after as many characters as
      // the point has bytes, and its colon.
      std::size_t skip = where.size() + 1, at = 0;
      while (at < value.size() && skip > 0) {
        ++at;
        while (at < value.size() && (static_cast<unsigned char>(value[at]) & 0xC0) == 0x80) ++at;
        --skip;
      }
      label_from.push_back(from.size());
      labels.push_back(value.substr(at));
    }
    if (!ok) {
      xs.push_back(NA_INTEGER);
      ys.push_back(NA_INTEGER);
      from.push_back(static_cast<R_xlen_t>(r));
      continue;
    }
    int x0 = MarkupLine(where[0]), y0 = MarkupLine(where[1]), x1 = x0, y1 = y0;
    if (rectangle) {
      x1 = MarkupLine(where[3]);
      y1 = MarkupLine(where[4]);
      if (x1 < x0) std::swap(x0, x1);
      if (y1 < y0) std::swap(y0, y1);
    }
    const std::size_t first = from.size();
    for (int x = x0; x <= x1; ++x) {
      for (int y = y0; y <= y1; ++y) {
        xs.push_back(x);
        ys.push_back(y);
        from.push_back(static_cast<R_xlen_t>(r));
      }
    }
    if (lb) {
      // An LB point is one row: its label stands at that row.
      label_from.back() = first;
    }
  }
  const R_xlen_t n = static_cast<R_xlen_t>(from.size());
  Rcpp::Shield<SEXP> type(Rf_allocVector(STRSXP, n));
  Rcpp::Shield<SEXP> label(Rf_allocVector(STRSXP, n));
  Rcpp::Shield<SEXP> value(Rf_allocVector(STRSXP, n));
  for (R_xlen_t i = 0; i < n; ++i) {
    SET_STRING_ELT(type, i, STRING_ELT(ids, from[static_cast<std::size_t>(i)]));
    SET_STRING_ELT(value, i, STRING_ELT(values, from[static_cast<std::size_t>(i)]));
    SET_STRING_ELT(label, i, NA_STRING);
  }
  for (std::size_t k = 0; k < labels.size(); ++k) {
    SET_STRING_ELT(label, static_cast<R_xlen_t>(label_from[k]), entry::Utf8(labels[k]));
  }
  return List()
      .Add("x", IntVector(xs))
      .Add("y", IntVector(ys))
      .Add("type", type)
      .Add("label", label)
      .Add("value", value)
      .Frame(n);
}

// The frame of a single-game entry point: the game read (and its board
// size, when `sized`), then `body(given, size, failures)`, which returns
// the value (NULL after a failure it listed). With `lean` the result is
// lean (LeanResult), for an R function that reads the failures through
// single_value() alone, which looks at them only when there are some.
template <bool lean = false, typename Body>
SEXP WithGame(SEXP game, bool sized, Body body) {
  return Guard<false>([&]() -> SEXP {
    entry::GivenGame given;
    entry::Failures failures;
    const entry::Notes notes;
    int size = 0;
    const auto result = [&](SEXP value) {
      return lean ? entry::LeanResult(value, failures, notes) : entry::Result(value, failures, notes);
    };
    if (!entry::OneGame(game, given, size, sized, failures)) return result(R_NilValue);
    Rcpp::Shield<SEXP> value(body(given, size, failures));
    return result(value);
  });
}

// Records from paths (`is_path` TRUE) or from texts: the value holds, for
// each source, the list of its games; a source that gave none is a failure
// of kind "read" (game NA), and so is each game tree of a source that gave
// no game beside the source's other games (game: its number). `labels` name
// the sources (NA for text; NULL: the sources). `points`: NULL, or the
// strings of points and moves for the games' strings (see StringCache).
// `lean`: a single source that gives one game and nothing else has its
// failures and notes as NULL (LeanResult), as read_sgf() of one file or
// text reads them.
SEXP ReadRecords(SEXP sources, SEXP is_path, SEXP encoding, SEXP labels, SEXP points, bool lean) {
  return Guard<false>([&]() -> SEXP {
    if (labels == R_NilValue) labels = sources;
    if (TYPEOF(sources) != STRSXP || TYPEOF(labels) != STRSXP ||
        XLENGTH(labels) != XLENGTH(sources)) {
      throw Rcpp::not_compatible("expecting sources and labels of one length");
    }
    const bool paths = entry::AsFlag(is_path);
    const std::string enc = entry::EncodingOf(encoding);
    const R_xlen_t n = XLENGTH(sources);
    Rcpp::Shield<SEXP> games(Rf_allocVector(VECSXP, n));
    entry::Failures failures;
    entry::Notes notes;
    // Its strings are kept by the games, all held in `games`.
    entry::StringCache strings(points);
    for (R_xlen_t i = 0; i < n; ++i) {
      if (i % 64 == 63) ishikor::CheckInterrupt();
      record::Record r = entry::ReadSource(sources, i, paths, enc, labels);
      if (r.error.empty() && r.games.empty() && !r.failures.empty()) {
        // No tree gave a game: the file gave nothing, for the first reason.
        r.error = r.failures[0].message;
        r.failures.clear();
      }
      entry::RecordOutcome(i, r, failures, notes);
      SEXP list = Rf_allocVector(VECSXP, static_cast<R_xlen_t>(r.games.size()));
      SET_VECTOR_ELT(games, i, list);
      SEXP file = STRING_ELT(labels, i);
      for (std::size_t k = 0; k < r.games.size(); ++k) {
        SET_VECTOR_ELT(list, static_cast<R_xlen_t>(k), entry::GameObject(r.games[k], file, strings));
      }
    }
    if (lean && n == 1 && XLENGTH(VECTOR_ELT(games, 0)) == 1) {
      return entry::LeanResult(games, failures, notes);
    }
    return entry::Result(games, failures, notes);
  });
}

}  // namespace

RcppExport SEXP ishikor_read_records(SEXP sources, SEXP is_path, SEXP encoding, SEXP labels) {
  return ReadRecords(sources, is_path, encoding, labels, R_NilValue, false);
}

// The same, the games' strings of points and moves taken from `points`
// (the strings R gives them, made once by the caller); `lean` TRUE for the
// lean result of a single source that gives one game.
RcppExport SEXP ishikor_read_games(SEXP sources, SEXP is_path, SEXP encoding, SEXP labels,
                                   SEXP points, SEXP lean) {
  return ReadRecords(sources, is_path, encoding, labels, points, entry::AsFlag(lean));
}

// The facts game_info() gives, one row per game: source, game, the root
// values as written, size and counts. A game that cannot be summed up (or
// a game object that is no game) keeps a row of NA beside its source and
// game, and is a failure; a file that gives no game gives no row.
RcppExport SEXP ishikor_game_info(SEXP x, SEXP encoding) {
  return Guard<false>([&]() -> SEXP {
    entry::Sources sources(x, encoding);
    entry::InfoRows rows;
    entry::Failures failures;
    entry::Notes notes;
    sources.ForEach(
        failures, notes,
        [&](const record::GameView& view, int index, R_xlen_t i) {
          record::Info info;
          const record::Failure failure = record::GameInfo(view, info);
          if (failure) failures.Add(i, index, failure);
          rows.Add(i, index, failure ? nullptr : &info);
        },
        [&](R_xlen_t i, int index) { rows.Add(i, index, nullptr); });
    return entry::Result(rows.Wrap(), failures, notes);
  });
}

// The moves of games, one row per move: source, game, node, move (its
// number along its line), color (factor B, W), x, y (0 for a pass), point
// (factor, see PointLevels) and captured; with `variations`, every node's
// moves in tree order and two more columns: parent (the row, within the
// game, of the move before it on its line; NA at the first) and variation
// (the number of its line, 1 the main line). A game that cannot be replayed
// to its end keeps the moves before the failure, which is listed.
RcppExport SEXP ishikor_moves(SEXP x, SEXP encoding, SEXP variations, SEXP ko) {
  return Guard<false>([&]() -> SEXP {
    entry::Sources sources(x, encoding);
    const bool all = entry::AsFlag(variations);
    const bool ko_rule = entry::AsFlag(ko);
    record::MoveRows rows;
    std::vector<int> source, game, sizes, counts;
    entry::Failures failures;
    entry::Notes notes;
    sources.ForEach(
        failures, notes,
        [&](const record::GameView& view, int index, R_xlen_t i) {
          const std::size_t before = rows.size();
          int size = 0;
          record::Failure failure = record::BoardSize(view, size);
          if (!failure) failure = record::GameMoves(view, size, all, rows, ko_rule);
          if (failure) {
            // A bad point or size gives nothing; an illegal move keeps
            // the moves before it.
            if (failure.kind != record::Failure::kIllegal) rows.Truncate(before);
            failures.Add(i, index, failure);
          }
          if (rows.size() == before) return;
          source.push_back(static_cast<int>(i) + 1);
          game.push_back(index);
          sizes.push_back(size);
          counts.push_back(static_cast<int>(rows.size() - before));
        },
        [](R_xlen_t, int) {});
    const entry::PointLevels levels(sizes);
    const std::size_t n = rows.size();
    std::vector<int> row_source(n), row_game(n), point(n);
    std::size_t at = 0;
    for (std::size_t g = 0; g < counts.size(); ++g) {
      for (int r = 0; r < counts[g]; ++r, ++at) {
        row_source[at] = source[g];
        row_game[at] = game[g];
        point[at] = levels.Code(sizes[g], rows.x[at], rows.y[at]);
        if (rows.parent[at] == 0) rows.parent[at] = NA_INTEGER;
      }
    }
    List table;
    table.Add("source", IntVector(row_source))
        .Add("game", IntVector(row_game))
        .Add("node", IntVector(rows.node))
        .Add("move", IntVector(rows.move))
        .Add("color", entry::Factor(rows.color, entry::ColorLevels()))
        .Add("x", IntVector(rows.x))
        .Add("y", IntVector(rows.y))
        .Add("point", entry::Factor(point, levels.Levels()))
        .Add("captured", IntVector(rows.captured));
    // Over the tree, the lines: the row (within the game) of the move
    // before each one, and the number of its line.
    if (all) table.Add("parent", IntVector(rows.parent)).Add("variation", IntVector(rows.variation));
    return entry::Result(table.Frame(static_cast<R_xlen_t>(n)), failures, notes);
  });
}

// Main-line boards of games after the numbers of moves `move` (NA: the
// final position), clamped to each game's moves when `clamp`. The value:
// "games", one row per game (source, game, size: NA when it is unknown),
// and "boards", for every game of known size in order, one board per
// number (size * size values, column-major [y, x]): NA after a failure, or
// with `truncate` the boards up to the move before an illegal one.
RcppExport SEXP ishikor_boards(SEXP x, SEXP encoding, SEXP move, SEXP clamp, SEXP truncate,
                               SEXP ko) {
  return Guard<false>([&]() -> SEXP {
    entry::Sources sources(x, encoding);
    const std::vector<int> wanted = entry::As<std::vector<int>>::From(move);
    const bool clamped = entry::AsFlag(clamp);
    const bool truncated = entry::AsFlag(truncate);
    const bool ko_rule = entry::AsFlag(ko);
    std::vector<int> boards, source, game, size_of;
    entry::Failures failures;
    entry::Notes notes;
    sources.ForEach(
        failures, notes,
        [&](const record::GameView& view, int index, R_xlen_t i) {
          int size = 0;
          record::Failure failure = record::BoardSize(view, size);
          source.push_back(static_cast<int>(i) + 1);
          game.push_back(index);
          size_of.push_back(failure ? NA_INTEGER : size);
          if (failure) {
            failures.Add(i, index, failure);
            return;
          }
          std::vector<int> numbers = wanted;
          for (int& m : numbers) {
            if (m == NA_INTEGER) m = -1;
          }
          const std::size_t before = boards.size();
          const std::size_t cells = static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
          failure = record::MainLineBoards(view, size, numbers, clamped, boards, ko_rule);
          if (!failure) return;
          failures.Add(i, index, failure);
          boards.resize(before);
          if (truncated && failure.kind == record::Failure::kIllegal) {
            // The moves before the illegal one are legal: their boards.
            for (int& m : numbers) {
              if (m < 0 || m >= failure.move) m = failure.move - 1;
            }
            if (!record::MainLineBoards(view, size, numbers, true, boards, ko_rule)) return;
            boards.resize(before);
          }
          boards.resize(before + cells * numbers.size(), NA_INTEGER);
        },
        [&](R_xlen_t i, int index) {
          source.push_back(static_cast<int>(i) + 1);
          game.push_back(index);
          size_of.push_back(NA_INTEGER);
        });
    SEXP games = List()
                     .Add("source", IntVector(source))
                     .Add("game", IntVector(game))
                     .Add("size", IntVector(size_of))
                     .Frame(static_cast<R_xlen_t>(source.size()));
    Rcpp::Shield<SEXP> kept(games);
    return entry::Result(List().Add("games", games).Add("boards", IntVector(boards)).Make(), failures,
                         notes);
  });
}

// The position of a game at `node`, or at the node of the main line where
// move `move` is played, or (both NA) at the end of the main line: board,
// counts, last move and the stones played. After an illegal move on the
// path the value is the position before it and the move is a failure.
RcppExport SEXP ishikor_position(SEXP game, SEXP node, SEXP move, SEXP ko) {
  return WithGame<true>(game, true, [&](const entry::GivenGame& given, int size,
                                  entry::Failures& failures) -> SEXP {
    const record::GameView view = given.View();
    const int target = ScalarNumber(node, "node");
    const int number = ScalarNumber(move, "move");
    std::vector<std::int32_t> path;
    if (number != NA_INTEGER) {
      std::int32_t at = 0;
      if (const record::Failure f = MainLineNode(view, number, at)) {
        failures.Add(0, given.game, f);
        return R_NilValue;
      }
      path = record::PathTo(view, at);
    } else if (target == NA_INTEGER) {
      path = record::MainLine(view);
    } else {
      if (target < 1 || static_cast<std::size_t>(target) > view.nodes()) {
        throw Rcpp::exception("'node' is not a node of the game", false);
      }
      path = record::PathTo(view, target - 1);
    }
    record::Position p;
    const record::Failure failure = record::ReplayPath(view, size, path, p, entry::AsFlag(ko));
    if (failure) failures.Add(0, given.game, failure);
    if (failure.kind != record::Failure::kNone && failure.kind != record::Failure::kIllegal) {
      return R_NilValue;
    }
    Rcpp::Shield<SEXP> board(IntVector(p.board));
    Rcpp::Shield<SEXP> dim(Rf_allocVector(INTSXP, 2));
    INTEGER(dim)[0] = size;
    INTEGER(dim)[1] = size;
    Rf_setAttrib(board, R_DimSymbol, dim);
    Rcpp::Shield<SEXP> last(p.has_last ? List()
                                             .Add("x", Scalar(p.last_x))
                                             .Add("y", Scalar(p.last_y))
                                             .Add("color", Scalar(p.last_color))
                                             .Add("move", Scalar(p.last_move))
                                             .Make()
                                       : R_NilValue);
    Rcpp::Shield<SEXP> played(List()
                                  .Add("x", IntVector(p.played_x))
                                  .Add("y", IntVector(p.played_y))
                                  .Add("color", IntVector(p.played_color))
                                  .Add("move", IntVector(p.played_move))
                                  .Frame(static_cast<R_xlen_t>(p.played_x.size())));
    Rcpp::Shield<SEXP> captured(Rf_allocVector(INTSXP, 2));
    INTEGER(captured)[0] = p.captured_black;
    INTEGER(captured)[1] = p.captured_white;
    Rcpp::Shield<SEXP> colours(Rf_allocVector(STRSXP, 2));
    SET_STRING_ELT(colours, 0, Rf_mkChar("black"));
    SET_STRING_ELT(colours, 1, Rf_mkChar("white"));
    Rf_setAttrib(captured, R_NamesSymbol, colours);
    // The players and the result, from the root (NA when absent or empty).
    const auto root = [&](const char* id) {
      std::string_view value = record::RootValue(given.properties, id);
      return value.empty() ? NA_STRING : entry::Utf8(value);
    };
    Rcpp::Shield<SEXP> players(Rf_allocVector(STRSXP, 2));
    SET_STRING_ELT(players, 0, root("PB"));
    SET_STRING_ELT(players, 1, root("PW"));
    Rf_setAttrib(players, R_NamesSymbol, colours);
    Rcpp::Shield<SEXP> result(Rf_ScalarString(root("RE")));
    Rcpp::Shield<SEXP> markup(NodeMarkup(game, given, p.node));
    return List()
                     .Add("board", board)
                     .Add("size", Scalar(size))
                     .Add("node", Scalar(p.node + 1))
                     .Add("move", Scalar(p.moves))
                     .Add("captured", captured)
                     .Add("last", last)
                     .Add("moves", played)
                     .Add("players", players)
                     .Add("result", result)
                     .Add("markup", markup)
                     .Make();
  });
}

// Every board change of the whole tree of a game (the transitions data
// frame).
RcppExport SEXP ishikor_replay(SEXP game, SEXP ko) {
  return WithGame(game, true, [&](const entry::GivenGame& given, int size,
                                  entry::Failures& failures) -> SEXP {
    ishikor::DataFrame frame;
    const record::Failure failure = record::ReplayTree(given.View(), size, frame, entry::AsFlag(ko));
    if (failure) {
      failures.Add(0, given.game, failure);
      return R_NilValue;
    }
    return entry::Wrap(frame);
  });
}

// The stones of a game's nodes (all when `nodes` is NULL), as sgf_stones()
// gives them.
RcppExport SEXP ishikor_stones(SEXP game, SEXP nodes) {
  return WithGame(game, true, [&](const entry::GivenGame& given, int size,
                                  entry::Failures& failures) -> SEXP {
    const record::GameView view = given.View();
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
    const record::Failure failure = record::GameStones(view, size, wanted, stones);
    if (failure) {
      failures.Add(0, given.game, failure);
      return R_NilValue;
    }
    ishikor::DataFrame frame;
    std::vector<int> node(stones.node.begin(), stones.node.end());
    for (int& v : node) ++v;
    frame.Add("ismove", stones.ismove);
    frame.Add("x", stones.x);
    frame.Add("y", stones.y);
    frame.Add("color", stones.color);
    frame.Add("nodeid", std::move(node));
    return entry::Wrap(frame);
  });
}

// The main line of a game: node numbers from 1.
RcppExport SEXP ishikor_main_line(SEXP game) {
  return WithGame(game, false, [&](const entry::GivenGame& given, int, entry::Failures&) -> SEXP {
    std::vector<std::int32_t> line = record::MainLine(given.View());
    std::vector<int> out(line.begin(), line.end());
    for (int& v : out) ++v;
    return IntVector(out);
  });
}

// The board size of a game: its root's SZ, 19 when absent.
RcppExport SEXP ishikor_board_size(SEXP game) {
  return WithGame(game, true, [](const entry::GivenGame&, int size, entry::Failures&) -> SEXP {
    return Scalar(size);
  });
}

// Games written as SGF text: `games` a list of game objects, `nodes` NULL
// or one element per game (NULL, or the node numbers to keep). Three
// strings: the text, and "" and "", or "", the first fault and the number
// of its game (from 1).
RcppExport SEXP ishikor_write_sgf(SEXP games, SEXP nodes) {
  return Guard<false>([&]() -> SEXP {
    if (TYPEOF(games) != VECSXP ||
        (nodes != R_NilValue && (TYPEOF(nodes) != VECSXP || XLENGTH(nodes) != XLENGTH(games)))) {
      throw Rcpp::not_compatible("expecting a list of games and NULL or a list of node sets");
    }
    const std::size_t count = static_cast<std::size_t>(XLENGTH(games));
    std::vector<entry::GivenGame> given(count);
    std::vector<ishikor::SgfGameView> views(count);
    std::string text;
    std::string fault;
    std::size_t faulty = 0;
    for (std::size_t g = 0; g < count && fault.empty(); ++g) {
      SEXP kept = nodes == R_NilValue ? R_NilValue : VECTOR_ELT(nodes, static_cast<R_xlen_t>(g));
      if (entry::ReadGame(VECTOR_ELT(games, static_cast<R_xlen_t>(g)), kept, given[g], fault) ==
          entry::Refusal::kNone) {
        fault = entry::CheckPoints(given[g]);
      }
      faulty = g;
      views[g] = given[g].Sgf();
    }
    if (fault.empty()) fault = ishikor::WriteSgfGames(views, text, faulty);
    Rcpp::Shield<SEXP> out(Rf_allocVector(STRSXP, 3));
    SET_STRING_ELT(out, 0, entry::Utf8(text));
    SET_STRING_ELT(out, 1, entry::Utf8(fault));
    SET_STRING_ELT(out, 2, Rf_mkChar(fault.empty() ? "" : std::to_string(faulty + 1).c_str()));
    return out;
  });
}
