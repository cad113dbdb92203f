// A rooted forest whose nodes carry one value each, built by appending nodes.
#ifndef ISHIKOR_SGF_TREE_H
#define ISHIKOR_SGF_TREE_H

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace ishikor {

// A list of node indices that keeps its first entry inline: most nodes of a
// game tree have at most one child and then need no allocation of their own.
class ChildList {
 public:
  class const_iterator {
   public:
    const_iterator(const ChildList* list, std::size_t at) : list_(list), at_(at) {}
    std::uint32_t operator*() const { return (*list_)[at_]; }
    const_iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator!=(const const_iterator& other) const { return at_ != other.at_; }

   private:
    const ChildList* list_;
    std::size_t at_;
  };

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::uint32_t operator[](std::size_t i) const { return i == 0 ? first_ : more_[i - 1]; }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size_); }

  void push_back(std::uint32_t index) {
    if (size_ == 0) {
      first_ = index;
    } else {
      more_.push_back(index);
    }
    ++size_;
  }

 private:
  std::uint32_t size_ = 0;
  std::uint32_t first_ = 0;
  std::vector<std::uint32_t> more_;  // entries after the first
};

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
  std::vector<ChildList> children;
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
