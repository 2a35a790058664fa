// Field geometry, array size, scrolling and shifting properties.
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/scales.h"
#include "executive/field_arrays.h"
#include "executive/field_values.h"
#include "executive/scroll_arrays.h"
#include "executive/scroll_store.h"
#include "executive/word_wrap.h"
#include "foundation/hooks/presentation.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/occurrence_props.h"
#include "screen/properties/props_family.h"
#include "screen/properties/props_field.h"
#include "screen/properties/props_tables.h"
#include "screen/sync_tview.h"
#include "screen/texts_boxes.h"

namespace {

// Bit of tag_bits that shift_of tests before it looks for the shift node in the field's extension
// list.
constexpr uint16_t kShifting = 0x0001;
constexpr uint16_t kGridMember = 0x0080;

fld_record *field_of(prop_access *a) { return static_cast<fld_record *>(a->object); }
bool grid_member(const fld_record *f) { return f->tag_bits & kGridMember; }
// Judged by the first two elements alone: a shared row means horizontal. A single element counts
// as not horizontal, so the callers take the vertical formulas for it.
bool horizontal(const fld_record *f) { return f->n_elems > 1 && f->elems[0].row == f->elems[1].row; }
// Null when the tag bit is clear, and also when ext_find comes back without a node, so callers
// test the result before they use it.
fld_shift_info *shift_of(fld_record *f) {
  if (!(f->tag_bits & kShifting)) return nullptr;
  return reinterpret_cast<fld_shift_info *>(ext_find(&f->ext, EXT_SHIFT));
}
bool sync_member(const fld_record *f) { return f->scroll && f->scroll->sync; }

// Blank columns between horizontal elements, or the row distance of vertical
// ones; 1 for a single element.
int spacing_of(const fld_record *f) {
  // Horizontal elements of length 12 at columns 10 and 25 give 25 - 10 - 12 = 3 blank columns.
  // Vertical ones at rows 4 and 6 give 2. Overlapping horizontal elements give a negative result,
  // which horizontal_set raises to 0.
  if (f->n_elems < 2) return 1;
  if (horizontal(f)) return f->elems[1].col - f->elems[0].col - f->length;
  return f->elems[1].row - f->elems[0].row;
}

// The shift and scroll indicators are drawn from the field's state: its
// elements are drawn again.
void indicators_changed(fld_record *f) {
  f->state_flags |= FS_REDISPLAY;
  for (int i = 0; i < f->n_elems; ++i) scr_mark_element(&f->elems[i]);
}

// Passes the hook a reference built on this stack frame, so the reference is valid only during the
// call.
void notify_geometry(fld_record *f, int what) {
  if (!pi_notify_hook) return;
  obj_ref ref{OBJ_FIELD, f};
  pi_notify_hook(PI_N_PROP_CHANGED, what, &ref);
}

// Runs a geometry change with the field's screen current; -2 when refused.
int apply_fset(fld_record *f, int code, int value, bool rebuild) {
  // The previous screen is made current again before the result is looked at, so a refused change
  // leaves the current screen as it was. The rebuild follows only a successful change, and
  // length_set asks for none because it may still move the elements itself.
  scr_record *prev = scr_make_current(f->screen);
  int rc = fw::props::field_fset(f, code, value);
  scr_make_current(prev);
  if (rc != 0) return PR_E_MALLOC;
  if (rebuild && f->screen) scr_rebuild(f->screen);
  return 0;
}

// Items are occurrences (or elements); only position and length reads take them.
int geometry_element(prop_access *a, int *e) {
  // An item number together with a set is refused here, which keeps a geometry change from being
  // aimed at one occurrence.
  if (a->item && (a->flags & PROP_F_SET)) return PR_E_ITEM;
  return fw::props::field_item_element(a, e);
}

int start_get(prop_access *a) {
  fld_record *f = field_of(a);
  if (grid_member(f)) return PR_E_PROP;
  int e = 0;
  int rc = geometry_element(a, &e);
  if (rc < 0) return rc;
  // Elements store rows and columns from 0 while the property counts from 1, hence the added 1
  // here and the subtracted 1 in start_set.
  return prop_result_int(a, 1 + (a->property == PR_START_ROW ? f->elems[e].row : f->elems[e].col));
}

// Moves the field with the field API, its screen current for the call.
int start_set(prop_access *a) {
  fld_record *f = field_of(a);
  scr_record *s = f->screen;
  // With a presentation hook and an interactive request, the limits of the character screen are
  // not applied.
  bool free_hand = pi_notify_hook && (a->flags & PROP_F_INTERACTIVE);
  if (!free_hand && s) {
    // The limit keeps the last element on the screen. Three vertical elements at distance 2 on 24
    // rows may start at row 24 - 2 * 2 = 20 at most, which puts the last on row 24. Three
    // horizontal ones of length 10 with 2 blanks on 80 columns may start at 80 - 10 + 1 - 2 * 12 =
    // 47, so that the last covers columns 71 to 80.
    int n = f->n_elems, sp = spacing_of(f), L = f->length;
    int high;
    if (a->property == PR_START_ROW)
      high = horizontal(f) ? s->rows : s->rows - (n - 1) * sp;
    else
      high = s->cols - L + 1 - (horizontal(f) ? (n - 1) * (L + sp) : 0);
    // A field too large for the screen would give a limit below 1; raising it to 1 still admits
    // the first row or column.
    int rc = prop_check_range(a, 1, high < 1 ? 1 : high);
    if (rc < 0) return rc;
  }
  fw::props::web_tell_change(a);
  scr_record *prev = scr_make_current(s);
  int rc = fw::props::field_fset(f, a->property == PR_START_ROW ? FD_LINE : FD_COLM, a->ival - 1);
  scr_make_current(prev);
  if (rc != 0) return PR_E_MALLOC;
  if (s) scr_rebuild(s);
  return 0;
}


// ---- setters of length, data length, spacing and arrangement ----

bool gui_free(const prop_access *a) { return pi_notify_hook && (a->flags & PROP_F_INTERACTIVE); }

// Works in three steps: find the longest length that fits, have the field worker change the
// length, then spread horizontal elements that the longer length would make overlap.
int length_set(prop_access *a) {
  fld_record *f = field_of(a);
  scr_record *s = f->screen;
  bool box_widget = f->widget_type == WT_RADIO || f->widget_type == WT_CHECK;
  int high = 255;
  if (grid_member(f)) {
    high = 254;
  } else if (!gui_free(a) && s) {
    int c0 = f->elems[0].col, n = f->n_elems, L = f->length, sp = spacing_of(f);
    // Room from the last element to the right edge.
    high = s->cols - f->elems[n - 1].col;
    // When that room exceeds the distance between elements, the longer elements will be placed
    // side by side below, so the whole width from the first column is shared out. With 80 columns,
    // three elements of length 10 and 2 blanks from column 0, the last starts at 24 and leaves 56,
    // but the limit becomes 80 / 3 = 26.
    if (horizontal(f) && L + sp < high) high = (s->cols - c0) / n;
    // Keeps four columns back for radio buttons and check boxes, the same four that length_get
    // takes off the stored length.
    if (box_widget) high -= 4;
  }
  int rc = prop_check_range(a, 1, high < 1 ? 1 : high);
  if (rc < 0) return rc;
  fw::props::web_tell_change(a);
  // A null text is how size_to_contents_set switches that property off; a length given explicitly
  // ends sizing by contents.
  ext_edit_set_str(&f->ext, ED_SIZE_TO_CONTENTS, nullptr);
  if (pi_notify_hook) {
    ext_pi_set(&f->ext, 14, 0, nullptr);
    notify_geometry(f, 14);
  }
  // Taken before the worker runs, because the overlap test needs the old length and the old
  // distance between elements.
  int old_len = f->length;
  bool was_horizontal = horizontal(f);
  int c0 = f->elems[0].col;
  int distance = f->n_elems > 1 ? f->elems[1].col - f->elems[0].col : 0;
  rc = apply_fset(f, fw::props::kFdLeng, a->ival, false);
  if (rc < 0) return rc;
  // Elements of a horizontal array that would now overlap stand side by side.
  int new_len = f->length;
  // With length 10 raised to 26 and elements 12 columns apart, the columns become 0, 26 and 52. A
  // new length that still fits in the old distance leaves the columns alone.
  if (was_horizontal && new_len > old_len && new_len > distance)
    for (int i = 0; i < f->n_elems; ++i) f->elems[i].col = static_cast<uint8_t>(c0 + i * new_len);
  return 0;
}

// The data length and the onscreen length are kept in step: a larger value gives the field
// shifting data, while a value at or below the onscreen length makes both lengths equal.
int data_length_set(prop_access *a) {
  fld_record *f = field_of(a);
  int rc = prop_check_range(a, 1, 255);
  if (rc < 0) return rc;
  fw::props::web_tell_change(a);
  bool scrollbar_widget = f->widget_type == WT_MULTILINE || f->widget_type == WT_LIST;
  fld_shift_info *sh = shift_of(f);
  // Remembered before the worker runs, so that the end of the method can tell the hook about a
  // scroll bar that appeared or went away.
  bool had_bar = sh && (sh->flags & 0x01);
  scr_record *prev = scr_make_current(f->screen);
  if (a->ival > f->length) {
    // For a length of 20 and a value of 30 the onscreen length stays 20 and the data length
    // becomes 30.
    rc = fw::props::field_fset(f, fw::props::kFdShLeng, a->ival);
    // The shift node is looked up again after the call, since the field may have had none before
    // it.
    sh = shift_of(f);
    if (rc == 0 && sh && scrollbar_widget) sh->flags |= 0x01;
  } else {
    // The onscreen length shrinks first. For a length of 20 and a value of 10 it becomes 10, and
    // the next call then reads that new f->length as the data length.
    if (a->ival < f->length) rc = fw::props::field_fset(f, fw::props::kFdLeng, a->ival);
    else if (had_bar) f->state_flags |= FS_REDISPLAY;
    if (rc == 0) rc = fw::props::field_fset(f, fw::props::kFdShLeng, f->length);
  }
  scr_make_current(prev);
  if (rc != 0) return PR_E_MALLOC;
  indicators_changed(f);
  sh = shift_of(f);
  bool has_bar = sh && (sh->flags & 0x01);
  if (pi_notify_hook) {
    // The hook hears of a bar that is new, or of one that was there when the data now fits the
    // onscreen length; a bar that stays is not reported again.
    if (has_bar && !had_bar) pi_notify_hook(PI_N_FIELD_HSCROLL_BAR, 1, f);
    else if (had_bar && a->ival <= f->length) pi_notify_hook(PI_N_FIELD_HSCROLL_BAR, 0, f);
  }
  return 0;
}

int spacing_set(prop_access *a) {
  fld_record *f = field_of(a);
  scr_record *s = f->screen;
  bool hor = horizontal(f);
  // The divisions by n - 1 below need at least two elements; spacing_get answers PR_E_PROP for
  // fewer.
  int n = f->n_elems, L = f->length, r0 = f->elems[0].row, c0 = f->elems[0].col;
  if (!gui_free(a) && s) {
    // The free space is divided among the gaps. Four elements of length 10 from column 5 on 80
    // columns leave 80 - 5 - 40 = 35, so 35 / 3 = 11 blanks each. Five vertical elements from row
    // 3 on 24 rows allow a distance of 20 / 4 = 5, with the last on row 23.
    int high = hor ? (s->cols - c0 - L * n) / (n - 1) : (s->rows - r0 - 1) / (n - 1);
    // Horizontal elements may touch, so 0 blanks is allowed; vertical ones need a distance of at
    // least 1 to stand on different rows.
    int rc = prop_check_range(a, hor ? 0 : 1, high < 0 ? 0 : high);
    if (rc < 0) return rc;
  }
  fw::props::web_tell_change(a);
  return apply_fset(f, hor ? fw::props::kFdHoff : fw::props::kFdVoff, a->ival, true);
}

int horizontal_set(prop_access *a) {
  fld_record *f = field_of(a);
  scr_record *s = f->screen;
  int sp = spacing_of(f);
  int n = f->n_elems, L = f->length, r0 = f->elems[0].row, c0 = f->elems[0].col;
  fw::props::web_tell_change(a);
  // The current spacing carries over: blank columns become the row distance
  // and the other way round.
  if (a->ival) {
    // Elements that overlapped have a negative spacing; they are laid out touching instead.
    if (sp < 0) sp = 0;
    // Tests the column just after the last element. Seven elements of length 10 with 1 blank from
    // column 0 end at 6 * 11 + 10 = 76 and fit 80 columns; an eighth would end at 87 and is
    // refused.
    if (!gui_free(a) && s && c0 + (n - 1) * (L + sp) + L > s->cols) return PR_E_BEYOND_SCREEN;
    return apply_fset(f, fw::props::kFdHoff, sp, true);
  }
  // Zero blank columns would put the vertical elements on one row, so the distance becomes at
  // least 1.
  if (sp < 1) sp = 1;
  if (!gui_free(a) && s && r0 + (n - 1) * sp >= s->rows) return PR_E_BEYOND_SCREEN;
  return apply_fset(f, fw::props::kFdVoff, sp, true);
}

// ---- scrolling setters ----

int scrolling_set(prop_access *a) {
  fld_record *f = field_of(a);
  if (a->ival) {
    // A field that already scrolls is left untouched, with its scroll settings and without a
    // notification.
    if (f->scroll) return 0;
    bool bar = f->widget_type == WT_MULTILINE || f->widget_type == WT_LIST;
    // Multiline and list widgets start with bit 0x01 set, the vertical scroll bar flag that
    // scroll_get reads back.
    if (!fld_make_scrolling(f, f->n_elems, bar ? 0x01 : 0, 0)) return PR_E_MALLOC;
  } else {
    // Word-wrapped text depends on scrolling, so switching scrolling off is refused before
    // anything is dropped.
    if (fw::props::field_word_wrapped(f)) return PR_E_WW_SCROLLING;
    fld_drop_scrolling(f);
  }
  if (pi_notify_hook) {
    obj_ref ref{OBJ_FIELD, f};
    pi_notify_hook(PI_N_PROP_CHANGED, 17, &ref);
    // After a drop f->scroll is null, so the scroll bar notice is sent only when scrolling was
    // switched on.
    if (f->scroll) pi_notify_hook(PI_N_FIELD_VSCROLL_BAR, f->scroll->scflags & 0x01, f);
  }
  return 0;
}

// The maximum goes through the scrolling call (never below the occurrences
// held, the whole ring or group with it), with the field's screen current.
int max_occ_set(prop_access *a) {
  fld_record *f = field_of(a);
  if (!f->scroll) return PR_E_NO_SET;
  int value = a->ival;
  // A positive maximum must cover at least the onscreen elements. Zero and negative values pass
  // this test and become the largest 32-bit int on the next line, which stands for no limit.
  if (value > 0 && value < f->n_elems) return PR_E_RANGE;
  if (value <= 0) value = 2147483647;
  scr_record *prev = scr_make_current(f->screen);
  const int rc = sm_sc_max(f->elems[0].number, value);
  scr_make_current(prev);
  return rc < 0 ? PR_E_RANGE : 0;
}

int first_occ_set(prop_access *a) {
  fld_record *f = field_of(a);
  fld_scroll_info *sc = f->scroll;
  if (!sc) return PR_E_PROP;
  // The last page must still fill the elements: with a maximum of 20 and 5 elements the highest
  // first occurrence is 16, showing 16 to 20. Subtracting before adding 1 keeps the sum within int
  // even for the unlimited maximum, given at least one element.
  int high = sc->max_occurs - f->n_elems + 1;
  int rc = prop_check_range(a, 1, high < 1 ? 1 : high);
  if (rc < 0) return rc;
  // The ring scrolls with its stores.
  if (scrl_form_set_top(f->screen, f->elems[0].number, a->ival, -1) != 0) return PR_E_RANGE;
  f->state_flags |= FS_REDISPLAY;
  return 0;
}

int num_occ_get(prop_access *a) {
  fld_record *f = field_of(a);
  if (a->item) return PR_E_ITEM;
  if (!f->screen || !f->n_elems) return PR_E_MALLOC;
  // The count is asked for by field number alone, which has a meaning only on the current screen,
  // so the field's screen is made current for the call.
  scr_record *prev = scr_make_current(f->screen);
  int n = sm_num_occurs(f->elems[0].number);
  scr_make_current(prev);
  return n < 0 ? PR_E_MALLOC : prop_result_int(a, n);
}

// ---- scales ----


int scale_start_set(prop_access *a) {
  fld_record *f = field_of(a);
  scr_record *s = f->screen;
  bool row = a->property == PR_START_ROW;
  if (!gui_free(a) && s) {
    // A scale of 3 rows on a 24-row screen may start at row 22 at most, covering rows 22 to 24.
    int high = row ? s->rows - scale_rows(f) + 1 : s->cols - f->length + 1;
    int rc = prop_check_range(a, 1, high < 1 ? 1 : high);
    if (rc < 0) return rc;
  }
  return apply_fset(f, row ? FD_LINE : FD_COLM, a->ival - 1, true);
}

int scale_end_get(prop_access *a) {
  if (a->item) return PR_E_ITEM;
  fld_record *f = field_of(a);
  // The stored start counts from 0, so start plus size is already the last row counted from 1:
  // start 4 with 3 rows gives 7, for rows 5 to 7.
  if (a->property == PR_END_ROW) return prop_result_int(a, f->elems[0].row + scale_rows(f));
  return prop_result_int(a, f->elems[0].col + f->length);
}

int scale_end_set(prop_access *a) {
  fld_record *f = field_of(a);
  scr_record *s = f->screen;
  bool row = a->property == PR_END_ROW;
  if (!gui_free(a) && s) {
    // The lowest end is the scale's own first row or column counted from 1, so the scale keeps at
    // least one cell.
    int low = (row ? f->elems[0].row : f->elems[0].col) + 1;
    int rc = prop_check_range(a, low, row ? s->rows : s->cols);
    if (rc < 0) return rc;
  }
  return apply_fset(f, row ? fw::props::kFdEline : fw::props::kFdEcolm, a->ival - 1, true);
}


// Takes the first byte of the C locale's decimal point, or a full stop when the locale names none.
std::string locale_point() {
  const char *dp = std::localeconv()->decimal_point;
  return dp && *dp ? std::string(1, *dp) : ".";
}

// Rewrites a number text with exactly `decimals` decimals.
std::string with_decimals(const std::string &text, int decimals) {
  std::string point = locale_point();
  // A full stop, a comma or the locale's point ends the whole part, so a limit written under
  // another locale still splits correctly.
  size_t at = text.find_first_of(".," + point);
  std::string whole = at == std::string::npos ? text : text.substr(0, at);
  std::string frac = at == std::string::npos ? "" : text.substr(at + 1);
  // Extra decimals are cut off, not rounded: "12.345" with 2 decimals becomes "12.34". Missing
  // ones are filled with zeros, so "7" becomes "7.00", and with 0 decimals the point goes too.
  if (static_cast<int>(frac.size()) > decimals) frac.resize(decimals);
  while (static_cast<int>(frac.size()) < decimals) frac += '0';
  return decimals ? whole + point + frac : whole;
}

// Brings a stored limit to the given number of decimals. A limit that is not set, or whose text
// starts with a colon, is left as it is and counts as success.
int rewrite_limit(fld_record *f, int type, int decimals) {
  int len = 0;
  const uint8_t *d = ext_edit_data(&f->ext, type, &len);
  if (!d) return 0;
  // The text stops at the first zero byte or at the stored length, whichever comes first, so a
  // missing terminator does not run past the data.
  std::string text(reinterpret_cast<const char *>(d), strnlen(reinterpret_cast<const char *>(d), len));
  if (!text.empty() && text[0] == ':') return 0;
  std::string out = with_decimals(text, decimals);
  return ext_edit_set_str(&f->ext, type, out.empty() ? nullptr : out.c_str()) < 0 ? PR_E_MALLOC : 0;
}

// A scale whose range or decimals changed is redrawn, its text fitted to
// the new limits and its value clamped into them.
void scale_changed(fld_record *f) {
  f->state_flags |= FS_REDISPLAY;
  scale_fit_length(f);
  // Each element's value is read and set again, which passes it through the limits already stored
  // by the caller.
  for (int i = 0; i < f->n_elems; ++i) scale_set_value(&f->elems[i], scale_value(&f->elems[i]));
  if (pi_notify_hook) pi_notify_hook(PI_N_FIELD_UPDATE15, 0, f);
}

int decimals_get(prop_access *a) {
  if (a->item) return PR_E_ITEM;
  return prop_result_int(a, scale_decimals(field_of(a)));
}

// The decimals are stored first, then both limits (edits 2 and 3) are rewritten to match, and the
// redraw comes last so that it works from the new settings.
int decimals_set(prop_access *a) {
  fld_record *f = field_of(a);
  int rc = prop_check_range(a, 0, 9);
  if (rc < 0) return rc;
  if (scale_set_decimals(f, a->ival) < 0) return PR_E_MALLOC;
  if (rewrite_limit(f, 2, a->ival) < 0 || rewrite_limit(f, 3, a->ival) < 0) return PR_E_MALLOC;
  scale_changed(f);
  return 0;
}

int scale_limit_get(prop_access *a) {
  if (a->item) return PR_E_ITEM;
  return prop_get_edit(a);
}

// Optional sign, digits, and at most `decimals` significant decimals.
bool scale_number(const std::string &text, int decimals, double *value) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // At least one digit must stand before the point: "5." is accepted and ".5" is refused.
  size_t digits = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  std::string point = locale_point();
  int significant = 0;
  if (i < text.size() && (text[i] == '.' || text[i] == point[0])) {
    ++i;
    std::string frac;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) frac += text[i++];
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    // Trailing zeros do not count: "1.500" has one significant decimal and passes for a scale with
    // 1 decimal, while "1.25" does not.
    significant = static_cast<int>(frac.size());
  }
  // Text left over after the number also refuses it, and *value is then not written.
  if (i != text.size() || digits == 0 || significant > decimals) return false;
  std::string plain = text;
  for (char &c : plain)
    if (c == point[0]) c = '.';
  *value = std::strtod(plain.c_str(), nullptr);
  return true;
}

