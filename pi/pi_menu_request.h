// The request that the presentation layer hands the driver's menu and
// toolbar ops (made on the stack for each op).
#pragma once

#include <cstdint>

extern "C" {

struct pi_menu_request {
  void *item;             // the item's presentation node (for a bar: the item that holds it)
  void *menu;             // the installation's node: the item's submenu, the bar being made, the toolbar's root
  int32_t position;       // among the shown items of the menu, or among the toolbar's items
  int32_t items_before;   // toolbar: items before it that are not separators
  int32_t last_separator; // toolbar: position of the last separator before it, -2 when none
  int32_t separators_before;  // toolbar: separators directly before it
  int32_t property;       // the changed property (MNI_ code; MN_TITLE for a title)
  void *form;             // the form record when a menu bar is made
  void *handle;           // the driver menu, popup-menu or toolbar handle the op acts on
};

}
