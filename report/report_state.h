// Report writer state: the one process-wide record of the report writer,
// with one reset for tests. Parts are added as the report writer grows (the
// driver registry, the cursor counter, TM scopes and the viewer later).
#pragma once

#include <string>

#include "report/engine/errors.h"
#include "report/engine/handles.h"

namespace fw::report {

// The handle table (handles.cpp): one slot chain per type byte. The table
// is never torn down; a chain goes when its last slot is freed.
struct HandleState {
  rw_handle_slot *chains[256] = {};  // first slot of each type's chain
};

// Host services (host_*.cpp).
struct HostState {
  int syslib = -1;          // library number of the report writer's system library; -1 none
  std::string rwoptions;    // what rw_rwoptions_text last answered
  std::string rwoptions_taken;  // RWOPTIONS the running report took over (not merged again)
  int poll_windows = 0;     // windows open when the status poll started
};

// How the report writer shows its messages; tests put a recorder here.
struct Ui {
  void (*show_error)(const char *text) = nullptr;  // the quiet error display (sm_quiet_err)
};

struct State {
  Ui ui;
  HandleState handles;
  rw_error_state errors = {};  // threshold 1 once used (see errors.cpp)
  HostState host;
};

State &state();
// Frees the handles, the error state and the last message, and puts every
// part back as it starts (tests).
void reset();

}  // namespace fw::report
