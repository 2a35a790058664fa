// Key acquisition: sources, the unget stack, the key wait and immediate keys.
#include "executive/executive_state.h"
#include "executive/keys.h"

#include <vector>

#include "display/display.h"
#include "display/menus.h"
#include "executive/exe_internal.h"
#include "executive/executive.h"
#include "executive/key_input.h"
#include "executive/key_state.h"
#include "executive/mouse.h"
#include "executive/screen_data.h"
#include "executive/screen_open.h"
#include "executive/input_loop.h"
#include "executive/viewport_follow.h"
#include "executive/window_stack.h"
#include "foundation/hooks/events.h"
#include "foundation/hooks/presentation.h"
#include "foundation/keys_video.h"
#include "foundation/os/os.h"
#include "script/registry.h"

exe_record_hook_fn exe_record_hook = nullptr;
exe_output_filter_fn exe_output_filter = nullptr;

namespace fw::exe {

namespace {
constexpr int kSequenceTimeoutString = 73;  // video string: first byte, tenths of a second
}

KeyState &keys() {
  return fw::exe::state().keys;
}

void reset_keys() {
  KeyState &k = keys();
  timers_free();
  k = KeyState{};
  key_tables_init();
}

void set_key_tables(key_xlate_table *list) { keys().tables = list; }
void set_key_timeout(int tenths) { keys().seq_timeout = tenths; }

void key_table_append(key_xlate_table *table) { keys().appended = table; }
key_xlate_table *key_table_appended() { return keys().appended; }

key_xlate_table *key_tables_in_use() {
  KeyState &k = keys();
  return k.tables ? k.tables : key_tables();
}

int key_timeout_in_use() {
  KeyState &k = keys();
  if (k.seq_timeout >= 0) return k.seq_timeout;
  const char *v = video_string(kSequenceTimeoutString);
  return v ? static_cast<unsigned char>(v[0]) : 0;
}

namespace {

enum { SRC_NONE = 0, SRC_ABORT = 2, SRC_UNGET = 3, SRC_ASYNC = 5, SRC_KEYBOARD = 6 };

int call_hook(int kind, int arg) {
  reg_func_entry *row = reg_hook(kind);
  return row ? reg_invoke(kind, row, arg, nullptr) : 0;
}

bool have_hook(int kind) { return reg_hook(kind) != nullptr; }

bool filtering_active() {
  return keys().filter_on && (have_hook(PLAY_FUNC) || have_hook(RECORD_FUNC) || have_hook(AVAIL_FUNC));
}

void push(int key) { keys().unget.push_back(key); }

int pop() {
  KeyState &k = keys();
  int key = k.unget.back();
  k.unget.pop_back();
  return key;
}

// The next source that has a key, asking the sources from `level` on and
// waiting up to `time` tenths (-1: for ever) for the keyboard.
int next_source(int level, int time) {
  KeyState &k = keys();
  if (level <= 1 && k.abort_flag == ABT_ON) return SRC_ABORT;
  if (level <= 3 && !k.unget.empty()) return SRC_UNGET;
  if (level <= 5) {
    if (k.async_key) return SRC_ASYNC;
    if (filtering_active() && have_hook(PLAY_FUNC)) {
      int avail = have_hook(AVAIL_FUNC) ? call_hook(AVAIL_FUNC, time) : 1;
      if (avail == 0) return SRC_NONE;
      if (avail == 1) {
        if (int key = call_hook(PLAY_FUNC, 0)) {
          k.async_key = key;
          return SRC_ASYNC;
        }
      }
    }
  }
  if (k.replay >= 0 || time < 0) return SRC_KEYBOARD;
  if (k.mouse_wait) {
    int r = k.mouse_wait(time);
    if (r == 0) return SRC_NONE;
    if (r == 1) return SRC_KEYBOARD;
  }
  return pi_io_call(PI_IO_WAIT_INPUT, time, nullptr) > 0 ? SRC_KEYBOARD : SRC_NONE;
}

// A key from the keyboard: a replayed byte, else a pending mouse key, else
// the driver's key; negative when the driver has none and can give none
// (end of input). A 0 is a byte like any other: the window driver's
// virtual keys begin with it.
int keyboard_key(bool loop_reader) {
  KeyState &k = keys();
  if (k.replay >= 0 && k.replay < k.pending_count) return k.pending[k.replay++];
  k.replay = -1;
  if (exe_mouse_hook) {
    int mouse_key = exe_mouse_hook(MS_READ_KEY, nullptr);
    if (mouse_key > 0) return mouse_key;
  }
  int key = pi_io_call(loop_reader ? PI_IO_GETKEY_RAW : PI_IO_GETKEY, 0, nullptr);
  return key;
}

// Function-key classes: SFT n is PF n with 4 more in its low byte.
constexpr int kSoftKeyClass = 0x6005, kSoftKeyToPf = 4;
bool is_soft_key(int key) { return key >= 0x4000 && key < 0x8000 && (key & 0xE0FF) == kSoftKeyClass; }

// Whether the menu bar may take keys now: no suppression, and no shown
// dialog unless the bar shown is that dialog's own.
bool menu_keys_allowed() {
  if (keys().menu_suppression) return false;
  scr_record *s = exe_current_screen();
  return !(s && (s->sflags & SF_DIALOG));
}

// Accelerators and Alt letters: as above, except that a shown dialog takes
// them while the bar shown is its own screen bar.
bool menu_accelerators_allowed() {
  if (keys().menu_suppression) return false;
  scr_record *s = exe_current_screen();
  return !(s && (s->sflags & SF_DIALOG)) || menu_bar_is_screens(s);
}

// Menu bar, popup menus and soft keys: without a menu system (or a menu bar)
// MNBR and POPUP_MENU go nowhere.
void menu_keys(int &key) {
  const bool menu_idle = menu_driver_mode() == -1;
  if (key == KEY_MNBR && (key_routing(key) & KEY_EXECUTE)) {
    if (keys().menu_suppression || !mn_display_driver_installed() || !menu_bar_window()) {
      key = 0;
      return;
    }
    if (menu_idle && menu_keys_allowed()) key = *static_cast<int *>(menu_display_slot(MDOP_RUN_BAR, 0, nullptr));
    return;
  }
  if (key == KEY_POPUP_MENU) {
    menu_popup_pending_clear();
    if (!keys().menu_suppression && mn_display_driver_installed() && menu_idle && menu_keys_allowed()) {
      key = *static_cast<int *>(menu_display_slot(MDOP_RUN_POPUP, 0, nullptr));
      // The cursor goes back to the field the popup was asked for over.
      disp_popup_return();
    } else if (!keys().menu_suppression && menu_manager_slot && pi_notify_hook) {
      pi_notify_hook(PI_N_MENU_POPUP, 0, nullptr);
      key = 0;
    } else {
      key = 0;
    }
    return;
  }
  if (key == KEY_SFTS && (key_routing(key) & KEY_EXECUTE) && menu_manager_slot) menu_sfts_key(key);
  if ((key == KEY_SFTS && (key_routing(key) & KEY_EXECUTE)) || is_soft_key(key)) {
    // The soft keys' label set switches; a soft key stands for the PF key
    // its label names.
    key = softkey_switch(key);
    if (key) key -= kSoftKeyToPf;
  }
}

void immediate_key(int &key) {
  KeyState &k = keys();
  const int routing = key_routing(key);
  if (key == KEY_ABORT) {
    if (k.abort_flag == ABT_DISABLE) {
      key = 0;
      return;
    }
    k.abort_flag = ABT_ON;
    return;
  }
  if (!(routing & KEY_EXECUTE)) return;
  bool immediate = true;
  switch (key) {
    case KEY_SFTS: break;
    case KEY_INS: key_toggle_insert(); break;
    case KEY_ADDM: key_toggle_add_mode(); break;
    case KEY_LP: inp_local_print(); break;
    case KEY_REFR: sm_rescreen(); break;
    case KEY_DBUG:
      if (exe_event_hook) exe_event_hook(-3, static_cast<int>(k.unget.size()), nullptr, 0);
      break;
    default: immediate = false;
  }
  if (immediate && !(routing & KEY_RETURN)) key = 0;
}

// Processes one source; true when a key was pushed on the unget stack.
bool process_source(int source, bool loop_reader) {
  KeyState &k = keys();
  int key = 0;
  bool from_stack = false;
  switch (source) {
    case SRC_ABORT: push(KEY_ABORT); return true;
    case SRC_UNGET: return true;  // the key waits on the stack
    case SRC_ASYNC: key = k.async_key; k.async_key = 0; break;
    case SRC_KEYBOARD: {
      int raw = keyboard_key(loop_reader);
      if (raw < 0) {
        // Under an unlimited wait a driver at the end of its input can give
        // none ever again: end the executive instead of waiting for ever.
        if (k.waiting_forever && k.replay < 0) {
          push(KEY_LEAVE);
          return true;
        }
        return false;
      }
      SeqResult r = seq_feed(raw);
      if (r == SEQ_NEED_MORE) return false;
      if (r == SEQ_READY_LONGER) {
        const int timeout = key_timeout_in_use();
        if (timeout > 0 && k.replay < 0 && !timed_keyboard_wait(timeout)) {
          seq_end();
        } else {
          pop();  // the candidate: matching goes on with the next byte
          return false;
        }
      }
      key = pop();
      break;
    }
    default: return false;
  }
  (void)from_stack;
  // Keys played back and typed pass the mouse support, which reads the mouse
  // state for MOUS and MDBL, decides double clicks and ends help mode; its 0
  // drops the key.
  if (exe_mouse_hook) {
    exe_mouse_hook(MS_CB_FILTER, &key);
    if (key == 0) return false;
    // A new press of button 2 on a character display asks for the popup menu.
    if (key == KEY_MOUS && !pi_notify_hook && (key_routing(key) & KEY_EXECUTE)) {
      ms_inquiry m{};
      sm_ms_state(&m);
      if (m.pressed[1]) {
        menu_popup_at(m.row, m.col, m.screen, m.element ? m.element->field : nullptr);
        push(KEY_POPUP_MENU);
      }
    }
  }
  // Alt letters on the menu bar and keys bound to menu items (JCTL).
  if (!pi_notify_hook && menu_accelerators_allowed() && key) key = menu_key_hook(key);
  menu_keys(key);
  if (key == 0) return false;
  if (exe_event_hook) exe_event_hook(EXE_EV_KEY, 0, nullptr, key);
  if (have_hook(KEYCHG_FUNC)) key = call_hook(KEYCHG_FUNC, key);
  if (key == 0) return false;
  if (filtering_active() && have_hook(RECORD_FUNC)) call_hook(RECORD_FUNC, key);
  immediate_key(key);
  if (key == 0) return false;
  push(key);
  return true;
}

}  // namespace

// The current screen's view follows its cursor; in character mode the
// display is then brought up to date (pending clears, rows, cursor, bell,
// output flushed) before each slice of a timed wait.
static void refresh_before_wait() {
  exe_viewport_update(exe_current_screen());
  if (pi_notify_hook) return;
  menu_display_flush();
  disp_update();
  if (exe_mouse_hook) exe_mouse_hook(MS_SHOW, nullptr);  // the mouse cursor drawn again
}

// Waits for the keyboard alone up to `tenths`; true when input is ready.
bool timed_keyboard_wait(int tenths) {
  return pi_io_call(PI_IO_WAIT_INPUT, tenths, nullptr) > 0;
}

// Waits for a key: repeats asking and processing sources until a key is on
// the unget stack (true) or the time ran out (false). `time` -1: for ever.
bool wait_for_key(int time, bool loop_reader) {
  KeyState &k = keys();
  for (;;) {
    int source = next_source(1, 0);
    if (source == SRC_NONE && time != 0) {
      // A timed wait: timers and the asynchronous function run in slices.
      timers_arm();
      int remaining = time;
      for (;;) {
        refresh_before_wait();
        periodic_run();
        int slice = timers_slice(remaining);
        k.waiting_forever = slice < 0;
        source = next_source(1, slice);
        k.waiting_forever = false;
        if (source != SRC_NONE) {
          timers_after_slice(slice, true);
          break;
        }
        if (timers_after_slice(slice, false)) return true;
        if (remaining > 0) {
          remaining -= slice;
          if (remaining <= 0) return false;
        }
      }
    }
    if (source == SRC_NONE) return false;
    k.waiting_forever = time < 0;
    bool pushed = process_source(source, loop_reader);
    k.waiting_forever = false;
    if (pushed) return true;
  }
}

}  // namespace fw::exe

