// Field value API: reads and writes by element, by object id and on a given
// screen, and clearing the current field from the cursor.
#include <cstring>

#include "executive/edit_masks.h"
#include "executive/field_editing.h"
#include "executive/field_props.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/window_stack.h"
#include "foundation/memory.h"
#include "screen/object_ids.h"
#include "screen/objects.h"

namespace {

// Runs fn with `screen` made the current screen, putting the old one back.
template <typename Fn>
auto on_screen(scr_record *screen, Fn fn) {
  // The result is taken before the old screen is put back, and the callbacks return only from
  // themselves, so their early -1 results still pass through the restoring call.
  scr_record *was = exe_current_screen();
  exe_set_current_screen(screen);
  auto r = fn();
  exe_set_current_screen(was);
  return r;
}

// The reference of an id's object at an occurrence (no link to local data
// blocks); null when the id names no field or group.
edit_item_ref *ref_of_id(edit_item_ref *ref, int space, int id, int occurrence, int mode) {
  edit_ref_init(ref);
  obj_id_record *rec = obj_id_lookup(space, id);
  if (!rec || !rec->object || occurrence < 0) return nullptr;
  auto *hdr = static_cast<obj_header *>(rec->object);
  if (hdr->kind == OBJ_FIELD && (rec->flags & PROP_F_ELEMENT)) {
    // An element-form id addresses the field's element.
    auto *f = static_cast<fld_record *>(rec->object);
    // Occurrences 0 and 1 both mean the first element. In a field of three elements, 3 addresses
    // elems[2] and 4 is refused.
    if (occurrence > f->n_elems) return nullptr;
    return edit_ref_of_element(ref, &f->elems[occurrence ? occurrence - 1 : 0], 0, mode);
  }
  return edit_ref_of_object(ref, rec->object, occurrence ? occurrence : 1, mode, 0);
}

}  // namespace

extern "C" {

// Like the other accessors here it resolves a reference, uses it and frees it. The free belongs
// only to the path where resolving succeeded.
int edit_field_read(char *buffer, fld_element *element) {
  if (!element) return -1;
  edit_item_ref ref;
  if (!edit_ref_of_element(&ref, element, 0, REF_READ)) return -1;
  int n = edit_ref_read(buffer, &ref);
  edit_ref_free(&ref, 0);
  return n;
}

int edit_clear_to_end(int mode) {
  scr_record *s = exe_current_screen();
  if (!s || !s->cur_elem) return -1;
  fld_element *e = s->cur_elem;
  // The cursor's data position (a masked field clears its data form).
  int position = edit_mask_cursor_data_pos(e, edit_cursor_pos());
  // The position is held between 0 and the data length. At the data length no character is left to
  // blank, unless the field is right-justified, where edit_ref_clear_from starts from 0 anyway.
  if (position < 0) position = 0;
  if (position > edit_fld_data_length(e->field)) position = edit_fld_data_length(e->field);
  edit_item_ref ref;
  if (!edit_ref_of_element(&ref, e, 0, REF_WRITE)) return -1;
  // Mode is reduced to 0 or 1, because -1 would make edit_ref_clear_from only work out the text
  // without storing it. Its result 2, for a date filled in, is reported as 0 below.
  int r = edit_ref_clear_from(&ref, position, nullptr, mode ? 1 : 0);
  edit_ref_free(&ref, 0);
  return r < 0 ? -1 : 0;
}

int val_put_by_id(int space, int id, int occurrence, const char *text) {
  edit_item_ref ref;
  if (!ref_of_id(&ref, space, id, occurrence, REF_WRITE)) return -1;
  int r = edit_ref_store(&ref, text);
  edit_ref_free(&ref, 0);
  return r;
}

int val_put_int_by_id(int space, int id, int occurrence, long value) {
  // Sixteen bytes is the bound edit_int_text formats to, so the two sizes must change together.
  char text[16];
  edit_int_text(value, text);
  return val_put_by_id(space, id, occurrence, text);
}

int edit_obj_read_text(int space, int id, int occurrence, char *buffer) {
  edit_item_ref ref;
  if (!ref_of_id(&ref, space, id, occurrence, REF_READ)) return -1;
  int n = edit_ref_read(buffer, &ref);
  edit_ref_free(&ref, 0);
  return n;
}

int edit_obj_itofield(int space, int id, int occurrence, int value) {
  edit_item_ref ref;
  if (!ref_of_id(&ref, space, id, occurrence, REF_WRITE)) return -1;
  const int rc = edit_ref_put_int(&ref, value);
  edit_ref_free(&ref, 0);
  return rc;
}

// The text is copied into the buffer from rt_scratch_buffer before the reference is freed, so the
// pointer stays usable after that free. Null means there was no buffer or the id did not resolve.
char *edit_objid_text(int space, int id, int occurrence) {
  char *buf = rt_scratch_buffer();
  if (!buf || edit_obj_read_text(space, id, occurrence, buf) < 0) return nullptr;
  return buf;
}

int edit_getfield_on(scr_record *screen, const char *name, int n, int occurrence, char *buffer) {
  if (!screen) return -1;
  return on_screen(screen, [&] {
    edit_item_ref ref;
    // A name that is not empty wins, and the number is then passed as 0, so the resolver never
    // gets two addresses at once.
    if (!edit_ref_resolve(&ref, name, name && *name ? 0 : n, 0, occurrence, REF_READ)) return -1;
    int r = edit_ref_read(buffer, &ref);
    edit_ref_free(&ref, 0);
    return r;
  });
}

int edit_put_field_on(scr_record *screen, int n, int occurrence, const char *text) {
  if (!screen) return -1;
  // sm_o_putfield takes no screen argument, which is why the target has to be made current around
  // the call.
  return on_screen(screen, [&] { return sm_o_putfield(n, occurrence, text); });
}

int edit_put_named_on(scr_record *screen, const char *name, int occurrence, const char *text) {
  if (!screen || !name) return -1;
  // Occurrence 0 means none was given and goes to the form by name alone; any other value is
  // passed on as the occurrence.
  return on_screen(screen, [&] { return occurrence ? sm_i_putfield(name, occurrence, text) : sm_n_putfield(name, text); });
}

int edit_put_element(fld_element *element, const char *text) {
  if (!element) return -1;
  edit_item_ref ref;
  if (!edit_ref_of_element(&ref, element, 0, REF_WRITE)) return -1;
  int r = edit_ref_store(&ref, text);
  edit_ref_free(&ref, 0);
  return r;
}

int edit_put_field_occ(fld_record *field, int occurrence, const char *text) {
  // Occurrences count from 1 here, and 0 is refused, unlike in the id forms, where 0 stands for
  // the first.
  if (!field || occurrence < 1) return -1;
  edit_item_ref ref;
  if (!edit_ref_of_field_occ(&ref, field, occurrence, REF_WRITE)) return -1;
  int r = edit_ref_store(&ref, text);
  edit_ref_free(&ref, 0);
  return r;
}

}  // extern "C"
