// The character terminal driver.
//
// The driver keeps its own copy of what the terminal shows, so a row write
// sends only the cells that differ, and it collects output until the core
// asks for a flush, so a refresh reaches the terminal in one write. The
// terminal settings are saved when the driver starts and put back when it
// ends, at exit, and on the signals that end the process (the OS layer's
// terminal calls do the system's part).
#include "display/terminal/term_driver.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/process_state.h"
#include "display/video.h"
#include "foundation/hooks/presentation.h"
#include "foundation/os/os.h"

using fw::display::Cell;

namespace {
// The display's state (process_state.h).
fw::display::State &disp_state() { return fw::display::process_state(); }
}  // namespace

namespace {

// ---- output ----

void emit(const char *s) { disp_state().terminal.out += s; }
void emit(const std::string &s) { disp_state().terminal.out += s; }

void before_cells();

void flush_out() {
  before_cells();  // the terminal ends as it was told
  const char *p = disp_state().terminal.out.data();
  size_t left = disp_state().terminal.out.size();
  while (left > 0) {
    long n = rt_term_write(disp_state().terminal.out_fd, p, left);
    if (n < 0) break;  // the terminal went away; the output is dropped
    p += n;
    left -= static_cast<size_t>(n);
    disp_state().terminal.written += n;
  }
  disp_state().terminal.out.clear();
}

// Expands a parameter template: %i makes the parameters 1-based, %d writes
// the next one in decimal, %% a percent sign.
std::string expand(const char *tmpl, int a, int b = 0) {
  std::string s;
  int params[2] = {a, b};
  int next = 0;
  for (const char *p = tmpl; *p; ++p) {
    if (*p != '%' || !p[1]) {
      s += *p;
      continue;
    }
    ++p;
    if (*p == 'i') {
      ++params[0];
      ++params[1];
    } else if (*p == 'd') {
      s += std::to_string(next < 2 ? params[next] : 0);
      ++next;
    } else {
      s += *p;
    }
  }
  return s;
}

Cell *cell(int r, int c);

// Hiding the cursor waits for the first cell written after it: a refresh
// that finds nothing to write then only moves the cursor, and showing it
// again cancels the pair.
void cursor_visibility(bool on) {
  auto &t = disp_state().terminal;
  if (t.plain) {
    emit(disp_video(on ? VS_CURSOR_ON : VS_CURSOR_OFF));
    return;
  }
  if (!on) {
    t.off_pending = true;
    return;
  }
  const bool cancelled = t.off_pending && t.cursor_shown == 1;
  t.off_pending = false;
  if (cancelled) return;
  emit(disp_video(VS_CURSOR_ON));
  t.cursor_shown = 1;
}

// Before cells go out: the cursor hidden when that is pending.
void before_cells() {
  auto &t = disp_state().terminal;
  if (!t.off_pending) return;
  t.off_pending = false;
  emit(disp_video(VS_CURSOR_OFF));
  t.cursor_shown = 0;
}

// The cells between the cursor and column c of its row, written again as
// the terminal shows them, move it there; true when that is done, because
// it is cheaper than addressing the cursor and the cells take the current
// attribute.
bool bridge_to(int r, int c, size_t address_cost) {
  auto &t = disp_state().terminal;
  if (t.row != r || t.col < 0 || t.col >= c || static_cast<size_t>(c - t.col) >= address_cost || !t.attr_known)
    return false;
  for (int k = t.col; k < c; ++k) {
    const Cell *g = cell(r, k);
    if (!g || !g->known || g->attr != t.attr) return false;
  }
  for (int k = t.col; k < c; ++k) t.out += cell(r, k)->ch;
  t.col = c;
  return true;
}

// The cursor goes to a cell of the screen: a position past an edge (a
// window partly off the display) takes the nearest one.
void move_to(int r, int c) {
  auto &t = disp_state().terminal;
  if (t.lines > 0) r = std::clamp(r, 0, t.lines - 1);
  if (t.cols > 0) c = std::clamp(c, 0, t.cols - 1);
  if (t.row == r && t.col == c) return;
  std::string address = expand(disp_video(VS_CURSOR_POS), r, c);
  if (!t.plain && bridge_to(r, c, address.size())) return;
  emit(address);
  t.row = r;
  t.col = c;
}

const std::string &sgr_of(uint32_t attr) {
  auto it = disp_state().terminal.sgr.find(attr);
  if (it != disp_state().terminal.sgr.end()) return it->second;
  int slots[12];
  disp_attr_slots(attr, slots);
  std::string s = disp_video(VS_ATTR_RESET);
  for (int i = 0; i <= 8; ++i)
    if (slots[i]) s += disp_video(VS_SLOT_FIRST + i);
  if (slots[11]) s += disp_video(VS_SLOT_BHILIGHT);
  if (slots[9] >= 0 && disp_video(VS_FG_COLOR)[0]) s += expand(disp_video(VS_FG_COLOR), slots[9]);
  if (slots[10] >= 0 && disp_video(VS_BG_COLOR)[0]) s += expand(disp_video(VS_BG_COLOR), slots[10]);
  return disp_state().terminal.sgr.emplace(attr, std::move(s)).first->second;
}

void use_attr(uint32_t attr) {
  if (disp_state().terminal.attr_known && disp_state().terminal.attr == attr) return;
  emit(sgr_of(attr));
  disp_state().terminal.attr = attr;
  disp_state().terminal.attr_known = true;
}

Cell *cell(int r, int c) {
  if (r < 0 || r >= disp_state().terminal.lines || c < 0 || c >= disp_state().terminal.cols) return nullptr;
  return &disp_state().terminal.shadow[static_cast<size_t>(r) * disp_state().terminal.cols + c];
}

void forget_screen() {
  disp_state().terminal.cursor_shown = -1;
  disp_state().terminal.shadow.assign(static_cast<size_t>(disp_state().terminal.lines) * disp_state().terminal.cols, Cell{});
  disp_state().terminal.row = disp_state().terminal.col = -1;
  disp_state().terminal.attr_known = false;
}

void size_from_description() {
  const disp_term &t = fw::display::term();
  if (t.lines != disp_state().terminal.lines || t.columns != disp_state().terminal.cols) {
    disp_state().terminal.lines = t.lines;
    disp_state().terminal.cols = t.columns;
    forget_screen();
  }
}

// What a cell's byte shows as: a control byte from data (ESC, CR, BEL, DEL
// ...) would be taken by the terminal as a command, so it shows as a
// question mark; a zero byte is an unwritten cell.
char shown(char ch) {
  auto b = static_cast<unsigned char>(ch);
  if (b == 0) return ' ';
  return b < 0x20 || b == 0x7F ? '?' : ch;
}

// Sends one cell unless the terminal shows it already. The cursor gets
// there by the cheapest way: a short gap on its row is bridged by writing
// what the terminal shows there again.
void put_cell(int r, int c, char ch, uint32_t attr) {
  Cell *x = cell(r, c);
  if (!x || (x->known && x->ch == ch && x->attr == attr)) return;
  auto &t = disp_state().terminal;
  before_cells();
  if (t.plain && t.row == r && t.col >= 0 && t.col < c && c - t.col < 4) {
    bool same = true;
    for (int k = t.col; k < c; ++k) {
      Cell *g = cell(r, k);
      same = same && g->known && g->attr == t.attr && t.attr_known;
    }
    if (same)
      for (int k = t.col; k < c; ++k) t.out += cell(r, k)->ch;
    else
      move_to(r, c);
    t.col = c;
  } else {
    move_to(r, c);
  }
  use_attr(attr);
  t.out += ch;
  *x = Cell{ch, attr, true};
  ++c;
  // The cursor stays on the last column rather than wrapping.
  t.col = c < t.cols ? c : -1;
  if (t.col < 0) t.row = -1;
}

// Writes cells of the composition row; unchanged cells are skipped.
void write_cells(int r, int c0, int n) {
  size_from_description();
  const char *chars = fw::display::comp_chars();
  const uint32_t *attrs = fw::display::comp_attrs();
  int end = std::min(c0 + n, disp_state().terminal.cols);
  if (!cell(r, 0)) return;
  for (int c = std::max(c0, 0); c < end; ++c) put_cell(r, c, shown(chars[c]), attrs[c]);
}

void clear_screen() {
  size_from_description();
  before_cells();
  use_attr(7);
  emit(disp_video(VS_CLEAR_SCREEN));
  for (Cell &x : disp_state().terminal.shadow) x = Cell{' ', 7, true};
  disp_state().terminal.row = disp_state().terminal.col = -1;
}

void clear_eol() {
  if (disp_state().terminal.row < 0 || disp_state().terminal.col < 0) return;
  before_cells();
  use_attr(7);
  emit(disp_video(VS_CLEAR_EOL));
  for (int c = disp_state().terminal.col; c < disp_state().terminal.cols; ++c) *cell(disp_state().terminal.row, c) = Cell{' ', 7, true};
}

// {physical first row, first column, rows, columns, background code, bright}
// Cells that already show a blank in the area's colours are left alone (a
// clear of the whole screen just made them so).
void clear_area(const int *q) {
  // The background comes as the terminal's colour code; the cells take the
  // engine colour the terminal shows with it, as cells written in it do.
  const disp_term &d = fw::display::term();
  uint32_t background = static_cast<uint32_t>(q[4] & 7);
  for (uint32_t i = 0; i < 8; ++i)
    if (d.colour_code[i] - '0' == q[4]) background = i;
  uint32_t attr = background << 8 | 7u | (q[5] ? 0x8000u : 0u);
  // Only the part of the area on the screen is cleared.
  size_from_description();
  auto &t = disp_state().terminal;
  const int first = std::max(q[1], 0), end = std::min(q[1] + q[3], t.cols);
  for (int r = std::max(q[0], 0); r < q[0] + q[2] && r < t.lines; ++r) {
    if (first >= end) break;
    if (!t.plain) {
      for (int c = first; c < end; ++c) put_cell(r, c, ' ', attr);
      continue;
    }
    before_cells();
    move_to(r, first);
    use_attr(attr);
    for (int c = first; c < end; ++c) {
      t.out += ' ';
      if (Cell *x = cell(r, c)) *x = Cell{' ', attr, true};
    }
    t.col = -1;
    t.row = -1;
  }
}

int control(int sub, void *data) {
  switch (sub) {
    case TC_END:
      move_to(disp_state().terminal.lines > 0 ? disp_state().terminal.lines - 1 : 0, 0);
      break;
    case TC_CLEAR_SCREEN: clear_screen(); break;
    case TC_CLEAR_EOL: clear_eol(); break;
    case TC_CURSOR_ON: cursor_visibility(true); break;
    case TC_CURSOR_OFF: cursor_visibility(false); break;
    case TC_CURSOR_AT:
      if (data) {
        size_from_description();
        const int *rc = static_cast<const int *>(data);
        move_to(rc[0], rc[1]);
      }
      break;
    case TC_ATTRIBUTE:
      if (data) std::memcpy(disp_state().terminal.clear_slots, data, sizeof disp_state().terminal.clear_slots);
      break;
    case TC_CLEAR_AREA:
      if (data) clear_area(static_cast<const int *>(data));
      break;
    case TC_WRITE_CELLS:
      if (data) {
        const int *q = static_cast<const int *>(data);
        write_cells(q[0], q[1], q[2]);
      }
      break;
    case TC_CURSOR_STYLE_ALT:
    case TC_CURSOR_STYLE_NORMAL:
      // A style may show the cursor, and it goes out after a pending hide.
      before_cells();
      emit(disp_video(sub == TC_CURSOR_STYLE_ALT ? VS_CURSOR_INSERT : VS_CURSOR_NORMAL));
      disp_state().terminal.cursor_shown = -1;
      break;
    case TC_BELL: emit(disp_video(VS_BELL)); break;
    default: break;
  }
  return 0;
}

// ---- raw mode ----

void install_handlers() {
  rt_term_install_handlers([] { fw::term::restore(); });
}

void enter_raw() { rt_term_enter_raw(disp_state().terminal.in_fd, disp_state().terminal.out_fd, disp_video(VS_LEAVE)); }

void leave_raw() { rt_term_leave_raw(); }

// Takes the terminal's real size when it differs from what the display uses.
void pick_up_size() {
  int rows = 0, cols = 0;
  if (rt_term_size(disp_state().terminal.out_fd, &rows, &cols) != 0) return;
  const disp_term &t = fw::display::term();
  if (rows == t.lines && cols == t.columns) return;
  disp_terminal_resized(rows, cols);
  size_from_description();
}

// Where the terminal has a screen of its own for the display (an enter
// sequence), the shell's screen keeps nothing that a command run meanwhile
// wrote: the place the display was given back at is saved (DECSC) and, when
// the display is taken again, the cursor goes back there and the rest of the
// screen is erased. At the program's end the shell's screen is as it was.
bool own_screen() {
  const char *enter = disp_video(VS_ENTER);
  return enter && *enter;
}

void start(bool keep_screen) {
  install_handlers();
  enter_raw();
  if (!keep_screen) {
    if (disp_state().terminal.place_saved) emit("\0338\033[J");
    disp_state().terminal.place_saved = false;
    emit(disp_video(VS_ENTER));
  }
  disp_state().terminal.lines = disp_state().terminal.cols = 0;
  size_from_description();
  forget_screen();
  rt_term_take_resized();
  pick_up_size();
  flush_out();
}

void finish() {
  disp_state().terminal.off_pending = false;  // the cursor is shown below
  if (disp_state().terminal.lines > 0) move_to(disp_state().terminal.lines - 1, 0);
  emit(disp_video(VS_ATTR_RESET));
  emit(disp_video(VS_CURSOR_ON));
  emit(disp_video(VS_LEAVE));
  if (own_screen() && !disp_state().terminal.place_saved) {
    emit("\0337");
    disp_state().terminal.place_saved = true;
  }
  flush_out();
  leave_raw();
}

// Waits up to `tenths` for a byte (-1: without limit); 1 when one is there.
int wait_input(int tenths) {
  while (true) {
    if (rt_term_take_resized()) {
      pick_up_size();
      disp_update();
      flush_out();
    }
    int r = rt_term_wait(disp_state().terminal.in_fd, tenths < 0 ? -1 : tenths * 100);
    if (r < 0) {
      if (tenths < 0) continue;
      return 0;
    }
    return r;
  }
}

int read_key() {
  flush_out();
  while (true) {
    if (!wait_input(-1)) continue;
    int b = rt_term_read(disp_state().terminal.in_fd);
    if (b == -2) continue;  // interrupted
    return b;               // a byte, or -1 at the end of input
  }
}

int spawn(int held, const char *command) {
  flush_out();
  bool was_raw = rt_term_is_raw();
  if (was_raw) {
    emit(disp_video(VS_ATTR_RESET));
    emit(disp_video(VS_LEAVE));
    flush_out();
    leave_raw();
  }
  int r = rt_os_run_command(command ? command : "");
  if (was_raw) {
    enter_raw();
    emit(disp_video(VS_ENTER));
    flush_out();
    forget_screen();
    // What the command printed is on the screen now: the display repaints.
    if (held) disp_terminal_resized(fw::display::term().lines, fw::display::term().columns);
  }
  return r;
}

}  // namespace

