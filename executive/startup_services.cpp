// Executive services that start-up calls before the executive is built.
#include "executive/executive.h"

exe_mouse_hook_fn exe_mouse_hook = nullptr;

extern "C" {
// PENDING: local data blocks (sm_ldb_init loads the blocks named in the setup).
int sm_ldb_init(void) { return 0; }
// PENDING: mouse support (sm_mouse_init installs the mouse driver and hook).
int sm_mouse_init(void) { return 0; }
}
