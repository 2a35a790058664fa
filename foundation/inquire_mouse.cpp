// Inquiry of the mouse state and field inquiry by object id.
#include "executive/field_ref.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"
#include "screen/object_ids.h"

extern "C" {

// PENDING: mouse support (sm_ms_inquire answers from the last mouse event:
// its display position, shift state, buttons, element and screen-relative
// position); until it lands no mouse event has happened.
int sm_ms_inquire(int code) {
  (void)code;
  return -1;
}

// PENDING: mouse support (the name of the screen under the mouse).
char *sm_mus_form(void) {
  char *b = rt_scratch_buffer();
  b[0] = '\0';
  return b;
}

// PENDING: mouse support (the time stamp of the last mouse event).
double sm_mus_time(void) { return 0.0; }

int cfg_finquire_by_id(int space, int id, int occurrence, int code) {
  obj_id_record *rec = obj_id_lookup(space, id);
  if (!rec || !rec->object) return -1;
  edit_item_ref r;
  edit_item_ref *ok = nullptr;
  if (rec->kind == OBJ_FIELD || rec->kind == OBJ_FIELD_BY_ID) {
    auto *f = static_cast<fld_record *>(rec->object);
    if (rec->flags & PROP_F_ELEMENT) {
      int e = occurrence > 0 ? occurrence : 1;
      ok = e <= f->n_elems ? edit_ref_of_element(&r, &f->elems[e - 1], 0, REF_STRUCTURE) : nullptr;
    } else {
      ok = edit_ref_of_field_occ(&r, f, occurrence > 0 ? occurrence : 1,
                                 code == FD_SCATTR ? REF_READ : REF_STRUCTURE);
    }
  } else {
    ok = edit_ref_of_object(&r, rec->object, occurrence, REF_STRUCTURE, 0);
  }
  int v = ok ? cfg_field_inquire(ok, code) : -1;
  if (ok) edit_ref_free(ok, 0);
  return v;
}

}  // extern "C"
