// The menu manager, its installs and the menu API.
#include <algorithm>
#include <string>
#include <vector>

#include "display/menu_internal.h"
#include "display/tests/display_fixture.h"
#include "executive/keys.h"

namespace fwdisp {
namespace {

using fw::menus::state;

// Notifications the manager sent, by code.
std::vector<int> g_notes;
// Matches the notification hook's signature but keeps just the code; the other two arguments are
// dropped, so a test can count notifications by kind but not tell which item they concern.
int note(int code, int, void *) {
  g_notes.push_back(code);
  return 0;
}

// Tests run against the real manager through menu_manager_slot, and check results both through the
// sm_ calls and by reading the manager's state() and menu records directly.
class MenuManagerTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    fw::display::menu_reset();
    // The sm_ menu calls reach the manager through this slot; while it is null they return
    // MNERR_NOT_SUPPORTED, so it has to be filled before a test makes its first menu.
    menu_manager_slot = menu_manager;
    g_notes.clear();
  }
  void TearDown() override {
    // Taken out before the reset, so nothing done while the menus are torn down is recorded in
    // g_notes.
    pi_notify_hook = nullptr;
    fw::display::menu_reset();
    DisplayTest::TearDown();
  }
  // A menu of application scope with action items named by `items`.
  static void make_menu(const char *script, const char *menu, std::vector<const char *> items) {
    // A failed ASSERT here leaves only this helper, not the test that called it. The script needs
    // no step of its own: naming a new one in sm_menu_create brings it into being.
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, script, menu), 0);
    // Position -1 appends, so the items end up in the order of the list.
    for (const char *i : items) ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, script, menu, -1, MI_ACTION_BTTN, i), 0);
  }
  static menu_record *menu(const char *name) {
    int err = 0;
    // The null script name makes this a search over the scope's scripts. The error code is
    // discarded; a menu that is not there shows as a null result.
    return fw::menus::find_menu(state().app_scripts, nullptr, name, nullptr, &err);
  }
};

TEST_F(MenuManagerTest, ItemChangesCheckTheirValues) {
  make_menu("s", "m", {"a", "b"});
  pi_notify_hook = note;
  struct Case {
    int prop, value;
    int result;
  } cases[] = {
      {MNI_ACTIVE, 2, MNERR_DATA},    {MNI_ACTIVE, 0, 0},         {MNI_SEP_STYLE, 9, MNERR_DATA},
      {MNI_SEP_STYLE, 16, MNERR_DATA},  // a separator style applies to separators only
      {MNI_DISPLAY_ON, 0x2000, MNERR_DATA}, {MNI_TYPE, 1, MNERR_READ_ONLY}, {999, 0, MNERR_DATA},
  };
  // The rows run in order on the same item "a". Refused rows must leave it alone, so the one
  // accepted row, MNI_ACTIVE set to 0, is what the read after the loop finds.
  for (const Case &c : cases)
    EXPECT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "m", "a", c.prop, c.value, nullptr), c.result) << c.prop;
  EXPECT_EQ(sm_n_mnitem_get_int(MNL_APPLIC, "s", "m", "a", MNI_ACTIVE), 0);
  // "b" was never changed and shows that a new item starts out active.
  EXPECT_EQ(sm_n_mnitem_get_int(MNL_APPLIC, "s", "m", "b", MNI_ACTIVE), 1);

  // Separator styles: 0-31 with a low nibble of at most 8.
  ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "s", "m", 0, MI_SEPARATOR, "sep"), 0);
  // 9 and 25 (16 + 9) both have a low nibble of 9; 32 and -1 lie outside the range.
  for (int style : {9, 25, 32, -1})
    EXPECT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "m", "sep", MNI_SEP_STYLE, style, nullptr), MNERR_DATA) << style;
  // 16 has a low nibble of 0, while 24 (16 + 8) and 8 sit exactly on the limit of 8.
  for (int style : {16, 24, 8}) {
    EXPECT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "m", "sep", MNI_SEP_STYLE, style, nullptr), 0) << style;
    EXPECT_EQ(sm_n_mnitem_get_int(MNL_APPLIC, "s", "m", "sep", MNI_SEP_STYLE), style);
  }

  // The same label twice: the second change tells nobody.
  g_notes.clear();
  ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "m", "b", MNI_LABEL, 0, "Bee"), 0);
  ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "m", "b", MNI_LABEL, 0, "Bee"), 0);
  // Counts one code alone, so other kinds of notification sent along the way do not disturb the
  // result.
  EXPECT_EQ(std::count(g_notes.begin(), g_notes.end(), int(PI_N_MENU_ITEM_PROP)), 1);
  EXPECT_STREQ(sm_n_mnitem_get_str(MNL_APPLIC, "s", "m", "b", MNI_LABEL), "Bee");
}

