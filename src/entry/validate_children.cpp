/*
 * Gives R a C-linkage symbol for validate_children; entry::Call's SEXP is returned unchanged.
 */
#include "entry/frame.h"
#include "ishikor.h"
#include "gametree/gametree.h"

RcppExport SEXP ishikor_validate_children(SEXP children) {
  return ishikor::entry::Call(ishikor::validate_children, children);
}
