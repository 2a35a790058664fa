// Menu file reader: compiled menu scripts (file type 12) into menu and item
// records for the menu manager.
#pragma once

#include <cstdint>

#include "foundation/streams/streams.h"

extern "C" {

struct menu_instance;
struct menu_ref;

struct mn_item {
  mn_item *next;
  int32_t type, mnemonic, accel;  // 16-bit values, sign-extended
  int32_t flags;                  // property flags (16 bits in the file, unsigned)
  int32_t order;                         // default 100
  char *name, *help_screen, *label, *control, *submenu_name, *status_text, *memo, *tm_class;
  char *active_pixmap, *inactive_pixmap, *armed_pixmap, *tooltip, *help_tag, *hot_pixmap;
  char *button_label, *toolbar;
  struct mn_menu *submenu;  // linked by name
  int32_t state;                     // 0x8 visited by a tree walk, 0x10 never empty
  struct menu_instance *instances;   // instances opened under this submenu item
};

enum { MN_EXTERNAL = 0x40, MN_TEAR = 0x80 };

struct mn_menu {
  mn_menu *next;
  int32_t flags;
  char *name, *title, *help_screen, *entry_fnc, *exit_fnc, *help_tag;
  mn_item *items;
  int32_t n_items;
  int32_t state;    // 0x2 changed since the bar was chosen, 0x4 window list, 0x8 visited
  char *spare;      // a further string kept for a display driver
  struct menu_ref *refs;  // where this menu is shown under installs
};

struct mn_script {
  mn_menu *menus;
  int32_t n_menus;
};

// 0; -1 no file header or not type 12; SM_FILVER below version 1537; -6 no
// memory or a damaged record.
int menu_file_read(cfile *stream, mn_script *script);
void menu_file_free(mn_script *script);
void menu_link_submenu(mn_script *script, mn_menu *menu);

}  // extern "C"
