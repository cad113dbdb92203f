// The board engine: a square Go board with a frame of off-board points,
// stones put as moves or as setup, chains, liberties, captures, the legality
// of moves, and a history of point changes that can be rewound.
#ifndef ISHIKOR_BOARD_BOARD_H
#define ISHIKOR_BOARD_BOARD_H

#include <cstddef>
#include <vector>

namespace ishikor {

// Point values and colours.
constexpr unsigned int kEmpty = 0;
constexpr unsigned int kBlack = 1;
constexpr unsigned int kWhite = 2;
constexpr unsigned int kOffBoard = 3;

inline bool IsStone(unsigned int value) { return value == kBlack || value == kWhite; }

// One change of one board point. `value` is +colour for a stone put (or a
// pass played), -colour for a stone taken off.
struct Transition {
  unsigned int move;
  unsigned int x;
  unsigned int y;
  int value;
  bool ismove;
  int nodeid;
};

// Marks over the points of a grid, one stamp per point. A point is marked
// when its stamp equals the current generation, so Reset() clears every
// mark at once without touching the storage.
class Marks {
 public:
  Marks() = default;
  explicit Marks(std::size_t side);
  void Reset();
  bool IsMarked(unsigned int x, unsigned int y) const {
    return stamps_[Index(x, y)] == generation_;
  }
  void Mark(unsigned int x, unsigned int y) { stamps_[Index(x, y)] = generation_; }

 private:
  std::size_t Index(unsigned int x, unsigned int y) const {
    return static_cast<std::size_t>(y) * side_ + x;
  }
  std::size_t side_ = 0;
  unsigned int generation_ = 1;
  std::vector<unsigned int> stamps_;
};

class Kobanto {
 public:
  explicit Kobanto(unsigned int size);

  void Clear();
  bool HasLiberty(unsigned int x, unsigned int y, Marks& visited);
  // With fresh marks. A stone next to an empty point answers at once, which
  // is what the walk would find first.
  bool HasLiberty(unsigned int x, unsigned int y) {
    const std::vector<unsigned int>& row = board[y];
    if (IsStone(row[x]) &&
        (row[x - 1] == kEmpty || row[x + 1] == kEmpty ||
         board[y - 1][x] == kEmpty || board[y + 1][x] == kEmpty)) {
      return true;
    }
    marks_.Reset();
    return HasLiberty(x, y, marks_);
  }
  void RemoveChain(unsigned int x, unsigned int y);
  void CheckAndRemove(unsigned int x, unsigned int y);
  bool IsLegal(unsigned int x, unsigned int y, unsigned int color, bool ismove);
  void AddStone(unsigned int color, unsigned int x, unsigned int y, bool ismove,
                int nodeid);
  // AddStone without console output: an illegal stone is refused with false
  // (the board unchanged), `occupied` telling whether its point held a stone.
  // The colour must be valid for the kind of stone.
  bool TryAddStone(unsigned int color, unsigned int x, unsigned int y, bool ismove,
                   int nodeid, bool& occupied);
  void Summary() const;

  // The value of a point of the grid (frame included), the moves played and
  // the stones captured so far.
  unsigned int At(unsigned int x, unsigned int y) const { return board[y][x]; }
  unsigned int MoveNumber() const { return movenumber; }
  int CapturedBlack() const { return capturedblack; }
  int CapturedWhite() const { return capturedwhite; }

  void GobackToMove(int move);
  void GobackToNode(int nodeid);
  // The engine's state apart from the grid: enough to come back to it by
  // undoing the records made since.
  struct Snapshot {
    std::size_t length;
    int nodeid;
    unsigned int movenumber;
    int capturedblack;
    int capturedwhite;
  };
  Snapshot Save() const;
  // Undoes every record made since `saved`, newest first, drops them, and
  // gives the counters back their saved values. The captured counts come back
  // exactly, even when the undone records include setup removals (which never
  // raised a count).
  void Restore(const Snapshot& saved);

  const std::vector<Transition>& History() const { return transitions; }

 private:
  // A chain walk in progress at one stone: the stone and the index of the
  // next neighbour to look at.
  struct Frame {
    unsigned int x;
    unsigned int y;
    unsigned int next;
  };

  bool OnBoard(unsigned int x, unsigned int y) const {
    const unsigned int size = static_cast<unsigned int>(boardsize);
    return x >= 1 && y >= 1 && x <= size && y <= size;
  }
  void Record(unsigned int x, unsigned int y, int value, bool ismove) {
    transitions.push_back(Transition{movenumber, x, y, value, ismove, nodeid});
  }
  // The next neighbour to look at in a chain walk: that of the newest stone
  // not yet finished, finished stones being dropped. False when the walk is
  // over.
  bool StepWalk(unsigned int& nx, unsigned int& ny);
  // Undoes the newest records down to `length`, dropping them.
  void UndoTo(std::size_t length);
  // Puts a stone already found legal.
  void Place(unsigned int color, unsigned int x, unsigned int y, bool ismove, int nodeid);

  int boardsize;
  std::vector<std::vector<unsigned int>> board;
  int capturedblack;
  int capturedwhite;
  unsigned int movenumber;
  int nodeid;
  std::vector<Transition> transitions;

  // Working storage reused by every liberty test and chain removal, so that
  // no stone allocates beyond the history.
  Marks marks_;
  std::vector<Frame> walk_;
};

// The demonstration run: eight summaries of a short game on 19x19, the last
// after rewinding to node `nodeid`.
void kobanto_test(int nodeid);

}  // namespace ishikor

#endif
