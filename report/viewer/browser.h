// The report browser: the "Report" menu on the system bar, its dialog
// (file, report, arguments, output choice) and the run it starts.
#pragma once

#include <string>

extern "C" {

// Start-up: the menu script and the "Report" submenu, the installed functions.
int rwv_browser_init(void);
// Shutdown (first of the report writer's): the menu script unloaded, the
// state freed, the report writer's system library closed.
void rwv_browser_exit(void);

// "viewer" opens the viewer empty; any other name opens that screen and runs
// it until it closes. 0, or -1 when the screen did not open.
int sm_rw_browse_menu(const char *name);
// Runs the input of the screen just opened until it closes; the last key.
int rwv_browse_loop(void);
// Runs the report of the dialog (preview: from a screen showing a report
// format); the run's result, -1 when no invocation could be built.
int sm_rw_browse_start(int preview);
int sm_rw_browse_filebox(const char *pattern, const char *title);
// Fills the report list: "(main)" and the named Reports of the chosen file. 1.
int sm_rw_browse_dropdown(void);
int sm_rw_browse_run(void);
int sm_rw_brwbin_entry(char *name, int flags);
int sm_rw_browse_args_restore(void);
int sm_rw_browse_args_save(void);

}  // extern "C"

namespace fw::report {

// What the dialog holds between openings.
struct BrowseChoice {
  std::string file, report;
  const std::string *args = nullptr;  // arguments as stored (escaped)
  int arg_count = 0;
  int no_warnings = 0;
  int send_group = 1;
};

// A text with a backslash before every double quote and backslash, as the
// invocation tokenizer reads it back; and the reverse.
std::string browse_escape(const std::string &text);
std::string browse_unescape(const std::string &text);
// The invocation of a choice; a send group other than 2 and 3 is stored
// back as 1.
std::string browse_invocation(BrowseChoice &choice);

}  // namespace fw::report
