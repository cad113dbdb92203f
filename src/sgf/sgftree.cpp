/*
 * Turns SGF text into trees whose nodes are offset-and-length stretches of that text, then exports
 * or prints them. Both builders start after the first "(" and jump from one structural byte to the
 * next, skipping bracketed values whole. One stores a node per ";", the other a node per
 * parenthesised group. Since the trees hold offsets and not characters, the same text must
 * accompany a tree wherever its stretches are read, as the export and the printout do.
 */
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/support.h"
#include "sgf/scan.h"
#include "sgf/sgf.h"

namespace ishikor {

namespace {

const scan::Stops kNodeStops("[;()");
// Without ";" here, a semicolon is ordinary text and stays inside the stretch of its branch.
const scan::Stops kBranchStops("[()");

TextSpan Span(std::size_t from, std::size_t to) {
  return TextSpan{static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to - from)};
}

// The position of the first "(" of the text (brackets ignored), or the size.
std::size_t FirstOpening(const std::string& text) {
  const void* hit = std::memchr(text.data(), '(', text.size());
  return hit == nullptr ? text.size()
                        : static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
}

}  // namespace

// For "(;B[aa](;W[bb])(;W[cc]))" with parent -1, node 0 is "B[aa]", and nodes 1 and 2 both get
// parent 0, because the second variation starts again from the parent saved at its "(".
void ParseSgfBranch(const std::string& text, std::uint32_t& position,
                    std::int32_t parent, SgfTree& tree, bool escapes) {
  const char* const base = text.data();
  const std::size_t size = text.size();
  // The current parent of every enclosing branch, innermost last. A nested
  // branch starts with the current parent of the branch around it, which is
  // given back unchanged when the nested branch ends.
  std::vector<std::int32_t> enclosing;
  std::int32_t current = parent;
  bool open = false;  // a node is open; its text starts at `start`
  std::size_t start = 0;
  std::size_t pos = position;
  auto close_node = [&] {
    // `pos` is the byte that ended the node and is left out of its text. The new node then becomes
    // the parent of the next one, which chains a sequence.
    tree.AddNode(Span(start, pos), current);
    current = static_cast<std::int32_t>(tree.node_count - 1);
    open = false;
  };
  while ((pos = scan::SkipToStop(base, pos, size, kNodeStops)) < size) {
    switch (base[pos]) {
      case '[':
        // Jumping to the closing bracket keeps any ";", "(" or ")" inside a value from being read
        // as structure. An unclosed value gives `size`, and the loop then ends.
        pos = escapes ? scan::EscapedValueEnd(base, pos + 1, size)
                      : scan::ValueEnd(base, pos + 1, size);
        break;
      case ';':
        if (open) close_node();
        open = true;
        start = pos + 1;
        break;
      case '(':
        // The node must be stored before `current` is saved, so that the variations hang from the
        // last node before the "(" and not from its parent.
        if (open) close_node();
        enclosing.push_back(current);
        break;
      default:  // ')'
        if (open) close_node();
        // With nothing saved, this ")" belongs to the branch the call started in.
        if (enclosing.empty()) {
          position = static_cast<std::uint32_t>(pos);
          return;
        }
        current = enclosing.back();
        enclosing.pop_back();
        break;
    }
    ++pos;
  }
  // The end of the text: a node still open is dropped.
  position = static_cast<std::uint32_t>(size);
}

SgfTree MakeSgfNodeTree(const std::string& text) {
  SgfTree tree;
  const std::size_t first = FirstOpening(text);
  if (first == text.size()) return tree;
  std::uint32_t position = static_cast<std::uint32_t>(first + 1);
  ParseSgfBranch(text, position, -1, tree);
  return tree;
}

// A branch is stored at its first nested "(" or at its own ")", whichever comes first, so parents
// precede their children. Text after a nested branch belongs to no node, and a branch still open
// at the end of the text is dropped.
SgfTree MakeSgfBranchTree(const std::string& text) {
  SgfTree tree;
  const char* const base = text.data();
  const std::size_t size = text.size();
  const std::size_t first = FirstOpening(text);
  // Covers both a text without "(" and one whose first "(" is the last byte.
  if (first + 1 >= size) return tree;
  bool open = true;  // a branch is open; its text starts at `start`
  std::size_t start = first + 1;
  std::size_t depth = 1;
  std::int32_t current_parent = -1;
  std::int32_t current_branch = 0;
  std::size_t pos = first + 1;
  while ((pos = scan::SkipToStop(base, pos, size, kBranchStops)) < size) {
    switch (base[pos]) {
      case '[':
        pos = scan::ValueEnd(base, pos + 1, size);
        break;
      case '(':
        if (open) tree.AddNode(Span(start, pos), current_parent);
        current_parent = current_branch;
        // The number the new branch will get: it is the next one stored, since an enclosing branch
        // still open was added just above.
        current_branch = static_cast<std::int32_t>(tree.node_count);
        start = pos + 1;
        open = true;
        ++depth;
        break;
      default:  // ')'
        if (open) tree.AddNode(Span(start, pos), current_parent);
        if (--depth == 0) return tree;
        // Climb one level through the parents already stored.
        current_branch = current_parent;
        // The depth is still at least 1 here, so the branch climbed to is a stored node and its
        // index is not negative.
        current_parent = tree.parent[static_cast<std::size_t>(current_branch)];
        open = false;
        break;
    }
    ++pos;
  }
  return tree;
}

NamedList TreeToList(SgfTree tree, std::string text) {
  const std::size_t n = tree.node_count;
  std::vector<int> parent(n);
  FlatLists<int> children;
  children.values.reserve(n);
  children.starts.reserve(n + 1);
  std::vector<int> leaf;
  for (std::size_t i = 0; i < n; ++i) {
    // A root's -1 becomes 0, and other parents shift to 1-based numbers.
    parent[i] = tree.parent[i] + 1;
    for (std::uint32_t child : tree.children[i]) {
      children.values.push_back(static_cast<int>(child) + 1);
    }
    // Closing a list for childless nodes too keeps list i matched to node i.
    children.CloseList();
    if (tree.leaf[i]) leaf.push_back(static_cast<int>(i) + 1);
  }
  NamedList out;
  out.Add("data", TextSpans{std::move(text), std::move(tree.data)});
  out.Add("parent", std::move(parent));
  out.Add("children", std::move(children));
  out.Add("leaf", std::move(leaf));
  return out;
}

NamedList make_sgftree(std::string sgf, bool node_tree) {
  SgfTree tree = node_tree ? MakeSgfNodeTree(sgf) : MakeSgfBranchTree(sgf);
  // The tree must be built before the text is moved away; its offsets stay valid for the moved
  // string.
  return TreeToList(std::move(tree), std::move(sgf));
}

void sgftree_test(std::string sgf) {
  const SgfTree tree = MakeSgfBranchTree(sgf);
  std::string out = "get_sgftree() has finished!\nSGF = ";
  out += sgf;
  out += '\n';
  // Numbers are printed as stored, from 0, with -1 as the parent of a root.
  for (std::uint32_t i = 0; i < tree.node_count; ++i) {
    const TextSpan& span = tree.data[i];
    out += std::to_string(i);
    out += " : ";
    out.append(sgf, span.begin, span.length);
    out += "\n  parent = ";
    out += std::to_string(tree.parent[i]);
    out += "\n  children = ";
    for (std::uint32_t child : tree.children[i]) {
      out += std::to_string(child);
      out += ' ';
    }
    out += '\n';
  }
  Console().write(out.data(), static_cast<std::streamsize>(out.size()));
  Console().flush();
}

}  // namespace ishikor
