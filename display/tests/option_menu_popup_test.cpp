// The option menu's character-mode drop-down: its size, and the selection
// run on the system library's popup screen.
#include <gtest/gtest.h>

#include <string>

#include "fw_test_paths.h"
#include "display/option_menus.h"
#include "display/tests/display_fixture.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/keys.h"
#include "executive/screen_open.h"
#include "executive/window_stack.h"
#include "foundation/library.h"
#include "foundation/library/library.h"
#include "screen/edits.h"

namespace {

using fwdisp::DisplayTest;
using fwdisp::rec;

class OptionMenuPopupTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    lib6_register();
    lib8_register();
    ASSERT_GT(sm_l_open_syslib((std::string(FW_SHARE_DIR) + "/zuvrun5.lib").c_str()), 0);
    s_ = push_screen(0, 0, 24, 80);
    // The hand-made screen must not share its serial with the first window read.
    s_->serial = -1;
  }
  void TearDown() override {
    while (exe_current_screen() && exe_current_screen() != s_) sm_close_window();
    sm_l_close_all();
    DisplayTest::TearDown();
  }
  // An option menu of `items` stored texts "it1".."itN" shown `rows` at once.
  fld_record *menu(int rows, int items, int length = 6) {
    fld_record *f = add_field(s_, 3, 3, length, "", WT_OPTION);
    const uint8_t src[2] = {OPTMNU_SRC_STORED, static_cast<uint8_t>(rows)};
    EXPECT_EQ(ext_edit_set(&f->ext, 87, src, 2), 0);
    for (int i = 1; i <= items; ++i) {
      std::string t = "it" + std::to_string(i);
      EXPECT_EQ(ext_edit_set_keyed(&f->ext, 26, i, t.c_str(), 0), 0);
    }
    s_->cur_elem = &f->elems[0];
    return f;
  }
  static bool popup_open() {
    scr_record *top = exe_current_screen();
    return top && top->name && std::string(top->name) == "kmoptmnu";
  }
  scr_record *s_ = nullptr;
};

TEST_F(OptionMenuPopupTest, TheDropDownIsSizedToTheListAndTheDisplay) {
  struct Case {
    int rows, items, row, display_rows, col, display_cols, want_rows, want_width;
  } cases[] = {
      {0, 3, 4, 24, 2, 80, 3, 6},     // as many as the items; the field's length
      {5, 12, 4, 24, 2, 80, 5, 6},    // the rows setting
      {8, 3, 4, 24, 2, 80, 3, 6},     // fewer items than rows
      {0, 30, 2, 24, 2, 80, 20, 6},   // what fits below
      {0, 30, 20, 24, 2, 80, 5, 6},   // never below five rows
      {0, 30, 2, 6, 2, 80, 4, 6},     // a tiny display: all but two rows
      {0, 3, 4, 24, 76, 80, 3, 2},    // cut at the display's right edge
  };
  for (const Case &c : cases) {
    fld_record *f = menu(c.rows, c.items);
    menu_optmnu_items *l = menu_optmnu_build_items(f, 0);
    ASSERT_NE(l, nullptr);
    int rows = 0, width = 0;
    menu_optmnu_popup_size(&f->elems[0], l, c.row, c.col, c.display_rows, c.display_cols, &rows, &width);
    EXPECT_EQ(rows, c.want_rows) << c.rows << "/" << c.items << " at row " << c.row;
    EXPECT_EQ(width, c.want_width) << c.rows << "/" << c.items << " at col " << c.col;
  }
}

TEST_F(OptionMenuPopupTest, AcceptingAnItemWritesItAndMovesOn) {
  fld_record *f = menu(0, 4);
  rec().keys = {KEY_DARR, KEY_DARR, KEY_NL};
  int key = KEY_OPTDN;
  EXPECT_EQ(menu_optmnu_key(&key), 0) << "the input loop goes on with the key";
  EXPECT_EQ(key, KEY_TAB);
  EXPECT_EQ(std::string(f->elems[0].text, 3), "it3");
  EXPECT_FALSE(popup_open()) << "the drop-down closed";
  EXPECT_EQ(menu_optmnu_popup_state()->owner, nullptr);
}

TEST_F(OptionMenuPopupTest, LeavingTheDropDownKeepsTheValueAndTheKeys) {
  fld_record *f = menu(0, 4);
  ASSERT_EQ(sm_putfield(f->elems[0].number, "it2"), 0);
  const int tab = sm_keyoption(KEY_TAB, KEY_ROUTING, 0);
  sm_keyoption(KEY_TAB, KEY_ROUTING, tab);
  rec().keys = {KEY_EXIT};
  int key = KEY_OPTDN;
  EXPECT_EQ(menu_optmnu_key(&key), 1) << "EXIT only closes the drop-down";
  EXPECT_EQ(std::string(f->elems[0].text, 3), "it2");
  EXPECT_FALSE(popup_open());
  EXPECT_EQ(sm_keyoption(KEY_TAB, KEY_ROUTING, tab), tab) << "TAB's routing is given back";
}

}  // namespace
