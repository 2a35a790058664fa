// String edits set on items through the field API, and resizing a field
// with the layout around it following.
#include <algorithm>
#include <cstring>

#include "executive/executive.h"
#include "executive/field_fset.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "executive/local_data_blocks.h"
#include "executive/scroll_store.h"
#include "executive/window_stack.h"
#include "foundation/inquire.h"
#include "foundation/runtime_options.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/sync_tview.h"
#include "screen/texts_boxes.h"

namespace {

// Codes 768 to 827 map to edit types 0 to 59. The text limit of 252 keeps the record's length byte
// in range: 252 + 3 = 255.
constexpr int kFirstCode = 768, kLastCode = 827, kMaxText = 252, kIndOptions = 29;

// Resolves an item, runs fn on it and returns fn's result, or -1 when nothing resolves. A non-null
// name wins over the field number, which is then passed as 0.
template <typename Fn>
int with_ref(const char *name, int field, int element, int occurrence, Fn fn) {
  edit_item_ref ref;
  edit_item_ref *r = edit_ref_resolve(&ref, name, name ? 0 : field, element, occurrence, REF_STRUCTURE);
  // Items of local data blocks are reached by name too.
  if (!r && name) r = ldb_resolve_field(&ref, name, occurrence ? occurrence : element, REF_STRUCTURE);
  if (!r) return -1;
  const int rc = fn(r);
  // The record lives on this stack frame, so only a data buffer it owns may be freed, hence the 0.
  edit_ref_free(r, 0);
  return rc;
}

// Maps a 1-based field number on the current screen to its field. Each element of an array has its
// own number, so any of them leads to the same field.
fld_record *field_no(int field) {
  scr_record *s = exe_current_screen();
  if (!s || field < 1 || field > static_cast<int>(s->n_elems)) return nullptr;
  return s->elem_table[field - 1]->field;
}

// A shifting field can hold more than it shows, so its limit is the shift record's max_length
// rather than the displayed length.
int data_length(fld_record *f) {
  auto *sh = (f->tag_bits & 1) ? reinterpret_cast<fld_shift_info *>(ext_find(&f->ext, EXT_SHIFT)) : nullptr;
  return sh ? sh->max_length : f->length;
}

// After a shrink the ring's stores hold only the occurrences in use, but
// never fewer than an array shows.
void cut_ring_store(fld_scroll_info *sc) {
  // With 2 occurrences in use, a ring member showing 5 elements still keeps 5. A null ring_next
  // counts as the end of the ring, so a lone array is handled once.
  const int used = edit_sync_num_occurrences(sc);
  fld_scroll_info *p = sc;
  do {
    const int shown = p->field ? p->field->n_elems : 1;
    scrl_store_hold(p, used > shown ? used : shown);
    p = p->ring_next ? p->ring_next : sc;
  } while (p != sc);
}

}  // namespace

