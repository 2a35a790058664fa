// Directories: the current directory and drive, directory listings, Win32.
#include <windows.h>
#include <direct.h>
#include <io.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "foundation/hooks/messages.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"

namespace {
constexpr size_t kMaxChdirPath = 255;  // a scratch buffer's worth

bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
int drive_number(char c) { return (c >= 'a' ? c - 'a' : c - 'A') + 1; }

// The C run time's search state kept in a listing record.
struct Search {
  intptr_t handle = -1;  // of _findfirst, -1 until started or when it failed
  _finddatai64_t data{};    // the entry found last
  bool have = false;     // `data` holds an entry not yet handed out
};
}  // namespace

extern "C" {

char *sm_getcwd(char *buffer, int n) {
  if (!buffer || n <= 0) return nullptr;
  return _getcwd(buffer, n);
}

char *rt_getcwd_copy(void) {
  char *p = static_cast<char *>(sm_fmalloc(261));
  if (!p) return nullptr;
  if (!_getcwd(p, 261)) {
    sm_ffree(p);
    return nullptr;
  }
  return p;
}

int sm_chdir(const char *path) {
  if (!path) return -1;
  if (!*path) return 0;
  if (std::strlen(path) > kMaxChdirPath) {
    errno = ENAMETOOLONG;
    return -1;
  }
  // A change that fails leaves the current drive and directory as they were.
  char before[MAX_PATH + 1];
  const bool have_before = _getcwd(before, sizeof before) != nullptr;
  if (is_drive_letter(path[0]) && path[1] == ':') {
    if (_chdrive(drive_number(path[0])) != 0) return -1;
    if (!path[2]) return 0;
  }
  std::string p(path);
  while (p.size() > 1 && (p.back() == '/' || p.back() == '\\')) p.pop_back();
  // "d:\" lost its separator above: the root of the drive is meant.
  if (p.size() == 2 && p[1] == ':' && std::strlen(path) > 2) p += '\\';
  if (_chdir(p.c_str()) == 0) return 0;
  if (have_before) _chdir(before);
  return -1;
}

int rt_list_drives(char ***out) {
  if (out) *out = nullptr;
  int current = _getdrive();
  char here[MAX_PATH + 1];
  const std::string cwd = _getcwd(here, sizeof here) ? here : "";
  char *names[26];
  int count = 0;
  for (int d = 1; d <= 26; ++d) {
    if (_chdrive(d) != 0) continue;
    char *name = static_cast<char *>(sm_fmalloc(3));
    if (!name) break;
    name[0] = static_cast<char>('A' + d - 1);
    name[1] = ':';
    name[2] = '\0';
    names[count++] = name;
  }
  // Going back to the drive may land in its root (the drive's own
  // directory is not always kept): the directory itself is put back.
  if (current > 0) _chdrive(current);
  if (!cwd.empty()) _chdir(cwd.c_str());
  if (count == 0) return 0;
  auto **list = static_cast<char **>(sm_fmalloc(sizeof(char *) * static_cast<size_t>(count)));
  if (!list) {
    for (int i = 0; i < count; ++i) sm_ffree(names[i]);
    return 0;
  }
  for (int i = 0; i < count; ++i) list[i] = names[i];
  if (out)
    *out = list;
  else {
    for (int i = 0; i < count; ++i) sm_ffree(list[i]);
    sm_ffree(list);
  }
  return count;
}

rt_dir_record *rt_dir_open(const char *directory) {
  if (!directory) return nullptr;
  auto *r = static_cast<rt_dir_record *>(mem_zalloc(sizeof(rt_dir_record)));
  if (!r) {
    sm_fqui_msg(SM_MALLOC, nullptr);
    return nullptr;
  }
  r->directory = sm_strdup(directory);
  r->search = new (std::nothrow) Search;
  if (!r->directory || !r->search) {
    sm_ffree(r->directory);
    delete static_cast<Search *>(r->search);
    sm_ffree(r);
    sm_fqui_msg(SM_MALLOC, nullptr);
    return nullptr;
  }
  return r;
}

rt_dir_record *rt_dir_next(rt_dir_record *r) {
  if (!r) return nullptr;
  auto *s = static_cast<Search *>(r->search);
  if (!r->started) {
    r->started = 1;
    std::string pattern = r->directory;
    if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/' && pattern.back() != ':')
      pattern += '\\';
    pattern += "*.*";
    s->handle = _findfirsti64(pattern.c_str(), &s->data);
    s->have = s->handle != -1;
  }
  if (s->handle == -1) return nullptr;
  for (;;) {
    if (!s->have && _findnexti64(s->handle, &s->data) != 0) return nullptr;
    s->have = false;
    const char *n = s->data.name;
    if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0) continue;
    char *name = sm_strdup(n);
    if (!name) {
      sm_fqui_msg(SM_MALLOC, nullptr);
      return nullptr;
    }
    sm_ffree(r->name);
    r->name = name;
    r->is_dir = (s->data.attrib & _A_SUBDIR) ? 1 : 0;
    r->size = static_cast<long long>(s->data.size);
    return r;
  }
}

int rt_dir_close(rt_dir_record *r) {
  if (!r) return -1;
  auto *s = static_cast<Search *>(r->search);
  if (s && s->handle != -1) _findclose(s->handle);
  delete s;
  sm_ffree(r->directory);
  sm_ffree(r->name);
  sm_ffree(r);
  return 0;
}

}
