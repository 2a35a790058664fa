// Help and item-selection screens opened from the sample's main screen with
// help screens of the test library.
#include <algorithm>
#include <string>
#include <vector>

#include "fw_test_paths.h"
#include "display/help_screens.h"
#include "display/grid_descriptor.h"
#include "executive/executive_state.h"
#include "executive/input_loop.h"
#include "executive/tests/exe_fixture.h"
#include "foundation/hooks/presentation.h"
#include "foundation/library.h"
#include "foundation/library/library.h"
#include "screen/edits.h"

using namespace fwtest;

namespace {

class Help : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    fw::display::help_reset();
    lib6_register();
    lib8_register();
    ASSERT_GT(sm_l_open((std::string(FW_SHARE_DIR) + "/zuvrun5.lib").c_str()), 0);
    ASSERT_GT(sm_l_open((std::string(FW_SHARE_DIR) + "/demo.lib").c_str()), 0);
    ASSERT_GT(sm_l_open(FW_DISPLAY_SCREENS), 0);
    ASSERT_EQ(sm_jform("main"), 0);
    ASSERT_EQ(sm_n_gofield("customer"), 0);
  }
  void TearDown() override {
    while (exe_current_screen()) exe_close_top(1);
    sm_l_close_all();
    fw::display::help_reset();
    ExecTest::TearDown();
  }
  void name_edit(int type, const char *screen) {
    fld_record *f = edit_field_by_name("customer", exe_current_screen());
    ASSERT_NE(f, nullptr);
    std::string data = std::string("\0\0", 2) + screen;
    ext_edit_set(&f->ext, type, data.data(), static_cast<int>(data.size()));
  }
  std::string customer() {
    std::string t = sm_n_fptr("customer");
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  }
  std::string top() {
    scr_record *s = exe_current_screen();
    std::string n = s && s->name ? s->name : "";
    size_t cut = n.find_last_of("/\\");
    return cut == std::string::npos ? n : n.substr(cut + 1);
  }
};

TEST_F(Help, HelpAndItemSelectionEachOpenTheirScreen) {
  name_edit(ED_HELPSCR, "hlpentry");
  name_edit(ED_ITEMSCR, "hlpitems");
  // HELP: entry help on a copy of the value; XMIT writes the edit back.
  std::vector<int> keys = {KEY_FERA};
  for (char c : std::string("Grace")) keys.push_back(c);
  keys.push_back(KEY_XMIT);
  play(keys);
  EXPECT_EQ(help_dispatch_key(KEY_HELP), 1);
  EXPECT_EQ(customer(), "Grace");
  EXPECT_EQ(top(), "main");
  EXPECT_EQ(help_level(), 0);
  // ITSEL: the item list; the chosen item goes back to the field.
  play({KEY_DARR, KEY_XMIT});
  EXPECT_EQ(help_dispatch_key(KEY_ITSEL), 1);
  EXPECT_EQ(customer(), "Rome");
  EXPECT_EQ(top(), "main");
}

TEST_F(Help, HardHelpIgnoresTheSoftEditsAndExitLeavesTheValue) {
  name_edit(ED_HELPSCR, "hlpentry");
  name_edit(ED_ITEMSCR, "hlpitems");
  play({KEY_EXIT});
  EXPECT_EQ(help_dispatch_key(KEY_HARD_HELP), 0);
  EXPECT_EQ(top(), "main");
  EXPECT_EQ(customer(), "Ada Lovelace");
  // Nothing was opened: the EXIT is still waiting.
  EXPECT_EQ(sm_getkey(), KEY_EXIT);
  name_edit(ED_HARDHLP, "hlpentry");
  play({'X', KEY_EXIT});
  EXPECT_EQ(help_dispatch_key(KEY_HARD_HELP), 0);
  EXPECT_EQ(customer(), "Ada Lovelace");
}

TEST_F(Help, ASixthLevelIsRefused) {
  name_edit(ED_HELPSCR, "hlpdeep");
  // Each level's plain help takes FHLP as a nested request. Five levels
  // open; the sixth and seventh requests are refused, so five of the six
  // closing keys are used.
  std::vector<int> keys(7, KEY_FHLP);
  for (int i = 0; i < 6; ++i) keys.push_back('q');
  play(keys);
  EXPECT_EQ(help_dispatch_key(KEY_HELP), 0);
  EXPECT_EQ(help_level(), 0);
  EXPECT_EQ(top(), "main");
  std::string left;
  for (int k = sm_getkey(), i = 0; k && i < 20; k = sm_getkey(), ++i)
    if (k < 256) left += static_cast<char>(k);
  EXPECT_EQ(left, "q");
}

