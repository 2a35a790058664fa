// Help and item-selection screens opened from the sample's main screen with
// help screens of the test library.
#include <string>
#include <vector>

#include "fw_test_paths.h"
#include "display/help_screens.h"
#include "executive/input_loop.h"
#include "executive/tests/exe_fixture.h"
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
