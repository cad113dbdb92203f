// Where a pattern arises in the games of an index (see search.h): its
// placements on each board size, a filter of each game's placements by the
// game's bit boards, and a replay of the stream with a count of unmet
// demands per placement.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/parallel.h"
#include "search/search.h"

namespace ishikor {
namespace search {

namespace {

// Symmetry s (0 to 7, reported as s + 1): the pattern transposed (rows
// become columns) when s & 4, then mirrored left-right when s & 1 and
// top-bottom when s & 2.
constexpr int kFlipX = 1, kFlipY = 2, kTranspose = 4;

// Demands on the edges: top, bottom, left, right; 1 must touch, -1 must
// not, 0 either.
enum { kTop, kBottom, kLeft, kRight };

unsigned char SwapColours(unsigned char m) {
  return static_cast<unsigned char>((m & 1) | (m & 2) << 1 | (m & 4) >> 1);
}

// The pattern under one symmetry, colours as given or reversed.
struct Variant {
  int symmetry = 0;
  bool swapped = false;
  int w = 0, h = 0;
  std::vector<unsigned char> grid;  // h rows of w cells, as placed
  std::vector<std::pair<int, int>> black, white, empty;  // cells (a, b) that need that state
  int edge[4] = {0, 0, 0, 0};
};

std::vector<Variant> MakeVariants(const Pattern& p) {
  int canonical[4];
  switch (p.where) {
    case Pattern::kCorner: canonical[kTop] = 1, canonical[kLeft] = 1, canonical[kBottom] = 0, canonical[kRight] = 0; break;
    case Pattern::kSide: canonical[kTop] = 1, canonical[kLeft] = -1, canonical[kRight] = -1, canonical[kBottom] = 0; break;
    case Pattern::kCenter: canonical[kTop] = canonical[kBottom] = canonical[kLeft] = canonical[kRight] = -1; break;
    default: canonical[kTop] = canonical[kBottom] = canonical[kLeft] = canonical[kRight] = 1; break;
  }
  std::vector<Variant> out;
  for (int swapped = 0; swapped < (p.both ? 2 : 1); ++swapped) {
    for (int s = 0; s < 8; ++s) {
      Variant v;
      v.symmetry = s;
      v.swapped = swapped != 0;
      const bool t = (s & kTranspose) != 0;
      v.w = t ? p.height : p.width;
      v.h = t ? p.width : p.height;
      v.grid.assign(static_cast<std::size_t>(v.w * v.h), 7);
      for (int j = 0; j < p.height; ++j) {
        for (int i = 0; i < p.width; ++i) {
          int a = t ? j : i, b = t ? i : j;
          if (s & kFlipX) a = v.w - 1 - a;
          if (s & kFlipY) b = v.h - 1 - b;
          unsigned char m = p.cells[static_cast<std::size_t>(j * p.width + i)];
          if (v.swapped) m = SwapColours(m);
          v.grid[static_cast<std::size_t>(b * v.w + a)] = m;
        }
      }
      for (int b = 0; b < v.h; ++b) {
        for (int a = 0; a < v.w; ++a) {
          const unsigned char m = v.grid[static_cast<std::size_t>(b * v.w + a)];
          if (m == 2) v.black.emplace_back(a, b);
          if (m == 4) v.white.emplace_back(a, b);
          if (m == 1) v.empty.emplace_back(a, b);
        }
      }
      int e[4] = {canonical[kTop], canonical[kBottom], canonical[kLeft], canonical[kRight]};
      if (t) {
        const int top = e[kTop], bottom = e[kBottom];
        e[kTop] = e[kLeft];
        e[kBottom] = e[kRight];
        e[kLeft] = top;
        e[kRight] = bottom;
      }
      if (s & kFlipX) std::swap(e[kLeft], e[kRight]);
      if (s & kFlipY) std::swap(e[kTop], e[kBottom]);
      std::copy(e, e + 4, v.edge);
      out.push_back(std::move(v));
    }
  }
  return out;
}

struct Placement {
  int variant, ox, oy;
};

// The filter reads kLanes neighbouring offsets of a variant along one
// direction at once, one 64-bit word each (lines of a bit board are 8
// bytes apart, so the words of neighbouring offsets are too): a probe is a
// variant and the lanes by rows (lane k: row offset `offset` + k, the
// column offsets allowed as bits) or by columns (lane k: a column offset,
// the row offsets allowed as bits), a lane of an offset not allowed
// holding no bit. On boards that pair black and white in one word
// (search.h) a variant and the same with its colours reversed are one
// probe, the one in bits 0 to 31, the other in 32 to 63. The lanes are a
// vector type of the compiler (Lanes); on x86-64 the loops over them are
// built twice, for AVX2 and for any machine, the one to run chosen when the
// library is loaded.
constexpr int kLanes = 4;
// A group of windows (search.h) that lets no placement through spares the
// test of each of its windows, but is a test of its own: a game whose bit
// boards keep fewer lanes than kGroupLanes (a corner pattern keeps at most
// eight) has its windows tested alone.
constexpr std::size_t kGroupLanes = 12;
// The game's bit boards are looked at on the first kProbeFirst games of a
// size, then while they keep at least one game in kProbeShare from the
// window tests, and on every kProbeEvery-th game.
constexpr std::size_t kProbeFirst = 256, kProbeShare = 8, kProbeEvery = 64;
// Room after each block of bit boards copied for the filter: the lanes past
// the last line of a block read there (and hold no bit).
constexpr std::size_t kPad = 8 * kLanes;

struct Cell {
  std::uint32_t at;  // where its word starts, for offset 0
  int rotate;        // 32 for a white stone in a pair of words: white in bits 0 to 31
  int shift;         // that brings the cell's offset to bit 0
};

struct Probe {
  std::uint64_t mask[kLanes];
  int variant, offset;
  bool columns, single;  // single: the first lane alone holds bits
};

// Per variant (the one of bits 0 to 31 on paired boards): its stones as
// the game's bit boards have them (by rows or columns, as its probes),
// then its stones and its empty cells as the window boards have them (by
// rows), then the same as the window groups have them, in Plan::cells.
struct Shape {
  std::size_t first = 0, window = 0, group = 0;
  int stones = 0, empty = 0;
};

struct Plan {
  bool built = false, paired = false;
  std::vector<Probe> probes;
  std::vector<Shape> shapes;
  std::vector<Cell> cells;
  std::vector<std::uint64_t> ox_mask;        // per variant: allowed column offsets
  std::vector<std::vector<int>> oys;         // per variant: allowed row offsets
  std::vector<std::vector<int>> id;          // per variant: [oy * size + ox] -> placement, -1
  std::vector<Placement> placements;
  std::size_t rows = 0;  // the rows (variant, row offset) of placements
};

bool Allowed(int demand, bool touches) { return demand == 0 || (demand == 1) == touches; }

void BuildPlan(const std::vector<Variant>& variants, int size, Plan& plan) {
  plan.built = true;
  const std::size_t nv = variants.size();
  plan.ox_mask.assign(nv, 0);
  plan.oys.assign(nv, {});
  plan.id.assign(nv, {});
  std::vector<std::vector<bool>> oy_ok(nv, std::vector<bool>(static_cast<std::size_t>(size), false));
  for (std::size_t v = 0; v < nv; ++v) {
    const Variant& var = variants[v];
    if (var.w > size || var.h > size) continue;
    for (int ox = 0; ox + var.w <= size; ++ox) {
      if (Allowed(var.edge[kLeft], ox == 0) && Allowed(var.edge[kRight], ox + var.w == size)) {
        plan.ox_mask[v] |= std::uint64_t{1} << ox;
      }
    }
    for (int oy = 0; oy + var.h <= size; ++oy) {
      if (Allowed(var.edge[kTop], oy == 0) && Allowed(var.edge[kBottom], oy + var.h == size)) {
        plan.oys[v].push_back(oy);
        oy_ok[v][static_cast<std::size_t>(oy)] = true;
      }
    }
  }
  for (std::size_t v = 0; v < nv; ++v) {
    if (!plan.ox_mask[v] || plan.oys[v].empty()) continue;
    // Earlier variants with the same cells: a placement one of them has is
    // the same placement.
    std::vector<std::size_t> same;
    for (std::size_t u = 0; u < v; ++u) {
      if (variants[u].w == variants[v].w && variants[u].h == variants[v].h &&
          variants[u].grid == variants[v].grid) {
        same.push_back(u);
      }
    }
    plan.id[v].assign(static_cast<std::size_t>(size * size), -1);
    for (const int oy : plan.oys[v]) {
      for (int ox = 0; ox < size; ++ox) {
        if (!(plan.ox_mask[v] >> ox & 1)) continue;
        bool dropped = false;
        for (const std::size_t u : same) {
          dropped = dropped || ((plan.ox_mask[u] >> ox & 1) && oy_ok[u][static_cast<std::size_t>(oy)]);
        }
        if (dropped) continue;
        if (plan.placements.empty() || plan.placements.back().variant != static_cast<int>(v) ||
            plan.placements.back().oy != oy) {
          ++plan.rows;
        }
        plan.id[v][static_cast<std::size_t>(oy * size + ox)] = static_cast<int>(plan.placements.size());
        plan.placements.push_back(Placement{static_cast<int>(v), ox, oy});
      }
    }
  }
  // Paired boards: the variants as given carry those reversed along.
  plan.paired = Paired(size) && nv == 16;
  plan.shapes.assign(nv, Shape{});
  for (std::size_t v = 0; v < (plan.paired ? 8 : nv); ++v) {
    if (plan.id[v].empty()) continue;
    const Variant& var = variants[v];
    std::vector<int> oxs;
    std::uint64_t oy_mask = 0;
    for (int ox = 0; ox < size; ++ox) {
      if (plan.ox_mask[v] >> ox & 1) oxs.push_back(ox);
    }
    for (const int oy : plan.oys[v]) oy_mask |= std::uint64_t{1} << oy;
    // By columns when there are fewer column offsets than row offsets.
    const bool columns = oxs.size() < plan.oys[v].size();
    const std::uint64_t mask = columns ? oy_mask : plan.ox_mask[v];
    Shape& shape = plan.shapes[v];
    // Where: 0 the game's bit boards, 1 a window's, 2 a group's.
    auto add = [&](const std::vector<std::pair<int, int>>& list, int colour, int where) {
      for (const auto& [a, b] : list) {
        const int rotate = colour == 1 && Paired(size) ? 32 : 0;
        if (where) {
          const auto line = static_cast<std::size_t>(b);
          const std::size_t at = where == 1 ? WindowAt(size, colour, line) : GroupAt(size, colour, line);
          plan.cells.push_back(Cell{static_cast<std::uint32_t>(at), rotate, a});
        } else {
          const auto line = static_cast<std::size_t>(columns ? a : b);
          plan.cells.push_back(Cell{static_cast<std::uint32_t>(BoardAt(size, columns, colour, line)), rotate,
                                    columns ? b : a});
        }
      }
    };
    shape.first = plan.cells.size();
    add(var.black, 0, 0);
    add(var.white, 1, 0);
    shape.window = plan.cells.size();
    add(var.black, 0, 1);
    add(var.white, 1, 1);
    add(var.empty, 2, 1);
    shape.group = plan.cells.size();
    add(var.black, 0, 2);
    add(var.white, 1, 2);
    add(var.empty, 2, 2);
    shape.stones = static_cast<int>(var.black.size() + var.white.size());
    shape.empty = static_cast<int>(var.empty.size());
    const std::vector<int>& offsets = columns ? oxs : plan.oys[v];
    for (std::size_t i = 0; i < offsets.size();) {
      Probe probe{{0, 0, 0, 0}, static_cast<int>(v), offsets[i], columns, true};
      for (; i < offsets.size() && offsets[i] < probe.offset + kLanes; ++i) {
        probe.mask[offsets[i] - probe.offset] = plan.paired ? mask | mask << 32 : mask;
        probe.single = offsets[i] == probe.offset;
      }
      plan.probes.push_back(probe);
    }
  }
}

// The helpers of the filter are inlined into each build of its loops (for
// the vector instructions of the machine, see GameProbes).
#if defined(__GNUC__)
#define ISHIKOR_LANES inline __attribute__((always_inline))
#else
#define ISHIKOR_LANES inline
#endif

// Four 64-bit lanes: a vector of the compiler where it has them (GCC and
// Clang, on any machine), else an array.
#if defined(__GNUC__)
typedef std::uint64_t Lanes __attribute__((vector_size(8 * kLanes)));
typedef std::uint32_t Halves __attribute__((vector_size(4 * kLanes)));
#define ISHIKOR_WIDEN(e) __builtin_convertvector(e, Lanes)
#else
struct Lanes {
  std::uint64_t v[kLanes];
  std::uint64_t& operator[](int k) { return v[k]; }
  std::uint64_t operator[](int k) const { return v[k]; }
};
struct Halves {
  std::uint32_t v[kLanes];
};
#define ISHIKOR_WIDEN(e) (Lanes{{(e).v[0], (e).v[1], (e).v[2], (e).v[3]}})
inline Lanes operator&(Lanes a, Lanes b) { for (int k = 0; k < kLanes; ++k) a.v[k] &= b.v[k]; return a; }
inline Lanes operator|(Lanes a, Lanes b) { for (int k = 0; k < kLanes; ++k) a.v[k] |= b.v[k]; return a; }
inline Lanes operator>>(Lanes a, int s) { for (int k = 0; k < kLanes; ++k) a.v[k] >>= s; return a; }
inline Lanes operator<<(Lanes a, int s) { for (int k = 0; k < kLanes; ++k) a.v[k] <<= s; return a; }
inline Lanes& operator&=(Lanes& a, Lanes b) { return a = a & b; }
#endif

// A probe that uses its first lane alone is tested as one word (L a
// std::uint64_t), else as Lanes.
template <class L>
ISHIKOR_LANES void Load(L& w, const void* p) { std::memcpy(&w, p, sizeof w); }
ISHIKOR_LANES bool Any(std::uint64_t m) { return m != 0; }
ISHIKOR_LANES bool Any(const Lanes& m) { return (m[0] | m[1] | m[2] | m[3]) != 0; }
ISHIKOR_LANES std::uint64_t Lane(std::uint64_t m, int) { return m; }
ISHIKOR_LANES std::uint64_t Lane(const Lanes& m, int k) { return m[k]; }

// Ands the word of one cell into each lane: words 8 bytes apart from `p`,
// or (kEmpty on paired boards) the 32-bit empty words 4 bytes apart, as a
// pair of the same.
template <bool kEmpty, class L>
ISHIKOR_LANES void AndCell(L& m, const unsigned char* p, const Cell& c) {
  L w;
  if (!kEmpty) {
    Load(w, p);
    if (c.rotate) w = w >> 32 | w << 32;
  } else if constexpr (std::is_same<L, std::uint64_t>::value) {
    std::uint32_t e;
    std::memcpy(&e, p, sizeof e);
    w = static_cast<std::uint64_t>(e) << 32 | e;
  } else {
    Halves e;
    std::memcpy(&e, p, sizeof e);
    w = ISHIKOR_WIDEN(e);
    w = w << 32 | w;
  }
  m &= w >> c.shift;
}

// The offsets of `m` that `n` cells allow, from `base` (the block of boards
// moved to the first lane's line): the first four at once, then four at a
// time between looks at the lanes (an early end is a branch the processor
// cannot foresee, a few more ands are not).
template <bool kEmpty, class L>
ISHIKOR_LANES void AndCells(L& m, const Cell* cells, int n, const unsigned char* base) {
  const int head = std::min(n, 4);
  for (int j = 0; j < head; ++j) AndCell<kEmpty>(m, base + cells[j].at, cells[j]);
  for (int k = head; k < n && Any(m); k += 4) {
    const int end = std::min(n, k + 4);
    for (int j = k; j < end; ++j) AndCell<kEmpty>(m, base + cells[j].at, cells[j]);
  }
}

// What a filter keeps of one game: per variant (as probes name them) and
// row offset, the column offsets its placements may take (bits 32 to 63:
// the variant reversed, on paired boards), and the variants with any.
struct Kept {
  std::vector<std::uint64_t> rows;  // (size + kLanes) words per variant
  std::vector<std::uint64_t> set;   // per variant: its rows that hold bits
  std::vector<int> variants;
  std::size_t stride = 0, lanes = 0;
  int size = 0;
};

// The probes of `plan` that the game's bit boards (`boards`, copied with
// kPad bytes after them) let through, as rows of offsets; false when none.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__)
__attribute__((target_clones("avx2", "default")))
#endif
bool GameProbes(const Plan& plan, int size, const unsigned char* boards, Kept& kept) {
  const std::size_t nv = plan.shapes.size();
  if (kept.size != size) {
    kept.size = size;
    kept.stride = static_cast<std::size_t>(size + kLanes);
    kept.rows.assign(nv * kept.stride, 0);
    kept.set.assign(nv, 0);
  } else {
    for (const int v : kept.variants) {
      std::uint64_t* rows = kept.rows.data() + static_cast<std::size_t>(v) * kept.stride;
      for (std::uint64_t& set = kept.set[static_cast<std::size_t>(v)]; set; set &= set - 1) {
        rows[__builtin_ctzll(set)] = 0;
      }
    }
  }
  kept.variants.clear();
  const Cell* cells = plan.cells.data();
  const bool paired = plan.paired;
  for (const Probe& probe : plan.probes) {
    const Shape& shape = plan.shapes[static_cast<std::size_t>(probe.variant)];
    const unsigned char* base = boards + 8 * static_cast<std::size_t>(probe.offset);
    Lanes m;
    if (probe.single) {
      std::uint64_t one = probe.mask[0];
      AndCells<false>(one, cells + shape.first, shape.stones, base);
      if (!one) continue;
      m = Lanes{one, 0, 0, 0};
    } else {
      Load(m, probe.mask);
      AndCells<false>(m, cells + shape.first, shape.stones, base);
      if (!Any(m)) continue;
    }
    std::uint64_t* rows = kept.rows.data() + static_cast<std::size_t>(probe.variant) * kept.stride;
    if (kept.variants.empty() || kept.variants.back() != probe.variant) kept.variants.push_back(probe.variant);
    std::uint64_t& set = kept.set[static_cast<std::size_t>(probe.variant)];
    for (int k = 0; k < kLanes; ++k) {
      if (!probe.columns) {
        rows[probe.offset + k] |= m[k];
        if (m[k]) set |= std::uint64_t{1} << (probe.offset + k);
        continue;
      }
      const std::uint64_t ox = std::uint64_t{1} << (probe.offset + k);
      for (std::uint64_t bits = m[k]; bits; bits &= bits - 1) {
        int bit = __builtin_ctzll(bits);
        std::uint64_t at = ox;
        if (paired && bit >= 32) {
          bit -= 32;
          at <<= 32;
        }
        rows[bit] |= at;
        set |= std::uint64_t{1} << bit;
      }
    }
  }
  // The tests of lanes a window takes (as Candidates walks the rows).
  kept.lanes = 0;
  for (const int v : kept.variants) {
    for (std::uint64_t left = kept.set[static_cast<std::size_t>(v)]; left; ++kept.lanes) {
      left &= ~(std::uint64_t{(1u << kLanes) - 1} << __builtin_ctzll(left));
    }
  }
  return !kept.variants.empty();
}

// The lanes of `m` that the cells of `shape` allow in the block of boards
// `boards`, for the rows oy to oy + kLanes - 1.
template <class L>
ISHIKOR_LANES void WindowTest(L& m, const Plan& plan, const Shape& shape, bool paired,
                              const unsigned char* boards, std::size_t oy) {
  const Cell* cells = plan.cells.data() + shape.window;
  AndCells<false>(m, cells, shape.stones, boards + 8 * oy);
  if (!Any(m) || !shape.empty) return;
  if (paired) {
    AndCells<true>(m, cells + shape.stones, shape.empty, boards + 4 * oy);
  } else {
    AndCells<false>(m, cells + shape.stones, shape.empty, boards + 8 * oy);
  }
}

// The lanes of `m` that the cells of `shape` allow in a group of windows,
// for the rows oy to oy + kLanes - 1: every cell read alike.
template <class L>
ISHIKOR_LANES void GroupTest(L& m, const Plan& plan, const Shape& shape, const unsigned char* group,
                             std::size_t oy) {
  AndCells<false>(m, plan.cells.data() + shape.group, shape.stones + shape.empty, group + 8 * oy);
}

// What the groups of a game (or, without them, the game's bit boards) let
// through for the rows oy to oy + kLanes - 1 of a variant: the lanes, and
// the windows they are left to be tested on, first to last - 1 (`tested`:
// the lanes are those of the one window, a group of one).
struct Passed {
  std::uint64_t mask[kLanes];
  int variant;
  std::uint32_t oy, first, last;
  bool tested;
};

// The lanes of rows oy to oy + kLanes - 1 of `variant` (or of row oy alone,
// with L a word) tested on each group of a game (`groups`, `bytes` apart;
// null: none, the windows are all left), the lanes that pass added to
// `out`.
template <class L>
ISHIKOR_LANES void GroupRows(const Plan& plan, const unsigned char* groups, std::size_t bytes, std::size_t count,
                             int variant, const std::uint64_t* rows, std::size_t oy, std::vector<Passed>& out) {
  const Shape& shape = plan.shapes[static_cast<std::size_t>(variant)];
  const auto line = static_cast<std::uint32_t>(oy);
  if (!groups) {
    Passed p{{0, 0, 0, 0}, variant, line, 0, static_cast<std::uint32_t>(count), false};
    std::memcpy(p.mask, rows + oy, sizeof(L));
    out.push_back(p);
    return;
  }
  for (std::size_t g = 0; g * kGroup < count; ++g) {
    L m;
    Load(m, rows + oy);
    GroupTest(m, plan, shape, groups + g * bytes, oy);
    if (!Any(m)) continue;
    const std::size_t last = std::min(count, (g + 1) * kGroup);
    Passed p{{0, 0, 0, 0}, variant, line, static_cast<std::uint32_t>(g * kGroup),
             static_cast<std::uint32_t>(last), last - g * kGroup == 1};
    std::memcpy(p.mask, &m, sizeof m);
    out.push_back(p);
  }
}

// The lanes of `p` tested on each of its windows (`windows`, `bytes`
// apart), the windows that let some through marked in `pass` and their
// placements added to `out` (once each: `seen`).
template <class L>
ISHIKOR_LANES void WindowRows(const Plan& plan, int size, const unsigned char* windows, std::size_t bytes,
                              const Passed& p, std::vector<int>& out, std::vector<char>& pass,
                              std::vector<char>& seen, std::uint64_t* found) {
  const bool paired = plan.paired, layout = Paired(size);
  const Shape& shape = plan.shapes[static_cast<std::size_t>(p.variant)];
  const int lanes = sizeof(L) / 8;
  std::uint64_t* rows = found + static_cast<std::size_t>(p.variant) * static_cast<std::size_t>(size + kLanes) + p.oy;
  for (std::size_t w = p.first; w < p.last; ++w) {
    L n;
    Load(n, p.mask);
    if (!p.tested) {
      WindowTest(n, plan, shape, layout, windows + w * bytes, p.oy);
      if (!Any(n)) continue;
    }
    pass[w] = 1;
    for (int k = 0; k < lanes; ++k) {
      // Only the offsets no window of the game let through before.
      const std::uint64_t all = Lane(n, k), fresh = all & ~rows[k];
      rows[k] |= all;
      for (std::uint64_t bits = fresh; bits; bits &= bits - 1) {
        int bit = __builtin_ctzll(bits);
        int v = p.variant;
        if (paired && bit >= 32) {
          v += 8;
          bit -= 32;
        }
        const int at = plan.id[static_cast<std::size_t>(v)][(p.oy + static_cast<std::size_t>(k)) *
                                                             static_cast<std::size_t>(size) +
                                                         static_cast<std::size_t>(bit)];
        if (at >= 0 && !seen[static_cast<std::size_t>(at)]) {
          seen[static_cast<std::size_t>(at)] = 1;
          out.push_back(at);
        }
      }
    }
  }
}

// A test of more than one lane, or of the first alone.
inline bool OneLane(const std::uint64_t* lanes) { return !(lanes[1] | lanes[2] | lanes[3]); }

// The lanes that the groups of a game let through (`groups`: its groups,
// GroupBytes(size) apart, with at least kPad bytes after the last; null:
// the lanes `kept` holds, for every window), into `out`; false when none.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__)
__attribute__((target_clones("avx2", "default")))
#endif
bool GroupTests(const Plan& plan, int size, const unsigned char* groups, std::size_t count, const Kept& kept,
                std::vector<Passed>& out) {
  out.clear();
  const std::size_t bytes = GroupBytes(size);
  for (const int variant : kept.variants) {
    const std::uint64_t* rows = kept.rows.data() + static_cast<std::size_t>(variant) * kept.stride;
    for (std::uint64_t left = kept.set[static_cast<std::size_t>(variant)]; left;) {
      const auto oy = static_cast<std::size_t>(__builtin_ctzll(left));
      left &= ~(std::uint64_t{(1u << kLanes) - 1} << oy);
      if (OneLane(rows + oy)) {
        GroupRows<std::uint64_t>(plan, groups, bytes, count, variant, rows, oy, out);
      } else {
        GroupRows<Lanes>(plan, groups, bytes, count, variant, rows, oy, out);
      }
    }
  }
  return !out.empty();
}

// Whether the lanes of `passed` leave any window to be read.
bool WindowsLeft(const std::vector<Passed>& passed) {
  for (const Passed& p : passed) {
    if (!p.tested) return true;
  }
  return false;
}

// The placements the windows allow of the lanes `passed` leaves, in
// placement order, and whether each window lets some through (`seen`: a
// mark per placement, all clear before and after). `windows`: the game's
// window boards, WindowBytes(size) apart, with at least kPad bytes after
// the last (or null, when WindowsLeft() is false).
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__)
__attribute__((target_clones("avx2", "default")))
#endif
void Candidates(const Plan& plan, int size, const unsigned char* windows, std::size_t count,
                const std::vector<Passed>& passed, std::vector<int>& out, std::vector<char>& pass,
                std::vector<char>& seen, std::vector<std::uint64_t>& found) {
  out.clear();
  pass.assign(count, 0);
  if (seen.size() < plan.placements.size()) seen.assign(plan.placements.size(), 0);
  // Per variant and row offset, the column offsets some window let through
  // (all clear before and after: the rows of `passed` cleared at the end).
  const auto stride = static_cast<std::size_t>(size + kLanes);
  if (found.size() < plan.shapes.size() * stride) found.assign(plan.shapes.size() * stride, 0);
  const std::size_t bytes = WindowBytes(size);
  for (const Passed& p : passed) {
    if (OneLane(p.mask)) {
      WindowRows<std::uint64_t>(plan, size, windows, bytes, p, out, pass, seen, found.data());
    } else {
      WindowRows<Lanes>(plan, size, windows, bytes, p, out, pass, seen, found.data());
    }
  }
  for (const Passed& p : passed) {
    std::fill_n(found.data() + static_cast<std::size_t>(p.variant) * stride + p.oy, kLanes, 0);
  }
  // In placement order: by a walk over the marks when they are many (a
  // pattern that finds much keeps most placements), else sorted.
  if (out.size() * 16 > plan.placements.size()) {
    out.clear();
    for (std::size_t at = 0; at < plan.placements.size(); ++at) {
      if (seen[at]) {
        seen[at] = 0;
        out.push_back(static_cast<int>(at));
      }
    }
    return;
  }
  for (const int at : out) seen[static_cast<std::size_t>(at)] = 0;
  std::sort(out.begin(), out.end());
}

// Bytes `from` to `to` of a part of `length` bytes, in place when at least
// kPad bytes follow them, else copied into `copy` with kPad zero bytes
// after them.
const unsigned char* Padded(const unsigned char* part, std::size_t from, std::size_t to, std::size_t length,
                            std::vector<unsigned char>& copy) {
  if (to + kPad <= length) return part + from;
  copy.assign(to - from + kPad, 0);
  std::memcpy(copy.data(), part + from, to - from);
  return copy.data();
}

// Replays one game for its candidate placements, in the windows that
// `pass` marks; between them the stream is only applied to the board.
// The board is also kept as words per line and demand (a cell's set of
// states): bit x of the word of line y and demand d is set when point
// (x, y) is in a state that d allows, and as many lines as fit in a word
// are packed in it, line y + r from bit r * size. A placement matches when
// every cell that asks for something finds its bit, so the placements of a
// variant on those row offsets are tested at once, their column offsets as
// bits: an and of the words of its cells, each shifted by the cell's
// column (a bit of the next line shifted in lies at a column offset no
// placement takes). A change of a point marks the row offsets of each
// variant whose placements cover it; once a position is complete the
// marked ones are tested again, a word of them at a time: the bits that
// match and did not before are its hits, in placement order (variant, row
// offset, column offset) as the rows are walked. A game's hits are
// gathered apart, their continuations found, then appended to the hits of
// all the games.
class Replay {
 public:
  void Run(const std::int32_t* stream, std::size_t n, int size, const std::vector<Variant>& variants,
           const Plan& plan, const std::vector<int>* candidates, const std::vector<char>& pass,
           int game, Hits& hits) {
    found_hits_.clear();
    moves_.clear();
    if (size != size_ || first_.size() != variants.size() + 1) Shapes(size, variants);
    Rows(plan, candidates);
    Counts(stream, n, pass);
    Continue(variants, game, hits);
  }

