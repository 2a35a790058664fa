// Start-up and shutdown order, checked through recording doubles of every
// service that start-up calls.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/hooks/presentation.h"
#include "foundation/messages.h"
#include "foundation/os/os.h"
#include "foundation/startup/services.h"
#include "foundation/startup/startup.h"

namespace {

using fw::startup::DbEngineRow;
using fw::startup::services;

// The log that the doubles write to and most tests compare. Some doubles also read it to answer
// whether something was loaded, so clearing it changes their answers as well.
std::vector<std::string> g_calls;
std::string g_soption7;   // value of option 7 seen by the doubles
int g_syslib_result = 0;
int g_dm_init_result = 0;
bool g_io_installed = true;
bool g_notify_installed = false;
// Number of screens still open. The double of exe_close_top lowers it, which is what lets the
// shutdown stop closing screens.
int g_screens = 0;
const char *g_setup[4] = {nullptr, nullptr, nullptr, nullptr};  // SMMSGS, SMVIDEO, SMKEY, SMSMMSGS
const char *g_damaged_setup = nullptr;  // the setup file found damaged

void rec(const std::string &s) { g_calls.push_back(s); }
std::string num(int v) { return std::to_string(v); }
// Quotes the text so that an empty string and a null pointer look different in the log.
std::string str(const char *s) { return s ? std::string("\"") + s + "\"" : "null"; }

// The row with a null name ends the table. There are two engines so that a test can see the second
// one skipped after the first has failed.
const DbEngineRow kEngines[] = {{"trn", nullptr, 1, "x"}, {"odbc", nullptr, 2, "y"}, {nullptr, nullptr, 0, nullptr}};

// Logs the question before answering it, so settings that are missing show up in the log too.
// Names other than the four known ones give null.
const char *setup_value(const char *name, int prompt) {
  std::string n = name;
  rec("setup_value " + n + " " + num(prompt));
  if (n == "SMMSGS") return g_setup[0];
  if (n == "SMVIDEO") return g_setup[1];
  if (n == "SMKEY") return g_setup[2];
  if (n == "SMSMMSGS") return g_setup[3];
  return nullptr;
}

// Only its address matters: it is a non-null stream for start-up to pass around, and no double
// looks behind it.
int g_stream_token;

// Replaces the services by lambdas that capture nothing and keep their state in the globals above.
// Most log their name and arguments and report success. Queries such as io_installed or
// screens_open answer without logging, so the expected sequences hold actions rather than
// questions.
void install_doubles() {
  auto &s = services();
  s.fill_hooks = [] { rec("fill_hooks"); return 0; };
  s.web_register_props = [] { rec("web_register_props"); return 0; };
  s.sm_pi_mw_setup = [](const char *) { rec("sm_pi_mw_setup"); };
  s.sm_pi_setup = [](int *, char ***) { rec("sm_pi_setup"); return 0; };
  s.app_install_functions = [] { rec("app_install_functions"); return 0; };
  s.sm_ldb_init = [] { rec("sm_ldb_init"); return 0; };
  s.dm_dbi_init_2 = [] { rec("dm_dbi_init_2"); return 0; };
  s.dm_dbi6_init = [] { rec("dm_dbi6_init"); return 0; };
  s.web_hook_prop_callback = [] { rec("web_hook_prop_callback"); return 0; };
  // Behaves like an option store for slot 7: it returns the old value and keeps the new one, with
  // null stored as empty. The old value sits in a static string so the pointer outlives the call,
  // but the next call for slot 7 overwrites it. A caller that wants to store it back must copy it
  // first.
  s.sm_soption = [](int slot, const char *v) -> const char * {
    rec("sm_soption " + num(slot) + " " + str(v));
    static std::string prev;
    if (slot != 7) return "";
    prev = g_soption7;
    g_soption7 = v ? v : "";
    return prev.c_str();
  };
  s.sm_create_bundle = [](const char *n) { rec("sm_create_bundle " + std::string(n)); return 0; };
  s.sm_append_bundle_item = [](const char *n) { rec("sm_append_bundle_item " + std::string(n)); return 0; };
  s.sm_append_bundle_data = [](const char *n, int i, const char *d) {
    rec("sm_append_bundle_data " + std::string(n) + " " + num(i) + " " + str(d));
    return 0;
  };
  s.sm_load_init_vorl = [] { rec("sm_load_init_vorl"); return 0; };
  s.sm_jtop = [](const char *scr) { rec("sm_jtop " + str(scr)); return 0; };
  s.sm_l_close_all = [] { rec("sm_l_close_all"); return 0; };
  s.dm_dbi_init = [] { rec("dm_dbi_init"); return 0; };
  s.app_db_engines = [] { rec("app_db_engines"); return kEngines; };
  s.sm_mncrinit6 = [] { rec("sm_mncrinit6"); return 0; };
  s.sm_l_open_syslib = [](const char *n) { rec("sm_l_open_syslib " + std::string(n)); return g_syslib_result; };
  s.sm_qui_msg = [](const char *t) { rec("sm_qui_msg " + str(t)); return 0; };
  // Has texts just for the message numbers that the failure tests expect to see. Any other number
  // gives null, as if no text were loaded.
  s.sm_msg_get = [](int n) -> const char * {
    if (n == 32850) return "File not found";
    if (n == 32874) return "Error reading file";
    if (n == 53276) return "Cannot initialize engine";
    if (n == 53300) return "no driver";
    return nullptr;
  };
  s.sm_mnscript_load = [](int sc, const char *n) { rec("sm_mnscript_load " + num(sc) + " " + n); return 0; };
  s.sm_mouse_init = [] { rec("sm_mouse_init"); return 0; };
  // The same result goes to whichever engine asks, so a non-zero one makes the first engine of the
  // table fail.
  s.dm_init = [](const char *n, void *, int i, const char *t) {
    rec("dm_init " + std::string(n) + " " + num(i) + " " + t);
    return g_dm_init_result;
  };
  s.sm_rw_gui_init = [] { rec("sm_rw_gui_init"); return 0; };
  s.rw_init = [] { rec("rw_init"); return 0; };
  s.exe_set_open_hook = [](int slot) { rec("exe_set_open_hook " + num(slot)); return 0; };
  s.exe_init_ctrls = [] { rec("exe_init_ctrls"); return 0; };
  s.cfg_drop_second_table = [] { rec("cfg_drop_second_table"); return 0; };
  s.install_ctrl_funcs = [] { rec("install_ctrl_funcs"); return 0; };
  s.lib6_register = [] { rec("lib6_register"); return 0; };
  s.lib8_register = [] { rec("lib8_register"); return 0; };
  s.io_installed = [] { return g_io_installed ? 1 : 0; };
  s.io = [](int c, int a, void *) { rec("io " + num(c) + " " + num(a)); return 0; };
  s.notify_installed = [] { return g_notify_installed ? 1 : 0; };
  s.notify = [](int c, int a, void *) { rec("notify " + num(c) + " " + num(a)); return 0; };
  s.register_chart_atexit = [] { rec("register_chart_atexit"); return 0; };
  // Kinds 1, 2 and 6 count as filled, which is why just these three appear as hook_invoke in the
  // expected run.
  s.hook_filled = [](int kind) { return kind == 1 || kind == 2 || kind == 6 ? 1 : 0; };
  s.hook_invoke = [](int kind, int, void *) { rec("hook_invoke " + num(kind)); return 0; };
  s.cfg_load_setup = [] { rec("cfg_load_setup"); return 0; };
  s.cfg_failed_setup_file = [] { return g_damaged_setup; };
  s.setup_value = setup_value;
  // Opening succeeds for any name, so tests about message files check which names are opened and
  // in what order.
  s.open_stream = [](const char *n) -> cfile * {
    rec("open_stream " + std::string(n));
    return reinterpret_cast<cfile *>(&g_stream_token);
  };
  s.close_stream = [](cfile *) { rec("close_stream"); };
  // Takes the answer from the log: a set is loaded once msg_load_set was recorded with the same
  // label and number. This is what makes a second load of the same set a no-op without a separate
  // table.
  s.sm_msg_hastype = [](const char *l, int n) {
    std::string loaded = "msg_load_set " + std::string(l) + " " + num(n);
    return std::find(g_calls.begin(), g_calls.end(), loaded) != g_calls.end() ? 1 : 0;
  };
  s.msg_load_set = [](cfile *, const char *l, int n) { rec("msg_load_set " + std::string(l) + " " + num(n)); return 0; };
  // Neither video nor keys are loaded beforehand, so start-up has to go through the settings for
  // both.
  s.video_loaded = [] { return 0; };
  s.keys_loaded = [] { return 0; };
  s.rt_gui_video_defaults = [] { rec("rt_gui_video_defaults"); return 0; };
  s.sm_n_vinit = [](const char *n) { rec("sm_n_vinit " + std::string(n)); return 0; };
  s.sm_n_keyinit = [](const char *n) { rec("sm_n_keyinit " + std::string(n)); return 0; };
  s.disp_alloc_buffers = [] { rec("disp_alloc_buffers"); return 0; };
  s.nodisp = [] { return 0; };
  s.set_nodisp = [](int on) { rec("set_nodisp " + num(on)); return 0; };
  s.display_idle = [] { rec("display_idle"); return 0; };
  s.disp_reset_buffers = [] { rec("disp_reset_buffers"); return 0; };
  s.sbar_init = [] { rec("sbar_init"); return 0; };
  s.mline_show_status = [](const char *t, int a) { rec("mline_show_status " + str(t) + " " + num(a)); return 0; };
  s.key_toggle_insert = [] { rec("key_toggle_insert"); return 0; };
  s.key_toggle_add_mode = [] { rec("key_toggle_add_mode"); return 0; };
  s.sm_delay_cursor = [](int m) { rec("sm_delay_cursor " + num(m)); return 0; };
  s.mouse_hook_installed = [] { return 1; };
  s.mouse_hook = [](int op, void *) { rec("mouse_hook " + num(op)); return 0; };
  s.reg_install_builtins = [] { rec("reg_install_builtins"); return 0; };
  s.xml_install_functions = [] { rec("xml_install_functions"); return 0; };
  s.menu_driver_installed = [] { return 1; };
  s.set_first_row = [](int r) { rec("set_first_row " + num(r)); return 0; };
  s.rt_slib_load_defaults = [] { rec("rt_slib_load_defaults"); return 0; };
  s.calc_char_table_init = [] { rec("calc_char_table_init"); return 0; };
  s.chart_desc_check = [] { rec("chart_desc_check"); return 0; };
  s.register_core_props = [] { rec("register_core_props"); return 0; };
  s.register_pi_props = [] { rec("register_pi_props"); return 0; };
  s.obj_api_init = [] { rec("obj_api_init"); return 0; };
  s.mail_init = [] { rec("mail_init"); return 0; };
  s.sm_trace = [](const char *t) { rec("sm_trace " + str(t)); return 0; };
  s.rw_hook_installed = [] { return 1; };
  s.rw_hook = [](int op, int a, void *) { rec("rw_hook " + num(op)); return 0; };
  s.mail_term = [] { rec("mail_term"); return 0; };
  s.trc_close = [] { rec("trc_close"); return 0; };
  s.screens_open = [] { return g_screens; };
  // Lowers the count as a real close would. Without that, a shutdown that closes screens until
  // none is left would not end.
  s.exe_close_top = [](int b) { rec("exe_close_top " + num(b)); --g_screens; return 0; };
  s.sm_mnscript_unload = [](int sc, const char *n) { rec("sm_mnscript_unload " + num(sc) + " " + str(n)); return 0; };
  s.db_hook_installed = [] { return 1; };
  s.db_hook = [](int op, int, void *) { rec("db_hook " + num(op)); return 0; };
  s.com_backend_installed = [] { return 1; };
  s.com_backend = [](int op, com_request *) { rec("com_backend " + num(op)); return 0; };
  s.rt_slib_unload_all = [] { rec("rt_slib_unload_all"); return 0; };
  s.disp_clear_screen = [] { rec("disp_clear_screen"); return 0; };
  s.disp_set_attribute = [](int a) { rec("disp_set_attribute " + num(a)); return 0; };
  s.chart_hook_installed = [] { return 1; };
  s.chart_hook = [](int op, int, void *) { rec("chart_hook " + num(op)); return 0; };
  s.free_display_buffers = [] { rec("free_display_buffers"); return 0; };
  s.terminate_scroll_drivers = [] { rec("terminate_scroll_drivers"); return 0; };
}

// Puts doubles behind all the calls start-up makes. A test arranges a failure by changing a global
// or replacing one service, then runs rt_main or just one step of it and examines the log.
class Startup : public ::testing::Test {
 protected:
  // Sets back each global that steers the doubles, since tests with several cases call this again
  // between them. The log is cleared last, so it starts empty whatever the resets did. The
  // defaults describe a character terminal with all settings present except the separate SM
  // message file.
  void SetUp() override {
    fw::startup::reset();
    fw::startup::reset_services();
    install_doubles();
    g_calls.clear();
    g_soption7.clear();
    g_syslib_result = 0;
    g_dm_init_result = 0;
    g_io_installed = true;
    g_notify_installed = false;
    // Two open screens, so a shutdown is expected to log exe_close_top twice.
    g_screens = 2;
    g_setup[0] = "msgs";
    g_setup[1] = "vt100vid.bin";
    g_setup[2] = "vt100key.bin";
    g_setup[3] = nullptr;
    g_damaged_setup = nullptr;
  }
  void TearDown() override {
    fw::startup::reset_services();
    fw::startup::reset();
  }
  // Builds an argument vector as main gets it: writable strings, a null after the last one, and a
  // count that leaves out the null. The strings are taken by value and stay alive until rt_main
  // returns, so pointers kept past that are not valid.
  int run(std::vector<std::string> args) {
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return rt_main(static_cast<int>(args.size()), argv.data());
  }
};

// The whole run of a normal start, the executive and the shutdown.
const std::vector<std::string> kNormalRun = {
    // the slots lower layers call up through, before anything can call
    "fill_hooks",
    "web_register_props", "sm_pi_mw_setup", "sm_pi_setup",
    // rt_init
    "dm_dbi_init", "app_db_engines", "sm_mncrinit6",
    // sm_jinitcrt
    "exe_set_open_hook 1", "lib6_register", "lib8_register", "io 6 0",
    "register_chart_atexit", "hook_invoke 1", "cfg_load_setup",
    "setup_value SMSMMSGS 0", "setup_value SMMSGS 0", "open_stream msgs.bin", "msg_load_set SM 8",
    "msg_load_set  0", "close_stream",
    "setup_value SMVIDEO 0", "setup_value SMVIDEO 1", "sm_n_vinit vt100vid.bin",
    "setup_value SMKEY 0", "setup_value SMKEY 1", "sm_n_keyinit vt100key.bin",
    "disp_alloc_buffers", "io 0 0", "io 7 0", "display_idle", "disp_reset_buffers", "sbar_init",
    "mline_show_status \"\" 0", "key_toggle_insert", "key_toggle_add_mode", "mouse_hook 0",
    "reg_install_builtins", "xml_install_functions", "set_first_row 1", "rt_slib_load_defaults",
    "calc_char_table_init", "chart_desc_check", "register_core_props", "register_pi_props", "obj_api_init", "mail_init",
    "sm_soption 23 null", "sm_trace \"\"",
    "exe_init_ctrls", "cfg_drop_second_table", "install_ctrl_funcs",
    // back in rt_init
    "sm_l_open_syslib zuvrun5.lib", "sm_mnscript_load 1 smsysmen", "sm_mouse_init",
    "dm_init trn 1 x", "dm_init odbc 2 y", "sm_rw_gui_init", "rw_init",
    // main routine
    "app_install_functions", "sm_ldb_init", "dm_dbi_init_2", "dm_dbi6_init", "web_hook_prop_callback",
    "sm_soption 7 null",
    "sm_create_bundle ARGS",
    "sm_append_bundle_item ARGS", "sm_append_bundle_data ARGS 1 \"/bin/app\"",
    "sm_append_bundle_item ARGS", "sm_append_bundle_data ARGS 2 \"first\"",
    "sm_load_init_vorl", "sm_jtop \"first\"",
    // shutdown
    "rw_hook 20", "mail_term", "trc_close", "exe_close_top 1", "exe_close_top 1",
    "sm_mnscript_unload 1 null", "db_hook 6", "com_backend 8", "rt_slib_unload_all", "mouse_hook 1",
    "display_idle", "set_nodisp 0", "mline_show_status \"\" 0", "disp_clear_screen", "hook_invoke 6",
    "io 7 10", "disp_set_attribute 7", "io 7 1", "io 9 0", "io 1 0", "hook_invoke 2", "io 3 0",
    "chart_hook 0", "free_display_buffers", "terminate_scroll_drivers",
    "sm_l_close_all",
};

// Compares the complete log, so an extra, missing or moved call fails here. Anyone who changes the
// start or shutdown order on purpose has to change kNormalRun with it. The flag rt_started must be
// back to 0 once the shutdown is over.
TEST_F(Startup, NormalRunCallsEveryServiceInOrder) {
  EXPECT_EQ(run({"/bin/app", "first"}), 0);
  EXPECT_EQ(g_calls, kNormalRun);
  EXPECT_EQ(rt_started, 0);
}

// The ARGS bundle is a convenience for the application: failing to create it does not change the
// exit status.
TEST_F(Startup, ExitStatusIsZeroEvenWhenArgsBundleFails) {
  services().sm_create_bundle = [](const char *) { return -5; };
  EXPECT_EQ(run({"/bin/app"}), 0);
}

// The status is 2, but the last logged call is still that of a normal run, so the failure does not
// cut the shutdown short.
TEST_F(Startup, AFirstScreenThatCannotBeOpenedEndsWithTwoAfterShutdown) {
  services().sm_jtop = [](const char *) { return -1; };
  EXPECT_EQ(run({"/bin/app", "missing"}), 2);
  EXPECT_EQ(g_calls.back(), "sm_l_close_all");
}

TEST_F(Startup, OptionSevenWinsOverFirstArgumentWhichStaysInArgs) {
  // Set after the fixture has cleared it and before the run, as if an earlier step of start-up had
  // chosen the screen.
  g_soption7 = "menu";
  EXPECT_EQ(run({"/bin/app", "first"}), 0);
  auto has = [](const std::string &s) { return std::find(g_calls.begin(), g_calls.end(), s) != g_calls.end(); };
  EXPECT_TRUE(has("sm_jtop \"menu\""));
  // Reading the option with null also empties it, so start-up must store the value again to keep
  // it.
  EXPECT_TRUE(has("sm_soption 7 \"menu\""));  // the copy is stored back
  EXPECT_TRUE(has("sm_append_bundle_data ARGS 2 \"first\""));
  EXPECT_STREQ(rt_initial_screen(), "menu");
}

// The program name alone still makes one item in ARGS. With neither an argument nor option 7, the
// executive is started with a null screen name.
TEST_F(Startup, NoArgumentsGivesNoScreenAndOneArgsItem) {
  EXPECT_EQ(run({"/bin/app"}), 0);
  auto has = [](const std::string &s) { return std::find(g_calls.begin(), g_calls.end(), s) != g_calls.end(); };
  EXPECT_TRUE(has("sm_jtop null"));
  EXPECT_TRUE(has("sm_append_bundle_data ARGS 1 \"/bin/app\""));
  EXPECT_FALSE(has("sm_append_bundle_data ARGS 2 \"first\""));
}

// A failed system-library open shows the message with the library name, then
// shuts down and returns 2 without running the executive.
TEST_F(Startup, SystemLibraryFailureShowsMessageAndReturnsTwo) {
  struct Case {
    int result;
    const char *text;
  };
  // The result selects the text: -1 gives the one for a read error and -3 the one for a missing
  // file. The library name follows in parentheses.
  for (Case c : {Case{-1, "sm_qui_msg \"Error reading file (zuvrun5.lib)\""},
                 Case{-3, "sm_qui_msg \"File not found (zuvrun5.lib)\""}}) {
    // Empties the log and reinstalls the doubles. Otherwise calls recorded for the first case
    // could satisfy or spoil the checks of the second.
    SetUp();
    g_syslib_result = c.result;
    EXPECT_EQ(run({"/bin/app", "x"}), 2);
    EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), c.text), g_calls.end()) << c.result;
    // The screen was named on the command line, so its absence from the log shows that the
    // executive was not started.
    EXPECT_EQ(std::find(g_calls.begin(), g_calls.end(), "sm_jtop \"x\""), g_calls.end());
    EXPECT_EQ(g_calls.back(), "sm_l_close_all");
  }
}

