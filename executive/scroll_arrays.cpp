// The exported scrolling calls and the mapping between occurrences and the
// elements that show them.
#include <algorithm>
#include <climits>
#include <vector>

#include "executive/field_ref.h"
#include "executive/groups_selection.h"
#include "executive/navigation.h"
#include "executive/scroll_arrays.h"
#include "executive/scroll_store.h"
#include "executive/window_stack.h"
#include "screen/objects.h"
#include "screen/occurrence_props.h"
#include "screen/sync_tview.h"

namespace {

// Field numbers count from 1 while the table counts from 0. A missing screen or a number outside
// the table gives null, and the exported calls turn that into their own failure result.
fld_element *element_no(int n) {
  scr_record *s = exe_current_screen();
  if (!s || n < 1 || static_cast<uint32_t>(n) > s->n_elems) return nullptr;
  return s->elem_table[n - 1];
}

// A top of 0 or less means the array has not been scrolled yet and reads as occurrence 1, so the
// arithmetic below can rely on a top of at least 1.
int top_of(const fld_scroll_info *sc) { return sc->top_occ > 0 ? sc->top_occ : 1; }
int held_of(const fld_scroll_info *sc) { return sc->store[SCRL_W_HELD]; }
int index_of(const fld_element *e) { return static_cast<int>(e - e->field->elems); }
// A circular array wraps only once it holds its maximum; until then scrl_set_top_wrapped treats it
// like a plain one.
bool circular_full(const fld_scroll_info *sc) {
  return (sc->scflags & SC_CIRCULAR) && held_of(sc) >= sc->max_occurs;
}

std::vector<fld_scroll_info *> ring_of(fld_scroll_info *sc) { return fw::exe::scroll_ring(sc); }

grp_record *group_of(fld_record *f) {
  auto *link = reinterpret_cast<fld_group_link *>(ext_find(&f->ext, EXT_GROUP_LINK));
  return link ? link->group : nullptr;
}

// The occurrence captured by scrl_ring_clear for its array, 0 when none.
struct ClearCapture {
  const fld_record *field = nullptr;
  int occurrence = 0;
};
ClearCapture g_capture;

}  // namespace

namespace fw::exe {
// Lets scrl_ring_clear hold the first element's occurrence while it runs.
void scroll_capture_set(const fld_record *field, int occurrence) { g_capture = {field, occurrence}; }
}  // namespace fw::exe

