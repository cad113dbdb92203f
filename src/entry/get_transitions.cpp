/*
 * Exposes get_transitions to R, forwarding six SEXPs by position, so their order matters.
 */
#include "entry/frame.h"
#include "ishikor.h"
#include "transitions/transitions.h"

RcppExport SEXP ishikor_get_transitions(SEXP boardsize, SEXP ismove, SEXP x, SEXP y, SEXP color, SEXP nodeid) {
  return ishikor::entry::Call(ishikor::get_transitions, boardsize, ismove, x, y, color, nodeid);
}