 private:
  // A hit of the game being replayed: its position and placement, and its
  // continuation (Continue).
  struct Found {
    int move, node, variant, ox, oy;
    int next_move = 0;
    std::uint32_t next = 0;
  };
  // A cell that asks for something: its word from those of the row offset
  // (line from the offset * kDemands + demand), and its column.
  struct Demand {
    std::uint32_t at, shift;
  };
  static constexpr std::size_t kDemands = 8;

  // Per variant, on boards of `size` lines: its cells that ask for
  // something (demands_ from first_[v] to first_[v + 1]; its stones first,
  // then its empty points, that most placements fail on), and per line the
  // row offsets whose placements cover it (reach_); the lines of a word and
  // the demands of any cell (used_).
  void Shapes(int size, const std::vector<Variant>& variants) {
    size_ = size;
    every_ = nullptr;
    int tallest = 1;
    for (const Variant& var : variants) tallest = std::max(tallest, var.h);
    packed_ = std::max(1, std::min({64 / size, tallest, 63}));
    const std::size_t nv = variants.size();
    demands_.clear();
    used_.clear();
    first_.assign(nv + 1, 0);
    width_.assign(nv, 0);
    height_.assign(nv, 0);
    reach_.assign(nv * static_cast<std::size_t>(size), 0);
    for (std::size_t v = 0; v < nv; ++v) {
      const Variant& var = variants[v];
      width_[v] = var.w;
      height_[v] = var.h;
      for (int pass = 0; pass < 3; ++pass) {
        for (int b = 0; b < var.h; ++b) {
          for (int a = 0; a < var.w; ++a) {
            const unsigned char d = var.grid[static_cast<std::size_t>(b * var.w + a)];
            if (d == 7 || (pass == 0) != (d == 2 || d == 4) || (pass == 1) != (d == 1)) continue;
            demands_.push_back(Demand{static_cast<std::uint32_t>(b * static_cast<int>(kDemands) + d),
                                      static_cast<std::uint32_t>(a)});
            if (std::find(used_.begin(), used_.end(), d) == used_.end()) used_.push_back(d);
          }
        }
      }
      first_[v + 1] = demands_.size();
      for (int y = 0; y < size; ++y) {
        std::uint64_t rows = 0;
        for (int oy = std::max(0, y - var.h + 1); oy <= y && oy + var.h <= size; ++oy) rows |= std::uint64_t{1} << oy;
        reach_[v * static_cast<std::size_t>(size) + static_cast<std::size_t>(y)] = rows;
      }
    }
  }

