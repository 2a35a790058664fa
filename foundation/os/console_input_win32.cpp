// Key input from the Windows console: each key press becomes the bytes a
// terminal of the xterm family sends for it, so one key file serves both.
// Keys that carry a character give it (a console that sends escape
// sequences itself gives them this way too); the others are looked up by
// their virtual-key code.
#include <windows.h>

#include <string>

#include "foundation/os/console_win32.h"
#include "foundation/os/os_state.h"

namespace fw::os::console {

namespace {

// The console input's part of the OS layer's state (os_state.h).
ConsoleInput &keys() { return fw::os::state().term.input; }

struct KeyBytes {
  WORD key;
  const char *bytes;
};

// The sequences of an xterm for the keys without a character.
constexpr KeyBytes kKeys[] = {
    {VK_ESCAPE, "\x1b"},       {VK_UP, "\x1b[A"},        {VK_DOWN, "\x1b[B"},      {VK_RIGHT, "\x1b[C"},
    {VK_LEFT, "\x1b[D"},       {VK_HOME, "\x1b[H"},      {VK_END, "\x1b[F"},       {VK_INSERT, "\x1b[2~"},
    {VK_DELETE, "\x1b[3~"},    {VK_PRIOR, "\x1b[5~"},    {VK_NEXT, "\x1b[6~"},     {VK_F1, "\x1bOP"},
    {VK_F2, "\x1bOQ"},         {VK_F3, "\x1bOR"},        {VK_F4, "\x1bOS"},        {VK_F5, "\x1b[15~"},
    {VK_F6, "\x1b[17~"},       {VK_F7, "\x1b[18~"},      {VK_F8, "\x1b[19~"},      {VK_F9, "\x1b[20~"},
    {VK_F10, "\x1b[21~"},      {VK_F11, "\x1b[23~"},     {VK_F12, "\x1b[24~"},
};

void add_key(const KEY_EVENT_RECORD &k) {
  if (!k.bKeyDown) return;
  std::string one;
  const unsigned char c = static_cast<unsigned char>(k.uChar.AsciiChar);
  if (k.wVirtualKeyCode == VK_TAB && (k.dwControlKeyState & SHIFT_PRESSED)) {
    one = "\x1b[Z";
  } else if (c) {
    one.assign(1, static_cast<char>(c));
  } else {
    for (const KeyBytes &kb : kKeys)
      if (kb.key == k.wVirtualKeyCode) one = kb.bytes;
  }
  for (WORD i = 0; i < (k.wRepeatCount ? k.wRepeatCount : 1); ++i) keys().bytes += one;
}

// Reads the events that are waiting, without waiting for more.
void take_events(HANDLE in) {
  DWORD waiting = 0;
  while (GetNumberOfConsoleInputEvents(in, &waiting) && waiting > 0) {
    INPUT_RECORD rec[32];
    DWORD got = 0;
    if (!ReadConsoleInputA(in, rec, waiting < 32 ? waiting : 32, &got) || got == 0) return;
    for (DWORD i = 0; i < got; ++i) {
      if (rec[i].EventType == KEY_EVENT) add_key(rec[i].Event.KeyEvent);
      else if (rec[i].EventType == WINDOW_BUFFER_SIZE_EVENT) keys().resized = true;
    }
  }
}

}  // namespace

bool key_waiting(HANDLE in) {
  if (keys().bytes.empty()) take_events(in);
  return !keys().bytes.empty();
}

int read_byte(HANDLE in) {
  while (keys().bytes.empty()) {
    if (WaitForSingleObject(in, INFINITE) != WAIT_OBJECT_0) return -1;
    take_events(in);
  }
  const unsigned char b = static_cast<unsigned char>(keys().bytes.front());
  keys().bytes.erase(0, 1);
  return b;
}

void flush_input(HANDLE in) {
  keys().bytes.clear();
  FlushConsoleInputBuffer(in);
}

void forget_input() { keys() = ConsoleInput{}; }

bool take_resized() {
  bool r = keys().resized;
  keys().resized = false;
  return r;
}

}  // namespace fw::os::console
