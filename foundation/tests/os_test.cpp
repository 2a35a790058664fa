// The OS layer's services that every system shares; os_posix_test.cpp and
// os_win32_test.cpp hold what differs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fw_test_paths.h"
#include "foundation/hooks/presentation.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "foundation/tests/os_fixture.h"

namespace {

using fw::test::EnvGuard;
using fw::test::OsTest;
using fw::test::read_file;
using fw::test::write_file;

// The directory part of a name, by either separator.
std::string dir_of(const std::string &name) { return name.substr(0, name.find_last_of("/\\")); }

TEST_F(OsTest, ExpandsDarozaOnceAndReusesTheBuffer) {
  EnvGuard daroza("DAROZA", "c:\\app");
  const char *a = rt_expand_daroza("$DAROZA\\config\\smvars.bin");
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a, "c:\\app\\config\\smvars.bin");
  // The input may be the result buffer itself. It has to be recognised and returned as it stands,
  // not copied over itself.
  EXPECT_EQ(rt_expand_daroza(a), a);  // the buffer itself comes back unchanged
  const char *b = rt_expand_daroza("plain/name");
  // The second call has overwritten the text behind a, so a caller who needs an expanded path for
  // longer must copy it.
  EXPECT_EQ(a, b);  // one buffer, overwritten
  EXPECT_STREQ(b, "plain/name");
  EXPECT_STREQ(rt_expand_daroza("$DAROZA/x/$DAROZA"), "c:\\app/x/$DAROZA");  // the first only
  EXPECT_EQ(rt_expand_daroza(""), nullptr);
  EXPECT_EQ(rt_expand_daroza(nullptr), nullptr);
  // The result is 1007 characters long, seven for "c:\app/" and 1000 for the rest, and must not be
  // cut.
  std::string longpath = "$DAROZA/" + std::string(1000, 'x');
  const char *c = rt_expand_daroza(longpath.c_str());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(std::strlen(c), std::strlen("c:\\app/") + 1000);
}

TEST_F(OsTest, FopenModeCodesAndDarozaPaths) {
  EnvGuard daroza("DAROZA", dir_.c_str());
  FILE *f = rt_fopen("$DAROZA/a.bin", RT_FOPEN_WB);
  ASSERT_NE(f, nullptr);
  std::fputs("hello", f);
  // The flush puts the five bytes into the file before it is cut to two. Were they still in the
  // stream's buffer, closing would write them after the cut and bring "hello" back.
  EXPECT_EQ(rt_fflush_keep_pos(f), 0);
  EXPECT_EQ(rt_ftell(f), 5);
  EXPECT_EQ(rt_commit(f), 0);
  EXPECT_EQ(rt_chsize(f, 2), 0);
  EXPECT_EQ(rt_fclose(f), 0);
  EXPECT_EQ(read_file(path("a.bin")), "he");
  EXPECT_EQ(rt_fopen("$DAROZA/a.bin", 9), nullptr);
  EXPECT_EQ(rt_fopen("$DAROZA/a.bin", -1), nullptr);
  EXPECT_EQ(rt_fopen("$DAROZA/missing", RT_FOPEN_RB), nullptr);
  EXPECT_EQ(sm_file_exists("$DAROZA/a.bin"), 1);
  EXPECT_EQ(sm_file_exists("$DAROZA/missing"), 0);
}

TEST_F(OsTest, CreateExclusiveFailsOnExistingFile) {
  int fd = rt_create_exclusive(path("lock").c_str());
  ASSERT_GE(fd, 0);
  EXPECT_EQ(rt_close(fd), 0);
  // Cleared first, so that EEXIST can only come from the call below.
  errno = 0;
  EXPECT_EQ(rt_create_exclusive(path("lock").c_str()), -1);
  EXPECT_EQ(errno, EEXIST);
}

