// The index of a collection (layout in search.h): built game by game from
// the board engine's changes, checked before a query, and the games that
// are the same up to the symmetries of the board.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "search/search.h"

namespace ishikor {
namespace search {

namespace {

// A hash of bytes read as 64-bit words (a tail of fewer bytes padded with
// zeros) in eight lanes, so that the multiplications of neighbouring words
// overlap; 31 bits, never R's NA.
std::uint32_t HashBytes(const unsigned char* p, std::size_t bytes, std::uint64_t seed) {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ULL;
  std::uint64_t h[8];
  for (int k = 0; k < 8; ++k) h[k] = seed + static_cast<std::uint64_t>(k) * 0xC2B2AE3D27D4EB4FULL;
  const std::size_t words = bytes / 8;
  std::size_t i = 0;
  for (; i + 8 <= words; i += 8) {
    for (int k = 0; k < 8; ++k) {
      std::uint64_t w;
      std::memcpy(&w, p + 8 * (i + static_cast<std::size_t>(k)), 8);
      h[k] = (h[k] ^ w) * kMul;
      h[k] ^= h[k] >> 29;
    }
  }
  for (; i < words; ++i) {
    std::uint64_t w;
    std::memcpy(&w, p + 8 * i, 8);
    h[i % 8] = ((h[i % 8] ^ w) * kMul) ^ (h[i % 8] >> 29);
  }
  std::uint64_t tail = 0;
  std::memcpy(&tail, p + 8 * words, bytes % 8);
  std::uint64_t out = (bytes * kMul) ^ tail;
  for (int k = 0; k < 8; ++k) {
    out = (out ^ h[k]) * 0xFF51AFD7ED558CCDULL;
    out ^= out >> 32;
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

}  // namespace

void AddGame(const std::vector<Transition>& changes, int size, Built& out) {
  const std::size_t start = out.stream.size();
  const auto n = static_cast<std::size_t>(size);
  // Rows of black, rows of white, columns of black, columns of white.
  std::vector<std::uint64_t> ever(4 * n, 0);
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
    if (t.x > 0 && value > 0) {
      const std::size_t c = static_cast<std::size_t>(value - 1);
      ever[c * n + (t.y - 1)] |= std::uint64_t{1} << (t.x - 1);
      ever[(2 + c) * n + (t.x - 1)] |= std::uint64_t{1} << (t.y - 1);
    }
  }
  const std::size_t at = out.boards.size();
  const std::size_t word = size <= 32 ? 4 : 8;
  out.boards.resize(at + BoardBytes(size));
  for (std::size_t k = 0; k < ever.size(); ++k) {
    if (word == 4) {
      const auto w = static_cast<std::uint32_t>(ever[k]);
      std::memcpy(out.boards.data() + at + 4 * k, &w, 4);
    } else {
      std::memcpy(out.boards.data() + at + 8 * k, &ever[k], 8);
    }
  }
  out.count.push_back(static_cast<int>(out.stream.size() - start));
  out.moves.push_back(moves);
  out.check_boards.push_back(BoardsCheck(out.boards.data() + at, size));
  out.check_stream.push_back(StreamCheck(out.stream.data() + start, out.stream.size() - start));
}

int IndexChecksum(const int* check_boards, const int* check_stream, std::size_t games) {
  std::vector<std::uint32_t> all(2 * games);
  for (std::size_t g = 0; g < games; ++g) {
    all[2 * g] = static_cast<std::uint32_t>(check_boards[g]);
    all[2 * g + 1] = static_cast<std::uint32_t>(check_stream[g]);
  }
  return static_cast<int>(HashWords(all.data(), all.size(), static_cast<std::uint32_t>(kFormat)));
}

std::string CheckIndex(const IndexView& index, bool streams, std::vector<std::size_t>& first) {
  first.assign(index.games + 1, 0);
  std::size_t bytes = 0;
  for (std::size_t g = 0; g < index.games; ++g) {
    const int size = index.size[g];
    if (size < 1 || size > kMaxSize) {
      return "the size of game " + std::to_string(g + 1) + " is not a board size";
    }
    if (index.count[g] < 0) return "the stream length of game " + std::to_string(g + 1) + " is negative";
    first[g + 1] = first[g] + static_cast<std::size_t>(index.count[g]);
    bytes += BoardBytes(size);
  }
  if (first[index.games] != index.stream_length) {
    return "its change stream does not have the length its games give";
  }
  if (bytes != index.boards_length) return "its bit boards do not have the length its games give";
  if (IndexChecksum(index.check_boards, index.check_stream, index.games) != index.checksum) {
    return "its checksum does not match the checksums of its games";
  }
  std::size_t at = 0;
  for (std::size_t g = 0; g < index.games; ++g) {
    if (BoardsCheck(index.boards + at, index.size[g]) != index.check_boards[g]) {
      return "the bit boards of game " + std::to_string(g + 1) + " do not match their checksum";
    }
    at += BoardBytes(index.size[g]);
    if (streams && !StreamIntact(index, g, first)) {
      return "the change stream of game " + std::to_string(g + 1) + " does not match its checksum";
    }
  }
  return std::string();
}

bool StreamIntact(const IndexView& index, std::size_t g, const std::vector<std::size_t>& first) {
  return StreamCheck(index.stream + first[g], first[g + 1] - first[g]) == index.check_stream[g];
}

std::string DuplicateGames(const IndexView& index, std::vector<int>& group) {
  std::vector<std::size_t> first;
  const std::string wrong = CheckIndex(index, true, first);
  if (!wrong.empty()) return wrong;
  group.assign(index.games, 0);
  // The board changes of a game (node steps left out) under symmetry s:
  // transposed when s & 4, then mirrored left-right (s & 1) and top-bottom
  // (s & 2).
  auto changes = [&](std::size_t g, int s, std::vector<std::uint32_t>& out) {
    out.clear();
    const std::uint32_t n = static_cast<std::uint32_t>(index.size[g]) + 1;
    for (std::size_t i = first[g]; i < first[g + 1]; ++i) {
      const auto e = static_cast<std::uint32_t>(index.stream[i]);
      const std::uint32_t value = e >> 12 & 3;
      if (value == 3) continue;
      std::uint32_t x = e & 63, y = e >> 6 & 63;
      if (x > 0) {
        if (s & 4) std::swap(x, y);
        if (s & 1) x = n - x;
        if (s & 2) y = n - y;
      }
      out.push_back(x | y << 6 | (e & 0x7000u));
    }
  };
  // Each game's smallest hash over the symmetries, and the symmetry that
  // gives it.
  struct Key {
    std::uint32_t hash;
    int size, length, symmetry;
    std::size_t game;
  };
  std::vector<Key> keys;
  std::vector<std::uint32_t> seq;
  for (std::size_t g = 0; g < index.games; ++g) {
    bool any_move = false;
    for (std::size_t i = first[g]; i < first[g + 1] && !any_move; ++i) {
      any_move = (index.stream[i] >> 14 & 1) != 0;
    }
    if (!any_move) continue;
    Key best{0, index.size[g], 0, 0, g};
    for (int s = 0; s < 8; ++s) {
      changes(g, s, seq);
      const std::uint32_t h = HashWords(seq.data(), seq.size(), 0);
      if (s == 0 || h < best.hash) {
        best.hash = h;
        best.symmetry = s;
      }
      best.length = static_cast<int>(seq.size());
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
