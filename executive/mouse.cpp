// Mouse support: starts the mouse driver, keeps the mouse state, turns driver
// events into MOUS and MDBL (deciding double clicks by ticks), and acts on
// clicks in the input loop.
#include "display/menus.h"
#include "executive/mouse.h"

#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"
#include "executive/exe_internal.h"
#include "executive/executive.h"
#include "executive/executive_state.h"
#include "executive/field_ref.h"
#include "executive/input_loop.h"
#include "executive/input_loop_state.h"
#include "executive/keys.h"
#include "executive/key_input.h"
#include "executive/mouse_internal.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "foundation/keys_video.h"
#include "foundation/messages.h"
#include "foundation/os/os.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "script/registry.h"

using fw::exe::MouseState;
using namespace fw::exe;
using fw::exe::ms_driver_fn;

namespace {
// The executive's state (executive_state.h).
fw::exe::State &exe_st() { return fw::exe::state(); }
}  // namespace

exe_mouse_hook_fn exe_mouse_hook = nullptr;

namespace {


constexpr int kDriverVideoString = 72;
constexpr int kSoftKeyString = 50;       // video string: the soft-key labels' layout
constexpr int kSoftKeyBase = 0x6105;     // SFT1; SFT n+1 is 256 more per label

MouseState &ms() {
  return exe_st().mouse;
}

int call(int op, void *data) {
  MouseState &m = ms();
  return m.driver ? m.driver(op, data) : 0;
}

bool active() { return ms().driver && !ms().suspended; }

// A driver that announces its events by a byte sequence gets a one-row table,
// matched after the key file's, that turns the sequence into MOUS.
void announce_sequence() {
  MouseState &m = ms();
  unsigned char bytes[KEY_ROW_BYTES] = {};
  call(MS_SEQUENCE, bytes);
  if (!bytes[0]) return;
  m.announce_row = key_xlate_row{};
  std::memcpy(m.announce_row.input, bytes, KEY_ROW_BYTES);
  m.announce_row.key = KEY_MOUS;
  m.announce = key_xlate_table{nullptr, nullptr, KEY_TABLE_ACTIVE, nullptr, 1, &m.announce_row};
  key_table_append(&m.announce);
}

void forget_sequence() {
  if (key_table_appended() == &ms().announce) key_table_append(nullptr);
}

int click_time() { return sm_option(OPT_CLICK_TIME, RT_OPTION_QUERY); }

// The engine draws the mouse cursor itself on a character display whose
// driver draws none.
bool software_cursor() { return ms().driver && !(ms().caps & MS_CAP_CURSOR) && !pi_notify_hook; }
void mark_cursor_cell() {
  if (software_cursor()) disp_dirty_span(ms().row, ms().col, 1);
}

// Callback op 16: the cursor's cell takes its character and attribute.
int draw_software_cursor(ms_row_cells *r) {
  MouseState &m = ms();
  if (!r || !software_cursor() || !m.shown || r->row != m.row || m.col < r->first || m.col > r->last) return 0;
  const int ch = sm_option(OPT_MOUS_CRSR_CHAR, RT_OPTION_QUERY);
  const auto mask = static_cast<uint32_t>(sm_option(OPT_MOUS_CRSR_MASK, RT_OPTION_QUERY));
  const auto attr = static_cast<uint32_t>(sm_option(OPT_MOUS_CRSR_ATTR, RT_OPTION_QUERY));
  if (ch > 0) r->chars[m.col] = static_cast<char>(ch);
  r->attrs[m.col] = (r->attrs[m.col] & ~mask) ^ attr;
  return 1;
}

// Reads the state block and derives cells, the window, element and hit
// type under the mouse, and the button flags; true when anything changed.
bool read_state() {
  MouseState &m = ms();
  ms_state_block b{};
  call(MS_READ_STATE, &b);
  if (!pi_notify_hook) {
    int max_y = mouse_display_rows() * m.row_div - 1, max_x = exe_display_cols() * m.col_div - 1;
    if (b.y < 0) b.y = 0;
    if (b.x < 0) b.x = 0;
    if (b.y > max_y) b.y = max_y;
    if (b.x > max_x) b.x = max_x;
  }
  m.y = b.y;
  m.x = b.x;
  const int row = m.y / m.row_div, col = m.x / m.col_div;
  scr_record *s = (m.caps & MS_CAP_SCREEN) ? b.screen : mouse_window_at(row, col);
  int hit = -1;
  fld_element *e = (m.caps & MS_CAP_ELEMENT) ? b.element : mouse_element_at(s, row, col, &hit);
  if ((m.caps & MS_CAP_ELEMENT) && e) hit = 0;
  const int occ = e ? edit_elem_occurrence(e) : 0;
  bool changed = row != m.row || col != m.col || e != m.element || occ != m.element_occ;
  // The software cursor leaves its old cell for the new one.
  if (row != m.row || col != m.col) {
    mark_cursor_cell();
    if (software_cursor()) disp_dirty_span(row, col, 1);
  }
  m.row = row;
  m.col = col;
  m.screen = s;
  m.element = e;
  m.element_occ = occ;
  m.hit = e ? hit : -1;
  // The presentation layer is told of a press with the mouse record as the
  // core reads it: the screen and element under the mouse.
  ms_state_block at = b;
  at.screen = s;
  at.element = e;
  for (int i = 0; i < 3; ++i) {
    const bool now = b.button[i] != 0;
    m.pressed[i] = now && !m.down[i];
    m.released[i] = !now && m.down[i];
    if (m.pressed[i] || m.released[i]) changed = true;
    if (m.pressed[i] && pi_notify_hook) pi_notify_hook(PI_N_MOUSE_FIELD, 0, &at);
    m.down[i] = now;
  }
  for (int i = 0; i < 3; ++i) m.raw_down[i] = b.button[i] != 0;
  m.event_time = b.time ? static_cast<uint32_t>(b.time) : rt_tick_count();
  m.extra_state = b.shift || b.state[0] || b.state[1] || b.state[2];
  m.state_bits = (b.state[0] ? 1 : 0) | (b.state[1] ? 2 : 0) | (b.state[2] ? 4 : 0);
  return changed;
}

// The soft-key label under a column of the soft-key line, -1 between labels
// or when the labels are not shown (video string 50: count, width, flags
// with 2 while shown).
int soft_key_label(int col) {
  const char *v = video_string(kSoftKeyString);
  if (!v || std::strlen(v) < 3) return -1;
  const int count = static_cast<unsigned char>(v[0]), width = static_cast<unsigned char>(v[1]);
  if (!(static_cast<unsigned char>(v[2]) & 2) || count <= 0 || width <= 0) return -1;
  const int cols = exe_display_cols();
  if (cols == 80 && count == 8 && width == 8) {
    // Two blocks of four labels with a gap in the middle.
    const int c = col >= 36 ? col - 7 : col + 1;
    if (c % 9 == 0) return -1;
    const int label = c / 9;
    return label < count ? label : -1;
  }
  int span = cols / count;
  if (span < width + 1) span = width + 1;
  const int label = col / span;
  return label < count && col % span < width ? label : -1;
}

// A click outside every window: the status line's regions, the soft-key
// line, else MOUS.
int outside_windows(int key) {
  MouseState &m = ms();
  const bool press = m.pressed[0] || m.pressed[1];
  const int status_row = pi_notify_hook ? 255 : exe_display_lines();
  if (m.row == status_row) {
    if (!press) return key;
    for (const ms_status_region &r : m.regions)
      if (r.start_col <= m.col) return r.key;
    return key;
  }
  if (!pi_notify_hook && m.row == status_row + 1 && press) {
    const int label = soft_key_label(m.col);
    if (label >= 0) return kSoftKeyBase + label * 256;
  }
  // A button event outside every window ends a menu in progress; a press on
  // the top row, where the menu bar lies aside, opens it.
  if (!pi_notify_hook && (menu_driver_mode() != -1 || (press && m.pressed[0] && menu_bar_window() &&
                                                         m.row < disp_first_row))) {
    sm_ungetkey(KEY_MOUS);
    return KEY_MNBR;
  }
  return key;
}

// Callback op 14: a key read by the key reader; the answer replaces it (0 drops it).
int filter_key(int key) {
  MouseState &m = ms();
  if (key != KEY_MOUS && key != KEY_MDBL) {
    if (key < 4128 || key > 4159) {
      if (m.help) {
        mouse_help(false);
        key = 0;  // a key other than a mouse key ends help mode and is dropped
      }
      if (m.drag != 2) m.drag = 0;
    }
    return key;
  }
  const bool changed = read_state();
  if (m.drag == 2) {
    // A double click lasts until the button is released.
    if (!m.raw_down[0]) m.drag = 0;
    return 0;
  }
  if (!changed) return 0;
  if (!m.screen) return outside_windows(key);
  if (pi_notify_hook) return key;
  // Button 1 on a window that takes no part in the menu in progress ends
  // it; the click is read again afterwards.
  if (menu_driver_mode() != -1 && (m.pressed[0] || m.released[0]) && !(m.screen->sflags & (SF_MENU | SF_SUBMENU))) {
    sm_ungetkey(KEY_MOUS);
    return KEY_MNBR;
  }
  if (m.pressed[0]) {
    const bool dbl = m.drag == 1 && m.row == m.click_row && m.col == m.click_col &&
                     m.event_time - m.click_time < static_cast<uint32_t>(click_time()) && !m.down[1] &&
                     !m.down[2] && !m.extra_state && (m.hit < 2 || m.hit > 7);
    if (dbl) {
      m.drag = 2;
      m.down[0] = m.pressed[0] = false;
      return KEY_MDBL;
    }
    m.click_time = m.event_time;
    m.click_row = m.row;
    m.click_col = m.col;
    m.drag = 1;
  } else if (!m.released[0]) {
    m.drag = 0;
  }
  return KEY_MOUS;
}

}  // namespace

