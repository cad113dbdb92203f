// Table columns of the reading path made natively: factors (integer codes
// with their levels) for the categorical columns, so that a table of a
// million moves holds no string per row.
#ifndef ISHIKOR_ENTRY_TABLES_H
#define ISHIKOR_ENTRY_TABLES_H
#include <string>
#include <unordered_map>
#include <vector>

#include "entry/values.h"
#include "record/record.h"

namespace ishikor {
namespace entry {

// A factor of `codes` (from 1, NA_INTEGER for NA) over `levels`.
inline SEXP Factor(const std::vector<int>& codes, SEXP levels) {
  Rcpp::Shield<SEXP> kept(levels);
  Rcpp::Shield<SEXP> out(IntVector(codes));
  Rf_setAttrib(out, R_LevelsSymbol, levels);
  Rf_setAttrib(out, R_ClassSymbol, Rf_mkString("factor"));
  return out;
}

// The name of a point as players write it: the column letter (A to Z
// without I) and the row counted from the bottom ("Q16") on boards of up to
// 25 lines; on larger ones the column's SGF letter (a-z, A-Z) and the row.
// `x` and `y` are the SGF column and row from 1 (row 1 at the top).
inline std::string PointName(int size, int x, int y) {
  static const char go[] = "ABCDEFGHJKLMNOPQRSTUVWXYZ";
  static const char sgf[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string name(1, size <= 25 ? go[x - 1] : sgf[x - 1]);
  name += std::to_string(size - y + 1);
  return name;
}

// The levels of the point column of a table of moves and the code of each
// point. The levels are the points of the largest board among `sizes`, row
// by row from the top, left to right ("A19", "B19", ..., "T1" on 19 lines),
// then "pass". When boards of up to 25 lines and larger ones meet, the
// largest of each naming comes in that order, each name once.
class PointLevels {
 public:
  explicit PointLevels(const std::vector<int>& sizes) {
    for (const int s : sizes) {
      int& largest = s <= 25 ? small_ : large_;
      if (s > largest) largest = s;
    }
    std::unordered_map<std::string, int> seen;
    for (int family = 0; family < 2; ++family) {
      const int l = family == 0 ? small_ : large_;
      std::vector<int>& code = codes_[family];
      code.resize(static_cast<std::size_t>(l) * static_cast<std::size_t>(l));
      for (int y = 1; y <= l; ++y) {
        for (int x = 1; x <= l; ++x) {
          std::string name = PointName(l, x, y);
          auto found = seen.find(name);
          int c;
          if (found != seen.end()) {
            c = found->second;
          } else {
            names_.push_back(name);
            c = static_cast<int>(names_.size());
            if (small_ > 0 && large_ > 0) seen.emplace(std::move(name), c);
          }
          code[static_cast<std::size_t>(y - 1) * static_cast<std::size_t>(l) +
               static_cast<std::size_t>(x - 1)] = c;
        }
      }
    }
    names_.emplace_back("pass");
  }

  // The code of point (x, y) of a board of `size` lines (x = 0: a pass).
  int Code(int size, int x, int y) const {
    if (x == 0) return static_cast<int>(names_.size());
    const int family = size <= 25 ? 0 : 1;
    const int l = family == 0 ? small_ : large_;
    const int row_from_top = l - (size - y + 1) + 1;
    return codes_[family][static_cast<std::size_t>(row_from_top - 1) * static_cast<std::size_t>(l) +
                          static_cast<std::size_t>(x - 1)];
  }

  SEXP Levels() const { return Strings(names_); }

 private:
  int small_ = 0, large_ = 0;
  std::vector<int> codes_[2];
  std::vector<std::string> names_;
};

// The levels of a colour column: "B", "W".
inline SEXP ColorLevels() {
  Rcpp::Shield<SEXP> out(Rf_allocVector(STRSXP, 2));
  SET_STRING_ELT(out, 0, Rf_mkChar("B"));
  SET_STRING_ELT(out, 1, Rf_mkChar("W"));
  return out;
}

// The rows of game_info()'s table of raw facts: source (from 1), game, the
// root values (NA when absent) and the counts of each game; a game without
// facts (`info` NULL) gives NA beside its source and game.
class InfoRows {
 public:
  void Add(R_xlen_t source, int game, const record::Info* info) {
    source_.push_back(static_cast<int>(source) + 1);
    game_.push_back(game);
    for (std::size_t k = 0; k < 12; ++k) {
      values_[k].emplace_back(info != nullptr ? info->value[k] : std::string_view());
      missing_[k].push_back(info == nullptr || !info->present[k]);
    }
    size_.push_back(info != nullptr ? info->size : NA_INTEGER);
    nodes_.push_back(info != nullptr ? info->nodes : NA_INTEGER);
    moves_.push_back(info != nullptr ? info->moves : NA_INTEGER);
    setup_.push_back(info != nullptr ? info->setup : NA_INTEGER);
    variations_.push_back(info != nullptr ? info->variations : NA_INTEGER);
  }
  // The same, with the file of the row kept for a "file" column.
  void Add(R_xlen_t source, int game, SEXP file, const record::Info* info) {
    files_.push_back(file);
    Add(source, game, info);
  }
  std::size_t size() const { return source_.size(); }

  // The data frame: source, game, (file, when the rows were given theirs),
  // the root values named by their ids, size, nodes, moves, setup,
  // variations.
  SEXP Wrap() const {
    List table;
    table.Add("source", IntVector(source_)).Add("game", IntVector(game_));
    if (!files_.empty()) {
      SEXP file = Rf_allocVector(STRSXP, static_cast<R_xlen_t>(files_.size()));
      table.Add("file", file);
      for (std::size_t i = 0; i < files_.size(); ++i) {
        SET_STRING_ELT(file, static_cast<R_xlen_t>(i), files_[i]);
      }
    }
    for (std::size_t k = 0; k < 12; ++k) table.Add(record::kInfoIds[k], Strings(values_[k], &missing_[k]));
    return table.Add("size", IntVector(size_))
        .Add("nodes", IntVector(nodes_))
        .Add("moves", IntVector(moves_))
        .Add("setup", IntVector(setup_))
        .Add("variations", IntVector(variations_))
        .Frame(static_cast<R_xlen_t>(size()));
  }

 private:
  std::vector<int> source_, game_, size_, nodes_, moves_, setup_, variations_;
  std::vector<SEXP> files_;
  std::vector<std::string> values_[12];
  std::vector<bool> missing_[12];
};

}  // namespace entry
}  // namespace ishikor

#endif
