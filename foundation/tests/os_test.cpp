#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "pi/pi.h"

namespace {

// Sets or clears an environment variable for one test and puts it back after.
class EnvGuard {
 public:
  EnvGuard(const char *name, const char *value) : name_(name) {
    if (const char *old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvGuard() {
    if (old_)
      setenv(name_.c_str(), old_->c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const std::string &path, const std::string &data) {
  std::ofstream out(path, std::ios::binary);
  out << data;
}

class OsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fw::os::reset();
    char templ[] = "/tmp/fwos-test-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
  }
  void TearDown() override {
    fw::os::reset();
    std::string cmd = "rm -rf '" + dir_ + "'";
    std::system(cmd.c_str());
  }
  std::string path(const char *leaf) const { return dir_ + "/" + leaf; }
  std::string dir_;
};

TEST_F(OsTest, ExpandsDarozaOnceAndReusesTheBuffer) {
  EnvGuard daroza("DAROZA", "c:\\app");
  const char *a = rt_expand_daroza("$DAROZA\\config\\smvars.bin");
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a, "c:\\app\\config\\smvars.bin");
  EXPECT_EQ(rt_expand_daroza(a), a);  // the buffer itself comes back unchanged
  const char *b = rt_expand_daroza("plain/name");
  EXPECT_EQ(a, b);  // one buffer, overwritten
  EXPECT_STREQ(b, "plain/name");
  EXPECT_STREQ(rt_expand_daroza("$DAROZA/x/$DAROZA"), "c:\\app/x/$DAROZA");  // the first only
  EXPECT_EQ(rt_expand_daroza(""), nullptr);
  EXPECT_EQ(rt_expand_daroza(nullptr), nullptr);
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
  errno = 0;
  EXPECT_EQ(rt_create_exclusive(path("lock").c_str()), -1);
  EXPECT_EQ(errno, EEXIST);
}

TEST_F(OsTest, CopyExistsRemove) {
  std::string data(10000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  write_file(path("src"), data);
  EXPECT_EQ(sm_file_copy(path("src").c_str(), path("dst").c_str(), "b"), 0);
  EXPECT_EQ(read_file(path("dst")), data);
  EXPECT_EQ(sm_file_copy(path("src").c_str(), path("dst2").c_str(), "text"), 0);  // first letter counts
  EXPECT_EQ(read_file(path("dst2")), data);  // text mode copies unchanged too
  EXPECT_EQ(sm_file_copy(path("src").c_str(), path("dst3").c_str(), "x"), -1);
  EXPECT_EQ(sm_file_exists(path("dst3").c_str()), 0);
  EXPECT_EQ(sm_file_copy(path("missing").c_str(), path("dst4").c_str(), "b"), -1);
  EXPECT_EQ(sm_file_remove(path("dst").c_str()), 0);
  EXPECT_EQ(sm_file_exists(path("dst").c_str()), 0);
  EXPECT_EQ(sm_file_remove(path("dst").c_str()), -1);
}

TEST_F(OsTest, CopyOntoItselfKeepsTheData) {
  write_file(path("same"), "precious");
  EXPECT_EQ(sm_file_copy(path("same").c_str(), path("same").c_str(), "b"), -1);
  std::string other = dir_ + "/./same";
  EXPECT_EQ(sm_file_move(path("same").c_str(), other.c_str(), "b"), 0);  // rename onto itself
  EXPECT_EQ(read_file(path("same")), "precious");
}

TEST_F(OsTest, MoveRenamesOrCopiesWhenANameHasBang) {
  struct stat st;
  write_file(path("one"), "first");
  ASSERT_EQ(stat(path("one").c_str(), &st), 0);
  ino_t ino = st.st_ino;
  EXPECT_EQ(sm_file_move(path("one").c_str(), path("two").c_str(), "b"), 0);
  ASSERT_EQ(stat(path("two").c_str(), &st), 0);
  EXPECT_EQ(st.st_ino, ino);  // renamed

  EXPECT_EQ(sm_file_move(path("two").c_str(), path("th!ree").c_str(), "b"), 0);
  ASSERT_EQ(stat(path("th!ree").c_str(), &st), 0);
  EXPECT_NE(st.st_ino, ino);  // copied, then the source removed
  EXPECT_EQ(sm_file_exists(path("two").c_str()), 0);
  EXPECT_EQ(read_file(path("th!ree")), "first");

  EXPECT_EQ(sm_file_move(path("th!ree").c_str(), path("four").c_str(), "b"), 0);
  EXPECT_EQ(read_file(path("four")), "first");
  EXPECT_EQ(sm_file_exists(path("th!ree").c_str()), 0);
  // A failed copy leaves the source where it was.
  EXPECT_EQ(sm_file_move(path("four").c_str(), path("no/such!dir").c_str(), "b"), -1);
  EXPECT_EQ(read_file(path("four")), "first");
}

TEST_F(OsTest, PutenvCopiesAndRefusesBadTexts) {
  EnvGuard g("FW_PUTENV_TEST", nullptr);
  EXPECT_EQ(rt_putenv(nullptr), -1);
  EXPECT_EQ(rt_putenv(""), -1);
  EXPECT_EQ(rt_putenv("FW_PUTENV_TEST"), -1);
  char text[] = "FW_PUTENV_TEST=yes";
  EXPECT_EQ(rt_putenv(text), 0);
  text[15] = 'n';
  EXPECT_STREQ(std::getenv("FW_PUTENV_TEST"), "yes");
}

TEST_F(OsTest, TempNamesArePrivateAndDoNotExist) {
  EnvGuard tmp("TMP", dir_.c_str());
  const char *n1 = sm_tmpnam();
  ASSERT_NE(n1, nullptr);
  std::string first = n1;
  std::string pdir = first.substr(0, first.rfind('/'));
  EXPECT_EQ(pdir.rfind(dir_ + "/", 0), 0u);  // under TMP
  struct stat st;
  ASSERT_EQ(lstat(pdir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, geteuid());
  EXPECT_EQ(pdir, fw::os::temp_dir());

  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "Wek%X", static_cast<unsigned>(getpid()));
  EXPECT_EQ(first.substr(pdir.size() + 1).rfind(prefix, 0), 0u);
  EXPECT_NE(lstat(first.c_str(), &st), 0);  // not created

  // The caller creates it create-only; the next name is another one.
  int fd = open(first.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  close(fd);
  std::string second = sm_tmpnam();
  EXPECT_NE(second, first);
  EXPECT_NE(lstat(second.c_str(), &st), 0);
  EXPECT_EQ(second.substr(0, second.rfind('/')), pdir);  // made once

  // Removed, with its content, on reset as at exit.
  fw::os::reset();
  EXPECT_NE(lstat(pdir.c_str(), &st), 0);
}

TEST_F(OsTest, TempNameRecreatesATamperedDirectory) {
  EnvGuard tmp("TMP", dir_.c_str());
  std::string first = sm_tmpnam();
  std::string pdir = first.substr(0, first.rfind('/'));
  ASSERT_EQ(chmod(pdir.c_str(), 0755), 0);  // opened up behind our back
  std::string second = sm_tmpnam();
  EXPECT_NE(second.substr(0, second.rfind('/')), pdir);
  struct stat st;
  ASSERT_EQ(lstat(second.substr(0, second.rfind('/')).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(OsTest, TempTakesTmpFromTemp) {
  EnvGuard tmp("TMP", nullptr);
  EnvGuard temp("TEMP", dir_.c_str());
  const char *n = sm_tmpnam();
  ASSERT_NE(n, nullptr);
  EXPECT_STREQ(std::getenv("TMP"), dir_.c_str());
  EXPECT_EQ(std::string(n).rfind(dir_ + "/", 0), 0u);
}

TEST_F(OsTest, PrivateTempDirRemovedAtExitByItsMakerOnly) {
  EnvGuard tmp("TMP", dir_.c_str());
  std::string mine = sm_tmpnam();
  std::string mydir = mine.substr(0, mine.rfind('/'));
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child inherits the parent's directory but must leave it alone; its
    // own directory goes when it exits.
    fw::os::reset();
    const char *n = sm_tmpnam();
    std::string d = n ? std::string(n).substr(0, std::string(n).rfind('/')) : "";
    if (n) {
      int fd = open(n, O_WRONLY | O_CREAT | O_EXCL, 0600);
      if (fd >= 0) close(fd);
    }
    ssize_t w = write(fds[1], d.c_str(), d.size());
    (void)w;
    close(fds[1]);
    std::exit(0);
  }
  close(fds[1]);
  char buf[512] = {};
  ssize_t r = read(fds[0], buf, sizeof buf - 1);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_GT(r, 0);
  std::string childdir(buf, static_cast<size_t>(r));
  struct stat st;
  EXPECT_NE(childdir, mydir);
  EXPECT_NE(lstat(childdir.c_str(), &st), 0);  // the child's is gone
  EXPECT_EQ(lstat(mydir.c_str(), &st), 0);     // ours stays
}

TEST_F(OsTest, DirectoryListingSkipsDotEntries) {
  write_file(path("a.txt"), "12345");
  write_file(path("b.bin"), "");
  ASSERT_EQ(mkdir(path("sub").c_str(), 0700), 0);
  rt_dir_record *r = rt_dir_open(dir_.c_str());
  ASSERT_NE(r, nullptr);
  std::map<std::string, std::pair<int, long long>> seen;
  while (rt_dir_next(r)) seen[r->name] = {r->is_dir, r->size};
  EXPECT_EQ(rt_dir_close(r), 0);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen["a.txt"], std::make_pair(0, 5LL));
  EXPECT_EQ(seen["b.bin"], std::make_pair(0, 0LL));
  EXPECT_EQ(seen["sub"].first, 1);
  EXPECT_EQ(rt_dir_close(nullptr), -1);

  rt_dir_record *missing = rt_dir_open(path("nothing").c_str());
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(rt_dir_next(missing), nullptr);
  rt_dir_close(missing);
}

TEST_F(OsTest, ChdirDropsTrailingSeparatorsAndHasNoDrives) {
  char *start = rt_getcwd_copy();
  ASSERT_NE(start, nullptr);
  ASSERT_EQ(mkdir(path("sub").c_str(), 0700), 0);
  EXPECT_EQ(sm_chdir(""), 0);
  std::string withsep = path("sub") + "//";
  EXPECT_EQ(sm_chdir(withsep.c_str()), 0);
  char buf[300];
  ASSERT_NE(sm_getcwd(buf, sizeof buf), nullptr);
  EXPECT_EQ(std::string(buf).substr(std::string(buf).size() - 4), "/sub");
  EXPECT_EQ(sm_chdir("/"), 0);
  ASSERT_NE(sm_getcwd(buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "/");
  EXPECT_EQ(sm_chdir("d:"), -1);
  EXPECT_EQ(sm_chdir("d:\\work\\"), -1);
  std::string toolong(300, 'a');
  EXPECT_EQ(sm_chdir(toolong.c_str()), -1);
  char **drives = reinterpret_cast<char **>(1);
  EXPECT_EQ(rt_list_drives(&drives), 0);
  EXPECT_EQ(drives, nullptr);
  EXPECT_EQ(sm_chdir(start), 0);
  sm_ffree(start);
}

void *find_marker(const char *name, void *handle, int, void *data) {
  return std::strcmp(name, static_cast<const char *>(data)) == 0 ? handle : nullptr;
}

TEST_F(OsTest, SharedLibrariesMoveToFrontWhenLoadedAgain) {
  EXPECT_EQ(sm_slib_load(nullptr), -1);
  EXPECT_EQ(sm_slib_error(), -1);
  EXPECT_EQ(sm_slib_load("libfw-no-such-library.so"), -1);
  EXPECT_NE(sm_slib_error(), 0);
  EXPECT_EQ(sm_slib_proc("ldexp"), nullptr);

  void *libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
  void *libm = dlopen("libm.so.6", RTLD_NOW);
  ASSERT_NE(libc, nullptr);
  ASSERT_NE(libm, nullptr);
  void *c_ldexp = dlsym(libc, "ldexp");
  void *m_ldexp = dlsym(libm, "ldexp");
  dlclose(libc);
  dlclose(libm);
  if (c_ldexp == m_ldexp) GTEST_SKIP() << "libc and libm share ldexp here";

  ASSERT_EQ(sm_slib_load("libc.so.6"), 0);
  ASSERT_EQ(sm_slib_load("libm.so.6"), 0);
  EXPECT_EQ(sm_slib_error(), 0);
  EXPECT_EQ(sm_slib_proc("ldexp"), m_ldexp);  // the newest first
  EXPECT_EQ(sm_slib_load("libc.so.6"), 0);    // already there: to the front
  EXPECT_EQ(sm_slib_proc("ldexp"), c_ldexp);
  EXPECT_EQ(sm_slib_proc("fw_no_such_procedure"), nullptr);
  EXPECT_NE(rt_slib_each(find_marker, const_cast<char *>("libm.so.6")), nullptr);
  EXPECT_EQ(rt_slib_each(find_marker, const_cast<char *>("other")), nullptr);
  rt_slib_load_defaults();  // nothing to load on this system
  rt_slib_unload_all();
  EXPECT_EQ(sm_slib_proc("ldexp"), nullptr);
}

TEST_F(OsTest, UserNameFromSetupCutToEightAndCached) {
  EnvGuard user("SMUSER", "abcdefghij");
  EXPECT_STREQ(rt_user_name(), "abcdefgh");
  setenv("SMUSER", "other", 1);
  EXPECT_STREQ(rt_user_name(), "abcdefgh");  // cached
  fw::os::reset();
  EXPECT_STREQ(rt_user_name(), "other");
}

TEST_F(OsTest, UserNameFromEnvironmentThenSystem) {
  EnvGuard s("SMUSER", "");
  EnvGuard l("LOGNAME", "");
  EnvGuard u("USER", "fromuser");
  EXPECT_STREQ(rt_user_name(), "fromuser");
  fw::os::reset();
  EnvGuard u2("USER", nullptr);
  EnvGuard n("USERNAME", nullptr);
  const char *sys = rt_user_name();  // the system's name when it fits 8 characters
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
  EXPECT_EQ(sm_xlate_table(0, nullptr), t0);
  EXPECT_EQ(sm_xlate_table(1, nullptr), t1);
}

struct HookCall {
  int code = -1;
  int arg = -1;
  std::string text;
  int ms = -1;
};
HookCall g_hook_call;

int record_hook(int code, int arg, void *data) {
  g_hook_call.code = code;
  g_hook_call.arg = arg;
  if (code == PI_IO_SPAWN) g_hook_call.text = static_cast<const char *>(data);
  if (code == PI_IO_SLEEP) g_hook_call.ms = *static_cast<int *>(data);
  return 42;
}

TEST_F(OsTest, SystemAndSleepGoThroughTheTerminalHook) {
  pi_io_fn old = pi_io_hook;
  pi_io_hook = record_hook;
  EXPECT_EQ(rt_system("echo hi"), 42);
  EXPECT_EQ(g_hook_call.code, PI_IO_SPAWN);
  EXPECT_EQ(g_hook_call.arg, 1);
  EXPECT_EQ(g_hook_call.text, "echo hi");
  rt_set_display_held(0);
  rt_system("x");
  EXPECT_EQ(g_hook_call.arg, 0);
  rt_driver_sleep(250);
  EXPECT_EQ(g_hook_call.code, PI_IO_SLEEP);
  EXPECT_EQ(g_hook_call.ms, 250);
  pi_io_hook = old;
  EXPECT_EQ(rt_system("exit 3"), 3);  // the fallback really runs it
}

TEST_F(OsTest, ProcessesStartWithoutAShell) {
  rt_process_info info{};
  ASSERT_NE(rt_create_process("sh -c \"exit 7\"", nullptr, &info), 0);
  EXPECT_EQ(rt_wait_process(info.pid), 7);
  // No shell: the semicolon is only an argument.
  std::string marker = path("marker");
  std::string cmd = "true ; touch " + marker;
  ASSERT_NE(rt_create_process(cmd.c_str(), nullptr, &info), 0);
  EXPECT_EQ(rt_wait_process(info.pid), 0);
  EXPECT_EQ(sm_file_exists(marker.c_str()), 0);
  EXPECT_EQ(rt_create_process("fw-no-such-program-here", nullptr, &info), 0);
  EXPECT_EQ(rt_create_process("   ", nullptr, &info), 0);
  EXPECT_EQ(sm_launch("true"), 0);
  EXPECT_EQ(sm_launch("fw-no-such-program-here"), -1);
}

TEST_F(OsTest, ProgramsRunWithTheirArgumentsExactlyAsGiven) {
  const std::string marker = path("marker");
  const std::string odd = "a \"b\" ;touch " + marker + " $(touch " + marker + ") `x` | y";
  const char *same[] = {"test", odd.c_str(), "=", odd.c_str(), nullptr};
  EXPECT_EQ(rt_run_program(same), 0);  // one argument each, blanks and quotes included
  const char *differ[] = {"test", odd.c_str(), "=", "a", nullptr};
  EXPECT_EQ(rt_run_program(differ), 1);
  EXPECT_EQ(sm_file_exists(marker.c_str()), 0);
  const char *missing[] = {"fw-no-such-program-here", nullptr};
  EXPECT_EQ(rt_run_program(missing), -1);
  const char *empty[] = {nullptr};
  EXPECT_EQ(rt_run_program(empty), -1);
  EXPECT_EQ(rt_run_program(nullptr), -1);
}

TEST_F(OsTest, TickCountAdvances) {
  uint32_t a = rt_tick_count();
  rt_os_sleep_ms(20);
  uint32_t b = rt_tick_count();
  EXPECT_GE(b - a, 19u);
  EXPECT_LT(b - a, 5000u);
}

TEST_F(OsTest, CancelPrintsMessageAndExitsZero) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(fds[1], 2);
    close(fds[0]);
    sm_cancel();
  }
  close(fds[1]);
  std::string out;
  char buf[256];
  ssize_t r;
  while ((r = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(r));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(out, "\n<8-2>\n");  // no message sets loaded: the number shows
}

}  // namespace
