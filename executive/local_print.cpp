// Local print: the display image written to a temporary file and handed to
// the local print command of the setup.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/window_geometry.h"
#include "executive/ctrl_strings.h"
#include "executive/key_input.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "foundation/inquire.h"
#include "foundation/messages.h"
#include "foundation/os/os.h"
#include "foundation/setup.h"
#include "screen/objects.h"

namespace {

constexpr int kMsgNoTemp = 32840;   // SM_NOTEMP
constexpr int kMsgLprint = 32848;   // SM_LPRINT
constexpr size_t kCommandMax = 359;  // the command buffer holds 360 bytes

void write_rule(FILE *f, int width) {
  std::string rule(static_cast<size_t>(width), '-');
  std::fprintf(f, "%s\n", rule.c_str());
}

// One display row as the windows from the base form upward draw it; columns
// whose attribute has the blank bit come out as blanks.
std::string display_row(int row, int width) {
  char *chars = fw::display::comp_chars();
  uint32_t *attrs = fw::display::comp_attrs();
  std::memset(chars, ' ', static_cast<size_t>(width));
  for (int c = 0; c < width; ++c) attrs[c] = DA_NORMAL;
  // The windows draw only the dirty part of a row: the whole row is marked,
  // and the next flush writes it out again unchanged.
  disp_dirty_span(row, 0, width);
  for (scr_record *w = exe_base_screen(); w; w = w->above) {
    if (!fw::display::hidden(w)) disp_draw_window_row(w, row);
    if (w == exe_current_screen()) break;
  }
  std::string line(chars, static_cast<size_t>(width));
  for (int c = 0; c < width; ++c)
    if (attrs[c] & DA_BLANK) line[static_cast<size_t>(c)] = ' ';
  return line;
}

// The local print command with the file name in place of its "%s" (as one
// quoted shell word) and "%%" as a percent sign. The command comes from the
// setup, but it is not used as a printf format: another conversion in it
// cannot read a missing argument. Empty when it does not fit.
std::string print_command(const char *format, const char *file) {
  std::string out;
  for (const char *p = format; *p; ++p) {
    if (*p == '%' && p[1] == 's') {
      out += fw::exe::shell_quote(file);
      ++p;
    } else if (*p == '%' && p[1] == '%') {
      out += '%';
      ++p;
    } else {
      out += *p;
    }
  }
  return out.size() <= kCommandMax ? out : std::string();
}

}  // namespace

extern "C" {

int inp_local_print_file(const char *file) {
  if (!file) return -1;
  const char *command = cfg_option_value(SO_LPRINT);
  if (command && *command) {
    std::string line = print_command(command, file);
    if (line.empty()) return -1;
    return pi_io_call(PI_IO_SPAWN, 0, const_cast<char *>(line.c_str()));
  }
  char text[360];
  const char *format = msg_format(kMsgLprint, "s", nullptr);
  if (format) std::snprintf(text, sizeof text, format, file);
  else std::snprintf(text, sizeof text, "%s %s", sm_msg_get(kMsgLprint) ? sm_msg_get(kMsgLprint) : "", file);
  sm_err_reset(text);
  return 0;
}

int inp_local_print(void) {
  const char *name = sm_tmpnam();
  FILE *f = name ? rt_fopen(name, RT_FOPEN_W) : nullptr;
  if (!f) {
    sm_femsg(kMsgNoTemp, nullptr);
    return -1;
  }
  std::string file = name;
  int width = sm_inquire(I_NCOLMS), lines = sm_inquire(I_NLINES);
  if (width < 0) width = 0;
  if (width > 256) width = 256;
  write_rule(f, width);
  disp_mark_pass(0);
  for (int row = 0; row < lines && width > 0; ++row) {
    std::string line = display_row(row, width);
    std::fprintf(f, "%.*s\n", width, line.c_str());
  }
  write_rule(f, width);
  std::fprintf(f, "%.*s\n", width, fw::display::status_chars());
  rt_fclose(f);
  return inp_local_print_file(file.c_str());
}

}  // extern "C"
