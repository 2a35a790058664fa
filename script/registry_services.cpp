// Neighbour services of the registry: the key reader's filter and timers, the
// character-mode menu driver and the OS layer's shared libraries.
#include "display/menus.h"
#include "script/registry_services.h"

#include "executive/keys.h"
#include "foundation/os/os.h"

namespace fw::script::svc {

void keyfilter_reread() { sm_keyfilter(-1); }

void key_timer_setup(reg_func_entry *list, int count, int kind) { ::key_timer_setup(list, count, kind); }

// The character-mode menu driver puts its bar aside before an installed
// function runs while a menu is up (op 9) and back afterwards (op 10).
// Nested calls each bring back only what they put aside.
void menu_driver_call(int op) {
  static int aside_depth = 0, aside_mask = 0;
  if (!menu_display_slot) return;
  if (op == 9) {
    const bool running = menu_driver_mode() != -1;
    if (aside_depth < 31 && running) aside_mask |= 1 << aside_depth;
    ++aside_depth;
    if (running) menu_display_slot(9, 0, nullptr);
  } else if (aside_depth > 0) {
    --aside_depth;
    if (aside_depth < 31 && (aside_mask & (1 << aside_depth))) {
      aside_mask &= ~(1 << aside_depth);
      menu_display_slot(10, 0, nullptr);
    }
  }
}

// Loaded shared libraries are kept by the OS layer.
int slib_load(const char *path) { return sm_slib_load(path); }
reg_func slib_proc(const char *name) { return reinterpret_cast<reg_func>(sm_slib_proc(name)); }
void slib_unload_all() { rt_slib_unload_all(); }

}  // namespace fw::script::svc
