// What the registry needs of the foundation, the form executive and the
// character display. Each service here stands in for its owner's entry until
// that entry exists, and is then replaced by a direct call.
#pragma once

#include <cstddef>

#include "script/registry.h"

namespace fw::script::svc {

// The form executive's I_INXFORM word (engine runs its own screens).
int in_xform();
void set_in_xform(int value);  // tests, until the executive owns the word

// The debugger and trace hook (op, sub-op, pointer, int); null when not set.
using trace_fn = int (*)(int op, int sub, void *p, int n);
extern trace_fn trace_hook;

// Colon expansion of a call text for a field and occurrence: 0 with *out a
// new heap text (or null when nothing was expanded), else a message number.
int colon_expand(char **out, const char *text, int field, int occurrence);

// Tells the key filter that the playback, record or availability hook changed.
void keyfilter_reread();
// Hands a timer list to the key reader.
void key_timer_setup(reg_func_entry *list, int count, int kind);
// Tells the current mouse driver that the mouse-driver list changed.
void mouse_driver_changed();
// Op 9 (before) or 10 (after a call) to the character-mode menu driver.
void menu_driver_call(int op);

// Heap copy of a path's file name without its directory; null when memory runs out.
char *file_name_only(const char *path);
// Reads a quoted word at *cursor into buf without its quotes, backslash
// escapes resolved; returns its length, negative when it is not terminated.
int scan_quoted_word(const char **cursor, char *buf, size_t size);
// strtol with the base chosen by prefix (0x, 0b); advances the cursor.
long strtol_prefixed(const char **cursor);

// Loaded shared libraries.
int slib_load(const char *path);        // 0 or -1
reg_func slib_proc(const char *name);   // most recently loaded first; null when none
void slib_unload_all();

}  // namespace fw::script::svc
