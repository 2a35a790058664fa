// Native menus of the frame: menu bars and popups built item by item from
// the presentation layer's menus, the MDI window list, the shared context
// popup, the driver's own Edit and Window items and the commands they send.
// The texts and positions need no Win32 and are built on every system.
#pragma once

#include <string>
#include <vector>

extern "C" {

// Command ids of native items.
enum {
  MW_CMD_ARRANGE = 100, MW_CMD_TILE = 101, MW_CMD_CASCADE = 102,
  MW_CMD_ITEM_BASE = 1000,     // an engine item: 1000 + its index
  MW_CMD_SYSTEM = 0xF000       // system commands from here up
};
// Menu hook codes (the support library's hook in mw_globals).
enum { MW_MENU_HOOK_NEW = 1002, MW_MENU_HOOK_FLAGS = 1003 };

// A menu the driver made for a bar, with the window-list submenu found in it.
struct mw_menu_node {
  void *menu;
  void *window_list;
  int position;  // of the window list in the menu
  mw_menu_node *next;
};

// The menu block of mw_globals.
struct mw_menu_block {
  void *current_bar;
  void *placeholder_bar;   // what the MDI client shows without an engine bar
  void *window_list;       // the current bar's window-list submenu
  int depth;               // popups being filled inside each other
  int placeholder_installed;
  mw_menu_node *menus;     // every bar the driver made
};
mw_menu_block *mw_menu_block_get(void);

struct pi_menu_item_node;
// A menu item's int or text property; 0 or "" when it has none.
int mw_menu_item_int(pi_menu_item_node *n, int property);
const char *mw_menu_item_text(pi_menu_item_node *n, int property);

// ---- ops of the presentation layer ----
int mw_menu_add_item(void *data, int arg);      // 0x080C
int mw_menu_change_item(void *data, int arg);   // 0x080F
int mw_menu_remove_item(void *data, int arg);   // 0x0808
int mw_menu_remove(void *data, int arg);        // 0x080B
int mw_menu_install(void *data, int arg);       // 0x080E
int mw_menu_redraw(void *data, int arg);        // 0x0809
int mw_popup_menu_show(void *data, int arg);    // 0x0800

// ---- the frame's and forms' messages ----
// WM_COMMAND: 1 when the command was carried out.
int mw_menu_command(int id);
// WM_MENUSELECT (wParam, lParam): 0 to let Windows go on.
int mw_menu_select(unsigned item_word, void *menu);
// Help on a highlighted item (the frame's help message).
int mw_menu_item_help(unsigned item_word, void *menu);
// WM_INITMENU: the Edit items the menu holds, for the current field.
void mw_edit_items_enable(void *menu);
// 1 when Delete without modifiers goes to the Edit menu's Delete command
// (the current field has a selection and its occurrence takes entry).
int mw_selection_delete_applies(void);
// 1 when the character is a mnemonic of the active bar (Alt with it is
// left to Windows); the core's table, asked in lower case too.
int mw_mnemonic_entry(int c);
// Start-up: the placeholder bar in the MDI client. Exit: every menu.
void mw_menu_bar_first(void);
void mw_menus_destroy(void);
}

namespace fw::mswin {

// The native text of an engine item: the label with '&' doubled and the
// mnemonic's '&' put in, then a tab and the accelerator's label when one is
// given (empty: none).
std::string menu_item_text(const char *label, int mnemonic, const char *accelerator);
// The text of a popup's item: as above without accelerator, "MenuItem" for
// an empty label.
std::string menu_popup_text(const char *label, int mnemonic);

// The driver's own items: the Window items (ids 100-102) and the Edit items
// (ids 21-27), each "%s\t%s" of the ini file's label and accelerator (section
// "Stelmaran EditMenu" or "Stelmaran WindowsMenu"), read once; in a popup
// menu the Edit items' own accelerator default is empty. Empty for other ids.
const std::string &menu_driver_text(int id, bool popup);
// Forgets the texts read (tests, and a new ini file).
void menu_texts_reset();

// The native position of an engine position: items with ids 100-102 are not
// counted, `leading` items (the maximised child's system menu) are skipped;
// -1 appends (a position at or past the end).
int menu_native_position(const std::vector<int> &ids, int position, int leading);
// Where the Window items of an engine item at `position` begin (the first
// item with id 100-102 after `position` counted items), -1 when none.
int menu_window_items_at(const std::vector<int> &ids, int position, int leading);

}  // namespace fw::mswin
