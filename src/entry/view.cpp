// The entry point of the interactive viewer: a game's view data (view/) as
// the JSON text view() hands to the page.
#include "entry/frame.h"
#include "entry/records.h"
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
    if (entry::FromR(game, given, error)) {
      view::ViewGame(given.View(), data);
    } else if (view::RepairTree(given.parent, given.children, given.properties, notes) &&
               !record::CheckGame(given.View())) {
      view::ViewGame(given.View(), data);
      std::string note = "the game's tree is broken (" + error + "): shown as far as its parts agree";
      for (const std::string& more : notes) note += "; " + more;
      view::NoteFault(note, data);
    } else {
      view::FaultOnly(error, data);
    }
    const std::string json = view::ViewJson(data);
    Rcpp::Shield<SEXP> text(Rf_allocVector(STRSXP, 1));
    SET_STRING_ELT(text, 0, entry::Utf8(json));
    return entry::RList({"json"}, {text});
  });
}

}  // namespace ishikor