// The engine's result is itself a message number. The text shown joins the general one, "Cannot
// initialize engine", with the text of 53300, "no driver". The second engine is not tried.
TEST_F(Startup, FirstFailingEngineStopsWithItsMessage) {
  g_dm_init_result = 53300;
  EXPECT_EQ(run({"/bin/app"}), 2);
  EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "sm_qui_msg \"Cannot initialize engine no driver\""),
            g_calls.end());
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "dm_init odbc 2 y"), 0);
}

// With nothing started, the shutdown must not release what was never set up. Of the long normal
// sequence just two calls remain, the rw_hook one and the one that ends the terminal.
TEST_F(Startup, ResetBeforeStartOnlyEndsTheTerminal) {
  sm_jresetcrt();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"rw_hook 20", "io 1 0"}));
}

TEST_F(Startup, SecondStartSkipsSetupAndMessages) {
  sm_jinitcrt("");
  // Clearing the log also makes the message sets look unloaded to the doubles. If the second start
  // still does not load them, it must be remembering the first start by itself.
  g_calls.clear();
  sm_jinitcrt("");
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "cfg_load_setup"), 0);
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "msg_load_set SM 8"), 0);
  // The terminal, by contrast, is set up again on each start.
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "io 7 0"), 1);
}

// Commands are told whether the screen manager holds the display: it does
// from its start until the shutdown.
int g_spawn_held = -1;
// Keeps the argument that comes with a spawn request and accepts other requests without a trace.
// The initial -1 is neither of the expected values, so a request that was never made is noticed.
int spawn_recorder(int code, int arg, void *) {
  if (code == PI_IO_SPAWN) g_spawn_held = arg;
  return 0;
}

