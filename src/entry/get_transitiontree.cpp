/*
 * Exposes get_transitiontree to R; all eight parameters are SEXP, so swapping two would still
 * compile.
 */
#include "entry/frame.h"
#include "ishikor.h"
#include "transitions/transitions.h"

RcppExport SEXP ishikor_get_transitiontree(SEXP boardsize, SEXP ismove, SEXP x, SEXP y, SEXP color, SEXP nodeid, SEXP children, SEXP one_based) {
  return ishikor::entry::Call(ishikor::get_transitiontree, boardsize, ismove, x, y, color, nodeid, children, one_based);
}
