// Moving between fields: the current element, the go-to family, the
// tab-order search and the arrow keys.
#pragma once

#include <cstdint>

struct scr_record;
struct fld_record;
struct fld_element;
struct edit_item_ref;

// Search flags of the tab-order search and the candidate test; the routing
// bits of a key (VF_ROUTE) plus the menu bit.
enum : int {
  NAV_MENU = 0x001,        // menu-mode search: menu fields are the normal targets
  VF_CARD = 0x002,         // cards below the top card may take the cursor
  VF_GROUP = 0x004,        // group scope
  VF_CHANGE = 0x008,       // with VF_GROUP: leave the group (a group is one stop)
  VF_OFFSCREEN = 0x010,    // arrays are walked occurrence by occurrence
  VF_NOPROT = 0x020,       // tab protection refuses only with entry protection
  VF_LABEL = 0x040,        // label widgets are examined
  VF_WWRAP_1FIELD = 0x080, // a word-wrapped array is one field, entered at its first line
  NAV_ON_CARD = 0x100,     // from a tab card: only widgets on that card
  NAV_HIDDEN_ONLY = 0x200, // hidden-by-cards test looks only at hidden cards and decks
  NAV_NO_EDITS = 0x400,    // next-field and previous-field edits ignored
  NAV_KEEP_EMPTY = 0x800,  // an empty grouped field or list box is not skipped
  VF_ROUTE = 252
};

extern "C" {

// The search flags of a key: its routing byte masked with VF_ROUTE, plus the
// menu bit on a screen in menu mode.
int nav_search_flags(int key);

// The only place the current element changes (null: none).
void nav_set_current(scr_record *screen, fld_element *element);
void nav_mark_cursor_moved(scr_record *screen);
// -1 unless 0 <= row < rows and 0 <= column < columns.
int nav_set_cursor(scr_record *screen, int row, int column);
int nav_goto_position(int row, int column);

int sm_gofield(int field);
int sm_n_gofield(const char *name);
int sm_e_gofield(const char *name, int element);
int sm_i_gofield(const char *name, int occurrence);
int sm_o_gofield(int field, int occurrence);
int sm_off_gofield(int field, int offset);
int sm_n_off_gofield(const char *name, int offset);
int sm_e_off_gofield(const char *name, int element, int offset);
int sm_i_off_gofield(const char *name, int occurrence, int offset);
int sm_o_off_gofield(int field, int occurrence, int offset);
int nav_gofield_ref(edit_item_ref *ref, int occurrence);
int nav_gofield_obj(int id_space, int obj_id, int occurrence);
int nav_gofield_offset(int id_space, int obj_id, int occurrence, int offset);
int nav_gofield_element(fld_element *element);

// The candidate test: 1 may take the cursor, 0 skip this occurrence, -1 never.
int nav_can_enter(int index, int occurrence, int flags);
// The tab-order search from a 0-based element index (outside the table: from
// outside); direction 1, -1, or 2/-2 for one step. A 0-based index or -1.
int nav_next_field(int start, int *occurrence, int flags, int direction);
int nav_next_after(int index, int flags);
int nav_next_after_pos(int row, int column, int flags);
int nav_tab_from_field(fld_record *field, int flags);
int nav_backtab_to_start(int flags);

int sm_tab(void);
int sm_backtab(void);
int sm_nl(void);
int sm_home(void);
int sm_last(void);
// TAB and BACK with given flags in place of the routing byte.
int nav_tab_by_flags(int flags);
int nav_backtab_by_flags(int flags);

int sm_leave(void);
int sm_return(void);
// While the screen is left to a program (between sm_leave and sm_return):
// shows a message under the program's output and waits for it to be
// acknowledged, then leaves the terminal to the program again.
void exe_acknowledge_left(const char *text);

// Arrow and extend keys.
int nav_vert_arrow(int key, int flags);
int nav_horiz_arrow(int key, int flags);
int nav_vert_nearest(int direction, int flags, int move);
int nav_horiz_nearest(int direction, int flags, int move);
int nav_arrow_tab_order(int direction, int flags, int move, int wrap, int honour_edits);
int nav_extend_page(int key);
void nav_cursor_save(void);
void nav_cursor_restore(void);

}  // extern "C"
