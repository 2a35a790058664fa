// The host hook slot.
#include "foundation/hooks/host.h"

// Forwards host calls through one replaceable callback.
rt_host_fn rt_host_slot = nullptr;

extern "C" {

// A 0 may also be the installed hook's own answer.
int rt_host_hook(int op, int arg, void *data) { return rt_host_slot ? rt_host_slot(op, arg, data) : 0; }

rt_host_fn rt_set_host_hook(rt_host_fn fn) {
  rt_host_fn old = rt_host_slot;
  rt_host_slot = fn;
  return old;
}

}  // extern "C"
