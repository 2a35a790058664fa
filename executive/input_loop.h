// Input loop: runs the current screen's field editing until a key is returned;
// key routing, position tracking with entry and exit processing, the widget
// key handlers, validation and mouse support it relies on.
#pragma once

#include "executive/navigation.h"
#include <cstdint>

struct fld_element;
struct fld_record;
struct grp_record;
struct scr_record;
struct edit_item_ref;

// Input modes of sm_input: the low bits set the menu mode first.
enum {
  IN_AUTO = 0, IN_MENU = 1, IN_DATA = 2, IN_TOGL = 3,
  IN_FORM_CHANGE = 0x4000,  // FORM_GONE as soon as another screen is current
  IN_FORM_GONE = 0x8000,    // FORM_GONE once the start screen left the stack
  IN_FORM_MASK = 0xC000
};

// Logical and internal keys the input loop and its handlers act on (the
// executive's own few and the immediate ones are in keys.h).
enum {
  KEY_SYSMN = 257, KEY_HELP = 261, KEY_FHLP = 262, KEY_CSHLP = 263, KEY_BKSP = 264,
  KEY_TAB = 265, KEY_NL = 266, KEY_BACK = 267, KEY_HOME = 268, KEY_NCARD = 269,
  KEY_DELE = 270, KEY_FERA = 273, KEY_CLR = 274, KEY_SPGU = 275, KEY_SPGD = 276,
  KEY_PCARD = 277, KEY_LSHF = 278, KEY_RSHF = 279, KEY_LARR = 280, KEY_RARR = 281,
  KEY_DARR = 282, KEY_UARR = 283, KEY_LWRD = 284, KEY_RWRD = 285, KEY_EMOH = 287,
  KEY_INSL = 288, KEY_DELL = 289, KEY_ZOOM = 290, KEY_MTGL = 292, KEY_VWPT = 293,
  KEY_MOUS = 294, KEY_MNBR = 295, KEY_CYCL = 296, KEY_ITSEL = 301, KEY_BOLN = 302,
  KEY_EOLN = 303, KEY_MDBL = 305, KEY_OPTDN = 306, KEY_BOFD = 307, KEY_EOFD = 308,
  KEY_EXT = 310, KEY_EXTD = 311, KEY_EXTU = 312, KEY_EXTPU = 319, KEY_EXTPD = 320, KEY_EXTFB = 321,
  KEY_EXTFE = 322,
  KEY_FORM_GONE = 4100, KEY_HARD_HELP = 4102, KEY_HARD_ITSEL = 4103,
  KEY_POPUP_MENU = 4104, KEY_MOUS_CONTINUE = 4105, KEY_ACTIVATE = 4106
};


// Reasons and flag bits given to field functions, entry and exit functions
// and validation hooks (K_OTHER, K_EXIT, K_ENTRY and K_EXPOSE are in
// exe_internal.h).
enum {
  K_NORMAL = 0, K_BACKTAB = 1, K_ARROW = 2, K_SVAL = 3, K_USER = 4, K_INSDEL = 6, K_KEYS = 7,
  K_VALIDED = 32, K_MDT = 64, K_EXTEND = 512, K_EXTEND_LAST = 1024
};

// Key handler results.
enum { INP_NOT_HANDLED = 0, INP_HANDLED = 1, INP_RETURN = 2, INP_BELL = -1, INP_DROP = -2 };

// A control character that no key of the key file named (Ctrl-B, Ctrl-Z ...):
// typed into a field it would be stored and drawn raw, so it is refused.
inline bool inp_control_char(int key) { return (key >= 1 && key < 0x20) || key == 0x7f; }

// Run-time options read by the input loop, the handlers and the mouse.
enum {
  OPT_IN_RESET = 5, OPT_IN_ENDCHAR = 6, OPT_IN_VALID = 7, OPT_IN_VARROW = 8, OPT_IN_HARROW = 9,
  OPT_IN_MNUFOLD = 11, OPT_IN_SEARCH = 12, OPT_IN_SUBMENU = 13, OPT_CHAR_VAL_OPT = 69, OPT_AUTO_TOGGLE = 70, OPT_XMIT_LAST = 72,
  OPT_CLICK_TIME = 73, OPT_MOUS_CRSR_MASK = 74, OPT_MOUS_CRSR_ATTR = 75, OPT_MOUS_CRSR_CHAR = 76,
  OPT_KOV5_COMPATIBLE = 81, OPT_WW_COMPATIBLE = 86
};
enum { XMIT_DISABLE = 0, XMIT_NL = 1, XMIT_TAB = 2, XMIT_NL_TAB = 3 };

