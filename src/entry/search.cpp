// The entry points of the search over a collection (search/search.h): the
// index built from games over chunks, and the queries over an index given
// back as its parts.
#include "entry/frame.h"
#include "entry/results.h"
#include "entry/sources.h"
#include "entry/tables.h"
#include "entry/values.h"
#include "ishikor.h"

#include "record/record.h"
#include "search/search.h"

namespace entry = ishikor::entry;
namespace record = ishikor::record;
namespace search = ishikor::search;
using ishikor::entry::Guard;

namespace {

// The index as the queries read it, from the list of its parts as R keeps
// them (lengths checked natively, the rest by the R layer).
search::IndexView IndexParts(SEXP parts) {
  auto part = [&](const char* name, int type) {
    SEXP v = entry::Element(parts, name);
    if (TYPEOF(v) != type) throw Rcpp::not_compatible("expecting the parts of an index");
    return v;
  };
  SEXP size = part("size", INTSXP), count = part("count", INTSXP), moves = part("indexed", INTSXP);
  SEXP check_boards = part("check_boards", INTSXP), check_stream = part("check_stream", INTSXP);
  SEXP check_windows = part("check_windows", INTSXP), check_groups = part("check_groups", INTSXP);
  SEXP key = part("key", INTSXP), key_game = part("key_game", INTSXP);
  for (SEXP v : {count, moves, check_boards, check_stream, check_windows, check_groups}) {
    if (XLENGTH(v) != XLENGTH(size)) throw Rcpp::not_compatible("expecting the parts of an index");
  }
  if (XLENGTH(key_game) != XLENGTH(key)) throw Rcpp::not_compatible("expecting the parts of an index");
  search::IndexView view;
  view.games = static_cast<std::size_t>(XLENGTH(size));
  view.size = INTEGER(size);
  view.count = INTEGER(count);
  view.moves = INTEGER(moves);
  SEXP changes = part("changes", INTSXP);
  view.stream = INTEGER(changes);
  view.stream_length = static_cast<std::size_t>(XLENGTH(changes));
  SEXP boards = part("boards", RAWSXP), windows = part("windows", RAWSXP);
  view.boards = RAW(boards);
  view.boards_length = static_cast<std::size_t>(XLENGTH(boards));
  view.windows = RAW(windows);
  view.windows_length = static_cast<std::size_t>(XLENGTH(windows));
  SEXP groups = part("groups", RAWSXP);
  view.groups = RAW(groups);
  view.groups_length = static_cast<std::size_t>(XLENGTH(groups));
  view.check_boards = INTEGER(check_boards);
  view.check_stream = INTEGER(check_stream);
  view.check_windows = INTEGER(check_windows);
  view.check_groups = INTEGER(check_groups);
  view.key = INTEGER(key);
  view.key_game = INTEGER(key_game);
  view.keys = static_cast<std::size_t>(XLENGTH(key));
  SEXP check_keys = part("check_keys", INTSXP);
  view.check_keys = INTEGER(check_keys);
  view.key_blocks = static_cast<std::size_t>(XLENGTH(check_keys));
  view.checksum = Rf_asInteger(entry::Element(parts, "checksum"));
  return view;
}

SEXP RawVector(const std::vector<unsigned char>& v) {
  SEXP out = Rf_allocVector(RAWSXP, static_cast<R_xlen_t>(v.size()));
  if (!v.empty()) std::memcpy(RAW(out), v.data(), v.size());
  return out;
}

}  // namespace

// The index of the games of `x` (paths or game objects), in the shape of
// every reading entry point: value = list(info: the raw facts of every game
// indexed, as ishikor_game_info gives them; count, indexed, changes, boards,
// windows, groups, check_boards, check_stream, check_windows,
// check_groups: its stream, bit boards, window boards and window groups;
// key, key_game: the key of every position
// beside its game, from 0, unsorted), failures and
// notes. A game with an illegal move is indexed up to the move before it,
// and listed among the failures too.
RcppExport SEXP ishikor_game_index(SEXP x, SEXP encoding) {
  return Guard<false>([&]() -> SEXP {
    entry::Sources sources(x, encoding);
    search::Built built;
    entry::InfoRows rows;
    entry::Failures failures;
    entry::Notes notes;
    std::vector<ishikor::Transition> changes;
    sources.ForEach(
        failures, notes,
        [&](const record::GameView& view, int index, R_xlen_t i) {
          record::Info info;
          record::Failure failure = record::GameInfo(view, info);
          if (!failure) failure = record::MainLineChanges(view, info.size, changes);
          if (failure) {
            failures.Add(i, index, failure);
            if (failure.kind != record::Failure::kIllegal) return;
          }
          search::AddGame(changes, info.size, built);
          rows.Add(i, index, &info);
        },
        [](R_xlen_t, int) {});
    entry::List value;
    value.Add("info", rows.Wrap())
        .Add("count", entry::IntVector(built.count))
        .Add("indexed", entry::IntVector(built.moves))
        .Add("changes", entry::IntVector(built.stream))
        .Add("boards", RawVector(built.boards))
        .Add("windows", RawVector(built.windows))
        .Add("groups", RawVector(built.groups))
        .Add("check_boards", entry::IntVector(built.check_boards))
        .Add("check_stream", entry::IntVector(built.check_stream))
        .Add("check_windows", entry::IntVector(built.check_windows))
        .Add("check_groups", entry::IntVector(built.check_groups))
        .Add("key", entry::IntVector(built.key))
        .Add("key_game", entry::IntVector(built.key_game));
    return entry::Result(value.Make(), failures, notes);
  });
}

