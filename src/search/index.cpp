// The index of a collection (layout in search.h): built game by game from
// the board engine's changes, checked before a query, and the games that
// are the same up to the symmetries of the board.
#include <algorithm>
#include <utility>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/parallel.h"
#include "search/search.h"

namespace ishikor {
namespace search {

namespace {

// A hash of bytes read as 64-bit words (a tail of fewer bytes padded with
// zeros): in four lanes, a sum of the words and a sum of those sums (so
// that a word changed, or two swapped, changes it), a few additions a word
// that run as fast as memory gives the words; the lanes mixed at the end.
// 31 bits, never R's NA.
std::uint32_t HashBytes(const unsigned char* p, std::size_t bytes, std::uint64_t seed) {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ULL;
  std::uint64_t a[4], b[4];
  for (int k = 0; k < 4; ++k) {
    a[k] = seed + static_cast<std::uint64_t>(k + 1) * 0xC2B2AE3D27D4EB4FULL;
    b[k] = 0;
  }
  const std::size_t words = bytes / 8;
  std::size_t i = 0;
  for (; i + 4 <= words; i += 4) {
    std::uint64_t w[4];
    std::memcpy(w, p + 8 * i, 32);
    for (int k = 0; k < 4; ++k) {
      a[k] += w[k];
      b[k] += a[k];
    }
  }
  for (; i < words; ++i) {
    std::uint64_t w;
    std::memcpy(&w, p + 8 * i, 8);
    a[i % 4] += w;
    b[i % 4] += a[i % 4];
  }
  std::uint64_t tail = 0;
  if (bytes % 8) std::memcpy(&tail, p + 8 * words, bytes % 8);
  std::uint64_t out = (bytes * kMul) ^ tail;
  for (int k = 0; k < 4; ++k) {
    for (const std::uint64_t v : {a[k], b[k]}) {
      out = (out ^ v) * 0xFF51AFD7ED558CCDULL;
      out ^= out >> 32;
    }
  }
  return static_cast<std::uint32_t>(out) & 0x7FFFFFFFu;
}

std::uint32_t HashWords(const std::uint32_t* p, std::size_t n, std::uint32_t seed) {
  return HashBytes(reinterpret_cast<const unsigned char*>(p), 4 * n, seed);
}

int BoardsCheck(const unsigned char* boards, int size) {
  return static_cast<int>(HashBytes(boards, BoardBytes(size),
                                    static_cast<std::uint64_t>(size)));
}

int StreamCheck(const std::int32_t* stream, std::size_t n) {
  return static_cast<int>(HashWords(reinterpret_cast<const std::uint32_t*>(stream), n, 0x5EA4C4u));
}

int WindowsCheck(const unsigned char* windows, int size, int moves) {
  return static_cast<int>(HashBytes(windows, Windows(moves) * WindowBytes(size),
                                    static_cast<std::uint64_t>(size) << 32 ^
                                        static_cast<std::uint32_t>(moves) ^ 0x3D1Eu));
}

int GroupsCheck(const unsigned char* groups, int size, int moves) {
  return static_cast<int>(HashBytes(groups, Groups(moves) * GroupBytes(size),
                                    static_cast<std::uint64_t>(size) << 32 ^
                                        static_cast<std::uint32_t>(moves) ^ 0x6A0Fu));
}

int KeysCheck(const int* key, const int* game, std::size_t n, std::size_t block) {
  const std::uint32_t h = HashWords(reinterpret_cast<const std::uint32_t*>(key), n,
                                    static_cast<std::uint32_t>(block));
  return static_cast<int>(HashWords(reinterpret_cast<const std::uint32_t*>(game), n, h));
}

std::uint64_t Mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// A point (x, y) under symmetry s: transposed when s & 4, then mirrored
// left-right when s & 1 and top-bottom when s & 2, about `last` (the last
// line counted from 0, or one past it counted from 1).
template <typename T>
void Turn(int s, T last, T& x, T& y) {
  if (s & 4) std::swap(x, y);
  if (s & 1) x = last - x;
  if (s & 2) y = last - y;
}

// The Zobrist numbers of a board size: two per point (black, white), points
// row-major; laid out for BoardHashes: for each point and colour, the
// numbers of the point it goes to under each of the eight symmetries
// (Turn()), side by side.
const std::vector<std::uint64_t>& Zobrist(int size, std::vector<std::uint64_t>& table) {
  if (table.empty()) {
    const std::size_t n = static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
    std::vector<std::uint64_t> plain(2 * n);
    for (std::size_t k = 0; k < 2 * n; ++k) {
      plain[k] = Mix(static_cast<std::uint64_t>(size) << 40 ^ (k + 1) * 0x9E3779B97F4A7C15ULL);
    }
    table.resize(16 * n);
    const int last = size - 1;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        for (int s = 0; s < 8; ++s) {
          int a = x, b = y;
          Turn(s, last, a, b);
          const std::size_t to = 2 * static_cast<std::size_t>(b * size + a);
          const std::size_t from = 2 * static_cast<std::size_t>(y * size + x);
          table[8 * from + static_cast<std::size_t>(s)] = plain[to];
          table[8 * (from + 1) + static_cast<std::size_t>(s)] = plain[to + 1];
        }
      }
    }
  }
  return table;
}

// The eight hashes of a board as its stones change: xored in and out under
// each symmetry, eight numbers side by side a change (see Zobrist()).
struct BoardHashes {
  std::uint64_t h[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  void Flip(const std::uint64_t* zobrist, int size, int x, int y, int value) {
    const std::uint64_t* z =
        zobrist + 8 * (2 * static_cast<std::size_t>(y * size + x) + static_cast<std::size_t>(value - 1));
    for (int s = 0; s < 8; ++s) h[s] ^= z[s];
  }
  std::uint32_t Key(int size) const {
    std::uint64_t least = h[0];
    for (int s = 1; s < 8; ++s) least = std::min(least, h[s]);
    std::uint32_t key =
        static_cast<std::uint32_t>(Mix(least ^ static_cast<std::uint64_t>(size) * 0xD6E8FEB86659FD93ULL) >> 32);
    return key == 0x80000000u ? key + 1 : key;  // never R's NA
  }
};

}  // namespace

std::uint32_t BoardKey(const unsigned char* cells, int size) {
  std::vector<std::uint64_t> table;
  Zobrist(size, table);
  BoardHashes hashes;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const int v = cells[static_cast<std::size_t>(y * size + x)];
      if (v == 1 || v == 2) hashes.Flip(table.data(), size, x, y, v);
    }
  }
  return hashes.Key(size);
}

