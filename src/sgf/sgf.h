// SGF records handled as text: point coordinates and rectangles, node and
// branch trees, pruning to one line of play, games written back as text.
#ifndef ISHIKOR_SGF_SGF_H
#define ISHIKOR_SGF_SGF_H

#include <cstdint>
#include <string>
#include <string_view>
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

// One game in index form, as views into the caller's vectors, R numbering:
// nodes 1 to `nodes`; parent[k - 1] is the parent of node k (0 for the
// root); node k has child_counts[k - 1] children, the lists of all nodes
// lying end to end in `children`; `rows` property rows (prop_node, prop_id,
// prop_value), values unescaped; and all nodes (keep_all) or the
// `keep_count` node numbers at `keep`.
struct SgfGameView {
  std::size_t nodes = 0;
  const int* parent = nullptr;
  const int* child_counts = nullptr;
  const int* children = nullptr;
  std::size_t rows = 0;
  const int* prop_node = nullptr;
  const std::string_view* prop_id = nullptr;
  const std::string_view* prop_value = nullptr;
  bool keep_all = true;
  const int* keep = nullptr;
  std::size_t keep_count = 0;
};

// Checks `game` (the tree, the kept nodes forming a tree with the root, the
// property rows) and appends its game tree to `out`, ending with a line
// break. Returns "" or, leaving `out` as it was, the message naming the
// first fault. The properties of a node are written in the order of their
// rows, all values of an id at the place of its first row; the root gets
// CA[UTF-8] in place of its CA rows. The layout is described in write.cpp.
std::string AppendSgfGame(const SgfGameView& game, std::string& out);

// The checks of AppendSgfGame alone: "" or the message naming the first
// fault (every reader of game objects gives the same).
std::string CheckSgfGame(const SgfGameView& game);

// The text of several games, one game tree after the other, into `out`.
// Returns "" or, with `out` empty and `faulty` the index of the game, the
// message naming the first fault.
std::string WriteSgfGames(const std::vector<SgfGameView>& games, std::string& out,
                          std::size_t& faulty);

}  // namespace ishikor

#endif
