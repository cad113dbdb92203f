// The one result shape of the reading entry points:
//
//   list(value = ..., failures = <data frame>, notes = <data frame>)
//
// failures: one row per source or game that gave nothing or less than all
// (columns source (from 1 within the call), game, kind, message, move, node,
// color ("B"/"W"), point, reason: the last five for illegal moves, else NA);
// notes: one row per remark on what was read (source, game, kind, message).
// Kinds are named on both sides: the enums below, strings in R.
#ifndef ISHIKOR_ENTRY_RESULTS_H
#define ISHIKOR_ENTRY_RESULTS_H
#include <string>
#include <vector>

#include "entry/values.h"
#include "record/record.h"

namespace ishikor {
namespace entry {

// What failed.
enum class FailureKind {
  kRead,     // the file gave no game (or a game tree of it gave none)
  kObject,   // a value given as a game is no game object
  kTree,     // the game's tree or rows do not hold together
  kSize,     // its board size cannot be read
  kPoint,    // a point of it is not a point
  kIllegal,  // a move is illegal
  kRange,    // a number asked for is beyond what the game has
  kLimit,    // beyond what the library handles
};
inline const char* KindName(FailureKind kind) {
  switch (kind) {
    case FailureKind::kRead: return "read";
    case FailureKind::kObject: return "object";
    case FailureKind::kTree: return "tree";
    case FailureKind::kSize: return "size";
    case FailureKind::kPoint: return "point";
    case FailureKind::kIllegal: return "illegal";
    case FailureKind::kRange: return "range";
    case FailureKind::kLimit: return "limit";
  }
  return "read";
}

inline FailureKind KindOf(const record::Failure& f) {
  switch (f.kind) {
    case record::Failure::kSize: return FailureKind::kSize;
    case record::Failure::kPoint: return FailureKind::kPoint;
    case record::Failure::kIllegal: return FailureKind::kIllegal;
    case record::Failure::kRange: return FailureKind::kRange;
    default: return FailureKind::kTree;
  }
}

// What a note remarks.
enum class NoteKind {
  kEncoding,  // how the text was decoded (a guess, replaced bytes, ...)
  kDamaged,   // the record was repaired to be read
};
inline const char* KindName(NoteKind kind) {
  switch (kind) {
    case NoteKind::kEncoding: return "encoding";
    case NoteKind::kDamaged: return "damaged";
  }
  return "encoding";
}

// The failures of a call, as columns.
class Failures {
 public:
  void Add(R_xlen_t source, int game, const record::Failure& f) {
    Add(source, game, KindOf(f), f.message);
    if (f.kind == record::Failure::kIllegal) {
      move_.back() = f.move;
      node_.back() = f.node;
      color_.back() = f.color;
      point_.back() = f.point;
      reason_.back() = f.reason;
      plain_.back() = false;
    }
  }
  void Add(R_xlen_t source, int game, FailureKind kind, const std::string& message) {
    source_.push_back(static_cast<int>(source) + 1);
    game_.push_back(game);
    kind_.push_back(KindName(kind));
    message_.push_back(message);
    move_.push_back(NA_INTEGER);
    node_.push_back(NA_INTEGER);
    color_.push_back(0);
    point_.emplace_back();
    reason_.emplace_back();
    plain_.push_back(true);
  }
  // A game object that is no game (the older form).
  void Add(R_xlen_t source, int game, const std::string& message) {
    Add(source, game, FailureKind::kTree, message);
  }
  std::size_t size() const { return source_.size(); }

  SEXP Wrap() const {
    Rcpp::Shield<SEXP> color(Rf_allocVector(STRSXP, static_cast<R_xlen_t>(color_.size())));
    for (std::size_t i = 0; i < color_.size(); ++i) {
      SET_STRING_ELT(color, static_cast<R_xlen_t>(i),
                     color_[i] == 1 ? Rf_mkChar("B") : color_[i] == 2 ? Rf_mkChar("W") : NA_STRING);
    }
    return List()
        .Add("source", IntVector(source_))
        .Add("game", IntVector(game_))
        .Add("kind", Strings(kind_))
        .Add("message", Strings(message_))
        .Add("move", IntVector(move_))
        .Add("node", IntVector(node_))
        .Add("color", color)
        .Add("point", Strings(point_, &plain_))
        .Add("reason", Strings(reason_, &plain_))
        .Frame(static_cast<R_xlen_t>(size()));
  }

 private:
  std::vector<int> source_, game_, move_, node_, color_;
  std::vector<std::string> kind_, message_, point_, reason_;
  std::vector<bool> plain_;  // true where point and reason are NA (no illegal move)
};

// The notes of a call, as columns.
class Notes {
 public:
  void Add(R_xlen_t source, int game, NoteKind kind, const std::string& message) {
    source_.push_back(static_cast<int>(source) + 1);
    game_.push_back(game);
    kind_.push_back(KindName(kind));
    message_.push_back(message);
  }
  // The notes a record's reading left (game NA: on the whole file).
  void AddRead(R_xlen_t source, const record::Record& r) {
    for (const record::Note& note : r.notes) {
      Add(source, note.game > 0 ? note.game : NA_INTEGER,
          note.kind == "damaged" ? NoteKind::kDamaged : NoteKind::kEncoding, note.message);
    }
  }
  std::size_t size() const { return source_.size(); }

  SEXP Wrap() const {
    return List()
        .Add("source", IntVector(source_))
        .Add("game", IntVector(game_))
        .Add("kind", Strings(kind_))
        .Add("message", Strings(message_))
        .Frame(static_cast<R_xlen_t>(size()));
  }

 private:
  std::vector<int> source_, game_;
  std::vector<std::string> kind_, message_;
};

// The result of a reading entry point.
inline SEXP Result(SEXP value, const Failures& failures, const Notes& notes) {
  Rcpp::Shield<SEXP> kept(value);
  return List()
      .Add("value", value)
      .Add("failures", failures.Wrap())
      .Add("notes", notes.Wrap())
      .Make();
}

// The same for a call of one game or one record, whose R function looks at
// the failures and notes only when they have rows: each is NULL when it has
// none, which spares the call two empty data frames.
inline SEXP LeanResult(SEXP value, const Failures& failures, const Notes& notes) {
  Rcpp::Shield<SEXP> kept(value);
  Rcpp::Shield<SEXP> failed(failures.size() > 0 ? failures.Wrap() : R_NilValue);
  Rcpp::Shield<SEXP> noted(notes.size() > 0 ? notes.Wrap() : R_NilValue);
  return List().Add("value", value).Add("failures", failed).Add("notes", noted).Make();
}

}  // namespace entry
}  // namespace ishikor

#endif