extern "C" {

int term_driver(int op, int arg, void *data) {
  switch (op) {
    case PI_IO_START: start(arg == PI_IO_START_KEEP_SCREEN); return 0;
    case PI_IO_END: finish(); return 0;
    case TERM_OP_FLUSH: flush_out(); return 0;
    case PI_IO_GETKEY:
    case PI_IO_GETKEY_RAW: return read_key();
    case PI_IO_WAIT_INPUT: {
      int tenths = data ? *static_cast<int *>(data) : arg;
      flush_out();
      return wait_input(tenths);
    }
    case PI_IO_CONTROL: return control(arg, data);
    case PI_IO_CLEAR_INPUT:
      rt_term_flush_input(disp_state().terminal.in_fd);
      return 0;
    case PI_IO_SPAWN: return spawn(arg, static_cast<const char *>(data));
    case PI_IO_SLEEP:
      flush_out();
      if (data) rt_os_sleep_ms(*static_cast<int *>(data));
      return 0;
    default: return 0;
  }
}

}  // extern "C"

namespace fw::term {

void use_fds(int in_fd, int out_fd) {
  disp_state().terminal.in_fd = in_fd;
  disp_state().terminal.out_fd = out_fd;
}

long bytes_written() { return disp_state().terminal.written; }

void set_plain(bool on) { disp_state().terminal.plain = on; }

void restore() {
  if (!rt_term_is_raw()) return;
  disp_state().terminal.out.clear();
  disp_state().terminal.off_pending = false;
  emit(disp_video(VS_ATTR_RESET));
  emit(disp_video(VS_CURSOR_ON));
  emit(disp_video(VS_LEAVE));
  flush_out();
  leave_raw();
}

void reset() {
  restore();
  disp_state().terminal = {};
  rt_term_take_resized();
}

}  // namespace fw::term
