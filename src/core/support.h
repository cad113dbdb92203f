// What the routines may use of R, without seeing any R type: the console
// output stream, failing with a message, and polling for a user interrupt.
#ifndef ISHIKOR_CORE_SUPPORT_H
#define ISHIKOR_CORE_SUPPORT_H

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

}  // namespace ishikor

#endif
