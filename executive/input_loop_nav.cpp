// Cursor movement between fields: the input loop's position synchronisation
// runs the exit and entry processing once the cursor has moved.
//
// PENDING: field navigation (nav_next_field, nav_tab_by_flags and the
// arrow movements with routing groups, protections, scrolling arrays and
// tab cards); until it lands the cursor moves over the element table in its
// order, skipping hidden fields and display-only widgets, the vertical
// arrows move between the elements of one field first, and occurrences
// beyond the onscreen elements cannot be reached.
#include <cstring>

#include "executive/executive.h"
#include "executive/input_loop.h"
#include "executive/input_loop_state.h"
#include "executive/window_stack.h"
#include "screen/objects.h"

namespace {

fld_element *element_no(scr_record *s, int n) {
  return s && n >= 1 && n <= static_cast<int>(s->n_elems) ? s->elem_table[n - 1] : nullptr;
}

int data_length(const fld_element *e) { return e->field->length; }

// Puts the cursor on element n at a data offset.
int place(scr_record *s, int n, int offset) {
  fld_element *e = element_no(s, n);
  if (!e) return -1;
  int len = data_length(e);
  if (offset < 0) offset = 0;
  if (len > 0 && offset > len - 1) offset = len - 1;
  s->cur_elem = e;
  // The current group follows the cursor; its entry runs when the input
  // loop next synchronises.
  auto *link = reinterpret_cast<fld_group_link *>(ext_find(&e->field->ext, EXT_GROUP_LINK));
  s->cur_group = link ? link->group : nullptr;
  s->cursor_row = e->row;
  s->cursor_col = static_cast<uint8_t>(e->col + offset);
  // The display places the cursor again from the field's offset.
  e->field->cursor_offset = offset;
  return 0;
}

}  // namespace

extern "C" {

int nav_can_enter_elem(const fld_element *e, int menu_mode) {
  if (!e) return 0;
  const fld_record *f = e->field;
  if (f->tag_bits & FLD_HIDDEN_MASK) return 0;
  switch (f->widget_type) {
    case WT_LABEL: case WT_BLOB: return 0;
    default: break;
  }
  if (menu_mode)
    return (f->widget_type == WT_DATA && (e->eflags[1] & EF1_MENU_ITEM)) || f->widget_type == WT_PUSH ||
           f->widget_type == WT_LIST;
  return 1;
}

int nav_next_element(scr_record *s, int from, int direction, int menu_mode) {
  if (!s || !s->n_elems) return 0;
  const int n = static_cast<int>(s->n_elems);
  int at = from;
  for (int step = 0; step < n; ++step) {
    at += direction;
    if (at > n) at = 1;
    if (at < 1) at = n;
    if (nav_can_enter_elem(element_no(s, at), menu_mode)) return at;
  }
  return 0;
}

int sm_off_gofield(int field, int offset) { return place(exe_current_screen(), field, offset); }

int sm_gofield(int field) {
  scr_record *s = exe_current_screen();
  fld_element *e = element_no(s, field);
  if (!e) return -1;
  // Right-justified data starts at the field's end.
  return place(s, field, (e->eflags[2] & EF2_RIGHT) ? data_length(e) - 1 : 0);
}

int sm_o_gofield(int field, int occurrence) {
  scr_record *s = exe_current_screen();
  fld_element *e = element_no(s, field);
  if (!e || occurrence < 0) return -1;
  if (occurrence == 0) return sm_gofield(field);
  fld_record *f = e->field;
  if (occurrence > f->n_elems) return -1;
  return sm_gofield(f->elems[occurrence - 1].number);
}

int sm_home(void) {
  scr_record *s = exe_current_screen();
  if (!s) return -1;
  int n = nav_next_element(s, 0, 1, (s->sflags & SF_MENU) != 0);
  return n ? sm_gofield(n) : -1;
}

int sm_last(void) {
  scr_record *s = exe_current_screen();
  if (!s) return -1;
  int n = nav_next_element(s, static_cast<int>(s->n_elems) + 1, -1, (s->sflags & SF_MENU) != 0);
  return n ? sm_gofield(n) : -1;
}

int sm_tab(void) {
  scr_record *s = exe_current_screen();
  if (!s) return -1;
  int from = s->cur_elem ? s->cur_elem->number : 0;
  int n = nav_next_element(s, from, 1, (s->sflags & SF_MENU) != 0);
  return n ? sm_gofield(n) : -1;
}

int sm_backtab(void) {
  scr_record *s = exe_current_screen();
  if (!s) return -1;
  int from = s->cur_elem ? s->cur_elem->number : 1;
  int n = nav_next_element(s, from, -1, (s->sflags & SF_MENU) != 0);
  return n ? sm_gofield(n) : -1;
}

int nav_vertical_arrow(int key, int options) {
  scr_record *s = exe_current_screen();
  if (!s || !s->cur_elem) return -1;
  const bool down = key == KEY_DARR || key == KEY_EXTD;
  fld_element *e = s->cur_elem;
  fld_record *f = e->field;
  const int index = static_cast<int>(e - f->elems);
  const int to = down ? index + 1 : index - 1;
  const bool menu = (options & 1) != 0;
  if (to >= 0 && to < f->n_elems && nav_can_enter_elem(&f->elems[to], menu)) return sm_gofield(f->elems[to].number);
  const int n = nav_next_element(s, e->number, down ? 1 : -1, menu);
  return n && n != e->number ? sm_gofield(n) : -1;
}

// The first field of the next line (the first field of the screen after the
// last line).
int sm_nl(void) {
  scr_record *s = exe_current_screen();
  if (!s) return -1;
  const bool menu = (s->sflags & SF_MENU) != 0;
  const int row = s->cur_elem ? s->cur_elem->row : -1;
  for (uint32_t i = 1; i <= s->n_elems; ++i) {
    fld_element *e = s->elem_table[i - 1];
    if (e->row > row && nav_can_enter_elem(e, menu)) return sm_gofield(static_cast<int>(i));
  }
  return sm_home();
}

}  // extern "C"
