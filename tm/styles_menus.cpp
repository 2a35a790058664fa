// TM styles of menu items (by their MNI_TM_CLASS) and of a whole screen.
#include <cstdio>
#include <cstring>
#include <string>

#include "display/menus.h"
#include "executive/window_stack.h"
#include "screen/objects.h"
#include "tm/styles.h"
#include "tm/tm.h"
#include "tm/tm_internal.h"

using namespace fw::tm;

namespace {

// Applies the styles to the items of one menu and, through submenus, to
// the menus below it; depth guards against a menu that holds itself.
int style_menu(int scope, const char *script, const char *menu, int mode, int depth) {
  // The top menu has depth 0, so at most 17 levels are styled.
  if (!menu || !*menu || depth > 16) return 0;
  int result = 0;
  for (int i = 0;; ++i) {
    const int type = sm_mnitem_get_int(scope, script, menu, i, MNI_TYPE);
    // Items have no count here: the first index without a positive type ends the menu.
    if (type <= 0) break;
    const char *cls = sm_mnitem_get_str(scope, script, menu, i, MNI_TM_CLASS);
    tm_style *s = cls && *cls ? tm_style_lookup(cls, mode) : nullptr;
    if (s) {
      // State 0 matches neither test and leaves the item as it is.
      if (s->button_state == 1) sm_mnitem_change(scope, script, menu, i, MNI_ACTIVE, 1, nullptr);
      if (s->button_state == 2) sm_mnitem_change(scope, script, menu, i, MNI_ACTIVE, 0, nullptr);
      if (s->function[0]) {
        char text[200];
        std::snprintf(text, sizeof text, "%s '%s' %d '%s' %d", s->function, s->name, mode, menu, i);
        // A menu item belongs to no field, so its function runs on the current screen.
        const int r = tm_style_call(text, nullptr);
        if (!result) result = r;
      }
    }
    if (type == MI_SUBMENU) {
      const char *sub = sm_mnitem_get_str(scope, script, menu, i, MNI_SUBMENU);
      // Held in a string of its own across the recursion, which queries more items and runs style
      // functions.
      std::string name = sub ? sub : "";
      const int r = style_menu(scope, script, name.c_str(), mode, depth + 1);
      if (!result) result = r;
    }
  }
  return result;
}

int style_slot(int slot, int mode) {
  menu_install_slot *r = menu_slot_get(slot);
  if (!r || !r->menu_name || !*r->menu_name) return -1;
  // Copies, so that the walk does not depend on the slot's texts while style functions run.
  std::string script = r->script_name ? r->script_name : "", menu = r->menu_name;
  return style_menu(r->scope, script.c_str(), menu.c_str(), mode, 0);
}

}  // namespace

extern "C" {

int tm_apply_styles_menubar(void) {
  if (!menu_manager_slot) return -1;
  if (!tm_styles_enabled()) return 0;
  tm_transaction *t = tm_current_transaction();
  const int mode = t ? t->mode : TM_MODE_UNSET;
  // The bar in effect: the most specific slot that holds one.
  for (int slot : {MNS_OVERRIDE, MNS_FIELD, MNS_SCREEN, MNS_APPLIC}) {
    menu_install_slot *r = menu_slot_get(slot);
    // Only the first slot with a menu is styled, whereas tm_apply_styles_screen goes through every
    // slot.
    if (r && r->menu_name && *r->menu_name) return style_slot(slot, mode);
  }
  return -1;
}

int tm_apply_styles_screen(int mode) {
  // Mode 6 passes here, but tm_style_lookup knows only 0 to 5, so the walk then finds no style and
  // changes nothing.
  if (mode < 0 || mode > 6) return DM_TM_BAD_MODE;
  if (!tm_styles_enabled()) return 0;
  int result = 0;
  if (menu_manager_slot)
    for (int slot = 0; slot < MNS_SCOPES; ++slot) {
      menu_install_slot *r = menu_slot_get(slot);
      if (!r || !r->menu_name || !*r->menu_name) continue;
      const int rc = style_slot(slot, mode);
      // Only positive results count, so the -1 of a slot without a menu is not reported as a
      // failure.
      if (!result && rc > 0) result = rc;
    }
  scr_record *s = exe_current_screen();
  for (uint32_t i = 0; s && i < s->n_elems; ++i) {
    fld_element *e = s->elem_table[i];
    // A field with several elements appears once for each; taking only the first styles it, and
    // calls its function, once.
    if (&e->field->elems[0] != e) continue;
    const int rc = tm_apply_widget_style(mode, e->field, 0, 0);
    if (!result) result = rc;
  }
  return result;
}

}  // extern "C"
