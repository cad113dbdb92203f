// The tree of unbranched runs (segments) of a game tree.
#include "core/support.h"
#include "gametree/gametree.h"

namespace ishikor {

void AssignNewIndex(unsigned int nodeid, int& counter, const ChildrenForm& children,
                    std::vector<int>& newindex) {
  // Segment starts still to number, the next one on top: the children of a
  // branch node are pushed last first, and a segment's own branch children
  // go above its later siblings, as a depth-first recursion would take them.
  std::vector<unsigned int> pending;
  unsigned int start = nodeid;
  for (;;) {
    unsigned int x = start;
    while (children[x].size() == 1) {
      x = children[x][0];
      newindex[x] = newindex[start];
    }
    const auto& list = children[x];
    pending.insert(pending.end(), list.rbegin(), list.rend());
    if (pending.empty()) return;
    start = pending.back();
    pending.pop_back();
    newindex[start] = ++counter;
  }
}

NamedList tree_compressor(ChildrenForm children, bool one_based) {
  if (one_based) ShiftToZeroBased(children);
  RequireValidChildren(children);
  const std::size_t n = children.size();
  std::vector<int> newindex(n, 0);
  int counter = 0;
  AssignNewIndex(0u, counter, children, newindex);

  const std::size_t m = static_cast<std::size_t>(counter) + 1;
  std::vector<std::vector<int>> indices(m), segment_children(m);
  std::vector<int> segment_parent(m, 0);
  for (std::size_t k = 0; k < n; ++k) {
    const int s = newindex[k];
    indices[static_cast<std::size_t>(s)].push_back(static_cast<int>(k + 1));
    // Only the last node of a segment has children in other segments.
    for (const unsigned int c : children[k]) {
      const int t = newindex[c];
      if (t != s) {
        segment_children[static_cast<std::size_t>(s)].push_back(t + 1);
        segment_parent[static_cast<std::size_t>(t)] = s + 1;
      }
    }
  }
  segment_parent[0] = 0;
  std::vector<int> leaf;
  for (std::size_t j = 0; j < m; ++j) {
    if (segment_children[j].empty()) leaf.push_back(static_cast<int>(j + 1));
  }
  for (int& s : newindex) s += 1;

  NamedList result;
  result.Add("indices", std::move(indices));
  result.Add("indexmap", std::move(newindex));
  result.Add("parent", std::move(segment_parent));
  result.Add("children", std::move(segment_children));
  result.Add("leaf", std::move(leaf));
  return result;
}

}  // namespace ishikor
