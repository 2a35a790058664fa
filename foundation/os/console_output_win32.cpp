// Terminal output on the Windows console: the escape sequences the video
// files hold (cursor position, clearing, attributes, cursor on and off, the
// alternate screen) are carried out with the console's calls; text goes to
// the cells at the cursor. Positions count from the console window's corner.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/os/console_win32.h"

namespace fw::os::console {

namespace {

enum class Parse { text, escape, csi, charset };

struct OutputState {
  Parse parse = Parse::text;  // where a sequence split between writes stands
  std::string params;         // parameter bytes of the sequence so far
  int x = 0, y = 0;           // cursor column and row in the window
  bool wrap_pending = false;  // the last column was written: the next text wraps
  int fg = 7, bg = 0;         // colours (console bits: 1 blue, 2 green, 4 red)
  bool bold = false, blink = false, reverse = false, hidden = false, underline = false;
  HANDLE main = nullptr;      // the screen buffer that was active at the start
  HANDLE alternate = nullptr; // the alternate screen, while it is on
  int saved_x = 0, saved_y = 0;
};
OutputState g_out;

// The handle writes go to: the alternate screen while it is on.
HANDLE target(HANDLE out) { return g_out.alternate ? g_out.alternate : out; }

struct Window {
  SHORT left = 0, top = 0;
  int cols = 80, rows = 25;
};

Window window_of(HANDLE h) {
  Window w;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(h, &info)) {
    w.left = info.srWindow.Left;
    w.top = info.srWindow.Top;
    w.cols = info.srWindow.Right - info.srWindow.Left + 1;
    w.rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  }
  if (w.cols < 1) w.cols = 1;
  if (w.rows < 1) w.rows = 1;
  return w;
}

WORD attribute() {
  int fg = g_out.fg | (g_out.bold ? FOREGROUND_INTENSITY : 0);
  int bg = g_out.bg | (g_out.blink ? BACKGROUND_INTENSITY >> 4 : 0);
  if (g_out.reverse) std::swap(fg, bg);
  if (g_out.hidden) fg = bg;
  WORD a = static_cast<WORD>(fg | (bg << 4));
  if (g_out.underline) a |= COMMON_LVB_UNDERSCORE;
  return a;
}

// ANSI colour numbers (1 red, 2 green, 4 blue) to the console's bits.
int console_colour(int ansi) { return ((ansi & 1) ? 4 : 0) | (ansi & 2) | ((ansi & 4) ? 1 : 0); }

void clamp(const Window &w) {
  if (g_out.x < 0) g_out.x = 0;
  if (g_out.y < 0) g_out.y = 0;
  if (g_out.x >= w.cols) g_out.x = w.cols - 1;
  if (g_out.y >= w.rows) g_out.y = w.rows - 1;
}

void fill(HANDLE h, const Window &w, int x, int y, DWORD count) {
  COORD at{static_cast<SHORT>(w.left + x), static_cast<SHORT>(w.top + y)};
  DWORD done = 0;
  FillConsoleOutputCharacterA(h, ' ', count, at, &done);
  FillConsoleOutputAttribute(h, attribute(), count, at, &done);
}

void scroll_up(HANDLE h, const Window &w) {
  SMALL_RECT area{w.left, static_cast<SHORT>(w.top + 1), static_cast<SHORT>(w.left + w.cols - 1),
                  static_cast<SHORT>(w.top + w.rows - 1)};
  CHAR_INFO blank;
  blank.Char.AsciiChar = ' ';
  blank.Attributes = attribute();
  ScrollConsoleScreenBufferA(h, &area, nullptr, COORD{w.left, w.top}, &blank);
  fill(h, w, 0, w.rows - 1, static_cast<DWORD>(w.cols));
}

void new_line(HANDLE h, const Window &w) {
  if (++g_out.y >= w.rows) {
    g_out.y = w.rows - 1;
    scroll_up(h, w);
  }
}

// Text of one line at the cursor; the last column leaves a pending wrap.
void put_text(HANDLE h, const Window &w, const char *p, size_t n) {
  while (n > 0) {
    if (g_out.wrap_pending) {
      g_out.wrap_pending = false;
      g_out.x = 0;
      new_line(h, w);
    }
    size_t room = static_cast<size_t>(w.cols - g_out.x);
    size_t k = n < room ? n : room;
    COORD at{static_cast<SHORT>(w.left + g_out.x), static_cast<SHORT>(w.top + g_out.y)};
    DWORD done = 0;
    WriteConsoleOutputCharacterA(h, p, static_cast<DWORD>(k), at, &done);
    FillConsoleOutputAttribute(h, attribute(), static_cast<DWORD>(k), at, &done);
    g_out.x += static_cast<int>(k);
    if (g_out.x >= w.cols) {
      g_out.x = w.cols - 1;
      g_out.wrap_pending = true;
    }
    p += k;
    n -= k;
  }
}

std::vector<int> numbers(const std::string &params) {
  std::vector<int> v;
  int cur = -1;
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      cur = (cur < 0 ? 0 : cur * 10) + (c - '0');
    } else if (c == ';') {
      v.push_back(cur);
      cur = -1;
    }
  }
  v.push_back(cur);
  return v;
}

