// The splitter hook: how the core reaches split screens. The slot lives
// below its callers; the splitter component fills it in when it starts.
#pragma once

extern "C" {
// (op, argument, data); null while screens have no splitters. Ops the object
// model uses: 2 a screen is being freed, 5 find a frameset or pane by name,
// 10 walk framesets and panes.
typedef int (*splitter_hook_fn)(int op, int arg, void *data);
extern splitter_hook_fn splitter_hook;
}