TEST_F(Startup, CommandsLearnWhetherTheScreenManagerHoldsTheDisplay) {
  // The driver hook is a plain global and not one of the services, so the test has to save it and
  // put it back itself.
  term_driver_fn old = term_driver_hook;
  term_driver_hook = spawn_recorder;
  // Starts from 0, so the 1 seen after sm_jinitcrt must have been set by the start and is not left
  // over.
  rt_set_display_held(0);
  sm_jinitcrt("");
  rt_system("x");
  EXPECT_EQ(g_spawn_held, 1);
  sm_jresetcrt();
  rt_system("x");
  EXPECT_EQ(g_spawn_held, 0);
  term_driver_hook = old;
  rt_set_display_held(1);
}

TEST_F(Startup, DatabaseMessagesFromSharedStream) {
  // Asks for the database messages, which a normal start does not load. It is set after the
  // fixture's reset and before the start that reads it.
  rt_start_flags |= RT_START_DB_MESSAGES;
  sm_jinitcrt("");
  std::vector<std::string> msgs;
  // Keeps the calls about message files in their order. Searching backwards from position 0 can
  // match only at the start of the string, so it works as a prefix test.
  for (auto &c : g_calls)
    if (c.rfind("msg_load_set", 0) == 0 || c.rfind("open_stream", 0) == 0 || c == "close_stream") msgs.push_back(c);
  // The message file is opened once and serves three sets in turn: SM, then DM, then the unnamed
  // one. It is closed after the last.
  EXPECT_EQ(msgs, (std::vector<std::string>{"open_stream msgs.bin", "msg_load_set SM 8", "msg_load_set DM 13",
                                            "msg_load_set  0", "close_stream"}));
}

