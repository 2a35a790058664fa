// Menus: the menu manager (scripts, menus, items, install slots and the
// active bar), the menu API that reaches it through one hook, and the
// character-mode menu display driver.
#pragma once

#include <cstdint>

#include "foundation/hooks/presentation.h"
#include "screen/menu_file.h"
#include "screen/objects.h"


// Scopes; several are searched field, screen, application.
enum { MNL_APPLIC = 1, MNL_SCREEN = 2, MNL_FIELD = 4, MNL_ANY = 7 };
// Install slots.
enum { MNS_APPLIC = 0, MNS_SCREEN = 1, MNS_SYSTEM = 2, MNS_FIELD = 3, MNS_OVERRIDE = 4, MNS_SCRN_POPUP = 5,
       MNS_SCOPES = 6 };
// Results of every menu call.
enum {
  MNERR_OK = 0, MNERR_SCRIPT = -1, MNERR_EMPTY_SCOPE = -2, MNERR_NOT_SUPPORTED = -3, MNERR_MENU = -4,
  MNERR_ITEM = -5, MNERR_DATA = -6, MNERR_MALLOC = -7, MNERR_NULL = -8, MNERR_READ_ONLY = -9,
  MNERR_LOCATION = -10
};
// Item types.
enum {
  MI_SEPARATOR = 1, MI_SUBMENU = 2, MI_ACTION_BTTN = 3, MI_TOGGLE_BTTN = 4, MT_WINDOWS_OPT = 11,
  MT_WINDOWS_LIST = 12, MT_EDIT_CUT = 21, MT_EDIT_CLEAR = 26, MT_EDIT_SPECIAL = 27
};
// Menu and item properties.
enum {
  MN_NAME = 101, MN_TITLE = 102, MN_TEAR_PROP = 103, MN_EXTERNAL_PROP = 104, MN_NUM_ITEMS = 105,
  MN_ENTRY_FNC = 111, MN_EXIT_FNC = 112,
  MNI_NAME = 201, MNI_LABEL = 202, MNI_CONTROL = 203, MNI_ACCEL = 204, MNI_SHOW_ACCEL = 205,
  MNI_SEP_STYLE = 206, MNI_SUBMENU = 207, MNI_INDICATOR = 208, MNI_ACTIVE = 209, MNI_STAT_TEXT = 210,
  MNI_HELP_SCREEN = 211, MNI_IS_HELP = 212, MNI_MEMO = 213, MNI_TM_CLASS = 214, MNI_MNEMONIC = 215,
  MNI_TYPE = 216, MNI_ACCEL_ACTIVE = 217, MNI_RIGHT_2_LEFT = 218, MNI_DISPLAY_ON = 219, MNI_ORDER = 220,
  MNI_ACT_PIXMAP = 221, MNI_INACT_PIXMAP = 222, MNI_ARM_PIXMAP = 223, MNI_TOOL_TIP = 224,
  MNI_EXT_HELP_TAG = 225, MNI_HOT_PIXMAP = 226, MNI_BUTTON_LABEL = 227, MNI_TOOLBAR_NAME = 228
};
// Item property flag bits.
enum : uint32_t {
  MNF_SEP_STYLE = 0x1F, MNF_ACTIVE = 0x100, MNF_INDICATOR = 0x200, MNF_IS_HELP = 0x400, MNF_SHOW_ACCEL = 0x800,
  MNF_ACCEL_ACTIVE = 0x1000, MNF_RIGHT_2_LEFT = 0x2000, MNF_HIDDEN = 0x4000, MNF_TOOLBAR = 0x8000,
  MNF_DISPLAY = 0xC000
};
// State bits of menus and items.
enum { MNST_CHANGED = 0x2, MNST_WINDOW_LIST = 0x4, MNST_VISITED = 0x8, MNST_NOT_EMPTY = 0x10 };
// Extension tags of the menu layer.
enum { EXT_SCREEN_POPUP = 18 };

