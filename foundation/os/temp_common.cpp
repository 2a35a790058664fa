// Temporary file names: names that do not exist yet, in the private
// directory the per-system file makes (fw::os::temp_dir).
#include <cstdio>
#include <string>

#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "foundation/os/os_internal.h"
#include "foundation/setup.h"

namespace {
struct NameState {
  char *name = nullptr;  // last name returned by sm_tmpnam
  unsigned counter = 0;  // next candidate number
};
NameState g_names;
}  // namespace

namespace fw::os::detail {
void reset_temp() {
  reset_private_dir();
  sm_ffree(g_names.name);
  g_names = NameState{};
}
}  // namespace fw::os::detail

extern "C" {

const char *sm_tmpnam(void) {
  if (g_names.name) {
    sm_ffree(g_names.name);
    g_names.name = nullptr;
  } else {
    const char *tmp = sm_getenv("TMP");
    const char *temp = sm_getenv("TEMP");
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
    std::snprintf(leaf, sizeof leaf, "%s%05X", prefix, g_names.counter++ & 0xFFFFF);
    const std::string candidate = dir + fw::os::detail::path_separator() + leaf;
    const int state = fw::os::detail::path_state(candidate);
    if (state > 0) continue;
    if (state < 0) return nullptr;
    g_names.name = sm_strdup(candidate.c_str());
    return g_names.name;
  }
  return nullptr;
}

}
