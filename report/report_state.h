// Report writer state: the one process-wide record of the report writer,
// with one reset for tests. Parts are added as the report writer grows (the
// driver registry, the cursor counter, TM scopes and the viewer later).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "report/engine/errors.h"
#include "report/engine/handles.h"
#include "report/engine/host_services.h"
#include "report/engine/rw_runner.h"
#include "report/output/drivers.h"
#include "report/viewer/print_state.h"
#include "report/viewer/viewer_state.h"

struct scr_record;
struct rw_component;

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
  scr_record *run_screen = nullptr;  // the screen a run started from (RWOPTIONS lives there)
};

// The report runner (engine/rw_runner.cpp).
struct RunnerState {
  rw_remote_hook_fn remote_hook = nullptr;  // the three-tier service; nothing installs one
};

// How the report writer shows its messages; tests put a recorder here.
struct Ui {
  void (*show_error)(const char *text) = nullptr;  // the quiet error display (sm_quiet_err)
  // Questions such as "Overwrite existing file ...?" (sm_message_box): the button's code.
  int (*message_box)(const char *text, const char *title, int style, const char *extra) = nullptr;
};

// Output drivers and devices (output/driver_registry.cpp, output/device*.cpp).
struct DriverState {
  rwd_driver_entry *head = nullptr;  // registered drivers, in registration order
  rw_windows_services_fn windows_services = nullptr;  // installed by the Windows layer
  int handover_vpos = 0;           // hand-over slot 1: where the next device starts
  void *handover_tree = nullptr;   // hand-over slot 2: a copy of the last report's tree
  int status_interval = 10;        // draws between refreshes of the status screen
};

// Settings of the report-writer properties (engine/rw_props.cpp); the
// poll interval is drivers.status_interval.
struct PropSettings {
  int merge_is_broken = 0;
};

// Open report format screens (engine/format.cpp).
struct FormatState {
  uint32_t opening_flags = 0;  // the open flags while a format's window opens; the screen start reads them
};

// Retrieval (engine/rw_sources.cpp): report cursors and TM scopes follow the
// nesting of open Details.
struct RetrievalState {
  int cursors = 0;                  // report cursors open; the next is named by this count
  std::vector<std::string> scopes;  // TM scope names, innermost last
  // Group breaks (engine/rw_groups.cpp): each Group's break field, parsed
  // when its Detail starts.
  std::map<const rw_component *, rw_break_field> break_fields;
};

// The report wizard's helpers (engine/wizard_functions.cpp).
struct WizardState {
  int fetch_offset = 0;  // occurrences wz_fetch_labels has shifted past
  char name[32] = {};    // the last widget name built; valid until the next
};

// The report browser (viewer/browser.cpp): the dialog as the user last left it.
struct BrowserState {
  std::string report_file;        // smrwfile; empty: none
  std::string report_name;        // smrwrpt; "(main)" or empty: the file's main report
  std::vector<std::string> args;  // arguments, a backslash before each double quote and backslash
  int no_warnings = 0;            // 1: warnings suppressed
  int send_group = 1;             // 1 view, 2 print, 3 print to file
};

struct State {
  Ui ui;
  PropSettings props;
  HandleState handles;
  rw_error_state errors = {};  // threshold 1 once used (see errors.cpp)
  HostState host;
  DriverState drivers;
  FormatState formats;
  RunnerState runner;
  RetrievalState retrieval;
  WizardState wizard;
  BrowserState browser;
  ViewerState viewer;
  PrintState print;
};

State &state();
// Frees the handles, the error state and the last message, and puts every
// part back as it starts (tests).
void reset();

}  // namespace fw::report
