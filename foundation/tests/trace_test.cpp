// Trace: the option language, trace files and their contents, secrets
// masked, private permissions, the ring and the state dump.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/hooks/events.h"
#include "foundation/hooks/report_events.h"
#include "foundation/tests/support/test_support.h"
#include "foundation/trace.h"

namespace {

// A missing file gives an empty text, so the content checks fail instead of the reader. Tests also
// call this while the trace file is still open, which works because each line is flushed as it is
// written.
std::string slurp(const std::string &path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

int g_passed = 0;
// Stands in for a hook that was installed before the trace; the count tells how many events were
// passed on.
int counting_hook(int, int, void *, int) { return ++g_passed; }

// Gives each test its own directory, named after the process and the test, so that runs side by
// side do not write to the same files.
class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The copy has to be taken before the reset, which replaces the services with the built-in
    // ones.
    saved_ = fw::trace::services();
    fw::trace::reset();
    dir_ = ::testing::TempDir() + "trace_" + std::to_string(fw::test::process_id()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directory(dir_);
    g_passed = 0;
  }
  void TearDown() override {
    // The reset closes the trace file before its directory is removed. The hook is cleared
    // afterwards because the reset puts back whatever hook the test had installed earlier.
    fw::trace::reset();
    fw::trace::services() = saved_;
    exe_event_hook = nullptr;
    // With an error code the removal reports a failure without throwing out of the teardown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  fw::trace::Services saved_{};
  std::string path(const char *name) { return dir_ + "/" + name; }
  int set(const std::string &text) { return sm_trace(text.c_str()); }
  std::string dir_;
};

TEST_F(TraceTest, OptionLanguage) {
  // The cases run in order on one state. The bare dump must come before any case that creates a
  // ring, since it is the lack of a ring that it reports; the closing frames=0 frees the ring
  // again.
  struct Case {
    const char *text;
    int result;
  } cases[] = {
      {"", TRC_SM_MISSARGS},        {"   ", TRC_SM_MISSARGS},          {"abcdefghijkl", TRC_SM_VERB_UNKNOWN},
      {"bogus", TRC_SM_VERB_UNKNOWN}, {"noappend", TRC_SM_VERB_UNKNOWN}, {"field;", TRC_SM_FORMAT},
      {"frames", TRC_SM_EQUALS},    {"frames=x", TRC_SM_NUMBER},       {"frames=5x", TRC_SM_NUMBER},
      {"dump", TRC_SM_NUMBER},      {"tracefile='abc", TRC_SM_QUOTE},  {"tracefile='a'b", TRC_SM_SYNTAX},
      {"all core", 0},              {"frames = 3", 0},                  {"frames=0", 0},
  };
  for (const Case &c : cases) EXPECT_EQ(set(c.text), c.result) << c.text;
  // Now there is a ring, so the dump gets as far as asking for a file name, and none has been set.
  EXPECT_EQ(set("frames=2 dump"), TRC_SM_NOT_LOADED);
}

TEST_F(TraceTest, NegatedCategories) {
  for (const char *t : {"nofield", "no field", "NOFIELD", "no   field"}) {
    // Flags add up from call to call, so each spelling has to start from the initial set.
    fw::trace::reset();
    ASSERT_EQ(set(t), 0) << t;
    EXPECT_EQ(fw::trace::flags() & 0x4, 0u) << t;
    // The function category, a neighbour of the field bit, has to stay on.
    EXPECT_NE(fw::trace::flags() & 0x8, 0u) << t;
  }
  ASSERT_EQ(set("parms none"), 0);
  EXPECT_EQ(fw::trace::flags() & 0x71FFF, 0u);
  EXPECT_NE(fw::trace::flags() & 0x80000, 0u);  // none keeps parms
}

TEST_F(TraceTest, TraceFileRecordsEventsWithSecretsMaskedAndPrivatePermissions) {
  ::umask(022);
  // Installed before the trace starts, so the trace finds it on the hook and takes it as the one
  // to pass events on to.
  exe_set_event_hook(counting_hook);
  std::string file = path("run.trc");
  // Naming a file is enough to start recording, because the initial flags already hold the
  // categories and the permission to write to the file.
  ASSERT_EQ(set("tracefile=" + file), 0);
  ASSERT_EQ(exe_event_hook, trc_hook);
  // A hook installed while the trace records is the one it passes events on to.
  EXPECT_EQ(exe_set_event_hook(counting_hook), counting_hook);
  exe_event_hook(EXE_EV_CTRL, 0, const_cast<char *>("^do_it"), 0);
  // The value contains a doubled quote and a blank; masking has to run to the real closing quote
  // or the tail would stay readable.
  exe_event_hook(EXE_EV_DBI, 1, const_cast<char *>("CONNECT TO db USER u PASSWORD 'se''cr et' TIMEOUT 5"), 0);
  // An end event brings no text of its own. Its line gets the text of the matching start from the
  // name stack.
  exe_event_hook(EXE_EV_DBI, 3, nullptr, 0);
  exe_event_hook(EXE_EV_TM, 1, const_cast<char *>("DSN=x;UID=u;PWD=hunter2;"), 0);
  exe_event_hook(EXE_EV_TM, 3, nullptr, 0);
  exe_event_hook(EXE_EV_KEY, 0, nullptr, 'q');
  exe_event_hook(EXE_EV_CTRL, 1, nullptr, 0);
  exe_event_hook(0, 0, nullptr, 0);  // class 0 is only passed on
  // Eight events were raised above, counting the one of class 0.
  EXPECT_EQ(g_passed, 8);
  ASSERT_EQ(set("tracefile="), 0);  // closes the file

  std::string text = slurp(file);
  EXPECT_EQ(text.find("sm_trace(TRACE) to file " + file + " called "), 0u);
  EXPECT_NE(text.find("ctrl string start  ^do_it\n"), std::string::npos) << text;
  EXPECT_NE(text.find("ctrl string end    ^do_it\n"), std::string::npos) << text;
  EXPECT_NE(text.find("DBi start          CONNECT TO db USER u PASSWORD **** TIMEOUT 5\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("TM start           DSN=x;UID=u;PWD=****;\n"), std::string::npos) << text;
  EXPECT_NE(text.find("getkey             q\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("hunter2"), std::string::npos);
  // Looks for the tail of the quoted password, which a mask that stops at the doubled quote or at
  // the blank would leave behind.
  EXPECT_EQ(text.find("cr et"), std::string::npos);
#ifndef _WIN32  // POSIX permissions; Windows gives the file an access list of the user alone
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // With the umask of 022 set above, an ordinary fopen would create the file as 0644, so 0600
  // proves that the mode was asked for.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
}

TEST_F(TraceTest, MaskingKeepsOtherText) {
  // Passwords stays as it is because the letter after the keyword makes it another word, and pw1
  // stays because no keyword stands before it.
  struct Case {
    const char *in, *out;
  } cases[] = {
      {"password=abc", "password=****"},
      {"alter user x identified by pw1", "alter user x identified by pw1"},
      {"SET PASSWD: \"a b\" ok", "SET PASSWD: \"a b\" ok"},
      {"Passwords are fine", "Passwords are fine"},
      {"SECRET x", "SECRET ****"},
      {"@mail->mail_password = \"pw\"", "@mail->mail_password = ****"},
  };
  // PASSWD with a quoted value is masked whole.
  char buf[64];
  for (const Case &c : cases) {
    std::snprintf(buf, sizeof buf, "%s", c.in);
    fw::trace::mask_secrets(buf, sizeof buf);
    // This row is compared with the text given here, not with its out column.
    if (std::string(c.in).find("PASSWD") != std::string::npos) EXPECT_STREQ(buf, "SET PASSWD: **** ok");
    else EXPECT_STREQ(buf, c.out) << c.in;
  }
  // Five characters and the terminator fill the buffer. The masked text would need eight
  // characters, so three of the four stars are lost.
  char tiny[6] = "pwd=1";
  fw::trace::mask_secrets(tiny, sizeof tiny);
  EXPECT_STREQ(tiny, "pwd=*");  // cut to the buffer, never past it
}

// The window stack as the trace sees it: top first.
struct FakeScreen {
  int serial;
  const char *name;
};
// Global because the services are plain function pointers and cannot carry a test's own data.
std::vector<FakeScreen> g_stack;
int fake_stack(int index, int *serial, const char **name) {
  // Returning 0 for an index outside the stack tells the caller that there is no such form.
  if (index < 0 || index >= static_cast<int>(g_stack.size())) return 0;
  *serial = g_stack[size_t(index)].serial;
  *name = g_stack[size_t(index)].name;
  return 1;
}

// The lines of a trace file after its header, without their times.
std::vector<std::string> event_lines(const std::string &text) {
  // A line counts as an event when it has colons at positions 2 and 5, as in 12:30:05. The time
  // and the two blanks after it make up the ten characters that are dropped.
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (line.size() > 10 && line[2] == ':' && line[5] == ':') out.push_back(line.substr(10));
  return out;
}

// A field of `elements` elements as the trace sees one of them.
struct FakeElement {
  int number, position, elements, serial;
  const char *name;
};
void fake_element(void *object, int *number, const char **name, int *serial, int *position, int *elements) {
  const auto *e = static_cast<const FakeElement *>(object);
  *number = e->number;
  *name = e->name;
  *serial = e->serial;
  *position = e->position;
  *elements = e->elements;
}
// Element 2 of 3 in a form with serial 7, which is why the expected key lines say qty[2].
FakeElement g_under_mouse{12, 2, 3, 7, "qty"};
void *fake_key_element(int key, int *bits) {
  if (key == 294) *bits = 2 + 24;  // Ctrl, button 1 down and newly pressed
  // Other keys get no element, so their lines are expected to name the form alone.
  return key == 294 || key == 4106 ? &g_under_mouse : nullptr;
}
// Only kind 15 gets a name here. The name expected for kind 100 has to come from elsewhere, and
// kind 5 is expected to show none.
const char *fake_kind_name(int kind) { return kind == 15 ? "FIELD_FUNC" : nullptr; }

// Procedures: the call kind's name, the arguments with `parms`, and what the
// call returned by its type (a key for the key-change hook).
TEST_F(TraceTest, ProcedureLinesNameTheCallKindArgumentsAndResult) {
  fw::trace::services().call_kind_name = fake_kind_name;
  std::string file = path("calls.trc");
  ASSERT_EQ(set("tracefile=" + file + " parms"), 0);
  // Raises the events of one procedure call in their order: call block, start, arguments if there
  // are any, result, end. The casts are needed because the hook takes a plain void pointer.
  auto call = [](int kind, const char *name, const exe_ev_arg *args, exe_ev_result result) {
    exe_ev_call block{kind, nullptr, 0, nullptr};
    exe_event_hook(EXE_EV_FUNCTION, EXE_EV_FUNCTION_CALL, &block, 0);
    exe_event_hook(EXE_EV_FUNCTION, EXE_EV_FUNCTION_START, const_cast<char *>(name), 0);
    if (args) exe_event_hook(EXE_EV_FUNCTION, EXE_EV_FUNCTION_ARGS, const_cast<exe_ev_arg *>(args), 0);
    exe_event_hook(EXE_EV_FUNCTION, EXE_EV_FUNCTION_RESULT, &result, result.i);
    exe_event_hook(EXE_EV_FUNCTION, EXE_EV_FUNCTION_END, &block, 0);
  };
  // The list carries no count; the flag on its last entry marks the end.
  const exe_ev_arg args[] = {{"abc", 0, EXE_EV_ARG_TEXT}, {nullptr, 5, EXE_EV_ARG_INT | EXE_EV_ARG_LAST}};
  call(15, "check_qty", args, {EXE_EV_RESULT_TEXT, 0, 0.0, "ok"});
  call(100, "dflt", nullptr, {EXE_EV_RESULT_DOUBLE, 0, 2.0, nullptr});
  call(5, "keychg", nullptr, {EXE_EV_RESULT_INT, 4106, 0.0, nullptr});
  const std::string long_text(300, 'x');
  call(20, "long", nullptr, {EXE_EV_RESULT_TEXT, 0, 0.0, long_text.c_str()});
  std::vector<std::string> lines = event_lines(slurp(file));
  const std::vector<std::string> want = {
      "proc start         FIELD_FUNC  check_qty",
      "  parms            (\"abc\", 5)",
      "proc end           FIELD_FUNC  check_qty  returned \"ok\"",
      "proc start         DFLT_FIELD_FUNC  dflt",
      "proc end           DFLT_FIELD_FUNC  dflt  returned 2.",
      "proc start         keychg",
      "proc end           keychg  returned ACTIVATE",
      "proc start         long",
  };
  // One line more than the list, because the end line of the long result is checked by its parts
  // below.
  ASSERT_EQ(lines.size(), want.size() + 1);
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(lines[i], want[i]);
  const std::string &cut = lines.back();
  EXPECT_EQ(cut.find("proc end           long  returned \"xxx"), 0u) << cut;
  EXPECT_EQ(cut.substr(cut.size() - 5), "x...\"") << "a long text is cut to fit the line";
  // 19 columns for the event's label and at most 256 for the rest.
  EXPECT_LE(cut.size(), 19u + 256u);

  // A procedure still running shows in the dump's event stack with its kind.
  exe_ev_call block{15, nullptr, 0, nullptr};
  exe_event_hook(EXE_EV_FUNCTION, EXE_EV_FUNCTION_CALL, &block, 0);
  // No end event follows, so the procedure is still on the name stack when the dump is written.
  exe_event_hook(EXE_EV_FUNCTION, EXE_EV_FUNCTION_START, const_cast<char *>("running"), 0);
  std::string dump = path("calls.dmp");
  ASSERT_EQ(set("dumpfile=" + dump + " dump"), 0);
  EXPECT_NE(slurp(dump).find("Event stack (newest last)\n\nproc start         FIELD_FUNC  running\n"),
            std::string::npos)
      << slurp(dump);
}

// Keys by name; the mouse keys and ACTIVATE with the field they concern and
// the mouse action; a field's occurrence only where it says something.
TEST_F(TraceTest, KeyAndFieldLines) {
  g_stack = {{7, "orders"}};
  fw::trace::services().stack_screen = fake_stack;
  fw::trace::services().data_block = nullptr;
  // Without a name service the key names have to come from the trace's own list.
  fw::trace::services().key_name = nullptr;
  fw::trace::services().key_element = fake_key_element;
  fw::trace::services().element_info = fake_element;
  std::string file = path("keys.trc");
  ASSERT_EQ(set("tracefile=" + file), 0);
  for (int key : {294, 4106, 4101, 0x1025, 0x2000, 32}) exe_event_hook(EXE_EV_KEY, 0, nullptr, key);
  // The first has a single element and shows no occurrence 1; the second has three and no name, so
  // its number and its occurrence are expected.
  FakeElement single{3, 1, 1, 7, "name"}, array{4, 1, 3, 7, nullptr};
  exe_event_hook(EXE_EV_FIELD, 0, &single, 1);
  exe_event_hook(EXE_EV_FIELD, 0, &array, 1);
  // Occurrence 2 is shown even for the field with a single element.
  exe_event_hook(EXE_EV_FIELD, 1, &single, 2);
  std::vector<std::string> lines = event_lines(slurp(file));
  const std::vector<std::string> want = {
      "getkey             form orders  qty[2]  MOUS  Ctrl LeftClick",
      "getkey             form orders  qty[2]  ACTIVATE",
      "getkey             form orders  JCTL",
      "getkey             form orders  PI_KEY_NEXT_OCC",
      "getkey             form orders  key 0x2000",
      "getkey             form orders  \" \"",
      "field entry        form orders  name",
      "field entry        form orders  #4  occ 1",
      "field exit         form orders  name  occ 2",
  };
  EXPECT_EQ(lines, want);
}

// A report object's lines begin with its type name; its end line takes
// the name and type of the begin it closes, nested ends closing inner first.
TEST_F(TraceTest, ReportObjectLinesNameTheObjectsType) {
  std::string file = path("report.trc");
  ASSERT_EQ(set("tracefile=" + file + " rw"), 0);
  // Only the addresses matter: an end event brings the bare object, and the name and type come
  // from the begin event.
  int report = 0, print = 0;
  exe_ev_report_object outer{&report, "sales", 1, "Report"};
  exe_ev_report_object inner{&print, "totals", 20, "Print"};
  exe_event_hook(EXE_EV_REPORT, 6, &outer, 1);
  exe_event_hook(EXE_EV_REPORT, 6, &inner, 20);
  exe_event_hook(EXE_EV_REPORT, 7, &print, 20);
  exe_event_hook(EXE_EV_REPORT, 7, &report, 1);
  const std::vector<std::string> want = {
      "RW object begin    Report  sales",
      "RW object begin    Print  totals",
      "RW object end      Print  totals",
      "RW object end      Report  sales",
  };
  EXPECT_EQ(event_lines(slurp(file)), want);
  // A component still running shows in the dump's event stack.
  exe_event_hook(EXE_EV_REPORT, 6, &inner, 20);
  std::string dump = path("report.dmp");
  ASSERT_EQ(set("dumpfile=" + dump + " dump"), 0);
  EXPECT_NE(slurp(dump).find("Event stack (newest last)\n\nRW object begin    Print  totals\n"), std::string::npos)
      << slurp(dump);
}

TEST_F(TraceTest, GrowingTheRingKeepsEntriesAndDumpWritesState) {
  g_stack = {{7, "popup"}, {0, "mainform"}};
  fw::trace::services().stack_screen = fake_stack;
  fw::trace::services().data_block = nullptr;
  // With room for two, the third event below overwrites the first.
  ASSERT_EQ(set("frames=2"), 0);
  exe_event_hook(EXE_EV_SCREEN, 0, const_cast<char *>("first"), 0);
  exe_event_hook(EXE_EV_SCREEN, 0, const_cast<char *>("second"), 0);
  exe_event_hook(EXE_EV_SCREEN, 0, const_cast<char *>("third"), 0);
  ASSERT_EQ(set("frames=5"), 0);
  // A control string start without its end, so the text shows up in the event stack as well as in
  // the ring.
  exe_event_hook(EXE_EV_CTRL, 0, const_cast<char *>("^open"), 0);
  std::string file = path("state.dmp");
  ASSERT_EQ(set("dumpfile=\"" + file + "\" dump"), 0);
  std::string text = slurp(file);
  EXPECT_EQ(text.find("sm_trace(DUMP) to file " + file + " called "), 0u);
  EXPECT_NE(text.find("Form stack (top form first)\n\nform popup\nform mainform\n\n\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Event stack (newest last)\n\nctrl string start  ^open\n"), std::string::npos) << text;
  size_t ring = text.find("Event trace (newest last)\n\n");
  ASSERT_NE(ring, std::string::npos);
  // The searches start at the ring's heading because ^open already stands further up, in the event
  // stack.
  size_t second = text.find("screen entry", ring), third = text.find("third", ring), open = text.find("^open", ring);
  EXPECT_EQ(text.find("first", ring), std::string::npos);  // pushed out of the ring of 2
  EXPECT_LT(second, third);
  EXPECT_LT(third, open);
  EXPECT_NE(text.find("form popup  second"), std::string::npos) << text;
#ifndef _WIN32  // POSIX permissions; Windows gives the file an access list of the user alone
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
  // Freeing the ring takes the trace off the hook when no file is open.
  ASSERT_EQ(set("frames=0"), 0);
  // No hook was there before the trace, so what is put back is null.
  EXPECT_EQ(exe_event_hook, nullptr);
  EXPECT_EQ(trc_close(), 0);
}

}  // namespace
