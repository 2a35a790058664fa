// The main routine and initialisation, each in its fixed order.
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/hooks/messages.h"
#include "foundation/hooks/presentation.h"
#include "foundation/library/library.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "foundation/startup/services.h"
#include "foundation/startup/startup.h"
#include "foundation/startup/startup_state.h"

namespace {
// Start-up's state (startup_state.h).
fw::startup::State &start_st() { return fw::startup::state(); }
}  // namespace

using fw::startup::services;

namespace fw::startup {
State &state() {
  static State s;
  return s;
}
}  // namespace fw::startup

namespace {

constexpr int SM_NOFILE = 32850;
constexpr int SM_FILEIO = 32874;
constexpr int DM_INIT_ERROR = 53276;
constexpr int SO_STARTSCREEN = 7;

// The message text, or "<set-index>" for a number without text.
const char *msg_or_empty(int number) {
  const char *t = services().sm_msg_get(number);
  if (t) return t;
  char *b = start_st().main.unknown[start_st().main.unknown_next++ & 1];
  std::snprintf(b, sizeof start_st().main.unknown[0], "<%d-%d>", (number >> 12) & 0xF, number & 0xFFF);
  return b;
}

// Option 7 when set, else the first argument after the program path.
void choose_initial_screen(int argc, char **argv) {
  auto &s = services();
  const char *opt = s.sm_soption(SO_STARTSCREEN, nullptr);
  if (opt && *opt) {
    start_st().main.initial_screen_copy = sm_strdup(opt);
    s.sm_soption(SO_STARTSCREEN, start_st().main.initial_screen_copy);
    start_st().main.initial_screen = start_st().main.initial_screen_copy;
  } else if (argc > 1) {
    start_st().main.initial_screen = argv[1];
  } else {
    start_st().main.initial_screen = nullptr;
  }
}

// Every argument, the program path first, as one item each of "ARGS".
int build_args_bundle(int argc, char **argv) {
  auto &s = services();
  int status = s.sm_create_bundle("ARGS");
  if (status != 0) return status;
  for (int i = 0; i < argc; ++i) {
    status = s.sm_append_bundle_item("ARGS");
    if (status == 0) status = s.sm_append_bundle_data("ARGS", i + 1, argv[i]);
  }
  return status;
}

// The first open library whose member directory is damaged, walked through
// before anything is read from it (its members would only be "not found");
// false when there is none. `name` gets the library's name.
bool damaged_library(std::string &name) {
  bool found = false;
  kliter *libraries = lib_kliter_new();
  while (klib *lib = libraries ? lib_kliter_next(libraries) : nullptr) {
    if (keiter *members = lib_keiter_new(lib, -1)) {
      while (lib_keiter_next(members)) {
      }
      lib_keiter_free(members);
    }
    lib_error_info error{};
    if (lib_get_error(lib, &error) && error.code == LIB_ERR_FORMAT) {
      char buffer[1024] = "";
      name = lib_info(lib, 0, buffer) ? buffer : "";
      found = true;
      break;
    }
  }
  if (libraries) lib_kliter_free(libraries);
  return found;
}

// The message of a first screen that did not open, kept for the end.
int keep_start_failure(const char *text) {
  if (!text) return 0;
  start_st().main.start_failure = text;
  return 1;
}

}  // namespace

extern "C" {

const char *rt_initial_screen(void) { return start_st().main.initial_screen; }

int rt_main(int argc, char **argv) {
  auto &s = services();
  s.fill_hooks();
  s.web_register_props();
  s.sm_pi_mw_setup("");
  // It may remove the -ini pair. Its result counts only when a setting names
  // a driver it does not have: the run ends there.
  if (s.sm_pi_setup(&argc, &argv) == PI_SETUP_BAD_SETTING) return 2;

  int status = rt_init();
  if (status == 0) {
    s.app_install_functions();
    s.sm_ldb_init();
    s.dm_dbi_init_2();
    s.dm_dbi6_init();
    s.web_hook_prop_callback();
    choose_initial_screen(argc, argv);
    // A failure to build "ARGS" does not stop the run, and a normal run
    // ends with status 0 whatever it returned; a first screen that cannot be
    // opened is a failed start-up.
    build_args_bundle(argc, argv);
    std::string damaged;
    if (damaged_library(damaged)) {
      start_st().main.start_failure = "Error: library " + damaged + ": " + msg_or_empty(SM_LIB_LERR_FORMAT);
      status = 2;
    } else {
      s.sm_load_init_vorl();
      msg_start_failure_hook = keep_start_failure;
      if (s.sm_jtop(start_st().main.initial_screen) < 0) status = 2;
      msg_start_failure_hook = nullptr;
    }
  }
  sm_jresetcrt();
  s.sm_l_close_all();
  // Said once the terminal is back, so that it stays on the screen.
  if (!start_st().main.start_failure.empty()) {
    sm_err_print(start_st().main.start_failure.c_str(), 1);
    start_st().main.start_failure.clear();
    status = 2;
  }
  return status;
}

int rt_init(void) {
  auto &s = services();
  s.dm_dbi_init();
  const fw::startup::DbEngineRow *engines = s.app_db_engines();
  s.sm_mncrinit6();
  sm_jinitcrt("");

  int r = s.sm_l_open_syslib(fw::startup::kSystemLibrary);
  if (r < 0) {
    char text[600];
    std::snprintf(text, sizeof text, "%s (%s)", msg_or_empty(r == -3 ? SM_NOFILE : SM_FILEIO),
                  fw::startup::kSystemLibrary);
    s.sm_qui_msg(text);
    return 2;
  }
  s.sm_mnscript_load(1, "smsysmen");
  s.sm_mouse_init();

  for (const auto *row = engines; row && row->name; ++row) {
    int msg = s.dm_init(row->name, row->support, row->integer, row->text);
    if (msg != 0) {
      char text[600];
      std::snprintf(text, sizeof text, "%s %s", msg_or_empty(DM_INIT_ERROR), msg_or_empty(msg));
      s.sm_qui_msg(text);
      return 2;
    }
  }
  s.sm_rw_gui_init();
  s.rw_init();
  return 0;
}

}

namespace fw::startup {
void reset_screen_manager();
void reset() {
  sm_ffree(start_st().main.initial_screen_copy);
  start_st().main = {};
  fw::registers::reset();
  reset_screen_manager();
}
}  // namespace fw::startup
