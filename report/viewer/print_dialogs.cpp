// The print dialogs: print ("rwviewpd"), printer setup ("rwviewps"), page
// setup ("rwviewpl") and the output file ("rwviewfn"), each a screen of the
// report writer's system library run by the browser's screen loop, or, in
// the Windows printing mode, the Windows print dialog.
#include <algorithm>
#include <cstring>
#include <string>

#include "executive/ctrl_strings.h"
#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "executive/input_loop.h"
#include "executive/keys.h"
#include "report/output/metafile.h"
#include "report/report_state.h"
#include "report/viewer/print.h"
#include "report/viewer/print_internal.h"
#include "report/viewer/viewer.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "script/registry.h"

namespace {

using fw::report::PrintState;
using fw::report::PT_DRIVER;
using fw::script::reg_fn;

constexpr int kExpose = 0x100;   // K_EXPOSE of a screen function's flags
constexpr int kKeyApp2 = 0x6202;  // the viewer screen's print key

PrintState &ps() { return fw::report::state().print; }

// A null answer becomes an empty string, so callers can store the result in the settings without a
// check; an empty entry there counts as not set.
std::string field(const char *name) {
  const char *t = sm_n_fptr(name);
  return t ? t : "";
}

// The result may point into `text`, so it must be used before that string changes.
const char *or_default(const std::string &text, const char *fallback) { return text.empty() ? fallback : text.c_str(); }

int selected(const char *widget) { return sm_prop_get_int(sm_prop_id(widget), PR_SELECTED) == 1 ? 1 : 0; }
void set_widget(const char *widget, int prop, int value) { sm_prop_set_int(sm_prop_id(widget), prop, value); }

// The item of a group that is selected (from 1), or 0.
int selected_item(const char *group, int items) {
  for (int i = 1; i <= items; ++i)
    if (sm_isselected(group, i) == 1) return i;
  return 0;
}

// Opens one of the dialog screens. Its result is no sign of the user's choice: each dialog's OK
// function stores what was chosen.
int open_dialog(const char *screen) {
  exe_run_ctrl_string((std::string("^sm_rw_browse_menu ") + screen).c_str());
  return 0;
}

int page_count() {
  rwd_metafile *reader = rwv_current_reader();
  return reader ? rwd_metafile_info(reader, 0) : 0;
}

// The Windows print dialog in place of the screens.
int windows_dialog(bool setup) {
  // The dialog's answer goes into the same state that the screens fill, so the print that follows
  // needs no case of its own for these choices.
  PrintState &p = ps();
  fw::report::WindowsPrint ask;
  rwd_print_request &r = ask.request;
  // With no range and output to a file, a print request carries RWD_PR_PRINT, RWD_PR_ALL_PAGES and
  // RWD_PR_TO_FILE.
  r.flags = (setup ? RWD_PR_SETUP : RWD_PR_PRINT) | (p.range ? 0 : RWD_PR_ALL_PAGES) | (p.to_file ? RWD_PR_TO_FILE : 0);
  r.from_page = p.from_page;
  r.to_page = p.to_page;
  r.page_count = page_count();
  // Nothing has been stored yet, so a cancelled dialog leaves the settings as they were.
  if (!ask.send()) return 0;
  p.printer_data = r.selection;
  p.to_file = (r.flags & RWD_PR_TO_FILE) ? 1 : 0;
  p.orientation = r.orientation;
  // The duplex chosen in the dialog is kept too.
  p.duplex = r.duplex;
  ask.take_paper();
  // take_paper() rebuilds the page setup only for a changed paper; a new orientation or duplex
  // alone needs this call.
  fw::report::print_setup_rebuild();
  // Setup ends before the page range is touched and before the print key is queued.
  if (setup) return 0;
  p.range = 0;
  // For all pages the stored page numbers stay as they are; with range 0 the print passes 0 and 0
  // instead.
  if (!(r.flags & RWD_PR_ALL_PAGES)) {
    p.range = 1;
    p.from_page = r.from_page;
    p.to_page = r.to_page;
  }
  // Printing is not done here: the key is pushed back for the viewer screen, whose print key it
  // is.
  sm_ungetkey(kKeyApp2);
  return 0;
}

// Relies on the four margin keys being consecutive in the order left, right, top, bottom, the same
// order as kMarginFields.
int margin_key(int i) { return fw::report::PT_LEFTMARGIN + i; }
constexpr const char *kMarginFields[4] = {"lm", "rm", "tm", "bm"};

constexpr uint8_t kInt = REG_F_EXPR;
reg_func_entry g_proto_rows[] = {
    {"sm_rw_view_printer_dialog(s)", reg_fn(&sm_rw_view_printer_dialog), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_rw_view_print()", reg_fn(&sm_rw_view_print), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_rw_view_printer_getoutput()", reg_fn(&sm_rw_view_printer_getoutput), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_rw_view_printer_ok()", reg_fn(&sm_rw_view_printer_ok), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_rw_view_printer_setup_ok()", reg_fn(&sm_rw_view_printer_setup_ok), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_rw_view_page_setup()", reg_fn(&sm_rw_view_page_setup), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_rw_view_page_setup_ok()", reg_fn(&sm_rw_view_page_setup_ok), REG_IMPL_NATIVE, kInt, 0, 0},
};
reg_func_entry g_screen_rows[] = {
    {"sm_rw_view_printer_entry", reg_fn(&sm_rw_view_printer_entry), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_rw_view_printer_setup_entry", reg_fn(&sm_rw_view_printer_setup_entry), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_rw_view_page_setup_entry", reg_fn(&sm_rw_view_page_setup_entry), REG_IMPL_NATIVE, kInt, 0, 0},
};

}  // namespace

