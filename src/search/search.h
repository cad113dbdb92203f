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
//     that were white, in some position; each as rows (bit x - 1 of word
//     y - 1) and as columns (bit y - 1 of word x - 1), in words of 32 bits
//     on boards of up to 32 lines, of 64 bits on larger ones: black rows,
//     white rows, black columns, white columns. A placement of a pattern
//     whose stones are not all inside them cannot match in any position of
//     the game, so a query passes over most games without replaying them:
//     for each offset along one direction a shift and an and over the
//     pattern's stones keep the offsets along the other where the pattern
//     may fit, all at once (rows or columns, whichever needs fewer steps).
//   - two checksums: of the size and the bit boards, and of the stream. The
//     index carries one more of all the games' checksums. A query checks the
//     bit boards of every game and the stream of every game it replays, and
//     refuses a damaged index.
//
// A query enumerates the placements of the pattern on each board size (the
// eight symmetries, the colours as given and reversed; a placement that an
// earlier one covers with the same demands is dropped, so a symmetric
// pattern gives one hit per placement), keeps the placements the bit boards
// allow, and replays the game: every cell that asks for something watches
// its point, a placement counts its stones not on the board (every cell
// not met, for a pattern without stones), and one whose stones are all
// there is looked at whole when a point under it changes. A hit is a
// placement that matches after a position and did not after the one before
// (at position 0: that matches).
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
constexpr int kFormat = 1;
constexpr int kMaxSize = 52;

// The bytes of a game's bit boards, and word k of them (rows of black,
// then of white, then columns of black, then of white).
inline std::size_t BoardBytes(int size) {
  return 4 * static_cast<std::size_t>(size) * (size <= 32 ? 4 : 8);
}
inline std::uint64_t BoardWord(const unsigned char* boards, std::size_t k, int size) {
  if (size <= 32) {
    std::uint32_t w;
    std::memcpy(&w, boards + 4 * k, 4);
    return w;
  }
  std::uint64_t w;
  std::memcpy(&w, boards + 8 * k, 8);
  return w;
}

// The parts of an index being built, appended game by game.
struct Built {
  std::vector<std::int32_t> stream;
  std::vector<unsigned char> boards;  // BoardBytes(size) per game
  std::vector<int> count;             // stream entries of each game
  std::vector<int> moves;             // moves indexed (passes counted)
  std::vector<int> check_boards, check_stream;
};

// Appends a game of `size` lines from the engine's changes of its main line.
void AddGame(const std::vector<Transition>& changes, int size, Built& out);

// An index as the queries read it (views of vectors kept elsewhere).
struct IndexView {
  std::size_t games = 0;
  const int* size = nullptr;
  const int* count = nullptr;
  const std::int32_t* stream = nullptr;
  std::size_t stream_length = 0;
  const unsigned char* boards = nullptr;  // BoardBytes(size) bytes per game
  std::size_t boards_length = 0;
  const int* check_boards = nullptr;
  const int* check_stream = nullptr;
  int checksum = 0;
};

// The checksum of all the games' checksums.
int IndexChecksum(const int* check_boards, const int* check_stream, std::size_t games);

// Checks the layout, the index checksum and the bit boards of every game
// (and the stream of every game with `streams`): "" when the index is
// whole, else what is wrong. Fills `first` with the first stream entry of
// each game (one more at the end).
std::string CheckIndex(const IndexView& index, bool streams, std::vector<std::size_t>& first);

// Whether the stream of game `g` matches its checksum.
bool StreamIntact(const IndexView& index, std::size_t g, const std::vector<std::size_t>& first);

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
// placement order. Games count from 0; points and cells from 1.
struct Hits {
  std::vector<int> game, move, node, swapped, symmetry, x, y;
  // The first later move inside the placement: its number and colour, its
  // point, and that point in the pattern's cells; 0 for all when none.
  std::vector<int> next_move, next_color, next_x, next_y, next_cell_x, next_cell_y;
  std::size_t size() const { return game.size(); }
};

// Finds the pattern over the index: "" or what is wrong with the index.
std::string FindPattern(const IndexView& index, const Pattern& pattern, Hits& hits);

// Games whose main lines are the same up to the eight symmetries: the
// group of each game (numbered from 1 in order of first appearance, 0 for
// a game like no other). Games without a move are left out. "" or what is
// wrong with the index.
std::string DuplicateGames(const IndexView& index, std::vector<int>& group);

}  // namespace search
}  // namespace ishikor

#endif
