// The Windows message loop step, keyboard translation into the presentation
// layer's input queue, the thread timer behind timed waits, running another
// program, and the message-filter hook of context help in menus.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "executive/ctrl_strings.h"
#include "executive/key_names.h"
#include "foundation/registers.h"
#include "mswin/activex/ax_container.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_mouse.h"
#include "mswin/mw_menus.h"
#include "mswin/mw_pending.h"
#include "mswin/mw_statusbar.h"
#include "mswin/services_table.h"
#include "mswin/widgets/mw_grid.h"
#include "pi/pi_field.h"
#include "pi/pi_queue.h"
#include "platform/zuvmfc32/zuvmfc32.h"

using fw::mswin::state;

namespace {

// Each step pulls messages from the thread's queue and offers them in turn to the user callback,
// the dialog callback, the accelerator tables, the MFC pre-translation and the key translation,
// any of which can consume a message before it is dispatched. Key-downs and characters that get
// through end as codes in the presentation layer's queue. The callbacks and the timer remainder
// live in state(); the timer id, hook handle, accelerators and flags live in mw_globals. mw_spawn
// runs the same step while its child lives, so handlers can run inside that call.
HWND frame() { return static_cast<HWND>(mw_globals_get()->frame); }
HWND client() { return static_cast<HWND>(mw_globals_get()->mdi_client); }

// Builds a bit mask: 2 for Shift, 4 for Control, 8 for Alt, so Ctrl+Shift gives 6. Alt comes from
// bit 29 of the message's own lParam, the others from the key state, which is negative while a key
// is down.
int modifiers_now(LPARAM lp) {
  int m = 0;
  if (GetKeyState(VK_SHIFT) < 0) m |= 2;
  if (GetKeyState(VK_CONTROL) < 0) m |= 4;
  if (lp & (1 << 29)) m |= 8;
  return m;
}

// Virtual-key translation of a key-down; true when codes were queued.
bool translate_vk(const MSG &msg) {
  const int vk = static_cast<int>(msg.wParam);
  const int mods = modifiers_now(msg.lParam);
  // Lock keys only refresh the status bar. The false answer still lets key_dispatch hand them to
  // TranslateMessage.
  if (vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL) {
    mw_statusbar_lock_key(vk);
    return false;
  }
  if (vk == VK_DELETE && mods == 0 && mw_selection_delete_applies()) {
    // The Edit menu's Delete command takes the selection out.
    SendMessageA(frame(), WM_COMMAND, 22, 0);
    return false;
  }
  int codes[3];
  const int n = mw_vk_codes(vk, mods, codes);
  // No codes means an ordinary character key: the caller's TranslateMessage turns it into a
  // WM_CHAR, which is queued when that message comes round.
  if (n == 0) return false;
  pi_queue_push_keys(codes, n);
  return true;
}

// Answers 1 to keep the key from the MDI client.
int mdi_key_filter(const MSG &msg) {
  // A nonzero answer from the hook holds back every message given to this filter, not just Tab.
  // Holding back skips only TranslateMDISysAccel; handle_one still carries the message on to the
  // later stages.
  if (core_app_hook && core_app_hook(3, 0, nullptr) != 0) return 1;
  if (msg.message != WM_KEYDOWN || msg.wParam != VK_TAB) return 0;
  if (GetKeyState(VK_CONTROL) >= 0 || (msg.lParam & (1 << 29))) return 0;
  return mw_mdi_ctrl_tab_filter(GetKeyState(VK_SHIFT) < 0);
}

// The window that takes the keyboard's way into the menu bar (Alt pressed
// and released alone, a mnemonic's system character): the frame for a
// window inside a base form. A base form is a top-level window owned by the
// frame, so the default handling would look for a menu bar on the form.
HWND menu_key_target(HWND w) {
  HWND f = frame();
  if (!f || !w) return w;
  HWND root = GetAncestor(w, GA_ROOT);
  // The window stays the target unless its root is another window owned by the frame and the frame
  // really has a menu bar.
  if (!root || root == f || GetWindow(root, GW_OWNER) != f || !GetMenu(f)) return w;
  // A longer class name is cut to 15 characters, which still cannot equal the seven of the name
  // compared below.
  char name[16] = {};
  GetClassNameA(root, name, sizeof name);
  return std::strcmp(name, "zuvform") == 0 ? f : w;
}

// Answers 1 when the message must not be dispatched.
int key_dispatch(MSG &msg) {
  const int vk = static_cast<int>(msg.wParam);
  switch (msg.message) {
    case WM_KEYDOWN:
      // Either the codes are queued here or a WM_CHAR is posted for later; doing both would enter
      // the key twice. The answer is 1 in both cases, so the key-down itself is not dispatched.
      if (!translate_vk(msg)) TranslateMessage(&msg);
      return 1;
    case WM_KEYUP:
      TranslateMessage(&msg);
      return 1;
    case WM_CHAR:
      if (wc_grid_escape_filter(&msg)) return 1;
      // A 0 in the queue leads a virtual key: a NUL character would take the
      // next key's bytes with it. No field holds a NUL; it is dropped.
      if ((msg.wParam & 0xFFFF) != 0) pi_queue_push_key(static_cast<int>(msg.wParam & 0xFFFF));
      return 1;
    case WM_SYSKEYDOWN: {
      // MapVirtualKeyA marks dead keys in the top bit of its result; the mask drops that mark and
      // leaves the character.
      const int c = static_cast<int>(MapVirtualKeyA(vk, MAPVK_VK_TO_CHAR) & 0xFFFF);
      int alt = 0;
      switch (mw_syskey_action(vk, (msg.lParam & (1 << 29)) != 0, c, mw_mnemonic_entry, &alt)) {
        case MW_SYS_QUEUE_ALT:
          pi_queue_push_key(alt);
          return 0;
        case MW_SYS_TO_WINDOWS:
          // A mnemonic of the bar: its system character opens the bar.
          msg.hwnd = menu_key_target(msg.hwnd);
          TranslateMessage(&msg);
          return 0;
        case MW_SYS_KEY_MENU:
          // Without a frame the key falls through to the common tail after the switch.
          if (!frame()) break;
          msg.hwnd = frame();
          // The message is rewritten in place, so handle_one dispatches a system command to the
          // frame instead of the keystroke. SC_KEYMENU with a blank opens the window menu.
          msg.message = WM_SYSCOMMAND;
          msg.wParam = SC_KEYMENU;
          msg.lParam = ' ';
          return 0;
        case MW_SYS_CLOSE_FRAME:
          if (frame()) msg.hwnd = frame();
          TranslateMessage(&msg);
          return 0;
        case MW_SYS_AS_KEYDOWN:
          if (!translate_vk(msg)) TranslateMessage(&msg);
          return 1;
        default:
          break;
      }
      // The result is ignored because the message is dispatched either way: the default handling
      // has to see the Alt key go down.
      translate_vk(msg);
      if (vk == VK_MENU) msg.hwnd = menu_key_target(msg.hwnd);
      return 0;
    }
    case WM_SYSKEYUP:
      // Alt released after being pressed alone opens the bar, where the
      // default handling of the key-down saw it pressed.
      if (vk == VK_MENU) msg.hwnd = menu_key_target(msg.hwnd);
      TranslateMessage(&msg);
      // The release of F10 is kept from the default handling, which would activate the menu bar.
      return vk == VK_F10 ? 1 : 0;
    default:
      return 0;
  }
}

void handle_one(bool wait) {
  mw_globals *g = mw_globals_get();
  MSG msg;
  for (;;) {
    // WM_QUIT (0) and a failure (-1) both end the step with nothing dispatched.
    if (GetMessageA(&msg, nullptr, 0, 0) <= 0) return;
    // A 0x118 message is dispatched at once and does not count as the one a waiting caller wants.
    // A caller that does not wait must return after it, since another GetMessageA could block on
    // an empty queue.
    if (msg.message != 0x118) break;
    DispatchMessageA(&msg);
    if (!wait) return;
  }
  if (state().user_cb && state().user_cb(&msg, state().user_arg)) return;
  if (state().dialog_cb && state().dialog_cb(&msg, state().dialog_arg)) return;
  if (msg.message >= WM_KEYFIRST && msg.message <= 0x108) {
    // Without a live frame, MDI client and active window, a key takes the plain Windows route and
    // puts nothing in the input queue.
    if (!IsWindow(frame()) || !IsWindow(client()) || !GetActiveWindow()) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
      return;
    }
    if (g->accelerators && !mw_accelerators_skipped_now()) {
      HWND target = frame();
      HWND active = GetActiveWindow();
      // Accelerators go to the active window instead of the frame only if it belongs to this
      // thread and lies outside the MDI client. GetParent also answers the owner of a popup, so an
      // owned popup leaves the frame as target.
      if (active && !GetParent(active) && !IsChild(client(), active) &&
          GetWindowThreadProcessId(active, nullptr) == GetCurrentThreadId())
        target = active;
      if (TranslateAcceleratorA(target, static_cast<HACCEL>(g->accelerators), &msg)) return;
    }
    if (mdi_key_filter(msg) == 0 && TranslateMDISysAccel(client(), &msg)) return;
  }
  if (sm_PiMfcPreTranslateMessage(&msg, mw_services_table)) return;
  // key_dispatch may have changed the window or the contents of msg; the dispatch uses the changed
  // message.
  if (key_dispatch(msg) == 0) DispatchMessageA(&msg);
  if (g->flags & MW_F_ENDING) std::exit(0);
}

