// Plain C++ containers that routines take from and hand back to the entry
// frame: a list of number vectors stored end to end, stretches of one text,
// named lists and data frames. No R types here: the frame (entry/frame.h)
// fills them from R values and turns them into R values.
#ifndef ISHIKOR_CORE_CONTAINERS_H
#define ISHIKOR_CORE_CONTAINERS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace ishikor {

// A list of number vectors stored end to end, read like a vector of vectors:
// list i holds values[starts[i]] up to, not including, values[starts[i + 1]].
// `starts` has one entry more than there are lists. One allocation serves
// all the lists instead of one per list.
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
  // Ends the list being filled: the values appended since the last call.
  void CloseList() { starts.push_back(values.size()); }
};

// A stretch of a text: `length` bytes from position `begin`.
struct TextSpan {
  std::uint32_t begin;
  std::uint32_t length;
};

// A character vector whose elements are stretches of one shared text, so
// that the strings are copied only once, straight into R.
struct TextSpans {
  std::string text;
  std::vector<TextSpan> spans;
};

// One element of a named list: an integer vector, a logical vector, a
// character vector or an unnamed list of integer vectors (nested or stored
// end to end), or a character vector of stretches of one text.
using Column = std::variant<std::vector<int>, std::vector<bool>,
                            std::vector<std::string>,
                            std::vector<std::vector<int>>, TextSpans,
                            FlatLists<int>>;

// A named list, elements in the order they were added.
struct NamedList {
  std::vector<std::pair<std::string, Column>> elements;

  void Add(std::string name, Column value) {
    elements.emplace_back(std::move(name), std::move(value));
  }
};

// A data frame: a named list of equal-length integer or logical columns.
struct DataFrame {
  NamedList columns;

  void Add(std::string name, Column value) {
    columns.Add(std::move(name), std::move(value));
  }
};

}  // namespace ishikor

#endif
