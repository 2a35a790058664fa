// The OS layer on Windows: drives, the system's libraries, its user name and
// code page, and the lock bytes that leave the data readable.
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <direct.h>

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

TEST_F(OsTest, ChdirChangesDriveAndDirectory) {
  char *start = rt_getcwd_copy();
  ASSERT_NE(start, nullptr);
  ASSERT_TRUE(CreateDirectoryA(path("sub").c_str(), nullptr));
  std::string drive = std::string(1, dir_[0]) + ":";
  ASSERT_EQ(dir_[1], ':');
  EXPECT_EQ(sm_chdir(""), 0);
  std::string withsep = path("sub") + "\\\\";
  EXPECT_EQ(sm_chdir(withsep.c_str()), 0);
  char buf[300];
  ASSERT_NE(sm_getcwd(buf, sizeof buf), nullptr);
  EXPECT_EQ(std::string(buf).substr(std::string(buf).size() - 4), "\\sub");
  EXPECT_EQ(sm_chdir("\\"), 0);  // the root of the current drive
  ASSERT_NE(sm_getcwd(buf, sizeof buf), nullptr);
  EXPECT_EQ(std::string(buf), drive + "\\");
  EXPECT_EQ(sm_chdir(drive.c_str()), 0);  // only the drive
  std::string toolong(300, 'a');
  EXPECT_EQ(sm_chdir(toolong.c_str()), -1);
  char **drives = nullptr;
  int n = rt_list_drives(&drives);
  ASSERT_GT(n, 0);
  bool found = false;
  for (int i = 0; i < n; ++i) {
    found = found || _stricmp(drives[i], drive.c_str()) == 0;
    sm_ffree(drives[i]);
  }
  sm_ffree(drives);
  EXPECT_TRUE(found) << drive;
  // Listing the drives leaves the current directory where it was.
  std::string sub = path("sub");
  ASSERT_EQ(sm_chdir(sub.c_str()), 0);
  for (char &c : sub)
    if (c == '/') c = '\\';
  drives = nullptr;
  n = rt_list_drives(&drives);
  for (int i = 0; i < n; ++i) sm_ffree(drives[i]);
  sm_ffree(drives);
  char now[MAX_PATH + 1];
  ASSERT_NE(_getcwd(now, sizeof now), nullptr);
  EXPECT_EQ(_stricmp(now, sub.c_str()), 0) << now;
  EXPECT_EQ(sm_chdir(start), 0);
  sm_ffree(start);
}

TEST_F(OsTest, SystemLibrariesMoveToFrontWhenLoadedAgain) {
  rt_slib_load_defaults();
  EXPECT_NE(sm_slib_proc("GetTickCount"), nullptr);   // KERNEL32
  EXPECT_NE(sm_slib_proc("IsCharAlphaA"), nullptr);   // USER32
  HMODULE ntdll = GetModuleHandleA("ntdll");
  ASSERT_EQ(sm_slib_load("msvcrt"), 0);
  ASSERT_EQ(sm_slib_load("ntdll"), 0);
  void *nt_strlen = reinterpret_cast<void *>(GetProcAddress(ntdll, "strlen"));
  void *crt_strlen = reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("msvcrt"), "strlen"));
  ASSERT_NE(nt_strlen, crt_strlen);
  EXPECT_EQ(sm_slib_proc("strlen"), nt_strlen);  // the newest first
  EXPECT_EQ(sm_slib_load("MSVCRT"), 0);          // names compare by the case setting
  EXPECT_EQ(sm_slib_proc("strlen"), crt_strlen);
  rt_slib_unload_all();
  EXPECT_EQ(sm_slib_proc("GetTickCount"), nullptr);
}

TEST_F(OsTest, UserNameFromTheSystem) {
  EnvGuard s("SMUSER", nullptr), l("LOGNAME", nullptr), u("USER", nullptr), n("USERNAME", nullptr);
  char name[64];
  DWORD size = sizeof name;
  ASSERT_TRUE(GetUserNameA(name, &size));
  const char *got = rt_user_name();
  if (std::strlen(name) <= 8)
    EXPECT_STREQ(got, name);
  else
    EXPECT_EQ(got, nullptr);  // does not fit the cache
}

TEST_F(OsTest, CodePageIsTheSystems) { EXPECT_EQ(rt_ansi_code_page(), static_cast<int>(GetACP())); }

TEST_F(OsTest, LockedFileStaysReadableAndWritable) {
  write_file(path("d.bin"), "data");
  FILE *f = rt_fopen(path("d.bin").c_str(), RT_FOPEN_RPB);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(rt_lock_file(_fileno(f), RT_LOCK_EXCLUSIVE, 0), 0);
  EXPECT_EQ(read_file(path("d.bin")), "data");  // another handle reads past the lock
  ASSERT_EQ(rt_lock_file(_fileno(f), RT_LOCK_SHARED, 0), 0);
  EXPECT_EQ(std::fputs("DATA", f), 0);  // the holder of a shared lock writes
  EXPECT_EQ(std::fflush(f), 0);
  EXPECT_EQ(read_file(path("d.bin")), "DATA");
  // A second handle of this process is another holder, as on POSIX.
  int other = rt_open_existing(path("d.bin").c_str(), 0);
  ASSERT_GE(other, 0);
  EXPECT_EQ(rt_lock_file(other, RT_LOCK_SHARED, 0), 0);
  EXPECT_EQ(rt_lock_file(_fileno(f), RT_LOCK_EXCLUSIVE, 0), -1);  // the other reader stays
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_EQ(rt_lock_conflict(_fileno(f), 0, 0), 1);
  EXPECT_EQ(rt_close(other), 0);
  EXPECT_EQ(rt_lock_file(_fileno(f), RT_LOCK_EXCLUSIVE, 0), 0);  // the raise kept the shared lock till now
  EXPECT_EQ(rt_lock_file(_fileno(f), RT_LOCK_NONE, 0), 0);
  EXPECT_EQ(rt_fclose(f), 0);
}

// The private folder of temporary files lets the current user alone in, and
// hands that on to what is made inside it. Wine keeps no access list of a
// file's own (it reports a default one), so only Windows can show it.
TEST_F(OsTest, PrivateTempDirLetsOnlyTheUserIn) {
  if (GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version"))
    GTEST_SKIP() << "Wine reports default access lists";
  EnvGuard tmp("TMP", dir_.c_str());
  const std::string pdir = fw::os::temp_dir();
  ASSERT_FALSE(pdir.empty());
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  ASSERT_EQ(GetNamedSecurityInfoA(pdir.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                  nullptr, &sd),
            static_cast<DWORD>(ERROR_SUCCESS));
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(sd, &control, &revision));
  EXPECT_TRUE(control & SE_DACL_PROTECTED);
  ASSERT_NE(dacl, nullptr);
  ASSERT_EQ(dacl->AceCount, 1);
  ACCESS_ALLOWED_ACE *ace = nullptr;
  ASSERT_TRUE(GetAce(dacl, 0, reinterpret_cast<void **>(&ace)));
  EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  EXPECT_EQ(ace->Header.AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE),
            OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  unsigned char user[256];
  DWORD size = 0;
  const bool got = GetTokenInformation(token, TokenUser, user, sizeof user, &size);
  CloseHandle(token);
  ASSERT_TRUE(got);
  EXPECT_TRUE(EqualSid(reinterpret_cast<TOKEN_USER *>(user)->User.Sid, &ace->SidStart));
  LocalFree(sd);
  fw::os::reset();
}

}  // namespace
