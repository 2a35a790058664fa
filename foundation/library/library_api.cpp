// Library open and close API: the sm_l_ functions, their messages, and the
// helpers that copy members out into files and files into libraries.
#include "foundation/library.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/hooks/messages.h"
#include "foundation/library/cfgmgt.h"
#include "foundation/library/file_search.h"
#include "foundation/library/library.h"
#include "foundation/library/library_state.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "foundation/os/os.h"
#include "foundation/registers.h"
#include "foundation/streams/record_file.h"

namespace {
// The part's state (library_state.h).
fw::library::State &lib_state() { return fw::library::state(); }
}  // namespace

namespace {

enum {
  SM_NOFILE = 32850,
  SM_REOPEN_AS_SLIB = 33101,
  SM_REOPEN_THE_SLIB = 33102,
  SM_ERRLIB = 33103,
  SM_WARNLIB = 33104,
  SM_LIB_DOWNGRADE = 33105,
  SM_OLDER = 33106,
  SM_NEWER = 33107,
  SM_UPGRADE = 33108,
  SM_LIB_READONLY = 33109,
  SM_LOPEN_ERR = 33110,
  SM_LOPEN_WARN = 33111,
  SM_MLOPEN_CREAT = 33112,
  SM_MLOPEN_INIT = 33113,
  SM_LIB_ERR = 33114,
  SM_LIB_ISOLATE = 33115
};

enum { OPEN_READ = 0, OPEN_SYSTEM = 1, OPEN_WRITE = 2 };
enum { SM_LIB_BADCM = 33131 };

using fw::library::message;

// A catalog text formatted with one text argument. The catalog is outside
// input: a text is used as a format only when its conversions are the one
// "%s" (or none); any other text is shown as it stands.
std::string with_text(int number, const char *arg) {
  const std::string t = message(number);
  char buffer[600];
  if (msg_format_check(t.c_str(), "s"))
    std::snprintf(buffer, sizeof buffer, t.c_str(), arg);
  else if (msg_format_check(t.c_str(), ""))
    std::snprintf(buffer, sizeof buffer, t.c_str(), "");
  else
    return t;
  return buffer;
}

std::string error_text(const lib_error_info &e) {
  char buffer[600];
  return lib_error_text(&e, buffer);
}

// Shows the text in a message box titled with the catalog text `title`
// while the screen manager runs; false when it could not (not running yet,
// or no box screen, as when the system library itself is missing).
bool in_box(const std::string &text, int title) {
  if (!rt_started) return false;
  const int code = msg_box(text.c_str(), message(title).c_str(), 0, nullptr);
  return code >= 1 && code <= 11;
}

void message_box(const std::string &text, int title) {
  if (in_box(text, title)) return;
  sm_err_print((message(title) + ": " + text).c_str(), 1);
}

// One message per refused or failed open: a message box while the screen
// manager runs, else (or when the box cannot be opened) a short line on
// standard error (`tail` ends it).
void show(bool error, const char *name, const std::string &text, const char *tail = nullptr) {
  if (msg_dropped()) return;
  if (in_box(text, error ? SM_LOPEN_ERR : SM_LOPEN_WARN)) return;
  sm_err_print(error ? "Error: library " : "Warning: library ", 0);
  sm_err_print(name, 0);
  sm_err_print(tail ? tail : error ? " could not be opened." : " opened read-only.", 1);
}

bool dir_sep(char c) { return c == '/' || c == '\\' || c == ':'; }

// The name with the current directory taken off its front; the name itself
// when it does not start with it.
std::string strip_cwd(const std::string &name) {
  char cwd[FN_MAX + 1];
  if (!sm_getcwd(cwd, sizeof cwd) || !*cwd) return name;
  std::string dir = cwd;
  if (name.size() <= dir.size() || rt_name_compare(name.substr(0, dir.size()).c_str(), dir.c_str()) != 0)
    return name;
  size_t at = dir.size();
  if (!dir_sep(dir.back())) {
    if (!dir_sep(name[at])) return name;
    ++at;
  }
  return name.substr(at);
}

std::string base_name(const char *name) {
  char out[FN_MAX + 1];
  return rt_make_file_name_into(out, name, "", nullptr, 0) ? out : name;
}

}  // namespace

