// Menus, popup menus and toolbars through the driver. The core's menus
// (display/menus.h) get presentation nodes, numbered in the index tables so
// that the driver can name them: a menu node per shown copy of a menu (its
// menu_ref), an item node per shown item, a bar node per installation (its
// menu_instance: a bar, a submenu or a popup). Bars are built on demand:
// the layer asks the driver for a new bar, and the driver fills each menu
// it makes through pi_menu_fill.
#pragma once

#include <cstdint>

#include "pi/pi_menu_request.h"

struct pi_form_rec;
struct pi_list_cell;
struct scr_record;
struct mn_menu;
struct mn_item;
struct menu_ref;
struct menu_instance;
struct menu_toolbar_entry;

extern "C" {

struct pi_menu_node {
  int16_t tag;  // 4
  void *next;
  menu_ref *menu;      // the shown copy
  int32_t index;       // in table 0
  void *handle;        // the driver's menu
  void *popup_handle;  // the driver's popup menu
};

struct pi_menu_item_node {
  int16_t tag;
  void *next;
  mn_item *item;
  int32_t index;  // in table 1
};

struct pi_menu_bar_node {
  int16_t tag;
  void *next;
  menu_instance *installation;
  pi_form_rec *form;  // null for the application
  int32_t index;      // in table 2
  void *toolbar;      // the driver's toolbar
};

// A menu bar waiting for the next flush.
struct pi_menu_bar_pending {
  pi_form_rec *form;
  menu_instance *installation;
  int32_t scope;
  pi_menu_bar_pending *next;
};

// Menu state of a form or of the application.
enum { PI_MS_TOOLBAR_SHOWN = 0x1 };
struct pi_menu_state_rec {
  pi_menu_bar_pending *pending;
  pi_menu_node *current;
  uint32_t flags;
};

// A form's menus: its state, its screen bar and its override bars.
struct pi_form_menus {
  pi_menu_state_rec state;
  pi_menu_node *screen_bar;
  pi_list_cell *overrides;
};

// Change bits of pending item changes.
enum : uint32_t {
  PI_MC_LABEL = 0x0001, PI_MC_ACCEL = 0x0002, PI_MC_SHOW_ACCEL = 0x0004, PI_MC_SEP_STYLE = 0x0008,
  PI_MC_SUBMENU = 0x0010, PI_MC_INDICATOR = 0x0020, PI_MC_ACTIVE = 0x0040, PI_MC_IS_HELP = 0x0080,
  PI_MC_MNEMONIC = 0x0100, PI_MC_ACT_PIXMAP = 0x0200, PI_MC_INACT_PIXMAP = 0x0400, PI_MC_ARM_PIXMAP = 0x0800,
  PI_MC_HOT_PIXMAP = 0x1000, PI_MC_BUTTON_LABEL = 0x2000, PI_MC_RIGHT_2_LEFT = 0x4000, PI_MC_TOOL_TIP = 0x8000
};

// Option bits beyond those of pi_state.h.
enum { PI_MENU_FILLING_POPUP = 0x01, PI_MENU_REDRAW = 0x08 };
// The driver options bit of menu bars per form.
enum { PI_DRV_FORM_MENUS = 0x02 };

// PI_OP_MENU_INSTALL and PI_OP_TOOLBAR_SHOW: the form (null: the frame) and
// the handle (0: none).
struct pi_menu_install_request {
  pi_form_rec *form;
  void *handle;
};

// Notification handlers.
int pi_menu_prop_changed(int property, void *data);
int pi_menu_bar_request(int scope, void *data);
int pi_menu_bar_removed(void *menu);
int pi_menu_item_removed(int flags, void *data);
int pi_menu_item_prop_changed(int property, void *data);
int pi_menu_deleted(void *menu);
int pi_menu_item_inserted(int flags, void *data);
int pi_menu_popup(void);
int pi_menu_bar_forget(void *installation);
int pi_menu_set_toolbar_display(int value);
// Key execution: PI_KEY_MENU_HELP_START and _END.
int pi_menu_help_key(int key);

// Operations for the driver.
int pi_menu_fill(pi_menu_bar_node *bar, void *handle);
int pi_menu_popup_fill(void *handle);
int pi_toolbar_fill(pi_menu_bar_node *bar, void *toolbar);
// Text properties give a `const char *` through `value` (labels translated
// for output), the others an int.
int pi_menu_item_prop(pi_menu_item_node *node, int property, void *value);
int pi_menu_item_props(pi_menu_item_node *node, const int *properties, int count, void **values);
pi_menu_item_node *pi_menu_by_index(int index);
int pi_menu_item_queue_ctrl(pi_menu_item_node *node);
int pi_menu_status_text(int kind, void *object);
int pi_menu_status_clear(void);
int pi_menu_entry_func(int mode, void *object);
int pi_menu_exit_func(int mode, void *object);
int pi_menu_help(int kind, void *object);
int pi_menu_help_begin(void);
int pi_menu_help_end(void);
pi_menu_node *pi_menu_by_handle(void *handle);
int pi_menus_flush(void);
// The driver's right click: the press and release at the pointer and the
// popup key, unless a popup is already asked for.
struct pi_mouse_event_rec;
int pi_popup_menu_request(pi_mouse_event_rec *event);
int pi_menu_bars_apply(pi_form_rec *form);
int pi_menu_bar_make(pi_form_rec *form, menu_instance *installation);
int pi_menu_bar_select(pi_form_rec *form, menu_ref *menu, int install);
int pi_menu_install_screen_bar(pi_form_rec *form);
// The form's menu records go with it.
void pi_menu_form_free(pi_form_rec *form);

// The core's menus as this layer reads them.
menu_ref *pi_menu_app_installed(int per_form);
menu_instance *pi_menu_screen_installed(scr_record *screen);
menu_instance *pi_menu_current_popup(void);
mn_item *pi_menu_next_item(menu_ref *menu, mn_item *item, menu_instance **submenu);
menu_toolbar_entry *pi_toolbar_next_entry(menu_instance *installation, menu_toolbar_entry *entry, mn_item **item);
mn_item *pi_menu_opening_item(menu_instance *installation);
void *pi_menu_installation_of(int kind, void *object);
menu_instance *pi_menu_root_installation(menu_ref *menu);
int pi_menu_installation_id(menu_instance *installation);
menu_ref *pi_menu_installed_menu(menu_instance *installation);
menu_ref *pi_menu_next_copy(mn_menu *menu, menu_ref *copy);
int pi_menu_item_position(mn_menu *menu, mn_item *item, int find_hidden);
int pi_menu_record_prop(menu_ref *menu, int property, void *value);
int pi_menu_status_show(const char *text);
int pi_menu_set_help_item(mn_item *item);
int pi_menu_has_toolbar(menu_instance *installation);
int pi_menu_item_shown(mn_item *item);
}

namespace fw::pi {
// Forgets the item nodes and pending changes (the index tables go with the
// layer's reset).
void menus_reset();
}