void AddStream(const std::vector<Transition>& changes, Built& out) {
  const std::size_t start = out.stream.size();
  int previous_node = 0;
  int moves = 0;
  for (const Transition& t : changes) {
    const int value = t.value > 0 ? t.value : 0;
    std::uint32_t entry = t.x | t.y << 6 | static_cast<std::uint32_t>(value) << 12;
    if (t.ismove) {
      ++moves;
      int step = t.nodeid - previous_node;
      previous_node = t.nodeid;
      if (step < 0) step = 0;
      while (step > 0xFFFF) {
        out.stream.push_back(static_cast<std::int32_t>(3u << 12 | 0xFFFFu << 15));
        step -= 0xFFFF;
      }
      entry |= 1u << 14 | static_cast<std::uint32_t>(step) << 15;
    }
    out.stream.push_back(static_cast<std::int32_t>(entry));
  }
  out.count.push_back(static_cast<int>(out.stream.size() - start));
  out.moves.push_back(moves);
}

namespace {

// What one game's derivation works in, kept from game to game.
struct Scratch {
  std::vector<std::uint64_t> ever, board, window, windows;
};

// The parts of game `game` (of `size` lines) made from its stream: its bit
// boards, window boards and window groups at `boards`, `windowed` and
// `groups`, the key of each of its positions beside the game at `pairs`,
// and its checksums.
void DeriveGame(const std::int32_t* stream, std::size_t entries, int size, std::uint32_t game,
                const std::uint64_t* zobrist, unsigned char* boards, unsigned char* windowed,
                unsigned char* groups, std::uint64_t* pairs, int checks[4], Scratch& s) {
  const auto n = static_cast<std::size_t>(size);
  // Rows of black, rows of white, columns of black, columns of white.
  std::vector<std::uint64_t>& ever = s.ever;
  ever.assign(4 * n, 0);
  // The board (rows of black, rows of white), and the current window's
  // points in some state: rows of black, white, empty.
  std::vector<std::uint64_t>& board = s.board;
  std::vector<std::uint64_t>& window = s.window;
  std::vector<std::uint64_t>& windows = s.windows;
  board.assign(2 * n, 0);
  window.assign(3 * n, 0);
  windows.clear();
  const std::uint64_t full = size == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << size) - 1;
  BoardHashes hashes;
  bool fresh = true;  // the window starts with the position being built
  std::size_t keys = 0;
  // The position being built is complete: its key, and a window that
  // starts with it takes the board.
  auto close = [&]() {
    pairs[keys++] = static_cast<std::uint64_t>(hashes.Key(size)) << 32 | game;
    if (!fresh) return;
    fresh = false;
    std::fill(window.begin(), window.end(), 0);
    for (std::size_t y = 0; y < n; ++y) {
      window[y] = board[y];
      window[n + y] = board[n + y];
      window[2 * n + y] = full & ~(board[y] | board[n + y]);
    }
  };
  int moves = 0;
  for (std::size_t i = 0; i < entries; ++i) {
    const auto e = static_cast<std::uint32_t>(stream[i]);
    const int value = static_cast<int>(e >> 12 & 3);
    if (e >> 14 & 1) {
      close();
      ++moves;
      if (moves % kWindow == 0) {
        windows.insert(windows.end(), window.begin(), window.end());
        fresh = true;
      }
    }
    const std::size_t px = e & 63, py = e >> 6 & 63;
    // Value 3 carries node steps only.
    if (value == 3 || px < 1 || px > n || py < 1 || py > n) continue;
    const std::size_t x = px - 1, y = py - 1;
    const std::uint64_t bit = std::uint64_t{1} << x;
    const int old = (board[y] & bit) ? 1 : (board[n + y] & bit) ? 2 : 0;
    if (old == value) continue;
    if (old) {
      board[static_cast<std::size_t>(old - 1) * n + y] &= ~bit;
      hashes.Flip(zobrist, size, static_cast<int>(x), static_cast<int>(y), old);
    }
    if (value) {
      board[static_cast<std::size_t>(value - 1) * n + y] |= bit;
      hashes.Flip(zobrist, size, static_cast<int>(x), static_cast<int>(y), value);
      const std::size_t c = static_cast<std::size_t>(value - 1);
      ever[c * n + y] |= bit;
      ever[(2 + c) * n + x] |= std::uint64_t{1} << y;
    }
    if (!fresh) {
      const std::size_t c = value ? static_cast<std::size_t>(value - 1) : 2;
      window[c * n + y] |= bit;
    }
  }
  close();
  windows.insert(windows.end(), window.begin(), window.end());
  // The words in the layout of search.h.
  auto put = [](unsigned char* p, std::uint64_t w, std::size_t bytes) {
    if (bytes == 4) {
      const auto v = static_cast<std::uint32_t>(w);
      std::memcpy(p, &v, 4);
    } else {
      std::memcpy(p, &w, 8);
    }
  };
  const bool paired = Paired(size);
  const std::size_t count = windows.size() / (3 * n), bytes = WindowBytes(size);
  std::memset(groups, 0, (count + kGroup - 1) / kGroup * GroupBytes(size));
  for (std::size_t line = 0; line < n; ++line) {
    for (std::size_t c = 0; c < 2; ++c) {
      const std::uint64_t black = ever[2 * c * n + line], white = ever[(2 * c + 1) * n + line];
      if (paired) {
        put(boards + BoardAt(size, c, 0, line), black | white << 32, 8);
      } else {
        put(boards + BoardAt(size, c, 0, line), black, 8);
        put(boards + BoardAt(size, c, 1, line), white, 8);
      }
    }
    for (std::size_t w = 0; w * 3 * n < windows.size(); ++w) {
      const std::uint64_t* v = windows.data() + w * 3 * n + line;
      unsigned char* base = windowed + w * WindowBytes(size);
      if (paired) {
        put(base + WindowAt(size, 0, line), v[0] | v[n] << 32, 8);
        put(base + WindowAt(size, 2, line), v[2 * n], 4);
      } else {
        for (int colour = 0; colour < 3; ++colour) {
          put(base + WindowAt(size, colour, line), v[static_cast<std::size_t>(colour) * n], 8);
        }
      }
    }
  }
  // Each group the OR of its windows.
  for (std::size_t w = 0; w < count; ++w) {
    const unsigned char* window_at = windowed + w * bytes;
    unsigned char* group_at = groups + w / kGroup * GroupBytes(size);
    auto merge = [](unsigned char* p, std::uint64_t v) {
      std::uint64_t a;
      std::memcpy(&a, p, 8);
      a |= v;
      std::memcpy(p, &a, 8);
    };
    for (std::size_t line = 0; line < n; ++line) {
      // Paired: the pair of black and white, then the empty word.
      for (int colour = 0; colour < 3; colour += paired ? 2 : 1) {
        std::uint64_t v = 0;
        if (paired && colour == 2) {
          std::uint32_t e;
          std::memcpy(&e, window_at + WindowAt(size, 2, line), 4);
          v = static_cast<std::uint64_t>(e) << 32 | e;
        } else {
          std::memcpy(&v, window_at + WindowAt(size, colour, line), 8);
        }
        merge(group_at + GroupAt(size, colour, line), v);
      }
    }
  }
  checks[0] = BoardsCheck(boards, size);
  checks[1] = StreamCheck(stream, entries);
  checks[2] = WindowsCheck(windowed, size, moves);
  checks[3] = GroupsCheck(groups, size, moves);
}

