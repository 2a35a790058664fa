// The host hook: how the engine reaches the application that hosts it (an
// outside layer around the executable). The application fills the slot;
// empty, every call answers 0.
#pragma once

extern "C" {
// Ops of the host hook (op, argument, data).
enum {
  RT_HOST_MODAL = 11,  // (0, address of an int) the engine is about to hold, or give back, the input
};

typedef int (*rt_host_fn)(int op, int arg, void *data);
extern rt_host_fn rt_host_slot;

// Calls the host hook when one is installed; 0 otherwise.
int rt_host_hook(int op, int arg, void *data);
// Installs a host hook (null removes it); returns the previous one.
rt_host_fn rt_set_host_hook(rt_host_fn fn);
}
