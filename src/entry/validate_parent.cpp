/*
 * Forwards parent, still the SEXP R passed, to validate_parent by way of entry::Call.
 */
#include "entry/frame.h"
#include "ishikor.h"
#include "gametree/gametree.h"

RcppExport SEXP ishikor_validate_parent(SEXP parent) {
  return ishikor::entry::Call(ishikor::validate_parent, parent);
}
