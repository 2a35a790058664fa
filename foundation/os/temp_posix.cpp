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
#include "foundation/os/os_internal.h"
#include "foundation/os/os_state.h"
#include "foundation/setup.h"

namespace {
// The OS layer's state (os_state.h).
fw::os::State &os_state() { return fw::os::state(); }
}  // namespace

namespace {

void remove_private_dir() {
  if (os_state().temp.dir.empty() || os_state().temp.owner != getpid()) return;
  if (DIR *d = opendir(os_state().temp.dir.c_str())) {
    while (struct dirent *e = readdir(d)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      std::string p = os_state().temp.dir + "/" + e->d_name;
      unlink(p.c_str());
    }
    closedir(d);
  }
  rmdir(os_state().temp.dir.c_str());
  os_state().temp.dir.clear();
}

// True while the directory is still the one this process made: a real
// directory (no link), owned by us, reachable by us alone.
bool private_dir_intact() {
  if (os_state().temp.dir.empty() || os_state().temp.owner != getpid()) return false;
  struct stat st;
  if (lstat(os_state().temp.dir.c_str(), &st) != 0) return false;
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
  os_state().temp.dir.clear();
  std::string templ = std::string(base_temp_dir()) + "/fw-XXXXXX";
  if (!mkdtemp(templ.data())) return false;  // mkdtemp makes it with mode 0700
  os_state().temp.dir = templ;
  os_state().temp.owner = getpid();
  if (!os_state().temp.cleanup_registered) {
    std::atexit(remove_private_dir);
    os_state().temp.cleanup_registered = true;
  }
  return true;
}

}  // namespace

namespace fw::os {
const char *temp_dir() { return make_private_dir() ? os_state().temp.dir.c_str() : ""; }
}  // namespace fw::os

namespace fw::os::detail {
void reset_private_dir() { remove_private_dir(); }
unsigned process_number() { return static_cast<unsigned>(getpid()); }
char path_separator() { return '/'; }
int path_state(const std::string &path) {
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) return 1;
  return errno == ENOENT ? 0 : -1;
}
}  // namespace fw::os::detail
