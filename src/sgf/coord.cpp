/*
 * Converts SGF coordinate letters to integers and expands point and rectangle expressions into a
 * table of points. Both entry points check the whole input before converting anything, and the
 * conversion loops rely on those checks for their fixed character indexes.
 */
#include <utility>

#include "core/support.h"
#include "sgf/sgf.h"

namespace ishikor {

namespace {

// Going through signed char gives the same result whether plain char is signed or not: 'A' gives
// -31, byte 0xE4 gives -124.
int LetterValue(char byte) { return static_cast<signed char>(byte) - 96; }

bool IsPointOrRectangle(const std::string& expression) {
  return expression.size() == 2 ||
         (expression.size() == 5 && expression[2] == ':');
}

}  // namespace

std::vector<int> char_to_coord(std::vector<std::string> charvec) {
  for (const std::string& element : charvec) {
    if (element.size() != 1) {
      Console() << element << "\n";
      Stop("each element of charvec must be length 1");
    }
  }
  std::vector<int> result;
  result.reserve(charvec.size());
  for (const std::string& element : charvec) {
    result.push_back(LetterValue(element[0]));
  }
  return result;
}

DataFrame expand_rectangle(std::vector<std::string> rectvec) {
  for (const std::string& element : rectvec) {
    if (!IsPointOrRectangle(element)) {
      Console() << element << "\n";
      Stop("unregnized rectangle expression");
    }
  }
  std::vector<int> xs, ys, index;
  for (std::size_t i = 0; i < rectvec.size(); ++i) {
    const std::string& element = rectvec[i];
    int xlo = LetterValue(element[0]), xhi = xlo;
    int ylo = LetterValue(element[1]), yhi = ylo;
    if (element.size() == 5) {
      xhi = LetterValue(element[3]);
      yhi = LetterValue(element[4]);
      // Corners may come in either order: "cc:aa" covers the same 9 points as "aa:cc".
      if (xhi < xlo) std::swap(xlo, xhi);
    }
    if (yhi < ylo) std::swap(ylo, yhi);
    for (int x = xlo; x <= xhi; ++x) {
      for (int y = ylo; y <= yhi; ++y) {
        xs.push_back(x);
        ys.push_back(y);
        // The 1-based number of the source expression. Overlaps are kept, so "aa" and "aa:ab"
        // yield point (1, 1) twice, with index 1 and 2.
        index.push_back(static_cast<int>(i) + 1);
      }
    }
  }
  DataFrame frame;
  frame.Add("x", std::move(xs));
  frame.Add("y", std::move(ys));
  frame.Add("index", std::move(index));
  return frame;
}

}  // namespace ishikor
