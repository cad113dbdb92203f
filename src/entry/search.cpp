// The entry points of the search over a collection (search/search.h): the
// index built from games over chunks, and the queries over an index given
// back as its parts.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <R_ext/Rallocators.h>

#include "core/memory.h"
#include "core/parallel.h"
#include "entry/frame.h"
#include "entry/results.h"
#include "entry/sources.h"
#include "entry/tables.h"
#include "entry/values.h"
#include "ishikor.h"

#include "core/parallel.h"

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

}  // namespace

// The streams of the index of the games of `x` (paths or game objects), in
// the shape of every reading entry point: value = list(info: the raw facts
// of every game indexed, as ishikor_game_info gives them; count, indexed,
// changes: the length of each game's stream, its moves, the streams
// joined), failures and notes; ishikor_index_derive makes the rest of the
// index from them. A game with an illegal move is indexed up to the move
// before it, and listed among the failures too.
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
          const record::Failure failure = record::MainLineInfo(view, info, changes);
          if (failure) {
            failures.Add(i, index, failure);
            if (failure.kind != record::Failure::kIllegal) return;
          }
          search::AddStream(changes, built);
          rows.Add(i, index, &info);
        },
        [](R_xlen_t, int) {});
    entry::List value;
    value.Add("info", rows.Wrap())
        .Add("count", entry::IntVector(built.count))
        .Add("indexed", entry::IntVector(built.moves))
        .Add("changes", entry::IntVector(built.stream));
    return entry::Result(value.Make(), failures, notes);
  });
}

namespace {

int ThreadCount(SEXP threads) {
  const int n = Rf_asInteger(threads);
  return n == NA_INTEGER || n < 1 ? 1 : std::min(n, 256);
}

// The sorted pairs of keys and games as R vectors key, key_game and the
// checksums of their blocks, check_keys, added to `out`.
void AddKeys(entry::List& out, const std::uint64_t* pairs, std::size_t n, int threads) {
  SEXP k = PROTECT(Rf_allocVector(INTSXP, static_cast<R_xlen_t>(n)));
  out.Add("key", k);
  UNPROTECT(1);
  SEXP g = PROTECT(Rf_allocVector(INTSXP, static_cast<R_xlen_t>(n)));
  out.Add("key_game", g);
  UNPROTECT(1);
  int* kp = INTEGER(k);
  int* gp = INTEGER(g);
  const std::size_t per = 1 << 16;
  ishikor::ShareOut((n + per - 1) / per, static_cast<std::size_t>(threads), [&](std::size_t t) {
    for (std::size_t i = t * per; i < std::min(n, (t + 1) * per); ++i) {
      kp[i] = static_cast<int>(static_cast<std::uint32_t>(pairs[i] >> 32));
      gp[i] = static_cast<int>(static_cast<std::uint32_t>(pairs[i]));
    }
  });
  std::vector<int> check;
  search::KeyChecks(kp, gp, n, check, threads);
  SEXP c = PROTECT(entry::IntVector(check));
  out.Add("check_keys", c);
  UNPROTECT(1);
}

}  // namespace

