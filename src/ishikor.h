// The library's C interface: the .Call entry points, exported by name
// (nothing is registered with R). Each is defined in src/entry/<routine>.cpp.
#ifndef ISHIKOR_ISHIKOR_H
#define ISHIKOR_ISHIKOR_H

#include <Rinternals.h>

#ifdef __cplusplus
extern "C" {
#endif

SEXP ishikor_char_to_coord(SEXP charvec);
SEXP ishikor_expand_rectangle(SEXP rectvec);
SEXP ishikor_validate_children(SEXP children);
SEXP ishikor_validate_parent(SEXP parent);

#ifdef __cplusplus
}
#endif

#endif
