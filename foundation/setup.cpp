// Setup variables and option strings.
#include "foundation/setup.h"

#include <cstdlib>
#include <cstring>

#include "foundation/memory.h"

namespace {
constexpr int kOptionSlots = 24;
struct SetupState {
  char *options[kOptionSlots] = {};
  cfg_getenv_hook getenv_hook = nullptr;  // replaces the environment lookup
};
SetupState g_setup;
}  // namespace

extern "C" {

const char *sm_soption(int slot, const char *value) {
  if (slot < 0 || slot >= kOptionSlots) return nullptr;
  char *prev = rt_scratch_buffer();
  const char *old = g_setup.options[slot] ? g_setup.options[slot] : "";
  std::strncpy(prev, old, 255);
  prev[255] = '\0';
  sm_ffree(g_setup.options[slot]);
  g_setup.options[slot] = (value && *value) ? sm_strdup(value) : nullptr;
  return prev;
}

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

// PENDING: setup variables (staged values from the initialisation file, setup
// files, terminal alternatives); until the setup loader lands nothing is
// staged and the environment answers.
const char *cfg_staged_value(int row) { return nullptr; }
const char *cfg_setup_value(const char *name, int allow_prompt) { return sm_getenv(name); }
int cfg_load_setup(const void *image) { return 0; }
int cfg_drop_second_table(void) { return 0; }
// PENDING: start-up script modules (SMINITVORL loaded as public modules).
int sm_load_init_vorl(void) { return 0; }

}

namespace fw::setup {
void reset() {
  for (auto &o : g_setup.options) {
    sm_ffree(o);
    o = nullptr;
  }
  g_setup.getenv_hook = nullptr;
}
}  // namespace fw::setup
