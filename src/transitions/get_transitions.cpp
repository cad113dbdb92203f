/*
 * Plays one sequence of stones in order on a fresh engine and returns the engine's whole history
 * as a data frame.
 */
#include <cstddef>

#include "core/support.h"
#include "transitions/transitions.h"

namespace ishikor {

DataFrame get_transitions(unsigned int boardsize, std::vector<bool> ismove,
                          std::vector<unsigned int> x, std::vector<unsigned int> y,
                          std::vector<unsigned int> color, int nodeid) {
  const std::size_t n = ismove.size();
  // The length of ismove sets how many stones are played; surplus entries of the other vectors are
  // ignored.
  if (x.size() < n || y.size() < n || color.size() < n) {
    Stop("x, y and color must hold at least as many entries as ismove");
  }
  Kobanto engine(boardsize);
  for (std::size_t i = 0; i < n; ++i) {
    engine.AddStone(color[i], x[i], y[i], ismove[i], nodeid);
  }
  // Every record carries `nodeid` already, captures included.
  return TransitionFrame(engine.History(), 0);
}

}  // namespace ishikor