// The open library of that name: its open name is the name without its
// directory, and its container's name, the current directory taken off,
// is the name as given or without the current directory.
klib *lopen_find_open(const char *name) {
  const std::string first = base_name(name);
  const std::string second = strip_cwd(name);
  kliter *it = lib_kliter_new();
  if (!it) return nullptr;
  klib *found = nullptr;
  while (klib *lib = lib_kliter_next(it)) {
    if (!lib->open_name || rt_name_compare(lib->open_name, first.c_str()) != 0 || !lib->stream) continue;
    char shown[CF_NAME_MAX];
    if (!cf_name(lib->stream, 0, shown)) continue;
    std::string s = strip_cwd(shown);
    if (rt_name_compare(s.c_str(), name) == 0 || rt_name_compare(s.c_str(), second.c_str()) == 0) {
      found = lib;
      break;
    }
  }
  lib_kliter_free(it);
  return found;
}

void lib_sync_cm_mode(klib *lib) {
  fw::library::check(lib, false);
  int st = lib_flags(lib, 0, 0);
  if (st & 0x18) return;  // an error pending or detached: the status is not known
  lib->user_flags = (lib->user_flags & ~(LIB_UF_WRITABLE | LIB_UF_CM)) | ((st & LIB_ST_WRITABLE) ? LIB_UF_WRITABLE : 0) |
                    ((st & LIB_ST_CM) ? LIB_UF_CM : 0);
}

namespace {

int reopen_answer(klib *lib, int mode, const char *name) {
  const bool system = lib->user_flags & LIB_UF_SYSTEM, writable = lib->user_flags & LIB_UF_WRITABLE;
  std::string text;
  if (mode == OPEN_SYSTEM) {
    if (system && !writable) return lib->number;
    text = with_text(SM_REOPEN_AS_SLIB, name);
  } else if (mode == OPEN_WRITE && !system && !writable) {
    text = message(SM_LIB_READONLY);
  } else if (!(system && !writable)) {
    return lib->number;
  } else {
    text = with_text(SM_REOPEN_THE_SLIB, name);
  }
  show(true, name, text);
  return -1;
}

std::string shown_name(klib *lib) { return lib->open_name && *lib->open_name ? lib->open_name : "???"; }

}  // namespace

// Reports the library's pending error under its open name.
void lopen_report_error(klib *lib) {
  const std::string name = shown_name(lib);
  lib_error_info e{};
  lib_get_error(lib, &e);
  show(true, name.c_str(), message(SM_ERRLIB) + " " + name + "%N" + error_text(e), " could not be opened");
}

// A writable library whose tool cannot serve it is opened read-only: its
// members must not change behind the version control's back.
void lopen_cm_check(klib *lib) {
  // With an error pending the status cannot be asked: the mirrors of the
  // status kept in the user flags tell whether the check concerns it.
  const int st = lib_flags(lib, 0, 0);
  const bool concerned = (st & 0x08) ? (lib->user_flags & (LIB_UF_WRITABLE | LIB_UF_CM)) == (LIB_UF_WRITABLE | LIB_UF_CM)
                                     : (st & (LIB_ST_WRITABLE | LIB_ST_CM)) == (LIB_ST_WRITABLE | LIB_ST_CM);
  if (!concerned) return;
  if (lib->error.code) {
    lopen_report_error(lib);
    return;
  }
  const std::string name = shown_name(lib);
  char text[LIB_CM_TEXT_MAX + 16] = {};
  if (!lib_info(lib, 2, text) || lib->error.code) {
    lopen_report_error(lib);
    return;
  }
  std::string tool = text;
  tool = tool.substr(0, tool.find(' '));
  if (cm_tool_available(tool.c_str(), lib->number)) return;
  lib_make_readonly(lib);
  lib_sync_cm_mode(lib);
  const std::string bad = with_text(SM_LIB_BADCM, tool.c_str());
  show(false, name.c_str(), message(SM_WARNLIB) + " " + name + "%N" + message(SM_LIB_READONLY) + "%N" + bad,
       " opened read-only due to CM failure.");
}