// The rest of the index of games from their streams (as ishikor_game_index
// gives them, joined): list(boards, windows, groups, check_boards,
// check_stream, check_windows, check_groups, key, key_game, check_keys),
// the keys sorted as ishikor_index_keys sorts them; made on up to `threads`
// threads. A string saying what is wrong when the streams do not fit the
// sizes, lengths and moves given.
RcppExport SEXP ishikor_index_derive(SEXP size, SEXP count, SEXP indexed, SEXP changes, SEXP threads) {
  return Guard<false>([&]() -> SEXP {
    if (TYPEOF(size) != INTSXP || TYPEOF(count) != INTSXP || TYPEOF(indexed) != INTSXP ||
        TYPEOF(changes) != INTSXP || XLENGTH(count) != XLENGTH(size) ||
        XLENGTH(indexed) != XLENGTH(size)) {
      throw Rcpp::not_compatible("expecting the streams of an index");
    }
    const int n_threads = ThreadCount(threads);
    search::IndexView in;
    in.games = static_cast<std::size_t>(XLENGTH(size));
    in.size = INTEGER(size);
    in.count = INTEGER(count);
    in.moves = INTEGER(indexed);
    in.stream = INTEGER(changes);
    in.stream_length = static_cast<std::size_t>(XLENGTH(changes));
    search::Offsets at;
    const std::string wrong = search::DeriveLayout(in, at);
    if (!wrong.empty()) return Rf_mkString(wrong.c_str());
    entry::List out;
    auto raw = [&](const char* name, std::size_t n) {
      SEXP v = PROTECT(Rf_allocVector(RAWSXP, static_cast<R_xlen_t>(n)));
      out.Add(name, v);
      UNPROTECT(1);
      return RAW(v);
    };
    auto ints = [&](const char* name) {
      SEXP v = PROTECT(Rf_allocVector(INTSXP, static_cast<R_xlen_t>(in.games)));
      out.Add(name, v);
      UNPROTECT(1);
      return INTEGER(v);
    };
    search::Derived made;
    made.boards = raw("boards", at.boards[in.games]);
    made.windows = raw("windows", at.windows[in.games]);
    made.groups = raw("groups", at.groups[in.games]);
    made.check_boards = ints("check_boards");
    made.check_stream = ints("check_stream");
    made.check_windows = ints("check_windows");
    made.check_groups = ints("check_groups");
    ishikor::LargeBuffer<std::uint64_t> pairs(at.keys[in.games]);
    made.pairs = pairs.data();
    search::DeriveIndex(in, at, made, n_threads);
    AddKeys(out, pairs.data(), search::SortPairs(pairs.data(), pairs.size(), n_threads), n_threads);
    return out.Make();
  });
}

// The keys of positions beside their games sorted, each pair once, and the
// checksums of their blocks: list(key, key_game, check_keys); on up to
// `threads` threads.
RcppExport SEXP ishikor_index_keys(SEXP key, SEXP key_game, SEXP threads) {
  return Guard<false>([&]() -> SEXP {
    if (TYPEOF(key) != INTSXP || TYPEOF(key_game) != INTSXP || XLENGTH(key) != XLENGTH(key_game)) {
      throw Rcpp::not_compatible("expecting two integer vectors of one length");
    }
    const int n_threads = ThreadCount(threads);
    const std::size_t n = static_cast<std::size_t>(XLENGTH(key));
    ishikor::LargeBuffer<std::uint64_t> pairs(n);
    const int* kp = INTEGER(key);
    const int* gp = INTEGER(key_game);
    for (std::size_t i = 0; i < n; ++i) {
      pairs[i] = static_cast<std::uint64_t>(static_cast<std::uint32_t>(kp[i])) << 32 |
                 static_cast<std::uint32_t>(gp[i]);
    }
    entry::List out;
    AddKeys(out, pairs.data(), search::SortPairs(pairs.data(), n, n_threads), n_threads);
    return out.Make();
  });
}

