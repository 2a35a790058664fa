// Temporary file names: names that do not exist yet, in the private
// directory the per-system file makes (fw::os::temp_dir).
#include <cstdio>
#include <string>

#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "foundation/os/os_internal.h"
#include "foundation/os/os_state.h"
#include "foundation/setup.h"

namespace {
// The OS layer's state (os_state.h).
fw::os::State &os_state() { return fw::os::state(); }
}  // namespace

namespace fw::os::detail {
void reset_temp() {
  reset_private_dir();
  sm_ffree(os_state().names.name);
  os_state().names = {};
}
}  // namespace fw::os::detail

extern "C" {

char rt_path_separator(void) { return fw::os::detail::path_separator(); }

const char *sm_tmpnam(void) {
  // The name returned by the previous call is freed here, so a caller must copy a name it needs
  // past the next call.
  if (os_state().names.name) {
    sm_ffree(os_state().names.name);
    os_state().names.name = nullptr;
  } else {
    const char *tmp = sm_getenv("TMP");
    const char *temp = sm_getenv("TEMP");
    // The directory is made under TMP if that is set, so a TEMP value is copied into a missing or
    // empty TMP before temp_dir runs.
    if ((!tmp || !*tmp) && temp && *temp) {
      std::string put = "TMP=" + std::string(temp);
      rt_putenv(put.c_str());
    }
  }
  const std::string dir = fw::os::temp_dir();
  if (dir.empty()) return nullptr;
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "Wek%X", fw::os::detail::process_number());
  for (int tries = 0; tries < 100000; ++tries) {
    char leaf[64];
    // The counter moves on with each try, so two calls in a row differ even if no file was made.
    // Process 0x1A2B at counter 3 gives Wek1A2B00003; the mask keeps five hex digits.
    std::snprintf(leaf, sizeof leaf, "%s%05X", prefix, os_state().names.counter++ & 0xFFFFF);
    const std::string candidate = dir + fw::os::detail::path_separator() + leaf;
    const int state = fw::os::detail::path_state(candidate);
    // Above 0 the name is taken and the next is tried; below 0 the system could not tell, so the
    // search ends.
    if (state > 0) continue;
    if (state < 0) return nullptr;
    os_state().names.name = sm_strdup(candidate.c_str());
    return os_state().names.name;
  }
  return nullptr;
}

}