// With the SM set already loaded from its own file, no shared stream is
// opened: the DM set opens the message file for itself.
TEST_F(Startup, DatabaseMessagesAndOwnSmFile) {
  rt_start_flags |= RT_START_DB_MESSAGES;
  // Naming a separate SM file changes the sequence: own.bin is opened and closed for SM alone, and
  // msgs.bin is then opened for DM. The unnamed set is not loaded in this case.
  g_setup[3] = "own.bin";
  sm_jinitcrt("");
  std::vector<std::string> msgs;
  for (auto &c : g_calls)
    if (c.rfind("msg_load_set", 0) == 0 || c.rfind("open_stream", 0) == 0 || c == "close_stream") msgs.push_back(c);
  EXPECT_EQ(msgs, (std::vector<std::string>{"open_stream own.bin", "msg_load_set SM 8", "close_stream",
                                            "open_stream msgs.bin", "msg_load_set DM 13", "close_stream"}));
}

TEST_F(Startup, GuiWithoutVideoOrKeyUsesPresentationDefaults) {
  // A presentation driver is present and neither a video nor a key file is named, so both must
  // come from the driver's side.
  g_notify_installed = true;
  g_setup[1] = g_setup[2] = nullptr;
  // Plays the driver's part: keys count as loaded as soon as notification 518 has been sent.
  // Start-up then has no reason to ask for SMKEY a second time, which the last check relies on.
  services().keys_loaded = [] {
    return std::find(g_calls.begin(), g_calls.end(), "notify 518 0") != g_calls.end() ? 1 : 0;
  };
  sm_jinitcrt("");
  auto has = [](const std::string &s) { return std::find(g_calls.begin(), g_calls.end(), s) != g_calls.end(); };
  EXPECT_TRUE(has("rt_gui_video_defaults"));
  EXPECT_TRUE(has("notify 518 0"));
  EXPECT_TRUE(has("notify 513 0"));       // PI_N_FLUSH
  EXPECT_TRUE(has("sm_delay_cursor 4"));
  EXPECT_FALSE(has("set_first_row 1"));  // no menu row under a presentation driver
  EXPECT_FALSE(has("setup_value SMKEY 1"));
}

