// Native menus under Wine's null display driver: a menu script installed as
// the application's bar through the presentation layer becomes the frame's
// menu bar; its texts and states follow item changes; the window list, the
// Edit items, commands, the shared context popup and deep nesting.
// The engine's test fixtures first: the core's key names clash with
// windows.h macros.
#include "pi/tests/pi_fixture.h"
#include "mswin/tests/driver_start.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/menus.h"
#include "executive/field_props.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/key_names.h"
#include "executive/navigation.h"
#include "executive/screen_open.h"
#include "foundation/keys_video.h"
#include "foundation/library.h"
#include "foundation/tests/support/test_support.h"
#include "mswin/mswin.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_globals.h"
#include "mswin/mw_menus.h"
#include "mswin/mw_pending.h"
#include "mswin/services_table.h"
#include "mswin/mw_widgets.h"
#include "pi/access/window_stack.h"
#include "pi/pi_field.h"
#include "pi/pi_form.h"
#include "pi/pi_io.h"
#include "pi/pi_menus.h"
#include "pi/pi_menu_request.h"
#include "platform/zuvmfc32/zuvmfc32.h"
#include "pi/pi_queue.h"
#include "screen/objects.h"

namespace {

// Builds menus through the engine's menu calls and reads the result back from real Win32 menus.
// The sm_ calls change the engine's menu script, pi_sync_flush brings the native side up to date,
// and GetMenu, GetSubMenu and GetMenuState then show what the driver made of it. Most tests start
// from install_bar, which leaves the native bar in bar_. Input goes the other way: messages sent
// to the frame must end up as queue entries or refreshed item states. A native read before the
// flush would see the old menu.
constexpr int kSaveKey = 0x6201;  // PF2

// The buffer starts zeroed, so an item without text, such as a separator, gives an empty string.
// Texts beyond 255 characters would be cut.
std::string text_at(HMENU menu, int position) {
  char buffer[256] = {};
  GetMenuStringA(menu, static_cast<UINT>(position), buffer, sizeof buffer, MF_BYPOSITION);
  return buffer;
}

// Runs each test with a started driver, an open base form and the screen "mwtexts" above it. bar_
// stays null until install_bar has run or a test sets it.
class MwMenus : public mwtest::ScreenTest {
 protected:
  // The driver and the library come first because the screens are opened from them. A fatal
  // failure here makes gtest skip the test body. The clipboard is emptied so that the paste test
  // starts without text, whatever was copied before.
  void SetUp() override {
    ScreenTest::SetUp();
    ASSERT_TRUE(start(mwtest::measuring_driver));
    ASSERT_TRUE(open_library(FW_MSWIN_SCREENS));
    fw::display::menu_reset();
    menu_manager_slot = menu_manager;
    ASSERT_TRUE(open_base());
    ASSERT_TRUE(open_screen("mwtexts"));
    if (OpenClipboard(frame())) {
      EmptyClipboard();
      CloseClipboard();
    }
  }
  // The screen is closed while the presentation layer and the executive still have their state;
  // only then are they and the menus reset, and the base fixture goes last.
  void TearDown() override {
    close_screen();
    fw::pi::reset();
    fw::exe::reset_all();
    fw::display::menu_reset();
    ScreenTest::TearDown();
  }
  static HWND client() { return static_cast<HWND>(mw_globals_get()->mdi_client); }

