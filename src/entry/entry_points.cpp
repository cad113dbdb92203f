// The .Call entry points of the library, each exported by name (nothing is
// registered with R; see ishikor.h), and the R services that routines reach
// through core/support.h. Every entry point is the entry frame (frame.h)
// around one routine.
#include "entry/frame.h"
#include "entry/records.h"
#include "ishikor.h"

#include <R_ext/Riconv.h>

#include <cerrno>

#include "board/board.h"
#include "core/support.h"
#include "gametree/gametree.h"
#include "record/record.h"
#include "sgf/sgf.h"
#include "transitions/transitions.h"

namespace ishikor {

std::ostream& Console() { return Rcpp::Rcout; }

void Stop(const std::string& message) { Rcpp::stop(message); }

namespace {
void CheckUserInterrupt(void*) { R_CheckUserInterrupt(); }
}  // namespace

void CheckInterrupt() {
  // Under R_ToplevelExec R's jump for the interrupt cannot cross our frames;
  // a FALSE answer means the check did not complete: the user interrupted.
  if (!R_ToplevelExec(CheckUserInterrupt, nullptr)) {
    throw Rcpp::internal::InterruptedException();
  }
}

bool ConvertToUtf8(const std::string& from, const char* in, std::size_t size,
                   std::string& out, std::size_t& invalid) {
  void* cd = Riconv_open("UTF-8", from.c_str());
  if (cd == reinterpret_cast<void*>(-1)) return false;
  struct Closer {
    void* cd;
    ~Closer() { Riconv_close(cd); }
  } closer{cd};
  const char* next = in;
  std::size_t left = size;
  char buffer[16384];
  auto flush = [&](char* end) { out.append(buffer, static_cast<std::size_t>(end - buffer)); };
  while (left > 0) {
    char* to = buffer;
    std::size_t room = sizeof buffer;
    errno = 0;
    const std::size_t done = Riconv(cd, &next, &left, &to, &room);
    flush(to);
    if (done != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    // An invalid or incomplete sequence: its first byte becomes U+FFFD and
    // the conversion starts afresh after it.
    out.append("\xEF\xBF\xBD");
    ++invalid;
    ++next;
    --left;
    Riconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  char* to = buffer;
  std::size_t room = sizeof buffer;
  Riconv(cd, nullptr, nullptr, &to, &room);
  flush(to);
  return true;
}

}  // namespace ishikor

using ishikor::entry::Call;

// Board engine.

RcppExport SEXP ishikor_kobanto_test(SEXP nodeid) {
  return Call(ishikor::kobanto_test, nodeid);
}

// Transitions.

RcppExport SEXP ishikor_get_transitions(SEXP boardsize, SEXP ismove, SEXP x, SEXP y,
                                        SEXP color, SEXP nodeid) {
  return Call(ishikor::get_transitions, boardsize, ismove, x, y, color, nodeid);
}

RcppExport SEXP ishikor_get_transitiontree(SEXP boardsize, SEXP ismove, SEXP x, SEXP y,
                                           SEXP color, SEXP nodeid, SEXP children,
                                           SEXP one_based) {
  return Call(ishikor::get_transitiontree, boardsize, ismove, x, y, color, nodeid,
              children, one_based);
}

// Game trees in index form.

RcppExport SEXP ishikor_validate_children(SEXP children) {
  return Call(ishikor::validate_children, children);
}

RcppExport SEXP ishikor_validate_parent(SEXP parent) {
  return Call(ishikor::validate_parent, parent);
}

RcppExport SEXP ishikor_children_to_parentC(SEXP children) {
  return Call(ishikor::children_to_parentC, children);
}

RcppExport SEXP ishikor_parent_to_childrenC(SEXP parent) {
  return Call(ishikor::parent_to_childrenC, parent);
}

RcppExport SEXP ishikor_get_branchpath(SEXP parent, SEXP nodeid, SEXP one_based) {
  return Call(ishikor::get_branchpath, parent, nodeid, one_based);
}

RcppExport SEXP ishikor_get_movenumber(SEXP ismove, SEXP children, SEXP one_based) {
  return Call(ishikor::get_movenumber, ismove, children, one_based);
}

RcppExport SEXP ishikor_tree_compressor(SEXP children, SEXP one_based) {
  return Call(ishikor::tree_compressor, children, one_based);
}

// SGF text.

RcppExport SEXP ishikor_make_sgftree(SEXP sgf, SEXP node_tree) {
  return Call(ishikor::make_sgftree, sgf, node_tree);
}

RcppExport SEXP ishikor_sgftree_test(SEXP sgf) {
  return Call(ishikor::sgftree_test, sgf);
}

RcppExport SEXP ishikor_prune_sgf(SEXP sgf, SEXP keep_first) {
  return Call(ishikor::prune_sgf, sgf, keep_first);
}

RcppExport SEXP ishikor_char_to_coord(SEXP charvec) {
  return Call(ishikor::char_to_coord, charvec);
}

RcppExport SEXP ishikor_expand_rectangle(SEXP rectvec) {
  return Call(ishikor::expand_rectangle, rectvec);
}

// The reading path of the R layer: records read from files or text into
// game objects, and the tables, positions and boards of games (read from
// files where the call runs, or given as game objects). None draws random
// numbers: R's seed is left alone, so that parallel runs through the future
// framework see no use of it.

using ishikor::entry::Guard;
namespace entry = ishikor::entry;
namespace record = ishikor::record;

// Records from paths (`is_path` TRUE) or from texts: for each source, its
// games, the error that stopped it (NA when none) and its encoding note (NA
// when none). `labels` name the sources (NA for text; NULL: the sources).
RcppExport SEXP ishikor_read_records(SEXP sources, SEXP is_path, SEXP encoding, SEXP labels) {
  return Guard<false>([&]() -> SEXP {
    if (labels == R_NilValue) labels = sources;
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
      if (r.error.empty() && r.games.empty() && !r.failures.empty()) r.error = r.failures[0].message;
      errors[static_cast<std::size_t>(i)] = r.error;
      notes[static_cast<std::size_t>(i)] = record::NoteLines(r, entry::Label(labels, i), !r.games.empty());
      SEXP list = Rf_allocVector(VECSXP, static_cast<R_xlen_t>(r.games.size()));
      SET_VECTOR_ELT(games, i, list);
      SEXP file = paths ? STRING_ELT(sources, i) : STRING_ELT(labels, i);
      for (std::size_t k = 0; k < r.games.size(); ++k) {
        SET_VECTOR_ELT(list, static_cast<R_xlen_t>(k), entry::GameObject(r.games[k], file));
      }
    }
    Rcpp::Shield<SEXP> error(entry::Warnings(errors));
    Rcpp::Shield<SEXP> warning(entry::Warnings(notes));
    return entry::RList({"games", "error", "warning"}, {games, error, warning});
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
    SEXP table = keep(entry::RList(names, columns));
    entry::MakeDataFrame(table, static_cast<R_xlen_t>(source.size()));
    SEXP failed = keep(failures.Wrap());
    SEXP warning = keep(entry::Warnings(sources.warnings));
    return entry::RList({"info", "failures", "warning"}, {table, failed, warning});
  });
}

// The moves of games, in two tables: "games", one row per game that was
// replayed (source, game, size, rows: its number of moves), and "moves",
// one row per move in the order of the games (node, move, "packed": color
// + 4 x + 256 y + 16384 captured, see MoveRows; and "point"), so that little
// travels back from a worker.
RcppExport SEXP ishikor_moves(SEXP x, SEXP encoding, SEXP variations) {
  return Guard<false>([&]() -> SEXP {
    entry::Sources sources = entry::MakeSources(x, encoding);
    const bool all = entry::AsFlag(variations);
    record::MoveRows rows;
    std::vector<int> source, game, sizes, counts;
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
          source.push_back(static_cast<int>(i) + 1);
          game.push_back(index);
          sizes.push_back(size);
          counts.push_back(static_cast<int>(rows.size() - before));
        },
        [&](R_xlen_t i, int index, const std::string& message) { failures.Add(i, index, message); });
    entry::Keep keep;
    SEXP games = keep(entry::RList({"source", "game", "size", "rows"},
                                   {keep(entry::IntVector(source)), keep(entry::IntVector(game)),
                                    keep(entry::IntVector(sizes)), keep(entry::IntVector(counts))}));
    entry::MakeDataFrame(games, static_cast<R_xlen_t>(source.size()));
    // The point of a move as an index into the names R keeps of them
    // ("Q16"): 0 for a pass, x + 52 (row from the bottom - 1) on boards of
    // up to 25 lines, plus 2704 on larger ones (SGF letters for columns).
    std::vector<int> packed(rows.size()), point(rows.size());
    std::size_t at = 0;
    for (std::size_t g = 0; g < counts.size(); ++g) {
      const int size = sizes[g];
      for (int r = 0; r < counts[g]; ++r, ++at) {
        packed[at] = rows.color[at] + 4 * rows.x[at] + 256 * rows.y[at] + 16384 * rows.captured[at];
        point[at] = rows.x[at] == 0 ? 0 : rows.x[at] + 52 * (size - rows.y[at]) + (size > 25 ? 2704 : 0);
      }
    }
    SEXP table = keep(entry::RList({"node", "move", "packed", "point"},
                                   {keep(entry::IntVector(rows.node)),
                                    keep(entry::IntVector(rows.move)),
                                    keep(entry::IntVector(packed)),
                                    keep(entry::IntVector(point))}));
    entry::MakeDataFrame(table, static_cast<R_xlen_t>(packed.size()));
    SEXP failed = keep(failures.Wrap());
    SEXP warning = keep(entry::Warnings(sources.warnings));
    return entry::RList({"games", "moves", "failures", "warning"}, {games, table, failed, warning});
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
    return entry::RList({"boards", "source", "game", "size", "failures", "warning"},
                            {b, s, g, z, f, w});
  });
}

