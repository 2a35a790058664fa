// Hooks through which the transaction manager and the bridges hear of the
// executive's screen and field events. The slots live here, below the
// subsystems that fill them; an empty slot means nobody listens.
#pragma once

struct fld_element;

extern "C" {

// Ops of the bridge event hook (op, object, data).
enum {
  BRIDGE_EV_FIELD_ENTRY = 2,   // (element, 0) a field was entered
  BRIDGE_EV_FIELD_EXIT = 3,    // (element, 0) a field is left
  BRIDGE_EV_FIELD_VALID = 4,   // (element, flags) validation: nonzero fails, 1 passes in continue mode
  BRIDGE_EV_GROUP_ENTRY = 5,   // (group, flags) before its functions: nonzero answers for them
  BRIDGE_EV_GROUP_EXIT = 6,    // (group, flags) after its functions: negative refuses the exit
  BRIDGE_EV_GROUP_VALID = 7,   // (group, flags) before its functions: negative fails validation
  BRIDGE_EV_GRID_ENTRY = 8,    // (grid, bridge_grid_event) before its function: nonzero answers for it
  BRIDGE_EV_GRID_EXIT = 9,     // (grid, bridge_grid_event) after its function
  BRIDGE_EV_GRID_VALID = 10,   // (grid, bridge_grid_event) before its function: nonzero fails
  BRIDGE_EV_GRID_ROW_ENTRY = 11,  // (grid, bridge_grid_event) before the row's function
  BRIDGE_EV_GRID_ROW_EXIT = 12,   // (grid, bridge_grid_event) after the row's function
  BRIDGE_EV_ACTIVATE = 13,     // (element, key) a button or menu item: nonzero takes the key
  BRIDGE_EV_DOUBLE_CLICK = 14, // (element, occurrence) a double click: nonzero takes it
  BRIDGE_EV_CARD_ENTRY = 15,   // (card field, reason) before its entry function
  BRIDGE_EV_CARD_EXPOSE = 16,  // (card field, reason) before its expose function
  BRIDGE_EV_CARD_EXIT = 17,    // (card field, reason) after its exit function
  BRIDGE_EV_CARD_HIDE = 18     // (card field, reason) after its hide function
};
// What the grid events pass: a member field's element, its occurrence or the
// row number, and the flags.
struct bridge_grid_event {
  fld_element *member;
  int number;
  int flags;
};
typedef int (*bridge_event_fn)(int op, void *object, void *data);
extern bridge_event_fn bridge_event_hook;

// Screen events of the transaction manager's and report writer's hook:
// (op 5, flags, 0, 0, screen name), flags K_EXIT (16), K_EXPOSE + K_EXIT
// (272) or K_EXPOSE + K_ENTRY (384).
// Op 4 tells of occurrences of a field without a store moving: (4, count,
// the occurrence's four flag bytes as one word, occurrence, element) before
// the move and (4, 0, 0, 0, element) after it; the element pointer travels
// in the name argument.
enum { TM_OCC_MOVE = 4, TM_SCREEN_EVENT = 5 };
typedef int (*tm_screen_event_fn)(int op, int flags, int unused1, int unused2, const char *name);
extern tm_screen_event_fn tm_screen_event_hook;

// The transaction manager's field hook (op, flags, field, occurrence, text).
enum {
  TM_FIELD_TYPED = 2,     // a character was typed (the new text)
  TM_FIELD_VALID = 6,     // the field was validated: nonzero fails, 1 passes in continue mode
  TM_FIELD_INSDEL = 7,    // INSL or DELL on a protected occurrence: nonzero allows it
  TM_FIELD_ENTRY = 8      // the field was entered
};
typedef int (*tm_field_fn)(int op, int flags, int field, int occurrence, const char *text);
extern tm_field_fn tm_field_hook;

// The transaction manager's hook for the reports that carry an object
// (op, a, field, occurrence, data): op 3 a range of occurrences changes
// (count a from occurrence; all zeros before and after a ring lets go of
// occurrences), op 4 occurrences of a scrolling array are inserted (a > 0,
// after the insert) or deleted (a < 0, before the delete) at occurrence,
// followed by op 4 with zeros, op 7 asks whether the current transaction
// updates (data: an object of the screen; 1 yes), op 12 comes before a
// screen's module runs, op 5 with the entry flags in a after it, op 11
// after the menu bar was set up.
enum { TM_OBJ_RANGE = 3, TM_OBJ_INSDEL = 4, TM_OBJ_SCREEN = 5, TM_OBJ_UPDATING = 7, TM_OBJ_MENUBAR = 11, TM_OBJ_SCREEN_FUNC = 12 };
typedef int (*tm_object_fn)(int op, int a, int field, int occurrence, void *data);
extern tm_object_fn tm_object_hook;

// Tells the screen-event hook, when installed, of an exit or entry.
void exe_tell_screen_event(int flags, const char *name);
// The screen-function mode: 1 (normal) runs the exit and entry processing of
// windows left or revealed.
int exe_screen_func_mode(void);
}
