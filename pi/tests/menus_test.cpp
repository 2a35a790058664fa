// Menus through the driver: bars made on demand and filled back by the
// driver, item changes collected until the flush, popups and toolbars.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "display/menus.h"
#include "executive/screen_open.h"
#include "foundation/runtime_options.h"
#include "pi/access/window_stack.h"
#include "pi/pi_form.h"
#include "pi/pi_menus.h"
#include "pi/pi_queue.h"
#include "pi/pi_mouse.h"
#include "pi/pi_registry.h"
#include "pi/tests/pi_fixture.h"

namespace {

using namespace pitest;

class MenuTest : public PiTest {
 protected:
  void SetUp() override {
    PiTest::SetUp();
    fw::display::menu_reset();
    menu_manager_slot = menu_manager;
    // A driver that makes menus as the layer asks and fills them back.
    spy().actions[PI_OP_MENU_ADD_ITEM] = [this](int, void *data) {
      auto *q = static_cast<pi_menu_request *>(data);
      if (!q->handle) return pi_menu_fill(static_cast<pi_menu_bar_node *>(q->menu), handle());
      added_.push_back(label(static_cast<pi_menu_item_node *>(q->item)));
      if (q->menu) return pi_menu_fill(static_cast<pi_menu_bar_node *>(q->menu), handle());
      return 0;
    };
    spy().actions[PI_OP_TOOLBAR_CREATE] = [this](int, void *data) {
      auto *q = static_cast<pi_menu_request *>(data);
      return pi_toolbar_fill(static_cast<pi_menu_bar_node *>(q->menu), handle());
    };
    spy().actions[PI_OP_TOOLBAR_ADD] = [this](int, void *data) {
      tool_added_.push_back(label(static_cast<pi_menu_item_node *>(static_cast<pi_menu_request *>(data)->item)));
      return 0;
    };
    // The request lives on the caller's stack: keep a copy while it is there.
    spy().actions[PI_OP_MENU_INSTALL] = [this](int, void *data) {
      installs_.push_back(*static_cast<pi_menu_install_request *>(data));
      return 0;
    };
    spy().actions[PI_OP_MENU_POPUP] = [this](int rebuild, void *) {
      return rebuild ? pi_menu_popup_fill(handle()) : 0;
    };
    fwtest::define_screen("base", {}, 10, 40);
    install_hooks();
    ASSERT_EQ(sm_jform("base"), 0);
    pi_sync_flush();
  }
  void TearDown() override {
    fw::pi::reset();
    // The windows close while the menu manager is still there, as in a run:
    // a popup installed for a window under another is held by that window
    // alone, and only its close frees it.
    fw::exe::reset_all();
    fw::display::menu_reset();
    PiTest::TearDown();
  }
  void *handle() { return reinterpret_cast<void *>(++handles_); }
  static std::string label(pi_menu_item_node *n) {
    const char *text = nullptr;
    return pi_menu_item_prop(n, MNI_LABEL, &text) == 0 && text ? text : "";
  }
  // Menu "bar" of script "s": File (a submenu "file" of Open, Close) and
  // Edit; then installed for the application and flushed.
  void install_bar(std::vector<std::pair<const char *, int>> extra = {}) {
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", "file"), 0);
    for (const char *name : {"Open", "Close"}) item("file", name, MI_ACTION_BTTN);
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", "bar"), 0);
    item("bar", "File", MI_SUBMENU);
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "bar", "File", MNI_SUBMENU, 0, "file"), 0);
    item("bar", "Edit", MI_ACTION_BTTN);
    for (auto &[name, type] : extra) item("bar", name, type);
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), 0);
    pi_sync_flush();
  }
  static void item(const char *menu, const char *name, int type) {
    ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "s", menu, -1, type, name), 0);
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", menu, name, MNI_LABEL, 0, name), 0);
  }
  intptr_t handles_ = 0;
  std::vector<std::string> added_, tool_added_;
  std::vector<pi_menu_install_request> installs_;
};

