// The system's shared-library loader, POSIX.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "foundation/os/os_internal.h"

namespace fw::os::detail {

// The Windows system libraries ("KERNEL32", "USER32") have no counterpart
// here: the C library's procedures are already there, so nothing is loaded.
const char *const *default_libraries() {
  static const char *const none[] = {nullptr};
  return none;
}

namespace {
std::string g_last_error;  // the loader's text of its last failure

// The directory of the running program, with its final '/'; empty when
// the system does not say.
std::string program_directory() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string dir(path, static_cast<size_t>(n));
  const size_t slash = dir.rfind('/');
  return slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
}

}  // namespace

// A name without a directory is looked for beside the program first, then
// along the system's paths, as the Windows loader does.
void *library_open(const char *name, int *error) {
  errno = 0;
  void *handle = nullptr;
  if (name && !std::strchr(name, '/')) {
    const std::string dir = program_directory();
    if (!dir.empty() && access((dir + name).c_str(), F_OK) == 0)
      handle = dlopen((dir + name).c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  if (!handle) handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  // dlopen reports a text, not a number: keep errno when it says something.
  if (!handle) {
    *error = errno ? errno : ENOENT;
    const char *text = dlerror();
    g_last_error = text ? text : "";
  }
  return handle;
}

void library_close(void *handle) { dlclose(handle); }

void *library_symbol(void *handle, const char *name) {
  dlerror();
  void *p = dlsym(handle, name);
  if (!p) {
    const char *text = dlerror();
    g_last_error = text ? text : "";
  }
  return p;
}

std::string library_error_text(int error) {
  if (!g_last_error.empty()) return g_last_error;
  return error > 0 ? std::strerror(error) : "";
}

}  // namespace fw::os::detail
