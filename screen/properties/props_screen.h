// Screen property handlers: the hook they ask about components.
#pragma once

extern "C" {
// The service hook: SCREEN_SERVICE_COMPONENT with 0 or 1 makes a screen a
// plain screen or a component. A slot the engine itself never fills.
enum { SCREEN_SERVICE_COMPONENT = 14 };
typedef int (*screen_service_fn)(int op, int arg, void *data);
extern screen_service_fn screen_service_hook;
}
