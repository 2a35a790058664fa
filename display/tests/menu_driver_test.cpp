// The character-mode menu driver: menu images, the bar and its keys.
#include <string>
#include <vector>

#include "display/menu_images.h"
#include "display/menu_internal.h"
#include "display/tests/display_fixture.h"
#include "executive/executive.h"
#include "executive/keys.h"
#include "executive/screen_open.h"
#include "screen/resident_forms.h"

namespace fwdisp {
namespace {

namespace img = fw::menus::images;

uint16_t be16(const std::vector<uint8_t> &b, size_t at) { return static_cast<uint16_t>((b[at] << 8) | b[at + 1]); }

// The texts of an image's field-contents record, in field order.
std::vector<std::string> contents(const std::vector<uint8_t> &b) {
  std::vector<std::string> out;
  for (size_t at = 10; at + 6 <= b.size() && b[at] != 0xFF; at += be16(b, at + 2)) {
    if (b[at] != 0x16) continue;
    size_t p = at + 6;
    for (int k = 0; k < be16(b, at + 4); ++k) {
      out.emplace_back(reinterpret_cast<const char *>(&b[p + 6]));
      p += be16(b, p);
    }
  }
  return out;
}

// The start columns of an image's fields.
std::vector<int> columns(const std::vector<uint8_t> &b) {
  std::vector<int> out;
  for (size_t at = 10; at + 6 <= b.size() && b[at] != 0xFF; at += be16(b, at + 2)) {
    if (b[at] != 0x0B) continue;
    size_t p = at + 6;
    for (int k = 0; k < be16(b, at + 4); ++k) {
      out.push_back(b[p + 6]);
      p += be16(b, p);
    }
  }
  return out;
}

class MenuDriverTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    fw::display::menu_reset();
    menu_manager_slot = menu_manager;
    key_tables_init();
  }
  void TearDown() override {
    while (exe_current_screen()) sm_close_window();
    fw::screen::resident_reset();
    fw::display::menu_reset();
    DisplayTest::TearDown();
  }
  static menu_record *menu(const char *name) { return fw::menus::find_menu_in(fw::menus::state().app_scripts, name, false); }
  // Items of application-scope menu `m` of script "s": {name, type, label}.
  static void items(const char *m, std::vector<std::vector<const char *>> rows) {
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", m), 0);
    for (auto &r : rows) {
      ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "s", m, -1, std::atoi(r[1]), r[0]), 0);
      if (r.size() > 2) { ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", m, r[0], MNI_LABEL, 0, r[2]), 0); }
    }
  }
};

TEST_F(MenuDriverTest, AListImageOpensAsAMenuWindow) {
  ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", "m"), 0);
  ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "s", "m", -1, MI_ACTION_BTTN, "a"), 0);
  ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "m", "a", MNI_LABEL, 0, "Alpha"), 0);
  std::vector<uint8_t> image = img::build(fw::menus::find_menu_in(fw::menus::state().app_scripts, "m", false),
                                          img::LIST, nullptr, img::current_settings());
  ASSERT_FALSE(image.empty());
  ASSERT_EQ(ffile_memforms_add("m", image.data(), static_cast<int>(image.size())), 0);
  EXPECT_EQ(sm_r_window("m", 2, 2), 0);
}

TEST_F(MenuDriverTest, TheBytesOfAListImage) {
  items("m", {{"a", "3", "Go"}});
  ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "m", "a", MNI_CONTROL, 0, "^x"), 0);
  ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "m", "a", MNI_MNEMONIC, 0, nullptr), 0);
  img::Settings set;
  const std::vector<uint8_t> want = {
      'Q', 'V', 0x00, 0x0A, 0x00, 0x00, 0x07, 0x54, 0x00, 0x00,                                 // file header
      0x01, 0x00, 0x00, 0x10, 0x00, 0x00, 3, 9, 0x07, 0x00, 0x81, 0x07, 0x00, 3, 9, 0x01,       // screen
      0x0A, 0x00, 0x00, 0x10, 0x00, 0x05, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x04,  // counts
      0x0B, 0x00, 0x00, 0x19, 0x00, 0x01,                                                       // fields
      0x00, 0x13, 0x01, 0x00, 0x00, 1, 2, 0x07, 0x00, 5, 0x00, 0x01, 0x07, 0x00, 0x01, 3, 56, 0, 0,
      0x16, 0x00, 0x00, 0x0F, 0x00, 0x01, 0x00, 0x09, 0x00, 0x01, 0x00, 0x01, 'G', 'o', 0,       // contents
      0x1A, 0x00, 0x00, 0x0F, 0x00, 0x01, 0x00, 0x09, 0x00, 0x01, 0x00, 0x01, '^', 'x', 0,       // controls
      0xFF, 0x00, 0x00, 0x06, 0x00, 0x00};                                                      // end
  EXPECT_EQ(img::build(menu("m"), img::LIST, nullptr, set), want);
}

