// Executive services that start-up calls before the executive is built.
#include "executive/executive.h"

exe_mouse_hook_fn exe_mouse_hook = nullptr;

extern "C" {
// PENDING: local data blocks (sm_ldb_init loads the blocks named in the setup).
int sm_ldb_init(void) { return 0; }
// PENDING: data bundles (named bundles with items and occurrences).
int sm_create_bundle(const char *name) { return 0; }
int sm_append_bundle_item(const char *name) { return 0; }
int sm_append_bundle_data(const char *name, int item, const char *data) { return 0; }
}
