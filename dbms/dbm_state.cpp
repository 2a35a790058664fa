// Database manager state: the one record, its reset and the default neighbours.
#include "dbms/dbm_state.h"

#include "display/display.h"
#include "executive/screen_open.h"
#include "foundation/memory.h"
#include "executive/colon_expansion.h"

namespace fw::dbms {

namespace {
State g_state;
}

Ui default_ui() {
  Ui ui;
  ui.show_error = sm_qui_msg;
  ui.message_box = [](const char *text, const char *title, int style) {
    return sm_message_box(text, title, style, nullptr);
  };
  ui.print_file = inp_local_print_file;
  return ui;
}

State &state() {
  // A null show_error marks the whole Ui as not filled in, so a test double must set it or all
  // three members are replaced by the defaults.
  if (!g_state.ui.show_error) g_state.ui = default_ui();
  return g_state;
}

void reset() {
  State &s = state();
  dm_reset(nullptr);
  free_all_bins();
  empty_status_vars();
  clear_statement();
  sm_ffree(s.work);
  sm_ffree(s.model_vector);
  // Must come before the assignment below, which clears the installed flag and drops every
  // remaining pointer.
  if (s.installed) edit_set_colon_hook(nullptr);
  s = State{};
}

}  // namespace fw::dbms

// state() has filled in show_error by now, so passing the returned function back restores the
// earlier display.
extern "C" dm_error_display_fn dm_set_error_display(dm_error_display_fn display) {
  fw::dbms::Ui &ui = fw::dbms::state().ui;
  dm_error_display_fn previous = ui.show_error;
  ui.show_error = display ? display : fw::dbms::default_ui().show_error;
  return previous;
}