// Ops of the menu manager hook.
enum {
  MNOP_LOAD = 11, MNOP_UNLOAD = 12, MNOP_CHOOSE_BAR = 13, MNOP_TOGGLE = 14, MNOP_TOGGLE_SET = 15,
  MNOP_FLUSH = 16, MNOP_MENU_CREATE = 21, MNOP_MENU_CHANGE = 22, MNOP_MENU_GET = 23, MNOP_MENU_DELETE = 24,
  MNOP_ITEM_CREATE = 31, MNOP_ITEM_CHANGE = 32, MNOP_ITEM_GET = 33, MNOP_ITEM_DELETE = 34,
  MNOP_INSTALL = 41, MNOP_REMOVE = 42, MNOP_SLOT_GET = 43, MNOP_SLOT_PUSH = 44, MNOP_SLOT_POP = 45,
  MNOP_RECORD_FREE = 46, MNOP_FORM_CLOSED = 47, MNOP_EXT_ENSURE = 51, MNOP_EXT_RELEASE = 52,
  MNOP_POPUP_CHOOSE = 61
};
// Ops of the menu display driver.
enum {
  MDOP_RUN_BAR = 1, MDOP_IMAGE = 2, MDOP_SHOW = 3, MDOP_MODE = 4, MDOP_MNEMONIC = 5, MDOP_NOTHING = 6,
  MDOP_SEPARATOR = 7, MDOP_RUN_POPUP = 8, MDOP_ASIDE = 9, MDOP_BACK = 10
};
enum { KEY_POPUP_MENU_CODE = 4104, KEY_MNBR_CODE = 295, KEY_SFTS_CODE = 291 };

