// Process-wide registers that start-up keeps for other subsystems.
#include "foundation/memory.h"
#include "foundation/startup/startup.h"

namespace {
struct Registers {
  const char *ini_name = nullptr;  // set by -ini, else a heap copy of the default
  bool ini_owned = false;
  void *mdi_client = nullptr;
  rt_db_hook db_hook = nullptr;
};
Registers g_reg;
}  // namespace

extern "C" {

const char *cfg_ini_name(void) {
  if (!g_reg.ini_name) {
    g_reg.ini_name = sm_strdup(fw::startup::kDefaultIniName);
    g_reg.ini_owned = true;
  }
  return g_reg.ini_name;
}

void cfg_set_ini_name(const char *name) {
  if (g_reg.ini_owned) sm_ffree(const_cast<char *>(g_reg.ini_name));
  g_reg.ini_name = name;
  g_reg.ini_owned = false;
}

void *rt_get_mdi_client(void) { return g_reg.mdi_client; }
void rt_set_mdi_client(void *client) { g_reg.mdi_client = client; }

void cfg_set_db_shutdown_hook(rt_db_hook hook) {
  if (hook) g_reg.db_hook = hook;
}
rt_db_hook rt_db_interface_hook(void) { return g_reg.db_hook; }

}

namespace fw::startup {
void reset_registers() {
  cfg_set_ini_name(nullptr);
  g_reg = Registers{};
}
}  // namespace fw::startup
