// The configuration-management layer: name-line rewriting, conversions with
// the outside programs (run without a shell), the tool's availability and
// its status answers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "fw_test_paths.h"
#include "foundation/filenames.h"
#include "foundation/library/cfgmgt.h"
#include "foundation/library/library.h"
#include "foundation/os/os.h"
#include "foundation/streams/lock_file.h"
#include "foundation/streams/record_file.h"
#include "foundation/tests/support/cm_tool_double.h"
#include "foundation/tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps carriage returns and zero bytes as they are, which the byte-for-byte
// comparisons below depend on. A file that cannot be opened reads as an empty string.
std::string slurp(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is closed when the function returns, so an outside program started afterwards finds
// the whole content on disk.
void spit(const fs::path &p, const std::string &s) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << s;
}

// Holds an environment variable at a value for the object's lifetime. The old value is copied into
// a string before the change, because the pointer from getenv may not outlive it; when there was
// none, the destructor passes null instead of a value.
class Env {
 public:
  Env(const char *name, const std::string &value) : name_(name) {
    if (const char *old = std::getenv(name)) old_ = old;
    fw::test::set_env(name, value.c_str());
  }
  ~Env() { fw::test::set_env(name_.c_str(), old_ ? old_->c_str() : nullptr); }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// The name on the first line starts at offset 3 and is 8 characters long; the round-trip test
// replaces exactly that span, so a change to the line must be matched there. The rest has to be
// spelled just as the conversion writes it, since the result is compared as a whole.
const char kScreenText[] =
    "S: main.scr\n"
    "file version 1876 type 0 lock 0 format 256\n"
    "record 1 screen\n"
    "  item rows 24 cols 80 attr 0x0700 sflags2 0x10 border-attr 0x0000 sflags 0x00020000 wkind 0\n"
    "record 20 texts\n"
    "  item row 2 col 1 attr 0x0007 text \"Name:\"\n"
    "end\n";

// Temporary files live under a directory whose name is full of blanks and
// shell characters; a shell would run the commands hidden in it.
class CmConvert : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's directory, and
    // remove_all clears what an earlier run with the same id left.
    base = fs::temp_directory_path() / ("fw-cm-" + std::to_string(getpid()));
    fs::remove_all(base);
#ifdef _WIN32
    // Windows forbids '"' and '|' in names; its command processor's own
    // specials ('&', '^', '%') take their place.
    odd = base / "a b;touch PWNED1 $(touch PWNED2) `touch PWNED3` & 'q ^%x% &&touch PWNED1";
#else
    odd = base / "a b;touch PWNED1 $(touch PWNED2) `touch PWNED3` & 'q\" |x";
#endif
    fs::create_directories(odd);
    tmp.emplace("TMP", odd.string());
#ifdef _WIN32
    const char *sep = ";";
#else
    const char *sep = ":";
#endif
    // The directory of the built programs goes first, so they are found ahead of others of the
    // same name. The test for null matters because a string cannot be built from a null pointer.
    // Both variables are set before fw::os::reset is called.
    path.emplace("PATH", std::string(FW_BIN_DIR) + sep + (std::getenv("PATH") ? std::getenv("PATH") : ""));
    fw::os::reset();
  }
  void TearDown() override {
    fw::os::reset();
    tmp.reset();
    path.reset();
    fs::remove_all(base);
  }
  // No file of the planted commands appeared anywhere.
  void expect_nothing_ran() {
    // The planted commands use relative names, so a file would appear in the directory the shell
    // ran in: the test's own by default, or one of the two temporary ones.
    for (const char *n : {"PWNED1", "PWNED2", "PWNED3"}) {
      EXPECT_FALSE(fs::exists(fs::current_path() / n)) << n;
      EXPECT_FALSE(fs::exists(base / n)) << n;
      EXPECT_FALSE(fs::exists(odd / n)) << n;
    }
  }
  // Makes a temporary file with the given content and returns its path. EXPECT is used because
  // ASSERT only works in functions that return void.
  std::string temp_file(int type, const std::string &content) {
    char name[FN_MAX + 1];
    EXPECT_NE(cf_temp_name(name, type), nullptr);
    spit(name, content);
    return name;
  }
  fs::path base, odd;
  std::optional<Env> tmp, path;
};

