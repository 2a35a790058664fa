// The executive's start hook: told of application close (1, -1, null),
// shutdown (16, 0, null) and of a help topic that begins with "@" (12, 0,
// the help hook's argument list as a va_list pointer). Empty unless an
// application installs one.
#pragma once

extern "C" {
typedef int (*exe_start_hook_fn)(int code, int arg, void *data);
extern exe_start_hook_fn exe_start_hook;
}
