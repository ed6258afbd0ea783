/*
 * Copies both strings, null becoming empty, then runs initfunc's functions in order.
 */
#include "TROOT.h"

TROOT::TROOT(const char* name, const char* title, VoidFuncPtr_t* initfunc)
    : fName(name ? name : ""), fTitle(title ? title : "") {
  for (VoidFuncPtr_t* f = initfunc; f && *f; ++f) (*f)();
}
