// fwlib: creates library files and lists, adds, extracts, deletes and
// compacts their members.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "foundation/filenames.h"
#include "foundation/library/library.h"
#include "foundation/os/os.h"
#include "foundation/streams/record_file.h"
#include "tools/common/tool_messages.h"
#include "tools/common/tool_usage.h"

namespace {

// Commits a finished file to the disk before it is renamed over another.
bool sync_file(const std::string &path) {
  FILE *f = rt_fopen(path.c_str(), RT_FOPEN_RPB);
  if (!f) return false;
  bool ok = rt_commit(f) == 0;
  return rt_fclose(f) == 0 && ok;
}

// Renames a finished file over `to`: its bytes reach the disk first and the
// new name after, so a power loss leaves the old file or the whole new one.
bool replace_file(const std::string &from, const std::string &to) {
  return sync_file(from) && rt_rename(from.c_str(), to.c_str()) == 0 && rt_sync_directory(to.c_str()) == 0;
}

constexpr const char *kUsage =
    "usage: fwlib create [-k] LIB            makes an empty library (-k: it is locked with lock files)\n"
    "       fwlib list LIB                   lists the members: name, type, bytes, who changed it when\n"
    "       fwlib add LIB FILE [MEMBER]      adds FILE as MEMBER (default: FILE's name), or replaces it\n"
    "       fwlib extract LIB MEMBER FILE    writes MEMBER into FILE\n"
    "       fwlib delete LIB MEMBER          removes MEMBER\n"
    "       fwlib compact LIB                rewrites LIB without the space of removed members\n"
    "Status 0 when done, 1 when the library or a file cannot be used (the message says why),\n"
    "2 for a wrong use.\n";

int usage() { return fw::tools::wrong_use(kUsage); }

// "fwlib: FILE: what went wrong: the system's reason".
int fail(const char *what, const lib_error_info &e) {
  std::fprintf(stderr, "fwlib: %s: %s\n", what, fw::tools::library_error_words(e).c_str());
  return 1;
}

int cannot(const char *verb, const char *file) {
  std::fprintf(stderr, "fwlib: %s: cannot %s: %s\n", file, verb, fw::tools::system_reason(errno).c_str());
  return 1;
}

int fail(const char *what, klib *lib) {
  lib_error_info e{};
  lib_get_error(lib, &e);
  int r = fail(what, e);
  lib_release(lib);
  return r;
}

klib *open_lib(const char *path, int mode, lib_error_info *e) {
  klib *lib = lib_open_path(path, mode, e);
  if (lib && e->code == LIB_ERR_READONLY && (mode & 1)) {
    lib_release(lib);
    return nullptr;
  }
  return lib;
}

std::string when(int32_t t) {
  if (!t) return "-";
  std::time_t tt = t;
  char b[32];
  std::strftime(b, sizeof b, "%Y-%m-%d %H:%M:%S", std::gmtime(&tt));
  return b;
}

int cmd_create(const char *path, bool lock_files) {
  if (sm_file_exists(path)) {
    std::fprintf(stderr, "fwlib: %s: the file exists already\n", path);
    return 1;
  }
  lib_error_info e{};
  klib *lib = lib_open_path(path, CF_MODE_CREATE | (lock_files ? CF_MODE_LOCKFILE : 0), &e);
  if (!lib) return fail(path, e);
  lib_release(lib);
  return 0;
}

// The kind of a member's content in words.
std::string type_name(int type) {
  switch (type) {
    case CF_TYPE_SCREEN: return "screen";
    case CF_TYPE_MESSAGES: return "messages";
    case CF_TYPE_LIBRARY: return "library";
    case CF_TYPE_KEYS: return "keys";
    case CF_TYPE_VIDEO: return "video";
    case CF_TYPE_SETUP: return "setup";
    case CF_TYPE_SCRIPT: return "script";
    case CF_TYPE_MENU: return "menu";
    case CF_TYPE_REPORT: return "report";
    case CF_TYPE_DEVICE: return "device";
    case CF_TYPE_COLOURS: return "colours";
    case CF_TYPE_INTERFACE: return "interface";
    case CF_TYPE_SERVICE: return "service";
    case CF_TYPE_SPLIT_SCREEN: return "split screen";
    case CF_TYPE_TEXT: return "text";
    case CF_TYPE_RAW: return "file";
    default: return "type " + std::to_string(type);
  }
}

int cmd_list(const char *path) {
  lib_error_info e{};
  klib *lib = open_lib(path, CF_MODE_READ, &e);
  if (!lib) return fail(path, e);
  if (e.code == LIB_ERR_ROVERS) std::fprintf(stderr, "fwlib: %s: older library, read only\n", path);
  keiter *it = lib_keiter_new(lib, -1);
  if (!it) return fail(path, lib);
  std::printf("%-40s %-12s %10s  %-8s %s\n", "MEMBER", "TYPE", "BYTES", "USER", "CHANGED");
  while (lib_member_entry *m = lib_keiter_next(it)) {
    std::printf("%-40s %-12s %10d  %-8s %s", m->name.c_str(), type_name(m->type).c_str(), m->size, m->modified.user,
                when(m->modified.time).c_str());
    if (m->reserved.user[0]) std::printf("  reserved by %s", m->reserved.user);
    std::printf("\n");
  }
  lib_keiter_free(it);
  lib_error_info le{};
  int code = lib_get_error(lib, &le);
  lib_release(lib);
  return code ? fail(path, le) : 0;
}

int cmd_add(const char *path, const char *file, const char *member) {
  std::string name = member ? member : "";
  if (name.empty()) {
    char out[FN_MAX + 1];
    if (!rt_make_file_name_into(out, file, "", nullptr, 0)) return usage();
    name = out;
  }
  cfile *in = cf_open_disk(file, CF_MODE_READ);
  if (!in) return cannot("read", file);
  lib_error_info e{};
  klib *lib = open_lib(path, CF_MODE_UPDATE, &e);
  if (!lib) {
    cf_close(in, 0);
    return fail(path, e);
  }
  int r = lib_put_member(lib, name.c_str(), in);
  cf_close(in, 0);
  if (r != 0 || lib_checkin(lib, name.c_str()) < 0) return fail(name.c_str(), lib);
  lib_release(lib);
  return 0;
}

int cmd_extract(const char *path, const char *member, const char *file) {
  lib_error_info e{};
  klib *lib = open_lib(path, CF_MODE_READ, &e);
  if (!lib) return fail(path, e);
  // The member goes to a temporary file beside the target, renamed over it
  // only when complete, so a failure never spoils an existing file.
  std::string temp = std::string(file) + ".fwlib-tmp";
  cfile *out = cf_open_disk(temp.c_str(), CF_MODE_CREATE);
  if (!out) {
    int r = cannot("write", temp.c_str());
    lib_release(lib);
    return r;
  }
  if (lib_get_member(lib, member, out) != 0) {
    cf_close(out, 1);
    return fail(member, lib);
  }
  int closed = cf_close(out, 0);
  lib_release(lib);
  if (closed != 0 || !replace_file(temp, file)) {
    int r = cannot("write", file);
    sm_file_remove(temp.c_str());
    return r;
  }
  return 0;
}

int cmd_delete(const char *path, const char *member) {
  lib_error_info e{};
  klib *lib = open_lib(path, CF_MODE_UPDATE, &e);
  if (!lib) return fail(path, e);
  if (lib_delete_member(lib, member) != 0) return fail(member, lib);
  lib_release(lib);
  return 0;
}

int cmd_compact(const char *path) {
  lib_error_info e{};
  klib *lib = open_lib(path, CF_MODE_UPDATE, &e);
  if (!lib) return fail(path, e);
  // The write lock comes before anything is read or made: another
  // compaction waits here until this one has put its copy in place (and then
  // reads that new file) or gives up with a message, and the temporary file
  // is only ever touched by the lock's holder.
  if (lib_lock(lib, LIB_LOCK_WRITE) != 0) return fail(path, lib);
  // A name of this process's own: on Windows the lock is let go before the
  // rename, and a compaction waiting for it must not touch this copy.
  std::string temp = std::string(path) + ".fwlib-tmp" + std::to_string(rt_process_id());
  sm_file_remove(temp.c_str());
  const bool lock_files = (cf_mode(lib->stream) & CF_MODE_LOCKFILE) != 0;
  klib *target = lib_open_path(temp.c_str(), CF_MODE_CREATE | (lock_files ? CF_MODE_LOCKFILE : 0), &e);
  if (!target) {
    lib_lock(lib, LIB_LOCK_RELEASE);
    lib_release(lib);
    return fail(temp.c_str(), e);
  }
  int r = lib_copy_compacted(lib, target);
  lib_error_info te{};
  lib_get_error(target, &te);
  lib_release(target);
  if (r == 0 && !sync_file(temp)) r = -1;
  if (r == 0 && rt_rename(temp.c_str(), path) != 0) {
    // Windows replaces no file that is open, not even by its own process:
    // there the library is let go first (its lock with it) and then replaced.
    lib_lock(lib, LIB_LOCK_RELEASE);
    lib_release(lib);
    lib = nullptr;
    if (rt_rename(temp.c_str(), path) != 0) r = -1;
  }
  if (r == 0 && rt_sync_directory(path) != 0) r = -1;
  if (r != 0) {
    if (!lib) {
      // Another process opened the library once its lock was let go: it
      // stays as that process leaves it.
      std::fprintf(stderr, "fwlib: %s: not compacted: another process holds the library since its lock was let go\n",
                   path);
      sm_file_remove(temp.c_str());
      return 1;
    }
    sm_file_remove(temp.c_str());
    lib_lock(lib, LIB_LOCK_RELEASE);
    if (te.code) {
      lib_release(lib);
      return fail(temp.c_str(), te);
    }
    return fail(path, lib);
  }
  if (lib) {
    lib_lock(lib, LIB_LOCK_RELEASE);
    lib_release(lib);
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (fw::tools::asks_for_help(argc, argv)) return fw::tools::show_usage(kUsage);
  fw::tools::load_messages();
  lib6_register();
  lib8_register();
  if (argc < 3) return usage();
  const std::string cmd = argv[1];
  if (cmd == "create") {
    bool k = argc == 4 && std::strcmp(argv[2], "-k") == 0;
    if (argc != (k ? 4 : 3)) return usage();
    return cmd_create(argv[argc - 1], k);
  }
  if (cmd == "list" && argc == 3) return cmd_list(argv[2]);
  if (cmd == "add" && (argc == 4 || argc == 5)) return cmd_add(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
  if (cmd == "extract" && argc == 5) return cmd_extract(argv[2], argv[3], argv[4]);
  if (cmd == "delete" && argc == 4) return cmd_delete(argv[2], argv[3]);
  if (cmd == "compact" && argc == 3) return cmd_compact(argv[2]);
  return usage();
}
