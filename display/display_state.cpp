// Character display: shared state, settings and the terminal hook edge.
#include "display/menus.h"
#include "display/display_state.h"

#include "display/display.h"
#include "display/process_state.h"
#include "display/video.h"
#include "display/work_buffers.h"
#include "executive/executive.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"
#include "foundation/runtime_options.h"

namespace fw::display {
State &process_state() {
  static State s;
  return s;
}
}  // namespace fw::display

namespace {
// The display's state (process_state.h).
fw::display::State &disp_state() { return fw::display::process_state(); }
}  // namespace

int disp_first_row = 0;
int disp_subdialog_flag = 0;
unsigned char disp_busy[2] = {0, 0};
int mline_status_attr = 7;
int disp_option_mask = 15;  // cleared when a notification hook is installed

namespace fw::display {

DisplayState &state() { return disp_state().shared; }

bool output_off() { return sm_inquire(I_NODISP) != 0; }

bool gui() { return pi_notify_hook != nullptr; }

int term_call(int op, int arg, void *data) { return pi_io_call(op, arg, data); }

// The display's settings are run-time options: setup files and the
// application set them through sm_option.
int setup_value(int id) { return option(id); }

// A run-time option as the option table holds it (it starts at the
// documented values).
int option(int number) { return sm_option(number, RT_OPTION_QUERY); }

scr_record *top_window() { return exe_current_screen(); }

// Whether the character-mode menu driver runs a menu now.
bool menu_running() { return menu_driver_mode() != -1; }

static void ensure_buffers() {
  if (!disp_buffers()->text[0]) disp_alloc_buffers();
}

char *comp_chars() { ensure_buffers(); return disp_buffers()->text[0]; }
uint32_t *comp_attrs() { ensure_buffers(); return disp_buffers()->attr[0]; }
char *status_chars() { ensure_buffers(); return disp_buffers()->text[1]; }
uint32_t *status_attrs() { ensure_buffers(); return disp_buffers()->attr[1]; }

void reset_status_line();
void reset_status_bar();
void reset_messages();
void reset_message_windows();
void reset_formatter();

void reset() {
  disp_state().shared = {};
  disp_video_settings();
  disp_release_buffers();
  disp_alloc_buffers();
  reset_status_bar();
  reset_status_line();
  reset_messages();
  reset_message_windows();
  reset_formatter();
  disp_state().cursor_position = {};
  disp_state().popup = {};
  disp_state().tabs = {};
  disp_state().soft_keys = {};
}

}  // namespace fw::display

extern "C" uint32_t disp_flag_word(void) { return fw::display::state().flag_word; }
extern "C" void disp_set_flag_word(uint32_t flags) { fw::display::state().flag_word = flags; }
