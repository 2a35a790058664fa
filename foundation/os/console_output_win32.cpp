// Terminal output on the Windows console: the escape sequences the video
// files hold (cursor position, clearing, attributes, cursor on and off, the
// alternate screen) are carried out with the console's calls; text goes to
// the cells at the cursor. Positions count from the console window's corner.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/os/console_win32.h"
#include "foundation/os/os_state.h"

namespace fw::os::console {

namespace {

// The console output's part of the OS layer's state (os_state.h).
ConsoleOutput &con() { return fw::os::state().term.output; }

// The handle writes go to: the alternate screen while it is on.
HANDLE target(HANDLE out) { return con().alternate ? con().alternate : out; }

// The defaults stand when the console gives no buffer information, so callers work with 80 by 25
// cells at the buffer's corner.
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
    // srWindow holds inclusive cell numbers, hence the added 1: Left 0 and Right 79 give 80
    // columns.
    w.cols = info.srWindow.Right - info.srWindow.Left + 1;
    w.rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  }
  // At least one column and one row, so that clamp has a last cell to put the cursor in.
  if (w.cols < 1) w.cols = 1;
  if (w.rows < 1) w.rows = 1;
  return w;
}

// Both colours are held as four-bit numbers and the background is shifted into place only at the
// end, which lets reverse simply swap them. Colour 7 on 0 with bold and reverse: fg 15 and bg 0
// are swapped, giving 0xF0.
WORD attribute() {
  int fg = con().fg | (con().bold ? FOREGROUND_INTENSITY : 0);
  int bg = con().bg | (con().blink ? BACKGROUND_INTENSITY >> 4 : 0);
  if (con().reverse) std::swap(fg, bg);
  // Done after the swap, so hidden text takes the background that is really shown, reversed or
  // not.
  if (con().hidden) fg = bg;
  WORD a = static_cast<WORD>(fg | (bg << 4));
  if (con().underline) a |= COMMON_LVB_UNDERSCORE;
  return a;
}

// ANSI colour numbers (1 red, 2 green, 4 blue) to the console's bits.
int console_colour(int ansi) { return ((ansi & 1) ? 4 : 0) | (ansi & 2) | ((ansi & 4) ? 1 : 0); }

void clamp(const Window &w) {
  if (con().x < 0) con().x = 0;
  if (con().y < 0) con().y = 0;
  if (con().x >= w.cols) con().x = w.cols - 1;
  if (con().y >= w.rows) con().y = w.rows - 1;
}

// Blanks take the current attribute, so a cleared area shows the background colour set last. The
// count runs on from the starting cell over the row ends.
void fill(HANDLE h, const Window &w, int x, int y, DWORD count) {
  COORD at{static_cast<SHORT>(w.left + x), static_cast<SHORT>(w.top + y)};
  DWORD done = 0;
  FillConsoleOutputCharacterA(h, ' ', count, at, &done);
  FillConsoleOutputAttribute(h, attribute(), count, at, &done);
}

// Moves every row but the first up by one, onto the window's top left corner, then blanks the last
// row. The cursor is left to the caller.
void scroll_up(HANDLE h, const Window &w) {
  SMALL_RECT area{w.left, static_cast<SHORT>(w.top + 1), static_cast<SHORT>(w.left + w.cols - 1),
                  static_cast<SHORT>(w.top + w.rows - 1)};
  CHAR_INFO blank;
  blank.Char.AsciiChar = ' ';
  blank.Attributes = attribute();
  ScrollConsoleScreenBufferA(h, &area, nullptr, COORD{w.left, w.top}, &blank);
  fill(h, w, 0, w.rows - 1, static_cast<DWORD>(w.cols));
}

// The column stays as it is: callers that want the start of the line set x to 0 themselves. On the
// last row the text moves up instead of the cursor going down.
void new_line(HANDLE h, const Window &w) {
  if (++con().y >= w.rows) {
    con().y = w.rows - 1;
    scroll_up(h, w);
  }
}

// Text of one line at the cursor; the last column leaves a pending wrap.
void put_text(HANDLE h, const Window &w, const char *p, size_t n) {
  while (n > 0) {
    // The wrap is carried out only when more text comes, so filling the last cell of the bottom
    // row does not scroll the screen by itself.
    if (con().wrap_pending) {
      con().wrap_pending = false;
      con().x = 0;
      new_line(h, w);
    }
    size_t room = static_cast<size_t>(w.cols - con().x);
    size_t k = n < room ? n : room;
    COORD at{static_cast<SHORT>(w.left + con().x), static_cast<SHORT>(w.top + con().y)};
    DWORD done = 0;
    WriteConsoleOutputCharacterA(h, p, static_cast<DWORD>(k), at, &done);
    FillConsoleOutputAttribute(h, attribute(), static_cast<DWORD>(k), at, &done);
    con().x += static_cast<int>(k);
    // With 80 columns, x at 78 and five characters, two are written and x would be 80; it stays at
    // 79 with the wrap pending, and the next round writes the other three from column 0 of the
    // next line.
    if (con().x >= w.cols) {
      con().x = w.cols - 1;
      con().wrap_pending = true;
    }
    p += k;
    n -= k;
  }
}

