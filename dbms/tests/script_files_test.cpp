// The script file helpers: ten slots, their limits, lines in and out.
#include <gtest/gtest.h>

#include <string>

#include "dbms/manager.h"
#include "foundation/os/os.h"

namespace fw::dbms {
// Declared by hand, so it must be kept in step with the definition.
void script_files_reset();
}

namespace {

class ScriptFiles : public ::testing::Test {
 protected:
  void SetUp() override { path_ = sm_tmpnam(); }
  void TearDown() override {
    // Slots a test left open are released before the file is removed, and the next test starts
    // with all ten free.
    fw::dbms::script_files_reset();
    std::remove(path_.c_str());
  }
  std::string path_;
};

TEST_F(ScriptFiles, LinesGoOutAndComeBack) {
  const int w = dm_vorl_fopen(path_.c_str(), "w");
  ASSERT_EQ(w, 0);
  EXPECT_EQ(dm_vorl_fputs(w, "first"), 0);
  EXPECT_EQ(dm_vorl_fputs(w, ""), 0);
  EXPECT_EQ(dm_vorl_fclose(w), 0);
  const int r = dm_vorl_fopen(path_.c_str(), "r");
  ASSERT_EQ(r, 0);
  // Writing adds the newline and reading keeps it. An empty line therefore comes back as "\n", and
  // "" can only mean the end of the file.
  EXPECT_STREQ(dm_vorl_fgetline(r), "first\n");
  EXPECT_STREQ(dm_vorl_fgetline(r), "\n");
  EXPECT_STREQ(dm_vorl_fgetline(r), "");
  EXPECT_EQ(dm_vorl_fclose(r), 0);
}

TEST_F(ScriptFiles, SlotLimitsAndBadArguments) {
  for (int i = 0; i < 10; ++i) ASSERT_EQ(dm_vorl_fopen(path_.c_str(), "a"), i);
  EXPECT_EQ(dm_vorl_fopen(path_.c_str(), "a"), -2);
  struct Case {
    int slot, close, puts;
  } cases[] = {{10, -1, -1}, {-1, -1, -1}, {3, 0, -2}};
  // Closing comes first in each round, so slot 3 closes with 0 and then refuses the write with -2,
  // while a number outside 0 to 9 gives -1.
  for (const Case &c : cases) {
    EXPECT_EQ(dm_vorl_fclose(c.slot), c.close) << c.slot;
    EXPECT_EQ(dm_vorl_fputs(c.slot, "x"), c.puts) << c.slot;
    EXPECT_STREQ(dm_vorl_fgetline(c.slot), "");
  }
  EXPECT_EQ(dm_vorl_fopen(path_.c_str(), "a"), 3);  // the freed slot is reused
  EXPECT_EQ(dm_vorl_fopen("", "r"), -2);
  // With ten slots taken an open gives -2, so they are freed to let the file and mode errors show
  // as -1.
  fw::dbms::script_files_reset();
  EXPECT_EQ(dm_vorl_fopen((path_ + ".missing").c_str(), "r"), -1);
  EXPECT_EQ(dm_vorl_fopen(path_.c_str(), "bogus"), -1);
}

}  // namespace