  // Position -1 appends, so items stand in the order of the calls. A fatal assertion in a helper
  // leaves only that helper; the calling test runs on.
  static void item(const char *menu, const char *name, int type, const char *label = nullptr) {
    ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "s", menu, -1, type, name), 0) << name;
    if (label) { ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", menu, name, MNI_LABEL, 0, label), 0) << name; }
  }
  // Numeric properties travel in value, string properties such as MNI_LABEL and MNI_CONTROL in
  // text with value 0.
  static void change(const char *menu, const char *name, int property, int value, const char *text = nullptr) {
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", menu, name, property, value, text), 0) << name;
  }
  // The item refers to its menu by name. Callers create the named menu before linking it.
  static void submenu(const char *bar, const char *name, const char *label, const char *menu) {
    item(bar, name, MI_SUBMENU, label);
    change(bar, name, MNI_SUBMENU, 0, menu);
  }
  // File (Open with PF2 and a control string, Save), Edit (Cut, Paste,
  // Copy), Window (Tile and the rest, a separator, the window list).
  void install_bar() {
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", "file"), 0);
    item("file", "open", MI_ACTION_BTTN, "Open");
    // Index 0 marks the 'O'. "save" gets no mnemonic, so its text shows the plain case.
    change("file", "open", MNI_MNEMONIC, 0);
    change("file", "open", MNI_ACCEL, kSaveKey);
    change("file", "open", MNI_CONTROL, 0, "^open_it");
    item("file", "save", MI_TOGGLE_BTTN, "Save & Close");
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", "edit"), 0);
    // The item types step by two here: cut, paste and copy become the native commands 21, 23 and
    // 25 that the tests look up.
    item("edit", "cut", MT_EDIT_CUT);
    item("edit", "paste", MT_EDIT_CUT + 2);
    item("edit", "copy", MT_EDIT_CUT + 4);
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", "win"), 0);
    item("win", "arrange", MT_WINDOWS_OPT);
    item("win", "sep", MI_SEPARATOR);
    item("win", "list", MT_WINDOWS_LIST);
    // The bar is created last, when the three menus it links to exist.
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", "bar"), 0);
    submenu("bar", "file", "File", "file");
    change("bar", "file", MNI_MNEMONIC, 0);
    submenu("bar", "edit", "Edit", "edit");
    submenu("bar", "win", "Window", "win");
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), 0);
    // The native bar is read only after the flush, as the install call alone is not relied on to
    // have built it.
    pi_sync_flush();
    bar_ = GetMenu(frame());
    ASSERT_NE(bar_, nullptr);
  }
  // The native submenu of the bar's item.
  HMENU sub(int position) const { return GetSubMenu(bar_, position); }
  // Returns the number of the field's first element, or 0 when the open screen has no such field.
  int number(const char *name) const {
    fld_record *f = fld_by_name(name, screen_);
    return f && f->elems ? f->elems[0].number : 0;
  }
  // Follows the chain from engine field to presentation node, to the driver's record for its first
  // slot, to the native window. A break at any link gives null, which callers must check.
  HWND window(const char *name) const {
    fld_record *f = fld_by_name(name, screen_);
    auto *n = f ? static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f)) : nullptr;
    mw_field_rec *r = n && n->slots ? mw_field_of(&n->slots[0]) : nullptr;
    return r ? static_cast<HWND>(r->window) : nullptr;
  }
  // Looks the item up by command id, so the result does not depend on where the item stands.
  static UINT state_of(HMENU menu, UINT id) { return GetMenuState(menu, id, MF_BYCOMMAND); }

  HMENU bar_ = nullptr;
};

TEST_F(MwMenus, AMenuScriptBecomesTheFramesBar) {
  install_bar();
  // The driver's own record and the frame must name the same handle.
  EXPECT_EQ(bar_, static_cast<HMENU>(mw_menu_block_get()->current_bar));
  ASSERT_EQ(GetMenuItemCount(bar_), 3);
  EXPECT_EQ(text_at(bar_, 0), "&File");
  EXPECT_EQ(text_at(bar_, 1), "Edit");
  HMENU file = sub(0);
  ASSERT_NE(file, nullptr);
  // The accelerator text comes from the engine's key label, so the expected string is built from
  // the same source instead of being spelled out.
  const char *key = sm_keylabel(kSaveKey);
  ASSERT_TRUE(key && *key);
  EXPECT_EQ(text_at(file, 0), std::string("&Open\t") + key);
  EXPECT_EQ(text_at(file, 1), "Save && Close");
  EXPECT_EQ(GetMenuState(file, 0, MF_BYPOSITION) & (MF_GRAYED | MF_CHECKED), 0u);
  // The Edit items carry their type as command and the bar's texts.
  HMENU edit = sub(1);
  EXPECT_EQ(GetMenuItemID(edit, 0), 21u);
  EXPECT_EQ(text_at(edit, 0), "Cu&t\tCtrl+X");
  EXPECT_EQ(text_at(edit, 1), "&Paste\tCtrl+V");
}

