// Start of the screen manager: setup variables, message sets, video and key
// files (once per process), then the terminal, display and built-in modules.
#include <cerrno>
#include <cstring>
#include <string>

#include "executive/executive.h"
#include "executive/mouse.h"
#include "foundation/filenames.h"
#include "foundation/hooks/presentation.h"
#include "foundation/library/file_search.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "foundation/os/os.h"
#include "foundation/registers.h"
#include "foundation/setup.h"
#include "foundation/startup/services.h"
#include "foundation/startup/startup.h"
#include "foundation/startup/startup_state.h"
#include "script/registry.h"

namespace {
// Start-up's state (startup_state.h).
fw::startup::State &start_st() { return fw::startup::state(); }
}  // namespace

using fw::startup::services;

namespace {


// A missing required setting reports the setup-file failure when there was
// one: a setup file SMVARS names that is not there is named (also when a
// library of SMFLIBS, not found without it, failed after it), and so is a
// terminal type the setup file has no files for.
[[noreturn]] void missing_setting(const char *name) {
  const char *vars = sm_getenv("SMVARS");
  if (rt_setup_result < 0 && vars && *vars && !sm_file_exists(vars)) {
    errno = ENOENT;
    rt_fatal(-3, (std::string("The setup file named by SMVARS, ") + vars).c_str());
  }
  const char *term = rt_term_type();
  if (rt_setup_result >= 0 && term && *term && (std::strcmp(name, "SMVIDEO") == 0 || std::strcmp(name, "SMKEY") == 0)) {
    const char *known = services().setup_value("SMREM", 0);
    std::string text = std::string("Unknown terminal type ") + term + " (TERM): the setup file has no " + name +
                       " for it" + (known && *known ? std::string("; it knows ") + known : std::string());
    rt_fatal_line(text.c_str());
  }
  if (rt_setup_result >= 0) rt_fatal(-1, name);
  rt_fatal(rt_setup_result, "SMVARS");
}

// The setup file found damaged, or null.
const char *damaged_setup_file() {
  auto &s = services();
  const char *f = s.cfg_failed_setup_file ? s.cfg_failed_setup_file() : nullptr;
  return f && *f ? f : nullptr;
}

// The setup file to name when start-up gives up on one.
const char *failed_setup_file(const char *otherwise) {
  const char *f = damaged_setup_file();
  return f ? f : otherwise;
}

// The message file name with the extension "bin" when it has none.
std::string with_bin_extension(const char *name) {
  char buffer[FN_MAX + 1];
  const char *built = rt_make_file_name_into(buffer, name, nullptr, "bin", FN_ADD_IF_NONE);
  return built ? built : name;
}

}  // namespace

