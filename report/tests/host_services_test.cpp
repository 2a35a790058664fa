// Host services on the real executive: report windows with a recording
// presentation hook, colon expansion and break fields, installed
// functions, the database interface and the transaction manager through
// recording doubles, bundles and the status poll on the system library's
// status window.
#include <string>
#include <vector>

#include "executive/bundles.h"
#include "executive/field_arrays.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/key_names.h"
#include "executive/keys.h"
#include "executive/screen_open.h"
#include "executive/window_stack.h"
#include "foundation/library.h"
#include "foundation/library/library.h"
#include "foundation/registers.h"
#include "fw_test_paths.h"
#include "report/engine/host_services.h"
#include "report/tests/report_fixture.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "script/vorl_call.h"
#include "script/vorl_exec.h"
#include "script/vorl_modules.h"
#include "script/vorl_state.h"

namespace fwreport {
namespace {

// One call seen by the presentation hook. The default equality compares the data pointer by
// address, so a whole list can be checked in order, including which screen record each notice
// carried.
struct Notice {
  int code;
  void *data;
  bool operator==(const Notice &) const = default;
};
std::vector<Notice> &notices() {
  static std::vector<Notice> v;
  return v;
}
// Keeps just two notice codes, so whatever else goes through the hook does not disturb the exact
// list comparisons. The list is a static because the hook is a plain function with no context of
// its own.
int record_notice(int code, int, void *data) {
  if (code == PI_N_NEXT_FORM_FLAG || code == PI_N_SCREEN_GEOMETRY_DIRTY) notices().push_back({code, data});
  return 0;
}

std::vector<std::string> &entries() {
  static std::vector<std::string> v;
  return v;
}
// Records a screen name only when bit 128 is set in the flags; calls without it leave no trace, so
// the tests compare entries alone.
int record_screen_func(const char *name, int flags) {
  if (flags & 128) entries().push_back(name);
  return 0;
}

// Every test starts with "base" as the current form and with "panel" and "boxed" defined but not
// open.
class HostTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    // Both lists are static and outlive a test, so they are emptied before the screens are set up.
    notices().clear();
    entries().clear();
    fwtest::define_screen("base");
    fwtest::define_screen("panel");
    fwtest::define_screen("boxed");
    ASSERT_EQ(sm_r_form("base"), 0);
  }
  void TearDown() override {
    // The hook comes off first, so closing the leftover screens below no longer reaches the
    // recorder.
    pi_notify_hook = nullptr;
    while (exe_current_screen()) exe_close_top(1);
    fw::script::vorl_reset();
    ReportTest::TearDown();
  }
  // The current screen's name without the library or directory it came from.
  static std::string current() {
    // A missing screen or a null name gives an empty string, which fails a comparison instead of
    // crashing. A name such as "dir/panel" is cut to "panel".
    std::string n = exe_current_screen() && exe_current_screen()->name ? exe_current_screen()->name : "";
    const size_t cut = n.find_last_of("/\\");
    return cut == std::string::npos ? n : n.substr(cut + 1);
  }
};

TEST_F(HostTest, SelectingAWindowThatIsNotOpenFailsWithoutNotices) {
  pi_notify_hook = record_notice;
  // RW_WIN_SELECT only finds windows that are already open. "panel" is defined, yet it is not
  // opened as a fallback.
  EXPECT_NE(rw_window_open("panel", RW_WIN_SELECT), 0);
  EXPECT_TRUE(notices().empty());
  EXPECT_EQ(current(), "base");
  // Once open, selecting it brings it back on top.
  ASSERT_EQ(sm_r_window("panel", 1, 1), 0);
  // "boxed" goes on top of "panel", so the select below has to change the order to succeed.
  ASSERT_EQ(sm_r_window("boxed", 1, 1), 0);
  EXPECT_EQ(rw_window_open("panel", RW_WIN_SELECT | RW_WIN_VISIBLE), 0);
  EXPECT_EQ(current(), "panel");
  EXPECT_TRUE(notices().empty());
}