TEST_F(OsTest, CopyExistsRemove) {
  std::string data(10000, '\0');
  // Since 7 is odd, i * 7 runs through all 256 byte values. The data thus holds zeros, CR, LF and
  // 0x1A, which a translating text mode could change or stop at.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  write_file(path("src"), data);
  EXPECT_EQ(sm_file_copy(path("src").c_str(), path("dst").c_str(), "b"), 0);
  EXPECT_EQ(read_file(path("dst")), data);
  EXPECT_EQ(sm_file_copy(path("src").c_str(), path("dst2").c_str(), "text"), 0);  // first letter counts
  EXPECT_EQ(read_file(path("dst2")), data);  // text mode copies unchanged too
  // The unknown mode must be refused before the target is opened, or an empty dst3 would be left
  // behind.
  EXPECT_EQ(sm_file_copy(path("src").c_str(), path("dst3").c_str(), "x"), -1);
  EXPECT_EQ(sm_file_exists(path("dst3").c_str()), 0);
  EXPECT_EQ(sm_file_copy(path("missing").c_str(), path("dst4").c_str(), "b"), -1);
  EXPECT_EQ(sm_file_remove(path("dst").c_str()), 0);
  EXPECT_EQ(sm_file_exists(path("dst").c_str()), 0);
  EXPECT_EQ(sm_file_remove(path("dst").c_str()), -1);
}

TEST_F(OsTest, CopyOntoItselfKeepsTheData) {
  write_file(path("same"), "precious");
  // Opening the target for writing would empty the source, so copying a file onto itself has to
  // fail before that.
  EXPECT_EQ(sm_file_copy(path("same").c_str(), path("same").c_str(), "b"), -1);
  // A second spelling of the same file, which a plain comparison of the names would miss.
  std::string other = dir_ + "/./same";
  EXPECT_EQ(sm_file_move(path("same").c_str(), other.c_str(), "b"), 0);  // rename onto itself
  EXPECT_EQ(read_file(path("same")), "precious");
}

TEST_F(OsTest, PutenvCopiesAndRefusesBadTexts) {
  EnvGuard g("FW_PUTENV_TEST", nullptr);
  EXPECT_EQ(rt_putenv(nullptr), -1);
  EXPECT_EQ(rt_putenv(""), -1);
  EXPECT_EQ(rt_putenv("FW_PUTENV_TEST"), -1);
  char text[] = "FW_PUTENV_TEST=yes";
  EXPECT_EQ(rt_putenv(text), 0);
  // Index 15 is the "y" of "yes". The environment still holds "yes" afterwards, so the caller may
  // reuse or free its text after the call.
  text[15] = 'n';
  EXPECT_STREQ(std::getenv("FW_PUTENV_TEST"), "yes");
}

TEST_F(OsTest, TempTakesTmpFromTemp) {
  EnvGuard tmp("TMP", nullptr);
  EnvGuard temp("TEMP", dir_.c_str());
  const char *n = sm_tmpnam();
  ASSERT_NE(n, nullptr);
  // The value of TEMP is written into TMP itself, so child programs started later inherit it too.
  EXPECT_STREQ(std::getenv("TMP"), dir_.c_str());
  // The name is two levels below TEMP: the private directory, then the file.
  EXPECT_EQ(dir_of(dir_of(n)), dir_);
}

TEST_F(OsTest, DirectoryListingSkipsDotEntries) {
  write_file(path("a.txt"), "12345");
  write_file(path("b.bin"), "");
  ASSERT_TRUE(std::filesystem::create_directory(path("sub")));
  rt_dir_record *r = rt_dir_open(dir_.c_str());
  ASSERT_NE(r, nullptr);
  // Keyed by name, since the order of a listing is not fixed. The pair holds the directory mark
  // and the size; for "sub" only the mark is checked, because a directory's size depends on the
  // system.
  std::map<std::string, std::pair<int, long long>> seen;
  while (rt_dir_next(r)) seen[r->name] = {r->is_dir, r->size};
  EXPECT_EQ(rt_dir_close(r), 0);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen["a.txt"], std::make_pair(0, 5LL));
  EXPECT_EQ(seen["b.bin"], std::make_pair(0, 0LL));
  EXPECT_EQ(seen["sub"].first, 1);
  EXPECT_EQ(rt_dir_close(nullptr), -1);

  // Opening a missing directory still gives a record. The failure shows only as a listing without
  // entries, and the record must be closed all the same.
  rt_dir_record *missing = rt_dir_open(path("nothing").c_str());
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(rt_dir_next(missing), nullptr);
  rt_dir_close(missing);
}