extern "C" {

// Sets or removes one string edit; the other setters all end here. Fields, their occurrences and
// groups are accepted, while variables, constants and properties give -1. A null text supplies no
// new record to the merge.
int edit_str_ext_set(edit_item_ref *ref, int code, const char *text) {
  if (!ref || code < kFirstCode || code > kLastCode) return -1;
  const int kind = ref->kind & ~(REF_ON_LDB | REF_DETACHED);
  if (kind > REF_STORED_OCC && kind != REF_GROUP) return -1;
  ext_node **list = edit_ref_ext_head(ref);
  if (!list) return -1;
  const int type = code - kFirstCode;
  // One record {length, type, text, terminator}, then the list's end; it
  // takes the place of every edit of the type and of the types paired with
  // it, which never stand beside it.
  uint8_t rec[kMaxText + 4] = {};
  const uint8_t *packed = nullptr;
  if (text) {
    // Longer text is cut to 252 bytes without an error. The length byte counts itself, the type,
    // the text and the terminator, so "abc" gives 6; the zeroed array supplies the terminator and
    // the list's end.
    const size_t n = std::min(std::strlen(text), static_cast<size_t>(kMaxText));
    rec[0] = static_cast<uint8_t>(n + 3);
    rec[1] = static_cast<uint8_t>(type);
    std::memcpy(rec + 2, text, n);
    packed = rec;
  }
  if (ext_edits_merge(list, type, nullptr, type, packed) < 0) return -1;
  // The name index is built from field names, so a changed name means rebuilding it before the
  // next lookup by name. Groups are left out because their object is not a field element.
  if (type == ED_NAMED && kind <= REF_STORED_OCC && ref->object) {
    fld_record *f = static_cast<fld_element *>(ref->object)->field;
    if (f->screen) {
      edit_name_index_free(f->screen);
      edit_name_index_build(f->screen);
    }
    ldb_note_change(f);
  }
  return 0;
}

int edit_str_ext_set_num(int field, int code, const char *text) {
  return with_ref(nullptr, field, 0, 0, [&](edit_item_ref *r) { return edit_str_ext_set(r, code, text); });
}
int edit_str_ext_set_name(const char *name, int code, const char *text) {
  return with_ref(name, 0, 0, 0, [&](edit_item_ref *r) { return edit_str_ext_set(r, code, text); });
}
int edit_str_ext_set_elem(const char *name, int element, int code, const char *text) {
  return with_ref(name, 0, element, 0, [&](edit_item_ref *r) { return edit_str_ext_set(r, code, text); });
}
int edit_str_ext_set_occ(const char *name, int occurrence, int code, const char *text) {
  return with_ref(name, 0, 0, occurrence, [&](edit_item_ref *r) { return edit_str_ext_set(r, code, text); });
}
int edit_str_ext_set_numocc(int field, int occurrence, int code, const char *text) {
  return with_ref(nullptr, field, 0, occurrence, [&](edit_item_ref *r) { return edit_str_ext_set(r, code, text); });
}
int edit_str_ext_set_id(int space, int id, int occurrence, int code, const char *text) {
  void *obj = obj_by_id(space, id);
  if (!obj) return -1;
  edit_item_ref ref;
  edit_ref_init(&ref);
  if (!edit_ref_of_object(&ref, obj, occurrence, REF_STRUCTURE, 0)) return -1;
  const int rc = edit_str_ext_set(&ref, code, text);
  edit_ref_free(&ref, 0);
  return rc;
}

// Only the differences between end and start matter, not the positions themselves. Sizes are
// clamped, and a dimension the field cannot change is left alone; the result is still 0, with -1
// only for an unknown field.
int edit_fld_resize(int field, int start_row, int start_col, int end_row, int end_col) {
  fld_record *f = field_no(field);
  if (!f) return -1;
  scr_record *s = f->screen;
  const int cur = sm_getcurno(), cur_occ = sm_occur_no();
  // The driver's own layout of the screen no longer holds.
  if (s) s->layout_changed = 1;
  const bool marks = s && !(s->sflags & SF_MARKS_DOWN);
  int ind = 0;
  // The option's returned value is kept and put back at the end, once the marks are up again.
  if (marks) {
    ind = sm_option(kIndOptions, 0);
    edit_group_marks_down();
  }
  const int dw = end_col - start_col, dh = end_row - start_row;
  // Both edges are taken before any resize, since the later moves compare against the old layout.
  // old_right is the first column past the field, old_bottom the last row inside it, hence >= for
  // columns but > for rows below.
  const int old_right = f->elems[0].col + f->length;
  const int old_bottom = f->elems[f->n_elems - 1].row;
  int width = 0, height = 0;
  auto *sh = (f->tag_bits & 1) ? reinterpret_cast<fld_shift_info *>(ext_find(&f->ext, EXT_SHIFT)) : nullptr;
  // Width changes only for a field that shifts by a non-zero step, and stays between 1 and its
  // full data length.
  if (dw && sh && sh->incr) {
    int len = f->length + dw;
    if (len < 1) len = 1;
    if (len > data_length(f)) len = data_length(f);
    if (len != f->length) {
      const int was = f->length;
      // The growth is measured from the field afterwards, so neighbours move by what really
      // changed.
      if (edit_fld_fset_worker(f, FD_LENG, len, 1) == 0) width = f->length - was;
    }
  }
  if (dh && f->scroll) {
    fld_scroll_info *sc = f->scroll;
    int n = f->n_elems + dh;
    if (n < 1) n = 1;
    if (n > sc->max_occurs) n = sc->max_occurs;
    const int was = f->n_elems;
    if (n != was) {
      // A synchronized array is resized through its group, so that its partners keep the same
      // number of rows.
      if (sc->sync) {
        if (grp_sync_set(sc->sync, SYNC_ROWS, n) == 0) height = n - was;
      } else if (edit_fld_fset_worker(f, FD_ASIZE, n, 1) == 0) {
        height = n - was;
        sc = f->scroll;
        // The scroll step follows the size: growing from 5 rows to 8 adds 3, while shrinking to 3
        // with a step of 5 lowers it to 2.
        if (height > 0) {
          sc->incr = static_cast<uint8_t>(sc->incr + height);
        } else if (sc->incr >= n) {
          sc->incr = static_cast<uint8_t>(n - 1);
        }
      }
      if (height < 0) cut_ring_store(f->scroll);
    }
  }
  if ((width || height) && s) {
    for (uint32_t i = 0; i < s->n_elems; ++i) {
      fld_record *o = s->elem_table[i]->field;
      // The table lists every element, so only a field's first one is acted on; otherwise an array
      // would be shifted once per element.
      if (o == f || s->elem_table[i] != &o->elems[0]) continue;
      // With the field at column 10 and length 8, old_right is 18; growing by 4 sends a field at
      // 18 to 22 and leaves one at 17. The row is not considered, so fields above or below shift
      // too.
      if (width && o->elems[0].col >= old_right) edit_fld_fset_worker(o, FD_COLM, o->elems[0].col + width, 1);
      if (height && o->elems[0].row > old_bottom) edit_fld_fset_worker(o, FD_LINE, o->elems[0].row + height, 1);
    }
    for (obj_display_text *t = s->texts; t; t = t->next) {
      int row = t->row, col = t->col;
      if (width && col >= old_right) col += width;
      if (height && row > old_bottom) row += height;
      if (row != t->row || col != t->col) scr_display_text_move(t, row, col);
    }
    for (obj_box *b = s->boxes; b; b = b->next) {
      // A box is judged by its top left corner alone, so one that starts left of and above the
      // field's old edges stays put.
      int top = b->top, left = b->left;
      if (width && left >= old_right) left += width;
      if (height && top > old_bottom) top += height;
      if (top != b->top || left != b->left) scr_box_move(b, top, left);
    }
    scr_rebuild(s);
  }
  if (marks) {
    edit_group_marks_up();
    sm_option(kIndOptions, ind);
  }
  // The cursor goes back to the element number and occurrence noted at the start, unless it was on
  // no field.
  if (cur > 0) sm_o_gofield(cur, cur_occ);
  return 0;
}

int edit_fld_resize_name(const char *name, int start_row, int start_col, int end_row, int end_col) {
  return edit_fld_resize(sm_n_fldno(name), start_row, start_col, end_row, end_col);
}

}  // extern "C"