// Games a task of the derivation takes.
constexpr std::size_t kDeriveGames = 64;

}  // namespace

std::string DeriveLayout(const IndexView& in, Offsets& at) {
  const std::string wrong = GameLayout(in, at);
  if (!wrong.empty()) return wrong;
  for (std::size_t g = 0; g < in.games; ++g) {
    int moves = 0;
    for (std::size_t i = at.stream[g]; i < at.stream[g + 1]; ++i) moves += in.stream[i] >> 14 & 1;
    if (moves != in.moves[g]) {
      return "the move count of game " + std::to_string(g + 1) + " does not match its stream";
    }
  }
  if (in.games > 0xFFFFFFFFu) return "it has too many games";
  return std::string();
}

void DeriveIndex(const IndexView& in, const Offsets& at, const Derived& out, int threads) {
  std::vector<std::uint64_t> zobrist[kMaxSize + 1];
  for (std::size_t g = 0; g < in.games; ++g) Zobrist(in.size[g], zobrist[in.size[g]]);
  const std::size_t tasks = (in.games + kDeriveGames - 1) / kDeriveGames;
  ShareOut(tasks, static_cast<std::size_t>(std::max(1, threads)), [&](std::size_t t) {
    Scratch scratch;
    const std::size_t lo = t * kDeriveGames, hi = std::min(in.games, lo + kDeriveGames);
    for (std::size_t g = lo; g < hi; ++g) {
      int checks[4];
      const int size = in.size[g];
      DeriveGame(in.stream + at.stream[g], at.stream[g + 1] - at.stream[g], size,
                 static_cast<std::uint32_t>(g), zobrist[size].data(), out.boards + at.boards[g],
                 out.windows + at.windows[g], out.groups + at.groups[g], out.pairs + at.keys[g],
                 checks, scratch);
      out.check_boards[g] = checks[0];
      out.check_stream[g] = checks[1];
      out.check_windows[g] = checks[2];
      out.check_groups[g] = checks[3];
    }
  });
}

