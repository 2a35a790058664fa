// Field descriptors: the text naming a field, array or variable that
// CATQUERY writes into, turned into an item reference.
#include "dbms/binding.h"
#include "dbms/dbm_state.h"
#include "script/calc.h"

extern "C" {

int dbm_parse_field_descriptor(const char **cursor, edit_item_ref *out) {
  constexpr int kNoName = 32878;  // SM_NONAME
  if (!cursor || !*cursor || !out) return kNoName;
  const char *p = *cursor;
  while (*p == ' ' || *p == '\t') ++p;
  if (!*p) return kNoName;
  calc_ref parsed;
  const char *err = nullptr;
  if (calc_parse_ref(&parsed, &p, 0, 0, CALC_F_BLANK_ENDS, &err) != 0) return kNoName;
  edit_item_ref ref;
  edit_ref_init(&ref);
  if (!edit_ref_from_parse(&parsed, &ref, 0, REF_READ)) return SM_FNUM;
  *out = ref;
  while (*p == ' ' || *p == '\t') ++p;
  *cursor = p;
  return 0;
}

}  // extern "C"
