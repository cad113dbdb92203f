// The line of play from the root to one node, and the move number of every
// node.
#include <algorithm>

#include "core/support.h"
#include "gametree/gametree.h"

namespace ishikor {

void GetBranchPath(int nodeid, std::vector<int>& path, const ParentForm& parent) {
  const std::size_t n = parent.size();
  // A path holds each node at most once, so it has at most N nodes; a walk
  // that goes on longer has entered a cycle.
  std::size_t steps = 0;
  for (int x = nodeid; x >= 0; x = parent[static_cast<std::size_t>(x)]) {
    if (static_cast<std::size_t>(x) >= n) {
      if (steps == 0) Stop("'nodeid' is not a node of the tree");
      Stop("'parent' names a node outside the tree on the path to 'nodeid'");
    }
    if (steps == n) Stop("'parent' has a cycle on the path to 'nodeid'");
    path.push_back(x);
    ++steps;
  }
}

std::vector<int> get_branchpath(std::vector<int> parent, int nodeid, bool one_based) {
  if (one_based) {
    ShiftToZeroBased(parent);
    nodeid = static_cast<int>(static_cast<unsigned int>(nodeid) - 1u);
  }
  std::vector<int> path;
  GetBranchPath(nodeid, path, parent);
  std::reverse(path.begin(), path.end());
  for (int& x : path) x += 1;
  return path;
}

void GetMoveNumber(unsigned int nodeid, int movenumber, std::vector<int>& result,
                   const std::vector<bool>& ismove, const ChildrenForm& children) {
  // Each entry: a node still to visit and the move number of its parent.
  // Children are pushed last first, so they are visited in list order.
  std::vector<std::pair<unsigned int, int>> stack{{nodeid, movenumber}};
  while (!stack.empty()) {
    const auto [x, above] = stack.back();
    stack.pop_back();
    const int own = above + (ismove[x] ? 1 : 0);
    result[x] = own;
    const auto& list = children[x];
    for (auto c = list.rbegin(); c != list.rend(); ++c) stack.emplace_back(*c, own);
  }
}

std::vector<int> get_movenumber(std::vector<bool> ismove, ChildrenForm children,
                                bool one_based) {
  if (one_based) ShiftToZeroBased(children);
  RequireValidChildren(children);
  if (ismove.size() < children.size()) {
    Stop("'ismove' has fewer entries than the tree has nodes");
  }
  std::vector<int> result(ismove.size(), 0);
  GetMoveNumber(0u, 0, result, ismove, children);
  return result;
}

}  // namespace ishikor
