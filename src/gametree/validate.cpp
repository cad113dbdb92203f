/*
 * Decides whether child lists or a parent vector describe one tree hanging from node 0, and shifts
 * R's node numbers to the internal ones. A parent vector is first turned into child lists, so both
 * forms are judged by the same walk. Shifting comes before checking, since the checks count from
 * 0.
 */
#include <cstdint>

#include "core/support.h"
#include "gametree/gametree.h"

namespace ishikor {

namespace {

// For both children forms: nested vectors and lists stored end to end.
template <typename Lists>
bool ValidateChildrenOf(const Lists& children) {
  const std::size_t n = children.size();
  if (n == 0) {
    Console() << "there is no tree\n";
    return false;
  }
  std::vector<bool> visited(n, false);
  std::size_t reached = 0;
  std::vector<unsigned int> stack{0u};
  while (!stack.empty()) {
    const unsigned int x = stack.back();
    stack.pop_back();
    // Child numbers are pushed unchecked, so this test must come before x indexes visited or
    // children.
    if (x >= n) {
      Console() << "nodeid " << x << " is out of bounds\n";
      return false;
    }
    // A second arrival means a repeated child, two parents or a cycle. Stopping here also ends the
    // walk on cycles: lists {1}, {0} visit 0, 1, then fail at 0.
    if (visited[x]) {
      Console() << "multiple path to reach " << x << "\n";
      return false;
    }
    visited[x] = true;
    stack.insert(stack.end(), children[x].begin(), children[x].end());
    ++reached;
  }
  // Catches parts cut off from the root: parents -1, 2, 1 leave nodes 1 and 2 in their own cycle,
  // so only 1 of 3 is reached.
  if (reached != n) {
    Console() << "only " << reached << " out of " << n
              << " nodes are reacheable\n";
    return false;
  }
  return true;
}

template <typename Lists>
void RequireValidChildrenOf(const Lists& children) {
  if (!ValidateChildrenOf(children)) Stop("Invalid 'children' input");
}

}  // namespace

bool ValidateChildren(const ChildrenForm& children) { return ValidateChildrenOf(children); }

bool ValidateChildren(const FlatChildrenForm& children) {
  return ValidateChildrenOf(children);
}

bool ValidateParent(const ParentForm& parent) {
  const std::size_t n = parent.size();
  if (n == 0) {
    Console() << "there is no tree\n";
    return false;
  }
  if (parent[0] >= 0) {
    Console() << "first node must be the root\n";
    return false;
  }
  ChildrenForm children(n);
  for (std::size_t i = 0; i < n; ++i) {
    const int p = parent[i];
    if (p >= 0 && static_cast<std::size_t>(p) >= n) {
      Console() << "nodeid " << p << " is out of bounds\n";
      return false;
    }
    // A further node with a negative parent enters no list, so the walk later counts it as
    // unreached.
    if (p >= 0) children[static_cast<std::size_t>(p)].push_back(static_cast<unsigned int>(i));
  }
  return ValidateChildren(children);
}

void ShiftToZeroBased(ChildrenForm& children) {
  for (auto& list : children) {
    for (unsigned int& child : list) child -= 1u;
  }
}

void ShiftToZeroBased(FlatChildrenForm& children) {
  for (unsigned int& child : children.values) child -= 1u;
}

void ShiftToZeroBased(ParentForm& parent) {
  for (int& p : parent) {
    // Unsigned arithmetic avoids signed overflow at the smallest int; a root's 0 becomes -1.
    p = static_cast<int>(static_cast<std::uint32_t>(p) - 1u);
  }
}

void RequireValidChildren(const ChildrenForm& children) { RequireValidChildrenOf(children); }

void RequireValidChildren(const FlatChildrenForm& children) {
  RequireValidChildrenOf(children);
}

bool validate_children(std::vector<std::vector<int>> children) {
  ChildrenForm internal(children.size());
  for (std::size_t i = 0; i < children.size(); ++i) {
    internal[i].reserve(children[i].size());
    for (const int v : children[i]) {
      // Tested before the subtraction, which would overflow for the smallest int.
      if (v < 1) {
        Console() << "index must be larger than zero\n";
        return false;
      }
      internal[i].push_back(static_cast<unsigned int>(v - 1));
    }
  }
  return ValidateChildren(internal);
}

bool validate_parent(std::vector<int> parent) {
  ShiftToZeroBased(parent);
  return ValidateParent(parent);
}

}  // namespace ishikor
