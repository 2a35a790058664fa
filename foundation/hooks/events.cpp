// The event hook slot.
#include "foundation/hooks/events.h"

#include "foundation/trace.h"

// Keeps one replaceable event callback.
exe_event_fn exe_event_hook = nullptr;

extern "C" {
exe_event_fn exe_set_event_hook(exe_event_fn fn) {
  // Overwriting the slot here would cut the trace off from events.
  if (exe_event_hook == trc_hook) return trc_chain(fn);
  exe_event_fn old = exe_event_hook;
  exe_event_hook = fn;
  return old;
}
}
