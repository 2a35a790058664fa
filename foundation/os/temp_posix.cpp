// Temporary file names, POSIX.
//
// Names lie in a directory private to this process (mode 0700), made once
// under TMP, TMPDIR or /tmp and removed with its content when the process
// that made it exits. Nobody else can create a file of such a name before the
// caller does, nor read what the caller writes there.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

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
  char *name = nullptr;     // last name returned by sm_tmpnam
  std::string dir;          // the private directory, empty until made
  pid_t owner = 0;          // process that made it (a forked child must not remove it)
  unsigned counter = 0;     // next candidate number
  bool cleanup_registered = false;
};
TempState g_temp;

void remove_private_dir() {
  if (g_temp.dir.empty() || g_temp.owner != getpid()) return;
  if (DIR *d = opendir(g_temp.dir.c_str())) {
    while (struct dirent *e = readdir(d)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      std::string p = g_temp.dir + "/" + e->d_name;
      unlink(p.c_str());
    }
    closedir(d);
  }
  rmdir(g_temp.dir.c_str());
  g_temp.dir.clear();
}

// True while the directory is still the one this process made: a real
// directory (no link), owned by us, reachable by us alone.
bool private_dir_intact() {
  if (g_temp.dir.empty() || g_temp.owner != getpid()) return false;
  struct stat st;
  if (lstat(g_temp.dir.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

const char *base_temp_dir() {
  for (const char *var : {"TMP", "TMPDIR"}) {
    const char *v = sm_getenv(var);
    if (v && *v) return v;
  }
  return "/tmp";
}

bool make_private_dir() {
  if (private_dir_intact()) return true;
  g_temp.dir.clear();
  std::string templ = std::string(base_temp_dir()) + "/fw-XXXXXX";
  if (!mkdtemp(templ.data())) return false;  // mkdtemp makes it with mode 0700
  g_temp.dir = templ;
  g_temp.owner = getpid();
  if (!g_temp.cleanup_registered) {
    std::atexit(remove_private_dir);
    g_temp.cleanup_registered = true;
  }
  return true;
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
  std::snprintf(prefix, sizeof prefix, "Wek%X", static_cast<unsigned>(getpid()));
  for (int tries = 0; tries < 100000; ++tries) {
    char leaf[64];
    std::snprintf(leaf, sizeof leaf, "%s%05X", prefix, g_temp.counter++ & 0xFFFFF);
    std::string candidate = g_temp.dir + "/" + leaf;
    struct stat st;
    if (lstat(candidate.c_str(), &st) == 0) continue;
    if (errno != ENOENT) return nullptr;
    g_temp.name = sm_strdup(candidate.c_str());
    return g_temp.name;
  }
  return nullptr;
}

}