std::size_t SortPairs(std::uint64_t* pairs, std::size_t n, int threads) {
  // Stable by key: first by its top byte, the pairs cut in slices counted
  // and moved on threads (the places of each slice's pairs of a byte
  // following those of the slices before it), then each run of a top byte
  // by the key's other bytes, least significant first, each pass a stable
  // counting sort (a pass over a byte the run's pairs all share left out).
  // The pairs of a key come in order of their games already in the keys R
  // gives (those of a fresh index, and the sorted keys of indexes joined in
  // order), so the keys are sorted first; only when the pairs are not in
  // order then are they sorted again by games and keys.
  // (Threads only for many pairs: starting them costs more than a few.)
  const std::size_t limit = n < 65536 ? 1 : static_cast<std::size_t>(std::max(1, threads));
  LargeBuffer<std::uint64_t> spare(n);
  const std::size_t slices = std::max<std::size_t>(1, std::min<std::size_t>(4 * limit, n / 16384));
  std::vector<std::size_t> count(slices * 256, 0);
  auto slice = [&](std::size_t s, std::size_t& lo, std::size_t& hi) {
    lo = s * n / slices;
    hi = (s + 1) * n / slices;
  };
  ShareOut(slices, limit, [&](std::size_t s) {
    std::size_t lo, hi;
    slice(s, lo, hi);
    std::size_t* c = count.data() + s * 256;
    for (std::size_t i = lo; i < hi; ++i) ++c[pairs[i] >> 56];
  });
  std::vector<std::size_t> run(257, 0);
  std::size_t at = 0;
  for (std::size_t b = 0; b < 256; ++b) {
    run[b] = at;
    for (std::size_t s = 0; s < slices; ++s) {
      const std::size_t k = count[s * 256 + b];
      count[s * 256 + b] = at;
      at += k;
    }
  }
  run[256] = n;
  ShareOut(slices, limit, [&](std::size_t s) {
    std::size_t lo, hi;
    slice(s, lo, hi);
    std::size_t* c = count.data() + s * 256;
    for (std::size_t i = lo; i < hi; ++i) spare[c[pairs[i] >> 56]++] = pairs[i];
  });
  ShareOut(256, limit, [&](std::size_t b) {
    const std::size_t lo = run[b], m = run[b + 1] - lo;
    if (!m) return;
    std::uint64_t* from = spare.data() + lo;
    std::uint64_t* to = pairs + lo;
    std::size_t c[3][256] = {};
    for (std::size_t i = 0; i < m; ++i) {
      const std::uint64_t w = from[i];
      for (int d = 0; d < 3; ++d) ++c[d][w >> (32 + 8 * d) & 255];
    }
    for (int d = 0; d < 3; ++d) {
      std::size_t* cd = c[d];
      if (std::find(cd, cd + 256, m) != cd + 256) continue;
      std::size_t place = 0;
      for (int v = 0; v < 256; ++v) {
        const std::size_t k = cd[v];
        cd[v] = place;
        place += k;
      }
      const int shift = 32 + 8 * d;
      for (std::size_t i = 0; i < m; ++i) to[cd[from[i] >> shift & 255]++] = from[i];
      std::swap(from, to);
    }
    if (from != pairs + lo) std::memcpy(pairs + lo, from, m * sizeof(std::uint64_t));
  });
  if (!std::is_sorted(pairs, pairs + n)) std::sort(pairs, pairs + n);
  return static_cast<std::size_t>(std::unique(pairs, pairs + n) - pairs);
}

