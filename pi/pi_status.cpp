// Messages and the status line through the driver (pi_status.h): a message
// is recorded when the core reports it and shown by the flush once no key
// waits; the core's status line is compared with what the driver was sent
// and only the changed range goes out.
#include "pi/pi_status.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/display.h"
#include "display/grid_descriptor.h"
#include "display/message_box.h"
#include "display/message_bell.h"
#include "foundation/memory.h"
#include "pi/access/window_stack.h"
#include "pi/pi.h"
#include "pi/pi_field.h"
#include "pi/pi_form.h"
#include "pi/pi_grid.h"
#include "pi/pi_queue.h"
#include "pi/pi_registry.h"
#include "pi/pi_state.h"
#include "pi/pi_updates.h"
#include "screen/edits.h"
#include "screen/objects.h"

namespace {

// Holds one message and the frame's status line between the core's reports and the driver calls
// that show them. A message is copied by pi_msgbox_record, shown by pi_msgbox_show_held and
// dropped by pi_msgbox_close, with its kind marking the stage it is in. For the status line,
// pi_status_update compares the core's line with the stored record and widens a pending range,
// which pi_status_send hands over and empties. That range belongs either to a form or to the
// shared frame. The remaining functions read a status record or format an object's position for
// the screen editor.
constexpr uint32_t kOptionStatusPerForm = 0x1;  // driver option bit 0
constexpr int kStatusWidth = 256;
constexpr uint32_t kPlainAttribute = 7;

struct Held {
  pi_msgbox_rec message{};
  pi_status_pending frame{};
};
Held &held() {
  static Held h;
  return h;
}

int drv(int op, int arg, void *data) { return pi_driver_call(op, arg, data); }

// A null text is copied as an empty one, so callers can take a null result as a failed copy.
char *translated_copy(const char *text) { return sm_strdup(pi_translate_text(1, text ? text : "")); }

// The closing reset clears the pointers and sets the kind to PI_MSG_NONE, so a second call finds
// nothing left to free.
void free_message(pi_msgbox_rec &m) {
  sm_ffree(m.text);
  sm_ffree(m.title);
  sm_ffree(m.icon);
  for (pi_msgbox_button &b : m.buttons) sm_ffree(b.label);
  m = pi_msgbox_rec{};
}

int line_kind(int type_char) {
  switch (type_char) {
    case ')': return PI_MSG_LINE_PAREN;
    case 'e': return PI_MSG_ERROR;
    case 'i': return PI_MSG_INFO;
    case 'q': return PI_MSG_QUESTION;
    case 't': return PI_MSG_LINE_T;
    case 'w': return PI_MSG_WARNING;
    default: return PI_MSG_PLAIN;
  }
}

// Only bits 4 to 6 choose the kind: 0x34 & 0x70 is 0x30, a warning. Other combinations, zero
// included, are plain.
int box_kind(int icon_bits) {
  switch (icon_bits & 0x70) {
    case 0x10: return PI_MSG_ERROR;
    case 0x20: return PI_MSG_QUESTION;
    case 0x30: return PI_MSG_WARNING;
    case 0x40: return PI_MSG_INFO;
    default: return PI_MSG_PLAIN;
  }
}

void free_status(pi_status_rec *r) {
  if (!r) return;
  sm_ffree(r->text);
  sm_ffree(r->attrs);
  sm_ffree(r->segments);
  sm_ffree(r);
}

// Grows to exactly the wanted size and never shrinks. On failure the old array and capacity stay
// valid.
template <typename T>
bool grow(T *&array, int32_t &capacity, int want) {
  if (want <= capacity) return true;
  auto *grown = static_cast<T *>(sm_fmalloc(sizeof(T) * static_cast<size_t>(want)));
  if (!grown) return false;
  if (array && capacity > 0) std::memcpy(grown, array, sizeof(T) * static_cast<size_t>(capacity));
  sm_ffree(array);
  array = grown;
  capacity = want;
  return true;
}

// Takes the core's status line into a pending status.
void update_pending(pi_status_pending &p) {
  if (!p.record) {
    p.record = static_cast<pi_status_rec *>(sm_fmalloc(sizeof(pi_status_rec)));
    if (!p.record) {
      p = pi_status_pending{};
      return;
    }
    *p.record = pi_status_rec{};
  }
  int first = 0, count = 0;
  // A failed read drops record and range together; the next update then starts from an empty
  // record and finds the whole line changed.
  if (pi_status_read(p.record, &first, &count) != 0) {
    pi_status_pending_clear(&p);
    return;
  }
  // Nothing new, but a range still waiting from an earlier update must stay.
  if (count <= 0) return;
  if (p.count <= 0) {
    p.first = first;
    p.count = count;
    return;
  }
  // One range covers both changes and the gap between them: 5 to 7 joined with 10 to 11 becomes
  // first 5, count 7.
  const int last = std::max(p.first + p.count - 1, first + count - 1);
  p.first = std::min(p.first, first);
  p.count = last - p.first + 1;
}

// The object's presentation attribute read as a number.
bool attribute_number(void *object, int attribute, double *value) {
  // On failure *value stays untouched, so callers load their default first. Text after the leading
  // number is ignored.
  ext_node **chain = obj_ext_of(object);
  int flag = 0;
  const uint8_t *text = chain ? ext_pi_get(chain, attribute, &flag) : nullptr;
  if (!text || !*text) return false;
  char *end = nullptr;
  const double v = std::strtod(reinterpret_cast<const char *>(text), &end);
  if (end == reinterpret_cast<const char *>(text)) return false;
  *value = v;
  return true;
}

enum { kStartColumn = 15, kStartRow = 16, kEndRow = 37, kEndColumn = 38 };
// Bits 3 to 8, left unshifted, so types compare as multiples of 8.
constexpr uint32_t kBoxTypeMask = 0x1F8;

}  // namespace

