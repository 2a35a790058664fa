// Menus of the input loop and the key reader's menu and soft keys: the
// system menu of a window, stacked submenus, menu-mode toggling, rotating
// siblings, and the keys the reader turns into others or drops.
#include <string>
#include <vector>

#include "executive/input_loop.h"
#include "executive/tests/exe_fixture.h"
#include "executive/window_select.h"
#include "foundation/hooks/events.h"
#include "foundation/runtime_options.h"

using namespace fwtest;

namespace {

constexpr int PF2 = 0x6201, PF3 = 0x6301, PF5 = 0x6501, SFT3 = 0x6305;
constexpr int KEY_DBUG_KEY = 297;

// The system menu as the system library holds it: five push buttons
// returning PF2 to PF5 and CLWIN.
scr_record *system_menu() {
  scr_record *s = new_screen(7, 12);
  const struct {
    const char *name;
    int key;
  } items[] = {{"move", PF2}, {"resize", PF3}, {"offset", 0x6401}, {"next", PF5}, {"close", KEY_CLWIN}};
  int row = 1;
  for (auto &i : items) {
    fld_record *f = add_field(s, row++, 1, 10, 1, i.name, WT_PUSH);
    const uint8_t key[2] = {static_cast<uint8_t>(i.key >> 8), static_cast<uint8_t>(i.key & 0xFF)};
    ext_edit_set(&f->ext, 39, key, 2);
  }
  return s;
}

// A menu screen of items; each item may name its submenu window.
scr_record *menu_screen(std::vector<std::pair<const char *, const char *>> items, int cols = 10) {
  scr_record *s = new_screen(static_cast<int>(items.size()) + 2, cols);
  int row = 1;
  for (auto &i : items) {
    fld_record *f = add_field(s, row++, 1, 8, 1, i.first);
    f->elems[0].eflags[1] |= EF1_MENU_ITEM;
    if (i.second) ext_edit_set_str(&f->ext, ED_SUBMENU, i.second);
  }
  return s;
}

// Play-back that notes how many windows are open each time a key is asked for.
std::vector<int> &window_counts() {
  static std::vector<int> v;
  return v;
}
int counting_play() {
  if (playback().empty()) return 0;
  window_counts().push_back(exe_screen_count());
  int k = playback().front();
  playback().pop_front();
  return k;
}

std::vector<std::pair<int, int>> &key_events() {
  static std::vector<std::pair<int, int>> v;
  return v;
}
int note_keys(int cls, int sub, void *, int value) {
  if (cls == EXE_EV_KEY || cls == -3) key_events().emplace_back(cls, cls == -3 ? 0 : sub == 0 ? value : -1);
  return 0;
}

}  // namespace

class InputMenusTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    window_counts().clear();
    key_events().clear();
    library()["sysmenu"] = system_menu;
  }
  void TearDown() override {
    exe_set_event_hook(nullptr);
    ExecTest::TearDown();
  }
  void play_counting(std::vector<int> keys) {
    playback().assign(keys.begin(), keys.end());
    reg_func_entry row{"play", fw::script::reg_fn(&counting_play), REG_IMPL_NATIVE, 0, 0, 0};
    int count = 1;
    sm_install(PLAY_FUNC, &row, &count);
  }
};

TEST_F(InputMenusTest, SystemMenuAnswersBecomeTheNextKeys) {
  define_screen("base");
  define_screen("top");
  ASSERT_EQ(sm_r_window("base", 2, 2), 0);
  const int mdbl = sm_keyoption(KEY_MDBL, KEY_ROUTING, 0);
  sm_keyoption(KEY_MDBL, KEY_ROUTING, mdbl);

  // "move": VWPT starts the window mode, which reads PF2 (move) and then
  // the keyboard until EXIT.
  play({KEY_SYSMN, KEY_NL, KEY_EXIT, KEY_XMIT});
  EXPECT_EQ(sm_input(IN_AUTO), KEY_XMIT);
  EXPECT_STREQ(exe_current_screen()->name, "base");
  EXPECT_EQ(sm_keyoption(KEY_MDBL, KEY_ROUTING, mdbl), mdbl);

  // "next" of a window outside a sibling group is disabled: it gives EXIT,
  // which leaves nothing behind.
  play({KEY_SYSMN, KEY_TAB, KEY_TAB, KEY_TAB, KEY_NL, KEY_XMIT});
  EXPECT_EQ(sm_input(IN_AUTO), KEY_XMIT);
  EXPECT_STREQ(exe_current_screen()->name, "base");

  // In a sibling group "next" gives VWPT, PF5 and XMIT: the window mode
  // goes to the next window and ends there.
  sm_setsibling();
  ASSERT_EQ(sm_r_window("top", 4, 4), 0);
  play({KEY_SYSMN, KEY_TAB, KEY_TAB, KEY_TAB, KEY_NL, KEY_EXIT});
  EXPECT_EQ(sm_input(IN_AUTO), KEY_EXIT);
  EXPECT_STREQ(exe_current_screen()->name, "base");
}