void MergeKeys(const std::vector<KeyRun>& runs, int* key, int* game, int threads) {
  std::size_t n = 0;
  for (const KeyRun& r : runs) n += r.n;
  // The output cut by the keys' values (keys are hashes, spread evenly) into
  // slices merged apart, small enough that a slice's merges stay in the
  // cache: slice p holds the keys from p * 2^32 / slices up to the next
  // slice's, and begins in each run where the first of them is.
  const std::size_t limit = n < 65536 ? 1 : static_cast<std::size_t>(std::max(1, threads));
  const std::size_t slices = std::min<std::size_t>(4096, std::max(4 * limit, n / 32768 + 1));
  const std::size_t m = runs.size();
  std::vector<std::size_t> cut((slices + 1) * m), out(slices + 1, 0);
  for (std::size_t r = 0; r < m; ++r) {
    const int* k = runs[r].key;
    for (std::size_t p = 0; p <= slices; ++p) {
      const std::uint64_t bound = (static_cast<std::uint64_t>(p) << 32) / slices;
      cut[p * m + r] = p == slices ? runs[r].n
                                   : static_cast<std::size_t>(
                                         std::partition_point(k, k + runs[r].n, [bound](int v) {
                                           return static_cast<std::uint32_t>(v) < bound;
                                         }) - k);
    }
  }
  for (std::size_t p = 0; p <= slices; ++p) {
    for (std::size_t r = 0; r < m; ++r) out[p] += cut[p * m + r];
  }
  auto pair = [&](std::size_t r, std::size_t i) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(runs[r].key[i])) << 32 |
           static_cast<std::uint32_t>(runs[r].first + static_cast<std::uint32_t>(runs[r].game[i]));
  };
  ShareOut(slices, limit, [&](std::size_t p) {
    // The slice's pairs of each run side by side, then neighbouring runs
    // merged two by two (without branches on which side goes) until one is
    // left, the last merge written out as keys and games.
    const std::size_t size = out[p + 1] - out[p];
    if (!size) return;
    LargeBuffer<std::uint64_t> one(size), other(size);
    std::vector<std::size_t> edge{0};
    for (std::size_t r = 0; r < m; ++r) {
      const std::size_t lo = cut[p * m + r], hi = cut[(p + 1) * m + r];
      if (lo == hi) continue;
      std::uint64_t* to = one.data() + edge.back();
      for (std::size_t i = lo; i < hi; ++i) *to++ = pair(r, i);
      edge.push_back(edge.back() + hi - lo);
    }
    std::uint64_t* from = one.data();
    std::uint64_t* into = other.data();
    int* key_at = key + out[p];
    int* game_at = game + out[p];
    auto merge = [](const std::uint64_t* x, const std::uint64_t* x_end, const std::uint64_t* y,
                    const std::uint64_t* y_end, auto&& put) {
      std::size_t k = 0;
      while (x < x_end && y < y_end) {
        const bool second = *y < *x;
        put(k++, second ? *y : *x);
        y += second;
        x += !second;
      }
      while (x < x_end) put(k++, *x++);
      while (y < y_end) put(k++, *y++);
    };
    auto write = [&](std::size_t k, std::uint64_t v) {
      key_at[k] = static_cast<int>(static_cast<std::uint32_t>(v >> 32));
      game_at[k] = static_cast<int>(static_cast<std::uint32_t>(v));
    };
    while (edge.size() > 3) {
      std::vector<std::size_t> next{0};
      for (std::size_t j = 0; j + 1 < edge.size(); j += 2) {
        const std::size_t lo = edge[j], mid = edge[j + 1];
        const std::size_t hi = j + 2 < edge.size() ? edge[j + 2] : mid;
        std::uint64_t* to = into + lo;
        merge(from + lo, from + mid, from + mid, from + hi,
              [to](std::size_t k, std::uint64_t v) { to[k] = v; });
        next.push_back(hi);
      }
      edge.swap(next);
      std::swap(from, into);
    }
    const std::size_t mid = edge[1], hi = edge.size() > 2 ? edge[2] : mid;
    merge(from, from + mid, from + mid, from + hi, write);
  });
}

