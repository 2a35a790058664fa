// Menu layer internals shared by the manager, the installs, the API and the
// character-mode driver.
#pragma once

#include <cstdint>

#include "display/menus.h"

namespace fw::menus {

// The manager's and the API's process-wide state.
struct MenuState {
  menu_script *app_scripts = nullptr;             // application scope, newest first
  menu_install_slot *slots[MNS_SCOPES] = {};      // each slot a stack through `previous`
  int active = -1;                                // active slot, -1 none
  int toggle = 0, saved_toggle = 0;               // system-bar toggle and its saved value
  int32_t sequence = 0;                           // install sequence number
  uint8_t mnemonics[256] = {};                    // 1 active item, 2 only an inactive one
  int last_result = MNERR_NOT_SUPPORTED;          // the API's last menu result
  char buffer[260] = {};                          // the string reads' shared result
  menu_popup_request popup{};                     // where sm_popup_at_cur was asked for
  bool popup_pending = false;                     // POPUP_MENU pushed and not read yet
};
MenuState &state();

// {menu, item} as notifications carry them.
struct MenuItemPair {
  menu_record *menu;
  menu_entry *item;
};
void notify(int code, int arg, void *data);
void notify_pair(int code, int arg, menu_record *menu, menu_entry *item);

// Finding things.
menu_script **scope_list(int scope, bool create, int *err);
menu_script *find_script(menu_script *list, const char *name);
menu_record *find_menu(menu_script *list, const char *script, const char *menu, menu_script **owner, int *err);
menu_record *find_menu_in(menu_script *script, const char *name, bool skip_external);
// Frees a script with its menus (as a menu delete frees them).
void free_script(menu_script *script);
// Scopes of the current form and field.
scr_record *current_form();
fld_record *current_field();
menu_object_ext *object_menu_ext(ext_node **chain, bool create);

// Installs (second half of the manager).
int install_op(int op, int arg, void *data);
void install_check();
void choose_bar();
void instances_build_under(menu_record *menu, menu_entry *item);
void instances_free_under(menu_entry *item);
void toolbar_insert_all(menu_record *menu, menu_entry *item);
void toolbar_remove_all(menu_record *menu, menu_entry *item, bool announce);
// Every reference of a menu that is freed: announced and detached.
void refs_detach(menu_record *menu);
void rebuild_mnemonics(menu_record *menu);
// The menu named by a submenu item, searched as the instance tree does.
menu_record *submenu_lookup(menu_entry *item, int slot);
// The record on top of the active slot, or null.
menu_install_slot *active_record();
// The menu shown under a submenu item in an install (its instance for the
// sequence number, else its linked submenu).
menu_record *menu_under(menu_entry *item, const menu_install_slot *record);
int resolve_item(menu_request *r, menu_record **menu, menu_entry ***link);
void installs_reset();

}  // namespace fw::menus

namespace fw::menus::driver {
void reset();
// A menu is being freed: no cached image or handle may keep pointing at it.
void forget(menu_record *menu);
}
