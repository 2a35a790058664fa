// Neighbour services of the registry: the key reader's filter and timers, the
// character-mode menu driver and the OS layer's shared libraries.
#include "script/registry_services.h"

#include "executive/keys.h"
#include "foundation/os/os.h"

namespace fw::script::svc {

void keyfilter_reread() { sm_keyfilter(-1); }

void key_timer_setup(reg_func_entry *list, int count, int kind) { ::key_timer_setup(list, count, kind); }

// PENDING: the character-mode menu driver (its ops 9 before and 10 after an
// installed function runs while a menu is up); until menus exist no menu runs.
void menu_driver_call(int op) {}

// Loaded shared libraries are kept by the OS layer.
int slib_load(const char *path) { return sm_slib_load(path); }
reg_func slib_proc(const char *name) { return reinterpret_cast<reg_func>(sm_slib_proc(name)); }
void slib_unload_all() { rt_slib_unload_all(); }

}  // namespace fw::script::svc
