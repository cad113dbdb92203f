// The sources of a reading call: paths or texts read here, or game objects
// given from R, each turned into the games it holds. What a source could
// not give goes to the call's failures, what its reading remarked to its
// notes.
#ifndef ISHIKOR_ENTRY_SOURCES_H
#define ISHIKOR_ENTRY_SOURCES_H
#include <string>
#include <vector>

#include "core/support.h"
#include "entry/games.h"
#include "entry/results.h"
#include "record/record.h"

namespace ishikor {
namespace entry {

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

// What reading a record left besides its games: the error that stopped it
// and the game trees that gave no game (failures of kind "read", the trees
// with their numbers), and its notes.
inline void RecordOutcome(R_xlen_t i, const record::Record& r, Failures& failures, Notes& notes) {
  notes.AddRead(i, r);
  if (!r.error.empty()) failures.Add(i, NA_INTEGER, FailureKind::kRead, r.error);
  for (const record::TreeFailure& f : r.failures) failures.Add(i, f.game, FailureKind::kRead, f.message);
}

// The encoding name of a call ("" for none: what the records say).
inline std::string EncodingOf(SEXP encoding) {
  return TYPEOF(encoding) == STRSXP && XLENGTH(encoding) == 1 && STRING_ELT(encoding, 0) != NA_STRING
             ? CHAR(STRING_ELT(encoding, 0))
             : "";
}

// The games of a call: `x` paths (read here) or a list of game objects.
// ForEach calls `each(view, game index, source index)` for every game read
// or given; `refused(source index, game index)` after a game object that
// is no game has been listed in the failures (its row is the caller's).
struct Sources {
  SEXP x = R_NilValue;
  std::string encoding;
  bool from_files = false;  // x holds paths, else game objects
  std::vector<std::string> warnings;  // per source, its encoding note (older ForEach)

  Sources(SEXP paths_or_games, SEXP encoding_name)
      : x(paths_or_games), encoding(EncodingOf(encoding_name)) {
    if (TYPEOF(x) == STRSXP) {
      from_files = true;
    } else if (TYPEOF(x) != VECSXP) {
      throw Rcpp::not_compatible("expecting file paths or a list of games");
    }
  }

  template <typename Each, typename Refused>
  void ForEach(Failures& failures, Notes& notes, Each each, Refused refused) {
    const R_xlen_t n = XLENGTH(x);
    for (R_xlen_t i = 0; i < n; ++i) {
      if (i % 64 == 63) CheckInterrupt();
      if (from_files) {
        const record::Record r = ReadSource(x, i, true, encoding, x);
        RecordOutcome(i, r, failures, notes);
        for (const record::ParsedGame& g : r.games) each(g.View(), g.index, i);
      } else {
        GivenGame given;
        std::string error;
        const Refusal refusal = ReadGame(VECTOR_ELT(x, i), R_NilValue, given, error);
        if (refusal != Refusal::kNone) {
          failures.Add(i, given.game,
                       refusal == Refusal::kObject ? FailureKind::kObject : FailureKind::kTree, error);
          refused(i, given.game);
          continue;
        }
        each(given.View(), given.game, i);
      }
    }
  }

  // The older form: `each(view, file, game index, source index)`,
  // `failed(source index, game index, message)`, notes kept in `warnings`.
  template <typename Each, typename Failed>
  void ForEach(Each each, Failed failed) {
    const R_xlen_t n = XLENGTH(x);
    warnings.assign(static_cast<std::size_t>(n), std::string());
    for (R_xlen_t i = 0; i < n; ++i) {
      if (i % 64 == 63) CheckInterrupt();
      if (from_files) {
        const record::Record r = ReadSource(x, i, true, encoding, x);
        warnings[static_cast<std::size_t>(i)] = record::NoteLines(r, Label(x, i), false);
        if (!r.error.empty()) {
          failed(i, NA_INTEGER, r.error);
          continue;
        }
        std::size_t f = 0;  // trees that gave no game, in their place among the games
        for (const record::ParsedGame& g : r.games) {
          for (; f < r.failures.size() && r.failures[f].game < g.index; ++f) {
            failed(i, r.failures[f].game, r.failures[f].message);
          }
          each(g.View(), STRING_ELT(x, i), g.index, i);
        }
        for (; f < r.failures.size(); ++f) failed(i, r.failures[f].game, r.failures[f].message);
      } else {
        GivenGame given;
        std::string error;
        if (ReadGame(VECTOR_ELT(x, i), R_NilValue, given, error) != Refusal::kNone) {
          failed(i, given.game, error);
          continue;
        }
        each(given.View(), given.file, given.game, i);
      }
    }
  }
};

// The game of a single-game entry point, and its board size (unless
// `sized` is false). False with `failures` holding why when it is no game
// or its size cannot be read.
inline bool OneGame(SEXP game, GivenGame& given, int& size, bool sized, Failures& failures) {
  std::string error;
  const Refusal refusal = ReadGame(game, R_NilValue, given, error);
  if (refusal != Refusal::kNone) {
    failures.Add(0, given.game, refusal == Refusal::kObject ? FailureKind::kObject : FailureKind::kTree,
                 error);
    return false;
  }
  if (!sized) return true;
  const record::Failure f = record::BoardSize(given.View(), size);
  if (!f) return true;
  failures.Add(0, given.game, f);
  return false;
}

}  // namespace entry
}  // namespace ishikor

#endif