namespace fw::report {

// Runs at the end of loading the settings. The count is passed by address, so it is set afresh for
// the second table.
void print_install_functions() {
  int n = static_cast<int>(sizeof g_proto_rows / sizeof g_proto_rows[0]);
  sm_install(PROTO_FUNC, g_proto_rows, &n);
  n = static_cast<int>(sizeof g_screen_rows / sizeof g_screen_rows[0]);
  sm_install(SCREEN_FUNC, g_screen_rows, &n);
}

}  // namespace fw::report

extern "C" {

// Just "setup" selects the setup dialog; a null or other word gets the print dialog.
int sm_rw_view_printer_dialog(const char *what) {
  const bool setup = what && std::strcmp(what, "setup") == 0;
  if (!ps().windows_mode) return open_dialog(setup ? "rwviewps" : "rwviewpd");
  return windows_dialog(setup);
}

int sm_rw_view_printer_entry(char *, int flags) {
  PrintState &p = ps();
  sm_n_putfield("driver", or_default(p.text[fw::report::PT_DRIVER], "Generic Printer"));
  // When the screen is merely exposed again, the page fields and choices keep what the user has
  // entered; the driver above is refreshed each time.
  if (!(flags & kExpose)) {
    // The last page never starts below the first: a stored 5 to 2 is offered as 5 to 5.
    p.to_page = std::max(p.from_page, p.to_page);
    if (p.from_page > 0) sm_n_itofield("frompage", p.from_page);
    if (p.to_page > 0) sm_n_itofield("topage", p.to_page);
    if (p.to_file) {
      sm_select("printtofile", 1);
    } else {
      sm_deselect("printtofile", 1);
    }
    // Item 1 of the group stands for all pages, item 2 for the page range.
    sm_select("range", p.range ? 2 : 1);
  }
  sm_n_validate("frompage");
  sm_n_validate("topage");
  return 0;
}

int sm_rw_view_printer_ok(void) {
  PrintState &p = ps();
  p.text[fw::report::PT_DRIVER] = field("driver");
  // Must follow the store of DRIVER, from which it picks "text" or "postscript".
  fw::report::print_driver_choose();
  p.from_page = sm_n_intval("frompage");
  p.to_page = sm_n_intval("topage");
  p.to_file = sm_isselected("printtofile", 1) == 1 ? 1 : 0;
  p.range = sm_isselected("range", 2) == 1 ? 1 : 0;
  // Read last first: the dialog closes, then the viewer prints.
  sm_ungetkey(kKeyApp2);
  sm_ungetkey(KEY_CLWIN);
  return 0;
}

int sm_rw_view_printer_setup_entry(char *, int flags) {
  using namespace fw::report;
  if (flags & kExpose) return 0;
  PrintState &p = ps();
  // Piping is not offered here: printing writes a file the command gets.
  set_widget("usepipe", PR_SELECTED, 0);
  set_widget("usepipe", PR_HIDDEN, 1);
  // A PIPE_OUTPUT of 1 read from the settings file is dropped once this dialog opens, even if it
  // is left without OK.
  p.pipe_output = 0;
  sm_n_putfield("driver", or_default(p.text[PT_DRIVER], "Generic Printer"));
  sm_n_putfield("device", p.text[PT_DEVICEFILE].c_str());
  sm_n_putfield("spoolfile", p.text[PT_SPOOL_FILE].c_str());
  // An empty command leaves the field with the screen's own content, whereas the two fields above
  // are blanked.
  if (!p.text[PT_SPOOL_COMMAND].empty()) sm_n_putfield("spoolcmd", p.text[PT_SPOOL_COMMAND].c_str());
  set_widget("usepipe", PR_SELECTED, p.pipe_output);
  set_widget("saveonexit", PR_SELECTED, p.save_on_exit);
  sm_s_val();
  return 0;
}

int sm_rw_view_printer_setup_ok(void) {
  using namespace fw::report;
  PrintState &p = ps();
  p.text[PT_DRIVER] = field("driver");
  p.text[PT_DEVICEFILE] = field("device");
  p.text[PT_SPOOL_FILE] = field("spoolfile");
  p.text[PT_SPOOL_COMMAND] = field("spoolcmd");
  p.pipe_output = selected("usepipe");
  p.save_on_exit = selected("saveonexit");
  print_driver_choose();
  p.printer_device = p.text[PT_DEVICEFILE];
  // Points into printer_device's own buffer, so whoever changes that string must set this pointer
  // again; an empty device gives null.
  p.printer_data = p.printer_device.empty() ? nullptr : p.printer_device.data();
  sm_ungetkey(KEY_CLWIN);
  return 0;
}

int sm_rw_view_page_setup(void) {
  // The Windows services have no page setup of their own: the screen is used.
  if (ps().windows_mode) {
    rw_windows_services_fn services = fw::report::state().drivers.windows_services;
    // A nonzero answer means the services dealt with the request; zero, or no services at all,
    // falls through to the screen.
    if (services && services(RW_WS_PAGE_SETUP, 0, nullptr) != 0) return 0;
  }
  return open_dialog("rwviewpl");
}

int sm_rw_view_page_setup_entry(char *, int flags) {
  using namespace fw::report;
  if (flags & kExpose) return 0;
  PrintState &p = ps();
  if (!p.text[PT_PAPER_SIZE].empty()) {
    sm_n_putfield("paper_sizes", p.text[PT_PAPER_SIZE].c_str());
  } else {
    // With no paper stored, the screen's initial choice becomes the setting at once, so the custom
    // size below has a text to fall back on.
    p.text[PT_PAPER_SIZE] = field("paper_sizes");
  }
  sm_n_putfield("custom_size", or_default(p.text[PT_CUSTOM_PAPER_SIZE], p.text[PT_PAPER_SIZE].c_str()));
  sm_select("GOrient", p.orientation == 1 ? 2 : 1);
  // Duplex 1 to 3 are items 2 to 4 and other values item 1. The OK function reverses this: duplex
  // 2 shows as item 3 and returns as 2, while item 1 returns as -1.
  sm_select("GDuplex", p.duplex >= 1 && p.duplex <= 3 ? p.duplex + 1 : 1);
  for (int i = 0; i < 4; ++i) sm_n_putfield(kMarginFields[i], p.text[margin_key(i)].c_str());
  sm_s_val();
  return 0;
}

int sm_rw_view_page_setup_ok(void) {
  using namespace fw::report;
  // On a failed validation nothing is stored and no close key is queued.
  if (sm_s_val() != 0) return -2;
  PrintState &p = ps();
  p.text[PT_PAPER_SIZE] = field("paper_sizes");
  // The custom size is kept only while the paper is "Custom"; choosing another paper empties it.
  p.text[PT_CUSTOM_PAPER_SIZE] = p.text[PT_PAPER_SIZE] == "Custom" ? field("custom_size") : std::string();
  for (int i = 0; i < 4; ++i) p.text[margin_key(i)] = field(kMarginFields[i]);
  p.orientation = selected_item("GOrient", 2) == 1 ? 0 : 1;
  const int duplex = selected_item("GDuplex", 4);
  p.duplex = duplex >= 2 ? duplex - 1 : -1;
  // Prints start from a copy of the built page setup, not from these texts, so it has to be
  // rebuilt here.
  print_setup_rebuild();
  sm_ungetkey(KEY_CLWIN);
  return 0;
}

int sm_rw_view_printer_getoutput(void) {
  // rwv_open_print_device clears this name before the dialog and reads it afterwards; if it is
  // still empty, no device is opened.
  ps().output_file = field("output");
  sm_ungetkey(KEY_CLWIN);
  return 0;
}

}  // extern "C"