  // The candidates (null: every placement of the plan) as rows of column
  // offsets (cand_, per variant and row offset; packed_cand_ the same with
  // the rows after each packed as the board's words), per variant its
  // rows that hold any (rows_), the variants with any (live_) and per line
  // the points that some candidate covers (covered_). Those of every placement are kept for the
  // next game that asks for them.
  void Rows(const Plan& plan, const std::vector<int>* candidates) {
    if (!candidates && every_ == &plan) return;
    every_ = candidates ? nullptr : &plan;
    const std::size_t nv = first_.size() - 1;
    const auto size = static_cast<std::size_t>(size_);
    cand_.assign(nv * size, 0);
    rows_.assign(nv, 0);
    auto add = [&](const Placement& p) {
      const auto v = static_cast<std::size_t>(p.variant);
      cand_[v * size + static_cast<std::size_t>(p.oy)] |= std::uint64_t{1} << p.ox;
      rows_[v] |= std::uint64_t{1} << p.oy;
    };
    if (candidates) {
      for (const int c : *candidates) add(plan.placements[static_cast<std::size_t>(c)]);
    } else {
      for (const Placement& p : plan.placements) add(p);
    }
    live_.clear();
    covered_.assign(size, 0);
    for (std::size_t v = 0; v < nv; ++v) {
      if (!rows_[v]) continue;
      live_.push_back(v);
      for (std::uint64_t left = rows_[v]; left; left &= left - 1) {
        const auto oy = static_cast<std::size_t>(__builtin_ctzll(left));
        std::uint64_t columns = 0;
        for (int a = 0; a < width_[v]; ++a) columns |= cand_[v * size + oy] << a;
        for (std::size_t b = 0; b < static_cast<std::size_t>(height_[v]); ++b) covered_[oy + b] |= columns;
      }
    }
    packed_cand_.assign(nv * size, 0);
    for (std::size_t v = 0; v < nv; ++v) {
      for (std::size_t oy = 0; oy < size; ++oy) {
        std::uint64_t m = 0;
        for (std::size_t r = 0; r < static_cast<std::size_t>(packed_) && oy + r < size; ++r) {
          m |= cand_[v * size + oy + r] << (r * size);
        }
        packed_cand_[v * size + oy] = m;
      }
    }
  }

