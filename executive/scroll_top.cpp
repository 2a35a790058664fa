// Moving the window of a scrolling array: every array of its ring of
// synchronised arrays takes the same top, the shown occurrences go to the
// stores first and come back from them after, and the cursor follows its
// occurrence as far as the window allows.
#include <algorithm>
#include <climits>
#include <vector>

#include "display/display.h"
#include "executive/field_ref.h"
#include "executive/input_loop.h"
#include "executive/navigation.h"
#include "executive/scroll_arrays.h"
#include "executive/scroll_store.h"
#include "executive/window_stack.h"
#include "executive/word_wrap.h"
#include "foundation/hooks/presentation.h"
#include "screen/objects.h"

namespace {

void notify(int code, int arg, void *data) {
  if (pi_notify_hook) pi_notify_hook(code, arg, data);
}

std::vector<fld_scroll_info *> ring_of(fld_scroll_info *sc) { return fw::exe::scroll_ring(sc); }

int top_of(const fld_scroll_info *sc) { return sc->top_occ > 0 ? sc->top_occ : 1; }
bool wrapped(const fld_scroll_info *sc) { return sc->elem_flags[1] & EF1_WORD_WRAP; }

// Sets the shift offset of a shifting field; true when it changed.
bool set_shift_offset(fld_record *f, int shift) {
  fld_shift_info *sh = edit_shift_rec(f);
  if (!sh || shift < 0) return false;
  const int most = std::max(0, int(sh->max_length) - int(f->length));
  shift = std::min(shift, most);
  if (shift == sh->offset) return false;
  sh->offset = static_cast<uint8_t>(shift);
  pi_elem_value rec{&f->elems[0], shift};
  notify(PI_N_FIELD_CARET, 0, &rec);
  edit_shift_ind_update(f);
  return true;
}

// The cursor follows its occurrence when the current element's array moves
// from old_top to new_top, as far as the array's elements reach.
void follow_cursor(scr_record *s, fld_record *f, int old_top, int new_top) {
  fld_element *cur = s ? s->cur_elem : nullptr;
  if (!cur || cur->field != f) return;
  const int i = static_cast<int>(cur - f->elems);
  int d = old_top - new_top;
  if (d < 0) d = std::max(d, -i);
  if (d > 0) d = std::min(d, f->n_elems - i - 1);
  if (d == 0) return;
  fld_element *to = &f->elems[i + d];
  const int row = s->cursor_row + (to->row - cur->row);
  if (row >= 0 && row < s->rows) s->cursor_row = static_cast<uint8_t>(row);
  // The element changes under the cursor; the input loop's position tracking
  // notices the occurrence when it differs.
  s->cur_elem = to;
  // On a word-wrapped array the cursor takes the nearest column of its line.
  if (wrap_context_of(f)) {
    const int col = wrap_fit_column(to, f->cursor_offset);
    if (col >= 0) f->cursor_offset = static_cast<int16_t>(col);
  }
}

}  // namespace

extern "C" {

int scrl_form_set_top(scr_record *s, int n, int top, int shift) {
  if (!s || n < 1 || static_cast<uint32_t>(n) > s->n_elems) return -1;
  fld_element *e = s->elem_table[n - 1];
  fld_record *f = e ? e->field : nullptr;
  if (!f) return -1;
  fld_scroll_info *sc = f->scroll;
  if (!sc && !edit_shift_rec(f)) return -1;
  set_shift_offset(f, shift);
  if (!sc) return 0;
  const int ne = f->n_elems;
  const int max = sc->max_occurs > 0 ? sc->max_occurs : INT_MAX;
  const int last_top = std::max(1, max - ne + 1);
  top = std::clamp(top, 1, last_top);
  const int last_shown = std::min(max, top + ne - 1);
  if (sc->store[SCRL_W_HELD] < last_shown && scrl_ring_alloc(sc, last_shown) != 0) return -1;
  if (top == top_of(sc)) return 0;
  scrl_ring_update_visible(sc);
  notify(PI_N_SCROLL_BATCH, 1, nullptr);
  disp_place_cursor(s);
  for (fld_scroll_info *r : ring_of(sc)) {
    fld_record *rf = r->field;
    const int old = top_of(r);
    r->top_occ = top;
    follow_cursor(s, rf, old, top);
    // A word-wrapped array shows its lines from its text.
    scrl_load_visible(r);
    pi_elem_value rec{&rf->elems[0], top};
    notify(PI_N_FIELD_TOP, 0, &rec);
  }
  notify(PI_N_SCROLL_BATCH, 0, nullptr);
  nav_mark_cursor_moved(s);
  edit_scroll_ind_mark(&f->elems[0]);
  for (fld_scroll_info *r : ring_of(sc)) edit_shift_ind_update(r->field);
  return 0;
}

int scrl_set_top(int n, int top, int shift) { return scrl_form_set_top(exe_current_screen(), n, top, shift); }

int scrl_ring_alloc(fld_scroll_info *ring, int n) {
  if (!ring) return -1;
  const int before = ring->store[SCRL_W_HELD];
  std::vector<fld_scroll_info *> all = ring_of(ring);
  bool failed = false;
  for (fld_scroll_info *r : all)
    if (scrl_store_hold(r, n) != 0) failed = true;
  if (failed) {
    // The ring keeps the count every member reached.
    int least = INT_MAX;
    for (fld_scroll_info *r : all) least = std::min(least, r->store[SCRL_W_HELD]);
    for (fld_scroll_info *r : all)
      if (r->store[SCRL_W_HELD] != least) scrl_store_hold(r, least);
  }
  if (ring->store[SCRL_W_HELD] != before && ring->field && ring->field->n_elems)
    edit_scroll_ind_mark(&ring->field->elems[0]);
  return failed ? -1 : 0;
}

void scrl_ring_update_visible(fld_scroll_info *sc) {
  if (!sc) return;
  for (fld_scroll_info *r : ring_of(sc)) scrl_store_visible(r);
}

void scrl_ring_load_visible(fld_scroll_info *sc) {
  if (!sc) return;
  for (fld_scroll_info *r : ring_of(sc)) scrl_load_visible(r);
}

// The element of e's array that shows `occ` (occ 0: e itself), or null.
static fld_element *element_showing(fld_element *e, int occ) {
  if (!e || !e->field || !e->field->scroll) return nullptr;
  if (occ == 0) return e;
  fld_record *f = e->field;
  const int idx = occ - top_of(f->scroll);
  return idx >= 0 && idx < f->n_elems ? &f->elems[idx] : nullptr;
}

void scrl_store_elem_at(fld_element *e, int occ) {
  fld_element *at = element_showing(e, occ);
  if (at && !wrapped(at->field->scroll)) scrl_store_elem_occ(at);
}

void scrl_load_elem_at(fld_element *e, int occ) {
  if (fld_element *at = element_showing(e, occ)) scrl_load_elem_occ(at);
}

}  // extern "C"