extern "C" {

fld_scroll_info *edit_field_scroll_rec(int n) {
  fld_element *e = element_no(n);
  return e && e->field ? e->field->scroll : nullptr;
}

fld_scroll_info *edit_elem_scroll_rec(const fld_element *e) { return e && e->field ? e->field->scroll : nullptr; }
fld_element *edit_scroll_first_elem(const fld_scroll_info *sc) {
  return sc && sc->field && sc->field->n_elems ? &sc->field->elems[0] : nullptr;
}
fld_record *edit_scroll_field(const fld_scroll_info *sc) { return sc ? sc->field : nullptr; }

// Three kinds of result: -1 when the array can never have the occurrence, 0 when it exists but
// lies outside the window, else the element's position from 1. With top 5 and 3 elements,
// occurrence 6 gives 2, while occurrence 8 gives position 4 and so 0.
int edit_occ_to_elem(int occ, const fld_element *e) {
  if (!e || !e->field || occ <= 0) return -1;
  const fld_record *f = e->field;
  const fld_scroll_info *sc = f->scroll;
  if (!sc) return occ <= f->n_elems ? occ : -1;
  if (occ > sc->max_occurs) return -1;
  const int pos = occ - top_of(sc) + 1;
  return pos < 1 || pos > f->n_elems ? 0 : pos;
}

int edit_occ_view_pos(int occ, const fld_element *e) {
  if (!e || !e->field || !e->field->scroll) return occ;
  return occ - top_of(e->field->scroll) + 1;
}

int edit_last_shown_occ(const fld_element *e, const fld_scroll_info *sc) {
  if (!sc && e && e->field) sc = e->field->scroll;
  if (!sc || !sc->field) return e && e->field ? e->field->n_elems : 0;
  return top_of(sc) + sc->field->n_elems - 1;
}

int scrl_elem_occ_cached(const fld_element *e) {
  if (!e || !e->field) return 0;
  // A captured occurrence replaces the top for its own array only: with 4 captured, the element at
  // index 2 answers 6.
  if (g_capture.field == e->field) return g_capture.occurrence + index_of(e);
  return e->field->scroll ? top_of(e->field->scroll) + index_of(e) : index_of(e) + 1;
}

int sm_t_scroll(int n) { return edit_field_scroll_rec(n) ? 1 : 0; }

int sm_sc_max(int n, int max) {
  fld_scroll_info *sc = edit_field_scroll_rec(n);
  if (!sc || max <= 0) return 0;
  // The maximum cannot drop below what is stored: asking for 10 with 12 held gives 12.
  max = std::max(max, held_of(sc));
  if (sc->sync) {
    if (grp_sync_set(sc->sync, SYNC_MAX, max) != 0) return -1;
    // The synchronised group sets the value, so the result is read back from the array instead of
    // repeating the request.
    return sc->max_occurs;
  }
  for (fld_scroll_info *r : ring_of(sc)) {
    r->max_occurs = max;
    if (grp_record *g = group_of(r->field)) edit_group_count_occurrences(g);
    prop_occ_set_max_all(r->field, max);
    // The arrows of a circular array depend on held reaching the maximum, so a new maximum can
    // switch them on or off.
    if (r->scflags & SC_CIRCULAR) edit_scroll_ind_mark(&r->field->elems[0]);
  }
  return max;
}

int sm_n_sc_max(const char *name, int max) { return sm_sc_max(sm_n_fldno(name), max); }

int sm_rscroll(int n, int delta) {
  fld_scroll_info *sc = edit_field_scroll_rec(n);
  if (!sc) return 0;
  const int max = sc->max_occurs > 0 ? sc->max_occurs : INT_MAX;
  delta = std::min(delta, max - 1);
  const int old = top_of(sc);
  // The sum is formed in a wider type because a large negative delta could overflow an int.
  long long want = static_cast<long long>(old) + delta;
  // Scrolling down stops with the last held occurrence in the last element: 20 held and 5 elements
  // allow a top of 16. Circular arrays skip this limit.
  if (!(sc->scflags & SC_CIRCULAR) && delta > 0)
    want = std::min<long long>(want, held_of(sc) - sc->field->n_elems + 1);
  // This must follow the limit above, which falls below 1 when the data does not fill the window:
  // 2 held in 5 elements gives -2, raised here to 1.
  want = std::max<long long>(want, 1);
  if (scrl_set_top(n, static_cast<int>(want), -1) != 0) return 0;
  scr_record *s = exe_current_screen();
  if (s && s->cur_elem && s->cur_elem->field->scroll)
    for (fld_scroll_info *r : ring_of(sc))
      if (r == s->cur_elem->field->scroll) {
        // The cursor's element now shows another occurrence, perhaps one it may not enter. This
        // matters also when the cursor is in a different array of the same ring.
        nav_scroll_refit(delta > 0);
        break;
      }
  // Returns the distance really moved, negative for upward, which can be smaller than the delta
  // asked for.
  return top_of(sc) - old;
}

int sm_n_rscroll(const char *name, int delta) { return sm_rscroll(sm_n_fldno(name), delta); }

int scrl_show_occ(fld_element *e, int occ) {
  fld_scroll_info *sc = edit_elem_scroll_rec(e);
  if (!sc || occ <= 0 || occ > sc->max_occurs) return -1;
  fld_record *f = e->field;
  const int i = index_of(e);
  // Tries to show the occurrence in this very element: occurrence 7 at index 2 needs top 5. The
  // limits that follow may put it in another element.
  int top = occ - i;
  if (top <= 0) {
    if (occ > f->n_elems) return -1;
    top = 1;
  }
  // Keeps the window inside the maximum: with maximum 10 and 4 elements, occurrence 9 asked for at
  // index 0 gets top 7 and appears in the third element.
  if (top + f->n_elems - 1 > sc->max_occurs) top = sc->max_occurs - f->n_elems + 1;
  if (scrl_form_set_top(f->screen, e->number, top, -1) != 0) return -1;
  scr_record *s = exe_current_screen();
  if (s && s->cur_elem == e) {
    fld_shift_info *sh = edit_shift_rec(f);
    sm_o_off_gofield(f->elems[0].number, occ, f->cursor_offset + (sh ? sh->offset : 0));
  }
  // Returns the occurrence now shown in the given element, which differs from the one asked for
  // when the top was limited.
  return top_of(sc) + i;
}

int scrl_show_occ_first(fld_record *f, int occ) {
  return f && f->n_elems ? scrl_show_occ(&f->elems[0], occ) : -1;
}

int sm_ascroll(int n, int occ) {
  fld_element *e = element_no(n);
  return e ? scrl_show_occ(e, occ) : -1;
}

int sm_n_ascroll(const char *name, int occ) { return sm_ascroll(sm_n_fldno(name), occ); }

int sm_next_sync(int n) {
  fld_element *e = element_no(n);
  fld_scroll_info *sc = edit_elem_scroll_rec(e);
  if (!sc || !sc->ring_next || sc->ring_next == sc) return n;
  fld_record *next = sc->ring_next->field;
  // Stays on the same row of the next array, or goes to its first element when that array is
  // shorter.
  const int i = index_of(e);
  return next->n_elems > i ? next->elems[i].number : next->elems[0].number;
}

int scrl_set_top_wrapped(fld_scroll_info *sc, int occ) {
  if (!sc || !sc->field) return 0;
  fld_record *f = sc->field;
  if (circular_full(sc)) {
    // One turn at most is corrected: with 10 held, 0 becomes 10 and 11 becomes 1, but -10 becomes
    // 0 and is refused below.
    if (occ <= 0) occ += held_of(sc);
    else if (occ > sc->max_occurs) occ -= held_of(sc);
  }
  if (occ <= 0 || occ > sc->max_occurs) return 0;
  const int top = top_of(sc);
  // The window moves only as far as needed. With top 3 and 4 elements, occurrence 8 is at position
  // 6, so the top becomes 5 and the last element shows it; occurrence 4 moves nothing.
  int p = occ - top + 1;
  int new_top = top;
  if (p <= 0) {
    new_top = occ;
    p = 1;
  } else if (p > f->n_elems) {
    new_top = occ - f->n_elems + 1;
    p = f->n_elems;
  }
  if (new_top != top && scrl_form_set_top(f->screen, f->elems[0].number, new_top, 0) != 0) return 0;
  return f->elems[p - 1].number;
}

int scrl_gofield_occ(fld_scroll_info *sc, int occ) {
  const int n = scrl_set_top_wrapped(sc, occ);
  // Zero from scrl_set_top_wrapped means the occurrence cannot be shown, so the cursor is not
  // moved.
  return n > 0 && sm_gofield(n) >= 0 ? 0 : -1;
}

}  // extern "C"
