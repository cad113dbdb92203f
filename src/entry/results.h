// Plain C++ descriptions of the list and data-frame results that routines
// hand back to the entry frame. No R types here: the frame (frame.h) turns
// them into R values.
#ifndef ISHIKOR_ENTRY_RESULTS_H
#define ISHIKOR_ENTRY_RESULTS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace ishikor {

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

// A list of integer vectors stored end to end: vector i holds
// values[starts[i]] up to, not including, values[starts[i + 1]]. `starts`
// has one entry more than there are vectors.
struct IntLists {
  std::vector<int> values;
  std::vector<std::size_t> starts{0};
};

// One element of a named list: an integer vector, a logical vector, a
// character vector or an unnamed list of integer vectors (nested or stored
// end to end), or a character vector of stretches of one text.
using Column = std::variant<std::vector<int>, std::vector<bool>,
                            std::vector<std::string>,
                            std::vector<std::vector<int>>, TextSpans,
                            IntLists>;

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