  // The column offsets (packed as the board's words) of the row offsets
  // from oy of variant v whose placements match on the board (among the
  // candidates), for `count` of them (v << 6 | oy) into `out`, four at a
  // time: every variant has as many cells, so the four ands of a cell are
  // independent of one another, without a branch but after the first four
  // cells and every eight after them (where the four may stop early).
  void TestRows(const std::uint32_t* rows, std::size_t count, std::uint64_t* out) const {
    const std::size_t n = first_[1] - first_[0];
    const auto size = static_cast<std::size_t>(size_);
    for (std::size_t i = 0; i < count; i += 4) {
      const std::uint64_t* words[4];
      const Demand* cells[4];
      std::uint64_t m[4];
      for (std::size_t k = 0; k < 4; ++k) {
        const std::uint32_t r = rows[std::min(i + k, count - 1)];
        const std::size_t v = r >> 6, oy = r & 63;
        words[k] = words_.data() + oy * kDemands;
        cells[k] = demands_.data() + first_[v];
        m[k] = packed_cand_[v * size + oy];
      }
      for (std::size_t j = 0, step = 4; j < n; j += step, step = 8) {
        const std::size_t end = std::min(n, j + step);
        for (std::size_t c = j; c < end; ++c) {
          m[0] &= words[0][cells[0][c].at] >> cells[0][c].shift;
          m[1] &= words[1][cells[1][c].at] >> cells[1][c].shift;
          m[2] &= words[2][cells[2][c].at] >> cells[2][c].shift;
          m[3] &= words[3][cells[3][c].at] >> cells[3][c].shift;
        }
        if (!(m[0] | m[1] | m[2] | m[3])) break;
      }
      for (std::size_t k = 0; k < 4 && i + k < count; ++k) out[i + k] = m[k];
    }
  }