TEST_F(MenuDriverTest, ItemsShownInAList) {
  items("seps", {{"s1", "1"}, {"a", "3", "A"}, {"s2", "1"}, {"s3", "1"}, {"b", "3", "B"}, {"s4", "1"}});
  items("only", {{"x", "1"}});
  items("outer", {{"empty", "2", "Empty"}, {"missing", "2", "Missing"}, {"t", "4", "Tick"}});
  ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "outer", "empty", MNI_SUBMENU, 0, "only"), 0);
  ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "outer", "missing", MNI_SUBMENU, 0, "nosuch"), 0);
  ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "outer", "t", MNI_INDICATOR, 1, nullptr), 0);
  img::Settings set;
  struct Case {
    const char *menu;
    std::vector<std::string> texts;
  } cases[] = {
      // Leading, doubled and trailing separators are dropped.
      {"seps", {"A", "-----", "B"}},
      // A submenu of separators alone is not shown; a toggle gives every
      // item the indicator columns, "X" for a set one.
      {"outer", {"  Missing  -->", "X Tick"}},
  };
  for (const Case &c : cases) EXPECT_EQ(contents(img::build(menu(c.menu), img::LIST, nullptr, set)), c.texts) << c.menu;
  // The null menu: one inactive blank item.
  EXPECT_EQ(contents(img::build(img::null_menu(), img::LIST, nullptr, set)), std::vector<std::string>{"     "});
  EXPECT_STREQ(img::null_menu()->items->status_text, "Desired submenu is not available or empty");
}

TEST_F(MenuDriverTest, ABarTooWideForTheScreenIsSplit) {
  items("bar", {{"a", "3", "Alpha"}, {"h", "3", "Help"}, {"b", "3", "Beta"}, {"g", "3", "Gamma"}});
  ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "bar", "h", MNI_IS_HELP, 1, nullptr), 0);
  img::Settings set;
  set.screen_width = 20;
  std::vector<uint8_t> more;
  const std::vector<uint8_t> bar = img::build_bar(menu("bar"), nullptr, set, &more);
  const std::string more_label = img::more_item()->label;
  EXPECT_EQ(contents(bar), (std::vector<std::string>{"==", more_label, "Help"}));
  EXPECT_EQ(columns(bar), (std::vector<int>{0, 4, 16}));  // the help item at the right edge
  EXPECT_EQ(contents(more), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
  // The help item moved to the end of the menu for good; the menu's own
  // items are linked as before.
  std::string order;
  for (menu_entry *i = menu("bar")->items; i; i = i->next) order += std::string(i->name) + " ";
  EXPECT_EQ(order, "a b g h ");
}

TEST_F(MenuDriverTest, AltOpensTheBarOnlyForAnActiveMnemonic) {
  items("bar", {{"f", "3", "File"}, {"e", "3", "Edit"}});
  for (const char *i : {"f", "e"}) ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "bar", i, MNI_MNEMONIC, 0, nullptr), 0);
  ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "bar", "e", MNI_ACTIVE, 0, nullptr), 0);
  ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), 0);
  const int alt_e = ('E' << 8) + 3, alt_f = ('F' << 8) + 3;
  EXPECT_EQ(*static_cast<int *>(menu_display_driver(MDOP_MNEMONIC, alt_e, nullptr)), alt_e);
  EXPECT_EQ(*static_cast<int *>(menu_display_driver(MDOP_MNEMONIC, alt_f, nullptr)), KEY_MNBR_CODE);
  int pushed[4] = {};
  ASSERT_EQ(key_unget_take(pushed, 4), 1);
  EXPECT_EQ(pushed[0], 'f');
}

TEST_F(MenuDriverTest, AnAcceleratorRunsItsItemsControlString) {
  items("bar", {{"sub", "2", "Sub"}});
  items("inner", {{"go", "3", "Go"}});
  ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "bar", "sub", MNI_SUBMENU, 0, "inner"), 0);
  ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "inner", "go", MNI_ACCEL, 0x6201, nullptr), 0);
  ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "inner", "go", MNI_CONTROL, 0, "^go"), 0);
  ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), 0);
  static std::string queued;
  queued.clear();
  exe_set_open_hook([](int op, void *arg) {
    if (op == EXE_OP_JCTL && arg) queued = static_cast<const char *>(arg);
    return 0;
  }, EXE_HOOK_EXECUTIVE);
  EXPECT_EQ(menu_key_hook(0x6201), KEY_JCTL);
  EXPECT_EQ(queued, "^go");
  // An inactive item's accelerator does nothing.
  ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "inner", "go", MNI_ACTIVE, 0, nullptr), 0);
  EXPECT_EQ(menu_key_hook(0x6201), 0x6201);
  exe_set_open_hook(nullptr, EXE_HOOK_EXECUTIVE);
}

