// Setup variables and option strings.
#include "foundation/setup.h"

#include <cstdlib>
#include <cstring>

#include "foundation/memory.h"

namespace {
constexpr int kOptionSlots = 24;
struct SetupState {
  char *options[kOptionSlots] = {};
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

// PENDING: setup variables (getenv hook, setup files, staged ini values and
// terminal alternatives); until they land the process environment answers.
const char *sm_getenv(const char *name) { return name ? std::getenv(name) : nullptr; }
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
}
}  // namespace fw::setup