void KeyChecks(const int* key, const int* game, std::size_t n, std::vector<int>& check, int threads) {
  check.assign((n + kLookupBlock - 1) / kLookupBlock, 0);
  const std::size_t per = 64;  // blocks a task
  ShareOut((check.size() + per - 1) / per, n < 65536 ? 1 : static_cast<std::size_t>(std::max(1, threads)),
           [&](std::size_t t) {
             for (std::size_t b = t * per; b < std::min(check.size(), (t + 1) * per); ++b) {
               const std::size_t lo = b * kLookupBlock, hi = std::min(n, lo + kLookupBlock);
               check[b] = KeysCheck(key + lo, game + lo, hi - lo, b);
             }
           });
}

int IndexChecksum(const IndexView& index) {
  auto chain = [](const int* v, std::size_t n, std::uint32_t seed) {
    return HashWords(reinterpret_cast<const std::uint32_t*>(v), n, seed);
  };
  std::uint32_t h = static_cast<std::uint32_t>(kFormat);
  h = chain(index.check_boards, index.games, h);
  h = chain(index.check_stream, index.games, h);
  h = chain(index.check_windows, index.games, h);
  h = chain(index.check_groups, index.games, h);
  return static_cast<int>(chain(index.check_keys, index.key_blocks, h));
}

std::string GameLayout(const IndexView& index, Offsets& at) {
  at.stream.assign(index.games + 1, 0);
  at.boards.assign(index.games + 1, 0);
  at.windows.assign(index.games + 1, 0);
  at.groups.assign(index.games + 1, 0);
  at.keys.assign(index.games + 1, 0);
  // The game's number is written only into a message (a query checks the
  // layout of every game each time).
  auto game = [](std::size_t g) { return std::to_string(g + 1); };
  for (std::size_t g = 0; g < index.games; ++g) {
    const int size = index.size[g];
    if (size < 1 || size > kMaxSize) return "the size of game " + game(g) + " is not a board size";
    if (index.count[g] < 0) return "the stream length of game " + game(g) + " is negative";
    if (index.moves[g] < 0) return "the move count of game " + game(g) + " is negative";
    at.stream[g + 1] = at.stream[g] + static_cast<std::size_t>(index.count[g]);
    at.boards[g + 1] = at.boards[g] + BoardBytes(size);
    at.windows[g + 1] = at.windows[g] + Windows(index.moves[g]) * WindowBytes(size);
    at.groups[g + 1] = at.groups[g] + Groups(index.moves[g]) * GroupBytes(size);
    at.keys[g + 1] = at.keys[g] + static_cast<std::size_t>(index.moves[g]) + 1;
  }
  if (at.stream[index.games] != index.stream_length) {
    return "its change stream does not have the length its games give";
  }
  return std::string();
}

