// Option menus and combo boxes (widget kinds 5 and 14) on the native
// "combobox": the item list filled from the field's, the field's value shown
// (a value that is no item kept as an extra first item, the foreign item),
// the drop-down's height and driver ops 0x41A and 0x41B. The text rules
// (preparation, the part of an edit text that changed, the exact search and
// the height) need no window and are built on every system.
#pragma once

#include <cstdint>

struct pi_field_rec;

extern "C" {

struct mw_field_rec;

// ---- plain rules ----
// A text prepared for these controls: trailing blanks cut, a single blank
// made empty; at most size - 1 characters into out. Returns out.
char *wc_combo_trim(const char *text, char *out, int size);

// The part of an edit text that changes from `old_text` to `new_text`:
// the range [*first, *end) of the old text is replaced by the `*count`
// characters of the new text from *first. 0 when nothing is to be replaced.
int wc_combo_replace_range(const char *old_text, const char *new_text, int *first, int *end, int *count);

// The window height that shows `rows` rows of the drop-down under a
// selection field: rows and selection field of `text_height`, two borders
// of `border` and the vertical widget margin; at most half the monitor's
// height less one text row.
int wc_combo_height_for_rows(int rows, int text_height, int border, int margin, int monitor_height);

// The exact search over a list whose own search ignores case: `find`
// answers the next index whose text equals `text` ignoring case, searching
// after `after` (-1: from the start) and wrapping around, or -1; `get`
// copies an item's text. The index of the first item equal with case, or
// -1 when none is (a wrap to an index not after the last one ends it).
typedef int (*wc_combo_find_fn)(void *list, int after, const char *text);
typedef int (*wc_combo_text_fn)(void *list, int index, char *out, int size);
int wc_combo_exact_index(wc_combo_find_fn find, wc_combo_text_fn get, void *list, const char *text);

// ---- on the window (combo_win32.cpp) ----
int wc_combo_init(mw_field_rec *field, int creating);
// Rebuilds the items (forced: at the drop-down); the item count.
int wc_combo_fill(mw_field_rec *field, int forced);
// Op 0x41A: the list dropped (1) or closed (0); data the presentation field record.
int wc_combo_drop(int show, pi_field_rec *record);
// Op 0x41B: the 0-based item selected; data the presentation field record.
int wc_combo_set_selection(int index, pi_field_rec *record);
// Kind 5's and kind 14's branches of op 0x40E.
void wc_optmenu_set_text(mw_field_rec *field, const char *text);
void wc_combo_set_edit_text(mw_field_rec *field, const char *text);
// The item equal to `text` (with case) selected: its index, or -1.
int wc_combo_select_exact(void *window, const char *text);
// The window sized to show `rows` rows of its list.
void wc_combo_fit_height(mw_field_rec *field, int rows);
// The first dropped "ComboBox" from the focus window up to `window` closed:
// 1, or 0 when none was.
int wc_combo_close_dropdown(void *window);
// A notification of the form window's WM_COMMAND (CBN_DROPDOWN,
// CBN_CLOSEUP, CBN_SELENDOK, CBN_SELENDCANCEL): 1 when handled.
int wc_combo_command(mw_field_rec *field, void *window, int code);
// A left-button release in a dropped combo box selects the field's text.
void wc_combo_sync_on_release(mw_field_rec *field, void *window);
int wc_combo_is_dropped(void *window);
// The field occurrence's text, prepared, in a buffer of its own that lives
// until the next call.
const char *wc_combo_field_text(mw_field_rec *field);
// The edit child's drop target revoked before the window goes.
void wc_combo_release(mw_field_rec *field);

}  // extern "C"