TEST_F(OsTest, UserNameFromSetupCutToEightAndCached) {
  EnvGuard user("SMUSER", "abcdefghij");
  EXPECT_STREQ(rt_user_name(), "abcdefgh");
  fw::test::set_env("SMUSER", "other");
  EXPECT_STREQ(rt_user_name(), "abcdefgh");  // cached
  // The reset drops the remembered name, so the next call reads SMUSER again.
  fw::os::reset();
  EXPECT_STREQ(rt_user_name(), "other");
}

TEST_F(OsTest, UserNameFromEnvironmentThenSystem) {
  // Empty variables count as not set, so the search passes over SMUSER and LOGNAME and stops at
  // USER.
  EnvGuard s("SMUSER", "");
  EnvGuard l("LOGNAME", "");
  EnvGuard u("USER", "fromuser");
  EXPECT_STREQ(rt_user_name(), "fromuser");
  fw::os::reset();
  EnvGuard u2("USER", nullptr);
  EnvGuard n("USERNAME", nullptr);
  const char *sys = rt_user_name();  // the system's name when it fits 8 characters
  // Null is a valid answer here, so callers must be ready for a user without a name.
  if (sys) {
    EXPECT_GT(std::strlen(sys), 0u);
    EXPECT_LE(std::strlen(sys), 8u);
  }
}

TEST_F(OsTest, TranslationTablesSwapAndIgnoreOtherSlots) {
  unsigned char t0[256], t1[256], t2[256];
  EXPECT_EQ(sm_xlate_table(0, t0), nullptr);
  EXPECT_EQ(sm_xlate_table(1, t1), nullptr);
  EXPECT_EQ(sm_xlate_table(2, t2), nullptr);
  EXPECT_EQ(sm_xlate_table(-1, t2), nullptr);
  // Setting null takes the table out and hands back the pointer given before, which shows that no
  // copy is made. A table must therefore outlive its use, and these two live on this function's
  // stack, so they are removed before it returns.
  EXPECT_EQ(sm_xlate_table(0, nullptr), t0);
  EXPECT_EQ(sm_xlate_table(1, nullptr), t1);
}

// What the hook was last given. The -1 values cannot be mistaken for the arguments the test
// expects, so a hook that was not called shows up.
struct HookCall {
  int code = -1;
  int arg = -1;
  std::string text;
  int ms = -1;
};
HookCall g_hook_call;

// The type behind data depends on the code: a text for PI_IO_SPAWN, a pointer to int for
// PI_IO_SLEEP. The 42 lets the test see that the hook's result is passed back.
int record_hook(int code, int arg, void *data) {
  g_hook_call.code = code;
  g_hook_call.arg = arg;
  if (code == PI_IO_SPAWN) g_hook_call.text = static_cast<const char *>(data);
  if (code == PI_IO_SLEEP) g_hook_call.ms = *static_cast<int *>(data);
  return 42;
}

TEST_F(OsTest, SystemAndSleepGoThroughTheTerminalHook) {
  term_driver_fn old = term_driver_hook;
  term_driver_hook = record_hook;
  EXPECT_EQ(rt_system("echo hi"), 42);
  EXPECT_EQ(g_hook_call.code, PI_IO_SPAWN);
  EXPECT_EQ(g_hook_call.arg, 1);
  EXPECT_EQ(g_hook_call.text, "echo hi");
  // The second hook argument carries the display-held state: 1 in the call above, 0 once it is
  // cleared here.
  rt_set_display_held(0);
  rt_system("x");
  EXPECT_EQ(g_hook_call.arg, 0);
  rt_driver_sleep(250);
  EXPECT_EQ(g_hook_call.code, PI_IO_SLEEP);
  EXPECT_EQ(g_hook_call.ms, 250);
  // The hook must be put back before the next call, which is meant to reach the system's own
  // command interpreter.
  term_driver_hook = old;
  EXPECT_EQ(rt_system("exit 3"), 3);  // the fallback really runs it
}

