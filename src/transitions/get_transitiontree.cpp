#include <cstddef>
#include <cstdint>

#include "core/support.h"
#include "gametree/gametree.h"
#include "transitions/transitions.h"

namespace ishikor {

namespace {

struct Stones {
  const std::vector<bool>& ismove;
  const std::vector<unsigned int>& x;
  const std::vector<unsigned int>& y;
  const std::vector<unsigned int>& color;
  const std::vector<int>& nodeid;
};

// Fails unless every node's entries of `nodeid` stand together in one run.
void CheckClustered(const std::vector<int>& nodeid, std::size_t nodes) {
  std::vector<bool> closed(nodes, false);
  for (std::size_t i = 0; i < nodeid.size(); ++i) {
    const int v = nodeid[i];
    if (v < 0 || static_cast<std::size_t>(v) >= nodes) {
      Stop("nodeid is larger than the size of children pointers");
    }
    if (closed[static_cast<std::size_t>(v)]) Stop("nodeid vector must be clustered");
    if (i > 0 && v != nodeid[i - 1]) closed[static_cast<std::size_t>(nodeid[i - 1])] = true;
  }
}

// A node being visited: the engine's state on entry (its history then holds
// exactly the ancestors' records) and the next child to descend into.
struct Visit {
  unsigned int node;
  Kobanto::Snapshot entry;
  std::size_t next_child;
};

// Puts the stones of `node` and copies the records they made to `output`.
void PlayNode(unsigned int node, std::size_t inherited, Kobanto& engine,
              std::vector<Transition>& output, const Stones& stones,
              const std::vector<std::size_t>& startpos) {
  const std::size_t n = stones.ismove.size();
  for (std::size_t i = startpos[node]; i < n; ++i) {
    engine.AddStone(stones.color[i], stones.x[i], stones.y[i], stones.ismove[i],
                    stones.nodeid[i]);
    if (i + 1 < n && stones.nodeid[i + 1] != stones.nodeid[i]) break;
  }
  const std::vector<Transition>& history = engine.History();
  output.insert(output.end(), history.begin() + static_cast<std::ptrdiff_t>(inherited),
                history.end());
}

// Depth-first pre-order over the tree from the root with an explicit stack:
// a node's stones, then each child's subtree in list order, then the engine
// is rewound to the state the node was entered with.
void GetTransitionTree(Kobanto& engine, std::vector<Transition>& output,
                       const Stones& stones, const FlatChildrenForm& children,
                       const std::vector<std::size_t>& startpos) {
  std::vector<Visit> stack;
  auto enter = [&](unsigned int node) {
    stack.push_back(Visit{node, engine.Save(), 0});
    PlayNode(node, stack.back().entry.length, engine, output, stones, startpos);
  };
  enter(0);
  while (!stack.empty()) {
    Visit& top = stack.back();
    const FlatChildrenForm::Range kids = children[top.node];
    if (top.next_child < kids.size()) {
      const unsigned int child = kids[top.next_child++];
      enter(child);
      continue;
    }
    engine.Restore(top.entry);
    stack.pop_back();
  }
}

}  // namespace

DataFrame get_transitiontree(unsigned int boardsize, std::vector<bool> ismove,
                             std::vector<unsigned int> x, std::vector<unsigned int> y,
                             std::vector<unsigned int> color, std::vector<int> nodeid,
                             FlatChildrenForm children, bool one_based) {
  if (one_based) {
    ShiftToZeroBased(children);
    // In 32 bits: R's missing integer wraps to the largest value.
    for (int& v : nodeid) v = static_cast<int>(static_cast<std::uint32_t>(v) - 1u);
  }
  RequireValidChildren(children);
  const std::size_t n = ismove.size();
  if (x.size() != n || y.size() != n || color.size() != n || nodeid.size() != n) {
    Stop("x, y, ismove, color, and nodeid vectors must be the same size");
  }
  const std::size_t nodes = children.size();
  CheckClustered(nodeid, nodes);

  Kobanto engine(boardsize);
  std::vector<std::size_t> startpos(nodes, n);
  for (std::size_t i = 0; i < n; ++i) {
    if (i == 0 || nodeid[i] != nodeid[i - 1]) {
      startpos[static_cast<std::size_t>(nodeid[i])] = i;
    }
  }
  std::vector<Transition> output;
  const Stones stones{ismove, x, y, color, nodeid};
  GetTransitionTree(engine, output, stones, children, startpos);
  return TransitionFrame(output, 1);
}

}  // namespace ishikor
