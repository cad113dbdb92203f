// Where a pattern arises in the games of an index (see search.h): its
// placements on each board size, a filter of each game's placements by the
// game's bit boards, and a replay of the stream with a count of unmet
// demands per placement.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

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

// One offset of one variant along one direction, as the filter reads it:
// by rows (a row offset, the column offsets allowed as bits) or by columns
// (a column offset, the row offsets allowed as bits). On boards that pair
// black and white in one word (search.h) a variant and the same with its
// colours reversed are one probe, the one in bits 0 to 31, the other in 32
// to 63. Its cells, in Plan::cells: its stones as the game's bit boards
// have them, then its stones and its empty cells as the window boards have
// them.
struct Cell {
  std::uint32_t at;  // where its word starts
  int rotate;        // 32 for a white stone in a pair of words: white in bits 0 to 31
  int shift;         // that brings the cell's offset to bit 0
};

struct Probe {
  std::uint64_t mask;
  int variant, high;  // high: the variant of bits 32 to 63, or -1
  int offset;
  bool columns;
  std::size_t first, window;  // its stones in Plan::stones, its cells in Plan::cells
  int stones, empty;
};

struct Plan {
  bool built = false;
  std::vector<Probe> probes;
  std::vector<Cell> stones, cells;
  std::vector<std::uint64_t> ox_mask;        // per variant: allowed column offsets
  std::vector<std::vector<int>> oys;         // per variant: allowed row offsets
  std::vector<std::vector<int>> id;          // per variant: [oy * size + ox] -> placement, -1
  std::vector<Placement> placements;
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
        plan.id[v][static_cast<std::size_t>(oy * size + ox)] = static_cast<int>(plan.placements.size());
        plan.placements.push_back(Placement{static_cast<int>(v), ox, oy});
      }
    }
  }
  // Paired boards: the variants as given carry those reversed along.
  const bool paired = Paired(size) && nv == 16;
  for (std::size_t v = 0; v < (paired ? 8 : nv); ++v) {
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
    for (const int offset : columns ? oxs : plan.oys[v]) {
      Probe probe{paired ? mask | mask << 32 : mask, static_cast<int>(v), paired ? static_cast<int>(v) + 8 : -1,
                  offset, columns, plan.stones.size(), plan.cells.size(),
                  static_cast<int>(var.black.size() + var.white.size()), static_cast<int>(var.empty.size())};
      // Window boards are rows only: the cells of a probe by columns are
      // those of row offset 0, moved to the row offsets that pass.
      auto add = [&](const std::vector<std::pair<int, int>>& list, int colour, bool window) {
        for (const auto& [a, b] : list) {
          const int rotate = colour == 1 && Paired(size) ? 32 : 0;
          if (window) {
            const auto line = static_cast<std::size_t>((columns ? 0 : offset) + b);
            plan.cells.push_back(Cell{static_cast<std::uint32_t>(WindowAt(size, colour, line)), rotate, a});
          } else {
            const auto line = static_cast<std::size_t>(offset + (columns ? a : b));
            plan.stones.push_back(Cell{static_cast<std::uint32_t>(BoardAt(size, columns, colour, line)),
                                       rotate, columns ? b : a});
          }
        }
      };
      for (const bool window : {false, true}) {
        add(var.black, 0, window);
        add(var.white, 1, window);
      }
      add(var.empty, 2, true);
      plan.probes.push_back(probe);
    }
  }
}

inline std::uint64_t Stone(const unsigned char* boards, const Cell& c) {
  std::uint64_t w;
  std::memcpy(&w, boards + c.at, 8);
  return (w >> c.rotate | w << ((64 - c.rotate) & 63)) >> c.shift;
}

// The offsets of `m` that stones allow: an and of their words, shifted; the
// first four at once, then four at a time between looks at the mask (an
// early end is a branch the processor cannot foresee, a few more ands are
// not).
inline std::uint64_t Stones(std::uint64_t m, const Cell* cells, int n, const unsigned char* boards) {
  const int head = std::min(n, 4);
  for (int j = 0; j < head; ++j) m &= Stone(boards, cells[j]);
  for (int k = head; k < n && m; k += 4) {
    const int end = std::min(n, k + 4);
    for (int j = k; j < end; ++j) m &= Stone(boards, cells[j]);
  }
  return m;
}

