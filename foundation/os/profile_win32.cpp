// Initialisation files, read by the system's profile function.
#include <windows.h>

#include "foundation/os/os.h"

extern "C" {

int rt_profile_string(const char *section, const char *key, const char *def, char *buffer, int size,
                      const char *file) {
  if (!buffer || size <= 0) return 0;
  return static_cast<int>(GetPrivateProfileStringA(section, key, def, buffer, static_cast<DWORD>(size), file));
}

}