// Protection bits of an occurrence.
enum { PROT_ENTRY = 1, PROT_TAB = 2, PROT_CLEAR = 4, PROT_VALID = 8 };

// Element flag bits (eflags bytes 0 to 2).
enum {
  EF0_FILTER = 0x0F, EF0_REQUIRED = 0x10, EF0_VALIDED = 0x20, EF0_MDT = 0x40, EF0_SELECT_ON_ENTRY = 0x80,
  EF1_MENU_ITEM = 0x01, EF1_RETURNS_KEY = 0x08, EF1_MUST_FILL = 0x10, EF1_NO_AUTOTAB = 0x20,
  EF1_WORD_WRAP = 0x40, EF2_SELECTED = 0x10, EF2_RIGHT = 0x40
};
// Keystroke filters (low four bits of the first flag byte).
enum {
  PV_UNFILTERED = 0, PV_DIGITS_ONLY = 1, PV_YES_NO = 2, PV_ALPHABETIC = 3, PV_NUMERIC = 4,
  PV_ALPHANUMERIC = 5, PV_REGULAR_EXP = 6, PV_EDIT_MASK = 7
};

// Validation messages.
enum { SM_RENTRY = 32790, SM_MUSTFILL = 32791, SM_AFOVRFLW = 32792, SM_RX1 = 32854 };

// A widget key handler: the key by reference, a handler result.
typedef int (*inp_key_handler)(int *key);

