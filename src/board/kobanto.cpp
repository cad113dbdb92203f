/*
 * Plays stones on a framed grid and logs the changes as signed records, so that a position can be
 * rewound by subtracting records from the newest back. AddStone and TryAddStone both ask IsLegal
 * first and then hand over to Place, which sets the node id and move number before it records
 * anything, writes the stone and, for a move, tests the neighbouring enemy chains for capture.
 * Liberty tests and chain removals share `walk_`, so one walk must be over before the next begins.
 * The rewinding methods go through UndoTo and then set the move number themselves.
 */
#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>
#include <sstream>
#include <string>

#include "board/board.h"
#include "core/support.h"

namespace ishikor {

namespace {

// Neighbour order of every search: left, right, up, down.
constexpr int kDx[4] = {-1, 1, 0, 0};
// Adding -1 to an unsigned coordinate wraps round to the right neighbour: 4 + (-1) gives 3.
constexpr int kDy[4] = {0, 0, -1, 1};

unsigned int Opponent(unsigned int color) { return color == kBlack ? kWhite : kBlack; }

// Fails at once, before any point is written, when the grid and its marks
// (`side` x `side` points each) cannot be allocated, rather than letting a
// huge board fill the memory row by row first.
void ProbeGrid(std::size_t side) {
  const std::size_t per_point = 2 * sizeof(unsigned int);
  // Dividing keeps the size test itself from overflowing, and the check for 0 keeps it from
  // dividing by zero.
  if (side != 0 && side > SIZE_MAX / side / per_point) throw std::bad_alloc();
  const std::size_t bytes =
      side * side * per_point + side * sizeof(std::vector<unsigned int>);
  void* probe = ::operator new(bytes, std::nothrow);
  if (probe == nullptr) throw std::bad_alloc();
  ::operator delete(probe);
}

}  // namespace

Marks::Marks(std::size_t side) : side_(side), stamps_(side * side, 0u) {}

void Marks::Reset() {
  // When the counter wraps to 0, old stamps could match a coming generation, so all are wiped; 0
  // stays reserved for "never marked".
  if (++generation_ == 0) {
    std::fill(stamps_.begin(), stamps_.end(), 0u);
    generation_ = 1;
  }
}

Kobanto::Kobanto(unsigned int size)
    : boardsize(0), capturedblack(0), capturedwhite(0), movenumber(0), nodeid(-1) {
  // The limit lets the size fit the int `boardsize` and keeps `size + 2u` below from wrapping.
  if (size > static_cast<unsigned int>(INT_MAX)) {
    Stop("boardsize " + std::to_string(size) +
         " is too large: the board takes at most 2147483647 lines");
  }
  const unsigned int side = size + 2u;
  ProbeGrid(side);
  boardsize = static_cast<int>(size);
  board.assign(side, std::vector<unsigned int>(side, kEmpty));
  marks_ = Marks(side);
  Clear();
}

void Kobanto::Clear() {
  const std::size_t last = board.size() - 1;
  for (std::size_t y = 0; y <= last; ++y) {
    std::vector<unsigned int>& row = board[y];
    const bool frame_row = y == 0 || y == last;
    std::fill(row.begin(), row.end(), frame_row ? kOffBoard : kEmpty);
    row.front() = kOffBoard;
    row.back() = kOffBoard;
  }
  capturedblack = 0;
  capturedwhite = 0;
  movenumber = 0;
  nodeid = -1;
  transitions.clear();
}

bool Kobanto::StepWalk(unsigned int& nx, unsigned int& ny) {
  while (!walk_.empty()) {
    Frame& top = walk_.back();
    if (top.next == 4) {
      walk_.pop_back();
      continue;
    }
    nx = top.x + kDx[top.next];
    ny = top.y + kDy[top.next];
    // Advanced before returning, so that a stone resumes at its next neighbour once the stones
    // pushed above it are finished.
    ++top.next;
    return true;
  }
  return false;
}

// Whether the chain reaches an empty point that is not marked, through
// unmarked stones of its colour. The answer does not depend on the order of
// the visits, so the walk looks at all four neighbours of a stone at once,
// liberties first, and stops at the first one; only the stones it reaches
// are marked, as in a depth-first search, and never an empty point. Stones
// stand on the playing area, so every neighbour lies within the grid.
bool Kobanto::HasLiberty(unsigned int x, unsigned int y, Marks& visited) {
  const unsigned int c = board[y][x];
  // Anything but a stone counts as having a liberty, so CheckAndRemove leaves it alone.
  if (!IsStone(c)) return true;
  visited.Mark(x, y);
  walk_.clear();
  walk_.push_back(Frame{x, y, 0});
  while (!walk_.empty()) {
    const unsigned int px = walk_.back().x;
    const unsigned int py = walk_.back().y;
    walk_.pop_back();
    const unsigned int around[4] = {board[py][px - 1], board[py][px + 1],
                                    board[py - 1][px], board[py + 1][px]};
    for (int k = 0; k < 4; ++k) {
      if (around[k] == kEmpty && !visited.IsMarked(px + kDx[k], py + kDy[k])) return true;
    }
    for (int k = 0; k < 4; ++k) {
      const unsigned int nx = px + kDx[k];
      const unsigned int ny = py + kDy[k];
      if (around[k] == c && !visited.IsMarked(nx, ny)) {
        // Marked when pushed, not when popped, so that a stone reached from two sides enters the
        // walk once.
        visited.Mark(nx, ny);
        walk_.push_back(Frame{nx, ny, 0});
      }
    }
  }
  return false;
}

// Depth-first pre-order from (x, y), as a recursion that removes a stone and
// then each neighbour of its colour in turn would do.
void Kobanto::RemoveChain(unsigned int x, unsigned int y) {
  const unsigned int c = board[y][x];
  if (!IsStone(c)) return;
  int& captured = c == kBlack ? capturedblack : capturedwhite;
  const int value = -static_cast<int>(c);
  // Emptying the point also serves as the visited mark: the walk follows only points still holding
  // `c`, so no stone is counted or recorded twice.
  board[y][x] = kEmpty;
  ++captured;
  Record(x, y, value, false);
  walk_.clear();
  walk_.push_back(Frame{x, y, 0});
  unsigned int nx = 0;
  unsigned int ny = 0;
  while (StepWalk(nx, ny)) {
    if (board[ny][nx] != c) continue;
    board[ny][nx] = kEmpty;
    ++captured;
    Record(nx, ny, value, false);
    walk_.push_back(Frame{nx, ny, 0});
  }
}

void Kobanto::CheckAndRemove(unsigned int x, unsigned int y) {
  if (!HasLiberty(x, y)) RemoveChain(x, y);
}

// Setup is accepted anywhere on the grid, frame included. A move needs a free point and must leave
// its own chain a liberty or take the last one of an enemy chain; a move on the frame is a pass.
bool Kobanto::IsLegal(unsigned int x, unsigned int y, unsigned int color, bool ismove) {
  if (ismove && !IsStone(color)) return false;
  const unsigned int limit = static_cast<unsigned int>(boardsize) + 1u;
  if (x > limit || y > limit) return false;
  if (!ismove) return true;
  if (IsStone(board[y][x])) return false;
  if (!OnBoard(x, y)) return true;  // a pass
  // The stone is put down for the trial because HasLiberty reads the board.
  board[y][x] = color;
  bool legal = HasLiberty(x, y);
  if (!legal) {
    const unsigned int opponent = Opponent(color);
    for (int k = 0; k < 4 && !legal; ++k) {
      const unsigned int nx = x + kDx[k];
      const unsigned int ny = y + kDy[k];
      legal = board[ny][nx] == opponent && !HasLiberty(nx, ny);
    }
  }
  // Restoring kEmpty is right because occupied and frame points have already returned.
  board[y][x] = kEmpty;
  return legal;
}

void Kobanto::AddStone(unsigned int color, unsigned int x, unsigned int y, bool ismove,
                       int nodeid) {
  if (color > kWhite) {
    Console() << "at nodeid " << nodeid << " ";
    Stop("invalid color");
  }
  if (ismove && color == kEmpty) {
    Console() << "at nodeid " << nodeid << " ";
    Stop("empty stone is invalid for moves");
  }
  if (!IsLegal(x, y, color, ismove)) {
    Summary();
    Console() << "at nodeid " << nodeid << ", tries to play: (x, y, color, ismove) = ("
              << x << ", " << y << ", " << color << ", " << (ismove ? 1 : 0) << ")\n";
    Stop("illegal move");
  }
  Place(color, x, y, ismove, nodeid);
}

bool Kobanto::TryAddStone(unsigned int color, unsigned int x, unsigned int y, bool ismove,
                          int nodeid, bool& occupied) {
  if (!IsLegal(x, y, color, ismove)) {
    const unsigned int limit = static_cast<unsigned int>(boardsize) + 1u;
    // IsLegal also refuses coordinates beyond the grid, so the range is tested again before the
    // board is indexed.
    occupied = x <= limit && y <= limit && IsStone(board[y][x]);
    return false;
  }
  Place(color, x, y, ismove, nodeid);
  return true;
}

void Kobanto::Place(unsigned int color, unsigned int x, unsigned int y, bool ismove,
                    int nodeid) {
  this->nodeid = nodeid;
  const bool on_board = OnBoard(x, y);
  if (ismove) {
    // Raised before recording, so the first move is logged as 1, while setup records carry the
    // number of the move before them.
    ++movenumber;
    if (!on_board) {
      // A pass is logged at (0, 0) whichever frame point was given; UndoTo then leaves the grid
      // untouched for it.
      Record(0, 0, static_cast<int>(color), true);
      return;
    }
    board[y][x] = color;
    Record(x, y, static_cast<int>(color), true);
    const unsigned int opponent = Opponent(color);
    for (int k = 0; k < 4; ++k) {
      const unsigned int nx = x + kDx[k];
      const unsigned int ny = y + kDy[k];
      // The board is read afresh for each neighbour, so a chain touching the stone on two sides is
      // removed once.
      if (board[ny][nx] == opponent) CheckAndRemove(nx, ny);
    }
    return;
  }
  if (!on_board) return;
  const unsigned int old = board[y][x];
  if (IsStone(old)) {
    // Replacing a stone makes two records. Black over white logs -2 and then +1; undoing gives 1 -
    // 1 = 0, then 0 + 2 = 2, white again.
    Record(x, y, -static_cast<int>(old), false);
    board[y][x] = kEmpty;
  }
  if (IsStone(color)) {
    board[y][x] = color;
    Record(x, y, static_cast<int>(color), false);
  }
}

void Kobanto::Summary() const {
  std::ostringstream out;
  // Large boards and histories go out in pieces of moderate size.
  auto flush = [&out](bool force) {
    // Emptying the stream also resets its position, so tellp() counts only what has gathered since
    // the last piece.
    if (force || out.tellp() > 65536) {
      Console() << out.str();
      out.str(std::string());
    }
  };
  out << "color definition\n"
      << " Empty = " << kEmpty << "\n"
      << " Black = " << kBlack << "\n"
      << " White = " << kWhite << "\n"
      << " OB    = " << kOffBoard << "\n"
      << "\nboard configuration\n";
  for (const std::vector<unsigned int>& row : board) {
    for (const unsigned int value : row) out << value << " ";
    out << "\n";
    flush(false);
  }
  out << "\nmove number: " << movenumber << "\nnodeid     : " << nodeid << "\n"
      << "\ncaptured\n"
      << " Black = " << capturedblack << "\n"
      << " white = " << capturedwhite << "\n"
      << "\nboard state transitions\n";
  for (const Transition& r : transitions) {
    out << " " << r.move << " " << r.nodeid << " " << r.x << " " << r.y << " "
        << r.value << "\n";
    flush(false);
  }
  out << "\n\n";
  flush(true);
}

void Kobanto::UndoTo(std::size_t length) {
  while (transitions.size() > length) {
    const Transition& r = transitions.back();
    if (OnBoard(r.x, r.y)) {
      unsigned int& point = board[r.y][r.x];
      // Subtracting the value reverses either kind of record: a black stone put goes 1 - 1 = 0, a
      // white one taken off 0 - (-2) = 2. This holds only from newest to oldest.
      point = static_cast<unsigned int>(static_cast<std::int64_t>(point) - r.value);
    }
    // Removal records are told apart by their value alone.
    if (r.value == -static_cast<int>(kBlack)) --capturedblack;
    if (r.value == -static_cast<int>(kWhite)) --capturedwhite;
    transitions.pop_back();
  }
}

// Setup records made after move `move` but before the next one carry the same number and are kept.
// A number beyond the current one changes nothing.
void Kobanto::GobackToMove(int move) {
  std::size_t keep = transitions.size();
  while (keep > 0 && static_cast<std::int64_t>(transitions[keep - 1].move) > move) --keep;
  UndoTo(keep);
  if (move < 0) {
    movenumber = 0;
  } else if (static_cast<unsigned int>(move) < movenumber) {
    movenumber = static_cast<unsigned int>(move);
  }
}

// Keeps the history up to the last record of that node. If no record carries the id, everything is
// undone and the move number becomes 0.
void Kobanto::GobackToNode(int nodeid) {
  std::size_t keep = transitions.size();
  while (keep > 0 && transitions[keep - 1].nodeid != nodeid) --keep;
  UndoTo(keep);
  movenumber = keep > 0 ? transitions[keep - 1].move : 0u;
  this->nodeid = nodeid;
}

Kobanto::Snapshot Kobanto::Save() const {
  return Snapshot{transitions.size(), nodeid, movenumber, capturedblack, capturedwhite};
}

void Kobanto::Restore(const Snapshot& saved) {
  // Must come before the assignments, since UndoTo changes the captured counts. The history must
  // not have been cut below `saved.length` since Save.
  UndoTo(saved.length);
  nodeid = saved.nodeid;
  movenumber = saved.movenumber;
  capturedblack = saved.capturedblack;
  capturedwhite = saved.capturedwhite;
}

}  // namespace ishikor
