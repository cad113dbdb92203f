/*
 * Passes an R character vector to char_to_coord through the entry frame.
 */
#include "entry/frame.h"
#include "ishikor.h"
#include "sgf/sgf.h"

RcppExport SEXP ishikor_char_to_coord(SEXP charvec) {
  return ishikor::entry::Call(ishikor::char_to_coord, charvec);
}