extern "C" {
// Runs the input loop on the current screen; the logical key that ended it,
// FORM_GONE when the screen went away under the flags, -1 for a bad mode.
int sm_input(int mode);
// 0 queries, 1 menu mode, 2 data-entry mode, 3 toggles the current screen's mode;
// the mode before the call (1 menu, 2 data entry), -1 for another argument.
int sm_mnutogl(int mode);

// Position synchronisation: runs the exit and entry processing that bring
// the entered position in step with the cursor. -1 the screen went away,
// 0 nothing to do or no current element, 1 in step.
int inp_sync_position(int32_t start_serial, int change_flag);
// Exit processing for keys that leave the field: 0, -2 refused, or a
// positive result passed on.
int inp_leave_field(int key, int reason, int validate);
// Activation of a button or menu item: a handler result, key replaced.
int inp_button_activate(fld_element *element, int occurrence, int *key);
int inp_last_key(void);
// Makes sure the cursor stands on a field the menu mode allows, moving it
// when allowed to; 1 when it does, 0 when none can take it.
int inp_ensure_enterable(int may_move);
// Opens the submenu window the current menu item names (edit 41); 0, or -1
// when it has none or the window does not open.
int inp_submenu_open(void);
// The arrow keys on stacked submenus, by key and submenu depth: a handler result.
int inp_submenu_arrow(int key);
// The system menu of the current window (SYSMN): a handler result, or the
// error of opening its window.
int inp_system_menu(void);
// Disables the system-menu items that do not apply to the target window.
void inp_sysmenu_items(scr_record *menu, scr_record *target);
// The exit reason of the last exit processing.
int inp_exit_reason(void);
void inp_set_exit_reason(int reason);
// Protection bits of the current occurrence, kept by the synchronisation.
int inp_protection(void);

// Cursor movement between fields: navigation.h.

// Widget key handlers.
int inp_key_field(int *key);
int inp_key_menu_item(int *key);
int inp_key_select(int *key);
int inp_key_scale(int *key);
int inp_key_optmenu(int *key);
int inp_key_wrap(int *key);
int inp_key_advance(int *key, int validate);
int edit_select_on_entry(const fld_element *element);
void edit_entry_select_on(void);
void edit_entry_select_off(void);
int edit_select_pending(void);
// Deletes the text the presentation driver reports selected in the element:
// the number of characters removed, -1 without a driver or a selection.
int inp_gui_delete_selection(fld_element *element);

// Validation and entry and exit processing.
int val_field_validate(edit_item_ref *ref, int reason);
// Checks a date field's text: 0 (and the text written back reformatted), -1
// when it does not parse, -2 when the date or time is impossible; errors are
// shown as errors of the field.
int rt_date_field_check(const char *text, int field, int occurrence, const char *format);
int val_fld_occ(int field, int occurrence, int reason);
int val_field_enter(int reason);
int val_field_exit(int reason, int validate);
int val_field_exit_func(int reason);
int val_validate_current(int reason);
int val_run_field_func(const char *name, int field, const char *text, int occurrence, int flags);
int sm_fval(int field);
int sm_o_fval(int field, int occurrence);
int sm_n_fval(const char *name);
int sm_e_fval(const char *name, int element);
int sm_i_fval(const char *name, int occurrence);
int sm_s_val(void);
// Validates a screen, group, field, grid or tab deck of the current screen
// by object id, or by name (a field name may carry "[n]", an occurrence, or
// "[[n]]", an element): 0 valid, -1 invalid, -2 no such object there or a
// kind that cannot be validated.
int sm_validate(int id);
int sm_n_validate(const char *name);
// Validates one occurrence of a field given by id in an id space: 0 valid
// (a validation-protected occurrence too), -1 invalid or no reference, -2 not
// a field.
int val_obj_occ(int id, int space, int occurrence);
// For a grid member: its grid's validation-suppression word; 0 otherwise.
int grid_member_val_suppressed(const fld_element *element);
int sm_intval(int field);
// The integer value of an object's occurrence (the digit rule); 0 for none.
int edit_obj_intval(int space, int id, int occurrence);
int sm_o_intval(int field, int occurrence);
int sm_n_intval(const char *name);
int sm_e_intval(const char *name, int element);
int sm_i_intval(const char *name, int occurrence);

// Item selection.
int edit_select_mode(const fld_record *field);
int edit_is_single_select(const fld_element *element);
int edit_is_multi_select(const fld_element *element);
int edit_select_toggle(int field, int occurrence);
// Applies a selection made in a list to the element's field (how 2: the
// occurrences given become its selection); 1 accepted, 0 refused.
int inp_apply_list_selection(fld_element *element, int how, int flag, int count, const int32_t *occurrences);
typedef int (*edit_group_walk_fn)(int field, int occurrence, void *data);
int edit_group_walk(int group, edit_group_walk_fn fn, void *data, int flags);
// The same walk with `screen` made current for the call.
int edit_group_walk_on(scr_record *screen, int group, edit_group_walk_fn fn, void *data, int flags);
// Fills an item reference of kind 4 for a group of the current screen named
// `name` (mode 2: the occurrence only, else the value too); null without a
// screen, on a block being loaded, or for no such group.
edit_item_ref *edit_group_item_ref(edit_item_ref *ref, const char *name, int occurrence, int mode);
int edit_group_first_selected(grp_record *group, int *occurrence);
int edit_group_clear(int group);
int edit_num_digits(int n);

// Mouse support.
int sm_mouse_divisors(int rows, int columns);
int sm_set_help(void);
int inp_help_mode(void);
// The callback the key reader and the input loop ask (ops as in the driver
// table of the mouse support).
int inp_mouse_callback(int op, void *data);
// The anchored selection of the current list box, by flag bits acted on in
// this order: 1 anchor, 0x10 start a replacing range, 0x20 a toggling range,
// 0x40 extend from the remembered start, 4 repaint, 2 apply (and forget the
// anchor); 0, or -1 without an anchor or when the apply stopped.
int inp_list_select(int flags);
// Whether the element display shows an item as selected: the pending range
// of an anchored selection, else the item's stored selection.
int inp_item_shown_selected(fld_element *element, int occurrence);
// Forgets the screen and element under the mouse when they lie on a window
// that closes.
void inp_mouse_forget_screen(scr_record *screen);
}

namespace fw::exe {
// Resets the input loop's, the handlers' and the mouse support's state.
void reset_input();
void reset_mouse();
}  // namespace fw::exe
