// Field settings through the field API: the checks an outside call passes
// before the geometry worker runs, and the settings that are no geometry
// (attributes, shifting and scrolling settings, the widget type).
#include "display/grid_descriptor.h"
#include "display/grids.h"
#include "executive/field_fset.h"

#include "executive/field_props.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/scroll_arrays.h"
#include "executive/scroll_store.h"
#include "executive/value_buffer.h"
#include "foundation/hooks/presentation.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/texts_boxes.h"

namespace {

constexpr uint16_t kShifting = 0x0001, kGroupMember = 0x0004, kGridMember = 0x0080;
constexpr int kDecoration = 4;
constexpr int kUnchanged = 1;  // change(): nothing to do, nothing sent, no rebuild  // columns of a radio button's or check box's mark

bool is_scale(const fld_record *f) { return f->widget_type == WT_HSCALE || f->widget_type == WT_VSCALE; }
bool grid_column(const fld_record *f, bool internal) { return !internal && (f->tag_bits & kGridMember); }
bool shiftable(const fld_record *f) { return f->tag_bits & kShifting; }
bool decorated(int wt) { return wt == WT_RADIO || wt == WT_CHECK; }

fld_shift_info *shift_of(fld_record *f) {
  return reinterpret_cast<fld_shift_info *>(ext_find(&f->ext, EXT_SHIFT));
}

// Whether the change is allowed for this field (see the code table).
bool allowed(const fld_record *f, int code, int value, bool internal) {
  const bool grid = grid_column(f, internal), scale = is_scale(f);
  if (code == FD_ATTR || code == FD_SCATTR) return true;
  if (value < 0) return false;
  switch (code) {
    case FD_LINE: case FD_COLM: return !grid;
    case FD_LENG: case FD_TLENG: return true;
    case FD_ASIZE: case FD_TASIZE: case FD_HOFF: case FD_VOFF: return !grid && !scale;
    case FD_SHLENG: return !scale;
    case FD_SHINCR: case FD_SHOFS: return shiftable(f);
    case FD_SCINCR: case FD_SCFLAG: case FD_FELT: case FD_SCOCC: return f->scroll != nullptr;
    case FD_ELINE: return f->widget_type == WT_VSCALE;
    case FD_ECOLM: return f->widget_type == WT_HSCALE;
    case FD_WIDGET: return !grid || value == WT_LABEL || value == WT_TEXT || value == WT_LIST;
    default: return false;  // FD_ELT, FD_LUID and unknown codes
  }
}

// The driver's own geometry settings for the field (presentation flags
// `flag` and `flag2`) give way to the new values; then it is told.
void geometry_notice(fld_record *f, int flag, int flag2 = 0) {
  if (!pi_notify_hook) return;
  ext_pi_set(&f->ext, flag, 0, nullptr);
  if (flag2) ext_pi_set(&f->ext, flag2, 0, nullptr);
  obj_ref r{OBJ_FIELD, f};
  pi_notify_hook(PI_N_PROP_CHANGED, flag, &r);
}

void mark_widget(fld_record *f) {
  f->state_flags |= FS_REDISPLAY;
  for (int i = 0; i < f->n_elems; ++i) scr_mark_element(&f->elems[i]);
}

// Applies fn to every array of the field's synchronised ring.
template <typename Fn>
void each_in_ring(fld_scroll_info *sc, Fn fn) {
  fld_scroll_info *p = sc;
  do {
    fn(p);
    p = p->ring_next ? p->ring_next : sc;
  } while (p != sc);
}

int set_widget(fld_record *f, int value, bool internal) {
  if (value == f->widget_type) return kUnchanged;
  if (value > 255) return -1;
  const int old = f->widget_type;
  const int shown = f->length - (decorated(old) ? kDecoration : 0);
  if (pi_notify_hook && !internal) pi_notify_hook(PI_N_FIELD_REMOVED, 1, f);
  // The length worker adds the decoration of the type the field now has.
  f->widget_type = static_cast<uint8_t>(value);
  if (shown > 0 && shown + (decorated(value) ? kDecoration : 0) != f->length &&
      edit_fld_fset_worker(f, FD_LENG, shown, 1) < 0) {
    f->widget_type = static_cast<uint8_t>(old);
    return -1;
  }
  if (grid_of_member(f)) grid_relayout_of_member(f);
  mark_widget(f);
  return 0;
}

// Clears or moves the selections of the occurrences a group member loses
// when it shows only n.
void shrink_selections(fld_record *f, int n) {
  auto *link = reinterpret_cast<fld_group_link *>(ext_find(&f->ext, EXT_GROUP_LINK));
  if (!link || !link->group || f->scroll) return;
  const int field = f->elems[0].number;
  const int mode = link->group->gflags & (GF_SINGLE | GF_EMPTYABLE);
  for (int occ = f->n_elems; occ > n; --occ) {
    if (sm_o_bitop(field, occ, BIT_TST, N_SELECTED) != 1) continue;
    sm_o_bitop(field, occ, BIT_CLR, N_SELECTED);
    if (mode == GF_SINGLE) {
      sm_o_bitop(field, n, BIT_SET, N_SELECTED);
      break;
    }
    if (mode == (GF_SINGLE | GF_EMPTYABLE)) break;
  }
}

int data_length(fld_record *f) {
  fld_shift_info *sh = shiftable(f) ? shift_of(f) : nullptr;
  return sh ? sh->max_length : f->length;
}

// The number of occurrences a saved form holds (0 for a word-wrapped one).
int saved_count(edit_value_buffer *b) {
  int32_t header[2] = {0, 0};
  edit_value_buffer_rewind(b);
  edit_value_buffer_read(b, header, sizeof header);
  edit_value_buffer_rewind(b);
  return header[0] == 1 ? header[1] : 0;
}

// Runs a length change with the field's values saved and stored back: a
// scrolling field's store is built anew for the new length (its records
// have the old one), and a right-justified field is justified anew.
template <typename Fn>
int keeping_values(fld_record *f, bool internal, Fn fn) {
  edit_value_buffer *b = edit_value_buffer_create(-1);
  if (!b || edit_fld_values_save(f, b) < 0) {
    edit_value_buffer_free(b);
    return -1;
  }
  const int old_length = f->length, old_data = data_length(f);
  int rc = fn();
  if (rc == 0 && f->scroll && f->length != old_length) {
    if (pi_notify_hook && !internal) pi_notify_hook(PI_N_OCC_COUNT, f->n_elems, f);
    // The new store must hold every saved occurrence before any goes in.
    rc = edit_scroll_store_reset(f);
    if (rc == 0 && saved_count(b) > f->n_elems &&
        (scrl_store_hold(f->scroll, saved_count(b)) < 0 || f->scroll->store[SCRL_W_HELD] < saved_count(b)))
      rc = -1;
    if (rc == 0) rc = edit_fld_values_restore(f, b);
    if (rc < 0) {
      // Back to the old length with the old values; what memory that
      // needs was just given back by the new buffers.
      if (data_length(f) != old_data) edit_fld_fset_worker(f, FD_SHLENG, old_data, 1);
      if (f->length != old_length) edit_fld_fset_worker(f, FD_LENG, old_length, 1);
      edit_scroll_store_reset(f);
      if (saved_count(b) > f->n_elems) scrl_store_hold(f->scroll, saved_count(b));
      edit_fld_values_restore(f, b);
    }
  } else if (rc == 0) {
    rc = edit_fld_values_restore(f, b);
  }
  edit_value_buffer_free(b);
  return rc;
}

int length_change(fld_record *f, int code, int value, bool internal) {
  fld_shift_info *sh = shiftable(f) ? shift_of(f) : nullptr;
  const bool keeps_data = sh && !(sh->incr && value >= sh->max_length);
  const bool rejustify = keeps_data && (f->elems[0].eflags[2] & 0x40);
  if (!f->scroll && !rejustify) return edit_fld_fset_worker(f, code, value, internal);
  return keeping_values(f, internal, [&] { return edit_fld_fset_worker(f, code, value, internal); });
}

int element_count(fld_record *f, int n, bool internal) {
  if (n > 0 && n < f->n_elems && (f->tag_bits & kGroupMember)) shrink_selections(f, n);
  return edit_fld_fset_worker(f, FD_ASIZE, n, internal);
}

int change(edit_item_ref *ref, fld_record *f, int code, int value, bool internal) {
  switch (code) {
    case FD_ATTR: return edit_elem_set_attr(ref, value, 0xffff);
    case FD_SCATTR: return edit_occ_set_attr(ref, value, 0xffff);
    case FD_SHINCR: {
      fld_shift_info *sh = shift_of(f);
      if (!sh || value > 255) return -1;
      sh->incr = static_cast<uint8_t>(value);
      return 0;
    }
    case FD_SHOFS: {
      fld_shift_info *sh = shift_of(f);
      if (!sh) return -1;
      // The window moves within bounds, its indicators with it.
      const int top = f->scroll && f->scroll->top_occ > 0 ? f->scroll->top_occ : 1;
      scrl_form_set_top(f->screen, f->elems[0].number, top, value);
      mark_widget(f);
      return 0;
    }
    case FD_SCINCR:
      if (value > 255) return -1;
      each_in_ring(f->scroll, [&](fld_scroll_info *p) { p->incr = static_cast<uint8_t>(value); });
      return 0;
    case FD_SCFLAG:
      each_in_ring(f->scroll, [&](fld_scroll_info *p) {
        if (value)
          p->scflags |= SC_CIRCULAR;
        else
          p->scflags &= static_cast<uint8_t>(~SC_CIRCULAR);
      });
      return 0;
    case FD_FELT: {
      // The ring scrolls with its stores (the top kept within bounds).
      if (scrl_form_set_top(f->screen, f->elems[0].number, value, -1) != 0) return -1;
      mark_widget(f);
      return 0;
    }
    case FD_SCOCC: {
      // Never below the elements or the occurrences in use; the whole ring
      // (or group) takes the maximum.
      fld_scroll_info *sc = f->scroll;
      const int used = scrl_count_used_of(sc);
      if (value < f->n_elems || value < used) return -1;
      scr_record *prev = scr_make_current(f->screen);
      const int rc = sm_sc_max(f->elems[0].number, value);
      scr_make_current(prev);
      return rc < 0 ? -1 : 0;
    }
    case FD_LINE: case FD_COLM: case FD_HOFF: case FD_VOFF: {
      const int r0 = f->elems[0].row, c0 = f->elems[0].col;
      if (f->widget_type == WT_TAB_CARD) return kUnchanged;  // its deck places it
      if ((code == FD_LINE && value == r0) || (code == FD_COLM && value == c0)) return kUnchanged;
      if (!internal) {
        if (code == FD_LINE) geometry_notice(f, 16, 42);
        else if (code == FD_COLM) geometry_notice(f, 15, 41);
        else geometry_notice(f, 17, 43);
      }
      const int rc = edit_fld_fset_worker(f, code, value, internal);
      if (rc == 0 && f->screen && f->screen->cur_elem && f->screen->cur_elem->field == f)
        f->screen->cur_elem_no = f->screen->cur_elem->number;
      return rc;
    }
    case FD_LENG: case FD_TLENG: {
      if (!internal) geometry_notice(f, 14);
      if (code == FD_TLENG && !shiftable(f) && !is_scale(f)) {
        int shown = f->length - (decorated(f->widget_type) ? kDecoration : 0);
        if (value > 0 && value < shown) {
          // Keep every character: the field shifts over its old length.
          if (edit_fld_add_shift(f, f->length, 1) < 0) return -1;
        }
      }
      return length_change(f, FD_LENG, value, internal);
    }
    case FD_ASIZE: case FD_TASIZE: {
      const bool bar = f->widget_type == WT_MULTILINE || f->widget_type == WT_LIST;
      if (bar && !internal) geometry_notice(f, 13);
      if (code == FD_TASIZE && !f->scroll && value > 0 && value < f->n_elems) {
        // Keep the occurrences: the field scrolls over its old elements.
        if (!fld_make_scrolling(f, f->n_elems, bar ? 1 : 0, 0)) return -1;
      }
      return element_count(f, value, internal);
    }
    case FD_SHLENG: case FD_ECOLM:
      return length_change(f, code, value, internal);
    case FD_ELINE:
      return edit_fld_fset_worker(f, code, value, internal);
    case FD_WIDGET: return set_widget(f, value, internal);
    default: return -1;
  }
}

}  // namespace