namespace fw::exe {

int mouse_help(bool on) {
  MouseState &m = ms();
  if (m.help == on) return 0;
  m.help = on;
  if (on) {
    int attr = 0;
    const char *text = mline_get_message(&attr);
    m.saved_message = text ? text : "";
    m.saved_attr = attr;
    sm_d_msg_line("HELP mode", 7);
  } else {
    sm_d_msg_line(m.saved_message.c_str(), m.saved_attr);
    m.saved_message.clear();
  }
  sm_m_flush();
  return pi_notify_hook ? pi_notify_hook(PI_N_WIDGET_CURSOR, on ? 1 : 0, nullptr) : 0;
}

void reset_mouse() {
  if (exe_mouse_hook == inp_mouse_callback) exe_mouse_hook = nullptr;
  forget_sequence();
  ms() = MouseState{};
}
}  // namespace fw::exe

extern "C" {

int sm_mouse_init(void) {
  exe_mouse_hook = inp_mouse_callback;
  MouseState &m = ms();
  if (m.driver) return 0;
  std::string setting = video_string(kDriverVideoString) ? video_string(kDriverVideoString) : "";
  size_t word_end = setting.find(' ');
  std::string name = setting.substr(0, word_end == std::string::npos ? setting.size() : word_end);
  if (name.size() > 99) name.resize(99);
  std::string args;
  if (word_end != std::string::npos) {
    size_t b = setting.find_first_not_of(' ', word_end);
    if (b != std::string::npos) args = setting.substr(b);
  }
  int count = -1;
  auto *rows = static_cast<reg_func_entry *>(sm_install(MUSDRVR_FUNC, nullptr, &count));
  ms_driver_fn driver = nullptr;
  for (int i = 0; rows && i < count && !driver; ++i) {
    const char *n = rows[i].name;
    if (!rows[i].function) continue;
    if (!n || !*n || name == n) driver = reinterpret_cast<ms_driver_fn>(rows[i].function);
  }
  if (!driver) return -1;
  m.driver = driver;
  int r = call(MS_START, const_cast<char *>(args.c_str()));
  if (r) {
    m.driver = nullptr;
    return r;
  }
  m.caps = call(MS_CAPS, nullptr);
  if (m.caps & MS_CAP_SEQUENCE) announce_sequence();
  m.row = exe_display_lines() / 2;
  m.col = exe_display_cols() / 2;
  m.y = m.row * m.row_div;
  m.x = m.col * m.col_div;
  m.shown = true;
  mark_cursor_cell();
  return 0;
}

int sm_mouse_divisors(int rows, int columns) {
  if (rows <= 0 || columns <= 0) return -1;
  MouseState &m = ms();
  m.row_div = rows;
  m.col_div = columns;
  m.y = m.row * rows;
  m.x = m.col * columns;
  return 0;
}

int inp_help_mode(void) { return ms().help ? 1 : 0; }

int sm_set_help(void) { return mouse_help(true); }

int inp_mouse_callback(int op, void *data) {
  MouseState &m = ms();
  if (op == 0) return sm_mouse_init();
  if (!active()) {
    if (op == MS_RESUME && m.driver && m.suspended) {
      m.suspended = false;
      return call(MS_RESUME, nullptr);
    }
    switch (op) {
      case MS_WAIT: case MS_READ_KEY: return -1;
      case MS_CB_FILTER: return data ? *static_cast<int *>(data) : 0;
      case MS_CB_ACT: return 3;
      default: return 0;
    }
  }
  switch (op) {
    case MS_STOP:
      call(MS_STOP, nullptr);
      forget_sequence();
      m.driver = nullptr;
      return 0;
    case MS_SUSPEND:
      m.suspended = true;
      return call(MS_SUSPEND, nullptr);
    case MS_SHOW: case MS_SHOW_RESTRICTED:
      if (software_cursor()) {
        if (!m.shown) mark_cursor_cell();
        m.shown = true;
        return 0;
      }
      m.shown = true;
      return call(m.restricted ? MS_SHOW_RESTRICTED : MS_SHOW, nullptr);
    case MS_HIDE:
      if (software_cursor()) {
        if (m.shown) mark_cursor_cell();
        m.shown = false;
        return 0;
      }
      m.shown = false;
      return call(MS_HIDE, nullptr);
    case MS_RESTRICT: {
      if (!(m.caps & MS_CAP_CURSOR) || !m.shown || !data) return 0;
      const int *cells = static_cast<const int *>(data);
      int units[4] = {cells[0] * m.row_div, cells[1] * m.col_div, (cells[2] + 1) * m.row_div - 1,
                      (cells[3] + 1) * m.col_div - 1};
      m.restricted = true;
      return call(MS_RESTRICT, units);
    }
    case MS_WAIT: return call(MS_WAIT, data);
    case MS_READ_KEY: return call(MS_READ_KEY, nullptr);
    case MS_CB_STATUS_REGIONS: {
      m.regions.clear();
      for (auto *r = static_cast<ms_status_region *>(data); r; r = r->next) m.regions.push_back(*r);
      for (size_t i = 0; i < m.regions.size(); ++i)
        m.regions[i].next = i + 1 < m.regions.size() ? &m.regions[i + 1] : nullptr;
      return 0;
    }
    case MS_CB_FILTER: {
      if (!data) return 0;
      int *key = static_cast<int *>(data);
      *key = filter_key(*key);
      return *key;
    }
    case MS_CB_ACT: return data ? mouse_act(static_cast<int *>(data)) : 3;
    case MS_CB_REDRAW: return draw_software_cursor(static_cast<ms_row_cells *>(data));
    case MS_RESET: {
      // Pending events are read and thrown away.
      for (int guard = 0; guard < 1000 && call(MS_READ_KEY, nullptr) > 0; ++guard) {
      }
      call(MS_RESET, nullptr);
      for (int i = 0; i < 3; ++i) m.down[i] = m.pressed[i] = m.released[i] = false;
      m.drag = 0;
      if (m.help) mouse_help(false);
      return 0;
    }
    default: return 0;
  }
}

void ms_forget_field(const fld_record *field) {
  MouseState &m = ms();
  if (field && m.element && m.element->field == field) {
    m.element = nullptr;
    m.element_occ = 0;
  }
  if (field && m.list_field == field) {
    m.list_field = nullptr;
    m.list_mode = 0;
  }
}

void inp_mouse_forget_screen(scr_record *screen) {
  MouseState &m = ms();
  if (!screen) return;
  if (m.list_field && m.list_field->screen == screen) {
    m.list_field = nullptr;
    m.list_mode = 0;
  }
  if (m.screen != screen) return;
  m.screen = nullptr;
  m.element = nullptr;
}

void sm_ms_state(ms_inquiry *out) {
  if (!out) return;
  MouseState &m = ms();
  out->row = m.row;
  out->col = m.col;
  for (int i = 0; i < 3; ++i) {
    out->down[i] = m.down[i];
    out->pressed[i] = m.pressed[i];
    out->released[i] = m.released[i];
  }
  out->drag_state = m.drag;
  out->help_mode = m.help;
  out->state_bits = m.state_bits;
  out->screen = m.screen;
  out->element = m.element;
  out->event_time = m.event_time;
}

}  // extern "C"
