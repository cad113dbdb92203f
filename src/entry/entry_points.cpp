// The .Call entry points of the library, each exported by name (nothing is
// registered with R; see ishikor.h), and the R services that routines reach
// through core/support.h. Every entry point is the entry frame (frame.h)
// around one routine. The entry points of the reading path are in
// reading.cpp.
#include "entry/frame.h"
#include "ishikor.h"

#include <R_ext/Riconv.h>

#include <cerrno>

#include "board/board.h"
#include "core/support.h"
#include "gametree/gametree.h"
#include "record/record.h"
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

bool ConvertToUtf8(const std::string& from, const char* in, std::size_t size,
                   std::string& out, std::size_t& invalid) {
  void* cd = Riconv_open("UTF-8", from.c_str());
  if (cd == reinterpret_cast<void*>(-1)) return false;
  struct Closer {
    void* cd;
    ~Closer() { Riconv_close(cd); }
  } closer{cd};
  const char* next = in;
  std::size_t left = size;
  char buffer[16384];
  auto flush = [&](char* end) { out.append(buffer, static_cast<std::size_t>(end - buffer)); };
  while (left > 0) {
    char* to = buffer;
    std::size_t room = sizeof buffer;
    errno = 0;
    const std::size_t done = Riconv(cd, &next, &left, &to, &room);
    flush(to);
    if (done != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    // An invalid or incomplete sequence: its first byte becomes U+FFFD and
    // the conversion starts afresh after it.
    out.append("\xEF\xBF\xBD");
    ++invalid;
    ++next;
    --left;
    Riconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  char* to = buffer;
  std::size_t room = sizeof buffer;
  Riconv(cd, nullptr, nullptr, &to, &room);
  flush(to);
  return true;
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

RcppExport SEXP ishikor_char_to_coord(SEXP charvec) {
  return Call(ishikor::char_to_coord, charvec);
}

RcppExport SEXP ishikor_expand_rectangle(SEXP rectvec) {
  return Call(ishikor::expand_rectangle, rectvec);
}