TEST_F(MenuTest, TheApplicationBarIsMadeFilledAndInstalled) {
  install_bar();
  EXPECT_EQ(added_, (std::vector<std::string>{"File", "Open", "Close", "Edit"}));
  ASSERT_EQ(calls_of(PI_OP_MENU_INSTALL).size(), 1u);
  ASSERT_EQ(installs_.size(), 1u);
  const pi_menu_install_request *q = &installs_[0];
  EXPECT_EQ(q->form, nullptr);
  pi_menu_node *bar = pi_menu_by_handle(q->handle);
  ASSERT_NE(bar, nullptr);
  // Items are named by their index for the driver.
  int index = -1;
  pi_menu_item_node *first = nullptr;
  for (int i = 0; i < 64 && !first; ++i)
    if (pi_menu_item_node *n = pi_menu_by_index(i); n && label(n) == "Edit") first = n;
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(pi_menu_item_prop(first, -11, &index), 0);
  EXPECT_EQ(pi_menu_by_index(index), first);
}

TEST_F(MenuTest, ThreeLabelChangesReachEachShownMenuOnce) {
  install_bar();
  std::vector<std::pair<int, int>> changed;  // property, position
  spy().actions[PI_OP_MENU_CHANGE_ITEM] = [&](int, void *data) {
    auto *q = static_cast<pi_menu_request *>(data);
    changed.push_back({q->property, q->position});
    return 0;
  };
  spy().calls.clear();
  for (const char *text : {"One", "Two", "Three"})
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "bar", "Edit", MNI_LABEL, 0, text), 0);
  EXPECT_TRUE(calls_of(PI_OP_MENU_CHANGE_ITEM).empty()) << "changes wait for the flush";
  pi_sync_flush();
  EXPECT_EQ(changed, (std::vector<std::pair<int, int>>{{MNI_LABEL, 1}}));
  changed.clear();
  pi_sync_flush();
  EXPECT_TRUE(changed.empty()) << "sent once";
}

TEST_F(MenuTest, HiddenItemsAreLeftOutButWindowListsAreAlwaysShown) {
  ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", "bar"), 0);
  item("bar", "Seen", MI_ACTION_BTTN);
  item("bar", "Hidden", MI_ACTION_BTTN);
  ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "bar", "Hidden", MNI_DISPLAY_ON, 0x4000, nullptr), 0);
  ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "s", "bar", -1, MT_WINDOWS_LIST, "Windows"), 0);
  ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), 0);
  pi_sync_flush();
  EXPECT_EQ(added_, (std::vector<std::string>{"Seen", ""}));  // a window list has no label of its own
  // What counts as shown, by type and display setting.
  struct Case {
    int type;
    int32_t flags;
    int shown;
  } cases[] = {
      {MI_ACTION_BTTN, 0, 1},           {MI_ACTION_BTTN, MNF_HIDDEN, 0},       {MI_ACTION_BTTN, MNF_TOOLBAR, 1},
      {MI_ACTION_BTTN, MNF_DISPLAY, 0}, {MT_WINDOWS_OPT, MNF_HIDDEN, 1},       {MT_WINDOWS_LIST, MNF_DISPLAY, 1},
  };
  for (const Case &c : cases) {
    mn_item i{};
    i.type = c.type;
    i.flags = c.flags;
    EXPECT_EQ(pi_menu_item_shown(&i), c.shown) << c.type << " " << c.flags;
  }
  EXPECT_EQ(pi_menu_item_shown(nullptr), 0);
  // An item's position counts the shown items before it; a hidden one has
  // none unless asked for hidden ones too.
  mn_item a{}, b{}, c{}, stray{};
  a.type = b.type = c.type = stray.type = MI_ACTION_BTTN;
  b.flags = MNF_HIDDEN;
  a.next = &b;
  b.next = &c;
  mn_menu menu{};
  menu.items = &a;
  struct Position {
    mn_item *item;
    int find_hidden, position;
  } positions[] = {{&a, 0, 0}, {&b, 0, -1}, {&b, 1, 1}, {&c, 0, 1}, {&c, 1, 1}, {&stray, 1, -1}};
  for (const Position &p : positions)
    EXPECT_EQ(pi_menu_item_position(&menu, p.item, p.find_hidden), p.position) << (p.item == &b ? "hidden" : "");
}