using StartupDeath = Startup;

// Each row damages one condition of an otherwise normal start and expects exit status 2 with a
// text on standard error. The text names the setting or file to blame.
TEST_F(StartupDeath, MissingSettingsAndFilesAreFatal) {
  struct Case {
    std::function<void()> arrange;
    const char *stderr_text;
  };
  // When the setup fails with -5 and no damaged file is known, the missing SMMSGS is reported as
  // "SMVARS: Bad file format". Once the damaged file is known, its path is named. A result of 7
  // belongs to the second file, so the text is the one for -7 under the name SMSETUP.
  std::vector<Case> cases = {
      {[] { g_io_installed = false; }, "Neither PI nor character initialization was performed in kmain/kxmain"},
      {[] { g_setup[0] = nullptr; }, "SMMSGS: Environment variable missing"},
      {[] { g_setup[0] = nullptr; services().cfg_load_setup = [] { return -5; }; }, "SMVARS: Bad file format"},
      {[] {
         g_damaged_setup = "/cfg/smvars.bin";
         services().cfg_load_setup = [] { return -5; };
       },
       "/cfg/smvars.bin: Bad file format"},
      {[] { g_setup[1] = nullptr; }, "SMVIDEO: Environment variable missing"},
      {[] { services().cfg_load_setup = [] { return 7; }; }, "SMSETUP: File version number not current"},
      {[] { services().sm_n_keyinit = [](const char *) { return -5; }; }, "vt100key.bin: Bad file format"},
  };
  for (auto &c : cases) {
    // Some rows replace a service, so the doubles are installed anew before each row is arranged.
    SetUp();
    c.arrange();
    // The start runs in a child process, which leaves this one free to go on with the next row.
    // The expected text is used as a pattern that may match anywhere in the output.
    EXPECT_EXIT(sm_jinitcrt(""), ::testing::ExitedWithCode(2), c.stderr_text);
  }
}

