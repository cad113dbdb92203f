/*
 * Exposes kobanto_test to R, passing nodeid on untouched through entry::Call.
 */
#include "entry/frame.h"
#include "ishikor.h"
#include "board/board.h"

RcppExport SEXP ishikor_kobanto_test(SEXP nodeid) {
  return ishikor::entry::Call(ishikor::kobanto_test, nodeid);
}
