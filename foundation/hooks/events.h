// The event hook: the engine's parts report events (class, subtype, object,
// value) to it; the trace takes its place while it records. The slot lives
// below its callers and the trace; the executive owns what is installed.
#pragma once

extern "C" {
typedef int (*exe_event_fn)(int cls, int subtype, void *object, int value);
extern exe_event_fn exe_event_hook;
// Installs an event hook and returns the previous one; while the trace is
// installed the new hook is the one the trace passes events on to.
exe_event_fn exe_set_event_hook(exe_event_fn fn);
}
