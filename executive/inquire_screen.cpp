// Inquiry codes that read the form stack: the current screen's geometry,
// fields and groups, its name, pset value and edits, and the field and
// group whose functions are running.
#include <cstring>

#include "display/display.h"
#include "executive/executive_state.h"
#include "executive/field_ref.h"
#include "executive/inquire_screen.h"
#include "executive/window_stack.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"
#include "screen/colours.h"
#include "screen/edits.h"
#include "screen/objects.h"

namespace {
// The executive's state (executive_state.h).
fw::exe::State &exe_st() { return fw::exe::state(); }
}  // namespace

namespace {

// The four window_state bytes are first line, first column, last line and last column, where 255
// stands for the full area: with 20 rows an unset last line is 19.
int first_line(scr_record *s) { return s->window_state[0] == 255 ? 0 : s->window_state[0]; }
int first_col(scr_record *s) { return s->window_state[1] == 255 ? 0 : s->window_state[1]; }
int last_line(scr_record *s) { return s->window_state[2] == 255 ? s->rows - 1 : s->window_state[2]; }
int last_col(scr_record *s) { return s->window_state[3] == 255 ? s->cols - 1 : s->window_state[3]; }

// The cursor follows the current element, as the display places it.
void place_cursor(scr_record *s, int *row, int *col) {
  // Updates the screen's own cursor fields, so asking for the cursor position also refreshes it.
  disp_place_cursor(s);
  *row = s->cursor_row;
  *col = s->cursor_col;
}

fld_element *elem_of(const edit_item_ref *ref) {
  // Relies on the numeric order of the kinds: those up to REF_STORED_OCC carry an element as their
  // object. A new kind must be numbered with that in mind.
  return (ref->kind & REF_KIND_MASK) <= REF_STORED_OCC ? static_cast<fld_element *>(ref->object) : nullptr;
}

int text_length(const fld_record *f) {
  // Radio and check fields report four less than their stored length, so 14 gives 10.
  return f->widget_type == WT_RADIO || f->widget_type == WT_CHECK ? f->length - 4 : f->length;
}

int shift_value(fld_record *f, bool increment) {
  auto *sh = reinterpret_cast<fld_shift_info *>(ext_find(&f->ext, EXT_SHIFT));
  if (!sh) return 0;
  return increment ? sh->incr : sh->offset;
}

int max_data_length(fld_record *f) {
  auto *sh = reinterpret_cast<fld_shift_info *>(ext_find(&f->ext, EXT_SHIFT));
  // A maximum of 0 means none is set and the field length counts. With length 10 and maximum 40
  // the result is 40, or 36 for a radio or check field.
  int len = sh && sh->max_length ? sh->max_length : f->length;
  return f->widget_type == WT_RADIO || f->widget_type == WT_CHECK ? len - 4 : len;
}

}  // namespace