// The position at `node` of a game (the end of the main line when NA):
// board, counts, last move and the stones played; "failure" holds what
// stopped the replay (the position is then the one before it).
RcppExport SEXP ishikor_position(SEXP game, SEXP node) {
  return Guard<false>([&]() -> SEXP {
    entry::GivenGame given;
    int size = 0;
    SEXP refused = R_NilValue;
    if (!entry::SizedGame(game, given, size, refused)) return refused;
    const record::GameView view = given.View();
    entry::Keep keep;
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
    const record::Failure failure = record::ReplayPath(view, size, path, p);
    if (failure.kind != record::Failure::kNone && failure.kind != record::Failure::kIllegal) {
      return entry::RList({"failure"}, {keep(entry::FailureList(failure))});
    }
    SEXP board = keep(entry::IntVector(p.board));
    SEXP dim = keep(Rf_allocVector(INTSXP, 2));
    INTEGER(dim)[0] = size;
    INTEGER(dim)[1] = size;
    Rf_setAttrib(board, R_DimSymbol, dim);
    SEXP last = R_NilValue;
    if (p.has_last) {
      last = keep(entry::RList(
          {"x", "y", "color", "move"},
          {keep(Rf_ScalarInteger(p.last_x)), keep(Rf_ScalarInteger(p.last_y)),
           keep(Rf_ScalarInteger(p.last_color)), keep(Rf_ScalarInteger(p.last_move))}));
    }
    SEXP played = keep(entry::RList(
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
    return entry::RList(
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
    int size = 0;
    SEXP refused = R_NilValue;
    if (!entry::SizedGame(game, given, size, refused)) return refused;
    const record::GameView view = given.View();
    ishikor::DataFrame frame;
    const record::Failure failure = record::ReplayTree(view, size, frame);
    entry::Keep keep;
    if (failure) return entry::RList({"failure"}, {keep(entry::FailureList(failure))});
    return entry::RList({"changes"}, {keep(entry::Wrap(frame))});
  });
}

// The stones of a game's nodes (all when `nodes` is NULL), as sgf_stones()
// gives them, or the failure.
RcppExport SEXP ishikor_stones(SEXP game, SEXP nodes) {
  return Guard<false>([&]() -> SEXP {
    entry::GivenGame given;
    int size = 0;
    SEXP refused = R_NilValue;
    if (!entry::SizedGame(game, given, size, refused)) return refused;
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
    entry::Keep keep;
    if (failure) return entry::RList({"failure"}, {keep(entry::FailureList(failure))});
    ishikor::DataFrame frame;
    std::vector<int> node(stones.node.begin(), stones.node.end());
    for (int& v : node) ++v;
    frame.Add("ismove", stones.ismove);
    frame.Add("x", stones.x);
    frame.Add("y", stones.y);
    frame.Add("color", stones.color);
    frame.Add("nodeid", std::move(node));
    return entry::RList({"stones"}, {keep(entry::Wrap(frame))});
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
    entry::GamesToWrite parts;
    std::string text;
    std::size_t faulty = 0;
    std::string fault;
    if (!parts.From(games, nodes)) {
      fault = parts.fault;
      faulty = parts.faulty;
    } else {
      fault = ishikor::WriteSgfGames(parts.views, text, faulty);
    }
    Rcpp::Shield<SEXP> out(Rf_allocVector(STRSXP, 3));
    SET_STRING_ELT(out, 0, entry::Utf8(text));
    SET_STRING_ELT(out, 1, entry::Utf8(fault));
    SET_STRING_ELT(out, 2, Rf_mkChar(fault.empty() ? "" : std::to_string(faulty + 1).c_str()));
    return out;
  });
}
