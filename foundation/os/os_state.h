// The OS layer's process-wide state: one object, its parts each commented,
// reset as a whole by fw::os::reset() (tests).
//
// The terminal's signal-handler copies stay plain file-scope data in
// term_posix.cpp: a signal handler may touch nothing else.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "foundation/os/os.h"

#ifdef _WIN32
#include <windows.h>

#include <map>
#else
#include <sys/types.h>
#include <termios.h>
#endif

namespace fw::os {

constexpr size_t kUserMax = 8;  // longest user name kept

// The $DAROZA expansion buffer (files_common.cpp).
struct ExpandState {
  char *expand_buf = nullptr;  // process-wide $DAROZA expansion result
  size_t expand_size = 0;      // bytes allocated for it
};

// Names and tables asked once (misc_common.cpp).
struct MiscState {
  char user[kUserMax + 1] = {};  // user name cache, empty until first use
  std::string account;           // last answer of rt_account_name
  unsigned char *xlate[2] = {};  // 0: text to the display, 1: keys coming in
};

// A shared library loaded by name (slib_common.cpp).
struct SlibEntry {
  SlibEntry *next;
  char *name;    // heap copy of the name it was loaded by
  void *handle;  // what the system's loader gave
};
struct SlibState {
  SlibEntry *head = nullptr;  // most recently used first
  int error = 0;              // of the last sm_slib_load
};

// Temporary names (temp_common.cpp).
struct NameState {
  char *name = nullptr;  // last name returned by sm_tmpnam
  unsigned counter = 0;  // next candidate number
};

#ifdef _WIN32
// A locked range of a file.
struct RangeKey {
  HANDLE handle;
  long long start;
  long long length;
  bool operator<(const RangeKey &o) const {
    if (handle != o.handle) return handle < o.handle;
    if (start != o.start) return start < o.start;
    return length < o.length;
  }
};

// Byte-range locks this process holds (files_win32.cpp).
struct FileLockState {
  // Locks this process holds, by handle: Windows does not change a lock in
  // place, so a change needs to know what to release first.
  std::map<HANDLE, int> whole;            // RT_LOCK_SHARED or RT_LOCK_EXCLUSIVE
  std::map<RangeKey, int> ranges;         // other ranges
};

// Processes started (process_win32.cpp).
struct ProcessState {
  int display_held = 1;                // the screen manager holds the display
  std::map<long, HANDLE> started;      // by rt_create_process, until waited for
};
// The private temporary directory (temp_win32.cpp).
struct TempState {
  std::string dir;       // the private directory, empty until made
  bool cleanup_registered = false;
};
// Terminal output carried out on the console (console_output_win32.cpp).
enum class ConsoleParse { text, escape, csi, charset };
struct ConsoleOutput {
  ConsoleParse parse = ConsoleParse::text;  // where a sequence split between writes stands
  std::string params;          // parameter bytes of the sequence so far
  int x = 0, y = 0;            // cursor column and row in the window
  bool wrap_pending = false;   // the last column was written: the next text wraps
  int fg = 7, bg = 0;          // colours (console bits: 1 blue, 2 green, 4 red)
  bool bold = false, blink = false, reverse = false, hidden = false, underline = false;
  HANDLE main = nullptr;       // the screen buffer that was active at the start
  HANDLE alternate = nullptr;  // the alternate screen, while it is on
  int saved_x = 0, saved_y = 0;  // the cursor saved by ESC 7 or CSI s
};
// Key events turned into terminal bytes (console_input_win32.cpp).
struct ConsoleInput {
  std::string bytes;     // key bytes not yet read
  bool resized = false;  // a size change was among the events
};
// The console (term_win32.cpp).
struct TermState {
  bool raw = false;         // the console is in raw mode
  HANDLE in = nullptr;      // its input while raw
  DWORD in_mode = 0;        // its mode before
  bool handlers = false;    // exit and close handlers installed
  void (*at_exit)(void) = nullptr;
  ConsoleOutput output;     // the display's output as console calls
  ConsoleInput input;       // key events as bytes
};
#else
// Processes started (process_posix.cpp).
struct ProcessState {
  int display_held = 1;             // the screen manager holds the display
  std::vector<pid_t> launched;      // started by sm_launch, not yet reaped
};
// The private temporary directory (temp_posix.cpp).
struct TempState {
  std::string dir;          // the private directory, empty until made
  pid_t owner = 0;          // process that made it (a forked child must not remove it)
  bool cleanup_registered = false;
};
// The terminal (term_posix.cpp).
struct TermState {
  bool raw = false;        // the terminal is in raw mode
  int in_fd = 0;           // the terminal in raw mode
  termios saved{};         // its settings before
  bool handlers = false;   // exit and signal handlers installed
  void (*at_exit)(void) = nullptr;
};
#endif

struct State {
  ExpandState expansion;  // the $DAROZA expansion buffer
  MiscState misc;         // user and account names, translation tables
  SlibState slib;         // shared libraries loaded by name
  NameState names;        // the last temporary name and the next candidate
  ProcessState process;   // processes started and not yet waited for
  TempState temp;         // the private temporary directory
  TermState term;         // the terminal in raw mode; not reset (one per process)
#ifdef _WIN32
  FileLockState locks;    // byte-range locks held, by handle
#endif
  rt_err_print_hook err_print_hook = nullptr;  // replaces printing to stderr; not reset
};

State &state();

}  // namespace fw::os
