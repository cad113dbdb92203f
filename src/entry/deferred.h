// A character vector whose elements are stretches of one text, handed to R
// without making the R strings: each string is made when R first reads it
// (R's ALTREP string vectors), and all of them at once when R asks for the
// vector's storage. R code sees an ordinary character vector.
#ifndef ISHIKOR_ENTRY_DEFERRED_H
#define ISHIKOR_ENTRY_DEFERRED_H

#include <Rinternals.h>

#include "entry/results.h"

namespace ishikor {
namespace entry {

// Takes over the text and the spans. Returns an unprotected vector.
SEXP DeferredStrings(TextSpans&& value);

}  // namespace entry
}  // namespace ishikor

#endif
