// Shifting fields: a field whose data is longer than its display shows a
// window of it that moves sideways, by call or by the shift and arrow keys.
#include <algorithm>

#include "display/display.h"
#include "executive/edit_masks.h"
#include "executive/field_ref.h"
#include "executive/input_loop.h"
#include "executive/navigation.h"
#include "executive/scroll_arrays.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "screen/objects.h"

namespace {

fld_element *element_no(int n) {
  scr_record *s = exe_current_screen();
  if (!s || n < 1 || static_cast<uint32_t>(n) > s->n_elems) return nullptr;
  return s->elem_table[n - 1];
}

int most_offset(const fld_shift_info *sh, const fld_record *f) {
  return std::max(0, int(sh->max_length) - int(f->length));
}

// Stores a new offset, tells the presentation layer and recomputes the
// indicators; the elements show their text from the new offset.
void store_offset(fld_element *e, fld_shift_info *sh, int offset) {
  fld_record *f = e->field;
  sh->offset = static_cast<uint8_t>(offset);
  if (pi_notify_hook) {
    pi_elem_value rec{e, offset};
    pi_notify_hook(PI_N_FIELD_CARET, 0, &rec);
  }
  for (int i = 0; i < f->n_elems; ++i) disp_mark_element(&f->elems[i]);
  edit_shift_ind_update(f);
}

// The occurrence shown by e is entry-protected.
bool entry_protected(const fld_element *e) {
  const int nibble = (e->eflags[2] & 0x80) ? (e->eflags[3] & 0x0F) : (e->eflags[2] & 0x0F);
  return nibble & PROT_ENTRY;
}

}  // namespace

extern "C" {

fld_shift_info *edit_shift_rec(const fld_record *f) {
  if (!f || !(f->tag_bits & 0x1)) return nullptr;
  return reinterpret_cast<fld_shift_info *>(ext_find(const_cast<ext_node **>(&f->ext), EXT_SHIFT));
}

int sm_oshift(int n, int amount) {
  fld_element *e = element_no(n);
  fld_shift_info *sh = e ? edit_shift_rec(e->field) : nullptr;
  if (!sh) return 0;
  const int old = sh->offset;
  const long long want = static_cast<long long>(old) + amount;
  const int now = static_cast<int>(std::clamp<long long>(want, 0, most_offset(sh, e->field)));
  if (now == old) return 0;
  store_offset(e, sh, now);
  return now - old;
}

int sm_n_oshift(const char *name, int amount) { return sm_oshift(sm_n_fldno(name), amount); }

int sm_t_shift(int n) {
  fld_element *e = element_no(n);
  fld_shift_info *sh = e ? edit_shift_rec(e->field) : nullptr;
  return sh && sh->incr ? 1 : 0;
}

int sm_disp_off(void) {
  scr_record *s = exe_current_screen();
  return s && s->cur_elem ? s->cur_elem->field->cursor_offset : -1;
}

int sm_sh_off(void) {
  scr_record *s = exe_current_screen();
  if (!s || !s->cur_elem) return -1;
  const fld_shift_info *sh = edit_shift_rec(s->cur_elem->field);
  return s->cur_elem->field->cursor_offset + (sh ? sh->offset : 0);
}

int edit_shift_step_elem(fld_element *e, int key) {
  fld_shift_info *sh = e ? edit_shift_rec(e->field) : nullptr;
  if (!sh || sh->incr == 0) return 0;
  fld_record *f = e->field;
  const int old = sh->offset;
  int now = old;
  switch (key) {
    case KEY_LSHF: case KEY_RARR: now = std::min(old + sh->incr, most_offset(sh, f)); break;
    case KEY_RSHF: case KEY_LARR: now = std::max(old - sh->incr, 0); break;
    default: return 0;
  }
  if (now == old) return 0;
  store_offset(e, sh, now);
  if (key == KEY_LSHF || key == KEY_RSHF) return 1;
  if (entry_protected(e)) return 1;
  const int step = key == KEY_RARR ? 1 : -1;
  const int last = std::max(0, int(f->length) - 1);
  int disp = std::clamp(f->cursor_offset - (now - old) + step, 0, last);
  // Mask literals are passed over in the arrow's direction; without an
  // input position further on the clamped one stays.
  for (int p = disp; p >= 0 && p <= last; p += step)
    if (edit_pos_is_fixed(e, now + p) == 0) {
      disp = p;
      break;
    }
  f->cursor_offset = static_cast<int16_t>(disp);
  if (f->screen) nav_mark_cursor_moved(f->screen);
  return 1;
}

int edit_shift_step(int key) {
  scr_record *s = exe_current_screen();
  return s && s->cur_elem ? edit_shift_step_elem(s->cur_elem, key) : 0;
}

}  // extern "C"
