/*
 * Exposes get_branchpath to R, leaving its three arguments unconverted for entry::Call.
 */
#include "entry/frame.h"
#include "ishikor.h"
#include "gametree/gametree.h"

RcppExport SEXP ishikor_get_branchpath(SEXP parent, SEXP nodeid, SEXP one_based) {
  return ishikor::entry::Call(ishikor::get_branchpath, parent, nodeid, one_based);
}