std::string CheckIndex(const IndexView& index, bool all, Offsets& at) {
  const std::string wrong = GameLayout(index, at);
  if (!wrong.empty()) return wrong;
  if (at.boards[index.games] != index.boards_length) {
    return "its bit boards do not have the length its games give";
  }
  if (at.windows[index.games] != index.windows_length) {
    return "its window boards do not have the length its games give";
  }
  if (at.groups[index.games] != index.groups_length) {
    return "its window groups do not have the length its games give";
  }
  if (index.key_blocks != (index.keys + kLookupBlock - 1) / kLookupBlock) {
    return "its position keys do not have the checksums their length gives";
  }
  if (IndexChecksum(index) != index.checksum) {
    return "its checksum does not match the checksums of its games";
  }
  if (!all) return std::string();
  for (std::size_t g = 0; g < index.games; ++g) {
    auto game = [g] { return std::to_string(g + 1); };
    if (!BoardsIntact(index, g, at)) return "the bit boards of game " + game() + " do not match their checksum";
    if (!WindowsIntact(index, g, at)) {
      return "the window boards of game " + game() + " do not match their checksum";
    }
    if (!GroupsIntact(index, g, at)) {
      return "the window groups of game " + game() + " do not match their checksum";
    }
    if (!StreamIntact(index, g, at)) {
      return "the change stream of game " + game() + " does not match its checksum";
    }
  }
  for (std::size_t b = 0; b < index.key_blocks; ++b) {
    if (!KeysIntact(index, b)) return "its position keys do not match their checksums";
  }
  return std::string();
}

bool BoardsIntact(const IndexView& index, std::size_t g, const Offsets& at) {
  return BoardsCheck(index.boards + at.boards[g], index.size[g]) == index.check_boards[g];
}

bool WindowsIntact(const IndexView& index, std::size_t g, const Offsets& at) {
  return WindowsCheck(index.windows + at.windows[g], index.size[g], index.moves[g]) ==
         index.check_windows[g];
}

bool GroupsIntact(const IndexView& index, std::size_t g, const Offsets& at) {
  return GroupsCheck(index.groups + at.groups[g], index.size[g], index.moves[g]) == index.check_groups[g];
}

bool StreamIntact(const IndexView& index, std::size_t g, const Offsets& at) {
  return StreamCheck(index.stream + at.stream[g], at.stream[g + 1] - at.stream[g]) ==
         index.check_stream[g];
}

bool KeysIntact(const IndexView& index, std::size_t b) {
  const std::size_t lo = b * kLookupBlock, hi = std::min(index.keys, lo + kLookupBlock);
  return KeysCheck(index.key + lo, index.key_game + lo, hi - lo, b) == index.check_keys[b];
}

