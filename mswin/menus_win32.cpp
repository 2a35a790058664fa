// Native menus of the frame: bars and popups built item by item through the
// presentation layer, item changes and removals, the bar installed in the
// MDI client with its window list, the shared context popup, and the
// commands, selections and help of the items.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "display/menus.h"
#include "executive/field_props.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/key_names.h"
#include "executive/window_stack.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_menus.h"
#include "pi/pi_edit.h"
#include "pi/pi_field.h"
#include "pi/pi_menus.h"
#include "pi/pi_registry.h"
#include "screen/objects.h"

namespace {

// State shared by the menu ops: the list of menus made here, the bar in use, the placeholder and
// the filling depth. mw_menu_bar_first publishes its address in the globals.
mw_menu_block g_block{};

HWND frame() { return static_cast<HWND>(mw_globals_get()->frame); }
HWND client() { return static_cast<HWND>(mw_globals_get()->mdi_client); }
HMENU as_menu(void *m) { return static_cast<HMENU>(m); }

// The hook is optional; without one the call does nothing.
void hook(int code, void *menu, void *data) {
  if (auto h = mw_globals_get()->menu_hook) h(code, menu, data);
}

// PENDING: executive option word (its help-item bit 0x200000, which lets
// MNI_IS_HELP right-justify an item on the bar); no help item is moved yet.
UINT help_flag(pi_menu_item_node *) { return 0; }

// A popup of the driver (the shared context popup or a menu under it): its
// Edit items take the popup texts and no item shows an accelerator.
bool is_popup(HMENU menu) {
  pi_menu_node *n = pi_menu_by_handle(menu);
  return n && n->popup_handle == menu && n->handle != menu;
}

// The MDI client writes the maximised state of its active child through the last parameter.
// Without a client the answer is false.
bool child_maximised() {
  BOOL max = FALSE;
  if (client()) SendMessageA(client(), WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&max));
  return max != FALSE;
}

// GetMenuItemID gives -1 for an item that opens a submenu and 0 for a separator, so neither is
// mistaken for a Windows item.
std::vector<int> item_ids(HMENU menu) {
  std::vector<int> ids;
  const int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) ids.push_back(static_cast<int>(GetMenuItemID(menu, i)));
  return ids;
}

UINT native_position(HMENU menu, int position) {
  // While a child is maximised Windows puts the child's system menu at the front of the installed
  // bar. That entry is unknown to the layer, so counting starts after it.
  const int leading = menu == as_menu(g_block.current_bar) && child_maximised() ? 1 : 0;
  const int p = fw::mswin::menu_native_position(item_ids(menu), position, leading);
  // As an unsigned position -1 is the largest value, which InsertMenuA takes as "append"; callers
  // that change or delete must test for it first.
  return p < 0 ? static_cast<UINT>(-1) : static_cast<UINT>(p);
}

std::string item_text(pi_menu_item_node *n, HMENU menu) {
  std::string accel;
  const int key = mw_menu_item_int(n, MNI_ACCEL);
  // An accelerator shows only if the item has a key, asks for it to be shown and is not in a
  // popup.
  if (key && mw_menu_item_int(n, MNI_SHOW_ACCEL) && !is_popup(menu)) {
    const char *label = sm_keylabel(key);
    if (label) accel = label;
  }
  return fw::mswin::menu_item_text(mw_menu_item_text(n, MNI_LABEL), mw_menu_item_int(n, MNI_MNEMONIC), accel.c_str());
}

UINT item_state(pi_menu_item_node *n) {
  UINT flags = help_flag(n);
  if (!mw_menu_item_int(n, MNI_ACTIVE)) flags |= MF_GRAYED;
  if (mw_menu_item_int(n, MNI_INDICATOR)) flags |= MF_CHECKED;
  return flags;
}

// Property -11 serves as the item's index. mw_menu_command subtracts MW_CMD_ITEM_BASE again to
// find the item, so both sides must use the same base.
UINT item_id(pi_menu_item_node *n) { return MW_CMD_ITEM_BASE + static_cast<UINT>(mw_menu_item_int(n, -11)); }

// Finds only menus made by menu_make; submenus have no node of their own and give null.
mw_menu_node *node_of(HMENU menu) {
  for (mw_menu_node *n = g_block.menus; n; n = n->next)
    if (n->menu == menu) return n;
  return nullptr;
}

