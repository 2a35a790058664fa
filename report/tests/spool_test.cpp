// Output files and spooling: the overwrite question, new files made at the
// check, spool files copied or handed to a command as one argument.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/os/os.h"
#include "report/engine/helpers.h"
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif
#include "report/engine/errors.h"
#include "report/output/spool.h"
#include "report/report_state.h"
#include "report/tests/report_fixture.h"
#include "foundation/tests/support/test_support.h"

namespace fwreport {
namespace {

std::vector<std::string> g_asked;
int g_answer;

int answer_box(const char *text, const char *, int style, const char *) {
  g_asked.push_back(text);
  EXPECT_EQ(style, 52);
  return g_answer;
}

using fw::test::slurp;

class SpoolTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    fw::report::state().ui.message_box = answer_box;
    g_asked.clear();
    rw_set_warning_threshold(RW_SEV_WARNING);
  }
  std::string file(const std::string &name, const char *content = nullptr) {
    const std::string path = dir_ / name;
    if (content) std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  bool shown_with(const std::string &text) {
    for (const Shown &s : shown())
      if (s.text.find(text) != std::string::npos) return true;
    return false;
  }
  fw::test::TempDir dir_{"spool"};
};

TEST_F(SpoolTest, AnExistingFileIsKeptOrReplacedAsAnswered) {
  const std::string path = file("out.txt", "old");
  rwd_overwrite_flags append{0, 1, 0, 0};
  EXPECT_EQ(rwd_check_output_file(path.c_str(), &append), 1);
  EXPECT_TRUE(g_asked.empty());
  EXPECT_EQ(slurp(path), "old");

  g_answer = 7;  // no
  rwd_overwrite_flags none{0, 0, 0, 0};
  EXPECT_EQ(rwd_check_output_file(path.c_str(), &none), 0);
  ASSERT_EQ(g_asked.size(), 1u);
  EXPECT_EQ(g_asked[0], "Overwrite existing file '" + path + "' ?");
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown()[0].prefix, "RW WARNING:");
  EXPECT_NE(shown()[0].text.find("Output canceled."), std::string::npos);
  EXPECT_EQ(rw_error_level(), 0);  // a warning only
  EXPECT_EQ(slurp(path), "old");

  g_answer = 6;  // yes
  EXPECT_EQ(rwd_check_output_file(path.c_str(), &none), 1);
  EXPECT_EQ(none.overwrite, 1);
  EXPECT_FALSE(sm_file_exists(path.c_str()));
}

