// Searching a collection: an index of every position of every game's main
// line, and the queries over it (patterns and where they arise, games that
// are the same up to the symmetries of the board).
//
// The index is a few flat vectors, so that the R layer keeps it as plain
// data (saveRDS() and c() work on it as they are). Per game:
//
//   - the change stream: one 32-bit entry per change of a board point along
//     the main line, in the board engine's order: a move (or a pass), then
//     the stones it captured; setup stones where they stand. An entry is
//       x | y << 6 | value << 12 | move << 14 | step << 15
//     with x, y the point from 1 (0 for a pass), value 0 empty, 1 black,
//     2 white, `move` 1 for the stone (or pass) of a move, and `step`, for a
//     move, the nodes from the previous move (or the root) to it, up to
//     65535. A longer jump is carried by entries of value 3 (no change of
//     the board) before the move, whose steps add to it. The position after
//     move k is the board once every entry before the (k + 1)-th move is
//     applied: position 0 holds the setup, and setup after a move belongs to
//     that move's position (as boards() gives positions). Any position is
//     rebuilt by one pass over the stream, without liberties or captures
//     being worked out again.
//   - bit boards of the whole game: the points that were black, and those
//     that were white, in some position; each as rows (bit x - 1 of the
//     word of row y) and as columns (bit y - 1 of the word of column x),
//     laid out as below (BoardAt). A placement of a pattern whose stones are
//     not all inside them cannot match in any position of the game, so a
//     query passes over most games without going further: for four
//     neighbouring offsets along one direction at once (the words of
//     neighbouring lines lie side by side, so one vector of the machine
//     holds them), a shift and an and over the pattern's stones keep the
//     offsets along the other where the pattern may fit, all at once (rows
//     or columns, whichever needs fewer steps). Where black and white share
//     a word, the pattern and the pattern with its colours reversed are
//     tested at once, one in each half. A window's stones are among its
//     game's, so the tests below give the same placements without this
//     one: a query stops looking at the bit boards of a size once they
//     keep nearly every game (a pattern in the center: in a whole game
//     nearly every point was black and white at some time), looking again
//     now and then.
//   - window boards: the positions of a game cut in windows of kWindow
//     (positions 0 to kWindow - 1, then the next kWindow, ...; the last one
//     shorter), and for each window the points black, white and empty in
//     some position of it, as rows (WindowAt). Stones mostly stay where
//     they are played, so within a window these are near the board itself:
//     a placement must find its stones and its empty cells in them, tested
//     by rows, four neighbouring row offsets at a time, for the offsets the
//     game's bit boards left (those of a test by columns gathered by row
//     first).
//   - window groups: the window boards of a game ORed in groups of kGroup
//     (windows 0 to kGroup - 1, then the next kGroup, ...; the last one
//     fewer), laid out as a window's but for the empty words of paired
//     boards, widened to pairs (GroupAt). Where many offsets are left, a query
//     tests the groups first: a group that lets nothing through spares the
//     test of each of its windows and most offsets are passed over on the
//     groups alone. Only the windows where some placement passes are
//     replayed: the board is carried to the
//     window by applying the stream alone, whether each placement matched
//     in the position before the window is worked out from the board
//     there, and the window is then replayed as below. A hit at position k
//     needs a match at k, so the window of k passes.
//   - the key of every position: a Zobrist hash of the whole board (a
//     64-bit number per point and colour, xored over the stones) under each
//     of the eight symmetries, the smallest of them mixed with the board
//     size, its upper 32 bits. The keys of all the games are kept sorted,
//     each beside its game (a game's equal keys once), so that a pattern of
//     the whole board without wildcards looks up its key (and that of its
//     colours reversed) and replays only the games found there.
//   - checksums, of 31 bits each (sums of the words in lanes, mixed, see
//     HashBytes): per game of its size and bit boards, of its stream, of
//     its window boards and move count, of its window groups and move
//     count; per block of
//     kLookupBlock sorted keys of those keys and their games; and one of all
//     of them. A query checks the checksum of all of them and the layout
//     (lengths that fit together), then each part it reads as it reads it:
//     the bit boards of each game it looks at, the window groups and the
//     window boards of each game it tests them on, the stream of each game
//     it replays, the blocks
//     of keys it looks up. A damaged part is refused, never read.
//
// A query enumerates the placements of the pattern on each board size (the
// eight symmetries, the colours as given and reversed; a placement that an
// earlier one covers with the same demands is dropped, so a symmetric
// pattern gives one hit per placement), keeps the placements the bit boards
// allow, and replays the game. The board is kept as words of its lines per
// demand of a cell (the points in a state it allows, as many lines in a
// word as fit), so that the placements of a variant on a few row offsets
// are tested at once, by an and of the words of its cells; a change of a
// point has the row offsets of each variant that cover it tested again
// once the position is complete. Where the window tests keep half the rows
// of placements or more and most windows in nearly every game of a size,
// they are left out (but now and then) and every placement is replayed in
// every window: the hits are the same. A hit is a placement that matches after a
// position and did not after the one before (at position 0: that matches).
#ifndef ISHIKOR_SEARCH_SEARCH_H
#define ISHIKOR_SEARCH_SEARCH_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"