VOID CALLBACK timer_expired(HWND, UINT, UINT_PTR id, DWORD) {
  mw_globals *g = mw_globals_get();
  // A long wait runs as a chain of shorter periods, with the rest kept in timer_remainder. A next
  // period of 0 ends the wait, and the cleared id lets mw_timer_start accept a new one.
  const int next = mw_timer_next_period(&state().timer_remainder);
  if (next == 0) {
    KillTimer(nullptr, id);
    g->timer->id = 0;
    return;
  }
  // With a null window and the id of a running timer, SetTimer replaces that timer, so the periods
  // never overlap.
  g->timer->id = SetTimer(nullptr, id, static_cast<UINT>(next), timer_expired);
}

LRESULT CALLBACK msg_filter(int code, WPARAM wp, LPARAM lp) {
  if (code < 0) return CallNextHookEx(static_cast<HHOOK>(mw_globals_get()->msg_filter_hook), code, wp, lp);
  const MSG *msg = reinterpret_cast<const MSG *>(lp);
  if (wc_grid_escape_filter(msg)) return 1;
  if (code != MSGF_MENU && code != 4196) return 0;
  mw_globals *g = mw_globals_get();
  const bool menu = code == MSGF_MENU;
  // F1 in a menu is reported to the frame whether or not there is a help file. It is posted, so
  // the menu's own loop is not held up.
  if (menu && msg->message == WM_KEYDOWN && msg->wParam == VK_F1) {
    PostMessageA(frame(), 0x464, static_cast<WPARAM>(code), 0);
  }
  if (!g->help_file) return 0;
  // Hits on the menu bar (HTMENU) are left out, so menus still open with the mouse in help mode.
  const bool left = msg->message == WM_LBUTTONDOWN || msg->message == WM_LBUTTONDBLCLK ||
                    ((msg->message == WM_NCLBUTTONDOWN || msg->message == WM_NCLBUTTONDBLCLK) && msg->wParam != HTMENU);
  const bool release = msg->message == WM_LBUTTONUP || (msg->message == WM_NCLBUTTONUP && msg->wParam != HTMENU);
  // In help mode the press is swallowed, and the release posts 0x466 to the window it was meant
  // for.
  if ((g->flags & MW_F_HELP_MODE) && !menu) {
    if (left) return 1;
    if (release) PostMessageA(msg->hwnd, 0x466, 0, 0);
  }
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1 && GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_CONTROL) >= 0)
    return 1;
  return 0;
}

