// Screen and display-text accessors of the presentation layer.
#include "pi/access/screens.h"

#include <cstring>

#include "display/zoom.h"
#include "executive/field_ref.h"
#include "executive/inquire_screen.h"
#include "executive/viewport_follow.h"
#include "executive/window_stack.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"
#include "pi/pi.h"
#include "screen/colours.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "screen/texts_boxes.h"

namespace {

// Reads screen records and their display texts for the layer above and writes back a few fields:
// the sibling and dialog flags, the layout state, the window bounds and the viewport origin. Flag
// queries reduce to 0 or 1, while help text and 3D settings come from edits found by number in the
// screen's extension data. The layout state is shared by four functions: a request for an
// adjustment and the laid-out mark overwrite each other, so at most one of the two queries answers
// 1.
constexpr int kHelpEdit = 71;
constexpr int k3dEdit = 91;
constexpr uint32_t kSkipPaint = 0x8;  // second flag word
constexpr int kLayoutAdjust = 1, kLayoutDone = 3;

int sflag(const scr_record *s, uint32_t bit) { return s && (s->sflags & bit) ? 1 : 0; }

// Screen flags that have no name of their own in the object model.
constexpr uint32_t kFlag8 = 0x8;

// Keeps a bound within 0 to 254 before it is narrowed to a byte: -3 becomes 0 and 300 becomes 254.
// Without the clamp 300 would wrap to 44.
uint8_t clamp_byte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 254 ? 254 : v); }

}  // namespace

