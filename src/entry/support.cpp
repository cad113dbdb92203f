#include "entry/support.h"

#include <Rcpp.h>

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
