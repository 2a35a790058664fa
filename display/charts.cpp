// The chart engine's hook and the stand-ins start-up calls.
#include "display/display.h"

chart_hook_fn chart_hook = nullptr;

extern "C" {

// PENDING: chart engine (descriptor check and the library closed at exit).
int chart_desc_check(void) { return 0; }
void chart_atexit_register(void) {}

}  // extern "C"
