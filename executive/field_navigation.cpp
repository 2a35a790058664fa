// The current element and the go-to-field family: every change of the
// current element goes through nav_set_current, so the select-on-entry
// notice, the overlap repaint and the current group stay in step.
#include <algorithm>
#include <cstring>

#include "display/grid_descriptor.h"
#include "display/display.h"
#include "display/tab_decks.h"
#include "executive/field_editing.h"
#include "executive/executive.h"
#include "executive/executive_state.h"
#include "executive/field_props.h"
#include "executive/field_ref.h"
#include "executive/input_loop.h"
#include "executive/navigation.h"
#include "executive/scroll_arrays.h"
#include "executive/window_stack.h"
#include "executive/word_wrap.h"
#include "foundation/hooks/presentation.h"
#include "foundation/runtime_options.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"

namespace {

// Moves the current element of the current screen and places the cursor within it. The many entry
// points reduce a name, object id, occurrence or reference to an element number and end in
// sm_gofield, which picks the starting offset, or sm_off_gofield, which takes one from the caller.
// Both go through nav_set_current. Offsets come in two forms: data offsets count from the start of
// the content, while cursor_offset counts from the left edge of the visible window, and the
// field's shift is the difference. Failures return -1.
constexpr int kEntextOption = 37;

fld_element *element_no(scr_record *s, int n) {
  return s && n >= 1 && n <= static_cast<int>(s->n_elems) ? s->elem_table[n - 1] : nullptr;
}

grp_record *group_of(const fld_record *f) {
  auto *link = reinterpret_cast<fld_group_link *>(ext_find(const_cast<ext_node **>(&f->ext), EXT_GROUP_LINK));
  return link ? link->group : nullptr;
}

fld_shift_info *shift_of(fld_record *f) {
  return reinterpret_cast<fld_shift_info *>(ext_find(&f->ext, EXT_SHIFT));
}

bool shown(const fld_element *e) { return !(e->field->tag_bits & FLD_HIDDEN_MASK); }

// Marks the rows where the field's elements overlap those of other fields,
// so the neighbours are drawn again (character display only).
void repaint_overlaps(scr_record *s, fld_element *e) {
  if (!e || (term_driver_hook && pi_notify_hook)) return;
  fld_record *f = e->field;
  for (int i = 0; i < f->n_elems; ++i) {
    fld_element *mine = &f->elems[i];
    if (!shown(mine)) continue;
    int r0, r1, c0, c1;
    disp_element_extent(mine, &r0, &r1, &c0, &c1);
    for (uint32_t k = 0; k < s->n_elems; ++k) {
      fld_element *o = s->elem_table[k];
      if (o->field == f || !shown(o)) continue;
      // Elements whose first rows lie more than one apart are dropped before the costlier extent
      // computation.
      if (o->row + 1 < mine->row || o->row > mine->row + 1) continue;
      int q0, q1, d0, d1;
      disp_element_extent(o, &q0, &q1, &d0, &d1);
      // Extents are inclusive at both ends. Columns 5 to 12 against 10 to 20 give left 10 and
      // right 12, so 3 columns are marked.
      const int top = std::max(r0, q0), bottom = std::min(r1, q1);
      const int left = std::max(c0, d0), right = std::min(c1, d1);
      if (top > bottom || left > right) continue;
      for (int row = top; row <= bottom; ++row) {
        // On the first and last rows of the form the full width is marked instead of just the
        // shared columns.
        if (row == 0 || row == s->rows - 1)
          disp_dirty_form_span(s, row, 0, s->cols);
        else
          disp_dirty_form_span(s, row, left, right - left + 1);
      }
    }
  }
}

int first_input_pos(const fld_element *e) { return edit_first_input_pos(e); }

// The last input position of the element's window, as a data offset.
int last_input_pos(const fld_element *e) {
  const fld_shift_info *sh = reinterpret_cast<fld_shift_info *>(ext_find(&e->field->ext, EXT_SHIFT));
  return edit_last_input_pos(e) + (sh ? sh->offset : 0);
}

// Moves a shifting field's window; true when it moved.
bool set_shift(fld_element *e, int offset) {
  fld_shift_info *sh = shift_of(e->field);
  if (!sh) return false;
  // The furthest shift still fills the window: content of 40 in a field of 10 allows 0 to 30.
  // Callers may therefore pass a large number such as 255 to mean the far end.
  const int most = std::max(0, int(sh->max_length) - int(e->field->length));
  offset = std::clamp(offset, 0, most);
  if (offset == sh->offset) return false;
  sh->offset = static_cast<uint8_t>(offset);
  // The shift belongs to the field, so all its elements show a different part of their content and
  // must be redrawn.
  for (int i = 0; i < e->field->n_elems; ++i) disp_mark_element(&e->field->elems[i]);
  edit_shift_ind_update(e->field);
  return true;
}

void mark_both(fld_element *before, fld_element *after) {
  // Accepts null on either side and marks an element once when it is both the old and the new one.
  if (before) disp_mark_element(before);
  if (after && after != before) disp_mark_element(after);
}

// Holds ENTEXT_OPTION at 1 while a name or object id is resolved.
struct EntextHold {
  int saved = sm_option(kEntextOption, 1);
  // Restores the caller's setting on every way out of the block, early returns included.
  ~EntextHold() { sm_option(kEntextOption, saved); }
};

// The element an occurrence of field n selects (occurrence 0: n itself).
fld_element *occurrence_element(scr_record *s, int n, int occurrence) {
  fld_element *e = element_no(s, n);
  if (!e || occurrence < 0) return nullptr;
  if (occurrence == 0) return e;
  fld_record *f = e->field;
  if (f->scroll) {
    if (occurrence > f->scroll->max_occurs) return nullptr;
    // Which element shows an occurrence of a scrolling array depends on its scroll position, so
    // the element number comes from the scrolling call. The lookup can thus move the array; it is
    // not a pure query.
    const int n = scrl_set_top_wrapped(f->scroll, occurrence);
    return n > 0 ? element_no(s, n) : nullptr;
  }
  return occurrence <= f->n_elems ? &f->elems[occurrence - 1] : nullptr;
}

}  // namespace