TEST_F(OsTest, TickCountAdvances) {
  uint32_t a = rt_tick_count();
  rt_os_sleep_ms(60);
  uint32_t b = rt_tick_count();
  // The unsigned difference stays right even if the 32-bit count wraps between the two readings.
  EXPECT_GE(b - a, 40u);  // the system's tick may step by up to 16 ms
  EXPECT_LT(b - a, 5000u);
}

TEST_F(OsTest, MoveRenamesOrCopiesWhenANameHasBang) {
  write_file(path("one"), "first");
  EXPECT_EQ(sm_file_move(path("one").c_str(), path("two").c_str(), "b"), 0);
  EXPECT_EQ(sm_file_exists(path("one").c_str()), 0);
  EXPECT_EQ(read_file(path("two")), "first");
  EXPECT_EQ(sm_file_move(path("two").c_str(), path("th!ree").c_str(), "b"), 0);  // copied, then removed
  EXPECT_EQ(sm_file_exists(path("two").c_str()), 0);
  EXPECT_EQ(read_file(path("th!ree")), "first");
  // Here the "!" is in the source name, which leads to the copy just as one in the target does.
  EXPECT_EQ(sm_file_move(path("th!ree").c_str(), path("four").c_str(), "b"), 0);
  EXPECT_EQ(read_file(path("four")), "first");
  EXPECT_EQ(sm_file_exists(path("th!ree").c_str()), 0);
  // A failed copy leaves the source where it was.
  EXPECT_EQ(sm_file_move(path("four").c_str(), path("no/such!dir").c_str(), "b"), -1);
  EXPECT_EQ(read_file(path("four")), "first");
}

TEST_F(OsTest, TempNamesLieInAPrivateDirectoryAndDoNotExist) {
  EnvGuard tmp("TMP", dir_.c_str());
  const char *n1 = sm_tmpnam();
  ASSERT_NE(n1, nullptr);
  std::string first = n1;
  std::string pdir = dir_of(first);
  EXPECT_EQ(dir_of(pdir), dir_);  // under TMP
  EXPECT_TRUE(std::filesystem::is_directory(pdir));
  EXPECT_EQ(pdir, fw::os::temp_dir());
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "Wek%lX", fw::test::process_id());
  // Asks whether the file name begins with "Wek" and the process number in hex; the + 1 skips the
  // separator. The number keeps the names of different processes apart.
  EXPECT_EQ(first.substr(pdir.size() + 1).rfind(prefix, 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(first));  // not created

  // The caller creates it create-only; the next name is another one.
  int fd = rt_create_exclusive(first.c_str());
  ASSERT_GE(fd, 0);
  rt_close(fd);
  std::string second = sm_tmpnam();
  EXPECT_NE(second, first);
  EXPECT_FALSE(std::filesystem::exists(second));
  EXPECT_EQ(dir_of(second), pdir);  // made once

  // Removed, with its content, on reset as at exit.
  fw::os::reset();
  // The file created above is still inside, so removing an empty directory would not be enough.
  EXPECT_FALSE(std::filesystem::exists(pdir));
}

TEST_F(OsTest, PrivateTempDirRemovedAtExitByItsMakerOnly) {
  EnvGuard tmp("TMP", dir_.c_str());
  // Our directory is made before the child starts, and both lie under the same TMP. The child's
  // clean-up at exit must therefore take its own directory and leave this one.
  std::string mydir = dir_of(sm_tmpnam());
  std::string out = path("child-dir");
  fw::test::RunResult r = fw::test::run_program(FW_TEST_HELPER, {"tmpdir", out});
  ASSERT_EQ(r.status, 0) << r.output;
  std::string childdir = read_file(out);
  ASSERT_FALSE(childdir.empty());
  EXPECT_NE(childdir, mydir);
  EXPECT_FALSE(std::filesystem::exists(childdir));  // the child's is gone
  EXPECT_TRUE(std::filesystem::exists(mydir));      // ours stays
}

