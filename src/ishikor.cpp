// Library load hook. The entry points (declared in ishikor.h) are found by R
// through their exported names: nothing is registered, and dynamic symbol
// lookup stays on, as it is by default. Loading does nothing else.
#include <R_ext/Rdynload.h>
#include <R_ext/Visibility.h>

#include "ishikor.h"

extern "C" attribute_visible void R_init_ishikor(DllInfo* dll) {
  R_useDynamicSymbols(dll, TRUE);
}
