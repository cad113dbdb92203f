// The entry point of the interactive viewer: a game's view data (view/) as
// the JSON text view() hands to the page.
#include "entry/frame.h"
#include "entry/games.h"
#include "entry/values.h"
#include "ishikor.h"

#include "view/view.h"

namespace ishikor {

// list(json = the view data). A game whose tree does not hold together is
// shown as far as its parts agree; an object that is no game at all gives
// the view of an empty board naming why.
RcppExport SEXP ishikor_view_data(SEXP game) {
  return entry::Guard<false>([&]() -> SEXP {
    entry::GivenGame given;
    std::string error;
    view::ViewData data;
    std::vector<std::string> notes;
    // The one reader of game objects, repairing: values that are not UTF-8
    // are shown with U+FFFD, and a tree that does not hold together is
    // mended as far as its parts agree.
    const entry::Refusal refusal = entry::ReadGame(game, R_NilValue, given, error, true);
    if (refusal == entry::Refusal::kNone) {
      view::ViewGame(given.View(), data);
    } else if (refusal == entry::Refusal::kTree &&
               view::RepairTree(given.parent, given.children, given.properties, notes) &&
               !record::CheckGame(given.View())) {
      view::ViewGame(given.View(), data);
      std::string note = "the game's tree is broken (" + error + "): shown as far as its parts agree";
      for (const std::string& more : notes) note += "; " + more;
      view::NoteFault(note, data);
    } else {
      view::FaultOnly(error, data);
    }
    if (!given.repairs.empty() && refusal != entry::Refusal::kObject) {
      view::NoteFault(given.repairs, data);
    }
    const std::string json = view::ViewJson(data);
    Rcpp::Shield<SEXP> text(Rf_allocVector(STRSXP, 1));
    SET_STRING_ELT(text, 0, entry::Utf8(json));
    return entry::List().Add("json", text).Make();
  });
}

}  // namespace ishikor
