// Replaying the stones of a game on one board engine and reporting every
// change of a board point, for one sequence of stones and for a whole game
// tree with its variations.
#ifndef ISHIKOR_TRANSITIONS_TRANSITIONS_H
#define ISHIKOR_TRANSITIONS_TRANSITIONS_H

#include <vector>

#include "board/board.h"
#include "core/containers.h"
#include "gametree/gametree.h"

namespace ishikor {

// The transitions data frame: "move", "x", "y", "value", "ismove" and
// "nodeid", one row per record; "nodeid" is the record's node id plus
// `nodeid_shift`.
DataFrame TransitionFrame(const std::vector<Transition>& records, int nodeid_shift);

DataFrame get_transitions(unsigned int boardsize, std::vector<bool> ismove,
                          std::vector<unsigned int> x, std::vector<unsigned int> y,
                          std::vector<unsigned int> color, int nodeid);

DataFrame get_transitiontree(unsigned int boardsize, std::vector<bool> ismove,
                             std::vector<unsigned int> x, std::vector<unsigned int> y,
                             std::vector<unsigned int> color, std::vector<int> nodeid,
                             FlatChildrenForm children, bool one_based);

}  // namespace ishikor

#endif
