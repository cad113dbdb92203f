// Game trees in index form: a parent vector or per-node lists of children.
//
// Internally nodes are numbered 0 to N-1 and node 0 is the root; a negative
// parent value means "no parent". At the R boundary nodes are numbered 1 to N
// and the root's parent is 0. Routines with a `one_based` flag subtract 1
// from every node number of their inputs first.
#ifndef ISHIKOR_GAMETREE_GAMETREE_H
#define ISHIKOR_GAMETREE_GAMETREE_H

#include <vector>

#include "core/containers.h"

namespace ishikor {

// Internal children form: N lists of child numbers.
using ChildrenForm = std::vector<std::vector<unsigned int>>;
// The same lists stored end to end (one allocation for all of them).
using FlatChildrenForm = FlatLists<unsigned int>;
// Internal parent form: N parent numbers, negative for none.
using ParentForm = std::vector<int>;

// True when `children` is a tree rooted at node 0 that reaches every node
// exactly once. Never throws; on false it has written one line to the console.
bool ValidateChildren(const ChildrenForm& children);
bool ValidateChildren(const FlatChildrenForm& children);

// The same check for a parent form (at most one console line in all).
bool ValidateParent(const ParentForm& parent);

// Subtracts 1 from every number of every list (unsigned: 0 wraps to
// 4294967295, which validation reports as out of bounds).
void ShiftToZeroBased(ChildrenForm& children);
void ShiftToZeroBased(FlatChildrenForm& children);

// Subtracts 1 from every parent value with 32-bit two's-complement
// wrap-around (R's missing integer, the smallest, becomes the largest).
void ShiftToZeroBased(ParentForm& parent);

// Raises "Invalid 'children' input" unless ValidateChildren accepts
// `children` (its console line comes first).
void RequireValidChildren(const ChildrenForm& children);
void RequireValidChildren(const FlatChildrenForm& children);

// Appends `nodeid` and then its ancestors, up to the first negative parent
// value, to `path`. Walks in a loop; raises an error for a node number of N
// or more (at the start or on the path) and for a cycle, so it never reads
// outside `parent` nor walks more than N steps.
void GetBranchPath(int nodeid, std::vector<int>& path, const ParentForm& parent);

// Stores into `result` the move number of `nodeid` and of every node below
// it, `movenumber` being that of its parent: depth-first, parent before
// children, children in list order, with an explicit stack. `children` must
// be a valid tree and `ismove` and `result` at least N long.
void GetMoveNumber(unsigned int nodeid, int movenumber, std::vector<int>& result,
                   const std::vector<bool>& ismove, const ChildrenForm& children);

// Numbers the segments (unbranched runs) below the segment that starts at
// `nodeid`, whose new index is already set: depth-first, the children of a
// branch node in list order, the whole subtree of a child before its next
// sibling. `counter` holds the last number handed out. Runs are followed in
// a loop and branch points through an explicit stack. `children` must be a
// valid tree.
void AssignNewIndex(unsigned int nodeid, int& counter, const ChildrenForm& children,
                    std::vector<int>& newindex);

// Entry routines, R numbering in.
bool validate_children(std::vector<std::vector<int>> children);
bool validate_parent(std::vector<int> parent);
std::vector<int> children_to_parentC(std::vector<std::vector<int>> children);
std::vector<std::vector<int>> parent_to_childrenC(std::vector<int> parent);
std::vector<int> get_branchpath(std::vector<int> parent, int nodeid, bool one_based);
std::vector<int> get_movenumber(std::vector<bool> ismove, ChildrenForm children,
                                bool one_based);
NamedList tree_compressor(ChildrenForm children, bool one_based);

}  // namespace ishikor

#endif
