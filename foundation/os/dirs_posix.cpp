// Directories: the current directory and directory listings, POSIX.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "foundation/hooks/messages.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"

namespace {
constexpr size_t kMaxChdirPath = 255;  // a scratch buffer's worth
}

extern "C" {

char *sm_getcwd(char *buffer, int n) {
  if (!buffer || n <= 0) return nullptr;
  return getcwd(buffer, static_cast<size_t>(n));
}

char *rt_getcwd_copy(void) {
  char *p = static_cast<char *>(sm_fmalloc(261));
  if (!p) return nullptr;
  if (!getcwd(p, 261)) {
    sm_ffree(p);
    return nullptr;
  }
  return p;
}

int sm_chdir(const char *path) {
  if (!path) return -1;
  if (!*path) return 0;
  // Longer paths would not fit the work buffer the path is edited in.
  if (std::strlen(path) > kMaxChdirPath) {
    errno = ENAMETOOLONG;
    return -1;
  }
  // This system has no drives: a path that starts with a drive letter and ':'
  // asks for a drive change that cannot happen.
  if (((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':') {
    errno = ENOENT;
    return -1;
  }
  std::string p(path);
  while (p.size() > 1 && (p.back() == '/' || p.back() == '\\')) p.pop_back();
  if (p == "\\") p = "/";
  return chdir(p.c_str()) == 0 ? 0 : -1;
}

int rt_list_drives(char ***out) {
  // No drive letters on this system.
  if (out) *out = nullptr;
  return 0;
}

rt_dir_record *rt_dir_open(const char *directory) {
  if (!directory) return nullptr;
  auto *r = static_cast<rt_dir_record *>(mem_zalloc(sizeof(rt_dir_record)));
  if (!r) {
    sm_fqui_msg(SM_MALLOC, nullptr);
    return nullptr;
  }
  r->directory = sm_strdup(directory);
  if (!r->directory) {
    sm_ffree(r);
    sm_fqui_msg(SM_MALLOC, nullptr);
    return nullptr;
  }
  return r;
}

rt_dir_record *rt_dir_next(rt_dir_record *r) {
  if (!r) return nullptr;
  if (!r->started) {
    r->started = 1;
    r->search = opendir(*r->directory ? r->directory : ".");
  }
  DIR *d = static_cast<DIR *>(r->search);
  if (!d) return nullptr;
  for (;;) {
    errno = 0;
    struct dirent *e = readdir(d);
    if (!e) return nullptr;
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    struct stat st;
    if (fstatat(dirfd(d), e->d_name, &st, 0) != 0) {
      // A dangling link or an entry gone meanwhile: list it as a plain file.
      std::memset(&st, 0, sizeof st);
    }
    char *name = sm_strdup(e->d_name);
    if (!name) {
      sm_fqui_msg(SM_MALLOC, nullptr);
      return nullptr;
    }
    sm_ffree(r->name);
    r->name = name;
    r->is_dir = S_ISDIR(st.st_mode) ? 1 : 0;
    r->size = static_cast<long long>(st.st_size);
    return r;
  }
}

int rt_dir_close(rt_dir_record *r) {
  if (!r) return -1;
  if (r->search) closedir(static_cast<DIR *>(r->search));
  sm_ffree(r->directory);
  sm_ffree(r->name);
  sm_ffree(r);
  return 0;
}

}
