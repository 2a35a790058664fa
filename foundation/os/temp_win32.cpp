// Temporary file names, Win32.
//
// Names lie in a directory of this process's own, made once under TMP, TEMP
// or the system's temporary folder and removed with its content when the
// process exits, as on POSIX. The directory is made with a create-only call,
// so it is never one that somebody else prepared, and an access list that
// lets only the current user in.
#include <windows.h>
#include <direct.h>
#include <io.h>
#include <process.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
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

namespace {

void remove_private_dir() {
  if (os_state().temp.dir.empty()) return;
  _finddata_t data;
  std::string pattern = os_state().temp.dir + "\\*";
  intptr_t h = _findfirst(pattern.c_str(), &data);
  if (h != -1) {
    do {
      if (std::strcmp(data.name, ".") == 0 || std::strcmp(data.name, "..") == 0) continue;
      std::string p = os_state().temp.dir + "\\" + data.name;
      DeleteFileA(p.c_str());
    } while (_findnext(h, &data) == 0);
    _findclose(h);
  }
  RemoveDirectoryA(os_state().temp.dir.c_str());
  os_state().temp.dir.clear();
}

std::string base_temp_dir() {
  for (const char *var : {"TMP", "TEMP"}) {
    const char *v = sm_getenv(var);
    if (v && *v) return v;
  }
  char buf[MAX_PATH + 1];
  DWORD n = GetTempPathA(sizeof buf, buf);
  if (n == 0 || n > MAX_PATH) return ".";
  std::string s(buf, n);
  while (s.size() > 3 && (s.back() == '\\' || s.back() == '/')) s.pop_back();
  return s;
}

bool make_private_dir() {
  if (!os_state().temp.dir.empty()) {
    DWORD attr = GetFileAttributesA(os_state().temp.dir.c_str());
    if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY)) return true;
  }
  os_state().temp.dir.clear();
  std::string base = base_temp_dir();
  unsigned seed = GetTickCount();
  for (int tries = 0; tries < 1000; ++tries) {
    char leaf[48];
    std::snprintf(leaf, sizeof leaf, "\\fw-%lx-%x", GetCurrentProcessId(), (seed + tries) & 0xFFFFFu);
    std::string candidate = base + leaf;
    PSECURITY_DESCRIPTOR sd = fw::os::detail::user_only_descriptor(true);
    if (!sd) return false;
    SECURITY_ATTRIBUTES sa{sizeof sa, sd, FALSE};
    const BOOL made = CreateDirectoryA(candidate.c_str(), &sa);
    const DWORD error = GetLastError();
    LocalFree(sd);
    if (made) {
      os_state().temp.dir = candidate;
      if (!os_state().temp.cleanup_registered) {
        std::atexit(remove_private_dir);
        os_state().temp.cleanup_registered = true;
      }
      return true;
    }
    if (error != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

}  // namespace

namespace fw::os {
const char *temp_dir() { return make_private_dir() ? os_state().temp.dir.c_str() : ""; }
}  // namespace fw::os

namespace fw::os::detail {
void reset_private_dir() { remove_private_dir(); }
unsigned process_number() { return static_cast<unsigned>(GetCurrentProcessId()); }
char path_separator() { return '\\'; }
int path_state(const std::string &path) {
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return 1;
  DWORD e = GetLastError();
  return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? 0 : -1;
}
}  // namespace fw::os::detail