TEST_F(MenuTest, AnItemShownInMenuAndToolbarReachesBoth) {
  install_bar({{"Tool", MI_ACTION_BTTN}});
  ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "bar", "Tool", MNI_DISPLAY_ON, 0x8000, nullptr), 0);
  // The bar's toolbar is made when the bar is made again.
  sm_menu_remove(MNS_APPLIC);
  added_.clear();
  tool_added_.clear();
  ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), 0);
  pi_sync_flush();
  EXPECT_EQ(tool_added_, std::vector<std::string>{"Tool"});
  spy().calls.clear();
  added_.clear();
  tool_added_.clear();
  item("bar", "Both", MI_ACTION_BTTN);
  ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "bar", "Both", MNI_DISPLAY_ON, 0x8000, nullptr), 0);
  EXPECT_EQ(added_.size(), 1u) << "made in the menu before its label was set";
  EXPECT_EQ(tool_added_, std::vector<std::string>{"Both"});
}

TEST_F(MenuTest, ToolbarsFollowTheDisplaySetting) {
  install_bar({{"Tool", MI_ACTION_BTTN}});
  ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "bar", "Tool", MNI_DISPLAY_ON, 0x8000, nullptr), 0);
  sm_menu_remove(MNS_APPLIC);
  ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), 0);
  std::vector<std::pair<void *, void *>> shown;  // form, toolbar
  spy().actions[PI_OP_TOOLBAR_SHOW] = [&](int, void *data) {
    auto *q = static_cast<pi_menu_install_request *>(data);
    shown.push_back({q->form, q->handle});
    return 0;
  };
  pi_notify_dispatch(PI_N_TOOLBAR_DISPLAY, 1, nullptr);
  pi_sync_flush();
  ASSERT_FALSE(shown.empty());
  void *toolbar = shown.back().second;
  ASSERT_NE(toolbar, nullptr);
  shown.clear();
  pi_notify_dispatch(PI_N_TOOLBAR_DISPLAY, 0, nullptr);
  pi_sync_flush();
  EXPECT_EQ(shown, (std::vector<std::pair<void *, void *>>{{nullptr, nullptr}}));
  shown.clear();
  pi_notify_dispatch(PI_N_TOOLBAR_DISPLAY, 1, nullptr);
  pi_sync_flush();
  EXPECT_EQ(shown, (std::vector<std::pair<void *, void *>>{{nullptr, toolbar}}));
}

TEST_F(MenuTest, APerFormBarGoesToTheApplicationWithoutPerFormBars) {
  ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", "bar"), 0);
  item("bar", "Only", MI_ACTION_BTTN);
  fw::pi::state().driver_options->flags &= ~static_cast<uint32_t>(PI_DRV_FORM_MENUS);
  ASSERT_EQ(sm_menu_install(MNS_SCREEN, MNL_APPLIC, "s", "bar"), 0);
  EXPECT_NE(pi_registry_find(nullptr, PI_REG_MENUS), nullptr);
  pi_sync_flush();
  const std::vector<OpCall> adds = calls_of(PI_OP_MENU_ADD_ITEM);
  ASSERT_FALSE(adds.empty());
  EXPECT_EQ(added_, std::vector<std::string>{"Only"});
}

TEST_F(MenuTest, ANewPopupReleasesTheOldOneFirst) {
  ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", "p1"), 0);
  item("p1", "A", MI_ACTION_BTTN);
  ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", "p2"), 0);
  item("p2", "B", MI_ACTION_BTTN);
  ASSERT_EQ(sm_menu_install(MNS_SCRN_POPUP, MNL_APPLIC, "s", "p1"), 0);
  spy().calls.clear();
  EXPECT_EQ(pi_menu_popup(), 0);
  std::vector<OpCall> popups = calls_of(PI_OP_MENU_POPUP);
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].arg, 1);
  spy().calls.clear();
  EXPECT_EQ(pi_menu_popup(), 0);
  ASSERT_EQ(calls_of(PI_OP_MENU_POPUP).size(), 1u);
  EXPECT_EQ(calls_of(PI_OP_MENU_POPUP)[0].arg, 0) << "the same popup again";
  ASSERT_EQ(sm_menu_install(MNS_SCRN_POPUP, MNL_APPLIC, "s", "p2"), 0);
  spy().calls.clear();
  EXPECT_EQ(pi_menu_popup(), 0);
  const std::vector<int> order = ops({PI_OP_MENU_ADD_ITEM});
  const auto removed = std::find(order.begin(), order.end(), PI_OP_MENU_REMOVE);
  const auto shown = std::find(order.begin(), order.end(), PI_OP_MENU_POPUP);
  ASSERT_NE(shown, order.end());
  EXPECT_EQ(calls_of(PI_OP_MENU_POPUP)[0].arg, 1);
  // The old popup went with its installation or was released before.
  EXPECT_TRUE(removed == order.end() || removed < shown);
}

}  // namespace