// The index of chunks of games, each derived apart: `parts` a list of what
// ishikor_index_derive gives for each chunk beside its streams (count,
// indexed, changes, boards, windows, groups, check_boards, check_stream,
// check_windows, check_groups, key, key_game: its games counted from 0),
// joined in order into what it gives for all their games at once, with
// count, indexed and changes: the parts copied, the runs of sorted keys
// merged (the games counted on) on up to `threads` threads.
RcppExport SEXP ishikor_index_join(SEXP parts, SEXP threads) {
  return Guard<false>([&]() -> SEXP {
    if (TYPEOF(parts) != VECSXP) throw Rcpp::not_compatible("expecting a list of derived chunks");
    const int n_threads = ThreadCount(threads);
    // The parts copied as they are, then the keys and their games.
    static const char* const kCopied[] = {"count", "indexed", "changes", "boards", "windows", "groups",
                                          "check_boards", "check_stream", "check_windows",
                                          "check_groups"};
    constexpr std::size_t kNames = sizeof kCopied / sizeof kCopied[0];
    const std::size_t m = static_cast<std::size_t>(XLENGTH(parts));
    std::vector<SEXP> at(m * (kNames + 2));
    std::vector<R_xlen_t> total(kNames + 2, 0);
    std::vector<search::KeyRun> runs(m);
    std::size_t games = 0;
    for (std::size_t k = 0; k < m; ++k) {
      SEXP part = VECTOR_ELT(parts, static_cast<R_xlen_t>(k));
      for (std::size_t j = 0; j < kNames + 2; ++j) {
        const char* name = j < kNames ? kCopied[j] : j == kNames ? "key" : "key_game";
        SEXP v = entry::Element(part, name);
        const int type = j >= 3 && j <= 5 ? RAWSXP : INTSXP;
        if (TYPEOF(v) != type) throw Rcpp::not_compatible("expecting a list of derived chunks");
        at[k * (kNames + 2) + j] = v;
        total[j] += XLENGTH(v);
      }
      SEXP* v = &at[k * (kNames + 2)];
      const R_xlen_t n = XLENGTH(v[0]);
      for (std::size_t j : {1, 6, 7, 8, 9}) {
        if (XLENGTH(v[j]) != n) throw Rcpp::not_compatible("expecting a list of derived chunks");
      }
      if (XLENGTH(v[kNames + 1]) != XLENGTH(v[kNames])) {
        throw Rcpp::not_compatible("expecting a list of derived chunks");
      }
      if (games + static_cast<std::size_t>(n) > 0x7FFFFFFFu) {
        throw Rcpp::not_compatible("expecting fewer games");
      }
      runs[k].key = INTEGER(v[kNames]);
      runs[k].game = INTEGER(v[kNames + 1]);
      runs[k].n = static_cast<std::size_t>(XLENGTH(v[kNames]));
      runs[k].first = static_cast<std::uint32_t>(games);
      games += static_cast<std::size_t>(n);
    }
    entry::List out;
    std::vector<unsigned char*> to(kNames + 2);
    for (std::size_t j = 0; j < kNames + 2; ++j) {
      const char* name = j < kNames ? kCopied[j] : j == kNames ? "key" : "key_game";
      const bool raw = j >= 3 && j <= 5;
      SEXP v = PROTECT(Rf_allocVector(raw ? RAWSXP : INTSXP, total[j]));
      out.Add(name, v);
      UNPROTECT(1);
      to[j] = raw ? RAW(v) : reinterpret_cast<unsigned char*>(INTEGER(v));
    }
    // Copies of at most a megabyte each.
    struct Copy {
      unsigned char* to;
      const unsigned char* from;
      std::size_t bytes;
    };
    std::vector<Copy> copies;
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    for (std::size_t j = 0; j < kNames; ++j) {
      const std::size_t width = j >= 3 && j <= 5 ? 1 : sizeof(int);
      std::size_t offset = 0;
      for (std::size_t k = 0; k < m; ++k) {
        SEXP v = at[k * (kNames + 2) + j];
        const std::size_t bytes = static_cast<std::size_t>(XLENGTH(v)) * width;
        const auto* from = width == 1 ? RAW(v) : reinterpret_cast<const unsigned char*>(INTEGER(v));
        for (std::size_t done = 0; done < bytes; done += kPiece) {
          copies.push_back({to[j] + offset + done, from + done, std::min(kPiece, bytes - done)});
        }
        offset += bytes;
      }
    }
    int* key = reinterpret_cast<int*>(to[kNames]);
    int* key_game = reinterpret_cast<int*>(to[kNames + 1]);
    ishikor::ShareOut(copies.size(), static_cast<std::size_t>(n_threads), [&](std::size_t i) {
      std::memcpy(copies[i].to, copies[i].from, copies[i].bytes);
    });
    search::MergeKeys(runs, key, key_game, n_threads);
    std::vector<int> check;
    search::KeyChecks(key, key_game, static_cast<std::size_t>(total[kNames]), check, n_threads);
    SEXP c = PROTECT(entry::IntVector(check));
    out.Add("check_keys", c);
    UNPROTECT(1);
    return out.Make();
  });
}

