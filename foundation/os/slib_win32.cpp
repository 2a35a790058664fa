// The system's shared-library loader, Win32.
#include <windows.h>

#include "foundation/os/os_internal.h"

namespace fw::os::detail {

const char *const *default_libraries() {
  static const char *const names[] = {"KERNEL32", "USER32", nullptr};
  return names;
}

void *library_open(const char *name, int *error) {
  HMODULE handle = LoadLibraryA(name);
  if (!handle) {
    *error = static_cast<int>(GetLastError());
    if (*error == 0) *error = -1;
  }
  return reinterpret_cast<void *>(handle);
}

void library_close(void *handle) { FreeLibrary(static_cast<HMODULE>(handle)); }

void *library_symbol(void *handle, const char *name) {
  return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

}  // namespace fw::os::detail