int scale_limit_set(prop_access *a) {
  fld_record *f = field_of(a);
  std::string text = a->sval ? a->sval : "";
  // The table row supplies the edit type, 2 for the minimum and 3 for the maximum, so one setter
  // serves both properties.
  int type = prop_row_parameter(a);
  int decimals = scale_decimals(f);
  // An empty text and a text starting with a colon skip the number and range tests and are stored
  // as given.
  if (!text.empty() && text[0] != ':') {
    double value = 0;
    if (!scale_number(text, decimals, &value)) return PR_E_PROP_VAL;
    int other_type = type == 2 ? 3 : 2;
    int len = 0;
    const uint8_t *d = ext_edit_data(&f->ext, other_type, &len);
    double other = 0;
    std::string other_text = d ? std::string(reinterpret_cast<const char *>(d), strnlen(reinterpret_cast<const char *>(d), len)) : "";
    // The opposite limit is read with up to 9 decimals, the most decimals_set allows. The minimum
    // must lie strictly below the maximum, so equal limits are refused; an opposite limit that is
    // empty or starts with a colon is not compared.
    if (!other_text.empty() && other_text[0] != ':' && scale_number(other_text, 9, &other))
      if ((type == 2 && value >= other) || (type == 3 && value <= other)) return PR_E_RANGE;
  }
  if (text.size() > 252) return PR_E_ERROR;
  if (ext_edit_set_str(&f->ext, type, text.empty() ? nullptr : text.c_str()) < 0) return PR_E_MALLOC;
  // Stores the number in the scale's own form: "5" on a scale with 2 decimals is kept as "5.00".
  if (rewrite_limit(f, type, decimals) < 0) return PR_E_MALLOC;
  scale_changed(f);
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
  // Radio buttons and check boxes report four columns less than the stored length.
  if (f->widget_type == WT_RADIO || f->widget_type == WT_CHECK) len -= 4;
  return prop_result_int(a, len);
}

