/*
 * Lets R call prune_sgf by handing both SEXP arguments to entry::Call.
 */
#include "entry/frame.h"
#include "ishikor.h"
#include "sgf/sgf.h"

RcppExport SEXP ishikor_prune_sgf(SEXP sgf, SEXP keep_first) { return ishikor::entry::Call(ishikor::prune_sgf, sgf, keep_first); }