TEST(CmNameLine, RewritesOnlyTheNameLineOfTheKey) {
  // Key and name match in either case, but the key stays as the line spells it. Blanks, comments
  // and a carriage return after the name are kept. The line is left alone when more text follows
  // the name, when the key is not at its very start, or when there is no name.
  struct Case {
    const char *line, *key, *want;
  } cases[] = {
      {"S: main", "S:", "S: screen 1"},
      {"S: main // the first screen", "S:", "S: screen 1 // the first screen"},
      {"s:MAIN#x", "S:", "s:screen 1#x"},
      {"S:\tmain  /* c */", "S:", "S:\tscreen 1  /* c */"},
      {"S: main\r", "S:", "S: screen 1\r"},
      {"FILE: main", "FILE:", "FILE: screen 1"},
      {"S: mainframe", "S:", "S: mainframe"},
      {"S: main frame", "S:", "S: main frame"},
      {"R: main", "S:", "R: main"},
      {" S: main", "S:", " S: main"},
      {"S:", "S:", "S:"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(fw::cfgmgt::rewrite_line(c.line, c.key, "main", "screen 1"), c.want) << c.line;
}

TEST_F(CmConvert, NameLineFileCopyKeepsEveryOtherLine) {
  // The second line holds the key and name but not at its start, and ends in a carriage return and
  // newline; the last line has no newline at all. Each of these has to come through unchanged.
  const std::string from = temp_file(CF_TYPE_TEXT, "S: main\nitem S: main\r\nS: main # again\nlast");
  const std::string to = temp_file(CF_TYPE_TEXT, "");
  ASSERT_EQ(cm_rewrite_name_line(from.c_str(), to.c_str(), "S:", "main", "other"), 0);
  EXPECT_EQ(slurp(to), "S: other\nitem S: main\r\nS: other # again\nlast");
  EXPECT_EQ(cm_rewrite_name_line((odd / "missing").string().c_str(), to.c_str(), "S:", "main", "x"), -1);
}

TEST_F(CmConvert, ScreenRoundTripsThroughTheTextFormUnderOddNames) {
  const char *member = "my screen;touch PWNED1";
  // From text: the name line names the member; the stored file is made.
  std::string text = kScreenText;
  // Skips the three characters of "S: " and replaces the eight of "main.scr", which gives "S: my
  // screen;touch PWNED1".
  text.replace(3, 8, member);
  char p[FN_MAX + 1];
  // The path is passed in a writable buffer of FN_MAX + 1 bytes because a successful conversion
  // puts the path of its result there. The copy in `given` is what lets the test look for the old
  // file afterwards.
  std::strcpy(p, temp_file(CF_TYPE_TEXT, text).c_str());
  const std::string given = p;
  ASSERT_EQ(cm_from_text(member, p, CF_TYPE_SCREEN), 0);
  EXPECT_FALSE(fs::exists(given));  // the text given is used up
  const std::string stored = slurp(p);
  ASSERT_GT(stored.size(), 10u);
  EXPECT_EQ(stored.substr(0, 2), "QV");
  // To text: the stored file's own name is replaced by the member's.
  ASSERT_EQ(cm_to_text(member, p, CF_TYPE_SCREEN), 0);
  EXPECT_EQ(slurp(p), text);
  // And back again: the same bytes.
  ASSERT_EQ(cm_from_text(member, p, CF_TYPE_SCREEN), 0);
  EXPECT_EQ(slurp(p), stored);
  fs::remove(p);
  expect_nothing_ran();
}

TEST_F(CmConvert, OtherTypesGoThroughHexAndTextIsLeftAlone) {
  // The length is given because the text holds a zero byte, where a plain literal would end: 5 for
  // "hello", 1 for the zero, 5 for "world" and 1 for the last byte make 12.
  const std::string bytes("hello\0world\xff", 12);
  char p[FN_MAX + 1];
  std::strcpy(p, temp_file(CF_TYPE_RAW, bytes).c_str());
  ASSERT_EQ(cm_to_text("pic;rm x", p, CF_TYPE_RAW), 0);
  EXPECT_NE(slurp(p).find("68656c6c6f00776f726c64ff"), std::string::npos) << slurp(p);
  ASSERT_EQ(cm_from_text("pic;rm x", p, CF_TYPE_RAW), 0);
  EXPECT_EQ(slurp(p), bytes);
  // Text members need no conversion: nothing runs, the name stays.
  char t[FN_MAX + 1] = "unchanged";
  EXPECT_EQ(cm_to_text("notes", t, CF_TYPE_TEXT), 0);
  EXPECT_EQ(cm_from_text("notes", t, CF_TYPE_TEXT), 0);
  EXPECT_STREQ(t, "unchanged");
  expect_nothing_ran();
}

TEST_F(CmConvert, AFailedConversionLeavesThePathAsItWas) {
  char p[FN_MAX + 1];
  // Not a compiled screen: f2asc refuses it.
  std::strcpy(p, temp_file(CF_TYPE_SCREEN, "not a screen").c_str());
  // Kept because p is reused for the second case, and because the file it names has to be left out
  // of the count at the end.
  const std::string before = p;
  EXPECT_EQ(cm_to_text("main", p, CF_TYPE_SCREEN), -1);
  EXPECT_EQ(before, p);
  EXPECT_TRUE(fs::exists(p));
  // A text that is no screen text.
  std::strcpy(p, temp_file(CF_TYPE_TEXT, "S: main\nnonsense\n").c_str());
  const std::string text = p;
  EXPECT_EQ(cm_from_text("main", p, CF_TYPE_SCREEN), -1);
  EXPECT_EQ(text, p);
  // Only the private temporary directory's own files remain: no half-made target.
  int left = 0;
  // Adds one for each entry other than the screen file in `before`. The rejected text is not
  // excepted, so it would be counted too if it were still in this directory.
  for (const auto &e : fs::directory_iterator(fw::os::temp_dir())) left += e.path() != before;
  EXPECT_EQ(left, 0);
  expect_nothing_ran();
}

// ---- the tool function ---------------------------------------------------------

struct ToolLog {
  int calls = 0;
  int last_op = 0;
  std::string library;
  int result = 0;
  std::map<std::string, std::string> answers;  // member -> status answer text
  std::map<std::string, int> results;          // member -> status result
};
ToolLog g_log;

// Stands in for a configuration-management tool. Status requests are answered by member name, and
// a member not set up gets 0 and an empty text, since looking it up in the maps creates such an
// entry. Other operations return the one common result. A null library is logged as "(null)" so
// that tests can tell it from an empty one.
int test_tool(int op, cm_request *q) {
  ++g_log.calls;
  g_log.last_op = op;
  g_log.library = q->library ? q->library : "(null)";
  if (op == CM_OP_STATUS) {
    std::snprintf(q->text2, CM_ANSWER_SIZE, "%s", g_log.answers[q->member].c_str());
    if (g_log.results[q->member] == 9) std::strcpy(q->message, "the repository is gone");
    return g_log.results[q->member];
  }
  if (g_log.result == 1) std::strcpy(q->message, "not this library");
  return g_log.result;
}

class CmTool : public ::testing::Test {
 protected:
  void SetUp() override {
    fw::cfgmgt::reset();
    g_log = ToolLog{};
    fw::test::CmToolDouble::install("vctool", test_tool);
    // The lambda captures nothing so that it can serve as a plain function pointer. It therefore
    // cannot reach the fixture object, which is why `printed` is static and has to be cleared for
    // each test.
    old_hook = rt_set_err_print_hook([](const char *text, int line_end) {
      printed += text;
      if (line_end) printed += '\n';
      return 0;
    });
    printed.clear();
  }
  void TearDown() override {
    rt_set_err_print_hook(old_hook);
  }
  // As a member it is built before SetUp installs the tool and destroyed after TearDown has put
  // the old print hook back.
  fw::test::CmToolDouble registry_;
  rt_err_print_hook old_hook = nullptr;
  static std::string printed;
};
std::string CmTool::printed;

TEST_F(CmTool, AvailabilityAsksOnlyAnInstalledTool) {
  // No call may be logged for a name that is not installed. For the installed one, a result of 0
  // means available and 1 refused.
  EXPECT_EQ(cm_tool_available("nosuchtool", 3), 0);
  EXPECT_EQ(g_log.calls, 0);
  EXPECT_EQ(cm_tool_available("vctool", 3), 1);
  EXPECT_EQ(g_log.last_op, CM_OP_AVAILABLE);
  EXPECT_EQ(g_log.library, "");
  g_log.result = 1;  // refused, with its message
  EXPECT_EQ(cm_tool_available("vctool", 3), 0);
  EXPECT_NE(printed.find("not this library"), std::string::npos);
  EXPECT_EQ(cm_new("lib.lib", "nosuchtool", ""), nullptr);
}

TEST_F(CmTool, StatusAnswersGiveTheUserAndTheTime) {
  cm_handle *cm = cm_new("/x/lib.lib", "vctool", "");
  ASSERT_NE(cm, nullptr);
  EXPECT_EQ(cm->arguments, nullptr);  // empty arguments are kept as none
  std::tm t{};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 2;
  t.tm_hour = 3;
  t.tm_min = 4;
  t.tm_sec = 5;
  t.tm_isdst = -1;
  // The time is built as local time, with daylight saving left to mktime, so the expected value
  // follows the time zone of the machine running the test.
  const int32_t when = static_cast<int32_t>(std::mktime(&t));
  // An answer has three fields parted by tabs, with user and time in the second and third.
  // "bartholomew" is cut to eight letters. An answer without tabs still gives a status, with no
  // user and time 0, while one with a missing or unreadable time makes the whole call fail.
  struct Case {
    const char *member;
    int result;
    const char *answer;
    int want;
    const char *user;
    bool timed;
  } cases[] = {
      {"free", 0, "", CM_ST_AVAILABLE, "", false},
      {"unknown", -2, "", CM_ST_UNKNOWN, "", false},
      {"mine", 1, "rev 4\talice\t20240102 030405", CM_ST_MINE, "alice", true},
      {"theirs", -1, "x\tbartholomew\t20240102 030405", CM_ST_OTHER, "bartholo", true},
      {"untimed", -1, "reserved", CM_ST_OTHER, "", false},
      {"malformed", -1, "x\tbob", CM_ST_FAILED, "", false},
      {"baddate", 1, "x\tbob\t2024-01-02", CM_ST_FAILED, "", false},
      {"broken", 9, "", CM_ST_FAILED, "", false},
  };
  for (const Case &c : cases) {
    g_log.results[c.member] = c.result;
    g_log.answers[c.member] = c.answer;
    // The "?" shows whether the call wrote the buffer: where no user is expected, it must have
    // been replaced by an empty string.
    char user[LIB_USER_MAX + 1] = "?";
    int32_t time = 0;
    EXPECT_EQ(cm_status(cm, 1, c.member, user, &time), c.want) << c.member;
    // After a failure only the status is checked; user and time are not relied on.
    if (c.want == CM_ST_FAILED) continue;
    EXPECT_STREQ(user, c.user) << c.member;
    EXPECT_EQ(time, c.timed ? when : 0) << c.member;
  }
  EXPECT_EQ(g_log.library, "/x/lib.lib");
  EXPECT_NE(printed.find("the repository is gone"), std::string::npos);
  cm_free(cm);
}

TEST_F(CmTool, MessagesAreShownOnlyWhenThereIsSomethingToSay) {
  // A text with result 0 stays silent unless the flag 0x40 is given. A negative result comes back
  // unchanged when there is no text, but becomes 1 once its text has been shown.
  EXPECT_EQ(cm_show_message(0, 0, "done"), 0);
  EXPECT_EQ(printed, "");
  EXPECT_EQ(cm_show_message(-3, 0, ""), -3);
  EXPECT_EQ(cm_show_message(-3, 0, "failed"), 1);
  EXPECT_EQ(cm_show_message(0, 0x40, "note"), 0);
  EXPECT_EQ(printed, "failed\nnote\n");
}

TEST(CmHandleDeathTest, ALockHandleIsNoConfigurationManagementHandle) {
  EXPECT_NE(CM_MAGIC, FL_MAGIC);
  // All fields but the magic are zero, so the magic alone decides. The call runs in a child
  // process, which lets the test survive the abort.
  cm_handle lock_shaped{};
  lock_shaped.magic = FL_MAGIC;
  EXPECT_DEATH(cm_set_batch(&lock_shaped, "x", 1), "CM->magic == CM_MAGIC");
}

}  // namespace