namespace {

TEST_F(MenuTest, ARightClickAsksForThePopup) {
  pi_queue_clear();
  pi_mouse_event_rec click{};
  click.line = 2;
  click.column = 3;
  EXPECT_EQ(pi_popup_menu_request(&click), 0);
  std::vector<int> keys;
  while (pi_queue_count() > 0) keys.push_back(pi_queue_pop());
  // The press and release over no widget add nothing; the key comes last.
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.back(), KEY_POPUP_MENU_CODE);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), KEY_POPUP_MENU_CODE), 1);
  // A popup the core already waits for is not asked for again.
  ASSERT_EQ(sm_popup_at_cur(), 0);
  pi_queue_clear();
  EXPECT_EQ(pi_popup_menu_request(nullptr), 0);
  EXPECT_EQ(pi_queue_count(), 0);
  menu_popup_pending_clear();
}

// The right click marks the popup as asked for, as the core's own request
// does: a second click before the key is read asks nothing more, and once
// the key reader took the key a click asks again.
TEST_F(MenuTest, ARightClickAsksOnceUntilTheKeyIsRead) {
  pi_queue_clear();
  ASSERT_EQ(menu_popup_pending(), 0);
  EXPECT_EQ(pi_popup_menu_request(nullptr), 0);
  EXPECT_EQ(menu_popup_pending(), 1);
  EXPECT_EQ(pi_popup_menu_request(nullptr), 0);
  std::vector<int> keys;
  while (pi_queue_count() > 0) keys.push_back(pi_queue_pop());
  EXPECT_EQ(keys, std::vector<int>{KEY_POPUP_MENU_CODE});
  EXPECT_EQ(sm_popup_at_cur(), 0);
  EXPECT_EQ(pi_queue_count(), 0) << "nor does the core's own request";
  menu_popup_pending_clear();  // what the key reader does with the key
  EXPECT_EQ(pi_popup_menu_request(nullptr), 0);
  EXPECT_EQ(pi_queue_count(), 1);
  pi_queue_clear();
  menu_popup_pending_clear();
}

// With bars per form (driver option 0x02), a window's own bar is made for its
// form, installed on it, and goes with the window.
TEST_F(MenuTest, AFormsOwnBarComesAndGoesWithTheForm) {
  fw::pi::state().driver_options->flags |= PI_DRV_FORM_MENUS;
  std::vector<void *> made_for;  // the form of each bar the driver is asked to make
  auto fill = spy().actions[PI_OP_MENU_ADD_ITEM];
  spy().actions[PI_OP_MENU_ADD_ITEM] = [&, fill](int arg, void *data) {
    auto *q = static_cast<pi_menu_request *>(data);
    if (!q->handle) made_for.push_back(q->form);
    return fill(arg, data);
  };
  ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", "own"), 0);
  item("own", "Mine", MI_ACTION_BTTN);
  fwtest::define_screen("win", {}, 5, 20);
  ASSERT_EQ(sm_r_window("win", 1, 1), 0);
  pi_sync_flush();
  pi_form_rec *form = pi_form_of(pi_current_screen());
  ASSERT_NE(form, nullptr);
  installs_.clear();
  added_.clear();
  ASSERT_EQ(sm_menu_install(MNS_SCREEN, MNL_APPLIC, "s", "own"), 0);
  EXPECT_NE(pi_registry_find(form, PI_REG_MENUS), nullptr) << "the form's flush makes it";
  EXPECT_EQ(pi_registry_find(nullptr, PI_REG_MENUS), nullptr);
  pi_sync_flush();
  EXPECT_EQ(added_, std::vector<std::string>{"Mine"});
  EXPECT_EQ(made_for, std::vector<void *>{form});
  ASSERT_FALSE(installs_.empty());
  EXPECT_EQ(installs_.back().form, form);
  void *bar = installs_.back().handle;
  ASSERT_NE(pi_menu_by_handle(bar), nullptr);
  // Closing the window takes its bar from the driver.
  spy().calls.clear();
  ASSERT_EQ(sm_close_screen(), 0);
  pi_sync_flush();
  bool removed = false;
  for (const OpCall &c : calls_of(PI_OP_MENU_REMOVE)) removed = removed || (c.data == bar && c.arg == 1);
  EXPECT_TRUE(removed);
  EXPECT_EQ(pi_menu_by_handle(bar), nullptr);
  // A window whose bar is installed before its window is made gets the bar
  // with the window, once: the request waiting for the flush is dropped.
  fwtest::define_screen("win2", {}, 5, 20);
  ASSERT_EQ(sm_r_window("win2", 2, 2), 0);
  ASSERT_EQ(sm_menu_install(MNS_SCREEN, MNL_APPLIC, "s", "own"), 0);
  pi_form_rec *second = pi_form_of(pi_current_screen());
  ASSERT_NE(second, nullptr);
  made_for.clear();
  installs_.clear();
  pi_sync_flush();
  EXPECT_EQ(made_for, std::vector<void *>{second});
  ASSERT_EQ(installs_.size(), 1u);
  EXPECT_EQ(installs_[0].form, second);
  EXPECT_NE(pi_menu_by_handle(installs_[0].handle), nullptr);
}

