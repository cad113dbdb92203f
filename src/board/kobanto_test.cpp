/*
 * Plays a fixed game, printing the board after each step: the fourth white stone captures black's
 * at (4, 4), then the history is rewound to `nodeid`.
 */
#include "board/board.h"

namespace ishikor {

void kobanto_test(int nodeid) {
  Kobanto board(19);
  board.Summary();
  board.AddStone(1, 10, 10, false, 1);
  board.Summary();
  board.AddStone(1, 4, 4, true, 2);
  board.Summary();
  board.AddStone(2, 4, 5, true, 3);
  board.Summary();
  board.AddStone(2, 4, 3, true, 4);
  board.Summary();
  board.AddStone(2, 3, 4, true, 5);
  board.Summary();
  board.AddStone(2, 5, 4, true, 6);  // takes the last liberty of (4, 4)
  board.Summary();
  board.GobackToNode(nodeid);
  board.Summary();
  board.AddStone(1, 16, 16, true, 7);
}

}  // namespace ishikor