int lopen_open(const char *name, int mode) {
  if (!name || !*name) return -1;
  if (klib *open = lopen_find_open(name)) return reopen_answer(open, mode, name);
  int smode = mode == OPEN_WRITE ? CF_MODE_UPDATE | CF_MODE_LOCKABLE : CF_MODE_LOCKABLE;
  bool fallback = false;
  cfile *s = nullptr;
  for (;;) {
    s = cf_find_on_path(name, CF_TYPE_LIBRARY, smode);
    if (s || smode == 0) break;
    smode = smode == (CF_MODE_UPDATE | CF_MODE_LOCKABLE) ? CF_MODE_LOCKABLE : 0;
    fallback = true;
  }
  if (!s) {
    show(true, name, message(SM_ERRLIB) + " " + name + "%N" + message(SM_NOFILE));
    return -1;
  }
  lib_error_info noted{};
  klib *lib = lib_open_stream(s, &noted);
  if (!lib) {
    show(true, name, message(SM_ERRLIB) + " " + name + "%N" + error_text(noted));
    cf_close(s, 0);
    return -3;
  }
  if (noted.code) {
    std::string text = message(SM_WARNLIB) + " " + name + "%N";
    if (noted.code == LIB_ERR_ROVERS) {
      lib->user_flags |= LIB_UF_READONLY | (noted.err_no == 1 ? LIB_UF_OLDER : 0);
      text += with_text(SM_LIB_DOWNGRADE, message(noted.err_no == 1 ? SM_OLDER : SM_NEWER).c_str());
      if (noted.err_no == 1) text += "  " + message(SM_UPGRADE);
    } else {
      text += error_text(noted);
    }
    show(false, name, text);
  } else {
    if (cf_mode(s) & CF_MODE_LOCKABLE) {
      if (lib_lock(lib, LIB_LOCK_READ) != 0) {
        lib_error_info e{};
        lib_get_error(lib, &e);
        show(true, name, std::string("Could not get read lock on library%N") + name + "%N" + error_text(e));
        lib_release(lib);
        return -1;
      }
      lib_lock(lib, LIB_LOCK_RELEASE);
    }
    if (fallback) {
      if (!(cf_mode(s) & CF_MODE_LOCKABLE) && !(lib->user_flags & (LIB_UF_MARKED_RO | LIB_UF_READONLY))) {
        show(true, name, message(SM_ERRLIB) + " " + name + "%N" + message(SM_LIB_READONLY));
        lib_release(lib);
        return -1;
      }
      show(false, name, message(SM_WARNLIB) + " " + name + "%N" + message(SM_LIB_READONLY));
    }
  }
  const std::string open_name = base_name(name);
  char buffer[FN_MAX + 1];
  std::snprintf(buffer, sizeof buffer, "%s", open_name.c_str());
  lib_info(lib, 3, buffer);
  if (mode == OPEN_SYSTEM) lib->user_flags |= LIB_UF_SYSTEM;
  lib_sync_cm_mode(lib);
  if (lib_state().api.cm_check) lopen_cm_check(lib);
  return lib->number;
}

namespace {

// Copies a member out into a new temporary file; its name, or null.
char *extract(const char *name, int type) {
  kliter *it = lib_kliter_new();
  if (!it) return nullptr;
  klib *owner = nullptr;
  std::string member;
  while (klib *lib = lib_kliter_next(it)) {
    if (!lib->stream || lib->error.code) continue;
    lib_member_entry *e = lib_find(lib, name);
    if (e && cf_type_matches(e->type, type)) {
      owner = lib;
      member = e->name;
      break;
    }
  }
  lib_kliter_free(it);
  if (!owner) return nullptr;
  // A new file only the user may use: a name somebody made meanwhile is
  // passed over, never opened.
  char temp[FN_MAX + 1];
  FILE *file = nullptr;
  for (int tries = 0; !file && tries < 100; ++tries) {
    if (!cf_temp_name(temp, type < 0 ? CF_TYPE_RAW : type)) return nullptr;
    file = rt_fopen_new_private(temp);
    if (!file && errno != EEXIST) return nullptr;
  }
  cfile *out = file ? cf_open_stdio(file, CF_MODE_CREATE) : nullptr;
  if (!out) {
    if (file) {
      rt_fclose(file);
      sm_file_remove(temp);
    }
    return nullptr;
  }
  const bool copied = lib_get_member(owner, member.c_str(), out) == 0;
  const bool closed = cf_close(out, 0) == 0;
  const bool written = rt_fclose(file) == 0;
  if (copied && closed && written) return sm_strdup(temp);
  std::string text = with_text(SM_LIB_ISOLATE, temp);
  lib_error_info e{};
  if (!copied && lib_get_error(owner, &e)) text += " " + error_text(e);
  message_box(text, SM_LIB_ERR);
  sm_file_remove(temp);
  return nullptr;
}

}  // namespace

