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
#include "foundation/tests/support/test_support.h"
#include "foundation/trace.h"

namespace {

std::string slurp(const std::string &path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

int g_passed = 0;
int counting_hook(int, int, void *, int) { return ++g_passed; }

class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = fw::trace::services();
    fw::trace::reset();
    dir_ = ::testing::TempDir() + "trace_" + std::to_string(fw::test::process_id()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directory(dir_);
    g_passed = 0;
  }
  void TearDown() override {
    fw::trace::reset();
    fw::trace::services() = saved_;
    exe_event_hook = nullptr;
  }
  fw::trace::Services saved_{};
  std::string path(const char *name) { return dir_ + "/" + name; }
  int set(const std::string &text) { return sm_trace(text.c_str()); }
  std::string dir_;
};

TEST_F(TraceTest, OptionLanguage) {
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
  EXPECT_EQ(set("frames=2 dump"), TRC_SM_NOT_LOADED);
}

TEST_F(TraceTest, NegatedCategories) {
  for (const char *t : {"nofield", "no field", "NOFIELD", "no   field"}) {
    fw::trace::reset();
    ASSERT_EQ(set(t), 0) << t;
    EXPECT_EQ(fw::trace::flags() & 0x4, 0u) << t;
    EXPECT_NE(fw::trace::flags() & 0x8, 0u) << t;
  }
  ASSERT_EQ(set("parms none"), 0);
  EXPECT_EQ(fw::trace::flags() & 0x71FFF, 0u);
  EXPECT_NE(fw::trace::flags() & 0x80000, 0u);  // none keeps parms
}

TEST_F(TraceTest, TraceFileRecordsEventsWithSecretsMaskedAndPrivatePermissions) {
  ::umask(022);
  exe_set_event_hook(counting_hook);
  std::string file = path("run.trc");
  ASSERT_EQ(set("tracefile=" + file), 0);
  ASSERT_EQ(exe_event_hook, trc_hook);
  // A hook installed while the trace records is the one it passes events on to.
  EXPECT_EQ(exe_set_event_hook(counting_hook), counting_hook);
  exe_event_hook(EXE_EV_CTRL, 0, const_cast<char *>("^do_it"), 0);
  exe_event_hook(EXE_EV_DBI, 1, const_cast<char *>("CONNECT TO db USER u PASSWORD 'se''cr et' TIMEOUT 5"), 0);
  exe_event_hook(EXE_EV_DBI, 3, nullptr, 0);
  exe_event_hook(EXE_EV_TM, 1, const_cast<char *>("DSN=x;UID=u;PWD=hunter2;"), 0);
  exe_event_hook(EXE_EV_TM, 3, nullptr, 0);
  exe_event_hook(EXE_EV_KEY, 0, nullptr, 'q');
  exe_event_hook(EXE_EV_CTRL, 1, nullptr, 0);
  exe_event_hook(0, 0, nullptr, 0);  // class 0 is only passed on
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
  EXPECT_EQ(text.find("cr et"), std::string::npos);
#ifndef _WIN32  // POSIX permissions; Windows gives the file an access list of the user alone
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
}

TEST_F(TraceTest, MaskingKeepsOtherText) {
  struct Case {
    const char *in, *out;
  } cases[] = {
      {"password=abc", "password=****"},
      {"alter user x identified by pw1", "alter user x identified by pw1"},
      {"SET PASSWD: \"a b\" ok", "SET PASSWD: \"a b\" ok"},
      {"Passwords are fine", "Passwords are fine"},
      {"SECRET x", "SECRET ****"},
  };
  // PASSWD with a quoted value is masked whole.
  char buf[64];
  for (const Case &c : cases) {
    std::snprintf(buf, sizeof buf, "%s", c.in);
    fw::trace::mask_secrets(buf, sizeof buf);
    if (std::string(c.in).find("PASSWD") != std::string::npos) EXPECT_STREQ(buf, "SET PASSWD: **** ok");
    else EXPECT_STREQ(buf, c.out) << c.in;
  }
  char tiny[6] = "pwd=1";
  fw::trace::mask_secrets(tiny, sizeof tiny);
  EXPECT_STREQ(tiny, "pwd=*");  // cut to the buffer, never past it
}

// The window stack as the trace sees it: top first.
struct FakeScreen {
  int serial;
  const char *name;
};
std::vector<FakeScreen> g_stack;
int fake_stack(int index, int *serial, const char **name) {
  if (index < 0 || index >= static_cast<int>(g_stack.size())) return 0;
  *serial = g_stack[size_t(index)].serial;
  *name = g_stack[size_t(index)].name;
  return 1;
}

TEST_F(TraceTest, GrowingTheRingKeepsEntriesAndDumpWritesState) {
  g_stack = {{7, "popup"}, {0, "mainform"}};
  fw::trace::services().stack_screen = fake_stack;
  fw::trace::services().data_block = nullptr;
  ASSERT_EQ(set("frames=2"), 0);
  exe_event_hook(EXE_EV_SCREEN, 0, const_cast<char *>("first"), 0);
  exe_event_hook(EXE_EV_SCREEN, 0, const_cast<char *>("second"), 0);
  exe_event_hook(EXE_EV_SCREEN, 0, const_cast<char *>("third"), 0);
  ASSERT_EQ(set("frames=5"), 0);
  exe_event_hook(EXE_EV_CTRL, 0, const_cast<char *>("^open"), 0);
  std::string file = path("state.dmp");
  ASSERT_EQ(set("dumpfile=\"" + file + "\" dump"), 0);
  std::string text = slurp(file);
  EXPECT_EQ(text.find("sm_trace(DUMP) to file " + file + " called "), 0u);
  EXPECT_NE(text.find("Form stack (top form first)\n\nform popup\nform mainform\n\n\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Event stack (newest last)\n\nctrl string start  ^open\n"), std::string::npos) << text;
  size_t ring = text.find("Event trace (newest last)\n\n");
  ASSERT_NE(ring, std::string::npos);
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
  EXPECT_EQ(exe_event_hook, nullptr);
  EXPECT_EQ(trace_close(), 0);
}

}  // namespace