extern "C" {

void nav_mark_cursor_moved(scr_record *s) {
  if (!s) return;
  // The cursor follows the current element and its offset at once.
  disp_place_cursor(s);
  // A presentation driver is sent the next placement whatever it was told.
  if (pi_notify_hook) fw::exe::state().cursor = fw::exe::CursorState{};
}

void nav_set_current(scr_record *s, fld_element *e) {
  // Choosing the element that is already current does nothing here, not even place the cursor.
  // Callers that change cursor_offset must call nav_mark_cursor_moved themselves.
  if (!s || s->cur_elem == e) return;
  if (fld_element *old = s->cur_elem) {
    // Sent while the old element is still current, so the driver is told to clear the selection
    // before the move.
    if (pi_notify_hook && edit_select_on_entry(old)) pi_notify_hook(PI_N_SEL_CLEAR, old->number, nullptr);
    repaint_overlaps(s, old);
  }
  repaint_overlaps(s, e);
  s->cur_elem = e;
  s->cur_group = e ? group_of(e->field) : nullptr;
  if (e) grid_follow_occurrence(e);
  if (e) tab_raise_cards_of(e->field);  // the cards that hold it come to the top
  // Comes last because the cursor is placed from the current element set above.
  nav_mark_cursor_moved(s);
}

// Only records a 0-based position on the form; the current element is left alone. A null screen is
// refused here, which nav_goto_position relies on before it reads the element table.
int nav_set_cursor(scr_record *s, int row, int column) {
  if (!s || row < 0 || row >= s->rows || column < 0 || column >= s->cols) return -1;
  s->cursor_row = static_cast<uint8_t>(row);
  s->cursor_col = static_cast<uint8_t>(column);
  return 0;
}

int nav_goto_position(int row, int column) {
  scr_record *s = exe_current_screen();
  if (nav_set_cursor(s, row, column) < 0) return -1;
  fld_element *at = nullptr;
  for (uint32_t i = 0; i < s->n_elems && !at; ++i) {
    fld_element *e = s->elem_table[i];
    if (!shown(e) || e->row != row) continue;
    int len = e->field->length;
    // A field of length 0 still takes up one column, so it can be hit. The first shown element in
    // table order that covers the position wins.
    if (column >= e->col && column < e->col + std::max(len, 1)) at = e;
  }
  fld_element *before = s->cur_elem;
  // A position over no element clears the current element and still returns 0.
  nav_set_current(s, at);
  if (at) at->field->cursor_offset = static_cast<int16_t>(column - at->col);
  mark_both(before, at);
  return 0;
}

int sm_gofield(int n) {
  scr_record *s = exe_current_screen();
  fld_element *e = element_no(s, n);
  if (!e) return -1;
  fld_record *f = e->field;
  int offset;
  switch (f->widget_type) {
    case WT_RADIO: case WT_CHECK: offset = 1; break;
    case WT_HSCALE: case WT_VSCALE: offset = 0; break;
    default:
      if (f->elems[0].eflags[2] & EF2_RIGHT) {
        // Right-justified fields are entered at the end of their content, so the window goes to
        // its far end first. The clamp in set_shift cuts 255 down to the largest shift allowed.
        set_shift(&f->elems[0], 255);
        const fld_shift_info *sh = shift_of(f);
        // last_input_pos gives a data offset; taking off the shift makes it a window offset. With
        // a shift of 30, data offset 39 becomes 9, the last column of a field of 10.
        offset = last_input_pos(&f->elems[0]) - (sh ? sh->offset : 0);
        offset = std::min(offset, int(f->length) - 1);
      } else {
        set_shift(&f->elems[0], 0);
        offset = first_input_pos(&f->elems[0]);
      }
      break;
  }
  if (offset < 0) offset = 0;
  // Set before the element changes, so that nav_set_current places the cursor with the new offset.
  // When the element is already current, this is the only step that moves the cursor.
  if (f->cursor_offset != offset) {
    f->cursor_offset = static_cast<int16_t>(offset);
    nav_mark_cursor_moved(s);
  }
  fld_element *before = s->cur_elem;
  nav_set_current(s, e);
  mark_both(before, e);
  return 0;
}

int nav_gofield_element(fld_element *e) { return e ? sm_gofield(e->number) : -1; }

// Occurrence 0 goes to element n itself; a negative one, or one past the field's maximum, gives
// -1.
int sm_o_gofield(int n, int occurrence) {
  fld_element *e = occurrence_element(exe_current_screen(), n, occurrence);
  return e ? sm_gofield(e->number) : -1;
}

int sm_off_gofield(int n, int off) {
  scr_record *s = exe_current_screen();
  fld_element *e = element_no(s, n);
  if (!e) return -1;
  // A line of a word-wrapped text that the text does not reach is refused.
  const bool wrapped = (e->eflags[1] & EF1_WORD_WRAP) && wrap_context_of(e->field);
  // Offset 0 serves as a probe here; the caller's offset is fitted further down. Refusing before
  // nav_set_current leaves the current element unchanged.
  if (wrapped && wrap_fit_column(e, 0) < 0) return -1;
  fld_element *before = s->cur_elem;
  nav_set_current(s, e);
  mark_both(before, e);
  fld_record *f = e->field;
  int shown_off;
  const int wt = f->widget_type;
  if (wt == WT_RADIO || wt == WT_CHECK) {
    shown_off = 1;
  } else if (wt == 4 || wt == 5 || wt == 8 || wt == 10 || wt == 11 || wt == 13 || wt == 15 || wt == 20) {
    shown_off = 0;
  } else {
    fld_shift_info *sh = shift_of(f);
    // The caller's offset is a data offset, so a shifting field is bounded by its full content
    // length and other fields by their visible length.
    const int limit = sh && sh->max_length ? sh->max_length : f->length;
    off = std::clamp(off, 0, std::max(limit - 1, 0));
    if (wrapped) off = std::max(wrap_fit_column(e, off), 0);
    int shift = sh ? sh->offset : 0;
    if (sh) {
      // Shifts no further than needed to bring the offset into view. In a field of 10 at shift 0,
      // offset 14 lies past column 9, so the shift becomes 5 and the cursor lands at 14 - 5 = 9.
      int want = shift;
      if (off < shift) want = off;
      else if (off > shift + f->length - 1) want = off - f->length + 1;
      if (set_shift(e, want)) {
        // Read back because set_shift clamps the request, so the shift in force may differ from
        // the one asked for.
        shift = sh->offset;
        if (pi_notify_hook) {
          pi_elem_value rec{e, shift};
          pi_notify_hook(PI_N_FIELD_CARET, 0, &rec);
        }
      }
    }
    shown_off = off - shift;
    shown_off = std::min(shown_off, last_input_pos(e) - shift);
    shown_off = std::min(shown_off, int(f->length) - 1);
    // Applied after the upper bounds so that it wins over them: the cursor never stands before the
    // first input position.
    shown_off = std::max(shown_off, first_input_pos(e));
  }
  f->cursor_offset = static_cast<int16_t>(shown_off);
  // Needed even after a change of element, because nav_set_current placed the cursor before this
  // offset was stored.
  nav_mark_cursor_moved(s);
  if (pi_notify_hook) pi_notify_hook(PI_N_CURSOR_MOVED, 0, nullptr);
  return 0;
}

int sm_o_off_gofield(int n, int occurrence, int offset) {
  fld_element *e = occurrence_element(exe_current_screen(), n, occurrence);
  return e ? sm_off_gofield(e->number, offset) : -1;
}

int nav_gofield_ref(edit_item_ref *ref, int occurrence) {
  scr_record *s = exe_current_screen();
  if (!ref || !s || ref->screen != s) return -1;
  const int kind = ref->kind & REF_KIND_MASK;
  if (kind == REF_GROUP) {
    auto *g = static_cast<grp_record *>(ref->object);
    if (!g || g->n_members < 1) return -1;
    // An explicit occurrence comes first, then the one held in the reference, then 1.
    const int item = occurrence > 0 ? occurrence : (ref->occurrence > 0 ? ref->occurrence : 1);
    // Group bounds are 0-based table positions while sm_gofield counts from 1. With first_elem 4,
    // item 3 is position 6 and element number 7.
    const int at = g->first_elem + item - 1;
    if (at < g->first_elem || at > g->last_elem) return -1;
    return sm_gofield(at + 1);
  }
  if (kind > REF_STORED_OCC) return -1;
  auto *el = static_cast<fld_element *>(ref->object);
  if (!el || !el->field || el->field->screen != s) return -1;
  // With no occurrence asked for and none to take from the reference, the element itself is the
  // target and the array is not scrolled.
  if (occurrence == 0 && (kind == REF_ELEMENT || ref->occurrence <= 0)) return sm_gofield(el->number);
  // Occurrences count over the whole field, so the call starts from its first element whichever
  // one the reference names.
  return sm_o_gofield(el->field->elems[0].number, occurrence ? occurrence : ref->occurrence);
}

int sm_i_gofield(const char *name, int occurrence) {
  edit_item_ref ref;
  edit_item_ref *r;
  {
    // The hold covers only the lookup. It ends with this block, so the move itself runs under the
    // caller's option setting.
    EntextHold hold;
    r = edit_ref_resolve(&ref, name, 0, 0, occurrence, REF_STRUCTURE);
  }
  if (!r) return -1;
  const int result = nav_gofield_ref(r, occurrence);
  edit_ref_free(r, 0);
  return result;
}

int sm_n_gofield(const char *name) {
  const bool scroll = sm_prop_get_int(PR_APPLICATION, PR_KOV70_GOFIELD_SCROLL) == 1;
  // Occurrence 1 brings the first occurrence of a scrolling array into view, while 0 goes to the
  // field's element whatever it shows at the moment.
  return sm_i_gofield(name, scroll ? 1 : 0);
}

// A failed lookup needs no test of its own: numbers below 1 are refused by sm_gofield with -1.
int sm_e_gofield(const char *name, int element) { return sm_gofield(sm_e_fldno(name, element)); }

int sm_n_off_gofield(const char *name, int offset) { return sm_off_gofield(sm_n_fldno(name), offset); }

int sm_e_off_gofield(const char *name, int element, int offset) {
  return sm_off_gofield(sm_e_fldno(name, element), offset);
}

int sm_i_off_gofield(const char *name, int occurrence, int offset) {
  return sm_o_off_gofield(sm_n_fldno(name), occurrence, offset);
}

int nav_gofield_obj(int id_space, int obj_id, int occurrence) {
  edit_item_ref ref;
  edit_item_ref *r = nullptr;
  {
    EntextHold hold;
    // An unknown id leaves r null and gives -1, with nothing to free.
    if (void *object = obj_by_id(id_space, obj_id)) r = edit_ref_of_object(&ref, object, occurrence, REF_STRUCTURE, 1);
  }
  if (!r) return -1;
  const int result = nav_gofield_ref(r, occurrence);
  edit_ref_free(r, 0);
  return result;
}

int nav_gofield_offset(int id_space, int obj_id, int occurrence, int offset) {
  if (nav_gofield_obj(id_space, obj_id, occurrence) < 0) return -1;
  scr_record *s = exe_current_screen();
  // The first step may have scrolled an array or picked a group item, so the target is read from
  // cur_elem. If the offset is then refused, the object stays current although -1 is returned.
  return s && s->cur_elem ? sm_off_gofield(s->cur_elem->number, offset) : -1;
}

}  // extern "C"