TEST_F(MenuManagerTest, ItemsAreCreatedWhereAskedAndMenusLinkTheirItems) {
  make_menu("s", "m", {"a"});
  // 5 is not accepted as an item type; the next call fails because the menu already has an item
  // named "a".
  EXPECT_EQ(sm_mnitem_create(MNL_APPLIC, "s", "m", -1, 5, "x"), MNERR_DATA);
  EXPECT_EQ(sm_mnitem_create(MNL_APPLIC, "s", "m", -1, MI_ACTION_BTTN, "a"), MNERR_DATA);
  // A position past the end is no error: 9 in a menu of one item puts the new item last.
  EXPECT_EQ(sm_mnitem_create(MNL_APPLIC, "s", "m", 9, MI_ACTION_BTTN, "last"), 0);
  // The form that takes an item name inserts before that item, so "first" goes ahead of "a".
  EXPECT_EQ(sm_n_mnitem_create(MNL_APPLIC, "s", "m", "a", MI_SUBMENU, "first"), 0);
  std::string order;
  for (menu_entry *i = menu("m")->items; i; i = i->next) order += std::string(i->name) + " ";
  EXPECT_EQ(order, "first a last ");
  EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, "s", "m", MN_NUM_ITEMS), 3);

  // A menu created under the name a submenu item gives is linked to it.
  ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "m", "first", MNI_SUBMENU, 0, "sub"), 0);
  // The submenu's name is accepted before such a menu exists; the link stays null until one is
  // created.
  EXPECT_EQ(menu("m")->items->submenu, nullptr);
  ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", "sub"), 0);
  EXPECT_EQ(menu("m")->items->submenu, menu("sub"));
  EXPECT_EQ(sm_menu_create(MNL_APPLIC, "s", "sub"), MNERR_DATA);
  // Deleting it unlinks the item again.
  ASSERT_EQ(sm_menu_delete(MNL_APPLIC, "s", "sub"), 0);
  EXPECT_EQ(menu("m")->items->submenu, nullptr);
}

TEST_F(MenuManagerTest, AMenuCreatedWithoutAScriptNameGoesToTheFirstScript) {
  EXPECT_EQ(sm_menu_create(MNL_APPLIC, nullptr, "m"), MNERR_DATA);  // no script to take it
  make_menu("one", "a", {});
  make_menu("two", "b", {});  // the newest script heads the scope
  ASSERT_EQ(sm_menu_create(MNL_APPLIC, nullptr, "m"), 0);
  // 0 means the menu was found and is empty, whereas -1 means it was not found. That tells which
  // of the two scripts received "m".
  EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, "two", "m", MN_NUM_ITEMS), 0);
  EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, "one", "m", MN_NUM_ITEMS), -1);
  // Reports the result of the call just before it, the failed lookup in "one"; another menu call
  // in between would replace it.
  EXPECT_EQ(sm_menu_bar_error(), MNERR_MENU);
}

TEST_F(MenuManagerTest, UnloadingScripts) {
  make_menu("one", "m1", {"a"});
  make_menu("two", "m2", {"b"});
  // An unknown name is an error, unlike the null name further down, which stands for the whole
  // scope.
  EXPECT_EQ(sm_mnscript_unload(MNL_APPLIC, "nosuch"), MNERR_SCRIPT);
  EXPECT_EQ(sm_mnscript_unload(MNL_APPLIC, "one"), 0);
  EXPECT_EQ(menu("m1"), nullptr);
  // All of a scope: every script goes, and that is a success.
  EXPECT_EQ(sm_mnscript_unload(MNL_APPLIC, nullptr), 0);
  EXPECT_EQ(state().app_scripts, nullptr);
  EXPECT_EQ(sm_mnscript_unload(5, nullptr), MNERR_LOCATION);
  EXPECT_EQ(sm_mnscript_load(MNL_APPLIC, "no_such_menu_file"), MNERR_SCRIPT);
}