// The offsets of `m` that empty cells allow.
template <bool kPaired>
inline std::uint64_t Empty(std::uint64_t m, const Cell* cells, int n, const unsigned char* boards) {
  for (int k = 0; k < n && m; k += 4) {
    const int end = std::min(n, k + 4);
    for (int j = k; j < end; ++j) {
      std::uint64_t w;
      if (kPaired) {
        std::uint32_t e;
        std::memcpy(&e, boards + cells[j].at, 4);
        w = static_cast<std::uint64_t>(e) << 32 | e;
      } else {
        std::memcpy(&w, boards + cells[j].at, 8);
      }
      m &= w >> cells[j].shift;
    }
  }
  return m;
}

// The probes of `plan` that the game's bit boards let through, with the
// offsets they allow (appended whatever the mask, counted when not empty:
// whether a probe passes is no branch).
void GameProbes(const Plan& plan, const unsigned char* boards,
                std::vector<std::pair<std::size_t, std::uint64_t>>& out) {
  if (out.size() <= plan.probes.size()) out.resize(plan.probes.size() + 1);
  std::size_t count = 0;
  const Cell* cells = plan.stones.data();
  for (std::size_t p = 0; p < plan.probes.size(); ++p) {
    const Probe& probe = plan.probes[p];
    const std::uint64_t m = Stones(probe.mask, cells + probe.first, probe.stones, boards);
    out[count] = {p, m};
    count += m != 0;
  }
  out[count] = {0, 0};  // the end
}

// The placements the window boards allow of those the game's let through,
// in placement order, and whether each window lets some through (`seen`:
// a mark per placement, all clear before and after).
template <bool kPaired>
void Candidates(const Plan& plan, int size, const unsigned char* windows, std::size_t count,
                const std::vector<std::pair<std::size_t, std::uint64_t>>& probes,
                std::vector<int>& out, std::vector<char>& pass, std::vector<char>& seen) {
  out.clear();
  pass.assign(count, 0);
  if (seen.size() < plan.placements.size()) seen.assign(plan.placements.size(), 0);
  const std::size_t bytes = WindowBytes(size);
  // The row offset oy and its column offsets `mask`, the probe's cells
  // moved down by `down` rows.
  auto test = [&](const Probe& probe, std::uint64_t mask, int oy, std::size_t down) {
    const Cell* stones = plan.cells.data() + probe.window;
    const std::size_t stone_down = 8 * down, empty_down = (kPaired ? 4 : 8) * down;
    for (std::size_t w = 0; w < count; ++w) {
      const unsigned char* boards = windows + w * bytes;
      std::uint64_t m = Stones(mask, stones, probe.stones, boards + stone_down);
      if (!m) continue;
      m = Empty<kPaired>(m, stones + probe.stones, probe.empty, boards + empty_down);
      if (!m) continue;
      pass[w] = 1;
      while (m) {
        int bit = __builtin_ctzll(m);
        m &= m - 1;
        int variant = probe.variant;
        if (bit >= 32 && probe.high >= 0) {
          variant = probe.high;
          bit -= 32;
        }
        const int at = plan.id[static_cast<std::size_t>(variant)][static_cast<std::size_t>(oy * size + bit)];
        if (at >= 0 && !seen[static_cast<std::size_t>(at)]) {
          seen[static_cast<std::size_t>(at)] = 1;
          out.push_back(at);
        }
      }
    }
  };
  for (std::size_t k = 0; probes[k].second; ++k) {
    const auto& [p, mask] = probes[k];
    const Probe& probe = plan.probes[p];
    if (!probe.columns) {
      test(probe, mask, probe.offset, 0);
      continue;
    }
    // By columns: each row offset that passes, with the column offset.
    const std::uint64_t ox = std::uint64_t{1} << probe.offset;
    const bool pair = probe.high >= 0;
    for (std::uint64_t rows = pair ? (mask | mask >> 32) & 0xFFFFFFFFu : mask; rows; rows &= rows - 1) {
      const int oy = __builtin_ctzll(rows);
      const std::uint64_t m = (mask >> oy & 1 ? ox : 0) | (pair && (mask >> (32 + oy) & 1) ? ox << 32 : 0);
      test(probe, m, oy, static_cast<std::size_t>(oy));
    }
  }
  for (const int at : out) seen[static_cast<std::size_t>(at)] = 0;
  std::sort(out.begin(), out.end());
}