TEST_F(HostTest, OpeningSendsItsNoticesAndHidesTheReportWindow) {
  pi_notify_hook = record_notice;
  ASSERT_EQ(rw_window_open("panel", RW_WIN_FILE), 0);
  scr_record *panel = exe_current_screen();
  ASSERT_EQ(current(), "panel");
  // The first notice comes before the open and carries no screen; the second comes after it and
  // carries the new one. The order matters to the comparison.
  EXPECT_EQ(notices(), (std::vector<Notice>{{PI_N_NEXT_FORM_FLAG, nullptr}, {PI_N_NEXT_FORM_FLAG, panel}}));
  // RW_WIN_VISIBLE was not given, so opening the panel hides the report window. The open below
  // passes the flag and the property reads 0 again.
  EXPECT_EQ(sm_prop_get_int(0x7ffffffe, PR_HIDDEN), 1);
  // Left visible, centred, without the notices around the open.
  notices().clear();
  ASSERT_EQ(rw_window_open("boxed", RW_WIN_VISIBLE | RW_WIN_CENTER | 0x200), 0);
  EXPECT_EQ(notices(), (std::vector<Notice>{{PI_N_SCREEN_GEOMETRY_DIRTY, exe_current_screen()}}));
  EXPECT_EQ(sm_prop_get_int(0x7ffffffe, PR_HIDDEN), 0);
  // A screen that does not open: notices around it, nothing after.
  notices().clear();
  EXPECT_NE(rw_window_open("nosuch", RW_WIN_CENTER), 0);
  EXPECT_EQ(notices().size(), 2u);
  // "panel" is a defined screen, so this failure comes from the value 3 and not from the name.
  EXPECT_NE(rw_window_open("panel", 3), 0);
}

TEST_F(HostTest, TheEntryCallbackIsMutedWhenAsked) {
  reg_install_single(DFLT_SCREEN_FUNC, fw::script::reg_fn(&record_screen_func));
  // Muting takes the installed callback away for the length of the open. The test checks both
  // halves: nothing recorded meanwhile, and the callback present again afterwards.
  ASSERT_EQ(rw_window_open("panel", RW_WIN_MUTE | RW_WIN_VISIBLE), 0);
  EXPECT_TRUE(entries().empty());
  ASSERT_NE(reg_hook(DFLT_SCREEN_FUNC), nullptr) << "put back after the open";
  ASSERT_EQ(rw_window_open("boxed", RW_WIN_VISIBLE), 0);
  EXPECT_EQ(entries(), (std::vector<std::string>{"boxed"}));
  // Closing "boxed" uncovers "panel". The list must still hold just "boxed", and the callback must
  // again be in place after the close.
  EXPECT_EQ(rw_window_close(RW_WIN_MUTE), 0);
  EXPECT_EQ(current(), "panel");
  EXPECT_EQ(entries(), (std::vector<std::string>{"boxed"})) << "no entry of panel while muted";
  EXPECT_NE(reg_hook(DFLT_SCREEN_FUNC), nullptr);
}

// Detaching takes the window off the stack without destroying it: the same record pointer goes
// back with attach and becomes current again. The window count leaves out the base form, so it
// goes 1, 0, 1.
TEST_F(HostTest, WindowsComeOffTheStackAndGoBack) {
  ASSERT_EQ(rw_window_open("panel", RW_WIN_VISIBLE), 0);
  scr_record *panel = exe_current_screen();
  EXPECT_EQ(rw_window_detach(), panel);
  EXPECT_EQ(current(), "base");
  EXPECT_EQ(sm_wcount(), 0);
  EXPECT_EQ(rw_window_attach(panel), 0);
  EXPECT_EQ(exe_current_screen(), panel);
  EXPECT_EQ(sm_wcount(), 1);
  EXPECT_EQ(rw_window_close(0), 0);
  EXPECT_EQ(current(), "base");
}

TEST_F(HostTest, FileNamesAndTheSystemLibrary) {
  struct Case {
    const char *name, *extension, *result;
  } cases[] = {{"sales.rw", "rwm", "sales.rwm"}, {"sales", "rwm", "sales.rwm"}, {"a.b.c", "x", "a.b.x"}};
  // Only the part after the last dot is replaced, so "a.b.c" with "x" becomes "a.b.x"; a name
  // without a dot gets the extension appended.
  for (const Case &c : cases) {
    char *name = rw_add_extension(c.name, c.extension);
    EXPECT_STREQ(name, c.result);
    // The result is newly allocated and belongs to the caller, who releases it with sm_ffree.
    sm_ffree(name);
  }
  // The handle is -1 until one is stored in the host state; after that the stored value is
  // returned as it is.
  EXPECT_EQ(rw_syslib_handle(), -1);
  fw::report::state().host.syslib = 3;
  EXPECT_EQ(rw_syslib_handle(), 3);
}