// The keys of positions beside their games sorted, each pair once, and the
// checksums of their blocks: list(key, key_game, check_keys).
RcppExport SEXP ishikor_index_keys(SEXP key, SEXP key_game) {
  return Guard<false>([&]() -> SEXP {
    if (TYPEOF(key) != INTSXP || TYPEOF(key_game) != INTSXP || XLENGTH(key) != XLENGTH(key_game)) {
      throw Rcpp::not_compatible("expecting two integer vectors of one length");
    }
    std::vector<int> k(INTEGER(key), INTEGER(key) + XLENGTH(key));
    std::vector<int> g(INTEGER(key_game), INTEGER(key_game) + XLENGTH(key_game));
    std::vector<int> check;
    search::SortKeys(k, g, check);
    return entry::List()
        .Add("key", entry::IntVector(k))
        .Add("key_game", entry::IntVector(g))
        .Add("check_keys", entry::IntVector(check))
        .Make();
  });
}

// The checksum of all the checksums of an index (its parts as a list).
RcppExport SEXP ishikor_index_checksum(SEXP index) {
  return Guard<false>([&]() -> SEXP {
    const search::IndexView view = IndexParts(index);
    return Rf_ScalarInteger(search::IndexChecksum(view));
  });
}

// The hits of a pattern (cells: integer codes of the states each allows,
// row-major) over an index (its parts as a list): a list of integer columns, or a string saying
// what is wrong with the index.
RcppExport SEXP ishikor_find_pattern(SEXP index, SEXP cells, SEXP width, SEXP height, SEXP where,
                                     SEXP both) {
  return Guard<false>([&]() -> SEXP {
    const search::IndexView view = IndexParts(index);
    search::Pattern pattern;
    pattern.width = Rf_asInteger(width);
    pattern.height = Rf_asInteger(height);
    pattern.where = static_cast<search::Pattern::Where>(Rf_asInteger(where));
    pattern.both = entry::AsFlag(both);
    if (TYPEOF(cells) != INTSXP || pattern.width < 1 || pattern.height < 1 ||
        pattern.width > search::kMaxSize || pattern.height > search::kMaxSize ||
        XLENGTH(cells) != static_cast<R_xlen_t>(pattern.width) * pattern.height ||
        pattern.where < search::Pattern::kCorner || pattern.where > search::Pattern::kBoard) {
      throw Rcpp::not_compatible("expecting the cells of a pattern");
    }
    for (R_xlen_t i = 0; i < XLENGTH(cells); ++i) {
      const int c = INTEGER(cells)[i];
      if (c < 1 || c > 7) throw Rcpp::not_compatible("expecting the cells of a pattern");
      pattern.cells.push_back(static_cast<unsigned char>(c));
    }
    search::Hits hits;
    const std::string wrong = search::FindPattern(view, pattern, hits);
    if (!wrong.empty()) return Rf_mkString(wrong.c_str());
    for (int& g : hits.game) ++g;
    return entry::List()
        .Add("game", entry::IntVector(hits.game))
        .Add("move", entry::IntVector(hits.move))
        .Add("node", entry::IntVector(hits.node))
        .Add("swapped", entry::IntVector(hits.swapped))
        .Add("symmetry", entry::IntVector(hits.symmetry))
        .Add("x", entry::IntVector(hits.x))
        .Add("y", entry::IntVector(hits.y))
        .Add("next_move", entry::IntVector(hits.next_move))
        .Add("next_color", entry::IntVector(hits.next_color))
        .Add("next_x", entry::IntVector(hits.next_x))
        .Add("next_y", entry::IntVector(hits.next_y))
        .Add("cell_x", entry::IntVector(hits.next_cell_x))
        .Add("cell_y", entry::IntVector(hits.next_cell_y))
        .Make();
  });
}

// The duplicate group of every game of an index (its parts as a list; 0: none), or a string
// saying what is wrong with the index.
RcppExport SEXP ishikor_duplicate_games(SEXP index) {
  return Guard<false>([&]() -> SEXP {
    const search::IndexView view = IndexParts(index);
    std::vector<int> group;
    const std::string wrong = search::DuplicateGames(view, group);
    if (!wrong.empty()) return Rf_mkString(wrong.c_str());
    return entry::IntVector(group);
  });
}