// Replays one game for its candidate placements, in the windows that
// `pass` marks; between them the stream is only applied to the board.
// Every cell that asks for something watches its point. When the pattern
// has stones, a placement counts its stones not there; once they all are,
// a change of one of its other cells has it looked at whole. Without
// stones it counts every cell not met.
class Replay {
 public:
  void Run(const std::int32_t* stream, std::size_t n, int size, const std::vector<Variant>& variants,
           const Plan& plan, const std::vector<int>& candidates, const std::vector<char>& pass,
           int game, Hits& hits) {
    size_ = size;
    const auto cells = static_cast<std::size_t>(size * size);
    const std::size_t m = candidates.size();
    const bool tiered = !variants.front().black.empty() || !variants.front().white.empty();
    place_.resize(m);
    for (std::size_t c = 0; c < m; ++c) {
      const Placement& p = plan.placements[static_cast<std::size_t>(candidates[c])];
      place_[c] = Placed{&variants[static_cast<std::size_t>(p.variant)], p.ox, p.oy};
    }
    // Who watches each point: CSR over the points, entries (candidate << 3 |
    // demand); the count of each placement's counted cells not met.
    auto each_cell = [&](auto cell) {
      for (std::size_t c = 0; c < m; ++c) {
        const Variant& v = *place_[c].variant;
        for (int b = 0; b < v.h; ++b) {
          for (int a = 0; a < v.w; ++a) {
            const unsigned char d = v.grid[static_cast<std::size_t>(b * v.w + a)];
            if (d == 7) continue;
            const bool counted = !tiered || d == 2 || d == 4;
            cell(c, static_cast<std::size_t>((place_[c].oy + b) * size + place_[c].ox + a), d, counted);
          }
        }
      }
    };
    // The counted cells of a point come first, from rest_[point] the others,
    // looked at only while a placement they belong to has all its stones
    // (cover_[point] of them).
    start_.assign(cells + 1, 0);
    rest_.assign(cells, 0);
    unmet_.assign(m, 0);
    each_cell([&](std::size_t c, std::size_t point, unsigned char d, bool counted) {
      ++start_[point + 1];
      if (counted) ++rest_[point];
      if (counted && !(d & 1)) ++unmet_[c];
    });
    for (std::size_t k = 0; k < cells; ++k) {
      start_[k + 1] += start_[k];
      rest_[k] += start_[k];
    }
    watch_.resize(start_[cells]);
    fill_.assign(start_.begin(), start_.end() - 1);
    fill_rest_.assign(rest_.begin(), rest_.end());
    each_cell([&](std::size_t c, std::size_t point, unsigned char d, bool counted) {
      std::size_t& at = counted ? fill_[point] : fill_rest_[point];
      watch_[at++] = static_cast<std::uint32_t>(c) << 3 | d;
    });
    cover_.assign(cells, 0);
    // Adds `delta` to the cover of the uncounted cells of placement c.
    auto cover = [&](std::size_t c, int delta) {
      const Variant& v = *place_[c].variant;
      for (int b = 0; b < v.h; ++b) {
        for (int a = 0; a < v.w; ++a) {
          const unsigned char d = v.grid[static_cast<std::size_t>(b * v.w + a)];
          if (d == 7 || d == 2 || d == 4) continue;
          cover_[static_cast<std::size_t>((place_[c].oy + b) * size + place_[c].ox + a)] += delta;
        }
      }
    };
    board_.assign(cells, 0);
    matched_.assign(m, 0);
    stamp_.assign(m, 0);
    touched_.clear();
    moves_.clear();
    hit_place_.clear();
    const std::size_t first_hit = hits.size();
    int move = 0, node = 1, jump = 0;
    // Whether the position being built is in a window replayed.
    auto replayed = [&](int k) {
      const auto w = static_cast<std::size_t>(k / kWindow);
      return w >= pass.size() || pass[w] != 0;
    };
    bool active = replayed(0);
    // A window replayed after one that was not: the counts and the matches
    // of the position before it, from the board.
    auto resume = [&]() {
      std::fill(unmet_.begin(), unmet_.end(), 0);
      std::fill(cover_.begin(), cover_.end(), 0);
      each_cell([&](std::size_t c, std::size_t point, unsigned char d, bool counted) {
        if (counted && !(d >> board_[point] & 1)) ++unmet_[c];
      });
      for (std::size_t c = 0; c < m; ++c) {
        const bool now = unmet_[c] == 0 && (!tiered || Matches(c));
        matched_[c] = now;
        if (tiered && unmet_[c] == 0) cover(c, 1);
      }
    };
    // The placements that arise in the position just completed: of those
    // touched since the one before (at move 0, all of them).
    auto close = [&]() {
      found_.clear();
      if (move == 0) {
        for (std::size_t c = 0; c < m; ++c) {
          if (!stamp_[c]) touched_.push_back(static_cast<int>(c));
          stamp_[c] = 1;
        }
      }
      for (const int c : touched_) {
        const auto k = static_cast<std::size_t>(c);
        stamp_[k] = 0;
        const bool now = unmet_[k] == 0 && (!tiered || Matches(k));
        if (now && !matched_[k]) found_.push_back(c);
        matched_[k] = now;
      }
      touched_.clear();
      std::sort(found_.begin(), found_.end());
      for (const int c : found_) {
        const Placed& p = place_[static_cast<std::size_t>(c)];
        const Variant& v = *p.variant;
        hits.game.push_back(game);
        hits.move.push_back(move);
        hits.node.push_back(node);
        hits.swapped.push_back(v.swapped ? 1 : 0);
        hits.symmetry.push_back(v.symmetry + 1);
        hits.x.push_back(p.ox + ((v.symmetry & kFlipX) ? v.w - 1 : 0) + 1);
        hits.y.push_back(p.oy + ((v.symmetry & kFlipY) ? v.h - 1 : 0) + 1);
        hit_place_.push_back(c);
      }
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
      const std::size_t at = (y - 1) * static_cast<std::size_t>(size) + (x - 1);
      const unsigned old = board_[at];
      if (old == value) continue;
      board_[at] = static_cast<unsigned char>(value);
      if (!active) continue;
      auto touch = [&](std::uint32_t c) {
        if (!stamp_[c]) {
          stamp_[c] = 1;
          touched_.push_back(static_cast<int>(c));
        }
      };
      for (std::size_t w = start_[at]; w < rest_[at]; ++w) {
        const std::uint32_t c = watch_[w] >> 3, d = watch_[w] & 7;
        const int before = d >> old & 1, after = d >> value & 1;
        if (before == after) continue;
        const bool was = unmet_[c] == 0;
        unmet_[c] += before - after;
        if (tiered && was != (unmet_[c] == 0)) cover(c, was ? -1 : 1);
        touch(c);
      }
      if (cover_[at] == 0) continue;
      for (std::size_t w = rest_[at]; w < start_[at + 1]; ++w) {
        const std::uint32_t c = watch_[w] >> 3, d = watch_[w] & 7;
        if ((d >> old & 1) != (d >> value & 1) && unmet_[c] == 0) touch(c);
      }
    }
    if (active) close();
    // The continuation of each hit: the first later move inside its placement.
    for (std::size_t h = first_hit; h < hits.size(); ++h) {
      const Placed& p = place_[static_cast<std::size_t>(hit_place_[h - first_hit])];
      const Variant& v = *p.variant;
      int found = 0;
      for (std::size_t j = static_cast<std::size_t>(hits.move[h]); j < moves_.size(); ++j) {
        const int mx = (moves_[j] & 63) - 1, my = (moves_[j] >> 6 & 63) - 1;
        if (mx >= p.ox && mx < p.ox + v.w && my >= p.oy && my < p.oy + v.h) {
          found = static_cast<int>(j) + 1;
          int a = mx - p.ox, b = my - p.oy;
          if (v.symmetry & kFlipX) a = v.w - 1 - a;
          if (v.symmetry & kFlipY) b = v.h - 1 - b;
          if (v.symmetry & kTranspose) std::swap(a, b);
          hits.next_move.push_back(found);
          hits.next_color.push_back(moves_[j] >> 12 & 3);
          hits.next_x.push_back(mx + 1);
          hits.next_y.push_back(my + 1);
          hits.next_cell_x.push_back(a + 1);
          hits.next_cell_y.push_back(b + 1);
          break;
        }
      }
      if (!found) {
        for (std::vector<int>* col : {&hits.next_move, &hits.next_color, &hits.next_x, &hits.next_y,
                                      &hits.next_cell_x, &hits.next_cell_y}) {
          col->push_back(0);
        }
      }
    }
  }

