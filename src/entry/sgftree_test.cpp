/*
 * Exposes sgftree_test to R under a C-linkage symbol, running it through entry::Call.
 */
#include "entry/frame.h"
#include "ishikor.h"
#include "sgf/sgf.h"

RcppExport SEXP ishikor_sgftree_test(SEXP sgf) { return ishikor::entry::Call(ishikor::sgftree_test, sgf); }