extern "C" {

// Records whose function is running. A field of 0 or less makes all three field inquiries in
// inq_screen_code answer -1, whatever the other two values are.
void inq_active_field_set(int field, int occurrence, int mdt) {
  exe_st().active.field = field;
  exe_st().active.occurrence = occurrence;
  exe_st().active.mdt = mdt;
}

void inq_active_group_set(int mdt) { exe_st().active.group_mdt = mdt; }

int inq_screen_code(int code) {
  // Answered before the screen is fetched, so these codes work even with no current screen.
  switch (code) {
    case SC_AFLDNO: return exe_st().active.field > 0 ? exe_st().active.field : -1;
    case SC_AFLDNO + 1: return exe_st().active.field > 0 ? exe_st().active.occurrence : -1;
    case SC_AFLDNO + 2: return exe_st().active.field > 0 ? exe_st().active.mdt : -1;
    case SC_AGRPMDT: return exe_st().active.group_mdt;
    default: break;
  }
  scr_record *s = exe_current_screen();
  if (code == I_NUMFLDS) return s ? static_cast<int>(s->n_elems) : -1;
  if (code == I_FLDNO) return s && s->cur_elem ? s->cur_elem->number : -1;
  return cfg_screen_inquire(s, code);
}

int cfg_screen_inquire(scr_record *s, int code) {
  if (!s || code < SC_VFLINE || code > SC_ECOLM) return -1;
  int row = 0, col = 0;
  switch (code) {
    case SC_VFLINE: return first_line(s) + s->win_row;
    case SC_VFLINE + 1: return first_col(s) + s->win_col;
    case SC_VFLINE + 2: return last_line(s) - first_line(s) + 1;
    case SC_VFLINE + 3: return last_col(s) - first_col(s) + 1;
    case SC_VFLINE + 4: return first_line(s);
    case SC_VFLINE + 5: return first_col(s);
    case SC_VFLINE + 6: return s->rows;
    case SC_VFLINE + 7: return s->cols;
    case SC_VFLINE + 8: place_cursor(s, &row, &col); return row;
    case SC_VFLINE + 9: place_cursor(s, &row, &col); return col;
    case SC_VFLINE + 10: return static_cast<int>(s->n_elems);
    case SC_VFLINE + 11: return static_cast<int>(s->n_groups) - 1;
    case SC_VFLINE + 12: return static_cast<int>(s->attr);
    // The -1 is for a word that is zero as a whole. If only higher bits are set, as in 0x10, the
    // answer is 0.
    case SC_VFLINE + 13: return s->sflags2 ? (s->sflags2 & 0x0F) : -1;
    case SC_VFLINE + 14: return static_cast<int>(s->border_attr);
    case SC_ECOLM - 1: return last_line(s);
    case SC_ECOLM: return last_col(s);
    default: return -1;
  }
}

const char *inq_screen_string(int code) {
  scr_record *s = exe_current_screen();
  if (!s) return nullptr;
  // Hands out the screen's own pointer, unlike the name and edits below, which are copied to the
  // shared scratch buffer.
  if (code == 512) return static_cast<const char *>(s->pset);
  if (code == 513) {
    char *b = rt_scratch_buffer();
    std::strncpy(b, s->name ? s->name : "", 255);
    b[255] = '\0';
    return b;
  }
  // Codes 768 to 827 stand for the screen's edits 0 to 59.
  if (code >= 768 && code <= 827) {
    int len = 0;
    const uint8_t *d = ext_edit_data(&s->ext, code - 768, &len);
    if (!d) return nullptr;
    char *b = rt_scratch_buffer();
    // Leaves room for the terminator, as the stored data need not end in one.
    if (len > 255) len = 255;
    std::memcpy(b, d, size_t(len));
    b[len] = '\0';
    return b;
  }
  return nullptr;
}

void inq_screen_set(int code, const char *value) {
  scr_record *s = exe_current_screen();
  if (!s) return;
  if (code == 512) {
    // Keeps the caller's pointer and makes no copy, so the string must live as long as the screen
    // uses it.
    s->pset = const_cast<char *>(value);
  } else if (code == 513) {
    sm_ffree(s->name);
    s->name = nullptr;
    // A null or empty value, or a failed allocation, leaves the name null, which inq_screen_string
    // returns as an empty string.
    if (value && *value) {
      size_t n = std::strlen(value) + 1;
      s->name = static_cast<char *>(sm_fmalloc(n));
      if (s->name) std::memcpy(s->name, value, n);
    }
  } else if (code >= 768 && code <= 827) {
    const char *v = value ? value : "";
    // The terminator is stored as well: "AB" takes 3 bytes and a null value becomes a single null
    // byte.
    ext_edit_set(&s->ext, code - 768, v, static_cast<int>(std::strlen(v)) + 1);
  }
}

int cfg_field_inquire(edit_item_ref *ref, int code) {
  if (!ref || code < FD_LINE || code > FD_TASIZE) return -1;
  const int kind = ref->kind & REF_KIND_MASK;
  if (kind == REF_PROPERTY) return -1;
  fld_element *e = elem_of(ref);
  // References without an element get neutral answers: 0 for the shift and scroll codes, 1 for
  // FD_FELT, and -1 for the rest.
  if (!e) {
    if (code >= FD_SHLENG && code <= FD_SCINCR) return 0;
    return code == FD_FELT ? 1 : -1;
  }
  fld_record *f = e->field;
  // A shown occurrence is both onscreen and an occurrence. A stored one has no place on the
  // screen, so its line and column are -1.
  const bool onscreen = kind == REF_ELEMENT || kind == REF_SHOWN_OCC;
  const bool occurrence = kind == REF_SHOWN_OCC || kind == REF_STORED_OCC;
  switch (code) {
    case FD_LINE: return onscreen ? e->row : -1;
    case FD_LINE + 1: return onscreen ? e->col : -1;
    case FD_LINE + 2: return static_cast<int>(fld_elem_attr(e));
    case FD_LINE + 3:
    case FD_TASIZE - 1: return text_length(f);
    case FD_LINE + 4:
    case FD_TASIZE: return f->n_elems;
    // Elements are counted from 1 within their field, not by their number on the screen.
    case FD_LINE + 5: return static_cast<int>(e - f->elems) + 1;
    case FD_SHLENG: return max_data_length(f);
    case FD_SHLENG + 1: return shift_value(f, true);
    case FD_SHLENG + 2: return shift_value(f, false);
    case FD_SCINCR: return f->scroll ? f->scroll->incr : 0;
    case FD_SCINCR + 1: return occurrence && f->scroll && (f->scroll->scflags & SC_CIRCULAR) ? 1 : 0;
    case FD_SCINCR + 2:
      // An override of 0 means none, and the element's own attribute is reported.
      return ref->override_attr ? static_cast<int>(ref->override_attr) : static_cast<int>(fld_elem_attr(e));
    case FD_FELT: return f->scroll ? f->scroll->top_occ : 1;
    case FD_FELT + 1: return f->scroll ? f->scroll->store[2] : -1;
    // The step between the first two elements stands for the whole field: columns 5 and 15 give
    // 10. A single element gives 0.
    case FD_FELT + 2: return f->n_elems > 1 ? f->elems[1].col - f->elems[0].col : 0;
    case FD_FELT + 3: return f->n_elems > 1 ? f->elems[1].row - f->elems[0].row : 0;
    case FD_WIDGET: return f->widget_type;
    default: return -1;
  }
}

}  // extern "C"

