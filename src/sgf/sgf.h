// SGF records handled as text: point coordinates and rectangles.
#ifndef ISHIKOR_SGF_SGF_H
#define ISHIKOR_SGF_SGF_H

#include <string>
#include <vector>

#include "entry/results.h"

namespace ishikor {

// The letter value of every one-byte element: the byte as a signed 8-bit
// number minus 96 ('a' is 1).
std::vector<int> char_to_coord(std::vector<std::string> charvec);

// Every point covered by point ("ab") and rectangle ("aa:cc") expressions:
// a data frame with the columns "x", "y" and "index".
DataFrame expand_rectangle(std::vector<std::string> rectvec);

}  // namespace ishikor

#endif