// The program to start: the first word of the command resolved through the
// search path, so that an unquoted path with blanks never starts a shorter
// program. A prefix ending in a program extension that names a file wins.
std::string application_of(const std::string &command, std::string *rest) {
  std::string word;
  size_t end;
  if (!command.empty() && command[0] == '"') {
    end = command.find('"', 1);
    // A missing closing quote makes the whole remainder the program name and leaves no arguments.
    word = command.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    end = end == std::string::npos ? command.size() : end + 1;
  } else {
    end = command.find_first_of(" \t");
    if (end == std::string::npos) end = command.size();
    word = command.substr(0, end);
    // Tries ever longer prefixes, and the last match wins. For C:\My Tools\run.exe /q the first
    // word is C:\My; the prefix ending at the next blank is an existing .exe, so it becomes the
    // word and " /q" the rest.
    for (size_t at = command.find_first_of(" \t", end + 1);; at = command.find_first_of(" \t", at + 1)) {
      const size_t stop = at == std::string::npos ? command.size() : at;
      const std::string prefix = command.substr(0, stop);
      const std::string ext = prefix.size() > 4 ? prefix.substr(prefix.size() - 4) : "";
      if (stop > end && (_stricmp(ext.c_str(), ".exe") == 0 || _stricmp(ext.c_str(), ".com") == 0) &&
          GetFileAttributesA(prefix.c_str()) != INVALID_FILE_ATTRIBUTES) {
        word = prefix;
        end = stop;
      }
      if (at == std::string::npos) break;
    }
  }
  *rest = command.substr(end);
  char found[MAX_PATH];
  DWORD n = SearchPathA(nullptr, word.c_str(), ".exe", MAX_PATH, found, nullptr);
  // When the buffer is too small SearchPathA answers the size it needs, so a result of MAX_PATH or
  // more counts as not found, like 0.
  return n > 0 && n < MAX_PATH ? std::string(found) : std::string();
}

}  // namespace

