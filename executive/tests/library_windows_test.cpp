// Screens opened straight from a library member.
#include <gtest/gtest.h>

#include <string>

#include "fw_test_paths.h"
#include "executive/executive.h"
#include "executive/screen_open.h"
#include "executive/window_stack.h"
#include "foundation/library.h"
#include "foundation/library/library.h"
#include "screen/objects.h"

namespace {

// Each test gets the demo library open with no window on top of it. Both library formats are
// registered before the open, and a failed open ends the test before its body runs.
class LibraryWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    lib6_register();
    lib8_register();
    lib_ = sm_l_open((std::string(FW_SHARE_DIR) + "/demo.lib").c_str());
    ASSERT_GT(lib_, 0);
  }
  // A test may end with windows still open, also after a failed assertion, so they are closed
  // until no screen is current.
  void TearDown() override {
    while (exe_current_screen()) sm_close_window();
    sm_l_close_all();
  }
  int lib_ = 0;
};

TEST_F(LibraryWindows, MemberOpensAsAWindowAtItsPosition) {
  ASSERT_EQ(sm_l_window(lib_, "detail", 2, 3), 0);
  scr_record *s = exe_current_screen();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->rows, 7);
  EXPECT_EQ(s->cols, 40);
  // The position is copied out because the screen record must not be used once its window is
  // closed.
  const int row = s->win_row, col = s->win_col;
  sm_close_window();
  // The library's screen is the one the file search finds, placed alike.
  ASSERT_EQ(sm_r_window("detail", 2, 3), 0);
  s = exe_current_screen();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->rows, 7);
  EXPECT_EQ(s->win_row, row);
  EXPECT_EQ(s->win_col, col);
}

TEST_F(LibraryWindows, AtTheCursorFollowsTheCurrentScreen) {
  ASSERT_EQ(sm_l_window(lib_, "detail", 2, 3), 0);
  int row = 0, col = 0;
  // The cursor is read before the second open, which makes the new window the current screen.
  exe_cursor_rowcol(&row, &col);
  ASSERT_EQ(sm_l_at_cur(lib_, "detail"), 0);
  scr_record *s = exe_current_screen();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->win_row, row);
  EXPECT_EQ(s->win_col, col);
}

TEST_F(LibraryWindows, UnknownLibraryOrMember) {
  EXPECT_EQ(sm_l_window(lib_, "no_such_screen", 0, 0), -2);
  EXPECT_EQ(sm_l_window(lib_ + 50, "detail", 0, 0), -2);
  EXPECT_EQ(sm_l_window(lib_, nullptr, 0, 0), -2);
  // None of the failed opens may leave a window behind.
  EXPECT_EQ(exe_current_screen(), nullptr);
}

}  // namespace
