/*
 * Passes the R argument to children_to_parentC through the entry frame.
 */
#include "entry/frame.h"
#include "ishikor.h"
#include "gametree/gametree.h"

RcppExport SEXP ishikor_children_to_parentC(SEXP children) {
  return ishikor::entry::Call(ishikor::children_to_parentC, children);
}