namespace fw::library {
void reset_cm_check() { lib_state().api = {}; }
}  // namespace fw::library

extern "C" {

int sm_l_open(const char *name) { return lopen_open(name, OPEN_READ); }
int sm_l_open_write(const char *name) { return lopen_open(name, OPEN_WRITE); }
int sm_l_open_syslib(const char *name) { return lopen_open(name, OPEN_SYSTEM); }

int sm_l_open_memlib(const void *data, int size, int system) {
  cfile *s = data && size > 0 ? cf_open_memory_data(data, size) : nullptr;
  if (!s) {
    message_box(message(SM_MLOPEN_CREAT), SM_LOPEN_ERR);
    return -1;
  }
  lib_error_info e{};
  klib *lib = lib_open_stream(s, &e);
  if (!lib) {
    message_box(message(SM_MLOPEN_INIT) + " " + error_text(e), SM_LOPEN_ERR);
    cf_close(s, 0);
    return -1;
  }
  if (system) lib->user_flags = LIB_UF_SYSTEM;
  lib_sync_cm_mode(lib);
  return lib->number;
}

int sm_l_close(int number) {
  klib *lib = lib_by_number(number);
  if (!lib) return -2;
  lib_release(lib);
  return 0;
}

int sm_l_close_all(void) {
  while (kliter *it = lib_kliter_new()) {
    std::vector<klib *> open;
    while (klib *lib = lib_kliter_next(it))
      if (!(lib->flags & KLIB_CLOSE_PENDING)) open.push_back(lib);
    lib_kliter_free(it);
    if (open.empty()) break;
    for (klib *lib : open) lib_release(lib);
  }
  return 0;
}

char *lib_extract_member(const char *name, int type) { return name ? extract(name, type) : nullptr; }
char *lib_extract_file_member(const char *name) { return lib_extract_member(name, CF_TYPE_RAW); }

int lopen_put_file(int number, const char *member, const char *file, int type) {
  klib *lib = lib_by_number(number);
  if (!lib || !lib->stream) return -4;
  cfile *in = cf_open_object(file, type, CF_MODE_READ);
  if (!in) return -1;
  int r = lib_put_member(lib, member, in);
  cf_close(in, 0);
  if (r == 0) r = lib_checkin(lib, member) < 0 ? -1 : 0;
  if (r == 0) return 0;
  lib_error_info e{};
  lib_get_error(lib, &e);
  if (e.code != LIB_ERR_READONLY) return -4;
  return (lib->user_flags & (LIB_UF_READONLY | LIB_UF_OLDER)) == (LIB_UF_READONLY | LIB_UF_OLDER) ? -2 : -3;
}

int lopen_number_of(const char *name) {
  klib *lib = name ? lopen_find_open(name) : nullptr;
  return lib ? lib->number : -1;
}

void lopen_cm_check_all(void) {
  lib_state().api.cm_check = true;
  kliter *it = lib_kliter_new();
  if (!it) return;
  while (klib *lib = lib_kliter_next(it))
    if (lib->stream && !(lib->flags & KLIB_CLOSE_PENDING)) lopen_cm_check(lib);
  lib_kliter_free(it);
}

int lopen_sync_mode(int number) {
  klib *lib = lib_by_number(number);
  if (!lib) return -2;
  lib_sync_cm_mode(lib);
  return 0;
}

}
