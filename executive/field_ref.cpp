// Field reference entries used before the field-reference layer exists.
#include <cstring>

#include "executive/field_ref.h"
#include "foundation/memory.h"

extern "C" {

void edit_ref_init(edit_item_ref *ref) {
  if (ref) std::memset(ref, 0, sizeof *ref);
}

// PENDING: field references (edit_ref_resolve over screens, local data
// blocks, script variables and named constants); no screen exists yet, so
// no address resolves.
edit_item_ref *edit_ref_resolve(edit_item_ref *ref, const char *name, int field, int element,
                                int occurrence, int mode) {
  edit_ref_init(ref);
  return nullptr;
}

// PENDING: field references (edit_ref_from_parse); nothing resolves yet.
edit_item_ref *edit_ref_from_parse(const calc_ref_record *parsed, edit_item_ref *ref,
                                   int occurrence, int mode) {
  edit_ref_init(ref);
  return nullptr;
}

void edit_ref_free(edit_item_ref *ref, int free_record) {
  if (!ref) return;
  if (ref->flags & 0x0001) {
    sm_ffree(ref->data);
    ref->data = nullptr;
    ref->flags &= ~0x0001;
  }
  if (free_record) sm_ffree(ref);
}

// PENDING: field value API (edit_ref_read with the justification and widget
// rules); until then the text with trailing blanks cut.
int edit_ref_read(char *buffer, const edit_item_ref *ref) {
  if (!ref) return -1;
  int n = 0;
  if (ref->data)
    while (n < ref->length && ref->data[n]) n++;
  while (n > 0 && ref->data[n - 1] == ' ') n--;
  if (buffer) {
    if (n) std::memcpy(buffer, ref->data, size_t(n));
    buffer[n] = '\0';
  }
  return n;
}

}