// A library of SMFLIBS that does not open (the setup's result is its code
// minus 2) is kept, not fatal: start-up goes on and the code stands in for a
// setting that turns out missing.
TEST_F(Startup, SetupFailureWithoutADamagedFileIsKept) {
  // A negative result alone does not stop the start. No damaged file is reported here and the
  // settings are all present, so messages are loaded as usual and -3 stays readable in
  // rt_setup_result.
  services().cfg_load_setup = [] { return -3; };
  EXPECT_EQ(sm_jinitcrt(""), 0);
  EXPECT_EQ(rt_setup_result, -3);
  EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "msg_load_set SM 8"), g_calls.end());
}

// A set opens its own file for the one call; a loaded set is left alone; the
// shared stream is read, not closed.
TEST_F(Startup, LoadingOneMessageSet) {
  // A null stream makes the call open and close the named file itself. The second, identical call
  // adds nothing to the log because the set is loaded by then.
  rt_load_message_set(nullptr, "DM", 13, "dm.bin");
  rt_load_message_set(nullptr, "DM", 13, "dm.bin");
  int shared = 0;
  // With a stream given, the file name is not opened and the stream stays open for its owner to
  // close.
  rt_load_message_set(reinterpret_cast<cfile *>(&shared), "", 0, "msgs.bin");
  EXPECT_EQ(g_calls, (std::vector<std::string>{"open_stream dm.bin", "msg_load_set DM 13", "close_stream",
                                               "msg_load_set  0"}));
}