extern "C" {

int edit_fset_ref(edit_item_ref *ref, int code, int value, int internal_call) {
  if (!ref || !ref->object) return -1;
  const bool internal = internal_call != 0;
  const int kind = ref->kind & 0x7F;
  const bool element = kind == 0 || kind == 1 || kind == 16 || kind == 17;
  const bool stored = kind == 2 || kind == 18;
  if (!element && !stored) return -1;
  fld_record *f = static_cast<fld_element *>(ref->object)->field;
  if (!f || !f->n_elems) return -1;
  if (stored && code == FD_SCATTR) return change(ref, f, code, value, internal);
  if ((element || code == FD_ASIZE) && !allowed(f, code, value, internal)) return -1;
  const int rc = change(ref, f, code, value, internal);
  if (rc == kUnchanged) return 0;
  if (rc == 0 && !internal && f->screen) scr_rebuild(f->screen);
  return rc;
}

int sm_o_fset(int field, int occurrence, int code, int value) {
  edit_item_ref ref;
  if (!edit_ref_resolve(&ref, nullptr, field, 0, occurrence, REF_STRUCTURE)) return -1;
  const int rc = edit_fset_ref(&ref, code, value, 0);
  edit_ref_free(&ref, 0);
  return rc;
}
int sm_fset(int field, int code, int value) { return sm_o_fset(field, 0, code, value); }

namespace {
int named_fset(const char *name, int element, int occurrence, int code, int value) {
  edit_item_ref ref;
  if (!name || !edit_ref_resolve(&ref, name, 0, element, occurrence, REF_STRUCTURE)) return -1;
  const int rc = edit_fset_ref(&ref, code, value, 0);
  edit_ref_free(&ref, 0);
  return rc;
}
}  // namespace

int sm_n_fset(const char *name, int code, int value) { return named_fset(name, 0, 0, code, value); }
int sm_e_fset(const char *name, int element, int code, int value) {
  return named_fset(name, element, 0, code, value);
}
int sm_i_fset(const char *name, int occurrence, int code, int value) {
  return named_fset(name, 0, occurrence, code, value);
}

int edit_fset_by_id(int space, int id, int occurrence, int code, int value) {
  void *obj = obj_by_id(space, id);
  if (!obj) return -1;
  edit_item_ref ref;
  edit_ref_init(&ref);
  if (!edit_ref_of_object(&ref, obj, occurrence, REF_STRUCTURE, 0)) return -1;
  const int rc = edit_fset_ref(&ref, code, value, 0);
  edit_ref_free(&ref, 0);
  return rc;
}

}  // extern "C"
