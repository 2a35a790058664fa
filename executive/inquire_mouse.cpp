// Inquiry of the mouse state and field inquiry by object id.
#include <cstring>

#include "executive/field_ref.h"
#include "executive/inquire_screen.h"
#include "executive/mouse.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"
#include "screen/object_ids.h"
#include "screen/objects.h"

extern "C" {

int sm_ms_inquire(int code) {
  ms_inquiry m{};
  sm_ms_state(&m);
  switch (code) {
    case MOUSE_LINE: return m.row;
    case MOUSE_COLM: return m.col;
    case MOUSE_SHIFT: return m.state_bits;
    case MOUSE_BUTTONS: {
      int bits = 0;
      // Each button takes three bits: 1 for down, 2 for pressed, 4 for released. Button 0 down and
      // pressed gives 3, button 2 released gives 4 shifted by 6, or 256, and together they make
      // 259.
      for (int b = 0; b < 3; ++b)
        bits |= (m.down[b] ? 1 : 0) << (3 * b) | (m.pressed[b] ? 2 : 0) << (3 * b) |
                (m.released[b] ? 4 : 0) << (3 * b);
      return bits;
    }
    case MOUSE_FIELD: return m.element ? m.element->number : -1;
    // Relative to the window's origin: mouse row 12 in a window at row 5 gives 7.
    case MOUSE_FORM_LINE: return m.screen ? m.row - m.screen->win_row : -1;
    case MOUSE_FORM_COLM: return m.screen ? m.col - m.screen->win_col : -1;
    default: return -1;
  }
}

char *sm_mus_form(void) {
  // The result lies in a shared scratch buffer, so copy it before another call reuses it. It is
  // empty when the mouse is over no named screen.
  char *b = rt_scratch_buffer();
  b[0] = '\0';
  ms_inquiry m{};
  sm_ms_state(&m);
  if (m.screen && m.screen->name) {
    std::strncpy(b, m.screen->name, 255);
    b[255] = '\0';
  }
  return b;
}

double sm_mus_time(void) {
  ms_inquiry m{};
  sm_ms_state(&m);
  return static_cast<double>(m.event_time);
}

int cfg_finquire_by_id(int space, int id, int occurrence, int code) {
  obj_id_record *rec = obj_id_lookup(space, id);
  if (!rec || !rec->object) return -1;
  edit_item_ref r;
  edit_item_ref *ok = nullptr;
  if (rec->kind == OBJ_FIELD || rec->kind == OBJ_FIELD_BY_ID) {
    auto *f = static_cast<fld_record *>(rec->object);
    // The flag decides whether the number means an onscreen element or an occurrence of the data.
    // Zero or less means the first in both cases, and an element past the last gives -1.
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
  // Freed only when it was resolved, and after the value has been read through it.
  if (ok) edit_ref_free(ok, 0);
  return v;
}

}  // extern "C"
