// Colon expansion.
#include "executive/colon_expansion.h"

extern "C" {
// PENDING: colon expansion (edit_colon_expand resolving :name, :*name, :+name
// and :=name through the field references); until it lands no text changes.
int edit_colon_expand(char **out, const char *text, int field_no, int occ, int count,
                      int start) {
  if (out) *out = nullptr;
  return 0;
}
}
