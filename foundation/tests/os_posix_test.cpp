// The OS layer on POSIX: permissions of the private directory, no drives,
// the C library's shared objects, programs started without a shell.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "foundation/tests/os_fixture.h"

namespace {

using fw::test::EnvGuard;
using fw::test::OsTest;
using fw::test::read_file;
using fw::test::write_file;

TEST_F(OsTest, PrivateTempDirectoryIsOursAlone) {
  EnvGuard tmp("TMP", dir_.c_str());
  std::string first = sm_tmpnam();
  std::string pdir = first.substr(0, first.rfind('/'));
  struct stat st;
  // lstat does not follow links, so a symbolic link put in place of the directory would fail the
  // S_ISDIR check.
  ASSERT_EQ(lstat(pdir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, geteuid());
}

TEST_F(OsTest, MoveRenamesInPlace) {
  struct stat st;
  write_file(path("one"), "first");
  ASSERT_EQ(stat(path("one").c_str(), &st), 0);
  // The inode number tells the two ways of moving apart: a rename keeps it, while a copy is made
  // beside the still existing source and so gets another. The "!" in the second target is what
  // forces the copy.
  ino_t ino = st.st_ino;
  EXPECT_EQ(sm_file_move(path("one").c_str(), path("two").c_str(), "b"), 0);
  ASSERT_EQ(stat(path("two").c_str(), &st), 0);
  EXPECT_EQ(st.st_ino, ino);  // renamed
  EXPECT_EQ(sm_file_move(path("two").c_str(), path("th!ree").c_str(), "b"), 0);
  ASSERT_EQ(stat(path("th!ree").c_str(), &st), 0);
  EXPECT_NE(st.st_ino, ino);  // copied, then the source removed
}

TEST_F(OsTest, TempNameRecreatesATamperedDirectory) {
  EnvGuard tmp("TMP", dir_.c_str());
  std::string first = sm_tmpnam();
  std::string pdir = first.substr(0, first.rfind('/'));
  ASSERT_EQ(chmod(pdir.c_str(), 0755), 0);  // opened up behind our back
  // The directory's mode has to be looked at again for each name. Once it is no longer 0700, the
  // old directory is given up and a new one made.
  std::string second = sm_tmpnam();
  EXPECT_NE(second.substr(0, second.rfind('/')), pdir);
  struct stat st;
  ASSERT_EQ(lstat(second.substr(0, second.rfind('/')).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(OsTest, ChdirDropsTrailingSeparatorsAndHasNoDrives) {
  // The working directory belongs to the whole process, so it is noted here and put back at the
  // end. The copy is the caller's to free.
  char *start = rt_getcwd_copy();
  ASSERT_NE(start, nullptr);
  ASSERT_EQ(mkdir(path("sub").c_str(), 0700), 0);
  EXPECT_EQ(sm_chdir(""), 0);
  std::string withsep = path("sub") + "//";
  EXPECT_EQ(sm_chdir(withsep.c_str()), 0);
  char buf[300];
  ASSERT_NE(sm_getcwd(buf, sizeof buf), nullptr);
  EXPECT_EQ(std::string(buf).substr(std::string(buf).size() - 4), "/sub");
  // Dropping trailing separators must stop at the root, or "/" would become an empty name.
  EXPECT_EQ(sm_chdir("/"), 0);
  ASSERT_NE(sm_getcwd(buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "/");
  EXPECT_EQ(sm_chdir("d:"), -1);
  EXPECT_EQ(sm_chdir("d:\\work\\"), -1);
  std::string toolong(300, 'a');
  EXPECT_EQ(sm_chdir(toolong.c_str()), -1);
  // Starts as a non-null value, so the null seen afterwards proves that the call wrote it.
  char **drives = reinterpret_cast<char **>(1);
  EXPECT_EQ(rt_list_drives(&drives), 0);
  EXPECT_EQ(drives, nullptr);
  EXPECT_EQ(sm_chdir(start), 0);
  sm_ffree(start);
}

// Returns the handle when the name equals the text in data. rt_slib_each passes such a non-null
// answer on to its caller, and gives null when no library matches.
void *find_marker(const char *name, void *handle, int, void *data) {
  return std::strcmp(name, static_cast<const char *>(data)) == 0 ? handle : nullptr;
}

TEST_F(OsTest, SharedLibrariesMoveToFrontWhenLoadedAgain) {
  EXPECT_EQ(sm_slib_load(nullptr), -1);
  EXPECT_EQ(sm_slib_error(), -1);
  EXPECT_EQ(sm_slib_load("libfw-no-such-library.so"), -1);
  EXPECT_NE(sm_slib_error(), 0);
  // The lookup covers only libraries loaded through sm_slib_load, so it finds nothing yet, even
  // though the C library is in the process.
  EXPECT_EQ(sm_slib_proc("ldexp"), nullptr);

  void *libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
  void *libm = dlopen("libm.so.6", RTLD_NOW);
  ASSERT_NE(libc, nullptr);
  ASSERT_NE(libm, nullptr);
  void *c_ldexp = dlsym(libc, "ldexp");
  void *m_ldexp = dlsym(libm, "ldexp");
  dlclose(libc);
  dlclose(libm);
  // The test learns the search order from which library's ldexp comes back. With one shared
  // address the order cannot be seen, so there is nothing to check.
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

TEST_F(OsTest, ProcessesStartWithoutAShell) {
  rt_process_info info{};
  // The quoted part must reach sh as one argument; split at the blank, the status would not be 7.
  ASSERT_NE(rt_create_process("sh -c \"exit 7\"", nullptr, &info), 0);
  EXPECT_EQ(rt_wait_process(info.pid), 7);
  // No shell: the semicolon is only an argument.
  std::string marker = path("marker");
  std::string cmd = "true ; touch " + marker;
  // true ignores its arguments and exits with 0. A shell would have run touch as well, so the
  // absent marker is the proof.
  ASSERT_NE(rt_create_process(cmd.c_str(), nullptr, &info), 0);
  EXPECT_EQ(rt_wait_process(info.pid), 0);
  EXPECT_EQ(sm_file_exists(marker.c_str()), 0);
}

TEST_F(OsTest, CodePageIsWesternEuropean) { EXPECT_EQ(rt_ansi_code_page(), 1252); }

TEST_F(OsTest, ProgramsRunWithTheirArgumentsExactlyAsGiven) {
  const std::string marker = path("marker");
  const std::string odd = "a \"b\" ;touch " + marker + " $(touch " + marker + ") `x` | y";
  const char *same[] = {"test", odd.c_str(), "=", odd.c_str(), nullptr};
  // test compares its two operands, so 0 means that each copy of the text arrived whole.
  EXPECT_EQ(rt_run_program(same), 0);  // one argument each, blanks and quotes included
  const char *differ[] = {"test", odd.c_str(), "=", "a", nullptr};
  // 1 is test's own answer for unequal texts, passed through as it is; -1 stands for a program
  // that could not be started.
  EXPECT_EQ(rt_run_program(differ), 1);
  EXPECT_EQ(sm_file_exists(marker.c_str()), 0);
  const char *missing[] = {"fw-no-such-program-here", nullptr};
  EXPECT_EQ(rt_run_program(missing), -1);
  const char *empty[] = {nullptr};
  EXPECT_EQ(rt_run_program(empty), -1);
  EXPECT_EQ(rt_run_program(nullptr), -1);
}

}  // namespace