// Room in R's vector heap for `bytes` more (a number), made now: a raw
// vector of that size allocated and dropped, never touched (its pages
// never come to memory). R collects what it must to fit it and keeps a
// heap that does; once the caller's next light collection
// (gc(full = FALSE)) has freed it, vectors of that size in all fit without
// a collection. NULL.
RcppExport SEXP ishikor_heap_room(SEXP bytes) {
  return Guard<false>([&]() -> SEXP {
    const double n = Rf_asReal(bytes);
    if (!(n >= 0) || n > 1e15) throw Rcpp::not_compatible("expecting a number of bytes");
    Rf_allocVector(RAWSXP, static_cast<R_xlen_t>(n));
    return R_NilValue;
  });
}

// The vectors of the list `parts` (NULL, or of the type of the vector
// `type`: integer or raw) joined in order, with offsets[k] added to every
// value of part k when `offsets` (integer, one per part) is not NULL.
RcppExport SEXP ishikor_join_parts(SEXP parts, SEXP type, SEXP offsets) {
  return Guard<false>([&]() -> SEXP {
    const int t = TYPEOF(type);
    const bool add = !Rf_isNull(offsets);
    if (TYPEOF(parts) != VECSXP || (t != INTSXP && t != RAWSXP) ||
        (add && (t != INTSXP || TYPEOF(offsets) != INTSXP || XLENGTH(offsets) != XLENGTH(parts)))) {
      throw Rcpp::not_compatible("expecting a list of integer or raw vectors");
    }
    R_xlen_t n = 0;
    for (R_xlen_t k = 0; k < XLENGTH(parts); ++k) {
      SEXP v = VECTOR_ELT(parts, k);
      if (Rf_isNull(v)) continue;
      if (TYPEOF(v) != t) throw Rcpp::not_compatible("expecting a list of integer or raw vectors");
      n += XLENGTH(v);
    }
    SEXP out = PROTECT(Rf_allocVector(t, n));
    R_xlen_t at = 0;
    for (R_xlen_t k = 0; k < XLENGTH(parts); ++k) {
      SEXP v = VECTOR_ELT(parts, k);
      if (Rf_isNull(v)) continue;
      const R_xlen_t m = XLENGTH(v);
      if (t == RAWSXP) {
        if (m) std::memcpy(RAW(out) + at, RAW(v), static_cast<std::size_t>(m));
      } else if (!add) {
        if (m) std::memcpy(INTEGER(out) + at, INTEGER(v), static_cast<std::size_t>(m) * sizeof(int));
      } else {
        const int o = INTEGER(offsets)[k];
        const int* from = INTEGER(v);
        int* to = INTEGER(out) + at;
        for (R_xlen_t i = 0; i < m; ++i) {
          const std::int64_t sum = static_cast<std::int64_t>(from[i]) + o;
          to[i] = from[i] == NA_INTEGER || sum > INT_MAX || sum < -INT_MAX ? NA_INTEGER
                                                                            : static_cast<int>(sum);
        }
      }
      at += m;
    }
    UNPROTECT(1);
    return out;
  });
}

// The checksum of all the checksums of an index (its parts as a list).
RcppExport SEXP ishikor_index_checksum(SEXP index) {
  return Guard<false>([&]() -> SEXP {
    const search::IndexView view = IndexParts(index);
    return Rf_ScalarInteger(search::IndexChecksum(view));
  });
}

