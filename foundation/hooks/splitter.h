// The splitter hook: how the core reaches split screens. The slot lives
// below its callers; the splitter component fills it in when it starts.
#pragma once

extern "C" {
// Ops of splitter_hook (op, argument, data).
enum {
  SPLIT_OP_READ = 1,           // (0, {stream, header}) a screen file's splitter record; (0, null)
                               // after the screen record of a screen with splitters
  SPLIT_OP_SCREEN_FREED = 2,   // (0, screen) a screen is being freed
  SPLIT_OP_SCREEN_START = 3,   // (0 before / 1 after, screen) a screen starts
  SPLIT_OP_WRITE = 4,          // (0, {stream, screen}) write the screen's splitter records
  SPLIT_OP_FIND = 5,           // (0, obj_name_request) find a frameset or pane by name
  SPLIT_OP_PROP_GET = 6,       // (0, prop_access) a frameset or pane property
  SPLIT_OP_PROP_SET = 7,
  SPLIT_OP_PANE_SCREEN = 8,    // (0, pane) show the screen the pane names
  SPLIT_OP_WALK = 10,          // (0, obj_walk_request) walk framesets and panes
  SPLIT_OP_CLOSING = 11,       // (0, null) before a window closes; nonzero: the close loop goes on
  SPLIT_OP_FORM_WINDOW = 200,  // (0, form record) a form's window was made: its splitters are made
  SPLIT_OP_PANE = 204,         // (0, split_pane_request) the pane a desktop point lies in
  SPLIT_OP_RECALC = 205,       // (0, form record) the form's geometry changed: panes are laid out again
  SPLIT_OP_SIZES_READ = 206,   // (0, splitter) row heights or column widths are read
  SPLIT_OP_SIZES_SET = 207,    // (0, splitter) they were set
  SPLIT_OP_REBUILT = 208,      // (0, splitter) its rows or columns changed
  SPLIT_OP_OLD_LAYOUT = 209,   // (0, old layout) before the old panes go
};

// Null while screens have no splitters.
typedef int (*splitter_hook_fn)(int op, int arg, void *data);
extern splitter_hook_fn splitter_hook;
}
