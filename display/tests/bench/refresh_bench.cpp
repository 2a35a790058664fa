// Bytes the terminal receives for a full repaint of an 80x24 form and for a
// change of one field, measured through the terminal driver on a
// pseudo-terminal. Prints the counts beside the cells the screen holds.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/display.h"
#include "display/terminal/term_driver.h"
#include "display/video.h"
#include "executive/key_input.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "foundation/memory.h"
#include "foundation/startup/startup.h"
#include "screen/create.h"
#include "screen/objects.h"
#include "tools/common/tool_usage.h"

namespace {

const char *const *video() {
  static const char *t[VS_COUNT] = {};
  // The line and column counts are stored as one byte holding the number itself, not as digits.
  // The arrays are static because the table keeps pointers to them after the call.
  static const char lines[] = {24, 0}, cols[] = {80, 0}, amask[] = {0x1F, static_cast<char>(0xF0), 0};
  t[VS_LINES] = lines;
  t[VS_COLUMNS] = cols;
  t[VS_CURSOR_POS] = "\033[%i%d;%dH";
  t[VS_CLEAR_SCREEN] = "\033[H\033[2J";
  t[VS_CLEAR_EOL] = "\033[K";
  t[VS_CURSOR_ON] = "\033[?25h";
  t[VS_CURSOR_OFF] = "\033[?25l";
  t[VS_ATTR_RESET] = "\033[0m";
  t[VS_AMASK] = amask;
  t[VS_FG_COLOR] = "\033[3%dm";
  t[VS_BG_COLOR] = "\033[4%dm";
  t[VS_SLOT_FIRST + 5] = "\033[1m";
  // The position is the display's colour and the digit the terminal's: colour 1 gives 4, blue in
  // ANSI numbering.
  t[VS_COLOR_CODES] = "04261537";
  return t;
}

fld_record *field(scr_record *s, int row, int col, int len, const char *text) {
  auto *f = static_cast<fld_record *>(obj_new(OBJ_FIELD, s));
  f->length = static_cast<uint8_t>(len);
  f->n_elems = 1;
  f->elems = static_cast<fld_element *>(mem_zalloc(sizeof(fld_element)));
  fld_element &e = f->elems[0];
  e.row = static_cast<uint8_t>(row);
  e.col = static_cast<uint8_t>(col);
  // The extra zeroed byte ends the string. Blanks fill the length first, so "value 7" in 30 cells
  // leaves 23 blanks, and longer text is cut at len.
  e.text = static_cast<char *>(mem_zalloc(len + 1));
  std::memset(e.text, ' ', len);
  std::memcpy(e.text, text, std::min<size_t>(std::strlen(text), len));
  e.attr = 0x0107;  // white on blue
  e.eflags[3] = EF3_ATTR_CACHED;
  e.field = f;
  scr_append_elements(s, f);
  return f;
}

}  // namespace

int main(int argc, char **argv) {
  if (fw::tools::asks_for_help(argc, argv)) return fw::tools::show_usage("usage: bench_display_refresh\nPrints the bytes the terminal receives for a full repaint of an 80x24 form and\nfor a change of one field, beside the cells the screen holds (a benchmark).\n");
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  grantpt(master);
  unlockpt(master);
  int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  // The size matches the 24 lines and 80 columns of the video table.
  winsize ws{};
  ws.ws_row = 24;
  ws.ws_col = 80;
  ioctl(master, TIOCSWINSZ, &ws);
  // Without this, drain would wait for more output once the pseudo-terminal is empty.
  fcntl(master, F_SETFL, O_NONBLOCK);
  // Nothing else reads the master side, and its buffer is finite; output left there could block a
  // later write.
  auto drain = [&] {
    char buf[65536];
    while (read(master, buf, sizeof buf) > 0) {
    }
  };

  disp_video_install(video());
  rt_started = 1;
  // The descriptors are set before PI_IO_START, so the driver starts on the pseudo-terminal
  // instead of descriptors 0 and 1.
  fw::term::use_fds(slave, slave);
  term_driver_hook = term_driver;
  term_driver(PI_IO_START, 0, nullptr);
  sbar_init();

  auto *s = static_cast<scr_record *>(obj_new(OBJ_SCREEN, nullptr));
  // One of the 24 lines is left for the status line.
  s->rows = 23;
  s->cols = 80;
  std::memset(s->window_state, 255, 4);
  s->attr = 7;
  fld_record *fields[20];
  char label[32];
  for (int i = 0; i < 20; ++i) {
    std::snprintf(label, sizeof label, "value %d", i);
    // Even fields start at column 2 and odd ones at column 42, one to a row: field 7 is on row 8,
    // column 42.
    fields[i] = field(s, 1 + i, (i % 2) * 40 + 2, 30, label);
  }
  exe_set_current_screen(s);
  sm_setbkstat("Ready", 7);
  drain();

  // The counter is compared before and after, so the output of the setup stays out of the result.
  long before = fw::term::bytes_written();
  s->sflags |= SF_CHANGED_WHOLE;
  sm_flush();
  long full = fw::term::bytes_written() - before;
  drain();

  before = fw::term::bytes_written();
  // "value 7" and "changed" differ in all seven positions. The text is written straight into the
  // element, so the element must be marked for the flush to send it.
  std::memcpy(fields[7]->elems[0].text, "changed", 7);
  disp_mark_element(&fields[7]->elems[0]);
  sm_flush();
  long one = fw::term::bytes_written() - before;
  drain();

  term_driver(PI_IO_END, 0, nullptr);
  std::printf("full repaint of 80x24 (20 fields): %ld bytes; the screen holds %d cells\n", full, 80 * 24);
  std::printf("one field of 30 cells changed (7 characters differ): %ld bytes\n", one);
  return 0;
}