extern "C" {

void mw_end_mouse_press(void) {
  mw_globals *g = mw_globals_get();
  // GetAsyncKeyState reads the button as it is now, not as of the last message, so a release that
  // this thread got no message for is noticed too.
  if (GetAsyncKeyState(VK_LBUTTON) < 0 || !(g->flags & MW_F_MOUSE_PENDING)) return;
  // Cleared before the call, so a nested call cannot release the same press twice.
  g->flags &= ~MW_F_MOUSE_PENDING;
  mw_mouse_release_current_form();
}

// With wait set, blocks until one message has been handled, then empties the queue; otherwise only
// empties it. Answers 1 if handle_one ran at all.
int mw_event_step(int wait) {
  mw_globals *g = mw_globals_get();
  mw_output_flush();
  int result = 0;
  MSG peek;
  if (wait) {
    if (g->intro_window) DestroyWindow(static_cast<HWND>(g->intro_window));
    // Idle work is done only when the queue is empty, just before blocking. PM_NOREMOVE leaves a
    // message in place for handle_one.
    if (!PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
      mw_end_mouse_press();
      sm_PiMfcToolBarProcessOnIdle(mw_services_table);
    }
    handle_one(true);
    result = 1;
  }
  while (PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
    handle_one(false);
    result = 1;
  }
  return result;
}

void sm_mw_install_msg_callback(int (*fn)(void *, void *), void *arg) {
  state().user_cb = fn;
  state().user_arg = fn ? arg : nullptr;
}

void mw_set_dialog_msg_callback(int (*fn)(void *, void *), void *arg) {
  state().dialog_cb = fn;
  state().dialog_arg = arg;
}

void mw_clear_dialog_msg_callback(void *widget) {
  if (!state().dialog_cb) return;
  // An ActiveX widget keeps the callback; the control that has the focus
  // gives up its child windows before its filter goes.
  auto *r = static_cast<pi_field_rec *>(widget);
  if (r && r->widget_kind == PI_WK_ACTIVEX) return;
  if (state().dialog_cb == mw_activex_key_filter) ax_focus_deactivate();
  state().dialog_cb = nullptr;
  state().dialog_arg = nullptr;
}

int mw_timer_start(int ticks) {
  mw_globals *g = mw_globals_get();
  // A negative count answers -2, and 0 cancels a running timer. A second start while one runs
  // answers -7, as does a failed SetTimer.
  if (ticks < 0) return -2;
  if (ticks == 0) {
    if (g->timer->id) KillTimer(nullptr, g->timer->id);
    g->timer->id = 0;
    return 0;
  }
  if (g->timer->id) return -7;
  long long remainder = 0;
  // Widened before multiplying: 30,000,000 ticks give 3,000,000,000, which does not fit an int.
  const int period = mw_timer_first_period(static_cast<long long>(ticks) * 100, &remainder);
  const UINT_PTR id = SetTimer(nullptr, 0, static_cast<UINT>(period), timer_expired);
  if (!id) return -7;
  g->timer->id = id;
  // Storing this after SetTimer is in time, because timer_expired runs only when a later message
  // is dispatched.
  state().timer_remainder = remainder;
  return 0;
}

int mw_spawn(const char *command, int hidden) {
  if (!command) return -1;
  // The window the user is working in is disabled while the child runs, since messages are still
  // handled meanwhile. If the foreground belongs to another thread, the frame's last active popup
  // is taken.
  HWND blocked = GetForegroundWindow();
  if (!blocked || GetWindowThreadProcessId(blocked, nullptr) != GetCurrentThreadId())
    blocked = frame() ? GetLastActivePopup(frame()) : nullptr;
  // Only a window that was enabled is remembered, so one that was already disabled is not enabled
  // at the end.
  if (blocked && IsWindowEnabled(blocked)) EnableWindow(blocked, FALSE);
  else blocked = nullptr;

  int answer = -1;
  std::string rest;
  const std::string app = application_of(command, &rest);
  if (!app.empty()) {
    // The rest keeps its leading blank, so the pieces join directly. A path with blanks is quoted
    // so that the child parses it as one argument.
    std::string line = app.find(' ') != std::string::npos ? "\"" + app + "\"" + rest : app + rest;
    STARTUPINFOA si;
    GetStartupInfoA(&si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.hStdInput = si.hStdOutput = si.hStdError = INVALID_HANDLE_VALUE;
    si.wShowWindow = hidden ? SW_HIDE : SW_SHOWNORMAL;
    PROCESS_INFORMATION pi{};
    if (CreateProcessA(app.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      CloseHandle(pi.hThread);
      // Messages are handled between waits of at most a second, so windows keep repainting while
      // the child runs.
      do {
        mw_event_step(0);
      } while (WaitForSingleObject(pi.hProcess, 1000) == WAIT_TIMEOUT);
      DWORD code = 0;
      GetExitCodeProcess(pi.hProcess, &code);
      CloseHandle(pi.hProcess);
      answer = static_cast<int>(code);
    }
  }
  if (blocked) {
    // Enabled first, because a disabled window cannot take the activation.
    EnableWindow(blocked, TRUE);
    SetForegroundWindow(blocked);
  }
  mw_end_mouse_press();
  return answer;
}

int mw_msg_filter_install(int on) {
  mw_globals *g = mw_globals_get();
  // Repeated calls with the same value change nothing. After a failed install the handle stays
  // null, so the next call tries again.
  if (on && !g->msg_filter_hook)
    g->msg_filter_hook = SetWindowsHookExA(WH_MSGFILTER, msg_filter, nullptr, GetCurrentThreadId());
  else if (!on && g->msg_filter_hook) {
    UnhookWindowsHookEx(static_cast<HHOOK>(g->msg_filter_hook));
    g->msg_filter_hook = nullptr;
  }
  return 0;
}

// An answer of 1 tells handle_one that the message is finished; 0 lets it run on through the
// accelerators and the key translation. With a dialog the message is always finished here.
int mw_activex_key_filter(void *data, void *dialog) {
  MSG *msg = static_cast<MSG *>(data);
  if (dialog) {
    if (!IsDialogMessageA(static_cast<HWND>(dialog), msg)) {
      TranslateMessage(msg);
      DispatchMessageA(msg);
    }
    return 1;
  }
  const bool key = msg->message >= WM_KEYFIRST && msg->message <= 0x108;
  if (key) {
    const int vk = static_cast<int>(msg->wParam);
    const bool alt = (msg->lParam & (1 << 29)) != 0;
    if (alt || vk == VK_ESCAPE || vk == VK_MENU) return 0;
    // A function key bound to a control string stays the engine's.
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    // Character messages are left out because their wParam is a character: 'p' is 0x70, the same
    // value as VK_F1.
    if (vk >= VK_F1 && vk <= VK_F24 && !ctrl && msg->message != WM_CHAR && msg->message != WM_SYSCHAR) {
      const bool shift = GetKeyState(VK_SHIFT) < 0;
      // Shift+F3 gives "SPF3", F3 alone "PF3".
      const std::string name = (shift ? "SPF" : "PF") + std::to_string(vk - VK_F1 + 1);
      const int code = sm_key_integer(name.c_str());
      if (code > 0 && (sm_getjctrl(code, 0) || sm_getjctrl(code, 1))) return 0;
    }
  }
  if (msg->message == WM_SYSCOMMAND) {
    // Windows uses the low four bits of a system command internally, so they are masked before
    // comparing.
    const WPARAM cmd = msg->wParam & 0xFFF0;
    if (cmd != SC_VSCROLL && cmd != SC_HSCROLL && cmd != SC_MOUSEMENU && cmd != SC_KEYMENU && cmd != SC_HOTKEY &&
        cmd != SC_CONTEXTHELP)
      return 0;
  }
  sm_PiMfcPreTranslateMessage(msg, mw_services_table);
  if (ax_translate_accel(msg) == S_OK) return 1;
  TranslateMessage(msg);
  const LRESULT handled = DispatchMessageA(msg);
  // A nonzero result from the window for a key other than WM_CHAR, or for a system command,
  // answers 0, so handle_one carries on with the message.
  if ((key || msg->message == WM_SYSCOMMAND) && msg->message != WM_CHAR && handled) return 0;
  return 1;
}

}  // extern "C"