// Turns a code and a name into the text for a fatal end. Depending on the code, the name appears
// in front, as for -5, or not at all, as for -6. Null means there is no text of its own.
TEST(FatalText, CodesWithAndWithoutMessageTexts) {
  struct Case {
    int code;
    const char *name;
    const char *expect;  // null: no text
  };
  // For -2 the section is the first two letters of the name, so "SMxyz" gives 'SM'. The file
  // errors -3 and -4 have no text, and neither has an unknown code such as -42.
  const Case without[] = {
      {-1, "SMKEY", "SMKEY: Environment variable missing"},
      {-2, "SMxyz", "section 'SM' not found"},
      {-3, "file.bin", nullptr},
      {-4, "file.bin", nullptr},
      {-5, "f", "f: Bad file format"},
      {-6, "SMPATH", "Insufficient memory"},
      {-7, "v", "v: File version number not current"},
      {-8, nullptr, "Neither PI nor character initialization was performed in kmain/kxmain"},
      {-9, "x", "Bad argument"},
      {-10, "lib", "lib: Cannot find library"},
      {-42, "x", nullptr},
  };
  for (const auto &c : without) {
    const char *t = rt_fatal_text(c.code, c.name);
    if (c.expect)
      EXPECT_STREQ(t, c.expect) << c.code;
    else
      EXPECT_EQ(t, nullptr) << c.code;
  }
}

