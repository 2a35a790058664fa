// Character display: shared state, settings and the terminal hook edge.
#include "display/display_state.h"

#include "display/display.h"
#include "display/video.h"
#include "executive/executive.h"
#include "executive/runtime_options.h"
#include "executive/window_stack.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"
#include "pi/pi.h"

namespace fw::display {

namespace {
DisplayState g_state;
}  // namespace

DisplayState &state() { return g_state; }

bool output_off() { return sm_inquire(I_NODISP) != 0; }

bool gui() { return pi_notify_hook != nullptr; }

int term_call(int op, int arg, void *data) { return pi_io_call(op, arg, data); }

// The display's settings are run-time options: setup files and the
// application set them through sm_option.
int setup_value(int id) { return option(id); }

// PENDING: the executive's run-time option table (sm_option) holding every
// option's start value; until it does, an option still at 0 reads as its
// start value.
int option(int number) {
  int v = sm_option(number, RT_OPTION_QUERY);
  if (v != 0) return v;
  switch (number) {
    case OPT_ER_ACK_KEY: return 32;
    case OPT_ER_SP_WIND: return 1;
    case OPT_EMSGATT: return 0x80C7;
    case OPT_QUIETATT: return 0x0007;
    case OPT_STEXTATT: return 0x0007;
    case OPT_QMSGATT: return 0x93;
    case SV_IND_OPTIONS: return 0xF;
    case SV_SB_OPTIONS: return 1;
    case SV_GA_SELATT: return 0x90;
    case SV_GA_CURATT: return 0x8040;
    case SV_FE_KEEPATTRS: return 0xFFFF;
    case SV_FE_SWATTRS: return 0x80;
    case SV_WWTAB: return 5;
    default: return 0;
  }
}

scr_record *top_window() { return exe_current_screen(); }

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
void reset_formatter();

void reset() {
  g_state = DisplayState{};
  disp_video_settings();
  disp_release_buffers();
  disp_alloc_buffers();
  reset_status_bar();
  reset_status_line();
  reset_messages();
  reset_formatter();
}

}  // namespace fw::display
