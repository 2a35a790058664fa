// The search path's answer as a full path: callers that hand a file to
// another program (or engine) need where it really is.
#include "executive/file_path.h"

#include <string>

#include "foundation/library/file_search.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "foundation/streams/streams.h"

namespace {

bool has_directory(const std::string &name) {
  return name.find_first_of("/\\:") != std::string::npos;
}

}  // namespace

extern "C" {

const char *sm_fi_path(const char *name) {
  static std::string path;
  if (!name || !*name) return nullptr;
  cfile *s = cf_find_on_path(name, -1, CF_MODE_READ);
  if (!s) return nullptr;
  char found[CF_NAME_MAX];
  const char *shown = cf_name(s, 0, found);
  std::string full = shown ? shown : "";
  cf_close(s, 0);
  if (full.empty()) return nullptr;
  const char *expanded = rt_expand_daroza(full.c_str());
  if (expanded) full = expanded;
  if (full == name && !has_directory(full)) {
    if (char *cwd = rt_getcwd_copy()) {
      std::string dir = cwd;
      sm_ffree(cwd);
      if (!dir.empty()) {
#ifdef _WIN32
        const char sep = '\\';
#else
        const char sep = '/';
#endif
        if (dir.back() != '/' && dir.back() != '\\') dir += sep;
        full = dir + full;
      }
    }
  }
  path = full;
  return path.c_str();
}

}  // extern "C"