 private:
  struct Placed {
    const Variant* variant;
    int ox, oy;
  };

  // Whether every cell of placement c is met on the board.
  bool Matches(std::size_t c) const {
    const Placed& p = place_[c];
    const Variant& v = *p.variant;
    for (int b = 0; b < v.h; ++b) {
      const unsigned char* row = board_.data() + static_cast<std::size_t>((p.oy + b) * size_ + p.ox);
      const unsigned char* demand = v.grid.data() + static_cast<std::size_t>(b * v.w);
      for (int a = 0; a < v.w; ++a) {
        if (!(demand[a] >> row[a] & 1)) return false;
      }
    }
    return true;
  }

  int size_ = 0;
  std::vector<Placed> place_;
  std::vector<std::size_t> start_, rest_, fill_, fill_rest_;
  std::vector<std::uint32_t> watch_;
  std::vector<int> unmet_, cover_, touched_, found_, moves_, hit_place_;
  std::vector<unsigned char> board_, matched_, stamp_;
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

}  // namespace

std::string FindPattern(const IndexView& index, const Pattern& pattern, Hits& hits) {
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
  std::vector<Plan> plans(kMaxSize + 1);
  std::vector<std::pair<std::size_t, std::uint64_t>> probes;
  std::vector<int> candidates;
  std::vector<char> pass, seen;  // seen: per placement, while candidates are gathered
  Replay replay;
  for (const std::size_t g : games) {
    const int size = index.size[g];
    Plan& plan = plans[static_cast<std::size_t>(size)];
    if (!plan.built) BuildPlan(variants, size, plan);
    if (plan.placements.empty()) continue;
    const std::string game = std::to_string(g + 1);
    if (!BoardsIntact(index, g, at)) return "the bit boards of game " + game + " do not match their checksum";
    const bool paired = Paired(size);
    GameProbes(plan, index.boards + at.boards[g], probes);
    if (!probes[0].second) continue;
    if (!WindowsIntact(index, g, at)) {
      return "the window boards of game " + game + " do not match their checksum";
    }
    const unsigned char* windows = index.windows + at.windows[g];
    if (paired) {
      Candidates<true>(plan, size, windows, Windows(index.moves[g]), probes, candidates, pass, seen);
    } else {
      Candidates<false>(plan, size, windows, Windows(index.moves[g]), probes, candidates, pass, seen);
    }
    if (candidates.empty()) continue;
    if (!StreamIntact(index, g, at)) {
      return "the change stream of game " + game + " does not match its checksum";
    }
    replay.Run(index.stream + at.stream[g], at.stream[g + 1] - at.stream[g], size, variants, plan,
               candidates, pass, static_cast<int>(g), hits);
  }
  return std::string();
}

}  // namespace search
}  // namespace ishikor
