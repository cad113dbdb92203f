/*
 * Exposes make_sgftree to R, with both arguments still raw SEXPs here.
 */
#include "entry/frame.h"
#include "ishikor.h"
#include "sgf/sgf.h"

RcppExport SEXP ishikor_make_sgftree(SEXP sgf, SEXP node_tree) { return ishikor::entry::Call(ishikor::make_sgftree, sgf, node_tree); }
