// The .Call entry points of the library, each exported by name (nothing is
// registered with R; see ishikor.h), and the R services that routines reach
// through core/support.h. Every entry point is the entry frame (frame.h)
// around one routine.
#include "entry/frame.h"
#include "ishikor.h"

#include "board/board.h"
#include "core/support.h"
#include "gametree/gametree.h"
#include "sgf/sgf.h"
#include "transitions/transitions.h"

namespace ishikor {

std::ostream& Console() { return Rcpp::Rcout; }

void Stop(const std::string& message) { Rcpp::stop(message); }

namespace {
void CheckUserInterrupt(void*) { R_CheckUserInterrupt(); }
}  // namespace

void CheckInterrupt() {
  // Under R_ToplevelExec R's jump for the interrupt cannot cross our frames;
  // a FALSE answer means the check did not complete: the user interrupted.
  if (!R_ToplevelExec(CheckUserInterrupt, nullptr)) {
    throw Rcpp::internal::InterruptedException();
  }
}

}  // namespace ishikor

using ishikor::entry::Call;

// Board engine.

RcppExport SEXP ishikor_kobanto_test(SEXP nodeid) {
  return Call(ishikor::kobanto_test, nodeid);
}

// Transitions.

RcppExport SEXP ishikor_get_transitions(SEXP boardsize, SEXP ismove, SEXP x, SEXP y,
                                        SEXP color, SEXP nodeid) {
  return Call(ishikor::get_transitions, boardsize, ismove, x, y, color, nodeid);
}

RcppExport SEXP ishikor_get_transitiontree(SEXP boardsize, SEXP ismove, SEXP x, SEXP y,
                                           SEXP color, SEXP nodeid, SEXP children,
                                           SEXP one_based) {
  return Call(ishikor::get_transitiontree, boardsize, ismove, x, y, color, nodeid,
              children, one_based);
}

// Game trees in index form.

RcppExport SEXP ishikor_validate_children(SEXP children) {
  return Call(ishikor::validate_children, children);
}

RcppExport SEXP ishikor_validate_parent(SEXP parent) {
  return Call(ishikor::validate_parent, parent);
}

RcppExport SEXP ishikor_children_to_parentC(SEXP children) {
  return Call(ishikor::children_to_parentC, children);
}

RcppExport SEXP ishikor_parent_to_childrenC(SEXP parent) {
  return Call(ishikor::parent_to_childrenC, parent);
}

RcppExport SEXP ishikor_get_branchpath(SEXP parent, SEXP nodeid, SEXP one_based) {
  return Call(ishikor::get_branchpath, parent, nodeid, one_based);
}

RcppExport SEXP ishikor_get_movenumber(SEXP ismove, SEXP children, SEXP one_based) {
  return Call(ishikor::get_movenumber, ismove, children, one_based);
}

RcppExport SEXP ishikor_tree_compressor(SEXP children, SEXP one_based) {
  return Call(ishikor::tree_compressor, children, one_based);
}

// SGF text.

RcppExport SEXP ishikor_make_sgftree(SEXP sgf, SEXP node_tree) {
  return Call(ishikor::make_sgftree, sgf, node_tree);
}

RcppExport SEXP ishikor_sgftree_test(SEXP sgf) {
  return Call(ishikor::sgftree_test, sgf);
}

RcppExport SEXP ishikor_prune_sgf(SEXP sgf, SEXP keep_first) {
  return Call(ishikor::prune_sgf, sgf, keep_first);
}

RcppExport SEXP ishikor_write_sgf(SEXP sizes, SEXP parent, SEXP child_counts, SEXP children,
                                  SEXP row_counts, SEXP prop_node, SEXP prop_id,
                                  SEXP prop_value, SEXP keep_counts, SEXP keep) {
  return Call(ishikor::write_sgf, sizes, parent, child_counts, children, row_counts, prop_node,
              prop_id, prop_value, keep_counts, keep);
}

RcppExport SEXP ishikor_char_to_coord(SEXP charvec) {
  return Call(ishikor::char_to_coord, charvec);
}

RcppExport SEXP ishikor_expand_rectangle(SEXP rectvec) {
  return Call(ishikor::expand_rectangle, rectvec);
}
