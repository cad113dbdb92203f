// Game trees in index form: a parent vector or per-node lists of children.
//
// Internally nodes are numbered 0 to N-1 and node 0 is the root; a negative
// parent value means "no parent". At the R boundary nodes are numbered 1 to N
// and the root's parent is 0. Routines with a `one_based` flag subtract 1
// from every node number of their inputs first.
#ifndef ISHIKOR_GAMETREE_GAMETREE_H
#define ISHIKOR_GAMETREE_GAMETREE_H

#include <vector>

namespace ishikor {

// Internal children form: N lists of child numbers.
using ChildrenForm = std::vector<std::vector<unsigned int>>;
// Internal parent form: N parent numbers, negative for none.
using ParentForm = std::vector<int>;

// True when `children` is a tree rooted at node 0 that reaches every node
// exactly once. Never throws; on false it has written one line to the console.
bool ValidateChildren(const ChildrenForm& children);

// The same check for a parent form (at most one console line in all).
bool ValidateParent(const ParentForm& parent);

// Subtracts 1 from every number of every list (unsigned: 0 wraps to
// 4294967295, which validation reports as out of bounds).
void ShiftToZeroBased(ChildrenForm& children);

// Entry routines, R numbering in.
bool validate_children(std::vector<std::vector<int>> children);
bool validate_parent(std::vector<int> parent);

}  // namespace ishikor

#endif