TEST_F(MenuManagerTest, InstallsSearchFieldScreenApplicationAndFallBack) {
  // The two bars live in separate scripts so that "app" can be unloaded at the end while the
  // system bar's menu survives.
  make_menu("sys", "sysbar", {"s"});
  make_menu("app", "bar", {"a"});
  // The screen bar needs a current form.
  EXPECT_EQ(sm_menu_install(MNS_SCREEN, MNL_APPLIC, nullptr, "bar"), MNERR_LOCATION);
  // A refused install leaves the slot empty.
  EXPECT_EQ(state().slots[MNS_SCREEN], nullptr);
  EXPECT_EQ(sm_menu_install(MNS_SCOPES, MNL_APPLIC, nullptr, "bar"), MNERR_NOT_SUPPORTED);

  ASSERT_EQ(sm_menu_install(MNS_SYSTEM, MNL_APPLIC, "sys", "sysbar"), 0);
  EXPECT_EQ(state().active, MNS_SYSTEM);
  ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, nullptr, "bar"), 0);
  // With both bars installed the application's takes precedence over the system's.
  EXPECT_EQ(state().active, MNS_APPLIC);
  // Null is a valid answer here, since the bar was installed without a script name. The error code
  // tells the cases apart: 0 here, MNERR_DATA for the bad scope 6 below.
  EXPECT_EQ(sm_inst_script(MNS_APPLIC), nullptr);
  EXPECT_EQ(sm_menu_bar_error(), 0);
  EXPECT_EQ(sm_inst_script(6), nullptr);
  EXPECT_EQ(sm_menu_bar_error(), MNERR_DATA);

  // A menu of the same name in screen scope is found before the application's.
  scr_record *form = push_screen(1, 0, 10, 40);
  ASSERT_EQ(sm_menu_create(MNL_SCREEN, "scr", "bar"), 0);
  ASSERT_EQ(sm_mnitem_create(MNL_SCREEN, "scr", "bar", -1, MI_ACTION_BTTN, "x"), 0);
  ASSERT_EQ(sm_menu_install(MNS_SCREEN, MNL_ANY, nullptr, "bar"), 0);
  ASSERT_NE(state().slots[MNS_SCREEN], nullptr);
  EXPECT_EQ(state().slots[MNS_SCREEN]->scope, MNL_SCREEN);
  EXPECT_EQ(state().active, MNS_SCREEN);
  // The form carries its own menu record in its extension list, and that record points at the same
  // install as the screen slot. Releasing it is therefore enough to empty the slot.
  auto *x = reinterpret_cast<menu_object_ext *>(ext_find(&form->ext, EXT_MENU));
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->install, state().slots[MNS_SCREEN]);
  // Releasing the form's menus falls back to the application bar.
  menu_release_for_object(&x->node);
  EXPECT_EQ(state().slots[MNS_SCREEN], nullptr);
  EXPECT_EQ(state().active, MNS_APPLIC);

  // Unloading the script the application bar came from falls back to the system bar.
  ASSERT_EQ(sm_mnscript_unload(MNL_APPLIC, "app"), 0);
  EXPECT_EQ(state().slots[MNS_APPLIC], nullptr);
  EXPECT_EQ(state().active, MNS_SYSTEM);
  ASSERT_NE(fw::menus::active_record(), nullptr);
  EXPECT_STREQ(fw::menus::active_record()->menu->name, "sysbar");
}

TEST_F(MenuManagerTest, TheScreenBarFollowsTheWindowStack) {
  make_menu("app", "bar", {"a"});
  ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, nullptr, "bar"), 0);
  scr_record *lower = push_screen(1, 0, 10, 40);
  ASSERT_EQ(sm_menu_install(MNS_SCREEN, MNL_APPLIC, nullptr, "bar"), 0);
  menu_install_slot *own = state().slots[MNS_SCREEN];
  ASSERT_NE(own, nullptr);
  // The new top window has no bar of its own, so the sync has to look further down the stack.
  push_screen(3, 3, 5, 20);
  EXPECT_EQ(menu_sync_screen_bar(), 0);
  EXPECT_EQ(state().slots[MNS_SCREEN], own);  // the lower window's bar
  EXPECT_EQ(state().active, MNS_SCREEN);
  // Its menus released (the form is freed): the application bar again.
  menu_release_for_object(ext_find(&lower->ext, EXT_MENU));
  EXPECT_EQ(menu_sync_screen_bar(), 0);
  EXPECT_EQ(state().slots[MNS_SCREEN], nullptr);
  EXPECT_EQ(state().active, MNS_APPLIC);
}

