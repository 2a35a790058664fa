// Report writer state: the one record and its reset.
#include "report/report_state.h"

#include "display/display.h"
#include "report/engine/components.h"
#include "report/output/rwd_colors.h"
#include "report/viewer/viewer_internal.h"

namespace fw::report {

namespace {
State g_state;
}

State &state() {
  // Defaults are filled in at each call because reset leaves them zero or null; a function a test
  // has installed is kept.
  if (g_state.errors.threshold < 1) g_state.errors.threshold = 1;
  if (!g_state.ui.show_error) g_state.ui.show_error = sm_quiet_err;
  if (!g_state.ui.message_box) g_state.ui.message_box = sm_message_box;
  return g_state;
}

void reset() {
  // The tree and the parts are released first, since the assignment below overwrites the pointers
  // to them.
  auto *tree = static_cast<rw_component *>(g_state.drivers.handover_tree);
  rw_tree_free(&tree);
  drivers_reset();
  handles_reset();
  errors_reset();
  colors_reset();
  viewer_reset();
  g_state = State{};
}

}  // namespace fw::report