int data_length_get(prop_access *a) {
  fld_record *f = field_of(a);
  if (a->item) return PR_E_ITEM;
  fld_shift_info *sh = shift_of(f);
  // A field without a shift node holds just as much data as it shows. For a word-wrapped field
  // that equal length is answered with PR_E_PROP instead.
  int len = sh ? sh->max_length : f->length;
  if (fw::props::field_word_wrapped(f) && len == f->length) return PR_E_PROP;
  return prop_result_int(a, len);
}

int array_size_get(prop_access *a) {
  fld_record *f = field_of(a);
  if (a->item) return PR_E_ITEM;
  if (grid_member(f)) return PR_E_PROP;
  // This getter also serves PR_ONSCREEN_ROWS, which stays readable for a member of a synchronised
  // group; the array size does not.
  if (a->property == PR_ARRAY_SIZE && sync_member(f)) return PR_E_PROP;
  return prop_result_int(a, f->n_elems);
}

int array_size_set(prop_access *a) {
  fld_record *f = field_of(a);
  scr_record *s = f->screen;
  // A size of 0 is taken as 1.
  int n = a->ival == 0 ? 1 : a->ival;
  if (s) {
    int r0 = f->elems[0].row, c0 = f->elems[0].col, L = f->length, sp = spacing_of(f);
    bool gui = pi_notify_hook != nullptr;
    // Counts the elements that fit after the first. Length 10 with 2 blanks from column 0 on 80
    // columns gives 70 / 12 + 1 = 6, since a seventh would end at column 82. Vertical elements
    // from row 3 at distance 2 on 24 rows give 20 / 2 + 1 = 11. With a presentation hook the
    // screen's size does not limit the array.
    int high = horizontal(f) ? (gui ? 255 : (s->cols - c0 - L) / (L + sp) + 1)
                             : (gui ? 255 - r0 : (s->rows - r0 - 1) / (sp < 1 ? 1 : sp) + 1);
    // The range test takes its value from the request, so the adjusted size is written back there
    // first.
    a->ival = n;
    int rc = prop_check_range(a, 1, high);
    if (rc < 0) return rc;
  }
  fw::props::web_tell_change(a);
  scr_record *prev = scr_make_current(s);
  if ((f->widget_type == WT_MULTILINE || f->widget_type == WT_LIST) && pi_notify_hook) {
    ext_pi_set(&f->ext, 13, 0, nullptr);
    notify_geometry(f, 13);
  }
  int rc = fw::props::field_fset(f, FD_ASIZE, n);
  scr_make_current(prev);
  if (rc != 0) return PR_E_MALLOC;
  if (s) scr_rebuild(s);
  return 0;
}