TEST_F(MenuDriverTest, TheBarIsBuiltOnTheTopRowAndKeptAside) {
  menu_display_slot = menu_display_driver;
  items("bar", {{"a", "3", "Alpha"}, {"b", "3", "Beta"}});
  ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), 0);
  menu_display_flush();
  scr_record *bar = menu_bar_window();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->win_row, 0);
  EXPECT_EQ(exe_current_screen(), nullptr);  // kept aside from the window stack
  // The bar's items: the system item, then the menu's own.
  std::vector<std::string> texts;
  for (uint32_t k = 0; k < bar->n_elems; ++k) texts.emplace_back(bar->elem_table[k]->text);
  EXPECT_EQ(texts, (std::vector<std::string>{"==", "Alpha", "Beta"}));
  EXPECT_NE(bar->sflags & SF_MENU, 0u);
  // Run: the key that ends the bar is its result; it goes aside again.
  struct Case {
    int key, result;
  } cases[] = {
      {KEY_MNBR_CODE, 0},      // EXIT comes as MNBR: the bar ends with no key
      {305, 258},              // a double click on the system item's cells: CLAPP
      {KEY_CLWIN, KEY_CLWIN},  // a key the menu routes to RETURN ends it with that key
  };
  for (const Case &c : cases) {
    rec().keys = {c.key};
    EXPECT_EQ(*static_cast<int *>(menu_display_driver(MDOP_RUN_BAR, 0, nullptr)), c.result) << c.key;
    EXPECT_EQ(menu_bar_window(), bar);
    EXPECT_EQ(menu_driver_mode(), -1);
    EXPECT_EQ(exe_current_screen(), nullptr);
  }
}

TEST_F(MenuDriverTest, AMenuRunClearsTheFormsEnteredValuesAndPutsThemBack) {
  menu_display_slot = menu_display_driver;
  items("bar", {{"a", "3", "Alpha"}});
  ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), 0);
  menu_display_flush();
  ASSERT_NE(menu_bar_window(), nullptr);
  scr_record *form = push_screen(2, 0, 5, 40);
  exe_window_relink(form);  // on the window stack proper, so the bar goes above it
  add_field(form, 1, 1, 5, "x");
  form->cur_elem_no = 1;
  form->cur_occ = 1;
  exe_submenu_state_set(2, 0);
  menu_display_driver(MDOP_BACK, 0, nullptr);  // as after an installed function: the bar runs again
  ASSERT_EQ(menu_driver_mode(), 0);
  int count = -1, flag = -1;
  exe_submenu_state_get(&count, &flag);
  EXPECT_EQ(flag, 1);  // the bar drops no menu by itself
  EXPECT_EQ(form->cur_elem_no, 0);
  EXPECT_EQ(form->cur_occ, 0);
  exe_submenu_state_set(1, 1);                  // one pull-down open
  menu_display_driver(MDOP_ASIDE, 0, nullptr);  // an installed function runs
  EXPECT_EQ(menu_driver_mode(), -1);
  EXPECT_EQ(exe_current_screen(), form);
  EXPECT_EQ(form->cur_elem_no, 1);
  EXPECT_EQ(form->cur_occ, 1);
  exe_submenu_state_get(&count, &flag);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(flag, 0);
  menu_display_driver(MDOP_BACK, 0, nullptr);  // the pull-down count saved by the aside comes back
  exe_submenu_state_get(&count, nullptr);
  EXPECT_EQ(count, 1);
  menu_display_driver(MDOP_ASIDE, 0, nullptr);
  while (exe_window_pop()) {
  }
}

TEST_F(MenuDriverTest, ADialogsOwnBarIsTold) {
  items("bar", {{"go", "3", "Go"}});
  ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), 0);
  scr_record *dialog = push_screen(2, 0, 5, 40);
  EXPECT_EQ(menu_bar_is_screens(dialog), 0);  // the application's bar is shown
  ASSERT_EQ(sm_menu_install(MNS_SCREEN, MNL_APPLIC, "s", "bar"), 0);
  EXPECT_EQ(menu_bar_is_screens(dialog), 1);
  scr_record *other = push_screen(3, 0, 5, 40);
  EXPECT_EQ(menu_bar_is_screens(other), 0);
  exe_set_current_screen(nullptr);  // the fixture frees the windows
}

}  // namespace
}  // namespace fwdisp
