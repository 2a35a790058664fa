// The application functions' system calls, POSIX: no window handles, no
// help viewer, and Caps Lock is never read on a terminal.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "app/app.h"
#include "app/app_platform.h"
#include "foundation/setup.h"

namespace fw::app {

EntryInfo entry_info(const std::string &path) {
  EntryInfo e;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return e;
  e.exists = true;
  e.is_link = S_ISLNK(st.st_mode);
  struct stat target;
  e.is_dir = S_ISDIR(st.st_mode) || (e.is_link && stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode));
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  e.hidden = !name.empty() && name[0] == '.';
  e.created = st.st_mtime;  // no creation time that can be set here
  return e;
}

std::string resolved_path(const std::string &path) {
  char buf[PATH_MAX];
  return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

std::string temp_base_dir() {
  for (const char *var : {"TMP", "TMPDIR"}) {
    const char *v = sm_getenv(var);
    if (v && *v) return v;
  }
  return "/tmp";
}

bool path_within(const std::string &path, const std::string &base) {
  if (base.empty() || path.compare(0, base.size(), base) != 0) return false;
  return path.size() == base.size() || path[base.size()] == '/' || base == "/";
}

void remove_file(const std::string &path) { unlink(path.c_str()); }
void remove_dir(const std::string &path) { rmdir(path.c_str()); }
bool caps_lock_on() { return false; }
void open_help(const char *, int) {}

}  // namespace fw::app

extern "C" {
// No native window handles on this system: every window call answers 0.
double getScreenHeight(int) { return 0; }
double getScreenWidth(int) { return 0; }
int setWindowPos(int, int, int) { return 0; }
int showWindow(int, int) { return 0; }
}
