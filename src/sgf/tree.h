// A rooted forest whose nodes carry one value each, built by appending nodes.
#ifndef ISHIKOR_SGF_TREE_H
#define ISHIKOR_SGF_TREE_H

#include <cstdint>
#include <utility>
#include <vector>

namespace ishikor {

// Nodes are numbered 0 to node_count - 1 in the order they were added. The
// four arrays always have node_count entries; node j is in the child list of
// node i exactly when parent[j] == i, so every child list is increasing; and
// leaf[i] is true exactly when the child list of i is empty. AddNode is the
// only operation that changes a tree.
template <typename Value>
struct Tree {
  std::uint32_t node_count = 0;
  std::vector<Value> data;
  std::vector<std::int32_t> parent;
  std::vector<std::vector<std::uint32_t>> children;
  std::vector<bool> leaf;

  // Appends a node holding `value` under `parent_index`; a negative index
  // makes it a root. The index must name an existing node (not checked).
  void AddNode(Value value, std::int32_t parent_index) {
    data.push_back(std::move(value));
    parent.push_back(parent_index);
    leaf.push_back(true);
    children.emplace_back();
    ++node_count;
    if (parent_index >= 0) {
      const auto index = static_cast<std::size_t>(parent_index);
      children[index].push_back(node_count - 1);
      leaf[index] = false;
    }
  }
};

}  // namespace ishikor

#endif