using namespace fw::exe;

extern "C" {

}  // extern "C"

namespace {

// Keys that the presentation driver's busy cursor does not follow.
bool cursor_key(int key) {
  switch (key) {
    case KEY_BKSP: case KEY_DELE: case KEY_LARR: case KEY_RARR: case KEY_DARR: case KEY_UARR:
    case KEY_INSL: case KEY_DELL: return true;
    default: return false;
  }
}

// MOUS_CONTINUE finishes a click after entry processing: it stands only while
// the screen and element under the mouse are still the current ones.
int continued_click(int key) {
  if (key != KEY_MOUS_CONTINUE) return key;
  ms_inquiry m{};
  sm_ms_state(&m);
  scr_record *s = exe_current_screen();
  return s && m.screen == s && m.element && m.element == s->cur_elem ? KEY_MOUS : 0;
}

int read_key(bool loop_reader) {
  KeyState &k = keys();
  // The status line shows what has priority now (the status text of the
  // field the cursor entered) before the wait; a wait indicator gives way
  // while the key is awaited.
  const int waiting = mline_wait_suspend();
  if (!pi_notify_hook && !waiting) mline_update_status();
  int key = 0;
  while (!key) {
    while (!wait_for_key(-1, loop_reader) || k.unget.empty()) {
    }
    key = continued_click(pop());
    // The popup menu asked for (by the pointer or sm_popup_at_cur) runs when
    // its key comes off the stack; the key it chose is the one read.
    if (key == KEY_POPUP_MENU) menu_keys(key);
  }
  if (exe_event_hook) exe_event_hook(EXE_EV_KEY, 1, nullptr, static_cast<int>(k.unget.size()));
  if (waiting) {
    mline_wait_restore(waiting);
    if (!pi_notify_hook) sm_m_flush();
  }
  // The input character table the application installed (sm_xlate_table).
  const unsigned char *table = rt_xlate_current(1);
  if (key >= 0 && key < 256 && table) key = table[key];
  if (pi_notify_hook && key > 255 && !cursor_key(key)) sm_delay_cursor(2);
  return key;
}

}  // namespace

