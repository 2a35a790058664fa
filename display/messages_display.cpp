// Character display: every message of the engine and the application, shown
// on the message section of the status line or in a message window, and
// waited on until the user has seen it.
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/zoom.h"
#include "display/display.h"
#include "display/display_state.h"
#include "display/message_box.h"
#include "display/message_line.h"
#include "display/process_state.h"
#include "display/video.h"
#include "display/window_geometry.h"
#include "executive/key_input.h"
#include "executive/mouse.h"
#include "executive/reference_scan.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "foundation/inquire.h"
#include "foundation/messages.h"
#include "foundation/os/os.h"
#include "foundation/registers.h"
#include "foundation/util/text_scan.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "script/registry.h"

namespace {
// The display's state (process_state.h).
fw::display::State &disp_state() { return fw::display::process_state(); }
}  // namespace

namespace fd = fw::display;

namespace {

enum { SM_SP1 = 32788, SM_SP2 = 32789 };  // SM_ERROR comes with the catalog
enum { ER_NO_USE = 0, ER_USE = 1 };

std::string number_text(int number) {
  const char *t = sm_msg_get(number);
  if (t) return t;
  char buf[32];
  std::snprintf(buf, sizeof buf, "<%d-%d>", (number >> 12) & 0xF, number & 0xFFF);
  return buf;
}

const char *error_prefix() {
  mline_state &m = fd::mline();
  if (m.error_prefix_set) return m.error_prefix.c_str();
  const char *t = fd::catalog(SM_ERROR);
  return t ? t : "";
}

// Parses the prefixes; false when the message turned out empty.
struct Prefixes {
  int mode;
  int timeout = 0;
  char type = 0;
};
bool read_prefixes(const char *&p, Prefixes &px) {
  while (p[0] == '%') {
    char c = p[1];
    if (c == 'B') {
      fd::state().bell_pending = true;
      p += 2;
      if (!*p) return false;
    } else if (c == 'M' && p[2] == 'd') {
      px.mode = ER_NO_USE;
      p += 3;
    } else if (c == 'M' && p[2] == 'u') {
      px.mode = ER_USE;
      p += 3;
    } else if (c == 'M' && p[2] == 't') {
      p += 3;
      if (*p >= '0' && *p <= '9') {
        px.timeout = *p - '0';
        ++p;
      } else if (*p == '(') {
        char digits[20] = {};
        int n = 0;
        ++p;
        while (*p && *p != ')' && n < 19) digits[n++] = *p++;
        if (*p == ')') ++p;
        px.timeout = std::atoi(digits);
      } else {
        px.timeout = 10;
      }
    } else if (c == 'T' && p[2]) {
      px.type = p[2];
      p += 3;
      if (px.type == '(') {
        while (*p && *p != ')') ++p;
        if (*p) ++p;
        px.type = ')';
      }
    } else {
      break;
    }
  }
  return true;
}

bool first_button_pressed() {
  ms_inquiry mouse{};
  sm_ms_state(&mouse);
  return mouse.pressed[0] != 0;
}

int line_end_column() { return fd::term().columns - (fd::state().pos_interval ? 7 : 0); }

// One message on its way: how it waits to be seen and where it went.
struct Showing {
  Prefixes px;
  bool waiting_status = false;  // the status line was waiting to be shown
  int saved_redisplay = 0;      // the status line's redisplay setting before
  int windows = 0;              // message windows opened for it
  int32_t window_serial[2] = {};  // their serial numbers, in the order opened
  bool on_line = false;         // it stands on the message line
  int msg_start = 0;            // its first column there
};

// A message window has just opened on top.
void note_window(Showing &sh) {
  const scr_record *top = exe_top_screen();
  if (sh.windows < 2) sh.window_serial[sh.windows] = top ? top->serial : 0;
  ++sh.windows;
}

// The application's error function may show the message itself; true when
// it did.
bool shown_by_application(const char *p, int error, int number) {
  reg_func_entry *hook = reg_hook(ERROR_FUNC);
  if (!hook) return false;
  intptr_t words[2] = {reinterpret_cast<intptr_t>(p), error};
  return reg_invoke(ERROR_FUNC, hook, number, words) != 0;
}

// Puts the message on the message line after the error prefix, or into a
// message window when it asks for one or does not fit.
void place(Showing &sh, const char *p, int error) {
  mline_state &m = fd::mline();
  for (int pass = 0; pass < 2; ++pass) {
    int end = line_end_column();
    int start = 0;
    uint32_t attr = static_cast<uint32_t>(fd::option(fd::OPT_EMSGATT));
    char type = sh.px.type;
    if (error) {
      m.current_attr = attr;
      int e = mline_put_text(error_prefix(), 0, end, static_cast<int>(attr), 1);
      start = (e & ~0x300) + 1;
      attr = static_cast<uint32_t>(fd::option(fd::OPT_QUIETATT));
      if (!type) type = 'e';
    }
    int force = (sh.px.mode == ER_USE || sh.px.timeout) ? 1 : 0;
    int row = fd::term().status_row, col = 0;
    const char *body = p;
    int need = mline_place_message(&body, start, end, static_cast<int>(attr), &row, &col, force);
    if (need == 1 && pass == 0) {
      int w = mline_message_window(error ? error_prefix() : nullptr, body, row, col, 1, type);
      if (w < 0) continue;
      if (w == 0 || w == 1) {
        if (sh.waiting_status) mline_status_enable(1);
        note_window(sh);
        sh.px.mode = ER_NO_USE;
        sh.px.timeout = 0;
        break;
      }
    }
    mline_flush_span(0, end);
    sh.on_line = true;
    sh.msg_start = start;
    break;
  }
  if (fd::state().cursor_resync) {
    fd::state().cursor_resync = false;
    fd::state().phys_row = -1;
  }
}

// Waits until the user has seen the message: for its timeout, for the next
// key (which is kept) when the message says so, or for the acknowledge key,
// offering a hint window once.
void wait_until_seen(Showing &sh) {
  if (sh.px.timeout && sh.on_line) {
    sm_flush();
    sm_keyhit(sh.px.timeout);
    mline_put_text("", sh.msg_start, line_end_column(), 0, 1);
    mline_flush_span(sh.msg_start, line_end_column());
    sm_flush();
    return;
  }
  if (sh.px.mode == ER_USE && sh.on_line) {
    sm_flush();
    int k;
    // A mouse key without the first button pressed does not remove it.
    while ((k = sm_getkey()) == KEY_MOUS && !first_button_pressed()) {
    }
    sm_ungetkey(k);
    return;
  }
  int ack = fd::option(fd::OPT_ER_ACK_KEY);
  int old_mous = sm_keyoption(KEY_MOUS, 0, 3);
  int old_ack = sm_keyoption(ack, 0, 2);
  sm_flush();
  bool hint = false;
  while (true) {
    int k = (sh.windows && !fd::gui()) ? sm_input(0) : sm_getkey();
    if (k == ack || k == KEY_ABORT || k == KEY_LEAVE || k < 0) break;
    if (k == KEY_MOUS) {
      // A click acknowledges a message on the line; under a window the
      // window's buttons answer.
      if (!sh.windows && first_button_pressed()) break;
      continue;
    }
    if (sh.windows && (k == KEY_XMIT || k == KEY_EXIT || k == KEY_CLWIN)) break;
    if (fd::option(fd::OPT_ER_SP_WIND) && !hint && !sh.windows && !fd::gui()) {
      sm_keyoption(KEY_MOUS, 0, old_mous);
      const char *sp1 = fd::catalog(SM_SP1), *sp2 = fd::catalog(SM_SP2);
      if (mline_message_window(sp1 ? sp1 : "", sp2 ? sp2 : "", -1, -1, 0, 0) == 0) {
        sm_keyoption(KEY_MOUS, 0, 3);
        sm_keyoption(ack, 0, 2);
        note_window(sh);
      } else {
        sm_bel();
        sm_flush();
      }
      hint = true;
    } else {
      sm_bel();
      sm_flush();
    }
  }
  sm_keyoption(KEY_MOUS, 0, old_mous);
  sm_keyoption(ack, 0, old_ack);
}

// Takes the message down: its windows closed (or the presentation layer
// told), the status line shown again.
void finish(Showing &sh) {
  mline_state &m = fd::mline();
  if (fd::gui()) {
    if (sh.waiting_status) sm_delay_cursor(2);
    pi_notify_hook(PI_N_MSGBOX_CLOSE, 0, nullptr);
  } else {
    // Back under a zoom window the message stood over. Only the message's
    // own windows close (and what opened over them): a key read while one
    // was up may have closed it already.
    for (; sh.windows > 0; --sh.windows) {
      const int32_t serial = sh.window_serial[sh.windows - 1];
      while (serial && exe_window_alive(serial) && sm_close_screen() == 0) {
      }
      mbox_keys_restore();
      zoom_leave_to_form();
    }
  }
  m.busy = 0;
  m.status_cursor_row = m.status_cursor_col = 0;
  mline_status_enable(sh.saved_redisplay);
  mline_update_status();
}

}  // namespace

