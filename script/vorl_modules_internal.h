// Script modules: what the loaders share.
#pragma once

#include "script/vorl_records.h"

namespace fw::script {
// Finds the include statements of a module just read and puts the modules
// they name in their place; 0 or a message number (the caller discards the
// module then).
int resolve_includes(vorl_proc *module, const char *name, int quiet);
// Shows a compile error as message SM_1VORL_ERR: the error's text, the
// line, the module name and the logical line.
void show_compile_error(int rc, int line, const char *name, const char *text);
// Starts a module instance: a public entry (public) or a new screen-module
// entry. Runs the top-level code in a frame whose module variables are the
// instance's. 0, or -1 when the instance cannot be made.
int start_instance(vorl_module *entry, bool screen, const char *screen_name);
}  // namespace fw::script
