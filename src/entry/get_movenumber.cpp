/*
 * Exposes get_movenumber to R; entry::Call receives the arguments in the order given.
 */
#include "entry/frame.h"
#include "ishikor.h"
#include "gametree/gametree.h"

RcppExport SEXP ishikor_get_movenumber(SEXP ismove, SEXP children, SEXP one_based) {
  return ishikor::entry::Call(ishikor::get_movenumber, ismove, children, one_based);
}
