// The system's shared-library loader, Win32.
#include <windows.h>

#include <string>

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
    // sm_slib_load stores this number as its error, where 0 means success, so a failure without a
    // system code becomes -1.
    if (*error == 0) *error = -1;
  }
  return reinterpret_cast<void *>(handle);
}

void library_close(void *handle) { FreeLibrary(static_cast<HMODULE>(handle)); }

void *library_symbol(void *handle, const char *name) {
  return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

std::string library_error_text(int error) {
  char text[512] = "";
  // Inserts are ignored because no arguments are passed for placeholders such as %1 in the
  // system's texts.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, DWORD(error), 0, text,
                           sizeof text, nullptr);
  // When no message is found n is 0 and the result is empty; otherwise the line end that system
  // messages carry is stripped below.
  std::string out(text, n);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
  return out;
}

}  // namespace fw::os::detail
