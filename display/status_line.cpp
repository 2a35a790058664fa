// Character display: the message line and the status line. The status line
// always shows the most important of its candidate texts.
#include <algorithm>
#include <cstring>

#include "display/display.h"
#include "display/message_bell.h"
#include "display/display_state.h"
#include "display/drawing.h"
#include "display/message_line.h"
#include "display/process_state.h"
#include "display/video.h"
#include "executive/executive.h"
#include "executive/key_input.h"
#include "executive/input_loop.h"
#include "executive/keys.h"
#include "foundation/hooks/presentation.h"
#include "foundation/messages.h"
#include "screen/edits.h"
#include "script/registry.h"

namespace {
// The display's state (process_state.h).
fw::display::State &disp_state() { return fw::display::process_state(); }
}  // namespace

namespace fd = fw::display;

namespace {

enum { SM_READY = 32836, SM_WAIT = 32837 };

// Strips the leading %B pairs one at a time, so "%B%BHi" gives "Hi". Each pair sets the same flag,
// which mline_bell_flag later reports once. A null text passes through unchanged.
const char *skip_bells(const char *text) {
  while (text && text[0] == '%' && text[1] == 'B') {
    fd::state().bell_pending = true;
    text += 2;
  }
  return text;
}

// The status text edit of an object, after its two leading bytes.
const char *status_text_of(ext_node *const *chain, std::string &out) {
  int n = 0;
  const uint8_t *d = ext_edit_data(chain, ED_STATUSTEXT, &n);
  // An edit too short for its two leading bytes counts as no status text at all.
  if (!d || n < 2) return nullptr;
  out.assign(reinterpret_cast<const char *>(d + 2), n - 2);
  while (!out.empty() && out.back() == 0) out.pop_back();
  // The pointer is into out, so the caller's string must live as long as the text is used. An edit
  // of just the two leading bytes gives "" and not null, so mline_update_status still takes it as
  // a status text.
  return out.c_str();
}

}  // namespace

namespace fw::display {

mline_state &mline() { return disp_state().message_line; }

// Keeps the option's bits under 0xC700 and forces the low three on: 0x0147 becomes 0x0107.
uint32_t status_default_attr() { return (static_cast<uint32_t>(option(OPT_SMSGBKATT)) & 0xC700u) | 7u; }

// An empty catalog entry is reported as null, so callers have one test for "no text".
const char *catalog(int number) {
  const char *t = sm_msgfind(number);
  return (t && *t) ? t : nullptr;
}

// Puts the whole record back to its defaults: message, background text, wait state and mouse spots
// go together. Nothing is redrawn here.
void reset_status_line() { disp_state().message_line = mline_state{}; }

// The range is half open: a spot starting at column to stays.
void clear_spots(int from, int to) {
  auto &spots = disp_state().message_line.spots;
  std::erase_if(spots, [&](const ms_status_region &r) { return r.start_col >= from && r.start_col < to; });
}

}  // namespace fw::display