TEST_F(HostTest, ColonExpansionAndItsError) {
  ASSERT_EQ(sm_n_putfield("f", "north"), 0);
  char *out = nullptr;
  EXPECT_EQ(rw_colon_expand(&out, "region = ':f'"), 0);
  EXPECT_STREQ(out, "region = 'north'");
  sm_ffree(out);
  // Text with nothing to expand succeeds but yields a null result, so a caller must go on with its
  // own text. The pointer still held the freed string before this call, which shows that the
  // function clears it.
  EXPECT_EQ(rw_colon_expand(&out, "plain"), 0);
  EXPECT_EQ(out, nullptr);
  EXPECT_TRUE(shown().empty());
  // A failure also leaves the result null. Only the return value, -1 against 0, tells it from text
  // without a colon.
  EXPECT_EQ(rw_colon_expand(&out, "x = :(f"), -1);
  EXPECT_EQ(out, nullptr);
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown()[0].text, "Report Execution%Nx = :(f%NMessage: Colon expansion error.%N");
}

TEST_F(HostTest, BreakFieldsResolveToTheirField) {
  // Fields are numbered in the order they are added: f is 1, region is 2 with three occurrences of
  // length 8, and which is 3. The table below relies on these numbers.
  fwtest::library()["grouped"] = [] {
    scr_record *s = fwtest::new_screen();
    fwtest::add_field(s, 1, 1, 10, 1, "f");
    fwtest::add_field(s, 2, 1, 8, 3, "region");
    fwtest::add_field(s, 6, 1, 20, 1, "which");
    return s;
  };
  ASSERT_EQ(sm_r_window("grouped", 0, 0), 0);
  // The value of "which" is itself a reference, so ":which" resolves to occurrence 2 of region and
  // sets the expanded mark.
  ASSERT_EQ(sm_n_putfield("which", "region[2]"), 0);
  // Positions in the text count from 1 and the stored start counts from 0. "region[2](3,4)" gives
  // start 2 and length 4; "region(7,5)" gives start 6, where only 8 - 6 = 2 characters remain.
  struct Case {
    const char *text;
    int field, occurrence, length, start, part, expanded;
  } cases[] = {
      {"region", 2, 1, 8, 0, 8, 0},
      {"region[3]", 2, 3, 8, 0, 8, 0},
      {":which", 2, 2, 8, 0, 8, 1},
      {"#1", 1, 1, 10, 0, 10, 0},
      {"region[2](3,4)", 2, 2, 8, 2, 4, 0},
      {"region(7,5)", 2, 1, 8, 6, 2, 0},  // cut at the end of the value
      {"region(9)", 2, 1, 8, 7, 1, 0},    // past the end: the last character
      {"region(12,3)", 2, 1, 8, 7, 1, 0}, // past the end with a length: still the last character
  };
  for (const Case &c : cases) {
    rw_break_field b;
    ASSERT_EQ(rw_break_field_ref(c.text, &b), 0) << c.text;
    EXPECT_EQ(b.field, c.field) << c.text;
    EXPECT_EQ(b.occurrence, c.occurrence) << c.text;
    EXPECT_EQ(b.field_length, c.length) << c.text;
    EXPECT_EQ(b.start, c.start) << c.text;
    EXPECT_EQ(b.length, c.part) << c.text;
    EXPECT_EQ(b.expanded, c.expanded) << c.text;
  }
  // Empty text is not an error: it returns 0, shows no message and leaves the field number 0,
  // which stands for no break field.
  rw_break_field empty;
  EXPECT_EQ(rw_break_field_ref("", &empty), 0);
  EXPECT_EQ(empty.field, 0);
  EXPECT_TRUE(shown().empty()) << shown().front().text;
  // An unknown name returns 1 with or without the colon, and the message quotes the text as it was
  // written, not an expanded form.
  for (const char *bad : {":nosuch", "nosuch"}) {
    shown().clear();
    rw_break_field b;
    EXPECT_EQ(rw_break_field_ref(bad, &b), 1) << bad;
    ASSERT_EQ(shown().size(), 1u) << bad;
    EXPECT_EQ(shown()[0].text, std::string("Report Execution%N") + bad + "%NMessage: Break field not found.%N");
  }
}