namespace fw::display {
void reset_messages() { disp_state().messages = {}; }
}  // namespace fw::display

extern "C" {

int mline_place_message(const char **text, int start, int end, int attribute, int *row, int *col, int force_line) {
  const char *p = *text;
  bool window = false;
  if (p[0] == '%' && p[1] == 'W') {
    window = true;
    p += 2;
    if (*p == '(') {
      // Two numbers, each may be a field reference; a signed one is relative
      // to where the current window's first line and column are shown.
      const char *q = p;
      int v[2] = {0, 0}, rel[2] = {0, 0};
      if (txt_scan_position_list(&q, v, rel, 0, 0, 2) == 2) {
        if (scr_record *w = fd::top_window()) {
          disp_win_geom g = fd::window_geom(w);
          if (rel[0]) v[0] = fd::screen_top(g) + rel[0] * v[0];
          if (rel[1]) v[1] = fd::screen_left(g) + rel[1] * v[1];
        }
        *row = v[0];
        *col = v[1];
        p = txt_skip_space(q);
      }
    }
  }
  int r = mline_put_text(p, start, end, attribute, 1);
  *text = p;
  if (window || (r & 0x100) || (r & 0xFF) >= end) return 1;
  if ((fd::option(fd::OPT_MESSAGE_WINDOW) || fd::gui()) && !force_line) return 1;
  // An application shown in a web page uses windows for every message.
  return sm_prop_get_int(PR_APPLICATION, PR_IN_WEB) == 1 ? 1 : 0;
}

int mline_show_message(const char *text, int error, int number) {
  mline_state &m = fd::mline();
  if ((!text && number == -1) || m.quiet) return 0;
  if (m.busy) return 0;  // messages do not nest
  std::string own;
  if (!text) {
    own = number_text(number);
    text = own.c_str();
  } else {
    number = -1;
  }
  if (!rt_started) {
    // No screen yet (or any more): the message goes to the error output.
    sm_err_print(text, 1);
    return 0;
  }
  Showing sh;
  sh.waiting_status = m.status != 0 || m.busy_indicator;
  sh.px.mode = fd::option(fd::OPT_ER_KEYUSE);
  const char *p = text;
  if (!read_prefixes(p, sh.px)) return 0;
  m.busy = 1;
  if (sm_isabort(ABT_NOCHANGE) == ABT_ON) {
    m.busy = 0;
    return 0;
  }
  key_flush_typeahead();
  // A message waits for the user, so it must be seen even while output is
  // off (a screen being read invisibly, a local data block loading): else
  // the program waits on nothing visible. Output goes off again after it.
  const int output_was_off = sm_iset(I_NODISP, 0);
  sh.saved_redisplay = mline_status_enable(0);
  if (!shown_by_application(p, error, number)) {
    place(sh, p, error);
    wait_until_seen(sh);
  }
  finish(sh);
  sm_iset(I_NODISP, output_was_off);
  return 0;
}

void mline_set_error_prefix(const char *text) {
  mline_state &m = fd::mline();
  m.error_prefix_set = text != nullptr;
  m.error_prefix = text ? text : "";
}

const char *mline_error_prefix_override(void) {
  mline_state &m = fd::mline();
  return m.error_prefix_set ? m.error_prefix.c_str() : nullptr;
}

// These clear the current form's cursor-off flag for the call.
static void with_cursor(const char *text, int error, int number) {
  scr_record *s = fd::top_window();
  bool was_off = s && (s->sflags & 0x800u);
  if (s) s->sflags &= ~0x800u;
  mline_show_message(text, error, number);
  if (s && was_off && s == fd::top_window()) s->sflags |= 0x800u;
}
void sm_err_reset(const char *text) { with_cursor(text ? text : "", 0, -1); }
void sm_ferr_reset(int number, const char *text) { with_cursor(text, 0, number); }
int msg_suppress(int on) {
  mline_state &m = fd::mline();
  const int old = m.quiet;
  m.quiet = on;
  return old;
}

int msg_suppressed(void) { return fd::mline().quiet; }

void sm_quiet_err(const char *text) { with_cursor(text ? text : "", 1, -1); }
void sm_fquiet_err(int number, const char *text) { with_cursor(text, 1, number); }

int sm_mwindow(const char *text, int row, int column) {
  const char *p = text ? text : "";
  char type = 0;
  if (p[0] == '%' && p[1] == 'T' && p[2]) {
    type = p[2];
    p += 3;
    if (type == '(') {
      while (*p && *p != ')') ++p;
      if (*p) ++p;
      type = ')';
    }
  }
  int r = mline_message_window(nullptr, p, row, column, 2, type);
  fd::mline().busy = 0;
  return r;
}

}  // extern "C"