namespace ishikor {
namespace search {

// The version of the layout above; an index of another one is refused.
constexpr int kFormat = 3;
constexpr int kMaxSize = 52;
// Positions per window, windows per group, and sorted keys per checksum
// block.
constexpr int kWindow = 32;
constexpr std::size_t kGroup = 4;
constexpr std::size_t kLookupBlock = 4096;

// Bit boards come in one of two layouts. On boards of up to 32 lines,
// paired: the black and the white points of a line in one 64-bit word
// (black in bits 0 to 31, white in 32 to 63), the empty ones in a 32-bit
// word; a game's bit boards are the paired words of the rows, then of the
// columns; a window's the paired words of the rows, then the empty words
// of the rows. On larger boards, one 64-bit word per line and state: a
// game's black rows, white rows, black columns, white columns; a window's
// black rows, white rows, empty rows. A group of windows is laid out as a
// window, but that on paired boards the empty words are 64-bit pairs of
// the same word, so that one test reads every cell of it alike.
inline bool Paired(int size) { return size <= 32; }

// The bytes of a game's bit boards, and of one window's; the windows of a
// game of `moves` moves.
inline std::size_t BoardBytes(int size) {
  return (Paired(size) ? 16 : 32) * static_cast<std::size_t>(size);
}
inline std::size_t WindowBytes(int size) {
  return (Paired(size) ? 12 : 24) * static_cast<std::size_t>(size);
}
inline std::size_t GroupBytes(int size) { return 8 * (Paired(size) ? 2 : 3) * static_cast<std::size_t>(size); }
inline std::size_t Windows(int moves) { return static_cast<std::size_t>(moves / kWindow) + 1; }
inline std::size_t Groups(int moves) { return (Windows(moves) + kGroup - 1) / kGroup; }

// Where the word of line `line` (a row, or a column with `columns`) starts
// in a game's bit boards (of colour 0 black, 1 white; the pair on boards
// that pair them), and where the word of row `line` starts in a window's
// boards (colour 2 empty), and in a group's.
inline std::size_t BoardAt(int size, bool columns, int colour, std::size_t line) {
  const auto n = static_cast<std::size_t>(size);
  if (Paired(size)) return (columns ? 8 * n : 0) + 8 * line;
  return ((columns ? 2 : 0) + static_cast<std::size_t>(colour)) * 8 * n + 8 * line;
}
inline std::size_t WindowAt(int size, int colour, std::size_t line) {
  const auto n = static_cast<std::size_t>(size);
  if (Paired(size)) return colour == 2 ? 8 * n + 4 * line : 8 * line;
  return static_cast<std::size_t>(colour) * 8 * n + 8 * line;
}
inline std::size_t GroupAt(int size, int colour, std::size_t line) {
  if (Paired(size)) return colour == 2 ? 8 * static_cast<std::size_t>(size) + 8 * line : 8 * line;
  return WindowAt(size, colour, line);
}

// The streams of an index being built, appended game by game (the other
// parts are made from them by DeriveIndex()).
struct Built {
  std::vector<std::int32_t> stream;
  std::vector<int> count;  // stream entries of each game
  std::vector<int> moves;  // moves indexed (passes counted)
};

// Appends the stream of a game from the engine's changes of its main line.
void AddStream(const std::vector<Transition>& changes, Built& out);

// The key of a whole board (cells row-major, 0 empty, 1 black, 2 white),
// as the index keeps the key of a position.
std::uint32_t BoardKey(const unsigned char* cells, int size);

// The `n` pairs of a key (upper 32 bits) and its game (lower) sorted by
// key, then game, pairs that are the same kept once (the first ones of
// `pairs`; their number returned). On up to `threads` threads.
std::size_t SortPairs(std::uint64_t* pairs, std::size_t n, int threads);

// A run of `n` keys beside their games, sorted as SortPairs() sorts them,
// its games counted on from `first` (those of the runs before it).
struct KeyRun {
  const int* key = nullptr;
  const int* game = nullptr;
  std::size_t n = 0;
  std::uint32_t first = 0;
};

// The runs merged into `key` and `game` (of the runs' lengths added up),
// sorted as SortPairs() sorts them, the games counted on: where runs share
// a key, the games of the earlier run first. On up to `threads` threads.
void MergeKeys(const std::vector<KeyRun>& runs, int* key, int* game, int threads);

// The checksum of each block of `n` sorted keys beside their games.
void KeyChecks(const int* key, const int* game, std::size_t n, std::vector<int>& check, int threads);

// An index as the queries read it (views of vectors kept elsewhere).
struct IndexView {
  std::size_t games = 0;
  const int* size = nullptr;
  const int* count = nullptr;
  const int* moves = nullptr;
  const std::int32_t* stream = nullptr;
  std::size_t stream_length = 0;
  const unsigned char* boards = nullptr;  // BoardBytes(size) bytes per game
  std::size_t boards_length = 0;
  const unsigned char* windows = nullptr;
  std::size_t windows_length = 0;
  const unsigned char* groups = nullptr;
  std::size_t groups_length = 0;
  const int* check_boards = nullptr;
  const int* check_stream = nullptr;
  const int* check_windows = nullptr;
  const int* check_groups = nullptr;
  const int* key = nullptr;
  const int* key_game = nullptr;
  std::size_t keys = 0;
  const int* check_keys = nullptr;
  std::size_t key_blocks = 0;
  int checksum = 0;
};

// Where each game's parts start (one more at the end of each).
struct Offsets {
  std::vector<std::size_t> stream, boards, windows, groups;
  std::vector<std::size_t> keys;
};

// Where the parts made from the streams go (allocated by the caller, of
// the lengths DeriveLayout() gives): `pairs` gets the key of every
// position beside its game (from 0), unsorted, as SortPairs() takes them.
struct Derived {
  unsigned char* boards = nullptr;
  unsigned char* windows = nullptr;
  unsigned char* groups = nullptr;
  int* check_boards = nullptr;
  int* check_stream = nullptr;
  int* check_windows = nullptr;
  int* check_groups = nullptr;
  std::uint64_t* pairs = nullptr;
};

// Checks the sizes, stream lengths and move counts of the games of
// `index`, and that their streams add up to its stream, and fills `at`
// with where each game's parts (and the keys of its positions) start, the
// last of each their length: "" when they fit, else what is wrong.
std::string GameLayout(const IndexView& index, Offsets& at);

// GameLayout(), and that the moves of each game's stream are its move
// count: the streams of `in` (its games, size, count, moves and stream;
// the rest unset) fit to make the rest of their index from.
std::string DeriveLayout(const IndexView& in, Offsets& at);

// Makes each game's bit boards, window boards, window groups, position
// keys and checksums from its stream, as many games at once as `threads`
// (`at` from DeriveLayout()).
void DeriveIndex(const IndexView& in, const Offsets& at, const Derived& out, int threads);

// The checksum of all the checksums of an index.
int IndexChecksum(const IndexView& index);

// Checks the layout and the checksum of all the checksums, and with `all`
// every part of every game and every block of keys: "" when the index is
// whole, else what is wrong. Fills `at` with where each game's parts start.
std::string CheckIndex(const IndexView& index, bool all, Offsets& at);

// Whether each part of game `g`, and block `b` of the keys, matches its
// checksum.
bool BoardsIntact(const IndexView& index, std::size_t g, const Offsets& at);
bool WindowsIntact(const IndexView& index, std::size_t g, const Offsets& at);
bool GroupsIntact(const IndexView& index, std::size_t g, const Offsets& at);
bool StreamIntact(const IndexView& index, std::size_t g, const Offsets& at);
bool KeysIntact(const IndexView& index, std::size_t b);

// A pattern: cells row-major, each a set of the states it allows (bit 0
// empty, bit 1 black, bit 2 white).
struct Pattern {
  enum Where { kCorner = 0, kSide = 1, kCenter = 2, kBoard = 3 };
  int width = 0, height = 0;
  std::vector<unsigned char> cells;
  Where where = kCorner;
  bool both = true;  // colours also reversed
};

// The hits of a pattern, one row each, in game order, then move order, then
// placement order. Games count from 0; points and cells from 1. Each hit:
// its game, move and node; its placement packed (Place: colours reversed,
// symmetry from 1, the board point under the pattern's top left cell); the
// first later move inside the placement (0 for none) and, when there is
// one, its colour, point and the cell of the pattern there, packed (Next).
// Kept in blocks of kBlock rows, so that growing never copies them, and a
// reader may let each block go once it has read it.
struct Hits {
  struct Row {
    int game, move, node, next_move;
    std::uint32_t place, next;
  };
  static constexpr std::size_t kBlock = std::size_t{1} << 16;
  std::vector<std::vector<Row>> blocks;
  std::size_t count = 0;