int spacing_get(prop_access *a) {
  fld_record *f = field_of(a);
  if (a->item) return PR_E_ITEM;
  if (grid_member(f) || f->n_elems < 2) return PR_E_PROP;
  // One getter answers both the spacing and the direction; neither has a meaning for fewer than
  // two elements, which were refused above.
  return a->property == PR_SPACING ? prop_result_int(a, spacing_of(f))
                                   : prop_result_bool(a, horizontal(f));
}

int size_to_contents_get(prop_access *a) {
  if (a->item) return PR_E_ITEM;
  int len = 0;
  const uint8_t *d = ext_edit_data(&field_of(a)->ext, ED_SIZE_TO_CONTENTS, &len);
  return prop_result_bool(a, d && len >= 1 && d[0] == '1');
}
bool has_pi_text(fld_record *f, int attribute) {
  int flag = 0;
  return ext_pi_get(&f->ext, attribute, &flag) != nullptr;
}

int size_to_contents_set(prop_access *a) {
  fld_record *f = field_of(a);
  bool gui = pi_notify_hook != nullptr;
  // With a presentation hook, switching on is passed over without an error when attribute 28, 29
  // or 36 is set; the stored value then stays as it was.
  if (a->ival && gui && (has_pi_text(f, 28) || has_pi_text(f, 29) || has_pi_text(f, 36))) return 0;
  // Read before anything changes: switching off while attributes 13 and 14 are both set needs no
  // geometry notice.
  bool sized = has_pi_text(f, 13) && has_pi_text(f, 14);
  int rc = ext_edit_set_str(&f->ext, ED_SIZE_TO_CONTENTS, a->ival ? "1" : nullptr);
  if (rc < 0) return PR_E_MALLOC;
  if (!gui) return 0;
  if (a->ival) {
    ext_pi_set(&f->ext, 14, 0, nullptr);
    ext_pi_set(&f->ext, 13, 0, nullptr);
  } else if (sized) {
    return 0;
  }
  notify_geometry(f, 0);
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
      // A field that does not scroll can hold as many occurrences as it has elements, so a read
      // answers that number; a set is refused because there is no scroll data to change.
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
      // Word-wrapped fields refuse to have circular scrolling changed or offered interactively,
      // while a plain read still gets its value.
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
      // One scroll step may cover at most the onscreen elements.
      int rc = prop_check_range(a, 1, field_of(a)->n_elems);
      if (rc < 0) return rc;
      sc->incr = static_cast<uint8_t>(a->ival);
      return 0;
    }
    case PR_VERT_SCROLL_BAR:
    case PR_CIRCULAR: {
      uint8_t bit = a->property == PR_CIRCULAR ? SC_CIRCULAR : 0x01;
      // Sets or clears a single bit and keeps the other scroll flags.
      sc->scflags = static_cast<uint8_t>(a->ival ? sc->scflags | bit : sc->scflags & ~bit);
      if (a->property == PR_VERT_SCROLL_BAR && pi_notify_hook)
        pi_notify_hook(PI_N_FIELD_VSCROLL_BAR, a->ival, field_of(a));
      indicators_changed(field_of(a));
      return 0;
    }
    default:
      return PR_E_NO_SET;
  }
}

