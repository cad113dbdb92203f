// Plain C++ descriptions of the list and data-frame results that routines
// hand back to the entry frame. No R types here: the frame (frame.h) turns
// them into R values.
#ifndef ISHIKOR_ENTRY_RESULTS_H
#define ISHIKOR_ENTRY_RESULTS_H

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace ishikor {

// One element of a named list: an integer vector, a logical vector, a
// character vector or an unnamed list of integer vectors.
using Column = std::variant<std::vector<int>, std::vector<bool>,
                            std::vector<std::string>,
                            std::vector<std::vector<int>>>;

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