// The bar whose top-level popup `sub` is, and its position there.
mw_menu_node *bar_holding(HMENU sub, int *position) {
  for (mw_menu_node *n = g_block.menus; n; n = n->next) {
    // Only the top level of each menu is searched, so a submenu nested deeper is not found and
    // position stays untouched.
    const int count = GetMenuItemCount(as_menu(n->menu));
    for (int i = 0; i < count; ++i)
      if (GetSubMenu(as_menu(n->menu), i) == sub) {
        *position = i;
        return n;
      }
  }
  return nullptr;
}

// Hands the MDI client the current bar and its window list. The placeholder is set first, unless
// it is already in place, so the client lets go of the old bar and list before it gets the new
// ones.
void apply_mdi_menus() {
  mw_globals *g = mw_globals_get();
  if (!client()) return;
  if (!g_block.placeholder_installed) {
    SendMessageA(client(), WM_MDISETMENU, reinterpret_cast<WPARAM>(g_block.placeholder_bar),
                 reinterpret_cast<LPARAM>(g->window_menu));
    g_block.placeholder_installed = 1;
  }
  // Without a bar the placeholder stays installed, and its flag stays set.
  if (!g_block.current_bar) return;
  HMENU bar = as_menu(g_block.current_bar);
  HMENU list = nullptr;
  // The stored position is checked against the bar as it is now: if items have moved and another
  // submenu stands there, the client gets no list rather than the wrong one.
  if (mw_menu_node *n = node_of(bar); n && n->window_list && GetSubMenu(bar, n->position) == n->window_list)
    list = as_menu(n->window_list);
  g_block.window_list = list;
  SendMessageA(client(), WM_MDISETMENU, reinterpret_cast<WPARAM>(bar), reinterpret_cast<LPARAM>(list));
  g_block.placeholder_installed = 0;
}

// Only the installed bar is visible without being opened, so changes to other menus need no
// redraw.
void redraw_if_bar(HMENU menu) {
  if (menu == as_menu(g_block.current_bar) && frame()) DrawMenuBar(frame());
}

// The window-list submenu: Windows adds its own separator before the list.
void mark_window_list(HMENU menu) {
  const int count = GetMenuItemCount(menu);
  if (count > 0) {
    // A separator at the end would double the one Windows adds, so it is deleted; another last
    // item stays.
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE;
    if (GetMenuItemInfoA(menu, count - 1, TRUE, &info) && (info.fType & MFT_SEPARATOR))
      DeleteMenu(menu, count - 1, MF_BYPOSITION);
  }
  int position = 0;
  // A submenu that is not on the top level of a known menu gets no mark, and the MDI menus are
  // simply set again.
  if (mw_menu_node *bar = bar_holding(menu, &position)) {
    bar->window_list = menu;
    bar->position = position;
  }
  apply_mdi_menus();
}

// Makes the popup of a submenu item, inserted at `position` or put in place
// of the item's submenu there, and has the layer fill it.
int popup_put(HMENU parent, UINT position, pi_menu_request *q, bool change) {
  auto *n = static_cast<pi_menu_item_node *>(q->item);
  const std::string text = fw::mswin::menu_popup_text(mw_menu_item_text(n, MNI_LABEL), mw_menu_item_int(n, MNI_MNEMONIC));
  UINT flags = MF_BYPOSITION | MF_POPUP | MF_STRING | help_flag(n);
  if (!mw_menu_item_int(n, MNI_ACTIVE)) flags |= MF_GRAYED;
  HMENU sub = CreatePopupMenu();
  if (!sub) return -1;
  // The hook hears the flags before the item is put in.
  hook(MW_MENU_HOOK_FLAGS, nullptr, reinterpret_cast<void *>(static_cast<uintptr_t>(flags)));
  HMENU old = change ? GetSubMenu(parent, static_cast<int>(position)) : nullptr;
  const BOOL done = change ? ModifyMenuA(parent, position, flags, reinterpret_cast<UINT_PTR>(sub), text.c_str())
                           : InsertMenuA(parent, position, flags, reinterpret_cast<UINT_PTR>(sub), text.c_str());
  if (!done) {
    // Until the parent has taken the submenu it belongs to nobody, so it is destroyed here.
    DestroyMenu(sub);
    return -1;
  }
  if (old) DestroyMenu(old);
  // An appended item stands last, so its real index is the new count less 1: after appending to
  // three items it is 3.
  const int at = position == static_cast<UINT>(-1) ? GetMenuItemCount(parent) - 1 : static_cast<int>(position);
  int result = 0;
  // Twelve popups are being filled inside each other: this one stays empty.
  if (g_block.depth++ > 11) {
    EnableMenuItem(parent, static_cast<UINT>(at), MF_BYPOSITION | MF_GRAYED);
  } else if (q->menu) {
    result = pi_menu_fill(static_cast<pi_menu_bar_node *>(q->menu), sub);
    // A failed fill takes the item out again; DeleteMenu frees its submenu with it.
    if (result != 0) DeleteMenu(parent, static_cast<UINT>(at), MF_BYPOSITION);
  }
  // Reached on both the filled and the refused path, so the depth matches the nesting again for
  // the next sibling.
  --g_block.depth;
  return result;
}

