// Resetting the executive's modules to their start-up state.
#include "display/zoom.h"
#include "executive/executive_state.h"
#include "executive/exe_internal.h"
#include "executive/ctrl_strings.h"
#include "executive/field_ref.h"
#include "screen/form_readers.h"
#include "executive/scroll_store.h"
#include "executive/input_loop.h"
#include "executive/local_data_blocks.h"
#include "executive/number_fields.h"
#include "screen/form_sections.h"
#include "executive/screen_data.h"

namespace fw::exe {
void reset_all() {
  fw::ldb::reset();  // the blocks go back on the stack and close with it
  while (windows().top) {
    scr_record *s = windows().top;
    windows().current = s;
    ffile_close_screen(nullptr);
  }
  reset_form_stack();
  reset_windows();
  reset_ctrls();
  reset_keys();
  reset_cursor_position();
  reset_globals();
  reset_wselect();
  reset_scroll_stores();
  reset_input();
  zoom_reset();
  number_format_reset();
  reset_snapshots();
  state().date_words = DateWords{};
  state().rx_groups = RxGroups{};
  state().view_follow = ViewFollow{};
  state().modal = ModalWords{};
}
}  // namespace fw::exe
