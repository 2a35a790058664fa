// Process-wide registers that start-up keeps for other subsystems.
#include "foundation/registers.h"

#include "foundation/memory.h"

int rt_start_flags = 0;
int rt_setup_result = 0;
int rt_started = 0;
struct rt_startup_hooks rt_startup = {};

namespace {
struct Registers {
  const char *ini_name = nullptr;  // set by -ini, else a heap copy of the default
  bool ini_owned = false;
  void *mdi_client = nullptr;
  rt_db_hook db_hook = nullptr;
  char term_type[fw::registers::kTermTypeSize] = {};  // the terminal type in force
};
Registers g_reg;
}  // namespace

extern "C" {

const char *cfg_ini_name(void) {
  if (!g_reg.ini_name) {
    g_reg.ini_name = sm_strdup(fw::registers::kDefaultIniName);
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

char *rt_term_type(void) { return g_reg.term_type; }

}

namespace fw::registers {
void reset() {
  cfg_set_ini_name(nullptr);
  g_reg = Registers{};
  rt_start_flags = 0;
  rt_setup_result = 0;
  rt_started = 0;
}
}  // namespace fw::registers
