/*
 * Exposes parent_to_childrenC to R; entry::Call's result is returned as is.
 */
#include "entry/frame.h"
#include "ishikor.h"
#include "gametree/gametree.h"

RcppExport SEXP ishikor_parent_to_childrenC(SEXP parent) {
  return ishikor::entry::Call(ishikor::parent_to_childrenC, parent);
}
