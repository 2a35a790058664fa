// Key acquisition and the screen manager's flush, in their interim form.
#include "executive/key_input.h"

#include <vector>

#include "display/display.h"
#include "pi/pi.h"

namespace {

struct KeyState {
  std::vector<int> pushed;          // keys pushed back, last read first
  int abort_flag = ABT_OFF;
  unsigned char routing[325] = {};  // per logical key
  int translation[325] = {};        // 0: the key itself
};
KeyState g_keys;

}  // namespace

extern "C" {

// PENDING: the executive's key reader (key-file translation, timers, the
// mouse, playback and recording); until it lands a key is a byte from the
// terminal hook.
int sm_getkey(void) {
  if (!g_keys.pushed.empty()) {
    int k = g_keys.pushed.back();
    g_keys.pushed.pop_back();
    return k;
  }
  return pi_io_call(PI_IO_GETKEY, 0, nullptr);
}

int sm_ungetkey(int key) {
  g_keys.pushed.push_back(key);
  return key;
}

int sm_keyhit(int tenths) {
  if (!g_keys.pushed.empty()) return 1;
  return pi_io_call(PI_IO_WAIT, tenths, &tenths);
}

int sm_isabort(int value) {
  int old = g_keys.abort_flag;
  if (value != ABT_NOCHANGE) g_keys.abort_flag = value;
  return old;
}

void key_flush_typeahead(void) {
  g_keys.pushed.clear();
  pi_io_call(PI_IO_FLUSH_INPUT, 0, nullptr);
}

// PENDING: the executive's key option tables (routing and translation read
// by the input loop); until then the values are only kept.
int sm_keyoption(int key, int option, int value) {
  if (key < 0 || key > 324) return -1;
  if (option == 0) {
    int old = g_keys.routing[key];
    g_keys.routing[key] = static_cast<unsigned char>(value);
    return old;
  }
  if (option == 2) {
    int old = g_keys.translation[key] ? g_keys.translation[key] : key;
    g_keys.translation[key] = value;
    return old;
  }
  return -1;
}

// PENDING: the executive's input loop (fields, navigation, control strings);
// until it lands the loop ends with the first key read.
int sm_input(int mode) { return sm_getkey(); }

// PENDING: the executive's flush (output filter hook, GUI flush request);
// the character display is brought up to date.
void sm_flush(void) {
  disp_update();
  if (pi_notify_hook) pi_notify_hook(513, 0, nullptr);
}

void sm_m_flush(void) { disp_update_status(); }

// PENDING: the executive's screen reader and window stack (sm_r_window,
// sm_close_screen); until they land no window can be opened.
int sm_r_window(const char *name, int row, int column) { return -2; }
int sm_close_screen(void) { return -1; }

}
