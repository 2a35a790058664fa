// Temporary file names, Win32.
//
// Names lie in a directory of this process's own, made once under TMP, TEMP
// or the system's temporary folder and removed with its content when the
// process exits, as on POSIX. The directory is made with a create-only call,
// so it is never one that somebody else prepared.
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
#include "foundation/setup.h"

namespace {

struct TempState {
  char *name = nullptr;  // last name returned by sm_tmpnam
  std::string dir;       // the private directory, empty until made
  unsigned counter = 0;  // next candidate number
  bool cleanup_registered = false;
};
TempState g_temp;

void remove_private_dir() {
  if (g_temp.dir.empty()) return;
  _finddata_t data;
  std::string pattern = g_temp.dir + "\\*";
  intptr_t h = _findfirst(pattern.c_str(), &data);
  if (h != -1) {
    do {
      if (std::strcmp(data.name, ".") == 0 || std::strcmp(data.name, "..") == 0) continue;
      std::string p = g_temp.dir + "\\" + data.name;
      DeleteFileA(p.c_str());
    } while (_findnext(h, &data) == 0);
    _findclose(h);
  }
  RemoveDirectoryA(g_temp.dir.c_str());
  g_temp.dir.clear();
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
  if (!g_temp.dir.empty()) {
    DWORD attr = GetFileAttributesA(g_temp.dir.c_str());
    if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY)) return true;
  }
  g_temp.dir.clear();
  std::string base = base_temp_dir();
  unsigned seed = GetTickCount();
  for (int tries = 0; tries < 1000; ++tries) {
    char leaf[48];
    std::snprintf(leaf, sizeof leaf, "\\fw-%lx-%x", GetCurrentProcessId(), (seed + tries) & 0xFFFFFu);
    std::string candidate = base + leaf;
    if (CreateDirectoryA(candidate.c_str(), nullptr)) {
      g_temp.dir = candidate;
      if (!g_temp.cleanup_registered) {
        std::atexit(remove_private_dir);
        g_temp.cleanup_registered = true;
      }
      return true;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

}  // namespace

namespace fw::os {
const char *temp_dir() { return make_private_dir() ? g_temp.dir.c_str() : ""; }
}  // namespace fw::os

namespace fw::os::detail {
void reset_temp() {
  remove_private_dir();
  sm_ffree(g_temp.name);
  g_temp.name = nullptr;
  g_temp.counter = 0;
}
}  // namespace fw::os::detail

extern "C" {

const char *sm_tmpnam(void) {
  if (g_temp.name) {
    sm_ffree(g_temp.name);
    g_temp.name = nullptr;
  } else {
    const char *tmp = sm_getenv("TMP");
    const char *temp = sm_getenv("TEMP");
    if ((!tmp || !*tmp) && temp && *temp) {
      std::string put = "TMP=" + std::string(temp);
      rt_putenv(put.c_str());
    }
  }
  if (!make_private_dir()) return nullptr;
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "Wek%lX", GetCurrentProcessId());
  for (int tries = 0; tries < 100000; ++tries) {
    char leaf[64];
    std::snprintf(leaf, sizeof leaf, "%s%05X", prefix, g_temp.counter++ & 0xFFFFF);
    std::string candidate = g_temp.dir + "\\" + leaf;
    if (GetFileAttributesA(candidate.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
    DWORD e = GetLastError();
    if (e != ERROR_FILE_NOT_FOUND && e != ERROR_PATH_NOT_FOUND) return nullptr;
    g_temp.name = sm_strdup(candidate.c_str());
    return g_temp.name;
  }
  return nullptr;
}

}