void set_graphics(const std::vector<int> &v) {
  for (size_t i = 0; i < v.size(); ++i) {
    int n = v[i] < 0 ? 0 : v[i];
    if (n == 0) {
      g_out.fg = 7;
      g_out.bg = 0;
      g_out.bold = g_out.blink = g_out.reverse = g_out.hidden = g_out.underline = false;
    } else if (n == 1) g_out.bold = true;
    else if (n == 2 || n == 22) g_out.bold = false;
    else if (n == 4) g_out.underline = true;
    else if (n == 24) g_out.underline = false;
    else if (n == 5) g_out.blink = true;
    else if (n == 25) g_out.blink = false;
    else if (n == 7) g_out.reverse = true;
    else if (n == 27) g_out.reverse = false;
    else if (n == 8) g_out.hidden = true;
    else if (n == 28) g_out.hidden = false;
    else if (n >= 30 && n <= 37) g_out.fg = console_colour(n - 30);
    else if (n == 39) g_out.fg = 7;
    else if (n >= 40 && n <= 47) g_out.bg = console_colour(n - 40);
    else if (n == 49) g_out.bg = 0;
    else if (n >= 90 && n <= 97) g_out.fg = console_colour(n - 90) | FOREGROUND_INTENSITY;
    else if (n >= 100 && n <= 107) g_out.bg = console_colour(n - 100) | (BACKGROUND_INTENSITY >> 4);
    else if ((n == 38 || n == 48) && i + 2 < v.size() && v[i + 1] == 5) {
      // 256 colours: the first sixteen as they are, the rest left alone.
      int c = v[i + 2];
      int colour = c >= 0 && c < 16 ? console_colour(c & 7) | (c >= 8 ? 8 : 0) : -1;
      if (colour >= 0) (n == 38 ? g_out.fg : g_out.bg) = colour;
      i += 2;
    }
  }
}

void alternate_screen(HANDLE out, bool on) {
  if (on && !g_out.alternate) {
    HANDLE alt = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (alt == INVALID_HANDLE_VALUE) return;
    Window w = window_of(out);
    SetConsoleScreenBufferSize(alt, COORD{static_cast<SHORT>(w.cols), static_cast<SHORT>(w.rows)});
    if (!SetConsoleActiveScreenBuffer(alt)) {
      CloseHandle(alt);
      return;
    }
    g_out.main = out;
    g_out.alternate = alt;
  } else if (!on && g_out.alternate) {
    SetConsoleActiveScreenBuffer(g_out.main);
    CloseHandle(g_out.alternate);
    g_out.alternate = nullptr;
  }
}

void cursor_visible(HANDLE h, bool on) {
  CONSOLE_CURSOR_INFO info;
  if (!GetConsoleCursorInfo(h, &info)) return;
  info.bVisible = on ? TRUE : FALSE;
  SetConsoleCursorInfo(h, &info);
}

