/*
 * Exposes expand_rectangle to .Call; the routine's own signature picks both conversions.
 */
#include "entry/frame.h"
#include "ishikor.h"
#include "sgf/sgf.h"

RcppExport SEXP ishikor_expand_rectangle(SEXP rectvec) {
  return ishikor::entry::Call(ishikor::expand_rectangle, rectvec);
}