TEST_F(MwMenus, TextsAndStatesFollowTheItemsChanges) {
  install_bar();
  HMENU file = sub(0);
  change("file", "open", MNI_ACTIVE, 0);
  // A toggle item's indicator shows as the native check mark, and an inactive item shows greyed.
  change("file", "save", MNI_INDICATOR, 1);
  pi_sync_flush();
  EXPECT_EQ(GetMenuState(file, 0, MF_BYPOSITION) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
  change("file", "open", MNI_ACTIVE, 1);
  change("file", "save", MNI_INDICATOR, 0);
  // Label and mnemonic are separate changes, and a single flush covers both: "Keep" with index 0
  // reads "&Keep".
  change("file", "save", MNI_LABEL, 0, "Keep");
  change("file", "save", MNI_MNEMONIC, 0);
  pi_sync_flush();
  EXPECT_EQ(GetMenuState(file, 0, MF_BYPOSITION) & MF_GRAYED, 0u);
  EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION) & MF_CHECKED, 0u);
  EXPECT_EQ(text_at(file, 1), "&Keep");
  // An item inserted later lands at its place.
  ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "s", "file", 1, MI_ACTION_BTTN, "new"), 0);
  change("file", "new", MNI_LABEL, 0, "New");
  pi_sync_flush();
  // "new" went in at position 1, so "save" moves from 1 to 2. The handle taken before the
  // insertion still serves, as the popup is edited in place.
  ASSERT_EQ(GetMenuItemCount(file), 3);
  EXPECT_EQ(text_at(file, 1), "New");
  EXPECT_EQ(text_at(file, 2), "&Keep");
}

TEST_F(MwMenus, TheWindowListSubmenuEndsWithoutASeparatorOfItsOwn) {
  install_bar();
  HMENU win = sub(2);
  ASSERT_NE(win, nullptr);
  EXPECT_EQ(static_cast<HMENU>(mw_menu_block_get()->window_list), win);
  ASSERT_GE(GetMenuItemCount(win), 3);
  // The one engine item "arrange" stands for three native items, Arrange, Tile and Cascade, at
  // positions 0 to 2.
  EXPECT_EQ(GetMenuItemID(win, 0), static_cast<UINT>(MW_CMD_ARRANGE));
  EXPECT_EQ(text_at(win, 1), "&Tile\t");
  EXPECT_EQ(GetMenuItemID(win, 2), static_cast<UINT>(MW_CMD_CASCADE));
  // What follows is the MDI client's: one separator before its windows.
  int separators = 0;
  // Counting starts after those three. If the script's "sep" stayed beside the client's separator,
  // the count would be 2. Other entries must have ids from 0xF800 up, the range of the client's
  // window list.
  for (int i = 3; i < GetMenuItemCount(win); ++i) {
    const UINT s = GetMenuState(win, static_cast<UINT>(i), MF_BYPOSITION);
    if (s & MF_SEPARATOR) ++separators;
    else EXPECT_GE(GetMenuItemID(win, i), 0xF800u) << i;
  }
  EXPECT_LE(separators, 1);
  const int last = GetMenuItemCount(win) - 1;
  // A separator at the very end would have no window below it.
  EXPECT_EQ(GetMenuState(win, static_cast<UINT>(last), MF_BYPOSITION) & MF_SEPARATOR, 0u);
}

// An MDI child must hand its messages to DefMDIChildProc rather than DefWindowProc; maximising and
// the system menu in the bar depend on it.
LRESULT CALLBACK plain_child_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefMDIChildProcA(w, m, wp, lp); }