// The alternative scroll function (edit 51) of a scrolling field; a new
// one takes over the field's occurrence store.
int alt_scroll_get(prop_access *a) {
  fld_record *f = field_of(a);
  if (a->item) return PR_E_ITEM;
  if (!f->scroll || fw::props::field_word_wrapped(f)) return PR_E_PROP;
  return prop_get_edit(a);
}

int alt_scroll_set(prop_access *a) {
  // The edit is stored first, because the reset that follows has to work with the new scroll
  // function; a failed store leaves the occurrence store alone.
  int rc = prop_set_edit(a);
  if (rc < 0) return rc;
  fld_record *f = field_of(a);
  scr_record *prev = scr_make_current(f->screen);
  edit_scroll_store_reset(f);
  scr_make_current(prev);
  return 0;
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
      if (rc < 0) return rc;
      sh->incr = static_cast<uint8_t>(a->ival);
      break;
    case PR_CURRENT_OFFSET: {
      // The largest offset shows the end of the data: with a data length of 50 and 20 columns it
      // is 30, which brings characters 31 to 50 into view.
      int high = sh->max_length - f->length;
      rc = prop_check_range(a, 0, high < 0 ? 0 : high);
      if (rc < 0) return rc;
      sh->offset = static_cast<uint8_t>(a->ival);
      // The offset belongs to the whole field, so the hook is told once for each element; the
      // request lives on the stack for that call only.
      if (pi_notify_hook)
        for (int i = 0; i < f->n_elems; ++i) {
          pi_elem_value req{&f->elems[i], a->ival};
          pi_notify_hook(PI_N_FIELD_CARET, 0, &req);
        }
      break;
    }
    case PR_HOR_SCROLL_BAR:
      sh->flags = static_cast<uint8_t>(a->ival ? sh->flags | 0x01 : sh->flags & ~0x01);
      if (pi_notify_hook) pi_notify_hook(PI_N_FIELD_HSCROLL_BAR, a->ival, f);
      break;
    default:
      return PR_E_NO_SET;
  }
  indicators_changed(f);
  return 0;
}