namespace {

// Vectors of many megabytes (the columns of a query's hits) are mapped
// apart, so that their pages are fresh and faulted in by the threads that
// fill them rather than by one: the first touch of fresh pages costs more
// than the filling of the columns. Their values start on a boundary of
// kStretch bytes, the span of memory one page table maps, so that threads
// filling distinct stretches take distinct page-table locks when they fault
// pages in (threads faulting pages under one such lock wait on each other
// more than they fault). Huge pages were tried: their first touch is
// cheaper, but where memory is fragmented (full of page cache) the kernel
// compacts it first, and 1 GB took over 10 s. Elsewhere, or smaller, as R
// allocates. R frees such a vector through Unmap(), so the library is
// linked to stay loaded (see Makevars), even when R is asked to unload it.
constexpr std::size_t kStretch = std::size_t{1} << 21;
constexpr std::size_t kMapped = std::size_t{1} << 20;
// The bytes a hit takes in the table of hits (fourteen columns of 4-byte
// values, one of 8), and the size of a table above which R's garbage is
// collected before it is made (see ishikor_find_pattern).
constexpr std::size_t kHitBytes = 64;
constexpr std::size_t kCollectFirst = std::size_t{1} << 28;
#if defined(__linux__)
// In front of what is handed to R: the mapping.
struct Mapped {
  void* base;
  std::size_t length;
  std::size_t pad[2];
};
// The allocator's data is the bytes of the values (as a number), which R
// puts at the end of the `size` bytes it asks for, after its header.
void* Map(R_allocator_t* allocator, std::size_t size) {
  const auto values = reinterpret_cast<std::uintptr_t>(allocator->data);
  const std::size_t header = size >= values ? size - values : 0;
  const std::size_t length = size + sizeof(Mapped) + kStretch + 64;
  void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return nullptr;
  std::uintptr_t start = reinterpret_cast<std::uintptr_t>(base) + sizeof(Mapped) + 16 + header;
  start = (start + kStretch - 1) & ~static_cast<std::uintptr_t>(kStretch - 1);
  auto* head = reinterpret_cast<Mapped*>((start - header) & ~static_cast<std::uintptr_t>(15)) - 1;
  head->base = base;
  head->length = length;
  return head + 1;
}
void Unmap(R_allocator_t*, void* p) {
  Mapped* head = static_cast<Mapped*>(p) - 1;
  munmap(head->base, head->length);
}
#endif

// Faults in the pages of the `bytes` from `p` of a vector mapped apart, at
// once: cheaper than a fault per page as they are written. Where the
// kernel cannot, the writes fault them in.
void Populate(void* p, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto from = reinterpret_cast<std::uintptr_t>(p) & ~(page - 1);
  const auto to = (reinterpret_cast<std::uintptr_t>(p) + bytes + page - 1) & ~(page - 1);
  if (bytes) madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
  (void)p;
  (void)bytes;
#endif
}

// A vector of n numbers of `type` (integer, logical or double); when it is
// big, mapped apart.
SEXP BigVector(int type, R_xlen_t n) {
#if defined(__linux__)
  const std::size_t width = type == REALSXP ? sizeof(double) : sizeof(int);
  const std::size_t bytes = static_cast<std::size_t>(n) * width;
  if (bytes >= kMapped) {
    // R keeps values in whole 8-byte units.
    R_allocator_t allocator{Map, Unmap, nullptr, reinterpret_cast<void*>((bytes + 7) & ~std::size_t{7})};
    return Rf_allocVector3(static_cast<SEXPTYPE>(type), n, &allocator);
  }
#endif
  return Rf_allocVector(static_cast<SEXPTYPE>(type), n);
}

// The factor codes of next_point: the levels moves() gives a table of the
// games of the sizes `size` (PointLevels), and the code of every point of
// those sizes at (size - 1) * 52^2 + (x - 1) * 52 + y - 1 (NA elsewhere).
class PointCodes {
 public:
  static constexpr int kMax = search::kMaxSize;

  PointCodes(const int* size, std::size_t games)
      : sizes_(Sizes(size, games)),
        levels_(sizes_),
        code_(static_cast<std::size_t>(kMax) * kMax * kMax, NA_INTEGER) {
    for (const int s : sizes_) {
      for (int x = 1; x <= s; ++x) {
        for (int y = 1; y <= s; ++y) code_[At(s, x, y)] = levels_.Code(s, x, y);
      }
    }
  }
  SEXP Levels() const { return levels_.Levels(); }
  int Of(int s, int x, int y) const {
    return s >= 1 && s <= kMax && x >= 1 && x <= s && y >= 1 && y <= s ? code_[At(s, x, y)]
                                                                          : NA_INTEGER;
  }

