// Screen files found through the search path: their full names, opening
// them for reading, and names made relative to the current directory.
#include <cstring>
#include <string>

#include "display/display.h"
#include "executive/screen_open.h"
#include "foundation/filenames.h"
#include "foundation/library/file_search.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "foundation/streams/streams.h"

namespace {

constexpr int kMsgGetcwd = 33033;  // SM_GETCWD

// The path buffer of sm_fi_path: kept for the run, grown when a longer path comes.
std::string &path_buffer() {
  static std::string buffer(262, '\0');
  return buffer;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The directory part of a path with its closing separator; empty when the
// path has none.
std::string directory_of(const char *path) {
  const char *last = nullptr;
  for (const char *p = path; *p; ++p)
    if (is_separator(*p)) last = p;
  return last ? std::string(path, size_t(last - path + 1)) : std::string();
}

bool has_directory(const char *name) { return !directory_of(name).empty(); }

}  // namespace

extern "C" {

const char *sm_fi_path(const char *name) {
  if (!name || !*name) return nullptr;
  cfile *s = cf_find_on_path(name, -1, CF_MODE_READ);
  if (!s) return nullptr;
  char found[FN_MAX + 1] = "";
  const char *shown = cf_name(s, 0, found);
  std::string path = shown ? shown : "";
  cf_close(s, 0);
  if (const char *expanded = rt_expand_daroza(path.c_str())) path = expanded;
  if (path == name && !has_directory(name)) {
    if (char *cwd = rt_getcwd_copy()) {
      path = std::string(cwd) + rt_path_separator() + path;
      sm_ffree(cwd);
    }
  }
  std::string &buffer = path_buffer();
  if (path.size() + 1 > buffer.size()) buffer.resize(path.size() + 1);
  std::memcpy(buffer.data(), path.c_str(), path.size() + 1);
  return buffer.data();
}

FILE *sm_fi_open(const char *name) {
  const char *path = sm_fi_path(name);
  return path ? rt_fopen(path, RT_FOPEN_RB) : nullptr;
}

int exe_fi_strip_cwd(char *path) {
  if (!path) return -1;
  const std::string dir = directory_of(path);
  if (dir.size() > FN_MAX) return -1;
  std::string cwd;
  if (char *c = rt_getcwd_copy()) {
    cwd = c;
    sm_ffree(c);
  } else {
    sm_fqui_msg(kMsgGetcwd, nullptr);
  }
  bool same = rt_name_compare(dir.c_str(), cwd.c_str()) == 0;
  if (!same && (cwd.empty() || !is_separator(cwd.back()))) {
    std::string with = cwd + rt_path_separator();
    same = rt_name_compare(dir.c_str(), with.c_str()) == 0;
  }
  if (!same) return 0;
  std::memmove(path, path + dir.size(), std::strlen(path + dir.size()) + 1);
  return 1;
}

}  // extern "C"