TEST_F(OsTest, ChildProgramsAndTheirExitStatus) {
  rt_process_info info{};
  // Quoted, because the helper's path may contain blanks and the command line is split at them.
  std::string helper = std::string("\"") + FW_TEST_HELPER + "\"";
  ASSERT_NE(rt_create_process((helper + " exit 7").c_str(), nullptr, &info), 0);
  EXPECT_EQ(rt_wait_process(info.pid), 7);
  ASSERT_NE(rt_create_process((helper + " exit 0").c_str(), nullptr, &info), 0);
  EXPECT_EQ(rt_wait_process(info.pid), 0);
  // A status can be fetched once; after that the process is no longer known.
  EXPECT_EQ(rt_wait_process(info.pid), -1);  // already collected
  // Here 0 means that nothing was started, while sm_launch below returns 0 for success and -1 for
  // failure.
  EXPECT_EQ(rt_create_process("fw-no-such-program-here", nullptr, &info), 0);
  EXPECT_EQ(rt_create_process("   ", nullptr, &info), 0);
  EXPECT_EQ(rt_create_process(nullptr, nullptr, &info), 0);
  EXPECT_EQ(sm_launch((helper + " exit 0").c_str()), 0);
  EXPECT_EQ(sm_launch("fw-no-such-program-here"), -1);
}

TEST_F(OsTest, CancelPrintsMessageAndExitsZero) {
  // Run in a child program, since cancelling ends the process that does it.
  fw::test::RunResult r = fw::test::run_program(FW_TEST_HELPER, {"cancel"});
  EXPECT_EQ(r.status, 0);
  std::string out;
  for (char c : r.output)
    if (c != '\r') out += c;  // Windows writes text lines with CR LF
  EXPECT_EQ(out, "\n<8-2>\n");  // no message sets loaded: the number shows
}

TEST_F(OsTest, SharedLibraryLoadedAndItsProcedureFound) {
  ASSERT_EQ(sm_slib_load(FW_TEST_SLIB), 0);
  EXPECT_EQ(sm_slib_error(), 0);
  auto add3 = reinterpret_cast<int (*)(int, int, int)>(sm_slib_proc("slib_add3"));
  ASSERT_NE(add3, nullptr);
  EXPECT_EQ(add3(1, 2, 3), 6);
  EXPECT_EQ(sm_slib_proc("fw_no_such_procedure"), nullptr);
  EXPECT_EQ(sm_slib_load(FW_TEST_SLIB), 0);  // already there
  rt_slib_unload_all();
  // The library was loaded twice, yet one unload must be enough to make its procedures disappear.
  EXPECT_EQ(sm_slib_proc("slib_add3"), nullptr);
  EXPECT_EQ(sm_slib_load(nullptr), -1);
  EXPECT_EQ(sm_slib_error(), -1);
  EXPECT_EQ(sm_slib_load("fw-no-such-library"), -1);
  EXPECT_NE(sm_slib_error(), 0);
}

TEST_F(OsTest, ProgramArgumentsArriveExactlyAsGiven) {
  const std::string out = path("args.txt");
  // Each text is hard to pass on a command line in its own way: an empty argument, a backslash
  // before the closing quote, backslashes before an inner quote, and characters that a shell would
  // act on or expand.
  const std::vector<std::string> odd = {"plain", "two words", "", "a \"quoted\" one", "trailing\\",
                                        "back\\\\\"slash", ";x & y | z > w", "$(echo no) `no` %PATH%"};
  std::vector<const char *> argv = {FW_TEST_HELPER, "args", out.c_str()};
  for (const auto &a : odd) argv.push_back(a.c_str());
  // The null marks the end of the list. The pointers before it stay valid because odd is not
  // changed after they are taken.
  argv.push_back(nullptr);
  ASSERT_EQ(rt_run_program(argv.data()), 0);
  // The helper's file has one line for each argument, so the empty one must show as an empty line.
  std::string want;
  for (const auto &a : odd) want += a + "\n";
  EXPECT_EQ(read_file(out), want);
  const char *missing[] = {"fw-no-such-program-here", nullptr};
  EXPECT_EQ(rt_run_program(missing), -1);
  const char *empty[] = {nullptr};
  EXPECT_EQ(rt_run_program(empty), -1);
  EXPECT_EQ(rt_run_program(nullptr), -1);
}

}  // namespace
