// Plain C++ argument types beyond the standard containers, which the entry
// frame (frame.h) fills from R values. No R types here.
#ifndef ISHIKOR_ENTRY_ARGUMENTS_H
#define ISHIKOR_ENTRY_ARGUMENTS_H

#include <cstddef>
#include <vector>

namespace ishikor {

// A list of number vectors stored end to end, read like a vector of vectors:
// list i holds values[starts[i]] up to, not including, values[starts[i + 1]].
// Converted from R by the rules of std::vector<std::vector<T>>, with one
// allocation for all the lists instead of one per list.
template <typename T>
struct FlatLists {
  std::vector<T> values;
  std::vector<std::size_t> starts{0};

  // The numbers of one list.
  struct Range {
    T* first;
    T* last;
    T* begin() const { return first; }
    T* end() const { return last; }
    std::size_t size() const { return static_cast<std::size_t>(last - first); }
    T& operator[](std::size_t i) const { return first[i]; }
  };

  std::size_t size() const { return starts.size() - 1; }
  Range operator[](std::size_t i) const {
    T* base = const_cast<T*>(values.data());
    return Range{base + starts[i], base + starts[i + 1]};
  }
};

}  // namespace ishikor

#endif
