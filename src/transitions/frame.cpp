/*
 * Copies board-change records field by field into six columns of equal length, row i coming from
 * record i, and hands the finished columns to a data frame.
 */
#include <cstddef>

#include "transitions/transitions.h"

namespace ishikor {

// An empty list gives six columns of length zero. With a shift of 1, a record of node 0 is
// reported as node 1.
DataFrame TransitionFrame(const std::vector<Transition>& records, int nodeid_shift) {
  const std::size_t n = records.size();
  std::vector<int> move(n), x(n), y(n), value(n), nodeid(n);
  std::vector<bool> ismove(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Transition& r = records[i];
    move[i] = static_cast<int>(r.move);
    x[i] = static_cast<int>(r.x);
    y[i] = static_cast<int>(r.y);
    value[i] = r.value;
    ismove[i] = r.ismove;
    // Wraps in 32 bits, as the node ids themselves do.
    nodeid[i] = static_cast<int>(static_cast<unsigned int>(r.nodeid) +
                                 static_cast<unsigned int>(nodeid_shift));
  }
  DataFrame frame;
  frame.Add("move", std::move(move));
  frame.Add("x", std::move(x));
  frame.Add("y", std::move(y));
  frame.Add("value", std::move(value));
  frame.Add("ismove", std::move(ismove));
  frame.Add("nodeid", std::move(nodeid));
  return frame;
}

}  // namespace ishikor