// A parameter left out becomes -1, so that callers can put in their own default: "5;;7" gives 5,
// -1, 7. An empty string gives a single -1, so the result is never empty.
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
    // A missing parameter counts as 0, so a bare "ESC [ m" resets all attributes.
    int n = v[i] < 0 ? 0 : v[i];
    if (n == 0) {
      con().fg = 7;
      con().bg = 0;
      con().bold = con().blink = con().reverse = con().hidden = con().underline = false;
    } else if (n == 1) con().bold = true;
    else if (n == 2 || n == 22) con().bold = false;
    else if (n == 4) con().underline = true;
    else if (n == 24) con().underline = false;
    else if (n == 5) con().blink = true;
    else if (n == 25) con().blink = false;
    else if (n == 7) con().reverse = true;
    else if (n == 27) con().reverse = false;
    else if (n == 8) con().hidden = true;
    else if (n == 28) con().hidden = false;
    else if (n >= 30 && n <= 37) con().fg = console_colour(n - 30);
    else if (n == 39) con().fg = 7;
    else if (n >= 40 && n <= 47) con().bg = console_colour(n - 40);
    else if (n == 49) con().bg = 0;
    else if (n >= 90 && n <= 97) con().fg = console_colour(n - 90) | FOREGROUND_INTENSITY;
    else if (n >= 100 && n <= 107) con().bg = console_colour(n - 100) | (BACKGROUND_INTENSITY >> 4);
    else if ((n == 38 || n == 48) && i + 2 < v.size() && v[i + 1] == 5) {
      // 256 colours: the first sixteen as they are, the rest left alone.
      int c = v[i + 2];
      // Colour 9 is 1 with the bright bit: console_colour(1) is 4, and with 8 added the result is
      // 12. From 16 up the -1 leaves the colour unchanged.
      int colour = c >= 0 && c < 16 ? console_colour(c & 7) | (c >= 8 ? 8 : 0) : -1;
      if (colour >= 0) (n == 38 ? con().fg : con().bg) = colour;
      // Steps over the 5 and the colour number, which would otherwise be read as attributes of
      // their own (5 is blink).
      i += 2;
    }
  }
}

// Asking for the state already in force does nothing. The handles are recorded only after the
// switch has worked, so on a failure output goes on to the main screen.
void alternate_screen(HANDLE out, bool on) {
  if (on && !con().alternate) {
    HANDLE alt = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (alt == INVALID_HANDLE_VALUE) return;
    Window w = window_of(out);
    SetConsoleScreenBufferSize(alt, COORD{static_cast<SHORT>(w.cols), static_cast<SHORT>(w.rows)});
    if (!SetConsoleActiveScreenBuffer(alt)) {
      CloseHandle(alt);
      return;
    }
    con().main = out;
    con().alternate = alt;
  } else if (!on && con().alternate) {
    // The main buffer is made active before the other one is closed, and clearing the handle sends
    // target() back to the main screen.
    SetConsoleActiveScreenBuffer(con().main);
    CloseHandle(con().alternate);
    con().alternate = nullptr;
  }
}

void cursor_visible(HANDLE h, bool on) {
  CONSOLE_CURSOR_INFO info;
  // The current settings are read first because the call that sets them also takes the cursor
  // size, which must stay.
  if (!GetConsoleCursorInfo(h, &info)) return;
  info.bVisible = on ? TRUE : FALSE;
  SetConsoleCursorInfo(h, &info);
}

