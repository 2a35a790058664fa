// The terminal a character display runs on, Win32: the console in raw mode
// (foundation/os/console_win32.h turns the display's escape sequences into
// console calls and key events into the bytes a terminal sends), or pipes
// and files as they are; waiting for and reading key bytes, writing, the
// window size, and putting the console back when the process ends or is
// closed.
#include <windows.h>
#include <io.h>

#include <cstdlib>

#include "foundation/os/console_win32.h"
#include "foundation/os/os.h"
#include "foundation/os/os_state.h"

namespace {

// The console's part of the OS layer's state (os_state.h).
fw::os::TermState &term() { return fw::os::state().term; }

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

bool is_console(HANDLE h) {
  DWORD mode;
  return GetConsoleMode(h, &mode) != 0;
}

void call_at_exit() {
  if (term().at_exit) term().at_exit();
}

BOOL WINAPI on_console_event(DWORD) {
  call_at_exit();
  return FALSE;  // the default handling ends the process
}

}  // namespace

extern "C" {

void rt_term_install_handlers(void (*at_exit)(void)) {
  term().at_exit = at_exit;
  if (term().handlers) return;
  term().handlers = true;
  std::atexit(call_at_exit);
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

int rt_term_enter_raw(int in_fd, int out_fd, const char *leave) {
  if (term().raw) return 1;
  HANDLE in = handle_of(in_fd);
  DWORD in_mode;
  if (!GetConsoleMode(in, &in_mode)) return 0;
  // Key events as they are (console_win32 turns them into bytes), no line
  // editing, echo or Ctrl+C handling by the console.
  DWORD raw_in = (in_mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT |
                                                0x0200 /* virtual-terminal input */)) |
                 ENABLE_WINDOW_INPUT;
  if (!SetConsoleMode(in, raw_in)) return 0;
  term().in = in;
  term().in_mode = in_mode;
  term().raw = true;
  return 1;
}

void rt_term_leave_raw(void) {
  if (!term().raw) return;
  SetConsoleMode(term().in, term().in_mode);
  term().raw = false;
}

int rt_term_is_raw(void) { return term().raw ? 1 : 0; }

int rt_term_take_resized(void) { return fw::os::console::take_resized() ? 1 : 0; }

int rt_term_wait(int in_fd, int ms) {
  HANDLE h = handle_of(in_fd);
  ULONGLONG until = ms < 0 ? 0 : GetTickCount64() + static_cast<ULONGLONG>(ms);
  auto left = [&]() -> DWORD {
    if (ms < 0) return INFINITE;
    ULONGLONG now = GetTickCount64();
    return now >= until ? 0 : static_cast<DWORD>(until - now);
  };
  if (is_console(h)) {
    for (;;) {
      if (fw::os::console::key_waiting(h)) return 1;
      if (rt_term_take_resized()) return -1;  // the caller repaints, as after a signal
      DWORD wait = left();
      if (ms >= 0 && wait == 0) return 0;
      if (WaitForSingleObject(h, wait) != WAIT_OBJECT_0 && ms >= 0) return 0;
    }
  }
  if (GetFileType(h) == FILE_TYPE_PIPE) {
    for (;;) {
      DWORD avail = 0;
      if (!PeekNamedPipe(h, nullptr, 0, nullptr, &avail, nullptr)) return 1;  // closed: the read sees the end
      if (avail > 0) return 1;
      DWORD wait = left();
      if (ms >= 0 && wait == 0) return 0;
      Sleep(wait < 10 ? wait : 10);
    }
  }
  return 1;  // a file is always ready
}

int rt_term_read(int in_fd) {
  HANDLE h = handle_of(in_fd);
  if (is_console(h)) return fw::os::console::read_byte(h);
  unsigned char b;
  DWORD n = 0;
  if (ReadFile(h, &b, 1, &n, nullptr) && n == 1) return b;
  return -1;
}

long rt_term_write(int out_fd, const char *p, size_t n) {
  HANDLE h = handle_of(out_fd);
  if (is_console(h)) return fw::os::console::write(h, p, n);
  DWORD w = 0;
  if (!WriteFile(h, p, static_cast<DWORD>(n), &w, nullptr)) return -1;
  return static_cast<long>(w);
}

int rt_term_size(int out_fd, int *rows, int *cols) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(handle_of(out_fd), &info)) return -1;
  int r = info.srWindow.Bottom - info.srWindow.Top + 1, c = info.srWindow.Right - info.srWindow.Left + 1;
  if (r <= 0 || c <= 0) return -1;
  *rows = r;
  *cols = c;
  return 0;
}

void rt_term_flush_input(int in_fd) {
  HANDLE h = handle_of(in_fd);
  if (is_console(h)) fw::os::console::flush_input(h);
}

}