  std::size_t size() const { return count; }
  void Add(const Row& row) {
    if (blocks.empty() || blocks.back().size() == kBlock) {
      blocks.emplace_back();
      blocks.back().reserve(kBlock);
    }
    blocks.back().push_back(row);
    ++count;
  }

  static std::uint32_t Place(bool swapped, int symmetry, int x, int y) {
    return static_cast<std::uint32_t>(swapped) | static_cast<std::uint32_t>(symmetry - 1) << 1 |
           static_cast<std::uint32_t>(x - 1) << 4 | static_cast<std::uint32_t>(y - 1) << 10;
  }
  static bool Swapped(std::uint32_t p) { return p & 1; }
  static int Symmetry(std::uint32_t p) { return static_cast<int>(p >> 1 & 7) + 1; }
  static int X(std::uint32_t p) { return static_cast<int>(p >> 4 & 63) + 1; }
  static int Y(std::uint32_t p) { return static_cast<int>(p >> 10 & 63) + 1; }
  static std::uint32_t Next(int colour, int x, int y, int cell_x, int cell_y) {
    return static_cast<std::uint32_t>(colour) | static_cast<std::uint32_t>(x - 1) << 2 |
           static_cast<std::uint32_t>(y - 1) << 8 | static_cast<std::uint32_t>(cell_x - 1) << 14 |
           static_cast<std::uint32_t>(cell_y - 1) << 20;
  }
  static int Colour(std::uint32_t n) { return static_cast<int>(n & 3); }
  static int NextX(std::uint32_t n) { return static_cast<int>(n >> 2 & 63) + 1; }
  static int NextY(std::uint32_t n) { return static_cast<int>(n >> 8 & 63) + 1; }
  static int CellX(std::uint32_t n) { return static_cast<int>(n >> 14 & 63) + 1; }
  static int CellY(std::uint32_t n) { return static_cast<int>(n >> 20 & 63) + 1; }
};

// Finds the pattern over the index, on up to `threads` threads (the hits
// the same, in the same order, for any number): "" or what is wrong with
// the index.
std::string FindPattern(const IndexView& index, const Pattern& pattern, Hits& hits, int threads);

// Games whose main lines are the same up to the eight symmetries: the
// group of each game (numbered from 1 in order of first appearance, 0 for
// a game like no other). Games without a move are left out. "" or what is
// wrong with the index.
std::string DuplicateGames(const IndexView& index, std::vector<int>& group);

}  // namespace search
}  // namespace ishikor

#endif