TEST_F(MwMenus, AnItemAtPositionZeroSitsAfterAMaximisedChildsSystemMenu) {
  install_bar();
  // A plain MDI child with a system menu, maximised: the MDI client puts its
  // system menu in front of the bar.
  WNDCLASSA wc{};
  wc.lpfnWndProc = plain_child_proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "MwMenusChild";
  RegisterClassA(&wc);
  HWND child = CreateMDIWindowA("MwMenusChild", "child", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, client(),
                                GetModuleHandleA(nullptr), 0);
  ASSERT_NE(child, nullptr);
  // Maximising goes through the MDI client, which then adds the child's system menu and window
  // buttons to the frame's bar.
  SendMessageA(client(), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child), 0);
  ASSERT_TRUE(IsZoomed(child));
  // More than the script's three items, with something other than File in front, proves that the
  // client's additions are there. Without this check the positions below would prove nothing.
  const int before = GetMenuItemCount(bar_);
  ASSERT_GT(before, 3);
  ASSERT_NE(text_at(bar_, 0), "&File");
  ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "s", "bar", 0, MI_ACTION_BTTN, "first"), 0);
  change("bar", "first", MNI_LABEL, 0, "First");
  pi_sync_flush();
  // Engine position 0 becomes native 1: the system menu keeps index 0, "First" follows it, and
  // File moves to 2.
  EXPECT_EQ(GetMenuItemCount(bar_), before + 1);
  EXPECT_EQ(text_at(bar_, 1), "First");
  EXPECT_EQ(text_at(bar_, 2), "&File");
  // MDI children are closed with WM_MDIDESTROY, so that the client can update its own bookkeeping
  // and the bar.
  SendMessageA(client(), WM_MDIDESTROY, reinterpret_cast<WPARAM>(child), 0);
}

TEST_F(MwMenus, RemovedItemsLeaveAndARemovedBarGivesThePlaceholderBack) {
  install_bar();
  HMENU file = sub(0);
  // Only the item goes; the popup handle in file remains valid and now holds one entry.
  ASSERT_EQ(sm_n_mnitem_delete(MNL_APPLIC, "s", "file", "open"), 0);
  pi_sync_flush();
  ASSERT_EQ(GetMenuItemCount(file), 1);
  EXPECT_EQ(text_at(file, 0), "Save && Close");
  // The Window items go together.
  HMENU win = sub(2);
  // Deleting the single engine item must take all three native items with it. The loop below
  // checks the whole id range, so a leftover Tile or Cascade is found too.
  ASSERT_EQ(sm_n_mnitem_delete(MNL_APPLIC, "s", "win", "arrange"), 0);
  pi_sync_flush();
  EXPECT_NE(GetMenuItemID(win, 0), static_cast<UINT>(MW_CMD_ARRANGE));
  for (int i = 0; i < GetMenuItemCount(win); ++i) {
    const UINT id = GetMenuItemID(win, i);
    EXPECT_TRUE(id < MW_CMD_ARRANGE || id > MW_CMD_CASCADE) << i;
  }
  ASSERT_EQ(sm_menu_remove(MNS_APPLIC), 0);
  pi_sync_flush();
  HMENU holder = static_cast<HMENU>(mw_menu_block_get()->placeholder_bar);
  // With no bar installed the driver records none, while the frame gets the placeholder. The old
  // bar is destroyed, so bar_ and its submenus must not be used from here on.
  EXPECT_EQ(mw_menu_block_get()->current_bar, nullptr);
  EXPECT_EQ(GetMenu(frame()), holder);
  EXPECT_FALSE(IsMenu(bar_));
}

