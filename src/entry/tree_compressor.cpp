/*
 * Hands children and one_based, matched by position, to tree_compressor through entry::Call.
 */
#include "entry/frame.h"
#include "ishikor.h"
#include "gametree/gametree.h"

RcppExport SEXP ishikor_tree_compressor(SEXP children, SEXP one_based) {
  return ishikor::entry::Call(ishikor::tree_compressor, children, one_based);
}
