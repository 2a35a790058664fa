// The slots of the executive's outward event hooks.
#include "executive/event_hooks.h"

bridge_event_fn bridge_event_hook = nullptr;
tm_screen_event_fn tm_screen_event_hook = nullptr;
tm_field_fn tm_field_hook = nullptr;
tm_object_fn tm_object_hook = nullptr;

extern "C" void exe_tell_screen_event(int flags, const char *name) {
  if (tm_screen_event_hook) tm_screen_event_hook(TM_SCREEN_EVENT, flags, 0, 0, name ? name : "");
}