// Help asked over a menu item: the keys that bracket HELP, and the item
// handed to the core as the item under help while it runs.
TEST_F(MenuTest, MenuHelpMarksTheItemForTheCore) {
  install_bar();
  ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "bar", "Edit", MNI_HELP_SCREEN, 0, "edithelp"), 0);
  pi_menu_item_node *edit = nullptr;
  for (int i = 0; i < 64 && !edit; ++i)
    if (pi_menu_item_node *n = pi_menu_by_index(i); n && label(n) == "Edit") edit = n;
  ASSERT_NE(edit, nullptr);
  pi_queue_clear();
  ASSERT_EQ(pi_menu_help(2, edit), 0);
  std::vector<int> keys;
  while (pi_queue_count() > 0) keys.push_back(pi_queue_pop());
  EXPECT_EQ(keys, (std::vector<int>{PI_KEY_MENU_HELP_START, 261, PI_KEY_MENU_HELP_END}));
  EXPECT_EQ(pi_help_item.marked, 0) << "not before its key runs";
  ASSERT_EQ(pi_menu_help_key(PI_KEY_MENU_HELP_START), 0);
  EXPECT_EQ(pi_help_item.marked, 1);
  EXPECT_STREQ(pi_help_item.help_screen, "edithelp");
  ASSERT_EQ(pi_menu_help_key(PI_KEY_MENU_HELP_END), 0);
  EXPECT_EQ(pi_help_item.marked, 0);
  EXPECT_EQ(pi_help_item.help_screen, nullptr);
  // Asked with a driver menu: the item that opens it (none for a bar).
  ASSERT_EQ(pi_menu_help(1, installs_.at(0).handle), 0);
  pi_queue_clear();
  ASSERT_EQ(pi_menu_help_begin(), 0);
  EXPECT_EQ(pi_help_item.marked, 0);
  // The setter by itself.
  mn_item plain{};
  plain.help_screen = const_cast<char *>("plainhelp");
  struct Case {
    mn_item *item;
    int marked;
    const char *screen;
  } cases[] = {{&plain, 1, "plainhelp"}, {nullptr, 0, nullptr}};
  for (const Case &c : cases) {
    ASSERT_EQ(pi_menu_set_help_item(c.item), 0);
    EXPECT_EQ(pi_help_item.marked, c.marked);
    EXPECT_EQ(pi_help_item.help_screen == nullptr, c.screen == nullptr);
    if (c.screen) {
      EXPECT_STREQ(pi_help_item.help_screen, c.screen);
    }
  }
}

}  // namespace