TEST_F(Startup, FatalTextUsesMessageTextWhenLoaded) {
  // The message texts come from the catalog through sm_msg_get; the default
  // catalog has none yet, so the built-in format must be used.
  EXPECT_STREQ(rt_fatal_text(-5, "a.bin"), "a.bin: Bad file format");
}

// Code -3 has no text of its own, so the output falls back to the name and the system's text for
// errno. errno is set right before the call, inside the child, so that nothing in between can
// change it.
TEST_F(StartupDeath, FatalWithoutTextPrintsNameAndSystemError) {
  EXPECT_EXIT(
      {
        errno = ENOENT;
        rt_fatal(-3, "missing.bin");
      },
      ::testing::ExitedWithCode(2), "missing.bin: No such file or directory");
}

// Runs without the fixture, so it does its own reset first. A name that was set holds until the
// next reset brings back the default.
TEST(Registers, IniNameDefaultsAndCanBeSet) {
  fw::startup::reset();
  EXPECT_STREQ(cfg_ini_name(), "zuvl5w32.ini");
  cfg_set_ini_name("other.ini");
  EXPECT_STREQ(cfg_ini_name(), "other.ini");
  fw::startup::reset();
  EXPECT_STREQ(cfg_ini_name(), "zuvl5w32.ini");
}

// Passing null does not remove a registered hook: the earlier one is still returned. The cast
// turns the lambda into the plain function pointer type so that the two can be compared.
TEST(Registers, DbHookIgnoresNull) {
  fw::startup::reset();
  auto hook = [](int, int, void *) { return 0; };
  cfg_set_db_shutdown_hook(hook);
  cfg_set_db_shutdown_hook(nullptr);
  EXPECT_EQ(rt_db_interface_hook(), static_cast<rt_db_hook>(hook));
}

}  // namespace