extern "C" {

// Keeps the spots in descending column order, which notify_spots relies on when it links them.
// With spots at 40, 20 and 5, adding column 10 for the span 10 to 30 drops 20 and leaves 40, 10,
// 5. Without a mouse hook, or with a column outside the span, nothing is recorded.
void mline_add_spot(int column, int key, int from, int to) {
  if (!exe_mouse_hook || column < from || column >= to) return;
  auto &spots = disp_state().message_line.spots;
  // From the highest column down to this one: spots inside the span go,
  // the others stay; the new one follows the last of them.
  size_t at = 0;
  while (at < spots.size() && spots[at].start_col >= column) {
    // After an erase the next spot slides into this index, so the index must not advance.
    if (spots[at].start_col >= from && spots[at].start_col < to) spots.erase(spots.begin() + static_cast<long>(at));
    else ++at;
  }
  spots.insert(spots.begin() + static_cast<long>(at), ms_status_region{key, column, nullptr});
}

// Lays text into the composition buffers only; mline_flush_span brings it to the display. In
// status mode start and end count from the message section's first column, and so does the
// returned column.
int mline_put_text(const char *text, int start, int end, int attribute, int mode) {
  const bool status_mode = mode == MLINE_STATUS;
  int first = 0;
  if (status_mode) {
    int last;
    // Without a message section there is nowhere to write, so the start column comes back
    // unchanged.
    if (sbar_section_span(sbar_section_of_kind(0), &first, &last) != 0) return start;
    start += first;
    // last is inclusive and end exclusive, hence the + 1. For a section at columns 10 to 29, start
    // 0 and end 80 become 10 and 30.
    end = std::min(end + first, last + 1);
  }
  start = std::max(start, 0);
  end = std::min(end, 256);
  uint32_t attr = static_cast<uint32_t>(attribute);
  // An empty text blanks the span, while a null text goes on to the layout as a continuation
  // (LF_CONTINUE). The test comes before skip_bells, so a text of bells alone is not handled here.
  if (text && !*text) {
    fd::fill_span(start, end - 1, start, ' ', end - start, fd::status_default_attr());
    return start - first;
  }
  text = skip_bells(text);
  // In status mode a zero attribute stands for the default one.
  if (status_mode && attr == 0) attr = fd::status_default_attr();
  const disp_term &t = fd::term();
  uint32_t allowed = 0xFFFF;
  if (status_mode) {
    allowed = t.status_amask;
    // A click anywhere on the text gives MOUS; key labels add their own spots.
    fd::clear_spots(start, end);
    // Added after the old spots in the span are cleared, or clear_spots would remove it again.
    mline_add_spot(start, KEY_MOUS, start, end);
  } else if (t.amask) {
    allowed = t.amask | t.tracked | 7u;
    attr &= allowed;
  }
  disp_line_ctx q{};
  q.text = text;
  q.out_chars = fd::comp_chars();
  q.out_attrs = fd::comp_attrs();
  q.start = start;
  // Clipping can leave end before start; the layout then gets an empty span and not a negative
  // one.
  q.end = std::max(end, start);
  q.cur_attr = q.base_attr = attr;
  q.allowed = allowed;
  q.flags = (mode & 0xF) | LF_NEWLINE | LF_CR | LF_TABS | (status_mode ? LF_ATTR_CELL : 0);
  if (!text) q.flags |= LF_CONTINUE;
  int r = disp_layout_line(&q);
  // The column goes back to section terms, with layout outcomes added as bits: column 15 in a
  // section starting at 10, with r == 0, returns 0x105.
  int result = q.column - first;
  if (r == 0 || q.pending) result |= 0x100;
  if (r == 2) result |= 0x200 | (q.pending ? 0x100 : 0);
  return result;
}

// Hands the status-line spots to the mouse support, highest column first.
static void notify_spots() {
  if (!exe_mouse_hook) return;
  auto &spots = disp_state().message_line.spots;
  // The links point into the vector's own storage, which adding or erasing a spot can move or
  // reorder, so they are rebuilt before each hand-over.
  for (size_t i = 0; i < spots.size(); ++i) spots[i].next = i + 1 < spots.size() ? &spots[i + 1] : nullptr;
  exe_mouse_hook(MS_CB_STATUS_REGIONS, spots.empty() ? nullptr : spots.data());
}

// Copies the composed span to the shown status line and has it displayed. The columns count from
// the message section, as in mline_put_text; a span that clips to nothing is ignored.
void mline_flush_span(int start, int end) {
  int first, last;
  if (sbar_section_span(sbar_section_of_kind(0), &first, &last) != 0) return;
  start += first;
  end = std::min(end + first, last + 1);
  if (end <= start) return;
  mline_state &m = disp_state().message_line;
  // mline_update_status produces kinds 1 to 6, so 7 matches none of them. Text put here directly
  // is thus not mistaken for a candidate already on display.
  m.shown_kind = 7;
  m.shown_counter = m.shown_flags = 0;
  m.shown_source = nullptr;
  char *comp = fd::comp_chars(), *shown = fd::status_chars();
  uint32_t *ca = fd::comp_attrs(), *sa = fd::status_attrs();
  int n = end - start;
  // Without a driver, a span whose characters and attributes are both unchanged costs no output.
  // Under a driver the notice goes out regardless.
  if (!fd::gui() && std::memcmp(comp + start, shown + start, n) == 0 &&
      std::memcmp(ca + start, sa + start, n * sizeof(uint32_t)) == 0)
    return;
  std::memcpy(shown + start, comp + start, n);
  std::memcpy(sa + start, ca + start, n * sizeof(uint32_t));
  if (fd::gui()) {
    reg_func_entry *hook = reg_hook(STAT_FUNC);
    // A STAT_FUNC hook that returns nonzero has dealt with the text itself, and the driver is not
    // notified.
    if (!hook || reg_invoke(STAT_FUNC, hook, 0, nullptr) == 0) pi_notify_hook(PI_N_STATUS_UPDATE, m.forced, nullptr);
  } else if (fd::term().own_status_line) {
    // A terminal's own status line is rewritten whole.
    disp_dirty_span(fd::term().status_row, 0, fd::term().columns);
  } else {
    disp_dirty_span(fd::term().status_row, start, n);
  }
  notify_spots();
}

int sm_msg(int column, int length, const char *text) {
  sbar_put_text(sbar_section_of_kind(0), column, length, text);
  return 0;
}

// Shows a text at once without making it a candidate, so a later mline_update_status may replace
// it. A null text blanks the line.
int mline_show_status(const char *text, int attribute) {
  disp_state().message_line.current_attr = static_cast<uint32_t>(attribute);
  return sm_msg(0, fd::term().columns, text ? text : "");
}

void sm_d_msg_line(const char *text, int attribute) {
  mline_state &m = disp_state().message_line;
  // Bells are taken off before the text is stored, so redisplaying the message does not ring
  // again.
  text = skip_bells(text ? text : "");
  m.has_message = true;
  m.message = text;
  m.message_attr = static_cast<uint32_t>(attribute);
  scr_record *s = fd::top_window();
  m.message_screen = s ? s->serial : 0;
  // The new count makes mline_update_status draw even when the same text is set twice.
  ++m.message_counter;
  mline_update_status();
  // An empty message is first shown as a message, which blanks the line, and then dropped so that
  // the next candidate can appear.
  if (!*text) {
    m.has_message = false;
    m.message.clear();
    mline_update_status();
  }
}

// The pointer is into the stored message and holds only until that message changes.
const char *mline_get_message(int *attribute) {
  if (!disp_state().message_line.has_message) return nullptr;
  if (attribute) *attribute = static_cast<int>(disp_state().message_line.message_attr);
  return disp_state().message_line.message.c_str();
}

int sm_setbkstat(const char *text, int attribute) {
  if (!text) return -1;
  // At most 255 bytes of the background text are kept.
  disp_state().message_line.background.assign(text, std::min<size_t>(std::strlen(text), 255));
  disp_state().message_line.background_attr = static_cast<uint32_t>(attribute);
  ++disp_state().message_line.background_counter;
  mline_update_status();
  return 0;
}

int mline_background_attr(void) { return static_cast<int>(disp_state().message_line.background_attr); }

int sm_setstatus(int on) {
  // -1 selects the wait text and 0 neither text; the ready text needs 1, which mline_wait_suspend
  // sets.
  disp_state().message_line.status = on ? -1 : 0;
  mline_update_status();
  if (on) sm_m_flush();
  return 0;
}

// Switches from wait to ready and packs the old state into a token for mline_wait_restore: bit 0
// marks a token to act on, bit 1 holds the busy indicator, and the rest holds status + 1 so that
// it is never negative for -1. Status 1 with the indicator on gives 1 + 2 + 8 = 11, which unpacks
// to the same pair. Zero means nothing was suspended.
int mline_wait_suspend(void) {
  mline_state &m = disp_state().message_line;
  if (m.status != -1 && !m.busy_indicator) return 0;
  const int token = 1 | (m.busy_indicator ? 2 : 0) | ((m.status + 1) << 2);
  m.status = 1;
  m.busy_indicator = false;
  mline_update_status();
  return token;
}

void mline_wait_restore(int token) {
  if (!(token & 1)) return;
  mline_state &m = disp_state().message_line;
  m.status = (token >> 2) - 1;
  m.busy_indicator = (token & 2) != 0;
  mline_update_status();
}

// While the value is 0, mline_update_status does nothing. The old value is returned so that a
// caller can put it back.
int mline_status_enable(int value) {
  int old = disp_state().message_line.redisplay;
  disp_state().message_line.redisplay = value;
  return old;
}

// Picks the first candidate present, in this order: message, wait text, status text of the current
// field, that of the window below a menu, status text of the screen, ready text, background. It
// draws only if the choice differs from what is shown, and returns the candidate's counter.
int mline_update_status(void) {
  mline_state &m = disp_state().message_line;
  if (!m.redisplay || (m.busy && !(m.busy & 0x04))) return 0;
  std::string keep;
  const char *text = "";
  uint32_t attr = 0;
  int kind = 1, counter = 0, flags = 0;
  const void *source = nullptr;
  scr_record *s = fd::top_window();
  fld_record *cur_field = (s && s->cur_elem) ? s->cur_elem->field : nullptr;
  const char *field_text = nullptr;
  if (s && !(s->sflags & SF_NOT_SHOWN) && cur_field) field_text = status_text_of(&cur_field->ext, keep);
  // Declared outside the chain of tests because text may point into them until sm_msg has run.
  std::string below_keep, screen_keep;
  if (m.has_message) {
    text = m.message.c_str();
    attr = m.message_attr;
    kind = 6;
    counter = m.message_counter;
    // The message was set while another window was on top. The forced mark travels with the
    // driver's status notice.
    if ((s ? s->serial : 0) != m.message_screen) m.forced = true;
  } else if ((m.status == -1 || m.busy_indicator) && !m.wait_suppressed && !fd::gui()) {
    text = fd::catalog(SM_WAIT) ? fd::catalog(SM_WAIT) : "";
    attr = 0x8047;
    kind = 5;
  } else if (field_text) {
    text = field_text;
    attr = static_cast<uint32_t>(fd::option(fd::OPT_STEXTATT));
    kind = 4;
    counter = s->serial;
    // With the state flags part of the comparison below, a change in the field's state redraws the
    // line even for the same text.
    flags = cur_field->state_flags;
    source = cur_field;
  } else if (s && (s->sflags & SF_MENU) && (!s->cur_elem || !(s->cur_elem->eflags[1] & 0x01)) && s->next &&
             !(s->next->sflags & SF_NOT_SHOWN) && s->next->cur_elem && s->next->cur_elem->field &&
             status_text_of(&s->next->cur_elem->field->ext, below_keep)) {
    // The top window is a menu with no status text from its own current field, so the field
    // current in the window beneath supplies it.
    text = below_keep.c_str();
    attr = static_cast<uint32_t>(fd::option(fd::OPT_STEXTATT));
    kind = 4;
    counter = s->next->serial;
    flags = s->next->cur_elem->field->state_flags;
    source = s->next->cur_elem->field;
  } else if (s && !(s->sflags & SF_NOT_SHOWN) && status_text_of(&s->ext, screen_keep)) {
    text = screen_keep.c_str();
    attr = static_cast<uint32_t>(fd::option(fd::OPT_STEXTATT));
    kind = 3;
    counter = s->serial;
    source = s;
  } else if (m.status == 1 && !m.ready_suppressed && !fd::gui()) {
    text = fd::catalog(SM_READY) ? fd::catalog(SM_READY) : "";
    attr = 7;
    kind = 2;
  } else {
    text = m.background.c_str();
    attr = m.background_attr;
    kind = 1;
    counter = m.background_counter;
    m.forced = true;
  }
  // A driver that showed the field's status text is told to blank it when
  // the field has none and the background text would follow.
  if (fd::gui() && m.shown_kind == 4 && kind == 1 && cur_field && !field_text) {
    // The blanking goes out unforced; the mark is set again for the background text that follows.
    m.forced = false;
    m.current_attr = static_cast<uint32_t>(fd::option(fd::OPT_STEXTATT));
    sm_msg(0, fd::term().columns, "");
    m.forced = true;
  }
  // Compares identity, not the text or its attribute. Whoever changes a text in place must also
  // change its counter, as sm_setbkstat and sm_d_msg_line do.
  if (kind == m.shown_kind && counter == m.shown_counter && flags == m.shown_flags && source == m.shown_source) {
    m.forced = false;
    return counter;
  }
  m.current_attr = attr;
  sm_msg(0, fd::term().columns, text);
  // Recorded after sm_msg, since a flush during that call sets these fields to kind 7.
  m.shown_kind = kind;
  m.shown_counter = counter;
  m.shown_flags = flags;
  m.shown_source = source;
  m.forced = false;
  return counter;
}

// Kind 0 matches no candidate, so the update redraws whatever it picks.
void mline_force_status(void) {
  mline_state &m = disp_state().message_line;
  m.shown_kind = m.shown_counter = m.shown_flags = 0;
  m.shown_source = nullptr;
  mline_update_status();
}

int sm_delay_cursor(int type) {
  mline_state &m = disp_state().message_line;
  int previous = m.delay_type;
  // -1 and 2 are passing requests: they do not replace the remembered type, which the next call
  // returns.
  if (type != -1 && type != 2) m.delay_type = type;
  int gui_type = type;
  switch (type) {
    case 0:
    case 1:
      m.busy_indicator = type == 1;
      if (m.temporary_wait) {
        // The suppressions are lifted before sm_setstatus, whose update of the line reads them.
        m.wait_suppressed = m.ready_suppressed = m.temporary_wait = false;
        sm_setstatus(m.saved_status);
      }
      break;
    case 2:
      if (!fd::gui()) {
        m.busy_indicator = true;
        mline_update_status();
        sm_m_flush();
      }
      break;
    case 4:
      // Saved on the first request only; a repeated type 4 would otherwise save the temporary
      // status over the real one.
      if (!m.temporary_wait) m.saved_status = m.status;
      m.ready_suppressed = true;
      m.temporary_wait = true;
      // The driver is told 2 for this type too.
      gui_type = 2;
      if (fd::gui()) {
        m.wait_suppressed = true;
        m.status = -1;
      } else {
        sm_setstatus(1);
      }
      break;
    default:
      break;
  }
  if (fd::gui()) pi_notify_hook(PI_N_WAIT_CURSOR, gui_type, nullptr);
  return previous;
}

// Reading the flag clears it, so one request gives one bell.
int mline_bell_flag(void) {
  if (!fd::state().bell_pending) return 0;
  fd::state().bell_pending = false;
  return 1;
}

// Returns a shared copy, cut to the terminal's width and terminated. The next call overwrites it.
const char *disp_status_text(void) {
  char *text = disp_state().status_copy.text;
  int width = std::clamp(fd::term().columns, 0, 256);
  std::memcpy(text, fd::status_chars(), static_cast<size_t>(width));
  text[width] = '\0';
  return text;
}

const uint32_t *disp_status_attrs(void) {
  uint32_t *copy = disp_state().status_copy.attrs;
  std::memcpy(copy, fd::status_attrs(), sizeof disp_state().status_copy.attrs);
  return copy;
}

void disp_status_set_text(const char *text) {
  int width = std::clamp(fd::term().columns, 0, 256);
  char *cells = fd::status_chars();
  // A short text is padded with blanks to the full width, and a null one blanks the line.
  size_t n = text ? strnlen(text, static_cast<size_t>(width)) : 0;
  std::memcpy(cells, text ? text : "", n);
  std::memset(cells + n, ' ', static_cast<size_t>(width) - n);
  disp_dirty_span(fd::term().status_row, 0, width);
}

// The caller must supply 256 attributes, whatever the terminal's width.
void disp_status_set_attrs(const void *attrs) {
  if (!attrs) return;
  std::memcpy(fd::status_attrs(), attrs, 256 * sizeof(uint32_t));
  disp_dirty_span(fd::term().status_row, 0, std::clamp(fd::term().columns, 0, 256));
}

// Maps a physical row to the row seen when the status line is placed at OPT_SMSGPOS, counted from
// 1. With the status row at 24 and position 1, row 24 becomes 0, rows 0 to 23 become 1 to 24, and
// 25 stays. Position 0 leaves the rows as they are.
int disp_logical_row(int row) {
  int L = fd::term().status_row;
  int p = fd::option(fd::OPT_SMSGPOS);
  if (p == 0) p = L + 1;
  if (row == L) return p - 1;
  if (row >= p - 1) return row < L ? row + 1 : row;
  return row;
}

// The inverse of disp_logical_row: with the same values, row 0 goes to 24 and rows 1 to 24 go to 0
// to 23.
int disp_physical_row(int row) {
  int L = fd::term().status_row;
  int p = fd::option(fd::OPT_SMSGPOS);
  if (p == 0) p = L + 1;
  if (row == p - 1) return L;
  if (row >= p) return row <= L ? row - 1 : row;
  return row;
}

}  // extern "C"