int g_control_value;
void *g_control_data;
// Stores both arguments so the test can see them arrive unchanged, and returns 42 so the result
// can be told from the usual 0 and -1.
int control_function(int value, void *data) {
  g_control_value = value;
  g_control_data = data;
  return 42;
}

TEST_F(HostTest, InstalledControlFunctionsAreCalledDirectly) {
  reg_func_entry row{"rw_test_control", fw::script::reg_fn(&control_function), REG_IMPL_NATIVE, 0, 0, 0};
  int count = 1;
  sm_install(CONTROL_FUNC, &row, &count);
  int block = 0;
  // The integer and the address of the block reach the function as they are, and its return value
  // comes straight back. A missing function gives -1 and a message.
  EXPECT_EQ(rw_call_installed("rw_test_control", 7, &block), 42);
  EXPECT_EQ(g_control_value, 7);
  EXPECT_EQ(g_control_data, &block);
  EXPECT_EQ(rw_call_installed("rw_missing", 1, nullptr), -1);
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown()[0].text, "Report Execution%Nrw_missing%NMessage: Function not installed.%N");
}

struct DbCall {
  int op;
  std::string text;
  bool operator==(const DbCall &) const = default;
};
std::vector<DbCall> &db_calls() {
  static std::vector<DbCall> v;
  return v;
}
int g_offer_answer, g_run_answer;
// Stands in for the database interface. The offer has its own answer, so a test can refuse a
// statement before it runs; null data is recorded as an empty string, since a std::string cannot
// be built from null.
int record_db(int op, int, void *data) {
  db_calls().push_back({op, data ? static_cast<const char *>(data) : ""});
  return op == DBI_OP_OFFER ? g_offer_answer : g_run_answer;
}

TEST_F(HostTest, StatementsGoThroughTheDatabaseInterface) {
  const char *select = "SELECT name FROM customers";
  EXPECT_EQ(rw_dbms_statement(select), -1) << "no interface: a failure";
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown()[0].text, "Report Execution%NMessage: DBi not installed.%N");
  EXPECT_EQ(rw_error_level(), 1);
  cfg_set_db_shutdown_hook(record_db);
  // A positive offer answer ends the call and becomes its result, so 5 gives 5 with no second
  // operation. Zero or a negative answer lets the statement run, and the run's answer is the
  // result. The quiet form runs it as DBI_OP_DBMS and shows no message on failure.
  struct Case {
    bool quiet;
    int offer, run, result;
    std::vector<int> ops;
    bool bad_query;
  } cases[] = {
      {false, 0, 0, 0, {DBI_OP_OFFER, DBI_OP_SQL}, false},
      {false, -3, 0, 0, {DBI_OP_OFFER, DBI_OP_SQL}, false},
      {false, 5, 0, 5, {DBI_OP_OFFER}, false},
      {false, 0, -1, -1, {DBI_OP_OFFER, DBI_OP_SQL}, true},
      {true, 0, -1, -1, {DBI_OP_OFFER, DBI_OP_DBMS}, false},
      {true, -3, 0, 0, {DBI_OP_OFFER, DBI_OP_DBMS}, false},
  };
  for (const Case &c : cases) {
    db_calls().clear();
    shown().clear();
    g_offer_answer = c.offer;
    g_run_answer = c.run;
    EXPECT_EQ(c.quiet ? rw_dbms_statement_quiet(select) : rw_dbms_statement(select), c.result);
    std::vector<int> ops;
    for (const DbCall &d : db_calls()) {
      ops.push_back(d.op);
      // The offer and the run must both receive the full statement text.
      EXPECT_EQ(d.text, select);
    }
    EXPECT_EQ(ops, c.ops);
    EXPECT_EQ(shown().size(), c.bad_query ? 1u : 0u);
    if (c.bad_query) {
      EXPECT_EQ(shown()[0].text,
                "Report Execution%NDetail statement: SELECT name FROM customers%NMessage: Bad query.%N");
    }
  }
  fw::registers::reset();
}

std::vector<std::string> &tm_calls() {
  static std::vector<std::string> v;
  return v;
}
int g_occ_count;
// Commands starting with "X" fail, which gives the test an error from an installed function, as
// opposed to a missing one.
int fake_tm_command(const char *command) {
  tm_calls().push_back(command);
  return command[0] == 'X' ? -1 : 0;
}
int fake_tm_inquire(int key) {
  tm_calls().push_back("inquire " + std::to_string(key));
  return g_occ_count;
}