extern "C" {

using menu_record = mn_menu;
using menu_entry = mn_item;

struct menu_script {
  menu_script *next;   // next script of the scope, newest first
  mn_script data;      // its menus and their count
  char *name;
};

struct menu_instance;
struct menu_toolbar_entry;

struct menu_ref {
  menu_record *menu;
  menu_instance *instance;
  int32_t sequence, slot;
  void *display_block;  // the display side's own, freed with the ref
  menu_ref *next;       // next reference of the same menu
};

struct menu_instance {
  menu_entry *item;           // the submenu item it hangs under; null for a root
  menu_ref *ref;              // null when the item names no menu that is found
  int32_t sequence, slot;
  void *display_block;        // the display side's own, freed with the instance
  menu_instance *next;        // next instance under the same item
  menu_ref *parent;
  menu_toolbar_entry *toolbar;  // root instances only
};

struct menu_toolbar_entry {
  menu_entry *item;
  menu_toolbar_entry *next;
  menu_ref *ref;  // the reference of the menu that holds the item
};

struct menu_install_slot {
  menu_install_slot *previous;  // previous record of the same slot
  int32_t scope;                // where the menu was found
  char *script_name, *menu_name;
  int32_t flags;                // 0x1 invalid (a name copy failed), 0x2 changed
  menu_script *script;
  menu_record *menu;
  menu_instance *root;
};
enum { MNIS_INVALID = 0x1, MNIS_CHANGED = 0x2 };

// The menu extension of a form or field (tag 9); a form's screen popup
// record sits in a node of tag 18 of the same shape.
struct menu_object_ext {
  ext_node node;               // tag 9 (or 18 for a form's screen popup)
  menu_install_slot *install;  // the screen bar or field popup this object owns
  menu_script *scripts;        // the object's script list
};

struct menu_request {
  int32_t scope;
  const char *script, *menu, *item;
  int32_t number;
  int32_t prop;
  int32_t ival;
  char *sval;
  menu_install_slot *record;
};

typedef int (*menu_hook_fn)(int op, int arg, void *data);
typedef void *(*menu_display_fn)(int op, int arg, void *data);
// The menu-manager slot and the menu-display slot.
extern menu_hook_fn menu_manager_slot;
extern menu_display_fn menu_display_slot;

// The manager's hook.
int menu_manager(int op, int arg, void *data);
// The character-mode display driver.
void *menu_display_driver(int op, int arg, void *data);

// Menu API.
int sm_mncrinit6(void);
int sm_mnscript_load(int scope, const char *name);
int sm_mnscript_unload(int scope, const char *name);
int sm_menu_create(int scope, const char *script, const char *menu);
int sm_menu_change(int scope, const char *script, const char *menu, int prop, int ival, const char *sval);
int sm_menu_delete(int scope, const char *script, const char *menu);
int sm_mnitem_create(int scope, const char *script, const char *menu, int position, int type, const char *name);
int sm_n_mnitem_create(int scope, const char *script, const char *menu, const char *before, int type,
                       const char *name);
int sm_mnitem_change(int scope, const char *script, const char *menu, int number, int prop, int ival,
                     const char *sval);
int sm_n_mnitem_change(int scope, const char *script, const char *menu, const char *item, int prop, int ival,
                       const char *sval);
int sm_mnitem_delete(int scope, const char *script, const char *menu, int number);
int sm_n_mnitem_delete(int scope, const char *script, const char *menu, const char *item);
int sm_menu_install(int slot, int mask, const char *script, const char *menu);
int sm_menu_remove(int slot);
int sm_menu_get_int(int scope, const char *script, const char *menu, int prop);
char *sm_menu_get_str(int scope, const char *script, const char *menu, int prop);
int sm_mnitem_get_int(int scope, const char *script, const char *menu, int number, int prop);
int sm_n_mnitem_get_int(int scope, const char *script, const char *menu, const char *item, int prop);
char *sm_mnitem_get_str(int scope, const char *script, const char *menu, int number, int prop);
char *sm_n_mnitem_get_str(int scope, const char *script, const char *menu, const char *item, int prop);
int sm_mnitem_change_i_app(const char *script, const char *menu, int number, int prop, int ival);
int sm_mnitem_change_i_screen(const char *script, const char *menu, int number, int prop, int ival);
int sm_mnitem_change_i_field(const char *script, const char *menu, int number, int prop, int ival);
int sm_mnitem_change_i_any(const char *script, const char *menu, int number, int prop, int ival);
int sm_mnitem_change_s_app(const char *script, const char *menu, int number, int prop, const char *sval);
int sm_mnitem_change_s_screen(const char *script, const char *menu, int number, int prop, const char *sval);
int sm_mnitem_change_s_field(const char *script, const char *menu, int number, int prop, const char *sval);
int sm_mnitem_change_s_any(const char *script, const char *menu, int number, int prop, const char *sval);
int sm_n_mnitem_change_i_app(const char *script, const char *menu, const char *item, int prop, int ival);
int sm_n_mnitem_change_i_screen(const char *script, const char *menu, const char *item, int prop, int ival);
int sm_n_mnitem_change_i_field(const char *script, const char *menu, const char *item, int prop, int ival);
int sm_n_mnitem_change_i_any(const char *script, const char *menu, const char *item, int prop, int ival);
int sm_n_mnitem_change_s_app(const char *script, const char *menu, const char *item, int prop, const char *sval);
int sm_n_mnitem_change_s_screen(const char *script, const char *menu, const char *item, int prop,
                                const char *sval);
int sm_n_mnitem_change_s_field(const char *script, const char *menu, const char *item, int prop,
                               const char *sval);
int sm_n_mnitem_change_s_any(const char *script, const char *menu, const char *item, int prop, const char *sval);
int sm_menu_bar_error(void);
char *sm_inst_script(int slot);
int sm_popup_at_cur(void);

// Entries for the key reader, the window stack, the object layer and start-up.
int menu_sfts_key(int key);
int menu_key_hook(int key);
int menu_toggle_set(int value);
int menu_flush_notice(void);
menu_install_slot *menu_slot_get(int slot);
int menu_slot_push(int slot, menu_install_slot *record);
int menu_slot_pop(int slot);
int menu_record_free(menu_install_slot *record);
int menu_form_closed(scr_record *form);
int menu_ext_ensure(ext_node **list);
void menu_release_for_object(ext_node *menu_ext);
int menu_sync_screen_bar(void);
int menu_popup_choose(menu_install_slot **result);
void menu_bar_rows_init(void);
// 1 when the active bar is the screen bar installed for that form.
int menu_bar_is_screens(scr_record *form);
// Builds the bar the manager asked for, when one waits.
void menu_display_flush(void);
// 1 when a menu display driver is installed.
int mn_display_driver_installed(void);
// The remembered popup request: screen row and column, form and field.
struct menu_popup_request {
  int row, col;
  scr_record *form;
  void *field;
};
const menu_popup_request *menu_popup_request_get(void);
// The pointer asked for the popup menu at a display position, over a form
// and a field there (either may be null).
void menu_popup_at(int row, int col, scr_record *form, fld_record *field);
// The popup-pending mark of sm_popup_at_cur, cleared when the key arrives.
int menu_popup_pending(void);
void menu_popup_pending_clear(void);
// Sets the popup-pending mark for a popup asked for from elsewhere (the
// presentation layer's right click); its previous value.
int menu_popup_pending_set(void);
// The driver's menu mode: -1 no menu runs, 0 the bar, 1 a popup.
int menu_driver_mode(void);
// Sets the driver's menu mode for a while (help over a menu); the old one.
int menu_driver_mode_swap(int mode);
// The bar window while it is aside from the window stack, or null.
scr_record *menu_bar_window(void);
// The image the driver hands out for a menu window being opened by name,
// and its length; null when the driver keeps none of that name.
const void *menu_driver_image(const char *name, int *length);
// Screen popup of a form changed: manager op 47 on it.
int menu_popup_update(void *screen);
// The active bar's mnemonic table: 1 for a character that is the mnemonic
// of an active item, 2 of an inactive one only, 0 none.
int menu_mnemonic_entry(int c);
}

namespace fw::display {
// Frees every menu, install and driver state (tests).
void menu_reset();
}
