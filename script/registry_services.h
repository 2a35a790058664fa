// What the registry needs of the key reader, the character-mode menu driver
// and the OS layer, behind one small set of calls.
#pragma once

#include <cstddef>

#include "script/registry.h"

namespace fw::script::svc {

// Tells the key filter that the playback, record or availability hook changed.
void keyfilter_reread();
// Hands a timer list to the key reader.
void key_timer_setup(reg_func_entry *list, int count, int kind);
// Op 9 (before) or 10 (after a call) to the character-mode menu driver.
void menu_driver_call(int op);

// Loaded shared libraries.
int slib_load(const char *path);        // 0 or -1
reg_func slib_proc(const char *name);   // most recently loaded first; null when none
void slib_unload_all();

}  // namespace fw::script::svc
