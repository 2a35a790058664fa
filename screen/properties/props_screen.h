// Screen property handlers: the hook they ask about components.
#pragma once

extern "C" {
// The service hook: op 14 with 0 or 1 makes a screen a plain screen or a
// component. A slot the engine itself never fills.
typedef int (*screen_service_fn)(int op, int arg, void *data);
extern screen_service_fn screen_service_hook;
}
