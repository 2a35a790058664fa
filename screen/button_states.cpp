// Inactive state of button-like widgets: the edit bit N_TPROTECT of one
// occurrence.
#include "executive/field_values.h"
#include "screen/create.h"
#include "screen/notify.h"
#include "screen/texts_boxes.h"

using fw::screen::notify;

namespace {

bool button_like(const fld_record *f) {
  return f->widget_type == WT_LABEL || (f->widget_type >= WT_PUSH && f->widget_type <= WT_CHECK);
}

// The occurrence the element shows, and the element that shows an
// occurrence (null when it is not on screen).
int occurrence_of(const fld_element *e) {
  const fld_record *f = e->field;
  int index = static_cast<int>(e - f->elems);
  return (f->scroll ? f->scroll->top_occ : 1) + index;
}

fld_element *element_showing(fld_record *f, int occ) {
  int index = occ - (f->scroll ? f->scroll->top_occ : 1);
  return index >= 0 && index < f->n_elems ? &f->elems[index] : nullptr;
}

// The widget of element `elem_no` and the occurrence meant, or null.
fld_record *button_of(scr_record *s, int elem_no, int &occ) {
  fld_record *f = scr_field_of_elem(s, elem_no);
  if (!f || !button_like(f)) return nullptr;
  if (occ == 0) occ = occurrence_of(s->elem_table[elem_no - 1]);
  return f;
}

}  // namespace

extern "C" {

int edit_set_selected(scr_record *s, int elem_no, int occ, int on) {
  fld_record *f = button_of(s, elem_no, occ);
  if (!f) return -1;
  fld_element *shown = element_showing(f, occ);
  if (shown && fw::screen::have_pi()) notify(PI_N_FIELD_STATE, 0, shown);
  scr_mark_element(s->elem_table[elem_no - 1]);
  scr_record *before = scr_make_current(s);
  int r = sm_o_bitop(elem_no, occ, on ? BIT_SET : BIT_CLR, N_TPROTECT);
  scr_make_current(before);
  return r < 0 ? -1 : 0;
}

int edit_is_inactive(scr_record *s, int elem_no, int occ) {
  fld_record *f = button_of(s, elem_no, occ);
  if (!f) return -1;
  scr_record *before = scr_make_current(s);
  int r = sm_o_bitop(elem_no, occ, BIT_TST, N_TPROTECT);
  scr_make_current(before);
  return r > 0 ? 1 : 0;
}

}  // extern "C"