TEST_F(MenuManagerTest, AMenuThatIsItsOwnSubmenuInstallsOnce) {
  make_menu("s", "loop", {"a"});
  ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "s", "loop", -1, MI_SUBMENU, "again"), 0);
  ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "loop", "again", MNI_SUBMENU, 0, "loop"), 0);
  // The menu already exists when the item names it, so the link is made at once and the menu
  // contains itself.
  ASSERT_EQ(menu("loop")->items->next->submenu, menu("loop"));
  ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "loop"), 0);
  menu_entry *again = menu("loop")->items->next;
  // The install gives the item one instance, with no next one and no reference to a further level;
  // following the link again would never end.
  ASSERT_NE(again->instances, nullptr);
  EXPECT_EQ(again->instances->next, nullptr);
  EXPECT_EQ(again->instances->ref, nullptr);  // the walk did not go round
  // The menu is shown once: by the install's root.
  ASSERT_NE(menu("loop")->refs, nullptr);
  EXPECT_EQ(menu("loop")->refs->next, nullptr);
  EXPECT_EQ(sm_menu_remove(MNS_APPLIC), 0);
  // Removing the install takes its instances and references away but leaves the menu and its
  // items, so `again` is still valid here.
  EXPECT_EQ(again->instances, nullptr);
  EXPECT_EQ(menu("loop")->refs, nullptr);
  EXPECT_EQ(sm_menu_remove(MNS_APPLIC), MNERR_EMPTY_SCOPE);
}

TEST_F(MenuManagerTest, TheSystemBarToggleIsIgnoredUnderTheOverrideBar) {
  make_menu("s", "bar", {"a"});
  ASSERT_EQ(sm_menu_install(MNS_SYSTEM, MNL_APPLIC, "s", "bar"), 0);
  ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), 0);
  // The key is handed back unchanged; its effect shows in the toggle, which brings the system bar
  // forward although an application bar is installed.
  EXPECT_EQ(menu_sfts_key(KEY_SFTS_CODE), KEY_SFTS_CODE);
  EXPECT_EQ(state().toggle, 1);
  EXPECT_EQ(state().active, MNS_SYSTEM);
  menu_sfts_key(KEY_SFTS_CODE);
  EXPECT_EQ(state().active, MNS_APPLIC);
  ASSERT_EQ(sm_menu_install(MNS_OVERRIDE, MNL_APPLIC, "s", "bar"), 0);
  EXPECT_EQ(state().active, MNS_OVERRIDE);
  menu_sfts_key(KEY_SFTS_CODE);
  // The toggle was back at 0 after the second press, and this third one does not flip it.
  EXPECT_EQ(state().toggle, 0);
  EXPECT_EQ(state().active, MNS_OVERRIDE);
}

TEST_F(MenuManagerTest, ToolbarItemsOfEqualOrderKeepTheirSubmenusOrder) {
  make_menu("s", "bar", {});
  for (const char *sub : {"one", "two"}) {
    ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "s", "bar", -1, MI_SUBMENU, sub), 0);
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "bar", sub, MNI_SUBMENU, 0, sub), 0);
  }
  // The menus are created in the opposite order to the submenu items that name them. "o" coming
  // before "t" below thus follows the order of the items in the bar, not the order of creation.
  make_menu("s", "two", {"t"});
  make_menu("s", "one", {"o"});
  for (const char *m : {"one", "two"})
    ASSERT_EQ(sm_mnitem_change(MNL_APPLIC, "s", m, 0, MNI_DISPLAY_ON, 0x8000, nullptr), 0);
  ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), 0);
  menu_toolbar_entry *t = state().slots[MNS_APPLIC]->root->toolbar;
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->next, nullptr);
  EXPECT_STREQ(t->item->name, "o");
  EXPECT_STREQ(t->next->item->name, "t");
  // A lower order puts "t" first.
  ASSERT_EQ(sm_mnitem_change(MNL_APPLIC, "s", "two", 0, MNI_ORDER, 5, nullptr), 0);
  // The head is read again because changing the order of an item re-sorts the toolbar of a menu
  // already installed.
  t = state().slots[MNS_APPLIC]->root->toolbar;
  EXPECT_STREQ(t->item->name, "t");
}