int cursor_offset_get(prop_access *a) {
  fld_record *f = field_of(a);
  // A word-wrapped field answers with the cursor's offset in its whole text,
  // on the current element when it is one of the field's, else the first.
  if (fw::props::field_word_wrapped(f) && f->n_elems > 0) {
    scr_record *s = f->screen;
    fld_element *e = s && s->cur_elem && s->cur_elem->field == f ? s->cur_elem : &f->elems[0];
    // A negative offset means no answer from the wrapped text, and the plain calculation below is
    // used instead.
    const int offset = wrap_cursor_offset(e);
    if (offset >= 0) return prop_result_int(a, offset);
  }
  fld_shift_info *sh = shift_of(f);
  // The column in the visible part plus the columns shifted out on the left: cursor 4 with an
  // offset of 10 gives 14.
  return prop_result_int(a, f->cursor_offset + (sh ? sh->offset : 0));
}

// Shares no bit with kScales, so the two rows for PR_START_ROW, and likewise for PR_START_COLUMN,
// cannot both match one widget type.
constexpr uint32_t kPlaced = wt_range(0, 9) | wt_bit(12) | wt_bit(13) | wt_bit(20) | wt_bit(21);
constexpr uint32_t kScales = wt_bit(10) | wt_bit(11);
constexpr uint32_t kArrays = wt_range(0, 2) | wt_range(4, 7) | wt_bit(13);
constexpr uint32_t kScrolls = wt_range(0, 7) | wt_bit(9);
constexpr uint32_t kShifts = wt_bit(0) | wt_range(2, 3) | wt_bit(9) | wt_bit(12);

