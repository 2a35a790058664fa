// The web-deployment hook: how the core learns that the web-deployment
// module runs. The slot lives below its callers; the module fills it in
// when it registers its properties (web_register_props). Only its presence
// is asked so far: charts keep their screen colours while it is set. Empty,
// the engine runs as a desktop program.
#pragma once

extern "C" {
typedef int (*web_hook_fn)(int op, void *data);
extern web_hook_fn web_hook;
}