#ifndef _WIN32
// Answering yes for a device named as the output writes the device; only a
// plain file is removed first (as root the device node itself would go).
TEST_F(SpoolTest, AYesForADeviceKeepsTheDevice) {
  const std::string device = file("null");
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "cannot make a device node here";
  g_answer = 6;
  rwd_overwrite_flags none{0, 0, 0, 0};
  EXPECT_EQ(rwd_check_output_file(device.c_str(), &none), 1);
  ASSERT_EQ(g_asked.size(), 1u);
  struct stat st {};
  ASSERT_EQ(lstat(device.c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}
#endif

TEST_F(SpoolTest, ANewFileIsCreatedEmptyAtTheCheck) {
  const std::string path = file("new.txt");
  EXPECT_EQ(rwd_check_output_file(path.c_str(), nullptr), 1);
  EXPECT_TRUE(sm_file_exists(path.c_str()));
  EXPECT_EQ(slurp(path), "");
  EXPECT_EQ(rwd_check_output_file((dir_ / "no/such/dir/x.txt").c_str(), nullptr), 0);
  EXPECT_TRUE(shown_with("Cannot create file for output."));
}

TEST_F(SpoolTest, ASpoolFileIsCopiedOntoItsTargetAndRemoved) {
  const std::string target = file("device.out");
  char *name = nullptr;
  FILE *f = rwd_spool_open(target.c_str(), &name, 1);
  ASSERT_NE(f, nullptr);
  ASSERT_NE(name, nullptr);
  const std::string data("line\n\x00\xff", 7);
  std::fwrite(data.data(), 1, data.size(), f);
  rt_fclose(f);
  const std::string temporary = name;
  EXPECT_EQ(rwd_spool_finish(target.c_str(), &name), 0);
  EXPECT_EQ(name, nullptr);
  EXPECT_FALSE(sm_file_exists(temporary.c_str()));
  EXPECT_EQ(slurp(target), data);  // copied byte for byte
}

TEST_F(SpoolTest, AnUnwritableTargetRaises41AndTheFileStillGoes) {
  const std::string target = dir_ / "no/such/dir/lp0";
  char *name = nullptr;
  FILE *f = rwd_spool_open(target.c_str(), &name, 0);
  ASSERT_NE(f, nullptr);
  rt_fclose(f);
  const std::string temporary = name;
  EXPECT_EQ(rwd_spool_finish(target.c_str(), &name), 1);
  EXPECT_TRUE(shown_with("Cannot open device SPOOL capability."));
  EXPECT_FALSE(sm_file_exists(temporary.c_str()));
  // A spool file that cannot be read is an error too, not an empty copy.
  shown().clear();
  EXPECT_EQ(rwd_spool(file("target.out").c_str(), (dir_ / "gone.tmp").c_str(), 1), 1);
  EXPECT_TRUE(shown_with("Cannot open device SPOOL capability."));
  shown().clear();
  EXPECT_EQ(rwd_spool_open("", &name, 0), nullptr);
  EXPECT_TRUE(shown_with("No output file, SPOOL device capability, or output PROCEDURE given."));
}

TEST_F(SpoolTest, AFailedSpoolRaisesAFileErrorWithMessage41) {
  // The error state keeps no code: its severity is the level, its context
  // the "File IO error" line of slot 3, its number the message.
  rw_error_reset();
  rw_set_warning_threshold(RW_SEV_WARNING);
  rw_set_error_context(RW_SLOT_FILE, "report.txt");
  const std::string target = dir_ / "no/such/dir/lp0";
  EXPECT_EQ(rwd_spool(target.c_str(), file("data.tmp", "x").c_str(), 1), 1);
  EXPECT_EQ(rw_error_level(), RW_SEV_ERROR);
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown()[0].prefix, "RW ERROR:");
  EXPECT_NE(shown()[0].text.find("File IO error: 'report.txt'"), std::string::npos) << shown()[0].text;
  EXPECT_NE(shown()[0].text.find(rw_message_text(41)), std::string::npos);
  EXPECT_NE(shown()[0].text.find("Cannot open device SPOOL capability."), std::string::npos);
  EXPECT_NE(shown()[0].text.find(target), std::string::npos);  // the extra line names the target
}

#ifndef _WIN32
TEST_F(SpoolTest, SpoolFilesAreNewAndOnlyTheUsersOwn) {
  char *name = nullptr;
  FILE *f = rwd_spool_open("lp0", &name, 0);
  ASSERT_NE(f, nullptr);
  struct stat st {};
  ASSERT_EQ(stat(name, &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u);
  rt_fclose(f);
  sm_file_remove(name);
  rw_free(name);
}

TEST_F(SpoolTest, ASpoolCommandGetsTheFileAsOneArgument) {
  const std::string script = file("spool.sh", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"$1\"\n");
  ASSERT_EQ(std::system(("chmod +x '" + script + "'").c_str()), 0);
  const std::string record = dir_ / "args.txt";
  const std::string odd = file("a file 'with\" quotes.txt", "x");
  // The command's own words group by quotes; the file goes last, whole.
  const std::string command = "'" + script + "' \"" + record + "\"";
  EXPECT_EQ(rwd_spool(command.c_str(), odd.c_str(), 0), 0);
  EXPECT_EQ(slurp(record), "2|" + record + "|" + odd + "|");
  EXPECT_EQ(rwd_spool(file("missing-program").c_str(), odd.c_str(), 0), 1);
  EXPECT_TRUE(shown_with("Cannot open device SPOOL capability."));
}

// What a spool command writes goes to no screen (the viewer draws over it):
// a failed command's words are lines of the message, "%" shown as written;
// a command that succeeds says nothing.
TEST_F(SpoolTest, WhatAFailedSpoolCommandSaidIsInTheMessage) {
  const std::string data = file("data.tmp", "x");
  const struct {
    const char *script;
    int result;
    const char *shown;  // in the message, or null: no message
  } cases[] = {
      {"#!/bin/sh\necho 'no printer: install lp' >&2\necho '100% sure'\nexit 3\n", 1,
       "no printer: install lp%N100%% sure%NMessage: Cannot open device SPOOL capability."},
      {"#!/bin/sh\necho 'request id is lp-1'\nexit 0\n", 0, nullptr},
  };
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.script);
    const std::string script = file("say" + std::to_string(++n) + ".sh", c.script);
    ASSERT_EQ(std::system(("chmod +x '" + script + "'").c_str()), 0);
    shown().clear();
    EXPECT_EQ(rwd_spool(script.c_str(), data.c_str(), 0), c.result);
    if (c.shown) {
      ASSERT_EQ(shown().size(), 1u);
      EXPECT_NE(shown()[0].text.find(script + "%N" + c.shown), std::string::npos) << shown()[0].text;
    } else {
      EXPECT_TRUE(shown().empty());
    }
  }
}
#endif

}  // namespace
}  // namespace fwreport