// Each row ties a property to a parameter, a mask of widget types, a getter and a setter. A null
// setter marks a property without one, such as PR_NUM_OCCURRENCES. The parameters 2, 3 and 51 are
// edit types. The row of zeros ends the table and must stay last.
const prop_row_mask_fn kRows[] = {
    {PR_CURSOR_OFFSET, 0, kShifts, cursor_offset_get, nullptr},
    {PR_START_ROW, 0, kPlaced, start_get, start_set},
    {PR_START_ROW, 0, kScales, scale_start_get, scale_start_set},
    {PR_START_COLUMN, 0, kPlaced, start_get, start_set},
    {PR_START_COLUMN, 0, kScales, scale_start_get, scale_start_set},
    {PR_END_ROW, 0, wt_bit(11), scale_end_get, scale_end_set},
    {PR_END_COLUMN, 0, wt_bit(10), scale_end_get, scale_end_set},
    {PR_LENGTH, 0, wt_range(0, 9) | wt_bit(12) | wt_bit(13) | wt_bit(15) | wt_bit(21), length_get, length_set},
    {PR_MAX_DATA_LENGTH, 0, wt_range(0, 3) | wt_bit(9) | wt_bit(12) | wt_bit(20), data_length_get, data_length_set},
    {PR_SHIFT_INCREMENT, 0, kShifts, shift_get, shift_set},
    {PR_HOR_SCROLL_BAR, 0, wt_bit(0) | wt_bit(3) | wt_bit(9), shift_get, shift_set},
    {PR_CURRENT_OFFSET, 0, kShifts, shift_get, shift_set},
    {PR_ARRAY_SIZE, 0, kArrays, array_size_get, array_size_set},
    {PR_SPACING, 0, kArrays, spacing_get, spacing_set},
    {PR_HORIZONTAL, 0, kArrays, spacing_get, horizontal_set},
    {PR_ONSCREEN_ROWS, 0, wt_bit(3) | wt_bit(9), array_size_get, array_size_set},
    {PR_SCROLLING, 0, kScrolls, scroll_get, scrolling_set},
    {PR_MAX_OCCURRENCES, 0, kScrolls, scroll_get, max_occ_set},
    {PR_NUM_OCCURRENCES, 0, wt_range(0, 13) | wt_bit(15) | wt_bit(20), num_occ_get, nullptr},
    {PR_SCROLL_INCREMENT, 0, kScrolls, scroll_get, scroll_set},
    {PR_VERT_SCROLL_BAR, 0, wt_bit(3) | wt_bit(9), scroll_get, scroll_set},
    {PR_CIRCULAR, 0, kScrolls, scroll_get, scroll_set},
    {PR_FIRST_OCCURRENCE, 0, kScrolls, scroll_get, first_occ_set},
    {PR_ALT_SCROLL_FUNC, 51, kScrolls, alt_scroll_get, alt_scroll_set},
    {PR_SIZE_TO_CONTENTS, 0, wt_bit(1) | wt_range(4, 7), size_to_contents_get, size_to_contents_set},
    {PR_DECIMAL_PLACES, 0, kScales, decimals_get, decimals_set},
    {PR_MINIMUM_VALUE, 2, kScales, scale_limit_get, scale_limit_set},
    {PR_MAXIMUM_VALUE, 3, kScales, scale_limit_get, scale_limit_set},
    {0, 0, 0, nullptr, nullptr}};

}  // namespace

namespace fw::props {
const prop_row_mask_fn *field_geometry_rows() { return kRows; }
}  // namespace fw::props
