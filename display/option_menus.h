// Option menus and combo boxes: the item list (extension tag 262 of the
// widget), built from an item-source screen, stored texts or the widget's
// own occurrences; stepping through it and the drop-down selection.
#pragma once

#include <cstdint>

#include "foundation/hooks/presentation.h"
#include "screen/objects.h"

enum {
  OPTMNU_ITEMS_TAG = 262,
  OPTMNU_SRC_SCREEN_ONCE = 0,    // source screen read when the screen starts
  OPTMNU_SRC_SCREEN = 1,         // source screen read for every use
  OPTMNU_SRC_STORED = 2,         // texts stored with the widget (edits 26)
  OPTMNU_SRC_OWN = 3             // the widget's own occurrences
};

extern "C" {

struct menu_optmnu_item_node {
  menu_optmnu_item_node *next;
  char *text;  // heap
};

struct menu_optmnu_items {
  ext_node node;  // tag 262
  int32_t kind;   // source kind
  int32_t rows;   // shown at once by the drop-down, 0 as many as fit
  int32_t count;
  menu_optmnu_item_node *first;
  int32_t rebuild;  // build again before the next use
};

menu_optmnu_items *menu_optmnu_build_items(fld_record *widget, int start);
void menu_optmnu_prebuild(scr_record *screen);
// With free_it the list goes; otherwise it is marked for rebuilding (kinds
// other than 0).
void menu_optmnu_drop_items(fld_record *widget, int free_it);
void menu_optmnu_drop_all(scr_record *screen);
// Frees a widget's list and its extension whatever state it is in (the
// widget itself is going).
void menu_optmnu_free_list(fld_record *widget);
// The built list, null when there is none.
menu_optmnu_items *menu_optmnu_list(fld_record *widget);
// Item n (1-based) of a list, null outside it.
const char *menu_optmnu_item(const menu_optmnu_items *list, int n);
int menu_optmnu_item_index(fld_element *element);
int menu_optmnu_own_occurrences(fld_record *widget);
int sm_optmnu_id(void);
// The input loop's handler for an option menu or combo box: 0 not taken,
// 1 taken, 2 return the key, -2 refused. *key may change (TAB after an
// accepted drop-down).
int menu_optmnu_key(int *key);
// Steps the current element's list by a key: 1, or -1 when type-ahead
// found nothing.
int menu_optmnu_step(int key, int *item);
// Field-entry function of the drop-down's field.
int fentry(int field, char *text, int occurrence, int flags);

// The open drop-down: the widget it belongs to, its list, and the opening
// mark that makes fentry skip its first call (and keeps the list in place).
struct menu_optmnu_popup {
  fld_element *owner;
  menu_optmnu_items *list;
  int opening;
};
menu_optmnu_popup *menu_optmnu_popup_state(void);
// The flags the character-mode drop-down's window carries: one of the
// engine's own windows, of a fixed size.
enum : uint32_t { OPTMNU_POPUP_SFLAGS = SF_SYSMENU_WIN | SF_FIXED_SIZE };
// Whether a window is an option menu's drop-down (its current item shows
// marked).
inline bool menu_optmnu_is_popup(const scr_record *s) {
  return s && (s->sflags & OPTMNU_POPUP_SFLAGS) == OPTMNU_POPUP_SFLAGS;
}
// Opens the character-mode drop-down "kmoptmnu" under the element: 0 done,
// -1 when it cannot be opened or sized (nothing is left open).
int menu_optmnu_open_popup(fld_element *element, menu_optmnu_items *list);
// Runs the selection on the open drop-down (or the driver's list): its
// result, the final key in *key (0 when an item was accepted).
int menu_optmnu_select(fld_element *element, menu_optmnu_items *list, int *key);
// The popup's size for a list: rows and width shown, and where it opens
// (display coordinates of its border).
void menu_optmnu_popup_size(const fld_element *element, const menu_optmnu_items *list, int row, int col,
                            int display_rows, int display_cols, int *rows, int *width);

}  // extern "C"