namespace {
int finquire_ref(edit_item_ref *r, int code) {
  int v = r ? cfg_field_inquire(r, code) : -1;
  edit_ref_free(r, 0);
  return v;
}
// Only FD_SCATTR resolves the reference for reading; the other codes need just the structure.
// cfg_finquire_by_id makes the same choice for field occurrences.
int mode_for(int code) { return code == FD_SCATTR ? REF_READ : REF_STRUCTURE; }
}  // namespace

extern "C" {

int sm_finquire(int n, int code) {
  edit_item_ref r;
  // A null name tells the resolver to go by number, which is why the variants by name refuse a
  // null or empty name first.
  return finquire_ref(edit_ref_resolve(&r, nullptr, n, 0, 0, mode_for(code)), code);
}
int sm_o_finquire(int n, int occurrence, int code) {
  edit_item_ref r;
  return finquire_ref(edit_ref_resolve(&r, nullptr, n, 0, occurrence, mode_for(code)), code);
}
int sm_n_finquire(const char *name, int code) {
  edit_item_ref r;
  if (!name || !*name) return -1;
  return finquire_ref(edit_ref_resolve(&r, name, 0, 0, 0, mode_for(code)), code);
}
int sm_e_finquire(const char *name, int element, int code) {
  edit_item_ref r;
  if (!name || !*name) return -1;
  // The element goes in the fourth argument and an occurrence in the fifth, with 0 for the one not
  // used.
  return finquire_ref(edit_ref_resolve(&r, name, 0, element, 0, mode_for(code)), code);
}
int sm_i_finquire(const char *name, int occurrence, int code) {
  edit_item_ref r;
  if (!name || !*name) return -1;
  return finquire_ref(edit_ref_resolve(&r, name, 0, 0, occurrence, mode_for(code)), code);
}

int cfg_gp_inquire_ref(edit_item_ref *ref, int code) {
  // A name that resolves to something other than a group gives -1, so the cast below sees only
  // group records.
  if (!ref || (ref->kind & REF_KIND_MASK) != REF_GROUP) return -1;
  auto *g = static_cast<grp_record *>(ref->object);
  if (code == GP_FLAGS) return g->gflags;
  if (code == GP_NOCCS) return g->n_occurs;
  return -1;
}

int sm_gp_inquire(const char *name, int code) {
  if (!name || !*name || (code != GP_FLAGS && code != GP_NOCCS)) return -1;
  edit_item_ref r;
  int v = cfg_gp_inquire_ref(edit_ref_resolve(&r, name, 0, 0, 0, REF_STRUCTURE), code);
  edit_ref_free(&r, 0);
  return v;
}

char *sm_name(int n) {
  char *b = rt_scratch_buffer();
  b[0] = '\0';
  scr_record *s = exe_current_screen();
  // An element number outside the table, or a field without a name, gives an empty string and
  // never null.
  if (!s || n < 1 || n > static_cast<int>(s->n_elems)) return b;
  const char *name = obj_name(s->elem_table[n - 1]->field);
  if (name) {
    std::strncpy(b, name, 255);
    b[255] = '\0';
  }
  return b;
}

}  // extern "C"

namespace fw::inquire {
// Puts the field values and the group's mdt back to their initial state together.
void reset_active() { exe_st().active = {}; }
}  // namespace fw::inquire
