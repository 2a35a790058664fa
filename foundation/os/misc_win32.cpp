// The user and account names, the code page and the terminal test, Win32.
#include <windows.h>

#include <string>

#include "foundation/os/os.h"
#include "foundation/os/os_internal.h"

namespace fw::os::detail {
// The system writes straight into the buffer and refuses a longer name.
bool system_user_name(char *out, size_t size) {
  DWORD n = static_cast<DWORD>(size);
  return GetUserNameA(out, &n) && out[0];
}
std::string system_account_name() {
  char name[257];  // the longest user name and its NUL
  DWORD size = sizeof name;
  if (!GetUserNameA(name, &size) || !name[0]) return "";
  return name;
}
}  // namespace fw::os::detail

extern "C" {
int rt_ansi_code_page(void) { return static_cast<int>(GetACP()); }

// A console, not just any character device: the C run time's isatty also
// says yes for NUL, and a question put there would read end of input.
int rt_stdin_is_terminal(void) {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) ? 1 : 0;
}
}

// The system's random source (RtlGenRandom), exported by advapi32 under
// this name.
extern "C" BOOLEAN WINAPI SystemFunction036(PVOID buffer, ULONG length);

extern "C" int rt_random_bytes(void *buffer, size_t count) {
  auto *p = static_cast<unsigned char *>(buffer);
  while (count > 0) {
    ULONG n = count > 0x10000 ? 0x10000 : static_cast<ULONG>(count);
    if (!SystemFunction036(p, n)) return -1;
    p += n;
    count -= n;
  }
  return 0;
}