extern "C" {

int pi_screen_current_field(scr_record *s) { return s && s->cur_elem ? s->cur_elem->number : 0; }

int pi_screen_current_occurrence(scr_record *s) {
  if (!s) return 0;
  // A stored occurrence of 0 is worked out from the current element, but only for the current
  // screen; any other screen returns its 0 as it stands.
  if (s->cur_occ == 0 && s == exe_current_screen() && s->cur_elem) return edit_elem_occurrence(s->cur_elem);
  return s->cur_occ;
}

fld_element *pi_screen_element(scr_record *s, int n) {
  // Element numbers start at 1, so n = 1 reads slot 0 and n = n_elems the last slot. Testing n < 1
  // first keeps a negative n from turning into a huge unsigned value in the comparison.
  if (!s || n < 1 || static_cast<uint32_t>(n) > s->n_elems || !s->elem_table) return nullptr;
  return s->elem_table[n - 1];
}

const ext_edit_record *pi_screen_edit(scr_record *s, int type) { return s ? ext_edit_find(&s->ext, type) : nullptr; }

// The help tag as its property keeps it (the edit's data begins with the
// text), copied whole with an end mark: the record may hold none.
const char *pi_edit_text(const uint8_t *data, int length) {
  if (!data || length <= 0) return nullptr;
  char *out = rt_scratch_buffer();
  // The end mark goes to out[length], so a full 255-byte text takes 256 bytes of the buffer.
  if (length > 255) length = 255;
  std::memcpy(out, data, static_cast<size_t>(length));
  out[length] = 0;
  // Data whose first byte is zero counts as empty too, whatever its length.
  return out[0] ? out : nullptr;
}

const char *pi_screen_help_text(scr_record *s) {
  int len = 0;
  const uint8_t *d = s ? ext_edit_data(&s->ext, kHelpEdit, &len) : nullptr;
  return pi_edit_text(d, len);
}

const char *pi_screen_name(scr_record *s) { return s ? s->name : nullptr; }
int pi_screen_dialog_flag(scr_record *s) { return sflag(s, SF_DIALOG); }
int pi_screen_resizable(scr_record *s) { return sflag(s, SF_FIXED_SIZE); }
int pi_screen_flag18(scr_record *s) { return sflag(s, SF_NO_TITLE); }
int pi_screen_flag8(scr_record *s) { return sflag(s, kFlag8); }
int pi_screen_no_form(scr_record *s) { return sflag(s, SF_NO_PI_FORM); }
int pi_screen_skip_paint(scr_record *s) { return s && (s->sflags_second & kSkipPaint) ? 1 : 0; }

// A nonzero clear removes the flag from any screen; zero sets it, except on the base screen, which
// is left unchanged.
void pi_screen_set_sibling(scr_record *s, int clear) {
  if (!s) return;
  if (clear) s->sflags &= ~SF_SIBLING;
  else if (s != exe_base_screen()) s->sflags |= SF_SIBLING;
}

void pi_screen_set_dialog_flag(scr_record *s, int on) {
  if (!s) return;
  if (on) s->sflags |= SF_DIALOG;
  else s->sflags &= ~SF_DIALOG;
}

// Not the opposite of pi_screen_3d_on: a missing or empty edit or a first byte of 0 gives 1 here,
// a first byte of 1 gives 1 there, and a first byte of 2 gives 0 from both. A null screen counts
// as default.
int pi_screen_3d_default(scr_record *s) {
  int len = 0;
  const uint8_t *d = s ? ext_edit_data(&s->ext, k3dEdit, &len) : nullptr;
  return !d || len < 1 || d[0] == 0 ? 1 : 0;
}

int pi_screen_3d_on(scr_record *s) {
  int len = 0;
  const uint8_t *d = s ? ext_edit_data(&s->ext, k3dEdit, &len) : nullptr;
  return d && len >= 1 && d[0] == 1 ? 1 : 0;
}

int pi_screen_layout_pending(scr_record *s) { return s && s->pi_layout_state == kLayoutAdjust ? 1 : 0; }
int pi_screen_laid_out(scr_record *s) { return s && s->pi_layout_state == kLayoutDone ? 1 : 0; }
void pi_screen_set_laid_out(scr_record *s) {
  if (s) s->pi_layout_state = kLayoutDone;
}
void pi_screen_request_adjust(scr_record *s) {
  if (s) s->pi_layout_state = kLayoutAdjust;
}

int pi_screen_inquire(scr_record *s, int code) {
  int v = cfg_screen_inquire(s, code);
  // Positive viewport origins are lowered by one, so 5 becomes 4 and 1 becomes 0; zero and
  // negative results pass unchanged.
  if ((code == SC_VOLINE || code == SC_VOCOLM) && v > 0) --v;
  // The end line moves only when the origin does: with a raw origin of 3 and end of 10 the callers
  // get 2 and 9, but with an origin of 0 the end stays 10. Columns follow the same rule.
  if (code == SC_ELINE && v > 0 && cfg_screen_inquire(s, SC_VOLINE) > 0) --v;
  if (code == SC_ECOLM && v > 0 && cfg_screen_inquire(s, SC_VOCOLM) > 0) --v;
  return v;
}

// Tests the adjusted value, so a raw viewport origin of 1 answers 0.
int pi_screen_inquire_positive(scr_record *s, int code) { return pi_screen_inquire(s, code) > 0 ? 1 : 0; }

void pi_screen_set_columns(scr_record *s, int first, int last) {
  if (!s) return;
  // window_state holds first line, first column, last line, last column, in that order; columns
  // use the odd slots and pi_screen_set_lines the even ones.
  s->window_state[1] = clamp_byte(first);
  s->window_state[3] = clamp_byte(last);
}

void pi_screen_set_lines(scr_record *s, int first, int last) {
  if (!s) return;
  s->window_state[0] = clamp_byte(first);
  s->window_state[2] = clamp_byte(last);
}

void pi_screen_set_viewport(scr_record *s, int line, int column) {
  if (!s) return;
  // Nothing is clamped here, unlike the window bounds, so callers must pass values that fit in 16
  // bits.
  s->win_row = static_cast<int16_t>(line);
  s->win_col = static_cast<int16_t>(column);
}

// Shifts relative to the present origin; negative amounts move back, so row 5 with lines = -2
// becomes 3.
void pi_screen_move_viewport(scr_record *s, int lines, int columns) {
  if (!s) return;
  s->win_row = static_cast<int16_t>(s->win_row + lines);
  s->win_col = static_cast<int16_t>(s->win_col + columns);
}

int pi_screen_resize(scr_record *s, int lines, int columns) {
  if (!s) return -1;
  // Zooms are closed before the size changes, and only when the screen being resized isn't the
  // current one.
  if (s != exe_current_screen()) zoom_close_all();
  return exe_screen_resize(s, lines, columns);
}

void pi_screen_colors_refresh(scr_record *s) {
  if (s) scr_colors_refresh(s);
}

obj_display_text *pi_screen_first_text(scr_record *s) { return s ? s->texts : nullptr; }
obj_display_text *pi_text_next(obj_display_text *t) { return t ? t->next : nullptr; }

int pi_text_count(scr_record *s) {
  int n = 0;
  for (obj_display_text *t = pi_screen_first_text(s); t; t = t->next) ++n;
  return n;
}

const char *pi_text_chars(obj_display_text *t) {
  if (!t || !t->text) return nullptr;
  return pi_translate_text(1, t->text);
}

// Either out pointer may be null. A null text returns 0 and leaves both untouched, and as an empty
// text also returns 0, the result alone doesn't show whether they were filled.
int pi_text_position(obj_display_text *t, int *line, int *column) {
  if (!t) return 0;
  if (line) *line = t->row;
  if (column) *column = t->col;
  return t->length;
}

int pi_text_length(obj_display_text *t) { return t ? t->length : 0; }
uint32_t pi_text_attr(obj_display_text *t) { return t ? t->attr : 0; }
// A null text counts as empty, and so does a stored length of 0 even when characters are present.
int pi_text_empty(obj_display_text *t) { return !t || !t->text || !*t->text || t->length == 0 ? 1 : 0; }
const ext_edit_record *pi_text_edit(obj_display_text *t, int type) { return t ? ext_edit_find(&t->ext, type) : nullptr; }
int pi_text_size_to_contents(obj_display_text *t) {
  return t && edit_is_size_to_contents(obj_ref{OBJ_TEXT, t}) > 0 ? 1 : 0;
}

}
