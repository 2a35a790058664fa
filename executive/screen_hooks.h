// Hooks around opening, starting and resizing screens: the screen editor's
// hook and the bridges' screen hook. The slots live here, below the tools
// and bridges that fill them; an empty slot means nobody listens (the engine
// itself installs neither).
#pragma once

struct scr_record;

extern "C" {

// Ops of the editor hook (op, argument, data).
enum {
  EDITOR_OP_RESIZE = 4,  // (0 before: nonzero vetoes / 1 after, exe_editor_resize) a screen's size changes
  EDITOR_OP_TITLE = 5,   // (0, exe_editor_title) the title of a screen in design mode
  EDITOR_OP_READ = 11    // (product version, screen) a screen was read while the editor drives the engine
};
struct exe_editor_resize {
  scr_record *screen;
  int rows, cols;  // the new size
};
// What the editor answers for a title: the hook returns 1 when the screen
// comes from the repository, 0 when `library` names the open library it
// comes from (-1 none), negative when it has no answer; `read_only` nonzero
// adds " (Read-Only)".
struct exe_editor_title {
  scr_record *screen;
  int library;
  int read_only;
};
typedef int (*exe_editor_fn)(int op, int arg, void *data);
extern exe_editor_fn exe_editor_hook;

// The bridges' screen hook: op 0 before a screen's own entry function runs,
// op 1 after its exit function ran, with the screen-function flags; op 19
// with the key (32767 the automatic key) before a key's control string runs.
enum { BRIDGE_SCREEN_BEFORE = 0, BRIDGE_SCREEN_AFTER = 1, BRIDGE_SCREEN_KEY = 19 };
typedef int (*bridge_screen_fn)(int op, scr_record *screen, int flags);
extern bridge_screen_fn bridge_screen_hook;

}  // extern "C"