namespace {

// A popup with a submenu shown, then another popup asked for while the first
// stays installed: the old popup's driver menus go first, the submenu's
// (destroyed) before its own (detached), and then the new one is built.
TEST_F(MenuTest, ADifferentPopupReleasesTheOldMenusDeepestFirst) {
  ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", "sub"), 0);
  item("sub", "Deep", MI_ACTION_BTTN);
  ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", "p1"), 0);
  item("p1", "More", MI_SUBMENU);
  ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "p1", "More", MNI_SUBMENU, 0, "sub"), 0);
  ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", "p2"), 0);
  item("p2", "Other", MI_ACTION_BTTN);
  // The driver's popup handles as it hands them to the layer, by menu.
  std::map<std::string, void *> popup_of;
  spy().actions[PI_OP_MENU_ADD_ITEM] = [&](int, void *data) {
    auto *q = static_cast<pi_menu_request *>(data);
    if (q->menu) {
      void *h = handle();
      popup_of[label(static_cast<pi_menu_item_node *>(q->item))] = h;
      return pi_menu_fill(static_cast<pi_menu_bar_node *>(q->menu), h);
    }
    return 0;
  };
  spy().actions[PI_OP_MENU_POPUP] = [&](int rebuild, void *) {
    if (!rebuild) return 0;
    void *h = handle();
    popup_of[popup_of.count("p1") ? "p2" : "p1"] = h;
    return pi_menu_popup_fill(h);
  };
  ASSERT_EQ(sm_menu_install(MNS_SCRN_POPUP, MNL_APPLIC, "s", "p1"), 0);
  ASSERT_EQ(pi_menu_popup(), 0);
  ASSERT_TRUE(popup_of.count("p1") && popup_of.count("More"));
  // The second popup is another window's: the first stays installed for the
  // window under it.
  fwtest::define_screen("other", {}, 5, 20);
  ASSERT_EQ(sm_r_window("other", 1, 1), 0);
  pi_sync_flush();
  ASSERT_EQ(sm_menu_install(MNS_SCRN_POPUP, MNL_APPLIC, "s", "p2"), 0);
  menu_instance *second = pi_menu_current_popup();
  ASSERT_NE(second, nullptr);
  ASSERT_STREQ(pi_menu_installed_menu(second)->menu->name, "p2");
  spy().calls.clear();
  ASSERT_EQ(pi_menu_popup(), 0);
  std::vector<std::pair<int, void *>> seen;  // op, data: removals and the popup
  for (const OpCall &c : spy().calls)
    if (c.op == PI_OP_MENU_REMOVE || c.op == PI_OP_MENU_POPUP) seen.push_back({c.op == PI_OP_MENU_REMOVE ? c.arg : 100 + c.arg, c.data});
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], (std::pair<int, void *>{1, popup_of["More"]})) << "the submenu's popup destroyed first";
  EXPECT_EQ(seen[1], (std::pair<int, void *>{0, popup_of["p1"]})) << "then the old popup detached";
  EXPECT_EQ(seen[2].first, 101) << "then the new one shown, rebuilt";
}

}  // namespace

namespace {

// Forgetting an installation drops the bar request still waiting for it, and
// says so.
TEST_F(MenuTest, ForgettingAnInstallationDropsItsWaitingBar) {
  menu_instance waiting{}, other{};
  void *pair[2] = {nullptr, &waiting};
  ASSERT_EQ(pi_notify_dispatch(PI_N_MENU_BAR_SET, MNS_APPLIC, pair), 0);
  struct Case {
    menu_instance *installation;
    int answer;
  } cases[] = {{&other, 0}, {&waiting, 1}, {&waiting, 0}};
  for (const Case &c : cases)
    EXPECT_EQ(pi_notify_dispatch(PI_N_MENU_BAR_FORGET, 0, c.installation), c.answer);
  spy().calls.clear();
  pi_sync_flush();
  EXPECT_TRUE(calls_of(PI_OP_MENU_ADD_ITEM).empty()) << "no bar made for it";
}

}  // namespace