  // The words of `rows` of each variant to test (v << 6 | first row
  // offset) into pairs_, from the lowest row left: their number.
  std::size_t Words(const std::uint64_t* rows) {
    const std::uint64_t span = (std::uint64_t{1} << packed_) - 1;
    std::size_t count = 0;
    for (const std::size_t v : live_) {
      for (std::uint64_t left = rows[v]; left;) {
        const int oy = __builtin_ctzll(left);
        left &= ~(span << oy);
        pairs_[count++] = static_cast<std::uint32_t>(v) << 6 | static_cast<std::uint32_t>(oy);
      }
    }
    return count;
  }

  void Counts(const std::int32_t* stream, std::size_t n, const std::vector<char>& pass) {
    const int size = size_;
    const auto lines = static_cast<std::size_t>(size);
    const auto packed = static_cast<std::size_t>(packed_);
    const std::size_t nv = first_.size() - 1;
    const std::uint64_t full = (std::uint64_t{1} << size) - 1;
    // The empty board: the demands that allow an empty point hold every
    // point of their lines.
    words_.assign(lines * kDemands, 0);
    for (std::size_t y = 0; y < lines; ++y) {
      std::uint64_t all = 0;
      for (std::size_t r = 0; r < packed && y + r < lines; ++r) all |= full << (r * lines);
      for (std::size_t d = 0; d < kDemands; ++d) words_[y * kDemands + d] = (d & 1) ? all : 0;
    }
    board_.assign(lines * lines, 0);
    // The matches of each variant as one string of bits, row offset oy
    // from bit oy * size (a word more at the end), so that the rows of a
    // word tested are bits next to one another there too.
    const std::size_t stride = lines * lines / 64 + 2;
    const std::size_t width = packed * lines;
    const std::uint64_t span = width >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1;
    matched_.assign(nv * stride, 0);
    dirty_.assign(nv, 0);
    pairs_.resize(nv * lines);
    now_.resize(nv * lines);
    int move = 0, node = 1, jump = 0;
    bool marked = false;  // whether any row is marked
    // Whether the position k being built is in a window replayed.
    auto replayed = [&](int k) {
      const auto w = static_cast<std::size_t>(k / kWindow);
      return w >= pass.size() || pass[w] != 0;
    };
    // The words of rows tested (pairs_, now_) compared with the matches
    // before, row by row, the fresh ones found at this position when
    // `report`.
    auto compare = [&](std::size_t count, bool report) {
      for (std::size_t k = 0; k < count; ++k) {
        const std::size_t v = pairs_[k] >> 6, oy = pairs_[k] & 63;
        std::uint64_t* bits = matched_.data() + v * stride;
        const std::size_t first = oy * lines, at = first >> 6, shift = first & 63;
        const std::uint64_t now = now_[k];
        const std::uint64_t was = (bits[at] >> shift | (shift ? bits[at + 1] << (64 - shift) : 0)) & span;
        bits[at] = (bits[at] & ~(span << shift)) | now << shift;
        if (shift) bits[at + 1] = (bits[at + 1] & ~(span >> (64 - shift))) | now >> (64 - shift);
        std::uint64_t fresh = now & ~was;
        if (!report) continue;
        for (; fresh; fresh &= fresh - 1) {
          const auto bit = static_cast<std::size_t>(__builtin_ctzll(fresh));
          const std::size_t r = bit / lines;
          found_hits_.push_back(Found{move, node, static_cast<int>(v), static_cast<int>(bit - r * lines),
                                      static_cast<int>(oy + r)});
        }
      }
    };
    bool active = replayed(0);
    // A window replayed after one that was not: the matches of the
    // position before it, from the board.
    auto resume = [&]() {
      const std::size_t count = Words(rows_.data());
      TestRows(pairs_.data(), count, now_.data());
      compare(count, false);
      std::fill(dirty_.begin(), dirty_.end(), 0);
      marked = false;
    };
    // The placements that arise in the position just completed: of the
    // rows marked since the one before (at move 0, all of them).
    auto close = [&]() {
      if (!marked && move != 0) return;
      marked = false;
      const std::size_t count = Words(move == 0 ? rows_.data() : dirty_.data());
      std::fill(dirty_.begin(), dirty_.end(), 0);
      TestRows(pairs_.data(), count, now_.data());
      compare(count, true);
    };
    for (std::size_t i = 0; i < n; ++i) {
      const auto e = static_cast<std::uint32_t>(stream[i]);
      const unsigned x = e & 63, y = e >> 6 & 63, value = e >> 12 & 3;
      if (value == 3) {
        jump += static_cast<int>(e >> 15 & 0xFFFF);
        continue;
      }
      if (e >> 14 & 1) {
        if (active) close();
        ++move;
        node += jump + static_cast<int>(e >> 15 & 0xFFFF);
        jump = 0;
        moves_.push_back(static_cast<int>(x | y << 6 | value << 12));
        const bool next = replayed(move);
        if (next && !active) resume();
        active = next;
      }
      if (x == 0 || x > static_cast<unsigned>(size) || y == 0 || y > static_cast<unsigned>(size)) continue;
      const std::size_t at = (y - 1) * lines + (x - 1);
      const unsigned old = board_[at];
      if (old == value) continue;
      board_[at] = static_cast<unsigned char>(value);
      // The point in each word that holds its line.
      for (std::size_t r = 0; r < packed && r < y; ++r) {
        std::uint64_t* words = words_.data() + (y - 1 - r) * kDemands;
        const std::uint64_t bit = std::uint64_t{1} << (r * lines + x - 1);
        for (const unsigned char d : used_) {
          words[d] = (words[d] & ~bit) | ((std::uint64_t{0} - (d >> value & 1)) & bit);
        }
      }
      if (!active || !(covered_[y - 1] >> (x - 1) & 1)) continue;
      const std::uint64_t* reach = reach_.data() + (y - 1);
      for (const std::size_t v : live_) dirty_[v] |= reach[v * lines] & rows_[v];
      marked = true;
    }
    if (active) close();
  }