// One control sequence "ESC [ params final".
void control_sequence(HANDLE out, char final) {
  const bool private_mode = !con().params.empty() && con().params[0] == '?';
  std::vector<int> v = numbers(private_mode ? con().params.substr(1) : con().params);
  // Missing and zero parameters both take the default, so "ESC [ H" and "ESC [ 0;0 H" both go to
  // the top left corner.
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
  con().wrap_pending = false;
  switch (final) {
    // Sequences count rows and columns from 1, the state from 0: "5;10" gives y 4 and x 9.
    case 'H': case 'f': con().y = arg(0, 1) - 1; con().x = arg(1, 1) - 1; break;
    case 'A': con().y -= arg(0, 1); break;
    case 'B': con().y += arg(0, 1); break;
    case 'C': con().x += arg(0, 1); break;
    case 'D': con().x -= arg(0, 1); break;
    case 'G': con().x = arg(0, 1) - 1; break;
    case 'd': con().y = arg(0, 1) - 1; break;
    case 'J': {
      int mode = v.empty() || v[0] < 0 ? 0 : v[0];
      // The position may have been left outside a window that has since shrunk; the cell counts
      // below need it inside. In 80 by 25 with x 10 and y 2, from is 170: mode 0 clears 1830
      // cells, mode 1 clears 171, the cursor's cell included.
      clamp(w);
      DWORD from = static_cast<DWORD>(con().y * w.cols + con().x), all = static_cast<DWORD>(w.rows * w.cols);
      if (mode == 2 || mode == 3) fill(h, w, 0, 0, all);
      else if (mode == 1) fill(h, w, 0, 0, from + 1);
      else fill(h, w, con().x, con().y, all - from);
      break;
    }
    case 'K': {
      int mode = v.empty() || v[0] < 0 ? 0 : v[0];
      clamp(w);
      if (mode == 2) fill(h, w, 0, con().y, static_cast<DWORD>(w.cols));
      else if (mode == 1) fill(h, w, 0, con().y, static_cast<DWORD>(con().x + 1));
      else fill(h, w, con().x, con().y, static_cast<DWORD>(w.cols - con().x));
      break;
    }
    case 'm': set_graphics(v); break;
    case 's': con().saved_x = con().x; con().saved_y = con().y; break;
    case 'u': con().x = con().saved_x; con().y = con().saved_y; break;
    default: break;  // what the video files do not use is left alone
  }
  // Moves above may overshoot the window; they stop at its edge and never scroll.
  clamp(w);
}

}  // namespace

// The parser's state lives in con(), so a sequence split between two calls is picked up where it
// stopped.
long write(HANDLE out, const char *p, size_t n) {
  DWORD mode;
  if (!GetConsoleMode(out, &mode)) return -1;
  HANDLE h = target(out);
  Window w = window_of(h);
  size_t i = 0;
  while (i < n) {
    const char c = p[i];
    switch (con().parse) {
      case ConsoleParse::text: {
        size_t run = i;
        while (run < n && static_cast<unsigned char>(p[run]) >= 32 && p[run] != 127) ++run;
        // The run already moved i past the text, so continue skips the increment at the loop's
        // end.
        if (run > i) {
          put_text(h, w, p + i, run - i);
          i = run;
          continue;
        }
        if (c == '\x1b') con().parse = ConsoleParse::escape;
        else if (c == '\r') con().x = 0, con().wrap_pending = false;
        else if (c == '\n') con().wrap_pending = false, new_line(h, w);
        else if (c == '\b' && con().x > 0) con().x--, con().wrap_pending = false;
        else if (c == '\t') con().x = (con().x / 8 + 1) * 8, clamp(w);
        break;
      }
      case ConsoleParse::escape:
        // Parameters of an earlier sequence must not leak into this one.
        con().params.clear();
        if (c == '[') con().parse = ConsoleParse::csi;
        else if (c == '(' || c == ')') con().parse = ConsoleParse::charset;
        else {
          if (c == '7') con().saved_x = con().x, con().saved_y = con().y;
          if (c == '8') con().x = con().saved_x, con().y = con().saved_y;
          con().parse = ConsoleParse::text;
        }
        break;
      // The byte after "ESC (" or "ESC )" names a character set; it is swallowed so that it does
      // not appear as text.
      case ConsoleParse::charset: con().parse = ConsoleParse::text; break;
      case ConsoleParse::csi:
        if (c >= 0x40 && c <= 0x7e) {
          control_sequence(out, c);
          h = target(out);  // the alternate screen may have come or gone
          w = window_of(h);
          con().parse = ConsoleParse::text;
        } else if (con().params.size() < 64) {
          // Beyond 64 bytes the parameters are dropped, but the sequence still runs to its final
          // byte.
          con().params += c;
        }
        break;
    }
    ++i;
  }
  // The real cursor is moved once per call, after all bytes; until then only x and y in the state
  // change.
  SetConsoleCursorPosition(h, COORD{static_cast<SHORT>(w.left + con().x), static_cast<SHORT>(w.top + con().y)});
  return static_cast<long>(n);
}

void restore() {
  if (con().alternate) {
    SetConsoleActiveScreenBuffer(con().main);
    CloseHandle(con().alternate);
  }
  // Comes after the handles have been used, since it wipes them along with colours, cursor
  // position and parser state.
  con() = ConsoleOutput{};
  forget_input();
}

}  // namespace fw::os::console
