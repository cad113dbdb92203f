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

// The index as the queries read it, from its parts as R keeps them (types
// and lengths checked by the R layer).
search::IndexView IndexParts(SEXP size, SEXP count, SEXP changes, SEXP boards, SEXP check_boards,
                             SEXP check_stream, SEXP checksum) {
  if (TYPEOF(size) != INTSXP || TYPEOF(count) != INTSXP || TYPEOF(changes) != INTSXP ||
      TYPEOF(boards) != RAWSXP || TYPEOF(check_boards) != INTSXP ||
      TYPEOF(check_stream) != INTSXP || XLENGTH(count) != XLENGTH(size) ||
      XLENGTH(check_boards) != XLENGTH(size) || XLENGTH(check_stream) != XLENGTH(size)) {
    throw Rcpp::not_compatible("expecting the parts of an index");
  }
  search::IndexView view;
  view.games = static_cast<std::size_t>(XLENGTH(size));
  view.size = INTEGER(size);
  view.count = INTEGER(count);
  view.stream = INTEGER(changes);
  view.stream_length = static_cast<std::size_t>(XLENGTH(changes));
  view.boards = RAW(boards);
  view.boards_length = static_cast<std::size_t>(XLENGTH(boards));
  view.check_boards = INTEGER(check_boards);
  view.check_stream = INTEGER(check_stream);
  view.checksum = Rf_asInteger(checksum);
  return view;
}

}  // namespace

// The index of the games of `x` (paths or game objects), in the shape of
// every reading entry point: value = list(info: the raw facts of every game
// indexed, as ishikor_game_info gives them; count, indexed, changes, boards,
// check_boards, check_stream: its stream and bit boards), failures and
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
    Rcpp::Shield<SEXP> boards(Rf_allocVector(RAWSXP, static_cast<R_xlen_t>(built.boards.size())));
    if (!built.boards.empty()) std::memcpy(RAW(boards), built.boards.data(), built.boards.size());
    entry::List value;
    value.Add("info", rows.Wrap())
        .Add("count", entry::IntVector(built.count))
        .Add("indexed", entry::IntVector(built.moves))
        .Add("changes", entry::IntVector(built.stream))
        .Add("boards", boards)
        .Add("check_boards", entry::IntVector(built.check_boards))
        .Add("check_stream", entry::IntVector(built.check_stream));
    return entry::Result(value.Make(), failures, notes);
  });
}

// The checksum of an index's game checksums.
RcppExport SEXP ishikor_index_checksum(SEXP check_boards, SEXP check_stream) {
  return Guard<false>([&]() -> SEXP {
    if (TYPEOF(check_boards) != INTSXP || TYPEOF(check_stream) != INTSXP ||
        XLENGTH(check_boards) != XLENGTH(check_stream)) {
      throw Rcpp::not_compatible("expecting two integer vectors of one length");
    }
    return Rf_ScalarInteger(search::IndexChecksum(INTEGER(check_boards), INTEGER(check_stream),
                                                  static_cast<std::size_t>(XLENGTH(check_boards))));
  });
}

// The hits of a pattern (cells: integer codes of the states each allows,
// row-major) over an index: a list of integer columns, or a string saying
// what is wrong with the index.
RcppExport SEXP ishikor_find_pattern(SEXP size, SEXP count, SEXP changes, SEXP boards,
                                     SEXP check_boards, SEXP check_stream, SEXP checksum,
                                     SEXP cells, SEXP width, SEXP height, SEXP where, SEXP both) {
  return Guard<false>([&]() -> SEXP {
    const search::IndexView view =
        IndexParts(size, count, changes, boards, check_boards, check_stream, checksum);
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

// The duplicate group of every game of an index (0: none), or a string
// saying what is wrong with the index.
RcppExport SEXP ishikor_duplicate_games(SEXP size, SEXP count, SEXP changes, SEXP boards,
                                        SEXP check_boards, SEXP check_stream, SEXP checksum) {
  return Guard<false>([&]() -> SEXP {
    const search::IndexView view =
        IndexParts(size, count, changes, boards, check_boards, check_stream, checksum);
    std::vector<int> group;
    const std::string wrong = search::DuplicateGames(view, group);
    if (!wrong.empty()) return Rf_mkString(wrong.c_str());
    return entry::IntVector(group);
  });
}
