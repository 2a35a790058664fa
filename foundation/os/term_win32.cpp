// The terminal a character display runs on, Win32: the console in raw mode
// with virtual-terminal sequences both ways (keys come as the same bytes a
// POSIX terminal sends, output uses the video strings), waiting for and
// reading key bytes, writing, the window size, and putting the console back
// when the process ends or is closed.
#include <windows.h>
#include <io.h>

#include <cstdlib>

#include "foundation/os/os.h"
#include "foundation/os/os_state.h"

namespace {
// The OS layer's state (os_state.h).
fw::os::State &os_state() { return fw::os::state(); }
}  // namespace

#ifndef ENABLE_VIRTUAL_TERMINAL_INPUT
#define ENABLE_VIRTUAL_TERMINAL_INPUT 0x0200
#endif
#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace {

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

void call_at_exit() {
  if (os_state().term.at_exit) os_state().term.at_exit();
}

BOOL WINAPI on_console_event(DWORD) {
  call_at_exit();
  return FALSE;  // the default handling ends the process
}

// For a console: whether a key is waiting; events that are no keys are read
// and dropped (a size change is noted).
bool console_key_waiting(HANDLE h) {
  INPUT_RECORD rec[16];
  DWORD n = 0;
  while (PeekConsoleInputA(h, rec, 16, &n) && n > 0) {
    for (DWORD i = 0; i < n; ++i)
      if (rec[i].EventType == KEY_EVENT && rec[i].Event.KeyEvent.bKeyDown && rec[i].Event.KeyEvent.uChar.AsciiChar)
        return true;
    for (DWORD i = 0; i < n; ++i)
      if (rec[i].EventType == WINDOW_BUFFER_SIZE_EVENT) os_state().term.resized = true;
    DWORD dropped = 0;
    ReadConsoleInputA(h, rec, n, &dropped);
  }
  return false;
}

}  // namespace

extern "C" {

void rt_term_install_handlers(void (*at_exit)(void)) {
  os_state().term.at_exit = at_exit;
  if (os_state().term.handlers) return;
  os_state().term.handlers = true;
  std::atexit(call_at_exit);
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

int rt_term_enter_raw(int in_fd, int out_fd, const char *leave) {
  if (os_state().term.raw) return 1;
  HANDLE in = handle_of(in_fd), out = handle_of(out_fd);
  DWORD in_mode, out_mode;
  if (!GetConsoleMode(in, &in_mode)) return 0;
  if (!GetConsoleMode(out, &out_mode)) out_mode = 0;
  DWORD raw_in = (in_mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT)) |
                 ENABLE_VIRTUAL_TERMINAL_INPUT | ENABLE_WINDOW_INPUT;
  if (!SetConsoleMode(in, raw_in)) return 0;
  SetConsoleMode(out, out_mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  os_state().term.in = in;
  os_state().term.out = out;
  os_state().term.in_mode = in_mode;
  os_state().term.out_mode = out_mode;
  os_state().term.raw = true;
  return 1;
}

void rt_term_leave_raw(void) {
  if (!os_state().term.raw) return;
  SetConsoleMode(os_state().term.in, os_state().term.in_mode);
  if (os_state().term.out_mode) SetConsoleMode(os_state().term.out, os_state().term.out_mode);
  os_state().term.raw = false;
}

int rt_term_is_raw(void) { return os_state().term.raw ? 1 : 0; }

int rt_term_take_resized(void) {
  bool r = os_state().term.resized;
  os_state().term.resized = false;
  return r ? 1 : 0;
}

int rt_term_wait(int in_fd, int ms) {
  HANDLE h = handle_of(in_fd);
  DWORD mode;
  ULONGLONG until = ms < 0 ? 0 : GetTickCount64() + static_cast<ULONGLONG>(ms);
  auto left = [&]() -> DWORD {
    if (ms < 0) return INFINITE;
    ULONGLONG now = GetTickCount64();
    return now >= until ? 0 : static_cast<DWORD>(until - now);
  };
  if (GetConsoleMode(h, &mode)) {
    for (;;) {
      if (console_key_waiting(h)) return 1;
      if (os_state().term.resized) return -1;  // the caller repaints, as after a signal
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
  unsigned char b;
  DWORD n = 0;
  if (ReadFile(handle_of(in_fd), &b, 1, &n, nullptr) && n == 1) return b;
  return -1;
}

long rt_term_write(int out_fd, const char *p, size_t n) {
  DWORD w = 0;
  if (!WriteFile(handle_of(out_fd), p, static_cast<DWORD>(n), &w, nullptr)) return -1;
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
  DWORD mode;
  if (GetConsoleMode(h, &mode)) FlushConsoleInputBuffer(h);
}

}
