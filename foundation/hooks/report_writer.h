// The report writer hook: how the core reaches the report writer. The slot
// lives below its callers; the report writer fills it in when it starts.
#pragma once

extern "C" {
// (op, argument, data); null until the report writer's initialisation
// installs it. Ops the object model uses: 10 walk report objects, 11 an object
// is being freed, 14 copy, 15 delete, 18 find by name, 23 cached fonts,
// 29 colour code, 30 layout-area font.
typedef int (*rw_hook_fn)(int op, int arg, void *data);
extern rw_hook_fn rw_hook;
}