extern "C" {

// ---- messages ----

int pi_msgbox_record(void *request) {
  // Only one message is held, so a box still on screen is taken down before its record is reused.
  // A null request does no more than this.
  pi_msgbox_close();
  pi_msgbox_rec &m = held().message;
  free_message(m);
  auto *q = static_cast<mline_box_request *>(request);
  if (!q) return 0;
  m.text = translated_copy(q->text);
  m.title = translated_copy(q->title);
  if (!m.text || !m.title) {
    free_message(m);
    return -1;
  }
  // A message-line message has no buttons, icon or style; those fields keep the zeros of the
  // reset.
  if (q->kind == 0) {
    m.kind = line_kind(q->type_char);
    m.own_dialog = 0;
    return 0;
  }
  m.kind = box_kind(q->icon);
  m.own_dialog = 1;
  m.style = q->style;
  m.default_button = q->default_index;
  m.further = q->modal;
  if (q->extra && !(m.icon = sm_strdup(q->extra))) {
    free_message(m);
    return -1;
  }
  for (int i = 0; i < 5; ++i) {
    const mline_box_button &b = q->buttons[i];
    pi_msgbox_button &to = m.buttons[i];
    to.present = b.present;
    to.number = b.key;
    to.third = b.mnemonic;
    if (b.caption && !(to.label = translated_copy(b.caption))) {
      free_message(m);
      return -1;
    }
  }
  return 0;
}

int pi_msgbox_close(void) {
  pi_msgbox_rec &m = held().message;
  // A message that was never shown has no dialog and never raised modal_depth, so freeing it is
  // enough.
  if (m.kind != PI_MSG_SHOWN) {
    free_message(m);
    return 0;
  }
  // The driver was given the address of this record, so the dialog is closed before the texts are
  // freed. The depth lowered below is the one pi_msgbox_show_held raised.
  drv(PI_OP_MSGBOX_CLOSE, 0, nullptr);
  drv(PI_OP_EVENT_STEP, 0, nullptr);
  free_message(m);
  pi_caret_state &caret = *fw::pi::state().caret_state;
  if (caret.modal_depth > 0) --caret.modal_depth;
  pi_caret_note(PI_N_MSGBOX_CLOSE, nullptr);
  return 0;
}

void pi_msgbox_show_held(void) {
  pi_msgbox_rec &m = held().message;
  // With keys still queued the message stays held, and a later call tries again.
  if (m.kind == PI_MSG_NONE || m.kind == PI_MSG_SHOWN || pi_queue_count() > 0) return;
  ++fw::pi::state().caret_state->modal_depth;
  if (mline_bell_flag()) drv(PI_OP_BEEP, 0, nullptr);
  const int kind = m.kind;
  // Marked shown before the driver call, so that a call arriving while the dialog runs does not
  // open it twice. The real kind therefore travels as the op's argument, not in the record.
  m.kind = PI_MSG_SHOWN;
  drv(PI_OP_MSGBOX_SHOW, kind, &m);
}

int pi_msgbox_pending(void) { return held().message.kind != PI_MSG_NONE ? 1 : 0; }

// Points into the held record itself, so its texts last only until the message is closed or
// replaced.
pi_msgbox_rec *pi_msgbox_current(void) { return held().message.kind != PI_MSG_NONE ? &held().message : nullptr; }

// ---- the status line ----

int pi_status_read(pi_status_rec *r, int *first_out, int *count_out) {
  if (!r) return -1;
  const char *raw = disp_status_text();
  const uint32_t *attrs = disp_status_attrs();
  // Blank-filled to full width, so a short or null core text compares like one padded with spaces;
  // longer text is cut at 256.
  char text[kStatusWidth + 1];
  std::memset(text, ' ', kStatusWidth);
  text[kStatusWidth] = 0;
  if (raw) {
    const char *t = pi_translate_text(1, raw);
    const size_t n = std::min<size_t>(std::strlen(t), kStatusWidth);
    std::memcpy(text, t, n);
  }
  auto attr_at = [&](int i) { return attrs ? attrs[i] : kPlainAttribute; };
  // Only trailing blanks with the plain attribute are dropped; a blank with another attribute is
  // visible and stays part of the line.
  int length = kStatusWidth;
  while (length > 0 && text[length - 1] == ' ' && attr_at(length - 1) == kPlainAttribute) --length;
  int runs = 0;
  for (int i = 0; i < length; ++i)
    if (i == 0 || attr_at(i) != attr_at(i - 1)) ++runs;
  if (length > r->capacity) {
    // The text and attribute arrays share the capacity.
    auto *t = static_cast<char *>(sm_fmalloc(static_cast<size_t>(length)));
    auto *a = static_cast<uint32_t *>(sm_fmalloc(sizeof(uint32_t) * static_cast<size_t>(length)));
    if (!t || !a) {
      sm_ffree(t);
      sm_ffree(a);
      return -1;
    }
    // The old contents move along because the comparison below still needs them. Both new arrays
    // exist by now, so running out of memory leaves the record as it was.
    if (r->length > 0) {
      std::memcpy(t, r->text, static_cast<size_t>(r->length));
      std::memcpy(a, r->attrs, sizeof(uint32_t) * static_cast<size_t>(r->length));
    }
    sm_ffree(r->text);
    sm_ffree(r->attrs);
    r->text = t;
    r->attrs = a;
    r->capacity = length;
  }
  if (!grow(r->segments, r->segment_capacity, runs)) return -1;
  const int old = r->length;
  const int common = std::min(old, length);
  // The first difference in character or attribute; this must run before the new line is copied
  // in.
  int i = 0;
  while (i < common && r->text[i] == text[i] && r->attrs[i] == attr_at(i)) ++i;
  int count = 0;
  // With equal lengths the matching tail is cut off too: "Page 1 of 9" to "Page 2 of 9" gives
  // first 5, count 1. Otherwise the range runs to the end of the longer line, so shrinking from 9
  // to 5 characters with the same start gives first 5, count 4, past the new length.
  if (length == old) {
    int j = length - 1;
    while (j >= i && r->text[j] == text[j] && r->attrs[j] == attr_at(j)) --j;
    count = j >= i ? j - i + 1 : 0;
  } else {
    count = length > old ? length - i : old - i;
  }
  for (int k = i; k < length; ++k) {
    r->text[k] = text[k];
    r->attrs[k] = attr_at(k);
  }
  r->length = length;
  r->segment_count = runs;
  // Starts a segment under the same condition that counted the runs, so the array just fits.
  // Attributes 7 7 4 4 4 7 give (0,2,7), (2,3,4) and (5,1,7) as start, length and attribute.
  int s = -1;
  for (int k = 0; k < length; ++k) {
    if (k == 0 || attr_at(k) != attr_at(k - 1)) {
      ++s;
      r->segments[s] = pi_status_seg{k, 0, static_cast<int32_t>(attr_at(k))};
    }
    ++r->segments[s].length;
  }
  if (first_out) *first_out = i;
  if (count_out) *count_out = count;
  return 0;
}

void pi_status_pending_clear(pi_status_pending *p) {
  if (!p) return;
  free_status(p->record);
  *p = pi_status_pending{};
}

pi_status_pending *pi_status_frame(void) { return &held().frame; }

int pi_status_update(int arg) {
  // The form's own status is used only with arg 0, the driver option set, a form for the current
  // screen and a registry call that returns 0; otherwise the change goes to the frame.
  if (arg == 0 && (fw::pi::state().driver_options->flags & kOptionStatusPerForm)) {
    pi_form_rec *f = pi_form_of(pi_current_screen());
    if (f && pi_update_registry(f, PI_REG_STATUS) == 0) {
      update_pending(f->status);
      return 0;
    }
  }
  update_pending(held().frame);
  return 0;
}

int pi_status_send(pi_form_rec *form) {
  pi_status_pending &p = form ? form->status : held().frame;
  if (p.count < 1) return 0;
  pi_status_request q{form, &p};
  const int r = drv(PI_OP_STATUS_SET, form ? 1 : 0, &q);
  // On failure the range is kept, so the next send covers it again. On success only the range is
  // emptied; the record stays as the base for the next comparison.
  if (r != 0) return r;
  p.first = p.count = 0;
  return 0;
}

int pi_status_length(const pi_status_rec *r) { return r ? r->length : -1; }

// Copies without a terminating zero and returns the number of characters, also for a null buffer.
// A negative n counts as 0.
int pi_status_text(const pi_status_rec *r, char *buffer, int n) {
  if (!r) return -1;
  const int k = std::max(0, std::min(n, r->length));
  if (buffer && k > 0) std::memcpy(buffer, r->text, static_cast<size_t>(k));
  return k;
}

int pi_status_segment_count(const pi_status_rec *r) { return r ? r->segment_count : -1; }

int pi_status_segment(const pi_status_rec *r, pi_status_seg *buffer, int i) {
  if (!r || i < 0 || i >= r->segment_count) return -1;
  if (buffer) *buffer = r->segments[i];
  return 0;
}

// The position text of the screen editor's selected object, cut to the
// buffer however long the numbers a screen file holds.
int pi_status_position(void *request) {
  auto *q = static_cast<pi_position_request *>(request);
  if (!q || !q->object) return 0;
  // The request's whole-number cells are defaults; a presentation attribute that holds a number
  // replaces them and may be fractional.
  double x = q->start_column, y = q->start_row;
  attribute_number(q->object, kStartColumn, &x);
  attribute_number(q->object, kStartRow, &y);
  char *out = q->text;
  const size_t size = sizeof q->text;
  switch (q->kind) {
    case 2: {
      auto *f = static_cast<fld_record *>(q->object);
      int rows = q->end_row - q->start_row + 1;
      // A field in a grid reports the grid's visible rows instead of the requested span.
      if (obj_box *grid = pi_grid_of_field(f)) rows = grid_onscreen_rows(grid);
      std::snprintf(out, size, " (%.2f,%.2f) %2dx%2d ", x, y, rows, pi_field_length(f));
      return 0;
    }
    case 3: {
      auto *t = static_cast<obj_display_text *>(q->object);
      std::snprintf(out, size, " (%.2f,%.2f) %2dx%2d ", x, y, static_cast<int>(t->length), 1);
      return 0;
    }
    case 4: {
      auto *b = static_cast<obj_box *>(q->object);
      const uint32_t type = b->bflags & kBoxTypeMask;
      double ex = q->end_column, ey = q->end_row;
      // This type prints a size, the others an end point. Both ends count: columns 3 to 12 make
      // 10.
      if (type == 64) {
        const bool grid = (b->bflags & BF_GRID) != 0;
        const int columns = grid ? grid_column_count(b) : q->end_column - q->start_column + 1;
        const int rows = grid ? grid_onscreen_rows(b) : q->end_row - q->start_row + 1;
        std::snprintf(out, size, " (%.2f,%.2f) %2dx%2d ", x, y, columns, rows);
        return 0;
      }
      // These types take their end row from the start, and type 8 its end column, so a line stays
      // straight whatever the request's other end says.
      if (type == 0 || type == 32) {
        attribute_number(q->object, kEndColumn, &ex);
        ey = y;
      } else if (type == 8) {
        ex = x;
        attribute_number(q->object, kEndRow, &ey);
      } else {
        attribute_number(q->object, kEndColumn, &ex);
        attribute_number(q->object, kEndRow, &ey);
      }
      std::snprintf(out, size, " (%.2f,%.2f) (%.2f,%.2f) ", x, y, ex, ey);
      return 0;
    }
    default: return 0;
  }
}

}

namespace fw::pi {
// Frees memory without any driver call, unlike pi_msgbox_close, and leaves the statuses kept by
// forms alone.
void status_reset() {
  free_message(held().message);
  pi_status_pending_clear(&held().frame);
}
}  // namespace fw::pi
