// Splitters: the hook the splitter component installs when it starts.
#pragma once

extern "C" {
// (op, argument, data); null while screens have no splitters. Ops the object
// model uses: 2 a screen is being freed, 5 find a frameset or pane by name,
// 10 walk framesets and panes.
typedef int (*splitter_hook_fn)(int op, int arg, void *data);
extern splitter_hook_fn splitter_hook;
}
