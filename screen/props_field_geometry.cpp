// Field geometry, array size, scrolling and shifting properties.
#include <cstring>

#include "executive/field_values.h"
#include "pi/pi.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/props_field.h"
#include "screen/props_tables.h"

namespace {

constexpr uint16_t kShifting = 0x0001;
constexpr uint16_t kGridMember = 0x0080;

fld_record *field_of(prop_access *a) { return static_cast<fld_record *>(a->object); }
bool grid_member(const fld_record *f) { return f->tag_bits & kGridMember; }
bool horizontal(const fld_record *f) { return f->n_elems > 1 && f->elems[0].row == f->elems[1].row; }
fld_shift_info *shift_of(fld_record *f) {
  if (!(f->tag_bits & kShifting)) return nullptr;
  return reinterpret_cast<fld_shift_info *>(ext_find(&f->ext, EXT_SHIFT));
}
bool sync_member(const fld_record *f) { return f->scroll && f->scroll->sync; }

// Blank columns between horizontal elements, or the row distance of vertical
// ones; 1 for a single element.
int spacing_of(const fld_record *f) {
  if (f->n_elems < 2) return 1;
  if (horizontal(f)) return f->elems[1].col - f->elems[0].col - f->length;
  return f->elems[1].row - f->elems[0].row;
}

// Items are occurrences (or elements); only position and length reads take them.
int geometry_element(prop_access *a, int *e) {
  if (a->item && (a->flags & PROP_F_SET)) return PR_E_ITEM;
  return fw::props::field_item_element(a, e);
}

int start_get(prop_access *a) {
  fld_record *f = field_of(a);
  if (grid_member(f)) return PR_E_PROP;
  int e = 0;
  int rc = geometry_element(a, &e);
  if (rc < 0) return rc;
  return prop_result_int(a, 1 + (a->property == PR_START_ROW ? f->elems[e].row : f->elems[e].col));
}

// Moves the field with the field API, its screen current for the call.
int start_set(prop_access *a) {
  fld_record *f = field_of(a);
  scr_record *s = f->screen;
  bool free_hand = pi_notify_hook && (a->flags & PROP_F_INTERACTIVE);
  if (!free_hand && s) {
    int n = f->n_elems, sp = spacing_of(f), L = f->length;
    int high;
    if (a->property == PR_START_ROW)
      high = horizontal(f) ? s->rows : s->rows - (n - 1) * sp;
    else
      high = s->cols - L + 1 - (horizontal(f) ? (n - 1) * (L + sp) : 0);
    int rc = prop_check_range(a, 1, high < 1 ? 1 : high);
    if (rc < 0) return rc;
  }
  scr_record *prev = scr_make_current(s);
  int rc = edit_fld_fset(f, a->property == PR_START_ROW ? FD_LINE : FD_COLM, a->ival - 1);
  scr_make_current(prev);
  if (rc != 0) return PR_E_MALLOC;
  if (s) scr_rebuild(s);
  return 0;
}

int scale_start_get(prop_access *a) {
  if (a->item) return PR_E_ITEM;
  fld_record *f = field_of(a);
  return prop_result_int(a, 1 + (a->property == PR_START_ROW ? f->elems[0].row : f->elems[0].col));
}

int length_get(prop_access *a) {
  fld_record *f = field_of(a);
  int e = 0;
  int rc = geometry_element(a, &e);
  if (rc < 0) return rc;
  int len = f->length;
  if (f->widget_type == WT_RADIO || f->widget_type == WT_CHECK) len -= 4;
  return prop_result_int(a, len);
}

int data_length_get(prop_access *a) {
  fld_record *f = field_of(a);
  if (a->item) return PR_E_ITEM;
  fld_shift_info *sh = shift_of(f);
  int len = sh ? sh->max_length : f->length;
  if (fw::props::field_word_wrapped(f) && len == f->length) return PR_E_PROP;
  return prop_result_int(a, len);
}

int array_size_get(prop_access *a) {
  fld_record *f = field_of(a);
  if (a->item) return PR_E_ITEM;
  if (grid_member(f)) return PR_E_PROP;
  if (a->property == PR_ARRAY_SIZE && sync_member(f)) return PR_E_PROP;
  return prop_result_int(a, f->n_elems);
}

int array_size_set(prop_access *a) {
  fld_record *f = field_of(a);
  scr_record *s = f->screen;
  int n = a->ival == 0 ? 1 : a->ival;
  if (s) {
    int r0 = f->elems[0].row, c0 = f->elems[0].col, L = f->length, sp = spacing_of(f);
    bool gui = pi_notify_hook != nullptr;
    int high = horizontal(f) ? (gui ? 255 : (s->cols - c0 - L) / (L + sp) + 1)
                             : (gui ? 255 - r0 : (s->rows - r0 - 1) / (sp < 1 ? 1 : sp) + 1);
    a->ival = n;
    int rc = prop_check_range(a, 1, high);
    if (rc < 0) return rc;
  }
  scr_record *prev = scr_make_current(s);
  int rc = edit_fld_fset(f, FD_ASIZE, n);
  scr_make_current(prev);
  if (rc != 0) return PR_E_MALLOC;
  if (s) scr_rebuild(s);
  return 0;
}

int spacing_get(prop_access *a) {
  fld_record *f = field_of(a);
  if (a->item) return PR_E_ITEM;
  if (grid_member(f) || f->n_elems < 2) return PR_E_PROP;
  return a->property == PR_SPACING ? prop_result_int(a, spacing_of(f))
                                   : prop_result_bool(a, horizontal(f));
}

int size_to_contents_get(prop_access *a) {
  int len = 0;
  const uint8_t *d = ext_edit_data(&field_of(a)->ext, ED_SIZE_TO_CONTENTS, &len);
  return prop_result_bool(a, d && len >= 1 && d[0] == '1');
}
int size_to_contents_set(prop_access *a) {
  fld_record *f = field_of(a);
  int rc = ext_edit_set_str(&f->ext, ED_SIZE_TO_CONTENTS, a->ival ? "1" : nullptr);
  if (rc < 0) return PR_E_MALLOC;
  if (pi_notify_hook) {
    obj_ref ref{OBJ_FIELD, f};
    pi_notify_hook(3081, 0, &ref);
  }
  return 0;
}

// Scrolling.
int scroll_get(prop_access *a) {
  fld_record *f = field_of(a);
  if (a->item) return PR_E_ITEM;
  if (grid_member(f)) return PR_E_PROP;
  fld_scroll_info *sc = f->scroll;
  switch (a->property) {
    case PR_SCROLLING:
      return prop_result_bool(a, sc != nullptr);
    case PR_MAX_OCCURRENCES:
      if (sync_member(f)) return PR_E_PROP;
      if (!sc) return (a->flags & PROP_F_SET) ? PR_E_NO_SET : prop_result_int(a, f->n_elems);
      return prop_result_int(a, sc->max_occurs);
    case PR_SCROLL_INCREMENT:
      if (!sc || sync_member(f)) return PR_E_PROP;
      return prop_result_int(a, sc->incr);
    case PR_VERT_SCROLL_BAR:
      if (!sc) return PR_E_PROP;
      return prop_result_bool(a, sc->scflags & 0x01);
    case PR_CIRCULAR:
      if (!sc || sync_member(f)) return PR_E_PROP;
      if (fw::props::field_word_wrapped(f) && (a->flags & (PROP_F_SET | PROP_F_INTERACTIVE)))
        return PR_E_NO_SET;
      return prop_result_bool(a, sc->scflags & SC_CIRCULAR);
    case PR_FIRST_OCCURRENCE:
      return prop_result_int(a, sc ? sc->top_occ : 1);
    default:
      return PR_E_PROP;
  }
}

int scroll_set(prop_access *a) {
  fld_scroll_info *sc = field_of(a)->scroll;
  if (!sc) return PR_E_PROP;
  switch (a->property) {
    case PR_SCROLL_INCREMENT: {
      int rc = prop_check_range(a, 1, field_of(a)->n_elems);
      if (rc < 0) return rc;
      sc->incr = static_cast<uint8_t>(a->ival);
      return 0;
    }
    case PR_VERT_SCROLL_BAR:
    case PR_CIRCULAR: {
      uint8_t bit = a->property == PR_CIRCULAR ? SC_CIRCULAR : 0x01;
      sc->scflags = static_cast<uint8_t>(a->ival ? sc->scflags | bit : sc->scflags & ~bit);
      if (a->property == PR_VERT_SCROLL_BAR && pi_notify_hook)
        pi_notify_hook(3336, a->ival, field_of(a));
      return 0;
    }
    default:
      return PR_E_NO_SET;
  }
}

// Shifting: only fields with a shift node.
int shift_get(prop_access *a) {
  fld_record *f = field_of(a);
  if (a->item) return PR_E_ITEM;
  fld_shift_info *sh = shift_of(f);
  if (!sh) return PR_E_PROP;
  switch (a->property) {
    case PR_SHIFT_INCREMENT: return prop_result_int(a, sh->incr);
    case PR_CURRENT_OFFSET: return prop_result_int(a, sh->offset);
    case PR_HOR_SCROLL_BAR:
      if (grid_member(f)) return PR_E_PROP;
      return prop_result_bool(a, sh->flags & 0x01);
    default: return PR_E_PROP;
  }
}

int shift_set(prop_access *a) {
  fld_record *f = field_of(a);
  fld_shift_info *sh = shift_of(f);
  if (!sh) return PR_E_PROP;
  int rc = 0;
  switch (a->property) {
    case PR_SHIFT_INCREMENT:
      rc = prop_check_range(a, 1, f->length);
      if (rc == 0) sh->incr = static_cast<uint8_t>(a->ival);
      return rc;
    case PR_CURRENT_OFFSET: {
      int high = sh->max_length - f->length;
      rc = prop_check_range(a, 0, high < 0 ? 0 : high);
      if (rc == 0) sh->offset = static_cast<uint8_t>(a->ival);
      return rc;
    }
    case PR_HOR_SCROLL_BAR:
      sh->flags = static_cast<uint8_t>(a->ival ? sh->flags | 0x01 : sh->flags & ~0x01);
      if (pi_notify_hook) pi_notify_hook(3337, a->ival, f);
      return 0;
    default:
      return PR_E_NO_SET;
  }
}

int cursor_offset_get(prop_access *a) {
  fld_record *f = field_of(a);
  fld_shift_info *sh = shift_of(f);
  return prop_result_int(a, f->cursor_offset + (sh ? sh->offset : 0));
}

constexpr uint32_t kPlaced = wt_range(0, 9) | wt_bit(12) | wt_bit(13) | wt_bit(20) | wt_bit(21);
constexpr uint32_t kScales = wt_bit(10) | wt_bit(11);
constexpr uint32_t kArrays = wt_range(0, 2) | wt_range(4, 7) | wt_bit(13);
constexpr uint32_t kScrolls = wt_range(0, 7) | wt_bit(9);
constexpr uint32_t kShifts = wt_bit(0) | wt_range(2, 3) | wt_bit(9) | wt_bit(12);

const prop_row_mask_fn kRows[] = {
    {PR_CURSOR_OFFSET, 0, kShifts, cursor_offset_get, nullptr},
    {PR_START_ROW, 0, kPlaced, start_get, start_set},
    {PR_START_ROW, 0, kScales, scale_start_get, nullptr},
    {PR_START_COLUMN, 0, kPlaced, start_get, start_set},
    {PR_START_COLUMN, 0, kScales, scale_start_get, nullptr},
    {PR_LENGTH, 0, wt_range(0, 9) | wt_bit(12) | wt_bit(13) | wt_bit(15) | wt_bit(21), length_get, nullptr},
    {PR_MAX_DATA_LENGTH, 0, wt_range(0, 3) | wt_bit(9) | wt_bit(12) | wt_bit(20), data_length_get, nullptr},
    {PR_SHIFT_INCREMENT, 0, kShifts, shift_get, shift_set},
    {PR_HOR_SCROLL_BAR, 0, wt_bit(0) | wt_bit(3) | wt_bit(9), shift_get, shift_set},
    {PR_CURRENT_OFFSET, 0, kShifts, shift_get, shift_set},
    {PR_ARRAY_SIZE, 0, kArrays, array_size_get, array_size_set},
    {PR_SPACING, 0, kArrays, spacing_get, nullptr},
    {PR_HORIZONTAL, 0, kArrays, spacing_get, nullptr},
    {PR_ONSCREEN_ROWS, 0, wt_bit(3) | wt_bit(9), array_size_get, array_size_set},
    {PR_SCROLLING, 0, kScrolls, scroll_get, nullptr},
    {PR_MAX_OCCURRENCES, 0, kScrolls, scroll_get, nullptr},
    {PR_SCROLL_INCREMENT, 0, kScrolls, scroll_get, scroll_set},
    {PR_VERT_SCROLL_BAR, 0, wt_bit(3) | wt_bit(9), scroll_get, scroll_set},
    {PR_CIRCULAR, 0, kScrolls, scroll_get, scroll_set},
    {PR_FIRST_OCCURRENCE, 0, kScrolls, scroll_get, nullptr},
    {PR_SIZE_TO_CONTENTS, 0, wt_bit(1) | wt_range(4, 7), size_to_contents_get, size_to_contents_set},
    {0, 0, 0, nullptr, nullptr}};

}  // namespace

namespace fw::props {
const prop_row_mask_fn *field_geometry_rows() { return kRows; }
}  // namespace fw::props