std::string DuplicateGames(const IndexView& index, std::vector<int>& group) {
  Offsets at;
  const std::string wrong = CheckIndex(index, true, at);
  if (!wrong.empty()) return wrong;
  const std::vector<std::size_t>& first = at.stream;
  group.assign(index.games, 0);
  // The board changes of a game (node steps left out) under symmetry s
  // (Turn()).
  auto changes = [&](std::size_t g, int s, std::vector<std::uint32_t>& out) {
    out.clear();
    const std::uint32_t n = static_cast<std::uint32_t>(index.size[g]) + 1;
    for (std::size_t i = first[g]; i < first[g + 1]; ++i) {
      const auto e = static_cast<std::uint32_t>(index.stream[i]);
      const std::uint32_t value = e >> 12 & 3;
      if (value == 3) continue;
      std::uint32_t x = e & 63, y = e >> 6 & 63;
      if (x > 0) Turn(s, n, x, y);
      out.push_back(x | y << 6 | (e & 0x7000u));
    }
  };
  // Each game's smallest hash over the symmetries, and the symmetry that
  // gives it: one pass over its stream feeds the eight hashes at once, each
  // change moved by a table of the points of its board size under the
  // eight symmetries (a pass stays a pass).
  struct Key {
    std::uint64_t hash;
    int size, length, symmetry;
    std::size_t game;
  };
  std::vector<Key> keys;
  std::vector<std::uint32_t> moved;
  int moved_size = -1;
  for (std::size_t g = 0; g < index.games; ++g) {
    bool any_move = false;
    for (std::size_t i = first[g]; i < first[g + 1] && !any_move; ++i) {
      any_move = (index.stream[i] >> 14 & 1) != 0;
    }
    if (!any_move) continue;
    if (index.size[g] != moved_size) {
      moved_size = index.size[g];
      const std::uint32_t n = static_cast<std::uint32_t>(moved_size) + 1;
      moved.assign(64 * 64 * 8, 0);
      for (std::uint32_t y0 = 1; y0 < n && y0 < 64; ++y0) {
        for (std::uint32_t x0 = 1; x0 < n && x0 < 64; ++x0) {
          for (int s = 0; s < 8; ++s) {
            std::uint32_t x = x0, y = y0;
            Turn(s, n, x, y);
            moved[(y0 << 6 | x0) * 8 + static_cast<std::uint32_t>(s)] = x | y << 6;
          }
        }
      }
    }
    std::uint64_t h[8];
    for (int s = 0; s < 8; ++s) h[s] = 0x9E3779B97F4A7C15ULL;
    int length = 0;
    for (std::size_t i = first[g]; i < first[g + 1]; ++i) {
      const auto e = static_cast<std::uint32_t>(index.stream[i]);
      if ((e >> 12 & 3) == 3) continue;
      ++length;
      const std::uint32_t* to = moved.data() + (e & 0xFFFu) * 8;
      const std::uint32_t rest = e & 0x7000u;
      for (int s = 0; s < 8; ++s) h[s] = (h[s] ^ (to[s] | rest)) * 0x100000001B3ULL;
    }
    Key best{Mix(h[0]), index.size[g], length, 0, g};
    for (int s = 1; s < 8; ++s) {
      const std::uint64_t k = Mix(h[s]);
      if (k < best.hash) {
        best.hash = k;
        best.symmetry = s;
      }
    }
    keys.push_back(best);
  }
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    if (a.hash != b.hash) return a.hash < b.hash;
    if (a.size != b.size) return a.size < b.size;
    return a.length < b.length;
  });
  // Within a run of equal keys, games are compared for real against the
  // run's first unmatched game, so that a collision of hashes joins nothing.
  std::vector<int> label(index.games, -1);
  int groups = 0;
  std::vector<std::uint32_t> a, b;
  for (std::size_t lo = 0; lo < keys.size();) {
    std::size_t hi = lo + 1;
    while (hi < keys.size() && keys[hi].hash == keys[lo].hash && keys[hi].size == keys[lo].size &&
           keys[hi].length == keys[lo].length) {
      ++hi;
    }
    std::vector<bool> done(hi - lo, false);
    for (std::size_t i = lo; i < hi; ++i) {
      if (done[i - lo]) continue;
      changes(keys[i].game, keys[i].symmetry, a);
      std::vector<std::size_t> same{keys[i].game};
      for (std::size_t j = i + 1; j < hi; ++j) {
        if (done[j - lo]) continue;
        changes(keys[j].game, keys[j].symmetry, b);
        if (a == b) {
          same.push_back(keys[j].game);
          done[j - lo] = true;
        }
      }
      if (same.size() > 1) {
        for (const std::size_t g : same) label[g] = groups;
        ++groups;
      }
    }
    lo = hi;
  }
  // Groups numbered in order of their first game.
  std::vector<int> renumber(static_cast<std::size_t>(groups), 0);
  int next = 0;
  for (std::size_t g = 0; g < index.games; ++g) {
    if (label[g] < 0) continue;
    int& r = renumber[static_cast<std::size_t>(label[g])];
    if (r == 0) r = ++next;
    group[g] = r;
  }
  return std::string();
}

}  // namespace search
}  // namespace ishikor
