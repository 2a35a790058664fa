// Setup variables.
#include "foundation/setup.h"

#include <cstdlib>

namespace {
struct SetupState {
  cfg_getenv_hook getenv_hook = nullptr;  // replaces the environment lookup
};
SetupState g_setup;
}  // namespace

extern "C" {

const char *sm_getenv(const char *name) {
  if (!name) return nullptr;
  if (g_setup.getenv_hook) return g_setup.getenv_hook(name);
  return std::getenv(name);
}

cfg_getenv_hook cfg_set_getenv_hook(cfg_getenv_hook hook) {
  cfg_getenv_hook old = g_setup.getenv_hook;
  g_setup.getenv_hook = hook;
  return old;
}

// PENDING: setup variables (cfg_daroza resolving the staged DAROZA, then the
// environment, once per process); until the setup loader lands the
// environment is read on every call, with the same fallback.
const char *cfg_daroza(void) {
  const char *d = sm_getenv("DAROZA");
  return (d && *d) ? d : "\\bovrand";
}

// PENDING: setup variables (cfg_staged_value over the table the Windows
// driver stages from the initialisation file); until the setup loader lands
// nothing is staged.
const char *cfg_staged_value(int row) { return nullptr; }

}
