// The entry point that writes a text file safely (record/files.cpp).
#include "entry/frame.h"
#include "ishikor.h"

#include <string>
#include <string_view>

#include "record/record.h"

// Writes the bytes of `text` (a single string, written as it is) to the
// file `path` (a single string; "~" expanded) through WriteFileSafely.
// Returns "" when the file was written, else why it was not.
RcppExport SEXP ishikor_write_file(SEXP text, SEXP path) {
  return ishikor::entry::Guard<false>([&]() -> SEXP {
    auto single = [](SEXP x) {
      return TYPEOF(x) == STRSXP && XLENGTH(x) == 1 && STRING_ELT(x, 0) != NA_STRING;
    };
    if (!single(text) || !single(path)) {
      throw Rcpp::not_compatible("expecting a single string of text and a single path");
    }
    SEXP bytes = STRING_ELT(text, 0);
    const std::string file = R_ExpandFileName(Rf_translateChar(STRING_ELT(path, 0)));
    std::string error;
    ishikor::record::WriteFileSafely(
        file, std::string_view(CHAR(bytes), static_cast<std::size_t>(LENGTH(bytes))), error);
    return Rf_mkString(error.c_str());
  });
}