std::vector<std::string> &tops() {
  static std::vector<std::string> v;
  return v;
}
// Hands out the next key and notes the screen on top while it is read.
int key_noting_top() {
  const scr_record *s = exe_current_screen();
  std::string n = s && s->name ? s->name : "";
  size_t cut = n.find_last_of("/\\");
  tops().push_back(cut == std::string::npos ? n : n.substr(cut + 1));
  return play_next();
}

// A window with a grid of one column, a plain field and another plain field
// named by the mouse; `edit` on the grid box names its help screen.
TEST_F(Help, AGridMemberTakesItsGridsHelpAndCshlpTheElementUnderTheMouse) {
  scr_record *s = new_screen(10, 40);
  obj_box *grid = scr_box_new(s, 1, 1, 6, 20, 7);
  grid->bflags = (grid->bflags & ~BF_KIND_BITS) | BF_GRID;
  fld_record *column = add_field(s, 2, 2, 8, 3, "column", WT_TEXT);
  ASSERT_EQ(grid_add_member(grid, column, 0), 0);
  fld_record *plain = add_field(s, 8, 2, 8, 1, "plain");
  fld_record *pointed = add_field(s, 8, 20, 8, 1, "pointed");
  scr_rebuild(s);
  const std::string name = std::string("\0\0", 2) + "hlptext";
  ext_edit_set(&grid->ext, ED_HELPSCR, name.data(), static_cast<int>(name.size()));
  ext_edit_set(&pointed->ext, ED_HELPSCR, name.data(), static_cast<int>(name.size()));
  ASSERT_EQ(exe_window_push(s, s, 0, 0, 1), 0);
  reg_func_entry row{"play", fw::script::reg_fn(&key_noting_top), REG_IMPL_NATIVE, 0, 0, 0};
  int count = 1;
  struct Case {
    const char *what;
    fld_record *cursor;
    int key;
    bool opens;
  } cases[] = {
      {"HELP on the grid's column", column, KEY_HELP, true},
      {"HELP on a field without help", plain, KEY_HELP, false},
      {"CSHLP with the mouse on a field with help", plain, KEY_CSHLP, true},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(sm_gofield(c.cursor->elems[0].number), 0) << c.what;
    fw::exe::state().mouse.element = &pointed->elems[0];
    playback().assign({'q'});
    sm_install(PLAY_FUNC, &row, &count);
    tops().clear();
    help_dispatch_key(c.key);
    const bool opened = !tops().empty() && tops()[0] == "hlptext";
    EXPECT_EQ(opened, c.opens) << c.what;
    EXPECT_EQ(exe_current_screen(), s) << c.what;
    playback().clear();
  }
  fw::exe::state().mouse.element = nullptr;
}

// A menu item the presentation layer marked for help: its help screen
// opens; without one nothing opens and the mark is cleared.
TEST_F(Help, AMenuItemMarkedForHelpShowsItsScreen) {
  name_edit(ED_HELPSCR, "hlpentry");  // not used while an item is marked
  reg_func_entry row{"play", fw::script::reg_fn(&key_noting_top), REG_IMPL_NATIVE, 0, 0, 0};
  int count = 1;
  for (const char *screen : {"hlptext", static_cast<const char *>(nullptr)}) {
    pi_help_item = {1, screen, nullptr};
    playback().assign({'q'});
    sm_install(PLAY_FUNC, &row, &count);
    tops().clear();
    EXPECT_EQ(help_dispatch_key(KEY_HELP), 0);
    const bool opened = !tops().empty() && tops()[0] == "hlptext";
    EXPECT_EQ(opened, screen != nullptr);
    EXPECT_EQ(std::count(tops().begin(), tops().end(), "hlpentry"), 0);  // not the field's help
    EXPECT_EQ(pi_help_item.marked, screen ? 1 : 0);
    EXPECT_EQ(top(), "main");
    playback().clear();
  }
  pi_help_item = {0, nullptr, nullptr};
}

TEST(Transfer, TransferListsParse) {
  struct Case {
    const char *list;
    int result;
  } cases[] = {
      {"a b c d", 0},
      {"a,b c,d", 0},
      {"f(1,2) g", 0},
      {"f(1 g", -2},
      {"a)", -2},
      {"", 0},
  };
  for (const Case &c : cases) EXPECT_EQ(sm_transfer(c.list), c.result) << c.list;
  EXPECT_EQ(sm_transfer((std::string("a ") + std::string(64, 't')).c_str()), -2);
  EXPECT_EQ(sm_transfer((std::string("a ") + std::string(63, 't')).c_str()), 0);
  fw::display::help_reset();
}

}  // namespace