int insert_item(HMENU menu, UINT position, UINT flags, UINT id, const std::string &text) {
  hook(MW_MENU_HOOK_FLAGS, nullptr, reinterpret_cast<void *>(static_cast<uintptr_t>(flags)));
  return InsertMenuA(menu, position, MF_BYPOSITION | MF_STRING | flags, id, text.c_str()) ? 0 : -1;
}

// A new menu (a bar, or the first fill of one) filled through the layer.
int menu_make(pi_menu_request *q) {
  HMENU bar = as_menu(g_block.current_bar);
  // An installed bar that is still empty is filled in place, so the MDI client keeps the same
  // handle; otherwise a new menu is made.
  HMENU menu = bar && GetMenuItemCount(bar) == 0 ? bar : CreateMenu();
  if (!menu) return -1;
  hook(MW_MENU_HOOK_NEW, menu, q->menu);
  // A fill from the top starts the nesting count anew.
  g_block.depth = 0;
  if (!node_of(menu)) {
    auto *n = new (std::nothrow) mw_menu_node{menu, nullptr, 0, g_block.menus};
    if (!n) {
      // Only a menu created in this call may be destroyed; the current bar is still in use.
      if (menu != bar) DestroyMenu(menu);
      return -1;
    }
    g_block.menus = n;
  }
  // The layer fills the menu by calling back into mw_menu_add_item, now with a handle.
  return pi_menu_fill(static_cast<pi_menu_bar_node *>(q->menu), menu);
}

// Clears every link to `sub` in the menu and the menus below it.
void unlink_submenu(HMENU menu, HMENU sub) {
  // Goes backwards because a removal shifts the later items down and would make a forward loop
  // miss one.
  for (int i = GetMenuItemCount(menu) - 1; i >= 0; --i) {
    HMENU s = GetSubMenu(menu, i);
    if (!s) continue;
    // RemoveMenu only detaches the submenu, where DeleteMenu would destroy it while the caller
    // still needs the handle.
    if (s == sub) RemoveMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
    else unlink_submenu(s, sub);
  }
}

void set_edit_item(HMENU menu, UINT id, bool on) {
  // By command, so the item is found in submenus too, and an id the menu doesn't have is ignored.
  EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

bool clipboard_has_text() {
  return IsClipboardFormatAvailable(CF_TEXT) || IsClipboardFormatAvailable(CF_UNICODETEXT) ||
         IsClipboardFormatAvailable(CF_OEMTEXT);
}

// Whether Select All applies: a text, combo box or grid member with data.
bool select_all_applies(scr_record *screen, int field) {
  // Field numbers start at 1, so field 1 is elem_table[0], and 0 or a number above n_elems is
  // refused before the table is read.
  if (!screen || field < 1 || field > static_cast<int>(screen->n_elems)) return false;
  fld_record *f = screen->elem_table[field - 1]->field;
  switch (pi_widget_kind_of_field(f)) {
    case PI_WK_MULTI_TEXT:
    case PI_WK_TEXT:
    case PI_WK_COMBO_BOX:
    case PI_WK_GRID_CELL:
      return sm_dlength(field) > 0;
    default:
      return false;
  }
}

}  // namespace

