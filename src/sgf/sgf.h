// SGF records handled as text: point coordinates and rectangles, node and
// branch trees, pruning to one line of play.
#ifndef ISHIKOR_SGF_SGF_H
#define ISHIKOR_SGF_SGF_H

#include <cstdint>
#include <string>
#include <vector>

#include "core/containers.h"
#include "sgf/tree.h"

namespace ishikor {

// The letter value of every one-byte element: the byte as a signed 8-bit
// number minus 96 ('a' is 1).
std::vector<int> char_to_coord(std::vector<std::string> charvec);

// Every point covered by point ("ab") and rectangle ("aa:cc") expressions:
// a data frame with the columns "x", "y" and "index".
DataFrame expand_rectangle(std::vector<std::string> rectvec);

// Trees of an SGF text. A node's value is the stretch of the text it holds;
// the text itself is kept by the caller.
using SgfTree = Tree<TextSpan>;

// Reads one branch of the node tree from `position` (just after its "(")
// into `tree`, nested branches included, hanging its first node from
// `parent`. On return `position` designates the ")" that ended the branch,
// or lies at or past the end of the text. Nesting is followed on an explicit
// stack, not by recursion. Property values end at the first "]" not right
// after a backslash, or, with `escapes`, by the SGF escape rule (a backslash
// escapes any byte, itself included).
void ParseSgfBranch(const std::string& text, std::uint32_t& position,
                    std::int32_t parent, SgfTree& tree, bool escapes = false);

// The node tree (one node per ";") and the branch tree (one node per
// parenthesised group) of the first branch of `text`.
SgfTree MakeSgfNodeTree(const std::string& text);
SgfTree MakeSgfBranchTree(const std::string& text);

// The list "data", "parent", "children", "leaf" of a tree of stretches of
// `text`, in R numbering.
NamedList TreeToList(SgfTree tree, std::string text);

NamedList make_sgftree(std::string sgf, bool node_tree);

// Prints the branch tree of `sgf` to the console.
void sgftree_test(std::string sgf);

// Reduces `text` to the line of play that keeps the first (or the last)
// variation at every fork, without parentheses.
void PruneRecursive(std::string& text, const bool& keep_first);

std::string prune_sgf(std::string sgf, bool keep_first);

}  // namespace ishikor

#endif