extern "C" {

int sm_getkey(void) { return read_key(false); }

int key_read_for_loop(void) { return read_key(true); }

int key_unget_take(int *out, int max) {
  KeyState &k = keys();
  int n = 0;
  while (!k.unget.empty() && n < max) out[n++] = pop();
  k.unget.clear();
  return n;
}

int sm_ungetkey(int key) {
  try {
    keys().unget.push_back(key);
  } catch (...) {
    return -1;
  }
  return key;
}

int sm_keyhit(int tenths) {
  if (!keys().unget.empty()) return 1;
  return wait_for_key(tenths, false) ? 1 : 0;
}

int sm_isabort(int value) {
  KeyState &k = keys();
  int old = k.abort_flag;
  if (value != ABT_NOCHANGE) k.abort_flag = value;
  return old;
}

int sm_keyfilter(int on) {
  KeyState &k = keys();
  int old = k.filter_on ? 1 : 0;
  if (on >= 0) k.filter_on = on != 0;
  return old;
}

void key_input_reset(void) {
  KeyState &k = keys();
  k.unget.clear();
  seq_end();
  k.pending_count = 0;
  k.replay = -1;
  k.async_key = 0;
  if (exe_mouse_hook) exe_mouse_hook(MS_RESET, nullptr);
  pi_io_call(PI_IO_CLEAR_INPUT, 0, nullptr);
}

int key_toggle_insert(void) {
  KeyState &k = keys();
  k.insert_mode = !k.insert_mode;
  if (reg_func_entry *row = reg_hook(INSCRSR_FUNC)) reg_invoke(INSCRSR_FUNC, row, k.insert_mode, nullptr);
  return k.insert_mode;
}

int key_toggle_add_mode(void) {
  KeyState &k = keys();
  k.add_mode = !k.add_mode;
  return k.add_mode;
}

int key_insert_mode(void) { return keys().insert_mode; }
int key_set_insert_mode(int on) {
  KeyState &k = keys();
  const int before = k.insert_mode;
  k.insert_mode = on != 0;
  return before;
}
int key_add_mode(void) { return keys().add_mode; }

}  // extern "C"