extern "C" {

const char *rt_start_path(void) { return start_st().screen_manager.start_path; }

void rt_load_message_set(cfile *shared, const char *letters, int set, const char *file) {
  auto &s = services();
  if (s.sm_msg_hastype(letters, set)) return;
  cfile *stream = shared;
  if (!stream) {
    if (!file || !*file) missing_setting("SMMSGS");
    stream = s.open_stream(file);
    if (!stream) rt_fatal(-3, file);
  }
  errno = 0;  // a damaged file must not be reported with an earlier system error
  int r = s.msg_load_set(stream, letters, set);
  if (stream != shared) s.close_stream(stream);
  // A file that is no message file or lacks the set is a file in the wrong
  // shape: reported as such with its name, not as a missing file.
  if (r == MSG_NOT_MSG || r == MSG_NO_SET) r = -5;
  if (r < 0) rt_fatal(r, file);
}

void rt_load_message_sets(void) {
  auto &s = services();
  const char *smmsgs_own = s.setup_value("SMSMMSGS", 0);
  if (smmsgs_own && *smmsgs_own) rt_load_message_set(nullptr, "SM", 8, smmsgs_own);

  cfile *shared = nullptr;
  std::string file;
  const char *smmsgs = s.setup_value("SMMSGS", 0);
  if (smmsgs && *smmsgs) {
    file = with_bin_extension(smmsgs);
    if (!s.sm_msg_hastype("SM", 8)) {
      shared = s.open_stream(file.c_str());
      if (!shared) rt_fatal(-3, file.c_str());
    }
  }
  rt_load_message_set(shared, "SM", 8, file.empty() ? nullptr : file.c_str());

  if (rt_start_flags & RT_START_DB_MESSAGES) {
    const char *dm = s.setup_value("SMDMMSGS", 0);
    if (dm && *dm)
      rt_load_message_set(nullptr, "DM", 13, dm);
    else
      rt_load_message_set(shared, "DM", 13, file.empty() ? nullptr : file.c_str());
  }
  if (shared) {
    rt_load_message_set(shared, "", 0, file.c_str());
    s.close_stream(shared);
  }
  if (!s.video_loaded()) rt_load_video();
  if (!s.keys_loaded()) rt_load_keys();
}

void rt_load_video(void) {
  auto &s = services();
  const char *name = s.setup_value("SMVIDEO", 0);
  if ((!name || !*name) && s.notify_installed()) {
    int r = s.rt_gui_video_defaults();
    if (r != 0) rt_fatal(r, nullptr);
    return;
  }
  name = s.setup_value("SMVIDEO", 1);
  if (!name || !*name) missing_setting("SMVIDEO");
  std::string n = name;  // the setup value may be overwritten by the loader
  errno = 0;
  int r = s.sm_n_vinit(n.c_str());
  if (r != 0) rt_fatal(r, n.c_str());
}

void rt_load_keys(void) {
  auto &s = services();
  const char *name = s.setup_value("SMKEY", 0);
  if ((!name || !*name) && s.notify_installed()) {
    s.notify(PI_N_KEY_TABLES, 0, nullptr);
    if (s.keys_loaded()) return;
  }
  name = s.setup_value("SMKEY", 1);
  if (!name || !*name) missing_setting("SMKEY");
  std::string n = name;
  errno = 0;
  int r = s.sm_n_keyinit(n.c_str());
  if (r != 0) rt_fatal(r, n.c_str());
}

int rt_start_screen_manager(const char *start_path) {
  auto &s = services();
  s.lib6_register();
  s.lib8_register();
  if (!s.io_installed()) rt_fatal(-8, nullptr);
  s.io(PI_IO_BEFORE_START, 0, nullptr);

  sm_ffree(start_st().screen_manager.start_path);
  start_st().screen_manager.start_path = sm_strdup(start_path ? start_path : "");
  if (!start_st().screen_manager.start_path) rt_fatal(-6, "SMPATH");
  cf_set_start_path(start_st().screen_manager.start_path);  // one of the file search's directory lists

  if (!start_st().screen_manager.loaded_once) {
    s.register_chart_atexit();
    if (s.hook_filled(UINIT_FUNC)) s.hook_invoke(UINIT_FUNC, 0, rt_term_type());
    rt_setup_result = s.cfg_load_setup();
    if (rt_setup_result >= 3) rt_fatal(-rt_setup_result, failed_setup_file("SMSETUP"));
    // The setup-variable file is there but damaged or of another version:
    // start-up names it. Any other failure (a library of SMFLIBS that does
    // not open) is kept and reported only when a setting it would give is
    // missing.
    if (rt_setup_result < -1 && damaged_setup_file()) rt_fatal(rt_setup_result, damaged_setup_file());
    rt_load_message_sets();
    s.disp_alloc_buffers();
    start_st().screen_manager.loaded_once = true;
  }
  if (!s.nodisp()) s.io(PI_IO_START, 0, nullptr);
  s.io(PI_IO_CONTROL, TC_START, nullptr);

  s.display_idle();
  s.disp_reset_buffers();
  s.sbar_init();
  s.split_install_hook();
  s.mline_show_status("", 0);
  if (s.notify_installed()) s.notify(PI_N_FLUSH, 0, nullptr);
  rt_started = 1;
  rt_set_display_held(1);  // commands run from now on are told the screen manager has the display

  s.key_toggle_insert();
  s.key_toggle_add_mode();
  if (s.notify_installed()) s.sm_delay_cursor(4);
  if (s.mouse_hook_installed()) s.mouse_hook(MS_START, nullptr);
  s.reg_install_builtins();
  s.xml_install_functions();
  if (!s.notify_installed() && s.menu_driver_installed()) s.set_first_row(1);

  // The system libraries in which installed functions are found by name.
  s.rt_slib_load_defaults();

  s.calc_char_table_init();
  s.chart_desc_check();
  s.register_core_props();
  s.register_pi_props();
  s.obj_api_init();
  s.mail_init();
  // Reading an option slot clears it, so the value is stored back.
  const char *trace = s.sm_soption(SO_TRACE, nullptr);
  std::string setting = trace ? trace : "";
  if (!setting.empty()) s.sm_soption(SO_TRACE, setting.c_str());
  s.sm_trace(setting.c_str());
  s.java_start();
  return 0;
}

int sm_jinitcrt(const char *start_path) {
  auto &s = services();
  s.exe_set_open_hook(EXE_HOOK_EXECUTIVE);
  rt_start_screen_manager(start_path);
  s.exe_init_ctrls();
  s.cfg_drop_second_table();
  s.install_ctrl_funcs();
  return 0;
}

int sm_jresetcrt(void) {
  rt_shutdown();
  return 0;
}

}

namespace fw::startup {
void reset_screen_manager() {
  sm_ffree(start_st().screen_manager.start_path);
  start_st().screen_manager = {};
  rt_start_flags = 0;
  rt_setup_result = 0;
  rt_started = 0;
}
}  // namespace fw::startup