 private:
  // The board sizes among those of the games, each once.
  static std::vector<int> Sizes(const int* size, std::size_t games) {
    bool present[kMax + 1] = {};
    for (std::size_t g = 0; g < games; ++g) {
      if (size[g] >= 1 && size[g] <= kMax) present[size[g]] = true;
    }
    std::vector<int> sizes;
    for (int s = 1; s <= kMax; ++s) {
      if (present[s]) sizes.push_back(s);
    }
    return sizes;
  }
  static std::size_t At(int s, int x, int y) {
    return (static_cast<std::size_t>(s - 1) * kMax + static_cast<std::size_t>(x - 1)) * kMax +
           static_cast<std::size_t>(y - 1);
  }
  std::vector<int> sizes_;
  entry::PointLevels levels_;
  std::vector<int> code_;
};

// Makes `v` a factor over `levels`.
void MakeFactor(SEXP v, SEXP levels) {
  Rf_setAttrib(v, R_LevelsSymbol, levels);
  Rf_setAttrib(v, R_ClassSymbol, Rf_mkString("factor"));
}

}  // namespace

// The hits of a pattern (cells: integer codes of the states each allows,
// row-major) over an index (its parts as a list), as the columns of
// find_pattern()'s table: file, game, date and winner taken from the
// columns of the game table in `games` (each keeping its attributes, a
// factor's levels, a date's class; NULL stays NULL); next_color a factor
// of "B", "W"; next_point a factor with the levels moves() gives the
// index's games (entry::PointLevels over their sizes). Or a string saying
// what is wrong with the index. The games are searched, and the columns
// filled, on up to `threads` threads.
RcppExport SEXP ishikor_find_pattern(SEXP index, SEXP cells, SEXP width, SEXP height, SEXP where,
                                     SEXP both, SEXP games, SEXP threads) {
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
    const char* taken[] = {"file", "game", "date", "winner"};
    SEXP from[4];
    for (int k = 0; k < 4; ++k) {
      from[k] = entry::Element(games, taken[k]);
      const int type = TYPEOF(from[k]);
      if (from[k] != R_NilValue &&
          ((type != INTSXP && type != LGLSXP && type != REALSXP && type != STRSXP) ||
           XLENGTH(from[k]) != static_cast<R_xlen_t>(view.games))) {
        throw Rcpp::not_compatible("expecting the columns of the game table");
      }
    }
    search::Hits hits;
    const int threads_given = Rf_asInteger(threads);
    const int query_threads = threads_given == NA_INTEGER ? 1 : std::max(1, threads_given);
    const std::string wrong = search::FindPattern(view, pattern, hits, query_threads);
    if (!wrong.empty()) return Rf_mkString(wrong.c_str());
    using H = search::Hits;
    const auto n = static_cast<R_xlen_t>(hits.size());
    // A table of many rows takes much fresh memory: the garbage R holds (a
    // table of an earlier query dropped, say) is collected first, so that
    // the memory it frees is used again rather than more taken beside it.
    // Memory a process has just freed is the cheaper to fault in again: on a
    // virtual machine, memory left unused is handed back to the host, and
    // taking it anew costs the host's faults as well (a second query of
    // 25 M hits after a first took 3.2-4.6 s against 1.5 s, 2.0-2.5 s with
    // this collection). The collection costs some tens of milliseconds,
    // against the seconds such a table takes to find and fill.
    if (static_cast<std::size_t>(n) * kHitBytes >= kCollectFirst) R_gc();
    const PointCodes points(view.size, view.games);
    entry::List out;
    // A column of n rows (of the type and attributes of `like`, when given).
    auto column = [&](const char* name, int type, SEXP like = R_NilValue) {
      SEXP v = PROTECT(type == STRSXP ? Rf_allocVector(STRSXP, n) : BigVector(type, n));
      if (like != R_NilValue) Rf_copyMostAttrib(like, v);
      out.Add(name, v);
      UNPROTECT(1);
      return v;
    };
    SEXP taken_columns[4];
    auto take = [&](int k) {
      taken_columns[k] = R_NilValue;
      if (from[k] == R_NilValue) {
        out.Add(taken[k], R_NilValue);
      } else {
        taken_columns[k] = column(taken[k], TYPEOF(from[k]), from[k]);
      }
    };
    take(0);
    take(1);
    int* move = INTEGER(column("move", INTSXP));
    int* node = INTEGER(column("node", INTSXP));
    int* swapped = LOGICAL(column("swapped", LGLSXP));
    int* symmetry = INTEGER(column("symmetry", INTSXP));
    int* x = INTEGER(column("x", INTSXP));
    int* y = INTEGER(column("y", INTSXP));
    int* next_move = INTEGER(column("next_move", INTSXP));
    SEXP color_column = column("next_color", INTSXP);
    MakeFactor(color_column, entry::ColorLevels());
    int* next_color = INTEGER(color_column);
    SEXP point_column = column("next_point", INTSXP);
    MakeFactor(point_column, points.Levels());
    int* next_point = INTEGER(point_column);
    int* next_x = INTEGER(column("next_x", INTSXP));
    int* next_y = INTEGER(column("next_y", INTSXP));
    take(2);
    take(3);
    // Every column of numbers is filled block by block, a column at a time,
    // on the query's threads, through pointers taken here. A game table's column of
    // strings (a file column of text) is filled with SET_STRING_ELT on this
    // thread meanwhile; a block is let go once all have read it.
    struct Taken {
      int type;
      const void* from;
      void* to;
    } numbers[4];
    int kept_numbers = 0;
    bool strings_taken = false;
    for (int k = 0; k < 4; ++k) {
      SEXP to = taken_columns[k];
      if (to == R_NilValue) continue;
      const int type = TYPEOF(to);
      if (type == STRSXP) {
        strings_taken = true;
        continue;
      }
      numbers[kept_numbers++] = type == REALSXP ? Taken{type, REAL(from[k]), REAL(to)}
                                : type == LGLSXP ? Taken{type, LOGICAL(from[k]), LOGICAL(to)}
                                                 : Taken{type, INTEGER(from[k]), INTEGER(to)};
    }
    const std::size_t nb = hits.blocks.size();
    std::vector<R_xlen_t> first(nb + 1, 0);
    for (std::size_t b = 0; b < nb; ++b) first[b + 1] = first[b] + static_cast<R_xlen_t>(hits.blocks[b].size());
    // The rows in spans, each task a span: a stretch of the columns of
    // 4-byte values (kStretch bytes, one page table's; see Map()) cut in
    // 1, 2, 4 or 8 spans, to have some four per thread. The tasks take the
    // first span of every stretch, then the second, ..., so that threads
    // taking tasks at once fault pages in under distinct page tables.
    const R_xlen_t stretch_rows = static_cast<R_xlen_t>(kStretch / sizeof(int));
    const R_xlen_t stretches = (n + stretch_rows - 1) / stretch_rows;
    R_xlen_t span = stretch_rows;
    while (span > stretch_rows / 8 && n / span < 4 * static_cast<R_xlen_t>(query_threads)) span /= 2;
    const R_xlen_t spans = stretch_rows / span;
    auto span_rows = [&](std::size_t t, R_xlen_t& from, R_xlen_t& to) {
      const R_xlen_t s = static_cast<R_xlen_t>(t);
      from = std::min(n, s % stretches * stretch_rows + s / stretches * span);
      to = std::min(n, from + span);
    };
    const std::size_t tasks = static_cast<std::size_t>(stretches * spans);
    // Calls f(b, from, to) for each block b of hits with rows in [lo, hi),
    // [from, to) those rows.
    auto over = [&](R_xlen_t lo, R_xlen_t hi, auto f) {
      auto b = static_cast<std::size_t>(std::upper_bound(first.begin(), first.end(), lo) - first.begin()) - 1;
      for (; b < nb && first[b] < hi; ++b) f(b, std::max(lo, first[b]), std::min(hi, first[b + 1]));
    };
    // A block of hits is let go once every span over it (and the column of
    // strings) has read it.
    std::unique_ptr<std::atomic<int>[]> readers(new std::atomic<int>[nb]);
    for (std::size_t b = 0; b < nb; ++b) readers[b].store(strings_taken ? 1 : 0);
    std::size_t filled_spans = 0;
    for (std::size_t t = 0; t < tasks; ++t) {
      R_xlen_t from, to;
      span_rows(t, from, to);
      if (from == to) continue;
      ++filled_spans;
      over(from, to, [&](std::size_t b, R_xlen_t, R_xlen_t) { readers[b].fetch_add(1); });
    }
    auto done = [&](std::size_t b) {
      if (readers[b].fetch_sub(1) == 1) std::vector<H::Row>().swap(hits.blocks[b]);
    };
    auto strings = [&]() {
      if (!strings_taken) return;
      for (std::size_t b = 0; b < nb; ++b) {
        R_xlen_t i = first[b];
        for (const H::Row& h : hits.blocks[b]) {
          for (int k = 0; k < 4; ++k) {
            SEXP to = taken_columns[k];
            if (to != R_NilValue && TYPEOF(to) == STRSXP) {
              SET_STRING_ELT(to, i, STRING_ELT(from[k], static_cast<R_xlen_t>(h.game)));
            }
          }
          ++i;
        }
        done(b);
      }
    };
    // The columns of numbers are mapped apart (BigVector).
    const bool mapped = static_cast<std::size_t>(n) * sizeof(int) >= kMapped;
    // The m rows from `rows` into the rows from `at` of the columns.
    auto fill_rows = [&](const H::Row* rows, std::size_t m, R_xlen_t at) {
      // Column by column: one stream of writes at a time, its pages
      // faulted in first at once.
      auto fill = [&](auto* to, auto value) {
        to += at;
        if (mapped) Populate(to, m * sizeof *to);
        for (std::size_t r = 0; r < m; ++r) to[r] = value(rows[r]);
      };
      for (int k = 0; k < kept_numbers; ++k) {
        const Taken& t = numbers[k];
        if (t.type == REALSXP) {
          const auto* f = static_cast<const double*>(t.from);
          fill(static_cast<double*>(t.to), [f](const H::Row& h) { return f[h.game]; });
        } else {
          const auto* f = static_cast<const int*>(t.from);
          fill(static_cast<int*>(t.to), [f](const H::Row& h) { return f[h.game]; });
        }
      }
      fill(move, [](const H::Row& h) { return h.move; });
      fill(node, [](const H::Row& h) { return h.node; });
      fill(swapped, [](const H::Row& h) { return static_cast<int>(H::Swapped(h.place)); });
      fill(symmetry, [](const H::Row& h) { return H::Symmetry(h.place); });
      fill(x, [](const H::Row& h) { return H::X(h.place); });
      fill(y, [](const H::Row& h) { return H::Y(h.place); });
      // Without a continuation (next_move 0), NA.
      fill(next_move, [](const H::Row& h) { return h.next_move == 0 ? NA_INTEGER : h.next_move; });
      fill(next_color, [](const H::Row& h) {
        const int colour = H::Colour(h.next);
        return h.next_move != 0 && (colour == 1 || colour == 2) ? colour : NA_INTEGER;
      });
      fill(next_point, [&](const H::Row& h) {
        return h.next_move == 0 ? NA_INTEGER
                                : points.Of(view.size[h.game], H::NextX(h.next), H::NextY(h.next));
      });
      fill(next_x, [](const H::Row& h) { return h.next_move == 0 ? NA_INTEGER : H::CellX(h.next); });
      fill(next_y, [](const H::Row& h) { return h.next_move == 0 ? NA_INTEGER : H::CellY(h.next); });
    };
    auto span_numbers = [&](std::size_t t) {
      R_xlen_t lo, hi;
      span_rows(t, lo, hi);
      if (lo == hi) return;
      over(lo, hi, [&](std::size_t b, R_xlen_t a, R_xlen_t z) {
        if (a < z) fill_rows(hits.blocks[b].data() + (a - first[b]), static_cast<std::size_t>(z - a), a);
        done(b);
      });
    };
    const auto fill_threads = std::min<std::size_t>(static_cast<std::size_t>(query_threads), filled_spans);
    ishikor::ShareOutBeside(tasks, fill_threads, strings, span_numbers);
    return out.Make();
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