TEST_F(MwMenus, AnItemsCommandQueuesItsControlString) {
  install_bar();
  const UINT id = GetMenuItemID(sub(0), 0);
  ASSERT_GE(id, static_cast<UINT>(MW_CMD_ITEM_BASE));
  // The queue is emptied first, so that the next pop can only return what the command queued.
  pi_queue_clear();
  SendMessageA(frame(), WM_COMMAND, id, 0);
  ASSERT_EQ(pi_queue_pop(), PI_KEY_CTRL_STRING);
  // The key alone tells only the kind of entry. The packet has to be loaded before its data can be
  // read, and its first pointer is the control string.
  ASSERT_EQ(pi_packet_slot_load(PI_KEY_CTRL_STRING), 0);
  EXPECT_STREQ(reinterpret_cast<const char *>(pi_packet_data(PI_KEY_CTRL_STRING)[0]), "^open_it");
  // A toolbar button's command word: the item in the high word, no Edit
  // command in the low one.
  SendMessageA(frame(), WM_COMMAND, MAKEWPARAM(0, id), reinterpret_cast<LPARAM>(frame()));
  ASSERT_EQ(pi_queue_pop(), PI_KEY_CTRL_STRING);
  ASSERT_EQ(pi_packet_slot_load(PI_KEY_CTRL_STRING), 0);
  EXPECT_STREQ(reinterpret_cast<const char *>(pi_packet_data(PI_KEY_CTRL_STRING)[0]), "^open_it");
  // The form window passes menu commands on as well; an unknown id does nothing.
  EXPECT_EQ(mw_menu_command(MW_CMD_ITEM_BASE + 4000), 0);
  EXPECT_EQ(mw_menu_command(0xF060), 0);
  // Both rejected ids return 0, and the empty queue shows that they left nothing behind.
  EXPECT_EQ(pi_queue_count(), 0);
}

