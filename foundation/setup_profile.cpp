// Strings of initialisation files, through the OS layer's profile reader.
#include "foundation/os/os.h"
#include "foundation/setup.h"

extern "C" int cfg_profile_string(const char *section, const char *key, const char *def, char *buffer, int size,
                                  const char *file) {
  return rt_profile_string(section, key, def, buffer, size, file);
}
