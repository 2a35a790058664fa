// The report browser: the "Report" submenu on the system bar, the browser
// dialog (report file, report, arguments, output choice) kept between
// openings, and the run it starts with the invocation built from it.
#include "report/viewer/browser.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/file_box.h"
#include "display/menus.h"
#include "display/message_line.h"
#include "executive/ctrl_strings.h"
#include "executive/field_arrays.h"
#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "executive/input_loop.h"
#include "executive/keys.h"
#include "executive/navigation.h"
#include "executive/screen_hooks.h"
#include "executive/screen_open.h"
#include "executive/window_stack.h"
#include "foundation/library.h"
#include "foundation/os/os.h"
#include "report/engine/components.h"
#include "report/engine/format.h"
#include "report/engine/rw_runner.h"
#include "report/report_state.h"
#include "report/viewer/viewer.h"
#include "screen/colours.h"
#include "screen/fonts.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_errors.h"
#include "screen/properties/property_ids.h"
#include "script/registry.h"
#include "script/vorl_call.h"

using fw::script::reg_fn;

namespace {

constexpr const char *kMenuScript = "rwedmenu", *kSystemMenus = "smsysmen", *kMainMenu = "sm_main_menu";
// Stands for the file taken without a report name: the dropdown lists it first, and
// browse_invocation drops it, so no "!" part is written.
constexpr const char *kMain = "(main)";
// The argument grid holds at most this many arguments of at most this many
// characters.
constexpr int kMaxArgs = 50, kArgLength = 79;
constexpr int kScreenExpose = 0x100;  // K_EXPOSE of a screen function's flags

// One state shared by the dialog, the argument screen and the run. It outlives the screens, which
// is how choices survive between openings, and rwv_browser_exit resets it.
fw::report::BrowserState &st() { return fw::report::state().browser; }

// The screen editor drives the engine: the browser hands its runs to it.
bool design_mode() { return exe_editor_hook != nullptr; }

std::string text_of(const char *name) {
  const char *t = sm_n_fptr(name);
  return t ? t : "";
}

int widget_id(const char *name) { return sm_prop_id(name); }

// Makes a widget active or inactive; a drop-down list, which has no active
// property of its own here, takes or leaves the cursor instead.
void set_active(int id, int on) {
  // The fallback property has the opposite sense, since protecting from focus is what makes the
  // widget inactive, hence the swapped 0 and 1.
  if (sm_prop_set_int(id, PR_ACTIVE, on) == PR_E_PROP) sm_prop_set_int(id, PR_FOCUS_PROTECTION, on ? 0 : 1);
}

// A screen's name without the library or directory it was read from.
const char *member_name(const scr_record *s) {
  // The result points into the record's own name, so it lasts no longer than that does. A null
  // record or name gives "". For "lib/forms\brwbin" n moves past each separator in turn and ends
  // at "brwbin".
  const char *n = s && s->name ? s->name : "";
  for (const char *p = n; *p; ++p)
    if (*p == '/' || *p == '\\') n = p + 1;
  return n;
}

// The widget of the open screen of that name (however it was found), else -1.
int widget_on(const char *screen, const char *name) {
  // The search starts at the top window, so the uppermost screen of that name wins. Once it is
  // found its answer is final: a missing widget gives -1 without trying the screens below.
  for (scr_record *s = exe_top_screen(); s; s = s->next)
    if (std::strcmp(member_name(s), screen) == 0) {
      const int id = sm_prop_id_widget(obj_id_get(PROP_SPACE_API, OBJ_SCREEN, s), name);
      return id < 0 ? -1 : id;
    }
  return -1;
}

// The report list of the browser screen shows that name.
bool listed(const std::string &name) {
  const int list = widget_on(design_mode() ? "brwprv" : "brwbin", "smrwrpt");
  if (list < 0) return false;
  const char *item = nullptr;
  // Items count from 1 and a null item marks the end of the list.
  for (int i = 1; (item = sm_prop_get_m_str(list, PR_DROP_DOWN_DATA, i)) != nullptr; ++i)
    if (name == item) return true;
  return false;
}

// Gives sm_rw_browse_run, which takes no argument, the signature its table row needs; the string
// is ignored.
int run_entry(const char *) { return sm_rw_browse_run(); }

// The argument screen's entry: the saved arguments, unless it is only exposed.
int args_entry(char *, int flags) { return flags & kScreenExpose ? 0 : sm_rw_browse_args_restore(); }

constexpr uint8_t kInt = REG_F_EXPR;
reg_func_entry g_proto_rows[] = {
    {"sm_rw_browse_menu(s)", reg_fn(&sm_rw_browse_menu), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_rw_browse_filebox(s,s)", reg_fn(&sm_rw_browse_filebox), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_rw_browse_run", reg_fn(&run_entry), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_rw_browse_start(i)", reg_fn(&sm_rw_browse_start), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_rw_browse_dropdown()", reg_fn(&sm_rw_browse_dropdown), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_rw_browse_args_restore()", reg_fn(&sm_rw_browse_args_restore), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_rw_browse_args_save()", reg_fn(&sm_rw_browse_args_save), REG_IMPL_NATIVE, kInt, 0, 0},
};
reg_func_entry g_screen_rows[] = {
    {"sm_rw_brwbin_entry", reg_fn(&sm_rw_brwbin_entry), 0, kInt, 0, 0},
    {"sm_rw_browse_args_restore", reg_fn(&args_entry), 0, kInt, 0, 0},
};

}  // namespace