TEST_F(MenuManagerTest, ApiChecksKindsAndBuffers) {
  int calls = 0;
  // The replacement manager captures nothing, so it can be stored as a plain function; it reaches
  // the local count through this static pointer.
  static int *counter = nullptr;
  counter = &calls;
  menu_manager_slot = [](int op, int arg, void *data) {
    ++*counter;
    return menu_manager(op, arg, data);
  };
  make_menu("s", "m", {"a"});
  // Drops the calls make_menu caused, so the count covers just the two mismatched reads: a text
  // property asked for as a number, and a number asked for as text. Both are refused before the
  // manager is called.
  calls = 0;
  EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, "s", "m", MN_TITLE), -1);
  EXPECT_EQ(sm_menu_bar_error(), MNERR_DATA);
  EXPECT_EQ(sm_mnitem_get_str(MNL_APPLIC, "s", "m", 0, MNI_ACTIVE), nullptr);
  EXPECT_EQ(calls, 0);
  // A long label comes back cut to the shared buffer.
  const std::string label(300, 'L');
  ASSERT_EQ(sm_mnitem_change(MNL_APPLIC, "s", "m", 0, MNI_LABEL, 0, label.c_str()), 0);
  const char *got = sm_mnitem_get_str(MNL_APPLIC, "s", "m", 0, MNI_LABEL);
  ASSERT_NE(got, nullptr);
  // Of the 300 characters set, 259 come back.
  EXPECT_EQ(std::string(got), label.substr(0, 259));
  // The _any forms change the item in the first scope that has it.
  EXPECT_EQ(sm_n_mnitem_change_s_any("s", "m", "a", MNI_STAT_TEXT, "status"), 0);
  EXPECT_STREQ(sm_n_mnitem_get_str(MNL_APPLIC, "s", "m", "a", MNI_STAT_TEXT), "status");
  EXPECT_EQ(sm_mnitem_change_i_any("s", "m", 0, MNI_ACTIVE, 7), MNERR_DATA);
  EXPECT_EQ(sm_n_mnitem_change_i_screen("s", "m", "a", MNI_ACTIVE, 0), MNERR_DATA);  // no form
  // Without a manager nothing is called and the last result stays.
  menu_manager_slot = nullptr;
  EXPECT_EQ(sm_menu_create(MNL_APPLIC, "s", "n"), MNERR_NOT_SUPPORTED);
  // Still the MNERR_DATA of the screen-scope change above; MNERR_NOT_SUPPORTED was returned but
  // not recorded.
  EXPECT_EQ(sm_menu_bar_error(), MNERR_DATA);
}

TEST_F(MenuManagerTest, APopupIsTheFormsOwnUnlessItIsInDesignMode) {
  make_menu("s", "bar", {"a"});
  make_menu("s", "pop", {"p"});
  ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), 0);
  scr_record *form = push_screen(1, 0, 10, 40);
  ASSERT_EQ(sm_menu_install(MNS_SCRN_POPUP, MNL_APPLIC, "s", "pop"), 0);
  menu_install_slot *chosen = nullptr;
  ASSERT_EQ(menu_popup_choose(&chosen), 0);
  ASSERT_NE(chosen, nullptr);
  EXPECT_STREQ(chosen->menu->name, "pop");
  form->sflags |= SF_NOT_SHOWN;  // silent design mode
  ASSERT_EQ(menu_popup_choose(&chosen), 0);
  ASSERT_NE(chosen, nullptr);
  // `chosen` still held the form's popup from the first call, so this name is what shows that the
  // second call made a new choice: the application's bar.
  EXPECT_STREQ(chosen->menu->name, "bar");
  form->sflags &= ~SF_NOT_SHOWN;
}

TEST_F(MenuManagerTest, APopupAskedForTwicePushesOneKey) {
  EXPECT_EQ(sm_popup_at_cur(), MNERR_NOT_SUPPORTED);  // no form
  push_screen(3, 4, 5, 20);
  EXPECT_EQ(sm_popup_at_cur(), 0);
  EXPECT_EQ(sm_popup_at_cur(), 0);
  // Room for more keys than expected, so a second pushed key would show in the count.
  int keys[8] = {};
  EXPECT_EQ(key_unget_take(keys, 8), 1);
  EXPECT_EQ(keys[0], KEY_POPUP_MENU_CODE);
  // The request outlives the key taken above: it still gives row 3, where the window was opened,
  // and is dropped by the separate clear call.
  EXPECT_EQ(menu_popup_request_get()->row, 3);
  menu_popup_pending_clear();
  EXPECT_EQ(menu_popup_pending(), 0);
}

}  // namespace
}  // namespace fwdisp