TEST_F(HostTest, TransactionManagerCallsAndTheirAbsence) {
  tm_calls().clear();
  // Without the functions a command fails with -1, but an inquiry answers 0, the same as an empty
  // count. Only the message tells the two apart.
  EXPECT_EQ(rw_tm_command("START t v"), -1);
  EXPECT_EQ(rw_tm_inquire(), 0);
  ASSERT_EQ(shown().size(), 2u);
  EXPECT_EQ(shown()[0].text, "Report Execution%Nsm_tm_command%NMessage: Function not installed.%N");
  EXPECT_EQ(shown()[1].text, "Report Execution%Nsm_tm_inquire%NMessage: Function not installed.%N");
  // The names carry their argument types, s for a string and i for an integer, and these must
  // match the signatures of the doubles.
  reg_func_entry rows[] = {
      {"sm_tm_command(s)", fw::script::reg_fn(&fake_tm_command), REG_IMPL_NATIVE, 0, 0, 0},
      {"sm_tm_inquire(i)", fw::script::reg_fn(&fake_tm_inquire), REG_IMPL_NATIVE, 0, 0, 0},
  };
  int count = 2;
  sm_install(PROTO_FUNC, rows, &count);
  EXPECT_EQ(rw_tm_command("START tr view"), 0);
  EXPECT_EQ(rw_tm_command("X"), -1);
  g_occ_count = 0;
  EXPECT_EQ(rw_tm_inquire(), 0);
  // The count is reduced to yes or no: 12 gives 1 and 0 gives 0.
  g_occ_count = 12;
  EXPECT_EQ(rw_tm_inquire(), 1);
  EXPECT_EQ(tm_calls(), (std::vector<std::string>{"START tr view", "X", "inquire 17", "inquire 17"}));
  // Still the two messages from before the install: a command that runs and fails returns -1
  // without showing one.
  EXPECT_EQ(shown().size(), 2u);
}

TEST_F(HostTest, BundlesAreReceivedChunkByChunk) {
  // The sending array has five occurrences and the receiving one two, so the bundle arrives as ada
  // and bob, cy and dee, then eve alone.
  fwtest::library()["rows"] = [] {
    scr_record *s = fwtest::new_screen();
    fwtest::add_field(s, 1, 1, 10, 5, "src");
    fwtest::add_field(s, 1, 20, 10, 2, "name");
    return s;
  };
  ASSERT_EQ(sm_r_window("rows", 0, 0), 0);
  const char *names[] = {"ada", "bob", "cy", "dee", "eve"};
  for (int k = 0; k < 5; ++k) ASSERT_EQ(sm_i_putfield("src", k + 1, names[k]), 0);
  // A procedure of the application sends the five names.
  ASSERT_EQ(sm_d_vorlpublic("proc send_names\n  send bundle \"names\" data src\n", 0, "senders"), 0);
  ASSERT_EQ(sm_vorlcall("send_names"), 0);
  std::vector<std::string> received;
  // The receive names the target field and fills the first chunk; each later call to
  // rw_bundle_next fills the same field again until it returns something other than 0.
  int r = rw_bundle_receive("names", "name");
  while (r == 0) {
    for (int occ = 1; occ <= 2; ++occ) {
      const char *t = sm_i_fptr("name", occ);
      if (t && *t) received.push_back(t);
    }
    // The last chunk has one name for two occurrences. Clearing first keeps "dee" from being
    // counted twice if the second occurrence is not written.
    sm_n_clear_array("name");
    r = rw_bundle_next("names");
  }
  EXPECT_EQ(r, SM_RW_INPUT_END);
  EXPECT_EQ(received, (std::vector<std::string>{"ada", "bob", "cy", "dee", "eve"}));
  // The first free answers SM_RW_INPUT_END and the second -1, because the bundle is gone by then.
  // Neither shows a message.
  EXPECT_EQ(rw_bundle_free("names"), SM_RW_INPUT_END);
  EXPECT_EQ(rw_bundle_free("names"), -1);
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(rw_bundle_receive("none", "name"), -1);
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown()[0].text, "Report Execution%NDetail statement: bundle \"none\" data name%NMessage: Bad bundle.%N");
}

class StatusPollTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    lib6_register();
    lib8_register();
    lib_ = sm_l_open_syslib(FW_SHARE_DIR "/zuvrw5.lib");
    ASSERT_GE(lib_, 0);
  }
  // The windows are closed by the base class first, while the library they were read from is still
  // open.
  void TearDown() override {
    HostTest::TearDown();
    sm_l_close_all();
  }
  int lib_ = -1;
};

TEST_F(StatusPollTest, TheStatusWindowComesFromTheSystemLibrary) {
  ASSERT_EQ(rw_window_open("rwviewst", 0x4700), 0);
  EXPECT_EQ(current(), "rwviewst");
  EXPECT_EQ(sm_prop_get_int(0x7ffffffe, PR_HIDDEN), 0);
  // These three fields must exist in the library's screen under these names; a missing one would
  // make the call return an error.
  for (const char *f : {"driver", "output", "page"}) EXPECT_EQ(sm_n_putfield(f, "x"), 0) << f;
  EXPECT_EQ(sm_n_itofield("page", 3), 0);
  EXPECT_EQ(sm_n_intval("page"), 3);
}

TEST_F(StatusPollTest, NoKeyAnswersAtOnceAndExitClosesTheWindow) {
  ASSERT_EQ(rw_window_open("rwviewst", 0x4700), 0);
  const int windows = sm_wcount();
  EXPECT_EQ(rw_poll_status_input(5), 0);
  EXPECT_EQ(sm_wcount(), windows);
  // The application reads EXIT as XMIT; the poll still takes EXIT as it is.
  const int exit_translation = sm_keyoption(KEY_EXIT, KEY_XLATE, KEY_XMIT);
  // Putting the key back on the input queue lets the poll read it without a keyboard.
  sm_ungetkey(KEY_EXIT);
  // EXIT both comes back as the answer and closes the status window, so the count drops by one and
  // "base" is current again.
  EXPECT_EQ(rw_poll_status_input(5), KEY_EXIT);
  EXPECT_EQ(sm_wcount(), windows - 1);
  EXPECT_EQ(current(), "base");
  // The call returns the translation that was in force before it. KEY_XMIT shows that the poll
  // restored the application's setting; the call itself then undoes the test's change.
  EXPECT_EQ(sm_keyoption(KEY_EXIT, KEY_XLATE, exit_translation), KEY_XMIT);
}

TEST_F(StatusPollTest, AQuietPollEndsWithItsOwnKeyAndPutsEverythingBack) {
  ASSERT_EQ(rw_window_open("rwviewst", 0x4700), 0);
  // An idle timer of the application, which the poll sets aside.
  reg_func_entry timer{"app_timer", fw::script::reg_fn(+[] { return 0; }), REG_IMPL_NATIVE, 0, 50, 0};
  int count = 1;
  sm_install(TIMEOUT_FUNC, &timer, &count);
  // Set to a value other than 0, so the check after the poll can tell a restored flag from one
  // that was merely cleared.
  disp_subdialog_flag = 1;
  // A key that the screen binds runs its control string; then nothing comes.
  const int pf1 = sm_key_integer("PF1");
  ASSERT_EQ(sm_putjctrl(pf1, "^rw_test_refresh", 0), 0);
  // Static because the function installed below is a lambda turned into a plain function pointer,
  // which cannot capture a local variable.
  static int refreshed;
  refreshed = 0;
  reg_func_entry refresh{"rw_test_refresh", fw::script::reg_fn(+[](const char *) {
                           ++refreshed;
                           return 0;
                         }),
                         REG_IMPL_NATIVE, 0, 0, 0};
  count = 1;
  sm_install(CONTROL_FUNC, &refresh, &count);
  sm_ungetkey(pf1);
  // PF1 runs its control string but does not end the poll. The poll goes on waiting and returns
  // its own key once nothing more comes.
  EXPECT_EQ(rw_poll_status_input(1), RW_KEY_POLL);
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(current(), "rwviewst");
  EXPECT_EQ(disp_subdialog_flag, 1);
  reg_func_entry *rows = nullptr;
  // A count of -1 with no rows changes nothing and asks for the installed list. Exactly one row,
  // the application's, shows that the poll left no timer of its own behind.
  count = -1;
  rows = static_cast<reg_func_entry *>(sm_install(TIMEOUT_FUNC, nullptr, &count));
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(rows[0].name, "app_timer");
  disp_subdialog_flag = 0;
}

}  // namespace
}  // namespace fwreport