namespace fw::report {

// Puts a backslash before each quote and backslash, so a"b becomes a\"b and browse_unescape can
// restore it exactly.
std::string browse_escape(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// Undoes browse_escape: a backslash is dropped and the character after it kept as it is. A lone
// backslash at the very end has nothing to protect and stays.
std::string browse_unescape(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

// Builds the quoted report word, then the options. File "my rep", report "sales", arguments 1 and
// 2 and send group 2 give "'my rep'!sales(1,2)" print, with the outer quotes included. The choice
// is taken by reference because an unset send group is corrected in it.
std::string browse_invocation(BrowseChoice &c) {
  std::string out = "\"";
  // The file and the report are escaped, so a quote in a name cannot end the
  // first word and add options of its own.
  const bool blank = c.file.find_first_of(" \t") != std::string::npos;
  if (blank) out += '\'';
  out += browse_escape(c.file);
  if (blank) out += '\'';
  if (!c.report.empty() && c.report != kMain) out += "!" + browse_escape(c.report);
  if (c.arg_count > 0 && c.args) {
    out += '(';
    for (int i = 0; i < c.arg_count; ++i) {
      if (i) out += ',';
      // The arguments go in as they are, since sm_rw_browse_args_save has already escaped them; a
      // second pass would double the backslashes.
      out += c.args[i];
    }
    out += ')';
  }
  out += '"';
  if (c.no_warnings) out += " nowarnings";
  if (c.send_group == 2) {
    out += " print";
  } else if (c.send_group == 3) {
    out += " printtofile";
  } else {
    // Whatever is neither 2 nor 3, including 0 for no selection, becomes 1, and the caller stores
    // that back.
    c.send_group = 1;
    out += " view";
  }
  return out;
}

}  // namespace fw::report

extern "C" {

int rwv_browser_init(void) {
  sm_mnscript_load(MNL_APPLIC, kMenuScript);
  // With no items to insert before, the submenu is skipped, but the functions below are still
  // installed. Otherwise the position items - 1 is counted from the number of items already there.
  const int items = sm_menu_get_int(MNL_APPLIC, kSystemMenus, kMainMenu, MN_NUM_ITEMS);
  if (items > 0 && sm_mnitem_create(MNL_APPLIC, kSystemMenus, kMainMenu, items - 1, MI_SUBMENU, "rwmenu") >= 0) {
    sm_n_mnitem_change(MNL_APPLIC, kSystemMenus, kMainMenu, "rwmenu", MNI_SUBMENU, 0, "smrwapp");
    sm_n_mnitem_change(MNL_APPLIC, kSystemMenus, kMainMenu, "rwmenu", MNI_LABEL, 0, "Report");
    sm_n_mnitem_change(MNL_APPLIC, kSystemMenus, kMainMenu, "rwmenu", MNI_ACTIVE, 1, nullptr);
    sm_n_mnitem_change(MNL_APPLIC, kSystemMenus, kMainMenu, "rwmenu", MNI_MNEMONIC, 0, nullptr);
  }
  int n = static_cast<int>(sizeof g_proto_rows / sizeof g_proto_rows[0]);
  if (!sm_install(PROTO_FUNC, g_proto_rows, &n)) return -1;
  // The count is passed by address, so it is set afresh for the second table.
  n = static_cast<int>(sizeof g_screen_rows / sizeof g_screen_rows[0]);
  return sm_install(SCREEN_FUNC, g_screen_rows, &n) ? 0 : -1;
}

void rwv_browser_exit(void) {
  sm_mnscript_unload(MNL_APPLIC, kMenuScript);
  st() = fw::report::BrowserState{};
  int &lib = fw::report::state().host.syslib;
  if (lib >= 0) sm_l_close(lib);
  // Marks the library as closed, so a second call does not close the same number again.
  lib = -1;
}

// The name "viewer" opens the viewer with the other windows hidden for as long as its loop runs,
// and returns 0 even if the view fails. Other names are opened as screens, and -1 from that skips
// the loop.
int sm_rw_browse_menu(const char *name) {
  if (name && std::strcmp(name, "viewer") == 0) {
    rwv_hide_other_windows(1);
    if (rwv_view_file("", 0) == 0) rwv_browse_loop();
    rwv_hide_other_windows(0);
    return 0;
  }
  const int r = sm_r_at_cur(name ? name : "");
  if (r != -1) rwv_browse_loop();
  return r;
}

// Handles keys until the starting screen is gone, fewer windows are open than at the start, or
// KEY_CLAPP arrives. The last key is returned.
int rwv_browse_loop(void) {
  const int windows = sm_wcount();
  scr_record *s = exe_current_screen();
  // The name is copied because a control string may close the screen, and its record cannot be
  // relied on after that.
  const std::string name = s && s->name ? s->name : "";
  auto open = [&name] {
    for (scr_record *w = exe_top_screen(); w; w = w->next)
      if (w->name && name == w->name) return true;
    return false;
  };
  int key = 0;
  while (sm_wcount() >= windows && key != KEY_CLAPP) {
    key = sm_input(IN_AUTO);
    // The screen's own control string for the key comes first; the second lookup is made only when
    // that is missing or empty.
    const char *bound = exe_screen_ctrl(exe_current_screen(), key);
    if (!bound || !*bound) bound = sm_getjctrl(key, 1);
    if (bound && *bound) exe_run_ctrl_string(bound);
    // Must come before the close below: if the control string has already closed the screen,
    // sm_close_screen would take down whatever window is now current.
    if (!open()) break;
    if (sm_wcount() >= windows && (key == KEY_CLWIN || key == KEY_CLAPP || key == KEY_EXIT)) sm_close_screen();
  }
  return key;
}

int sm_rw_brwbin_entry(char *, int flags) {
  if (flags & kScreenExpose) return 0;
  if (design_mode()) exe_run_ctrl_string("^sm_rw_editor_hook 0");
  fw::report::BrowserState &b = st();
  sm_prop_set_int(widget_id("nowarnings"), PR_SELECTED, b.no_warnings);
  sm_select("sendgrp", b.send_group);
  if (!design_mode() && !b.report_file.empty()) sm_n_putfield("smrwfile", b.report_file.c_str());
  if (!b.report_name.empty()) sm_n_putfield("smrwrpt", b.report_name.c_str());
  // Group 1 sends the report to the viewer, so printer setup is offered only for the other
  // choices.
  set_active(widget_id("printer_setup"), b.send_group != 1 ? 1 : 0);
  // Filling the list starts it over at "(main)": the report chosen last
  // comes back while the file still has it.
  sm_rw_browse_dropdown();
  if (!b.report_name.empty() && listed(b.report_name)) sm_n_putfield("smrwrpt", b.report_name.c_str());
  return 0;
}

// Rebuilds the report list from the file field. It also resets the chosen report to "(main)", so a
// caller that wants to keep the choice must put it back, as sm_rw_brwbin_entry does. It returns 1
// on every path.
int sm_rw_browse_dropdown(void) {
  const int list = widget_on(design_mode() ? "brwprv" : "brwbin", "smrwrpt");
  const std::string file = text_of("smrwfile");
  if (list < 0) return 1;
  sm_prop_set_int(list, PR_DROP_DOWN_SOURCE, 1);
  sm_prop_set_int(list, PR_DROP_DOWN_SOURCE, 0);
  sm_prop_set_m_str(list, PR_DROP_DOWN_DATA, 1, kMain);
  sm_n_putfield("smrwrpt", kMain);
  if (file.empty()) return 1;
  const uint32_t how = design_mode() ? RW_FMT_VISIBLE | RW_FMT_SELECT : RW_FMT_VISIBLE;
  if (const rw_handle format = rw_format_open(file.c_str(), how, 0)) {
    // Item 1 is already "(main)", so the first named report goes to item 2. With two named reports
    // item ends at 3, and the list is made active because there is something to choose.
    int item = 1;
    for (rw_component *c = rw_format_tree(format); c; c = c->next)
      if (c->kind == RWC_REPORT && c->name && *c->name) sm_prop_set_m_str(list, PR_DROP_DOWN_DATA, ++item, c->name);
    rw_format_close(format);
    set_active(list, item > 1 ? 1 : 0);
    set_active(widget_id("smrwrun"), 1);
    sm_n_gofield("smrwrun");
  } else {
    // A file that is no report format leaves nothing to choose.
    set_active(list, 0);
  }
  return 1;
}

int sm_rw_browse_filebox(const char *pattern, const char *title) {
  char chosen[261] = {};
  // A cancelled or failed box leaves the file field as it was; the list is still refilled below.
  if (sm_filebox(chosen, sizeof chosen, ".", pattern, title, FB_OPEN) > 0 && *chosen) {
    const char sep = rt_path_separator();
    // Both separators are tested because '/' may appear where the system's own differs. A bare
    // name such as "sales" gets the current directory in front, or "." if that cannot be had.
    if (std::strchr(chosen, sep) || std::strchr(chosen, '/')) {
      sm_n_putfield("smrwfile", chosen);
    } else {
      char *cwd = rt_getcwd_copy();
      std::string path = cwd ? cwd : ".";
      std::free(cwd);
      path += sep;
      path += chosen;
      sm_n_putfield("smrwfile", path.c_str());
    }
  }
  sm_rw_browse_dropdown();
  return 0;
}

// Copies the widgets into the shared state and starts the run from there. All reading must be done
// before sm_close_screen, which takes the widgets away.
int sm_rw_browse_run(void) {
  fw::report::BrowserState &b = st();
  b.no_warnings = sm_prop_get_int(widget_id("nowarnings"), PR_SELECTED) == 1 ? 1 : 0;
  // 0 means that none of the three is selected; browse_invocation later turns it into 1.
  b.send_group = 0;
  for (int i = 1; i <= 3 && !b.send_group; ++i)
    if (sm_isselected("sendgrp", i) == 1) b.send_group = i;
  b.report_file = text_of("smrwfile");
  b.report_name = text_of("smrwrpt");
  sm_close_screen();
  if (design_mode()) {
    exe_run_ctrl_string("^sm_rw_editor_hook 1");
  } else {
    sm_rw_browse_start(0);
  }
  return 0;
}

int sm_rw_browse_args_restore(void) {
  const fw::report::BrowserState &b = st();
  // Occurrences count from 1, so args[0] goes to occurrence 1. Occurrences past the saved ones are
  // not touched.
  for (size_t i = 0; i < b.args.size(); ++i)
    sm_i_putfield("args", static_cast<int>(i) + 1, fw::report::browse_unescape(b.args[i]).c_str());
  return 0;
}

int sm_rw_browse_args_save(void) {
  fw::report::BrowserState &b = st();
  // The list is rebuilt from nothing, so arguments removed from the grid do not linger.
  b.args.clear();
  int count = sm_prop_get_int(widget_id("args"), PR_NUM_OCCURRENCES);
  if (count > kMaxArgs) count = kMaxArgs;
  for (int i = 1; i <= count; ++i) {
    const char *t = sm_i_fptr("args", i);
    std::string text = t ? t : "";
    // The cut comes before escaping, so the limit counts typed characters and cannot split a
    // backslash from the character it protects. 79 quotes are kept as 158 characters.
    if (text.size() > static_cast<size_t>(kArgLength)) text.resize(kArgLength);
    b.args.push_back(fw::report::browse_escape(text));
  }
  sm_close_screen();
  return 0;
}

// Runs the report described by the shared state. With preview set, the file is the current screen,
// which is hidden, and the run goes through rw_run_from_browser; otherwise sm_rw_runreport takes
// it.
int sm_rw_browse_start(int preview) {
  fw::report::BrowserState &b = st();
  int owner = 0;
  if (preview) {
    scr_record *s = exe_current_screen();
    if (s) {
      exe_set_screen_ctrl(s, KEY_AUTO, nullptr);
      sm_prop_set_int(PR_CURSCREEN, PR_HIDDEN, 1);
      b.report_file = s->name ? s->name : "";
      // The serial is kept, not the record, because it is needed after the run, when another
      // screen may be current.
      owner = s->serial;
    }
  }
  // The choice points into b.args, which must not change until the invocation is built.
  fw::report::BrowseChoice choice{b.report_file, b.report_name, b.args.data(), static_cast<int>(b.args.size()),
                                  b.no_warnings, b.send_group};
  const std::string invocation = fw::report::browse_invocation(choice);
  b.send_group = choice.send_group;
  int result = 0;
  // A positive exit state skips the run, and the result stays 0.
  if (vorl_exit_state(0) <= 0) {
    // Holds the message line as it was, so that the wait message can be replaced by it, or by a
    // blank line, after the run.
    const mline_state kept = fw::display::mline();
    sm_d_msg_line("Generating report, please wait...", WHITE);
    if (preview) {
      result = rw_run_from_browser(invocation.c_str());
      obj_font_free_owned(owner);
      scr_record *s = exe_current_screen();
      // The exit state is tested again because the run may have changed it, and the loop is
      // entered only if the viewer's screen is the current one.
      if (vorl_exit_state(0) <= 0 && s && std::strcmp(member_name(s), "rwview") == 0) rwv_browse_loop();
      // Pushes the key back for the next read; a rwv_browse_loop that reads it ends there.
      sm_ungetkey(KEY_CLAPP);
    } else {
      result = sm_rw_runreport(invocation.c_str());
    }
    if (kept.has_message) {
      sm_d_msg_line(kept.message.c_str(), static_cast<int>(kept.message_attr));
    } else {
      sm_d_msg_line("", WHITE);
    }
  }
  return result;
}

}  // extern "C"