  // The continuation of each hit of the game (the first later move inside
  // its placement), and the hits appended to `hits`. The hits are taken
  // from the last, the moves after the hit's marking their points
  // (next_[point]: the first such move, from 1; 0 none), so that a hit
  // looks at its cells alone.
  void Continue(const std::vector<Variant>& variants, int game, Hits& hits) {
    const int size = size_;
    const std::size_t count = found_hits_.size();
    if (!count) return;
    next_.assign(static_cast<std::size_t>(size * size), 0);
    std::size_t j = moves_.size();
    for (std::size_t h = count; h-- > 0;) {
      Found& f = found_hits_[h];
      for (const auto from = static_cast<std::size_t>(f.move); j > from;) {
        --j;
        const int mx = (moves_[j] & 63) - 1, my = (moves_[j] >> 6 & 63) - 1;
        if (mx >= 0 && mx < size && my >= 0 && my < size) {
          next_[static_cast<std::size_t>(my * size + mx)] = static_cast<int>(j) + 1;
        }
      }
      const Variant& v = variants[static_cast<std::size_t>(f.variant)];
      unsigned found = 0;  // as unsigned: 0 (none) above every move
      for (int b = 0; b < v.h; ++b) {
        const int* row = next_.data() + static_cast<std::size_t>((f.oy + b) * size + f.ox);
        for (int a = 0; a < v.w; ++a) found = std::min(found - 1, static_cast<unsigned>(row[a]) - 1) + 1;
      }
      f.next_move = static_cast<int>(found);
      f.next = 0;
      if (!found) continue;
      const int move = moves_[found - 1];
      const int mx = (move & 63) - 1, my = (move >> 6 & 63) - 1;
      int a = mx - f.ox, b = my - f.oy;
      if (v.symmetry & kFlipX) a = v.w - 1 - a;
      if (v.symmetry & kFlipY) b = v.h - 1 - b;
      if (v.symmetry & kTranspose) std::swap(a, b);
      f.next = Hits::Next(move >> 12 & 3, mx + 1, my + 1, a + 1, b + 1);
    }
    for (const Found& f : found_hits_) {
      const Variant& v = variants[static_cast<std::size_t>(f.variant)];
      hits.Add(Hits::Row{game, f.move, f.node, f.next_move,
                         Hits::Place(v.swapped, v.symmetry + 1, f.ox + ((v.symmetry & kFlipX) ? v.w - 1 : 0) + 1,
                                     f.oy + ((v.symmetry & kFlipY) ? v.h - 1 : 0) + 1),
                         f.next});
    }
  }