namespace {

// What the driver reads of an item and of a menu: texts as they stand (the
// label through the output table), flags masked with their own bits, the
// mnemonic only inside the label; other codes are refused.
TEST(MenuPropertyTest, ItemsAndMenusAnswerTheirProperties) {
  mn_item item{};
  item.type = MI_ACTION_BTTN;
  item.label = const_cast<char *>("Save");
  item.control = const_cast<char *>("^save");
  item.status_text = const_cast<char *>("Saves the record");
  item.tooltip = const_cast<char *>("Save it");
  item.mnemonic = 2;
  item.flags = 0x3 | MNF_ACTIVE | MNF_IS_HELP | MNF_ACCEL_ACTIVE | MNF_TOOLBAR;
  pi_menu_item_node node{4, nullptr, &item, 7};
  struct Number {
    int property, value;
  } numbers[] = {
      {-11, 7},
      {MNI_TYPE, MI_ACTION_BTTN},
      {MNI_MNEMONIC, 2},
      {MNI_SEP_STYLE, 0x3},
      {MNI_ACTIVE, MNF_ACTIVE},
      {MNI_INDICATOR, 0},
      {MNI_IS_HELP, MNF_IS_HELP},
      {MNI_SHOW_ACCEL, 0},
      {MNI_ACCEL_ACTIVE, MNF_ACCEL_ACTIVE},
      {MNI_RIGHT_2_LEFT, 0},
      {MNI_DISPLAY_ON, MNF_TOOLBAR},
  };
  for (const Number &n : numbers) {
    int value = -99;
    EXPECT_EQ(pi_menu_item_prop(&node, n.property, &value), 0) << n.property;
    EXPECT_EQ(value, n.value) << n.property;
  }
  struct Text {
    int property;
    const char *value;
  } texts[] = {{MNI_LABEL, "Save"}, {MNI_CONTROL, "^save"}, {MNI_STAT_TEXT, "Saves the record"}, {MNI_TOOL_TIP, "Save it"},
               {MNI_BUTTON_LABEL, nullptr}};
  for (const Text &t : texts) {
    const char *value = "unset";
    EXPECT_EQ(pi_menu_item_prop(&node, t.property, &value), 0) << t.property;
    EXPECT_EQ(value == nullptr, t.value == nullptr) << t.property;
    if (t.value && value) {
      EXPECT_STREQ(value, t.value);
    }
  }
  int value = 0;
  EXPECT_EQ(pi_menu_item_prop(&node, MNI_SUBMENU, &value), -2);
  EXPECT_EQ(pi_menu_item_prop(nullptr, MNI_TYPE, &value), -2);
  // A mnemonic past the label's end, or no label: none.
  for (char *label : {const_cast<char *>("Sa"), static_cast<char *>(nullptr)}) {
    item.label = label;
    ASSERT_EQ(pi_menu_item_prop(&node, MNI_MNEMONIC, &value), 0);
    EXPECT_EQ(value, -1);
  }
  // Several at once stop at the first refused.
  item.label = const_cast<char *>("Save");
  int type = 0, mnemonic = 0;
  const int asked[] = {MNI_TYPE, MNI_MNEMONIC};
  void *out[] = {&type, &mnemonic};
  EXPECT_EQ(pi_menu_item_props(&node, asked, 2, out), 0);
  EXPECT_EQ(type, MI_ACTION_BTTN);
  EXPECT_EQ(mnemonic, 2);
  const int refused[] = {MNI_SUBMENU, MNI_TYPE};
  type = 0;
  EXPECT_EQ(pi_menu_item_props(&node, refused, 2, out), -2);
  EXPECT_EQ(type, 0);

  mn_menu menu{};
  menu.title = const_cast<char *>("File");
  menu.entry_fnc = const_cast<char *>("file_in");
  menu.flags = MN_TEAR | 8192;
  menu_ref ref{};
  ref.menu = &menu;
  const char *text = nullptr;
  EXPECT_EQ(pi_menu_record_prop(&ref, MN_TITLE, &text), 0);
  EXPECT_STREQ(text, "File");
  EXPECT_EQ(pi_menu_record_prop(&ref, MN_ENTRY_FNC, &text), 0);
  EXPECT_STREQ(text, "file_in");
  EXPECT_EQ(pi_menu_record_prop(&ref, MN_EXIT_FNC, &text), 0);
  EXPECT_EQ(text, nullptr);
  struct Flag {
    int property, value;
  } flags[] = {{MN_TEAR_PROP, MN_TEAR}, {MNI_RIGHT_2_LEFT, 8192}};
  for (const Flag &f : flags) {
    value = 0;
    EXPECT_EQ(pi_menu_record_prop(&ref, f.property, &value), 0);
    EXPECT_EQ(value, f.value);
  }
  EXPECT_EQ(pi_menu_record_prop(&ref, MN_NUM_ITEMS, &value), -2);
  EXPECT_EQ(pi_menu_record_prop(nullptr, MN_TITLE, &text), -2);
}

}  // namespace