// One control sequence "ESC [ params final".
void control_sequence(HANDLE out, char final) {
  const bool private_mode = !g_out.params.empty() && g_out.params[0] == '?';
  std::vector<int> v = numbers(private_mode ? g_out.params.substr(1) : g_out.params);
  auto arg = [&](size_t i, int def) { return i < v.size() && v[i] > 0 ? v[i] : def; };
  if (private_mode) {
    for (int mode : v) {
      if (mode == 25) cursor_visible(target(out), final == 'h');
      if (mode == 1049 || mode == 47 || mode == 1047) alternate_screen(out, final == 'h');
    }
    return;
  }
  HANDLE h = target(out);
  Window w = window_of(h);
  g_out.wrap_pending = false;
  switch (final) {
    case 'H': case 'f': g_out.y = arg(0, 1) - 1; g_out.x = arg(1, 1) - 1; break;
    case 'A': g_out.y -= arg(0, 1); break;
    case 'B': g_out.y += arg(0, 1); break;
    case 'C': g_out.x += arg(0, 1); break;
    case 'D': g_out.x -= arg(0, 1); break;
    case 'G': g_out.x = arg(0, 1) - 1; break;
    case 'd': g_out.y = arg(0, 1) - 1; break;
    case 'J': {
      int mode = v.empty() || v[0] < 0 ? 0 : v[0];
      clamp(w);
      DWORD from = static_cast<DWORD>(g_out.y * w.cols + g_out.x), all = static_cast<DWORD>(w.rows * w.cols);
      if (mode == 2 || mode == 3) fill(h, w, 0, 0, all);
      else if (mode == 1) fill(h, w, 0, 0, from + 1);
      else fill(h, w, g_out.x, g_out.y, all - from);
      break;
    }
    case 'K': {
      int mode = v.empty() || v[0] < 0 ? 0 : v[0];
      clamp(w);
      if (mode == 2) fill(h, w, 0, g_out.y, static_cast<DWORD>(w.cols));
      else if (mode == 1) fill(h, w, 0, g_out.y, static_cast<DWORD>(g_out.x + 1));
      else fill(h, w, g_out.x, g_out.y, static_cast<DWORD>(w.cols - g_out.x));
      break;
    }
    case 'm': set_graphics(v); break;
    case 's': g_out.saved_x = g_out.x; g_out.saved_y = g_out.y; break;
    case 'u': g_out.x = g_out.saved_x; g_out.y = g_out.saved_y; break;
    default: break;  // what the video files do not use is left alone
  }
  clamp(w);
}

}  // namespace

long write(HANDLE out, const char *p, size_t n) {
  DWORD mode;
  if (!GetConsoleMode(out, &mode)) return -1;
  HANDLE h = target(out);
  Window w = window_of(h);
  size_t i = 0;
  while (i < n) {
    const char c = p[i];
    switch (g_out.parse) {
      case Parse::text: {
        size_t run = i;
        while (run < n && static_cast<unsigned char>(p[run]) >= 32 && p[run] != 127) ++run;
        if (run > i) {
          put_text(h, w, p + i, run - i);
          i = run;
          continue;
        }
        if (c == '\x1b') g_out.parse = Parse::escape;
        else if (c == '\r') g_out.x = 0, g_out.wrap_pending = false;
        else if (c == '\n') g_out.wrap_pending = false, new_line(h, w);
        else if (c == '\b' && g_out.x > 0) g_out.x--, g_out.wrap_pending = false;
        else if (c == '\t') g_out.x = (g_out.x / 8 + 1) * 8, clamp(w);
        break;
      }
      case Parse::escape:
        g_out.params.clear();
        if (c == '[') g_out.parse = Parse::csi;
        else if (c == '(' || c == ')') g_out.parse = Parse::charset;
        else {
          if (c == '7') g_out.saved_x = g_out.x, g_out.saved_y = g_out.y;
          if (c == '8') g_out.x = g_out.saved_x, g_out.y = g_out.saved_y;
          g_out.parse = Parse::text;
        }
        break;
      case Parse::charset: g_out.parse = Parse::text; break;
      case Parse::csi:
        if (c >= 0x40 && c <= 0x7e) {
          control_sequence(out, c);
          h = target(out);  // the alternate screen may have come or gone
          w = window_of(h);
          g_out.parse = Parse::text;
        } else if (g_out.params.size() < 64) {
          g_out.params += c;
        }
        break;
    }
    ++i;
  }
  SetConsoleCursorPosition(h, COORD{static_cast<SHORT>(w.left + g_out.x), static_cast<SHORT>(w.top + g_out.y)});
  return static_cast<long>(n);
}

void restore() {
  if (g_out.alternate) {
    SetConsoleActiveScreenBuffer(g_out.main);
    CloseHandle(g_out.alternate);
  }
  g_out = OutputState{};
  forget_input();
}

}  // namespace fw::os::console