extern "C" {

mw_menu_block *mw_menu_block_get(void) { return &g_block; }

// The character itself is tried first, and only if it has no entry does a capital A to Z fall back
// to its small letter: F is looked up as F, then as f.
int mw_mnemonic_entry(int c) {
  const int entry = menu_mnemonic_entry(c);
  return entry ? entry : menu_mnemonic_entry(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
}

int mw_menu_add_item(void *data, int) {
  auto *q = static_cast<pi_menu_request *>(data);
  if (!q) return -1;
  // Without a handle the request asks for a whole menu, which is then filled by further calls of
  // this op.
  if (!q->handle) return menu_make(q);
  HMENU menu = as_menu(q->handle);
  auto *n = static_cast<pi_menu_item_node *>(q->item);
  const bool popup = is_popup(menu);
  // If the position lies past the end this is -1, and the insert calls below append.
  const UINT at = native_position(menu, q->position);
  switch (mw_menu_item_int(n, MNI_TYPE)) {
    case MI_SEPARATOR:
      return InsertMenuA(menu, at, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr) ? 0 : -1;
    case MI_SUBMENU:
      return popup_put(menu, at, q, false);
    case MI_ACTION_BTTN:
    case MI_TOGGLE_BTTN:
      return insert_item(menu, at, item_state(n), item_id(n), item_text(n, menu));
    case MT_WINDOWS_OPT: {
      UINT p = at;
      for (UINT id = MW_CMD_ARRANGE; id <= MW_CMD_CASCADE; ++id) {
        if (insert_item(menu, p, 0, id, fw::mswin::menu_driver_text(static_cast<int>(id), popup)) != 0) return -1;
        // Each item goes after the one before it. When appending, p must stay -1, as adding 1
        // would wrap it to 0 and put the next item first.
        if (p != static_cast<UINT>(-1)) ++p;
      }
      return 0;
    }
    case MT_WINDOWS_LIST:
      // The list is no item of its own: the submenu holding it is marked, and Windows adds the
      // window names.
      mark_window_list(menu);
      return 0;
    case MT_EDIT_CUT:
    case MT_EDIT_CUT + 1:
    case MT_EDIT_CUT + 2:
    case MT_EDIT_CUT + 3:
    case MT_EDIT_CUT + 4:
    case MT_EDIT_CLEAR:
    case MT_EDIT_SPECIAL: {
      const int type = mw_menu_item_int(n, MNI_TYPE);
      // The type number of an Edit item doubles as its command id and as the key of its text.
      return insert_item(menu, at, 0, static_cast<UINT>(type), fw::mswin::menu_driver_text(type, popup));
    }
    default:
      return 0;
  }
}

// Brings one property of an existing item into line with the layer. Requests without a handle or
// item, or for a position that isn't there, return 0 without doing anything.
int mw_menu_change_item(void *data, int) {
  auto *q = static_cast<pi_menu_request *>(data);
  if (!q || !q->handle || !q->item) return 0;
  HMENU menu = as_menu(q->handle);
  auto *n = static_cast<pi_menu_item_node *>(q->item);
  const UINT at = native_position(menu, q->position);
  // Here -1 must not reach the menu calls, since there is no item to change.
  if (at == static_cast<UINT>(-1)) return 0;
  const int type = mw_menu_item_int(n, MNI_TYPE);
  switch (q->property) {
    case MNI_SEP_STYLE:
      return 0;
    case MNI_SUBMENU:
      if (type != MI_SUBMENU) return 0;
      {
        // The submenu is replaced as a whole and filled again, and the result of that fill is
        // passed on.
        const int r = popup_put(menu, at, q, true);
        redraw_if_bar(menu);
        return r;
      }
    case MNI_INDICATOR: {
      const UINT flags = mw_menu_item_int(n, MNI_INDICATOR) ? MF_CHECKED : MF_UNCHECKED;
      hook(MW_MENU_HOOK_FLAGS, nullptr, reinterpret_cast<void *>(static_cast<uintptr_t>(flags)));
      CheckMenuItem(menu, at, MF_BYPOSITION | flags);
      break;
    }
    case MNI_ACTIVE: {
      const UINT flags = mw_menu_item_int(n, MNI_ACTIVE) ? MF_ENABLED : MF_GRAYED;
      hook(MW_MENU_HOOK_FLAGS, nullptr, reinterpret_cast<void *>(static_cast<uintptr_t>(flags)));
      EnableMenuItem(menu, at, MF_BYPOSITION | flags);
      break;
    }
    default: {
      // Only engine items and popups carry texts of their own.
      std::string text;
      // Items of other types, such as the Windows and Edit items, keep the driver's text and are
      // left alone.
      if (type == MI_SUBMENU) text = fw::mswin::menu_popup_text(mw_menu_item_text(n, MNI_LABEL), mw_menu_item_int(n, MNI_MNEMONIC));
      else if (type == MI_ACTION_BTTN || type == MI_TOGGLE_BTTN) text = item_text(n, menu);
      else return 0;
      hook(MW_MENU_HOOK_FLAGS, nullptr, nullptr);
      MENUITEMINFOA info{};
      info.cbSize = sizeof info;
      // Only the string is set, so checked and grayed states and the id survive a change of label.
      info.fMask = MIIM_STRING;
      info.dwTypeData = text.data();
      SetMenuItemInfoA(menu, at, TRUE, &info);
      break;
    }
  }
  redraw_if_bar(menu);
  return 0;
}

int mw_menu_remove_item(void *data, int) {
  auto *q = static_cast<pi_menu_request *>(data);
  if (!q || !q->handle) return 0;
  HMENU menu = as_menu(q->handle);
  auto *n = static_cast<pi_menu_item_node *>(q->item);
  switch (mw_menu_item_int(n, MNI_TYPE)) {
    case MT_WINDOWS_LIST:
      // Each link to the submenu is cleared before the MDI menus are set again; otherwise
      // apply_mdi_menus would hand the same list back to the client.
      for (mw_menu_node *b = g_block.menus; b; b = b->next)
        if (b->window_list == menu) b->window_list = nullptr;
      if (g_block.window_list == menu) g_block.window_list = nullptr;
      // The list leaves the submenu: the placeholder takes it over first.
      g_block.placeholder_installed = 0;
      apply_mdi_menus();
      break;
    case MT_WINDOWS_OPT: {
      const int leading = menu == as_menu(g_block.current_bar) && child_maximised() ? 1 : 0;
      const int p = fw::mswin::menu_window_items_at(item_ids(menu), q->position, leading);
      // p stays the same because each deletion moves the next item up to it. The loop ends at the
      // first item that isn't a Windows item, or at the end of the menu.
      while (p >= 0 && p < GetMenuItemCount(menu)) {
        const UINT id = GetMenuItemID(menu, p);
        if (id < MW_CMD_ARRANGE || id > MW_CMD_CASCADE) break;
        DeleteMenu(menu, static_cast<UINT>(p), MF_BYPOSITION);
      }
      break;
    }
    default: {
      const UINT at = native_position(menu, q->position);
      // DeleteMenu must not be called for a position that was not found.
      if (at == static_cast<UINT>(-1)) return 0;
      DeleteMenu(menu, at, MF_BYPOSITION);
      break;
    }
  }
  redraw_if_bar(menu);
  return 0;
}

// Takes a menu out of use step by step and destroys it last: first the MDI client and the lists
// let go of it, then its links in other menus, then its node. Destroying it earlier would leave
// handles in use that no longer exist.
int mw_menu_remove(void *data, int arg) {
  HMENU menu = as_menu(data);
  if (!menu) return 0;
  mw_globals *g = mw_globals_get();
  if (menu == as_menu(g_block.current_bar)) {
    g_block.current_bar = nullptr;
    g_block.window_list = nullptr;
    g_block.placeholder_installed = 0;
    // With no current bar this installs the placeholder and stops there.
    apply_mdi_menus();
    // A maximised child's system menu moved along with the bar.
    HMENU holder = as_menu(g_block.placeholder_bar);
    // The placeholder is built with the window menu as its one entry, so another submenu at 0 is
    // the child's system menu.
    if (holder && GetMenuItemCount(holder) > 1 && GetSubMenu(holder, 0) != as_menu(g->window_menu))
      RemoveMenu(holder, 0, MF_BYPOSITION);
    if (frame()) DrawMenuBar(frame());
  }
  // The MDI client must not keep a window list that is going away.
  bool list_gone = false;
  for (mw_menu_node *b = g_block.menus; b; b = b->next)
    if (b->window_list == menu) {
      b->window_list = nullptr;
      list_gone = true;
    }
  if (list_gone || g_block.window_list == menu) {
    g_block.window_list = nullptr;
    // Clearing the flag forces the placeholder in for a moment, even if a bar is set again right
    // after.
    g_block.placeholder_installed = 0;
    apply_mdi_menus();
  }
  // DestroyMenu on a parent also destroys its submenus, so a link left behind would have this menu
  // destroyed a second time later.
  for (mw_menu_node *b = g_block.menus; b; b = b->next)
    if (b->menu != menu) unlink_submenu(as_menu(b->menu), menu);
  if (g->shared_popup && g->shared_popup != menu) unlink_submenu(as_menu(g->shared_popup), menu);
  for (mw_menu_node **p = &g_block.menus; *p; p = &(*p)->next)
    if ((*p)->menu == menu) {
      mw_menu_node *gone = *p;
      *p = gone->next;
      delete gone;
      break;
    }
  if (g->shared_popup == menu) g->shared_popup = nullptr;
  // A detached menu is no one's submenu any more: nothing else would free it.
  (void)arg;
  // This takes the submenus still attached below the menu with it.
  DestroyMenu(menu);
  return 0;
}

// A request with a handle installs that bar; a missing request or handle puts the placeholder
// back. The bar that was installed before is not destroyed here.
int mw_menu_install(void *data, int) {
  auto *q = static_cast<pi_menu_install_request *>(data);
  mw_globals *g = mw_globals_get();
  if (q && q->handle) {
    g_block.current_bar = q->handle;
    apply_mdi_menus();
    // The Edit items are set for the current field at once, so they are right from the first time
    // the bar shows.
    mw_edit_items_enable(q->handle);
  } else {
    g_block.current_bar = nullptr;
    g_block.window_list = nullptr;
    if (client())
      SendMessageA(client(), WM_MDISETMENU, reinterpret_cast<WPARAM>(g_block.placeholder_bar),
                   reinterpret_cast<LPARAM>(g->window_menu));
    g_block.placeholder_installed = 1;
  }
  // WM_MDISETMENU does not redraw anything by itself: the refresh and DrawMenuBar make the new bar
  // visible.
  if (client()) SendMessageA(client(), WM_MDIREFRESHMENU, 0, 0);
  if (frame()) DrawMenuBar(frame());
  return 0;
}

int mw_menu_redraw(void *, int) {
  if (frame()) DrawMenuBar(frame());
  return 0;
}

// With arg 1 the shared popup is emptied and filled again before it is shown; other values show it
// as it was last filled. Nothing is shown without a frame or before a first fill.
int mw_popup_menu_show(void *data, int arg) {
  mw_globals *g = mw_globals_get();
  if (arg == 1) {
    // One popup is kept and reused, so its handle stays the same from one showing to the next.
    if (!g->shared_popup) g->shared_popup = CreatePopupMenu();
    HMENU popup = as_menu(g->shared_popup);
    if (!popup) return 0;
    while (GetMenuItemCount(popup) > 0) DeleteMenu(popup, 0, MF_BYPOSITION);
    g_block.depth = 0;
    pi_menu_popup_fill(popup);
    hook(MW_MENU_HOOK_NEW, popup, data);
  }
  if (frame() && g->shared_popup) {
    POINT pt{};
    GetCursorPos(&pt);
    // A click within 20 pixels of the pointer does not dismiss the menu.
    const RECT keep{pt.x - 20, pt.y - 20, pt.x + 20, pt.y + 20};
    // The choice is not returned here: Windows sends it to the frame as a command.
    TrackPopupMenu(as_menu(g->shared_popup), TPM_RIGHTBUTTON, pt.x, pt.y, 0, frame(), &keep);
  }
  return 0;
}

// Returns 1 when the command was dealt with and 0 when the caller should go on with it, as for
// system commands and unknown ids.
int mw_menu_command(int id) {
  if (id >= MW_CMD_SYSTEM) return 0;
  // Undoes item_id: id MW_CMD_ITEM_BASE + 5 is the item with index 5. The command counts as
  // handled only if its control could be queued.
  if (id >= MW_CMD_ITEM_BASE) return pi_menu_item_queue_ctrl(pi_menu_by_index(id - MW_CMD_ITEM_BASE)) == 0 ? 1 : 0;
  const bool edit = (id >= MT_EDIT_CUT && id <= MT_EDIT_CLEAR);
  const int field = edit && exe_current_screen() ? sm_getcurno() : 0;
  // Without a current field the Edit commands have nothing to act on.
  if (edit && field <= 0) return 1;
  // Looked up once for the current occurrence; on a protected one Cut, Delete and Paste do nothing
  // and still count as handled.
  const bool entry_protected = edit && edit_occ_protection_cur(field, sm_occur_no(), EDIT_EPROTECT) != 0;
  switch (id) {
    case MT_EDIT_CUT:
      if (!entry_protected) pi_edit_cut(field);
      return 1;
    case MT_EDIT_CUT + 1:  // delete the selection
      if (!entry_protected) pi_edit_delete_selection(field, 0);
      return 1;
    case MT_EDIT_CUT + 2:  // paste
      if (!entry_protected) pi_edit_paste(field, 1);
      return 1;
    case MT_EDIT_CUT + 3:  // select all
      pi_edit_select_all_goto(field);
      return 1;
    case MT_EDIT_CUT + 4:  // copy
      pi_edit_copy(field);
      return 1;
    case MT_EDIT_CLEAR:
      pi_edit_blank_selection(field);
      return 1;
    case MW_CMD_ARRANGE:
      if (client()) SendMessageA(client(), WM_MDIICONARRANGE, 0, 0);
      return 1;
    case MW_CMD_TILE:
      if (client()) SendMessageA(client(), WM_MDITILE, 0, 0);
      return 1;
    case MW_CMD_CASCADE:
      if (client()) SendMessageA(client(), WM_MDICASCADE, 0, 0);
      return 1;
    default:
      return 0;
  }
}

// Keeps the status line in step with the highlighted item: the low word names the item, the high
// word holds its flags.
int mw_menu_select(unsigned item_word, void *menu) {
  const UINT item = LOWORD(item_word), flags = HIWORD(item_word);
  // Windows sends flags 0xFFFF with a null menu when the menu closes, and the status text is then
  // taken away.
  if (flags == 0xFFFF && !menu) {
    pi_menu_status_clear();
    pi_status_flush();
    return 0;
  }
  if ((flags & MF_SYSMENU) || (!(flags & MF_POPUP) && item >= MW_CMD_SYSTEM)) {
    // System items have no text in the layer, so an empty one replaces that of the item selected
    // before.
    pi_menu_status_text(3, const_cast<char *>(""));
    pi_status_flush();
    return 0;
  }
  if (flags & MF_POPUP) {
    // For an item that opens a submenu the low word is its position, not an id, so it serves as an
    // index here.
    HMENU sub = GetSubMenu(as_menu(menu), static_cast<int>(item));
    // The entry function of the submenu runs before its status text is set.
    pi_menu_entry_func(1, sub);
    pi_menu_status_text(1, sub);
  } else if (item < MW_CMD_ITEM_BASE) {
    pi_menu_status_text(3, const_cast<char *>(""));
  } else {
    pi_menu_status_text(2, pi_menu_by_index(static_cast<int>(item) - MW_CMD_ITEM_BASE));
  }
  pi_status_flush();
  return 0;
}

// Gives the layer's result for the selected submenu or item, or 0 for system and driver items,
// which have no help in the layer.
int mw_menu_item_help(unsigned item_word, void *menu) {
  const UINT item = LOWORD(item_word), flags = HIWORD(item_word);
  if (flags & MF_SYSMENU) return 0;
  if (flags & MF_POPUP) return pi_menu_help(1, GetSubMenu(as_menu(menu), static_cast<int>(item)));
  if (item >= MW_CMD_SYSTEM || item < MW_CMD_ITEM_BASE) return 0;
  return pi_menu_help(2, pi_menu_by_index(static_cast<int>(item) - MW_CMD_ITEM_BASE));
}

// Grays or enables the Edit items for the current field and occurrence. Without a screen or a
// field each condition below is false and all seven are grayed.
void mw_edit_items_enable(void *data) {
  HMENU menu = as_menu(data);
  if (!menu) return;
  scr_record *screen = exe_current_screen();
  const int field = screen ? sm_getcurno() : 0;
  const bool have = field > 0;
  const int occurrence = have ? sm_occur_no() : 0;
  const bool eprot = have && edit_occ_protection_cur(field, occurrence, EDIT_EPROTECT) != 0;
  const bool cprot = have && edit_occ_protection_cur(field, occurrence, EDIT_CPROTECT) != 0;
  const bool selection = have && pi_field_has_selection(field, nullptr) != 0;
  // Paste needs a field that takes entry and text on the clipboard, in any of the three text
  // formats.
  const bool paste = have && !eprot && clipboard_has_text();
  set_edit_item(menu, MT_EDIT_CUT + 2, paste);
  set_edit_item(menu, MT_EDIT_SPECIAL, paste);
  set_edit_item(menu, MT_EDIT_CUT + 4, selection);
  // Copy needs only a selection, while Cut and Delete change the data and so need an occurrence
  // open to entry as well.
  set_edit_item(menu, MT_EDIT_CUT, selection && !eprot);
  set_edit_item(menu, MT_EDIT_CUT + 1, selection && !eprot);
  // Clear depends on the protection against clearing, not on a selection or on entry protection.
  set_edit_item(menu, MT_EDIT_CLEAR, have && !cprot);
  set_edit_item(menu, MT_EDIT_CUT + 3, have && select_all_applies(screen, field));
}

int mw_selection_delete_applies(void) {
  // Delete takes the selection out through the Edit command 22 when the
  // current field has one and its occurrence takes entry, as the Edit
  // menu's Delete item is enabled.
  if (!exe_current_screen()) return 0;
  const int field = sm_getcurno();
  if (field <= 0 || pi_field_has_selection(field, nullptr) == 0) return 0;
  return edit_occ_protection_cur(field, sm_occur_no(), EDIT_EPROTECT) == 0 ? 1 : 0;
}

// Starts with an empty block: old nodes are freed first, since resetting the block would lose the
// list.
void mw_menu_bar_first(void) {
  mw_globals *g = mw_globals_get();
  while (mw_menu_node *n = g_block.menus) {
    g_block.menus = n->next;
    delete n;
  }
  g_block = mw_menu_block{};
  g->menus = &g_block;
  HMENU holder = CreateMenu();
  // The window menu needs a bar to sit in. Its entry there is grayed and has no text.
  if (holder && g->window_menu)
    AppendMenuA(holder, MF_POPUP | MF_STRING | MF_GRAYED, reinterpret_cast<UINT_PTR>(g->window_menu), "");
  g_block.placeholder_bar = holder;
  // The block was just reset, so its flag is 0 and the placeholder is really sent to the client,
  // if there is one.
  apply_mdi_menus();
}

// Frees the menus at the driver's end. Each handle must be destroyed just once, so the order and
// the exceptions below matter.
void mw_menus_destroy(void) {
  mw_globals *g = mw_globals_get();
  // The frame would destroy the bar it shows once more.
  if (frame() && IsWindow(frame())) SetMenu(frame(), nullptr);
  while (mw_menu_node *n = g_block.menus) {
    g_block.menus = n->next;
    // The current bar is left for the separate call below, which also covers a bar without a node.
    if (n->menu != g_block.current_bar) DestroyMenu(as_menu(n->menu));
    delete n;
  }
  if (g->shared_popup) DestroyMenu(as_menu(g->shared_popup));
  if (g_block.current_bar) DestroyMenu(as_menu(g_block.current_bar));
  HMENU holder = as_menu(g_block.placeholder_bar);
  if (holder) {
    // The window menu is freed on its own below.
    for (int i = GetMenuItemCount(holder) - 1; i >= 0; --i)
      if (GetSubMenu(holder, i)) RemoveMenu(holder, static_cast<UINT>(i), MF_BYPOSITION);
    DestroyMenu(holder);
  }
  if (g->window_menu) DestroyMenu(as_menu(g->window_menu));
  g->shared_popup = nullptr;
  g->window_menu = nullptr;
  // Clears the handles destroyed above, so later calls find no menu instead of a dead one.
  g_block = mw_menu_block{};
  fw::mswin::menu_texts_reset();
}

}  // extern "C"

// A property that can't be read counts as 0, so callers see it as "not set" and not as an error.
int mw_menu_item_int(pi_menu_item_node *n, int property) {
  int v = 0;
  return pi_menu_item_prop(n, property, &v) == 0 ? v : 0;
}

// Gives "" and not null on failure or for a missing text, so callers can use the result as a
// string without a test.
const char *mw_menu_item_text(pi_menu_item_node *n, int property) {
  const char *t = nullptr;
  return pi_menu_item_prop(n, property, &t) == 0 && t ? t : "";
}