TEST_F(MwMenus, PasteNeedsClipboardTextAndCutAnUnprotectedSelection) {
  install_bar();
  HMENU edit = sub(1);
  // The selection rules look at the current field, so the cursor is moved there and flushed before
  // its window is used.
  ASSERT_EQ(sm_gofield(number("single")), 0);
  pi_sync_flush();
  HWND w = window("single");
  ASSERT_NE(w, nullptr);
  SendMessageA(w, EM_SETSEL, 0, 0);
  EXPECT_EQ(mw_selection_delete_applies(), 0) << "no selection";
  // Selects the first three characters; the equal offsets before gave an empty selection.
  SendMessageA(w, EM_SETSEL, 0, 3);
  // Windows sends WM_INITMENU when a menu is about to open, and the driver refreshes the Edit
  // items then. Each change of clipboard or protection below therefore needs a new message before
  // the states are read.
  SendMessageA(frame(), WM_INITMENU, reinterpret_cast<WPARAM>(bar_), 0);
  EXPECT_EQ(state_of(edit, 23) & MF_GRAYED, static_cast<UINT>(MF_GRAYED)) << "no text on the clipboard";
  EXPECT_EQ(state_of(edit, 21) & MF_GRAYED, 0u);
  EXPECT_EQ(state_of(edit, 25) & MF_GRAYED, 0u);
  // Delete without modifiers goes to the Edit command while Delete is enabled.
  EXPECT_EQ(mw_selection_delete_applies(), 1);
  ASSERT_TRUE(OpenClipboard(frame()));
  EmptyClipboard();
  // SetClipboardData needs movable global memory. Four bytes hold "abc" and the terminating zero
  // that CF_TEXT requires.
  HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 4);
  memcpy(GlobalLock(text), "abc", 4);
  GlobalUnlock(text);
  // On success the block belongs to the system, so it is not freed here.
  SetClipboardData(CF_TEXT, text);
  CloseClipboard();
  SendMessageA(frame(), WM_INITMENU, reinterpret_cast<WPARAM>(bar_), 0);
  EXPECT_EQ(state_of(edit, 23) & MF_GRAYED, 0u);
  // Entry protection greys Cut and Paste; Copy stays.
  ASSERT_EQ(sm_1protect(number("single"), PROT_ENTRY), 0);
  SendMessageA(frame(), WM_INITMENU, reinterpret_cast<WPARAM>(bar_), 0);
  EXPECT_EQ(state_of(edit, 21) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(state_of(edit, 23) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(state_of(edit, 25) & MF_GRAYED, 0u);
  EXPECT_EQ(mw_selection_delete_applies(), 0) << "an entry-protected field keeps its Delete key";
}

TEST_F(MwMenus, AContextPopupOpenedTwiceShowsTheSameItems) {
  install_bar();
  ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", "pop"), 0);
  item("pop", "one", MI_ACTION_BTTN, "One");
  item("pop", "copy", MT_EDIT_CUT + 4);
  ASSERT_EQ(sm_menu_install(MNS_SCRN_POPUP, MNL_APPLIC, "s", "pop"), 0);
  pi_sync_flush();
  // Reads the popup handle afresh on each call, since a second opening may replace it. No popup
  // gives an empty list.
  auto items = [] {
    std::vector<std::string> out;
    HMENU p = static_cast<HMENU>(mw_globals_get()->shared_popup);
    for (int i = 0; p && i < GetMenuItemCount(p); ++i) out.push_back(text_at(p, i));
    return out;
  };
  // Each tracking ends at once: the frame is told to cancel it.
  PostMessageA(frame(), WM_CANCELMODE, 0, 0);
  // Tracking a popup blocks until it ends. The cancel message is therefore posted beforehand and
  // waits in the message queue; sent directly, it would be handled before tracking began.
  ASSERT_EQ(pi_menu_popup(), 0);
  const std::vector<std::string> first = items();
  // The popup's Edit items show no accelerator.
  EXPECT_EQ(first, (std::vector<std::string>{"One", "&Copy\t"}));
  PostMessageA(frame(), WM_CANCELMODE, 0, 0);
  ASSERT_EQ(pi_menu_popup(), 0);
  // If the second opening added to the shared popup instead of refilling it, four entries would be
  // found.
  EXPECT_EQ(items(), first);
}

TEST_F(MwMenus, AThirteenthNestedPopupIsAGreyedEmptyItem) {
  // Menus m0 .. m13, each holding the next as its one submenu.
  for (int i = 13; i >= 0; --i) {
    // The loop runs from m13 down to m0, so that each menu's successor exists when it is linked.
    const std::string name = "m" + std::to_string(i);
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", name.c_str()), 0);
    if (i == 13) {
      item(name.c_str(), "leaf", MI_ACTION_BTTN, "Leaf");
      continue;
    }
    const std::string next = "m" + std::to_string(i + 1);
    submenu(name.c_str(), "deeper", ("Level " + std::to_string(i + 1)).c_str(), next.c_str());
  }
  ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", "bar"), 0);
  submenu("bar", "top", "Top", "m0");
  ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), 0);
  pi_sync_flush();
  bar_ = GetMenu(frame());
  ASSERT_NE(bar_, nullptr);
  // Top is the first popup; twelve are filled, the thirteenth stays empty.
  HMENU menu = bar_;
  // After the step for depth d, menu is the d-th popup and holds m(d-1). The loop thus ends in the
  // twelfth, m11, whose one item "Level 12" leads to m12.
  for (int depth = 1; depth <= 12; ++depth) {
    HMENU next = GetSubMenu(menu, 0);
    ASSERT_NE(next, nullptr) << depth;
    EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION) & MF_GRAYED, 0u) << depth;
    ASSERT_EQ(GetMenuItemCount(next), 1) << depth;
    menu = next;
  }
  HMENU thirteenth = GetSubMenu(menu, 0);
  ASSERT_NE(thirteenth, nullptr);
  EXPECT_EQ(GetMenuItemCount(thirteenth), 0);
  // The greyed state belongs to the item in the twelfth popup, which keeps its label although
  // nothing opens below it.
  EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(text_at(menu, 0), "Level 12");
}

// Op 0x0802 hands the toolbar in the request's handle: the support library
// forgets it (it can no longer be shown).
TEST_F(MwMenus, ADestroyedToolbarIsGone) {
  pi_menu_request q{};
  q.handle = sm_PiMfcCreateToolBar(&q, mw_services_table);
  ASSERT_NE(q.handle, nullptr);
  EXPECT_EQ(mw_toolbar_destroy(&q, 0), 0);
  // The handle value is still in the request, but the support library no longer knows it and
  // answers -2.
  EXPECT_EQ(sm_PiMfcDisplayToolBar(q.handle, mw_services_table), -2);
}

}  // namespace