TEST_F(InputMenusTest, SystemMenuItemsThatDoNotApplyAreDisabled) {
  define_screen("fixed");
  ASSERT_EQ(sm_r_window("fixed", 2, 2), 0);
  scr_record *target = exe_current_screen();
  target->sflags |= SF_FIXED_SIZE;
  ASSERT_EQ(sm_r_window("sysmenu", 3, 3), 0);
  scr_record *menu = exe_current_screen();
  inp_sysmenu_items(menu, target);
  for (const char *name : {"offset", "resize", "next"}) {
    fld_record *f = edit_field_by_name(name, menu);
    ASSERT_NE(f, nullptr);
    int len = 0;
    const uint8_t *key = ext_edit_data(&f->ext, 39, &len);
    ASSERT_EQ(len, 3) << name;
    EXPECT_EQ((key[0] << 8) | key[1], KEY_EXIT) << name;
    const uint8_t *mnemonic = ext_edit_data(&f->ext, ED_MNEMONIC, &len);
    ASSERT_NE(mnemonic, nullptr) << name;
    EXPECT_EQ(mnemonic[0], 255) << name;
  }
  int len = 0;
  const uint8_t *key = ext_edit_data(&edit_field_by_name("close", menu)->ext, 39, &len);
  EXPECT_EQ((key[0] << 8) | key[1], KEY_CLWIN);  // close applies
  // Presentation attribute 130 on the window takes the close away.
  ASSERT_EQ(ext_pi_set(&target->ext, 130, 1, nullptr), 0);
  inp_sysmenu_items(menu, target);
  key = ext_edit_data(&edit_field_by_name("close", menu)->ext, 39, &len);
  EXPECT_EQ((key[0] << 8) | key[1], KEY_EXIT);
}

TEST_F(InputMenusTest, ArrowsOpenAndCloseStackedSubmenus) {
  library()["bar"] = [] { return menu_screen({{"file", "(2,31)filemenu"}, {"edit", nullptr}}, 40); };
  library()["filemenu"] = [] { return menu_screen({{"open", "(3,36)recent"}, {"close", nullptr}}); };
  library()["recent"] = [] { return menu_screen({{"one", nullptr}}); };
  ASSERT_EQ(sm_r_window("bar", 0, 0), 0);
  play_counting({KEY_RARR, KEY_LARR, KEY_LARR, KEY_EXIT});
  int top_col = -1;
  EXPECT_EQ(sm_input(IN_MENU), KEY_EXIT);
  // The file menu opened with its item; RARR opened "recent" from it; LARR
  // at depth two closed the top window, at depth one every submenu.
  EXPECT_EQ(window_counts(), (std::vector<int>{2, 3, 2, 1}));
  EXPECT_EQ(exe_screen_count(), 1);
  EXPECT_STREQ(exe_current_screen()->name, "bar");

  // A submenu opened from a submenu moves left of the item that opened it.
  ASSERT_EQ(sm_r_window("bar", 0, 0), 0);
  play({KEY_RARR});
  sm_option(OPT_IN_SUBMENU, 1);  // keep the submenus when the loop returns
  sm_input(IN_MENU);
  sm_option(OPT_IN_SUBMENU, 0);
  scr_record *top = exe_top_screen();
  ASSERT_STREQ(top->name, "recent");
  top_col = top->win_col;
  EXPECT_EQ(top_col, 31 - 10);
  EXPECT_EQ(top->sflags & (SF_MENU | SF_SUBMENU), SF_MENU | SF_SUBMENU);
}

namespace {
// Play-back that notes the top window's name each time a key is asked for.
std::vector<std::string> top_names;
int naming_play() {
  if (playback().empty()) return 0;
  top_names.emplace_back(exe_top_screen() ? exe_top_screen()->name : "");
  int k = playback().front();
  playback().pop_front();
  return k;
}
}  // namespace

