// The system's shared-library loader, POSIX.
#include <dlfcn.h>

#include <cerrno>

#include "foundation/os/os_internal.h"

namespace fw::os::detail {

// The Windows system libraries ("KERNEL32", "USER32") have no counterpart
// here: the C library's procedures are already there, so nothing is loaded.
const char *const *default_libraries() {
  static const char *const none[] = {nullptr};
  return none;
}

void *library_open(const char *name, int *error) {
  errno = 0;
  void *handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  // dlopen reports a text, not a number: keep errno when it says something.
  if (!handle) *error = errno ? errno : ENOENT;
  return handle;
}

void library_close(void *handle) { dlclose(handle); }

void *library_symbol(void *handle, const char *name) { return dlsym(handle, name); }

}  // namespace fw::os::detail
