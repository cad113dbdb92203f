// What the routines may use of R, without seeing any R type: the console
// output stream, failing with a message, polling for a user interrupt, and
// R's character-set conversion.
#ifndef ISHIKOR_CORE_SUPPORT_H
#define ISHIKOR_CORE_SUPPORT_H

#include <cstddef>
#include <ostream>
#include <string>

namespace ishikor {

// R's standard console output (Rcpp's Rcout, writing through Rprintf).
std::ostream& Console();

// Ends the call with an R error carrying `message` (an Rcpp::exception).
[[noreturn]] void Stop(const std::string& message);

// Asks R whether the user pressed interrupt; if so, throws
// Rcpp::internal::InterruptedException, which the entry frame hands to R.
void CheckInterrupt();

// Converts `size` bytes at `in` from the encoding named `from` (a name R's
// iconv knows) to UTF-8, appending to `out`. Every byte that is not valid in
// `from` becomes U+FFFD and is counted in `invalid`. False, with nothing
// appended, when iconv does not know `from`.
bool ConvertToUtf8(const std::string& from, const char* in, std::size_t size,
                   std::string& out, std::size_t& invalid);

}  // namespace ishikor

#endif