// A set submenu flag (as a menu run starts) keeps the current item's
// submenu closed: the arrows move along the items until DARR opens one;
// then RARR takes the drop to the next item. Closing them all puts the flag
// back to OP_SUBMENU.
TEST_F(InputMenusTest, TheSubmenuFlagKeepsSubmenusClosedUntilAnArrowOpensOne) {
  constexpr int kOpSubmenu = 60;
  library()["bar"] = [] {
    return menu_screen({{"file", "(2,31)filemenu"}, {"edit", "(2,41)editmenu"}, {"view", "(2,51)viewmenu"}}, 60);
  };
  for (const char *name : {"filemenu", "editmenu", "viewmenu"})
    library()[name] = [] { return menu_screen({{"one", nullptr}}); };
  reg_func_entry row{"play", fw::script::reg_fn(&naming_play), REG_IMPL_NATIVE, 0, 0, 0};
  int count = 1;
  sm_install(PLAY_FUNC, &row, &count);
  ASSERT_EQ(sm_r_window("bar", 0, 0), 0);
  const struct {
    int op_submenu, flag;  // flag after the submenus closed
  } cases[] = {{0, 0}, {1, 1}};
  for (const auto &c : cases) {
    sm_option(kOpSubmenu, c.op_submenu);
    exe_submenu_state_set(0, 1);
    sm_gofield(1);
    top_names.clear();
    playback().assign({KEY_RARR, KEY_DARR, KEY_RARR, KEY_EXIT});
    EXPECT_EQ(sm_input(IN_MENU), KEY_EXIT);
    EXPECT_EQ(top_names, (std::vector<std::string>{"bar", "bar", "editmenu", "viewmenu"})) << c.op_submenu;
    int open = -1, flag = -1;
    exe_submenu_state_get(&open, &flag);
    EXPECT_EQ(open, 0);
    EXPECT_EQ(flag, c.flag) << c.op_submenu;
    EXPECT_STREQ(exe_top_screen()->name, "bar");
  }
  sm_option(kOpSubmenu, 0);
  // With the flag clear the current item's submenu opens at once.
  exe_submenu_state_set(0, 0);
  sm_gofield(1);
  top_names.clear();
  playback().assign({KEY_EXIT});
  EXPECT_EQ(sm_input(IN_MENU), KEY_EXIT);
  EXPECT_EQ(top_names, (std::vector<std::string>{"filemenu"}));
}

TEST_F(InputMenusTest, MenuToggleMovesToAnItemOrTogglesBack) {
  library()["mixed"] = [] {
    scr_record *s = new_screen();
    add_field(s, 1, 1, 5, 1, "d");
    fld_record *m = add_field(s, 2, 1, 5, 1, "m");
    m->elems[0].eflags[1] |= EF1_MENU_ITEM;
    return s;
  };
  define_screen("plain");
  ASSERT_EQ(sm_r_window("mixed", 0, 0), 0);
  sm_option(OPT_AUTO_TOGGLE, 0);  // menu mode follows the items by default
  play({KEY_MTGL, KEY_EXIT});
  EXPECT_EQ(sm_input(IN_DATA), KEY_EXIT);
  scr_record *s = exe_current_screen();
  EXPECT_TRUE(s->sflags & SF_MENU);
  EXPECT_EQ(s->cur_elem->number, 2);

  ASSERT_EQ(sm_r_window("plain", 0, 0), 0);
  play({KEY_MTGL, KEY_EXIT});
  EXPECT_EQ(sm_input(IN_DATA), KEY_EXIT);
  EXPECT_FALSE(exe_current_screen()->sflags & SF_MENU);  // no field takes a menu cursor
  sm_option(OPT_AUTO_TOGGLE, 1);
}

TEST_F(InputMenusTest, CycleRotatesTheTopSiblingGroup) {
  define_screen("A");
  define_screen("B");
  define_screen("C");
  ASSERT_EQ(sm_r_window("A", 0, 0), 0);
  ASSERT_EQ(sm_r_window("B", 2, 2), 0);
  sm_setsibling();
  ASSERT_EQ(sm_r_window("C", 4, 4), 0);
  play({KEY_CYCL, KEY_EXIT});
  EXPECT_EQ(sm_input(IN_AUTO), KEY_EXIT);
  EXPECT_STREQ(exe_current_screen()->name, "B");
  EXPECT_STREQ(exe_current_screen()->next->name, "C");
}

TEST_F(InputMenusTest, KeyReaderTurnsSoftKeysAndDropsMenuKeys) {
  exe_set_event_hook(&note_keys);
  play({SFT3, KEY_MNBR, KEY_DBUG_KEY, 'a'});
  EXPECT_EQ(sm_getkey(), PF3);
  EXPECT_EQ(sm_getkey(), 'a');  // no menu system takes MNBR; DBUG acts at once
  EXPECT_EQ(key_events(), (std::vector<std::pair<int, int>>{
                              {EXE_EV_KEY, PF3}, {EXE_EV_KEY, -1}, {EXE_EV_KEY, KEY_DBUG_KEY}, {-3, 0},
                              {EXE_EV_KEY, 'a'}, {EXE_EV_KEY, -1}}));
  // A click continued after entry processing stands only while the mouse is
  // still on the current field; with no mouse it is dropped.
  sm_ungetkey('b');
  sm_ungetkey(KEY_MOUS_CONTINUE);
  EXPECT_EQ(sm_getkey(), 'b');
}
