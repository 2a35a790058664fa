// Process-wide registers that start-up keeps for other subsystems.
#include "foundation/registers.h"

#include "foundation/foundation_state.h"
#include "foundation/memory.h"

namespace {
// The foundation's state (foundation_state.h).
fw::foundation::State &fdn() { return fw::foundation::state(); }
}  // namespace

int rt_start_flags = 0;
int rt_setup_result = 0;
int rt_started = 0;
struct rt_startup_hooks rt_startup = {};

extern "C" {

core_app_hook_fn core_app_hook = nullptr;
int core_editor_flag = 0;

const char *cfg_ini_name(void) {
  // The default name is duplicated on first use and marked as owned, so that cfg_set_ini_name
  // knows it has to free it.
  if (!fdn().registers.ini_name) {
    fdn().registers.ini_name = sm_strdup(fw::registers::kDefaultIniName);
    fdn().registers.ini_owned = true;
  }
  return fdn().registers.ini_name;
}

void cfg_set_ini_name(const char *name) {
  if (fdn().registers.ini_owned) sm_ffree(const_cast<char *>(fdn().registers.ini_name));
  // The pointer is kept, not the text, so the caller's string must stay alive while it is set.
  // Null makes the next cfg_ini_name return the default again.
  fdn().registers.ini_name = name;
  fdn().registers.ini_owned = false;
}

void *rt_get_mdi_client(void) { return fdn().registers.mdi_client; }
void rt_set_mdi_client(void *client) { fdn().registers.mdi_client = client; }

void rt_main_args_set(const rt_main_args *args) {
  auto &r = fdn().registers;
  r.main_args = args ? *args : rt_main_args{};
  // The flag lets rt_main_args_get return null for arguments that were not set, rather than a
  // pointer to an empty structure.
  r.main_args_set = args != nullptr;
}

const rt_main_args *rt_main_args_get(void) {
  const auto &r = fdn().registers;
  return r.main_args_set ? &r.main_args : nullptr;
}

void cfg_set_db_shutdown_hook(rt_db_hook hook) {
  // A null hook is ignored, so a hook once set can be replaced here but not removed; reset clears
  // it.
  if (hook) fdn().registers.db_hook = hook;
}
rt_db_hook rt_db_interface_hook(void) { return fdn().registers.db_hook; }

char *rt_term_type(void) { return fdn().registers.term_type; }

int rt_engine_state(void) { return fdn().registers.engine_state; }
int rt_set_engine_state(int state) {
  int old = fdn().registers.engine_state;
  fdn().registers.engine_state = state;
  return old;
}

}

namespace fw::registers {
void reset() {
  // Must come before the registers are overwritten: it frees an owned name, whose pointer and flag
  // the next line wipes.
  cfg_set_ini_name(nullptr);
  fdn().registers = {};
  rt_start_flags = 0;
  rt_setup_result = 0;
  rt_started = 0;
}
}  // namespace fw::registers
