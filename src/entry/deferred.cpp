#include "entry/deferred.h"

#include <R_ext/Altrep.h>
#include <R_ext/Rdynload.h>

#include <cstddef>
#include <string>
#include <utility>

namespace ishikor {
namespace entry {

namespace {

// What the vector holds until its strings are made: the text and the
// stretches. `count` stays when the text is released.
struct Held {
  TextSpans value;
  R_xlen_t count;
};

// data1: an external pointer to the Held. data2: R_NilValue at first; a
// list holding every string made so far (NULL for those not yet made) once
// one element has been read, so that each string is made once and stays
// protected by the vector, as R expects of what it reads from a character
// vector; the plain character vector once R has asked for the storage.
Held* HeldOf(SEXP x) {
  return static_cast<Held*>(R_ExternalPtrAddr(R_altrep_data1(x)));
}

void Release(SEXP pointer) {
  delete static_cast<Held*>(R_ExternalPtrAddr(pointer));
  R_ClearExternalPtr(pointer);
}

SEXP MakeString(const Held& held, R_xlen_t i) {
  const TextSpan& span = held.value.spans[static_cast<std::size_t>(i)];
  return Rf_mkCharLenCE(held.value.text.data() + span.begin,
                        static_cast<int>(span.length), CE_NATIVE);
}

// The plain vector, made (reusing the strings already made) and kept as
// data2 on the first call; the text is let go then.
SEXP Materialize(SEXP x) {
  SEXP made = R_altrep_data2(x);
  if (TYPEOF(made) == STRSXP) return made;
  Held* held = HeldOf(x);
  SEXP out = PROTECT(Rf_allocVector(STRSXP, held->count));
  for (R_xlen_t i = 0; i < held->count; ++i) {
    SEXP s = made == R_NilValue ? R_NilValue : VECTOR_ELT(made, i);
    SET_STRING_ELT(out, i, s != R_NilValue ? s : MakeString(*held, i));
  }
  R_set_altrep_data2(x, out);
  UNPROTECT(1);
  std::string().swap(held->value.text);
  std::vector<TextSpan>().swap(held->value.spans);
  return out;
}

R_xlen_t Length(SEXP x) { return HeldOf(x)->count; }

Rboolean Inspect(SEXP x, int, int, int, void (*)(SEXP, int, int, int)) {
  SEXP made = R_altrep_data2(x);
  Rprintf(" ishikor text spans (len=%td, %s)\n", static_cast<std::ptrdiff_t>(Length(x)),
          made == R_NilValue ? "none made" : TYPEOF(made) == STRSXP ? "all made" : "some made");
  return TRUE;
}

void* Dataptr(SEXP x, Rboolean) { return DATAPTR(Materialize(x)); }

const void* DataptrOrNull(SEXP x) {
  SEXP made = R_altrep_data2(x);
  return TYPEOF(made) == STRSXP ? DATAPTR(made) : nullptr;
}

SEXP Elt(SEXP x, R_xlen_t i) {
  SEXP made = R_altrep_data2(x);
  if (TYPEOF(made) == STRSXP) return STRING_ELT(made, i);
  if (made == R_NilValue) {
    made = Rf_allocVector(VECSXP, HeldOf(x)->count);
    R_set_altrep_data2(x, made);
  }
  SEXP s = VECTOR_ELT(made, i);
  if (s == R_NilValue) {
    s = PROTECT(MakeString(*HeldOf(x), i));
    SET_VECTOR_ELT(made, i, s);
    UNPROTECT(1);
  }
  return s;
}

void SetElt(SEXP x, R_xlen_t i, SEXP value) {
  PROTECT(value);
  SET_STRING_ELT(Materialize(x), i, value);
  UNPROTECT(1);
}

int NoNA(SEXP x) {
  // Stretches of text are never NA; a string set since may be.
  return TYPEOF(R_altrep_data2(x)) == STRSXP ? 0 : 1;
}

R_altrep_class_t TextSpansClass() {
  static const R_altrep_class_t cls = [] {
    R_altrep_class_t c = R_make_altstring_class("ishikor_text_spans", "ishikor",
                                                R_getDllInfo("ishikor"));
    R_set_altrep_Length_method(c, Length);
    R_set_altrep_Inspect_method(c, Inspect);
    R_set_altvec_Dataptr_method(c, Dataptr);
    R_set_altvec_Dataptr_or_null_method(c, DataptrOrNull);
    R_set_altstring_Elt_method(c, Elt);
    R_set_altstring_Set_elt_method(c, SetElt);
    R_set_altstring_No_NA_method(c, NoNA);
    return c;
  }();
  return cls;
}

}  // namespace

SEXP DeferredStrings(TextSpans&& value) {
  const R_altrep_class_t cls = TextSpansClass();
  const R_xlen_t count = static_cast<R_xlen_t>(value.spans.size());
  Held* held = new Held{std::move(value), count};
  SEXP pointer = PROTECT(R_MakeExternalPtr(held, R_NilValue, R_NilValue));
  R_RegisterCFinalizerEx(pointer, Release, TRUE);
  SEXP out = R_new_altrep(cls, pointer, R_NilValue);
  UNPROTECT(1);
  return out;
}

}  // namespace entry
}  // namespace ishikor