  int size_ = 0, packed_ = 1;      // packed_: lines in a word
  const Plan* every_ = nullptr;  // the plan whose every placement cand_ holds
  std::vector<Demand> demands_;
  std::vector<std::size_t> first_, live_;
  std::vector<unsigned char> used_;
  std::vector<int> width_, height_;
  std::vector<std::uint64_t> reach_, cand_, packed_cand_, rows_, words_, matched_, dirty_, now_, covered_;
  std::vector<std::uint32_t> pairs_;
  std::vector<int> moves_, next_;
  std::vector<Found> found_hits_;
  std::vector<unsigned char> board_;
};

}  // namespace

namespace {

// The games a pattern of the whole board without wildcards can be found
// in: those beside its key, or the key of its colours reversed, among the
// sorted keys (the blocks of keys read are checked); "" or what is wrong.
std::string KeyedGames(const IndexView& index, const Pattern& pattern, std::vector<std::size_t>& out) {
  out.clear();
  const int size = pattern.width;
  std::vector<unsigned char> cells(pattern.cells.size());
  std::vector<char> checked(index.key_blocks, 0);
  for (int swapped = 0; swapped < (pattern.both ? 2 : 1); ++swapped) {
    for (std::size_t k = 0; k < cells.size(); ++k) {
      const unsigned char c = pattern.cells[k];
      cells[k] = c == 2 ? (swapped ? 2 : 1) : c == 4 ? (swapped ? 1 : 2) : 0;
    }
    const std::uint32_t key = BoardKey(cells.data(), size);
    // The first sorted key not below `key`; every block read is checked.
    std::size_t lo = 0, hi = index.keys;
    auto read = [&](std::size_t i) -> std::string {
      const std::size_t b = i / kLookupBlock;
      if (!checked[b]) {
        if (!KeysIntact(index, b)) return "its position keys do not match their checksums";
        checked[b] = 1;
      }
      return std::string();
    };
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      const std::string wrong = read(mid);
      if (!wrong.empty()) return wrong;
      if (static_cast<std::uint32_t>(index.key[mid]) < key) lo = mid + 1; else hi = mid;
    }
    for (std::size_t i = lo; i < index.keys; ++i) {
      const std::string wrong = read(i);
      if (!wrong.empty()) return wrong;
      if (static_cast<std::uint32_t>(index.key[i]) != key) break;
      const int g = index.key_game[i];
      if (g < 0 || static_cast<std::size_t>(g) >= index.games) {
        return "its position keys name a game it does not have";
      }
      out.push_back(static_cast<std::size_t>(g));
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return std::string();
}

// Games a block of a query holds at the least, when it runs on threads.
constexpr std::size_t kBlockGames = 256;

// The games of one block of a query, and what it found: its hits, and
// what is wrong with the index in the first of its games found wrong.
struct Block {
  std::size_t from = 0, to = 0;
  Hits hits;
  std::string wrong;
};

// What a thread of a query keeps from block to block: its buffers, its
// replay, and per board size the games it probed and those they let
// through.
struct Searcher {
  Searcher() : probed(kMaxSize + 1, 0), through(kMaxSize + 1, 0), tested(kMaxSize + 1, 0), useful(kMaxSize + 1, 0) {}
  Kept kept;
  std::vector<unsigned char> boards, copy_groups, copy_windows;  // copied for the filter
  std::vector<Passed> passed;
  std::vector<int> candidates;
  std::vector<char> pass, seen;  // seen: per placement, while candidates are gathered
  std::vector<std::uint64_t> found;  // per variant and row offset, while candidates are gathered
  Replay replay;
  std::vector<std::size_t> probed, through;
  // Per board size: the games the window tests were run on, and those
  // where they spared something (the game, a window, half the placements).
  std::vector<std::size_t> tested, useful;

  // Searches the games of `block` (or stops at a game once `stop()`).
  template <typename Stop>
  void Run(const IndexView& index, const Offsets& at, const std::vector<Variant>& variants,
           const std::vector<Plan>& plans, const std::vector<Kept>& every,
           const std::vector<std::size_t>& games, Block& block, Stop&& stop) {
    auto name = [](std::size_t g) { return "game " + std::to_string(g + 1); };
    for (std::size_t i = block.from; i < block.to; ++i) {
      if (stop()) return;
      const std::size_t g = games[i];
      const int size = index.size[g];
      const auto s = static_cast<std::size_t>(size);
      const Plan& plan = plans[s];
      if (plan.placements.empty()) continue;
      // A window's stones are among its game's, so the window tests alone
      // give the same placements: the game's bit boards are looked at while
      // they keep a game in kProbeShare from the window tests, else only on
      // every kProbeEvery-th game, to see whether they come to.
      const bool probe = probed[s] < kProbeFirst || (probed[s] - through[s]) * kProbeShare >= probed[s] ||
                         (g + 1) % kProbeEvery == 0;
      if (probe) {
        if (!BoardsIntact(index, g, at)) {
          block.wrong = "the bit boards of " + name(g) + " do not match their checksum";
          return;
        }
        boards.resize(BoardBytes(size) + kPad);
        std::memcpy(boards.data(), index.boards + at.boards[g], BoardBytes(size));
        ++probed[s];
        if (!GameProbes(plan, size, boards.data(), kept)) continue;
        ++through[s];
      }
      // The window tests give the placements that may match and the
      // windows they may match in; replaying every placement in every
      // window gives the same hits. Where the tests keep most placements
      // and every window of nearly every game, they are left out but on
      // every kProbeEvery-th game, to see whether they come to pay.
      const bool test = tested[s] < kProbeFirst || useful[s] * kProbeShare >= tested[s] ||
                        (g + 1) % kProbeEvery == 0;
      bool all = !test;
      if (test) {
        ++tested[s];
        const Kept& lanes = probe ? kept : every[s];
        const std::size_t count = Windows(index.moves[g]);
        // The groups pay when they spare more tests than they take.
        if (lanes.lanes >= kGroupLanes) {
          if (!GroupsIntact(index, g, at)) {
            block.wrong = "the window groups of " + name(g) + " do not match their checksum";
            return;
          }
          const unsigned char* groups =
              Padded(index.groups, at.groups[g], at.groups[g + 1], index.groups_length, copy_groups);
          if (!GroupTests(plan, size, groups, count, lanes, passed)) {
            ++useful[s];
            continue;
          }
        } else {
          GroupTests(plan, size, nullptr, count, lanes, passed);
        }
        const unsigned char* windows = nullptr;
        if (WindowsLeft(passed)) {
          if (!WindowsIntact(index, g, at)) {
            block.wrong = "the window boards of " + name(g) + " do not match their checksum";
            return;
          }
          windows = Padded(index.windows, at.windows[g], at.windows[g + 1], index.windows_length, copy_windows);
        }
        Candidates(plan, size, windows, count, passed, candidates, pass, seen, found);
        // They pay when they leave out the game, half the rows of offsets
        // to test (a row of a variant is tested whole), or a quarter of
        // the windows.
        std::size_t rows = 0;
        for (std::size_t k = 0; k < candidates.size(); ++k) {
          const Placement& p = plan.placements[static_cast<std::size_t>(candidates[k])];
          const Placement* q = k ? &plan.placements[static_cast<std::size_t>(candidates[k - 1])] : nullptr;
          rows += !q || q->variant != p.variant || q->oy != p.oy;
        }
        if (2 * rows < plan.rows || 4 * static_cast<std::size_t>(std::count(pass.begin(), pass.end(), 0)) >= count) {
          ++useful[s];
        }
        if (candidates.empty()) continue;
      } else {
        pass.clear();
      }
      if (!StreamIntact(index, g, at)) {
        block.wrong = "the change stream of " + name(g) + " does not match its checksum";
        return;
      }
      replay.Run(index.stream + at.stream[g], at.stream[g + 1] - at.stream[g], size, variants, plan,
                 all ? nullptr : &candidates, pass, static_cast<int>(g), block.hits);
    }
  }
};

}  // namespace

std::string FindPattern(const IndexView& index, const Pattern& pattern, Hits& hits, int threads) {
  Offsets at;
  std::string wrong = CheckIndex(index, false, at);
  if (!wrong.empty()) return wrong;
  const std::vector<Variant> variants = MakeVariants(pattern);
  // A whole board without wildcards: only the games its key names.
  bool keyed = pattern.where == Pattern::kBoard && pattern.width == pattern.height;
  for (const unsigned char c : pattern.cells) keyed = keyed && (c == 1 || c == 2 || c == 4);
  std::vector<std::size_t> games;
  if (keyed) {
    wrong = KeyedGames(index, pattern, games);
    if (!wrong.empty()) return wrong;
  } else {
    games.resize(index.games);
    for (std::size_t g = 0; g < index.games; ++g) games[g] = g;
  }
  // Per board size of the games: the placements, and every lane of every
  // probe (the probes on boards of every point), for the games whose bit
  // boards are not looked at. Made before the threads start, read by all.
  std::vector<Plan> plans(kMaxSize + 1);
  std::vector<Kept> every(kMaxSize + 1);
  {
    std::vector<unsigned char> boards;
    for (const std::size_t g : games) {
      const auto s = static_cast<std::size_t>(index.size[g]);
      Plan& plan = plans[s];
      if (plan.built) continue;
      BuildPlan(variants, index.size[g], plan);
      boards.assign(BoardBytes(index.size[g]) + kPad, 0xFF);
      GameProbes(plan, index.size[g], boards.data(), every[s]);
    }
  }
  // The games in blocks taken in turn by the threads, their hits joined in
  // the order of the blocks. A block found wrong stops the blocks after it;
  // those before it go on, so that the first game found wrong is named.
  const std::size_t n = games.size();
  const std::size_t want = std::max(1, threads);
  const std::size_t count = want == 1 ? 1 : std::max<std::size_t>(1, std::min(want * 16, n / kBlockGames));
  std::vector<Block> blocks(count);
  for (std::size_t b = 0; b < count; ++b) {
    blocks[b].from = n * b / count;
    blocks[b].to = n * (b + 1) / count;
  }
  std::atomic<std::size_t> next{0}, first_wrong{count};
  const std::size_t workers = std::min(want, count);
  ShareOut(workers, workers, [&](std::size_t) {
    Searcher searcher;
    for (;;) {
      const std::size_t b = next.fetch_add(1);
      if (b >= count || b > first_wrong.load()) return;
      searcher.Run(index, at, variants, plans, every, games, blocks[b], [&]() { return b > first_wrong.load(); });
      if (!blocks[b].wrong.empty()) {
        std::size_t seen = first_wrong.load();
        while (b < seen && !first_wrong.compare_exchange_weak(seen, b)) {
        }
      }
    }
  });
  for (Block& block : blocks) {
    if (!block.wrong.empty()) return block.wrong;
    for (std::vector<Hits::Row>& rows : block.hits.blocks) hits.blocks.push_back(std::move(rows));
    hits.count += block.hits.count;
  }
  return std::string();
}

}  // namespace search
}  // namespace ishikor
