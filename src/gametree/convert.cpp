// Conversion between the children form and the parent form, both in R
// numbering. Only ranges are checked: the input need not be a tree.
#include "core/support.h"
#include "gametree/gametree.h"

namespace ishikor {

std::vector<int> children_to_parentC(std::vector<std::vector<int>> children) {
  const std::size_t n = children.size();
  std::vector<int> parent(n, 0);
  if (n == 0) return parent;
  for (std::size_t i = 0; i < n; ++i) {
    for (const int c : children[i]) {
      if (c < 1 || static_cast<std::size_t>(c) > n) {
        Stop("index out of bounds, (@children_to_parent)");
      }
      // Later lists overwrite earlier ones.
      parent[static_cast<std::size_t>(c) - 1] = static_cast<int>(i + 1);
    }
  }
  parent[0] = 0;
  return parent;
}

std::vector<std::vector<int>> parent_to_childrenC(std::vector<int> parent) {
  const std::size_t n = parent.size();
  std::vector<std::vector<int>> children(n);
  for (std::size_t k = 0; k < n; ++k) {
    const int p = parent[k];
    if (p < 0 || static_cast<std::size_t>(p) > n) {
      Stop("index out of bounds, (@parent_to_children)");
    }
    if (p > 0) children[static_cast<std::size_t>(p) - 1].push_back(static_cast<int>(k + 1));
  }
  return children;
}

}  // namespace ishikor
