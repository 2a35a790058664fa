// The library's side of a configuration-management operation: exporting a
// member to a file for the tool, and storing what the tool gives back,
// including the pairs of base entry and working copy of versioned mode.
//
// These run inside a reservation operation, which holds the library's write
// lock; each takes the lock again (nested) so that it is sound on its own.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/filenames.h"
#include "foundation/library/cfgmgt.h"
#include "foundation/library/library.h"
#include "foundation/os/os.h"
#include "foundation/streams/record_file.h"

namespace {

using fw::library::now;

// Takes the library's write lock and then syncs its tables. held_ and ok_ are separate because a
// failed sync still leaves the lock taken: ok() is then false, yet the destructor must release it.
class Locked {
 public:
  explicit Locked(klib *lib) : lib_(lib) {
    held_ = lib_lock(lib, LIB_LOCK_WRITE) == 0;
    ok_ = held_ && lib->ops->sync(lib) == 0;
  }
  ~Locked() {
    if (held_) lib_lock(lib_, LIB_LOCK_RELEASE);
  }
  Locked(const Locked &) = delete;
  Locked &operator=(const Locked &) = delete;
  bool ok() const { return ok_; }

 private:
  klib *lib_;
  bool held_ = false, ok_ = false;
};

int fail(klib *lib, int code, int err_no = 0) {
  LIB_ERROR(lib, code, err_no);
  return -1;
}

void remove_file(const char *name) {
  if (name && *name && sm_file_exists(name)) sm_file_remove(name);
}

// KLIB_CM_BINARY is set while the handle is loaded, from the "-b" option in the stored text;
// without it, files are converted on their way to and from the tool.
bool text_form(const klib *lib) { return !(lib->flags & KLIB_CM_BINARY); }

// The entry just before `e` when it is e's base entry.
lib_member_entry *base_of(klib *lib, lib_member_entry *e) {
  // Stays -1 when the entry is not in the table, and index 0 has no predecessor; both give null.
  // This relies on the table keeping a base entry directly before its working copy.
  int index = -1;
  for (size_t i = 0; i < lib->entries.size(); ++i)
    if (lib->entries[i] == e) index = static_cast<int>(i);
  if (index <= 0) return nullptr;
  lib_member_entry *b = lib->entries[static_cast<size_t>(index - 1)];
  return (b->flags & LME_BASE) && b->name == e->name ? b : nullptr;
}

// Clearing comes after setting, so a bit given in both masks ends up clear. The table is sorted
// again before the entry is rewritten, so positions found earlier no longer hold.
int set_flags(klib *lib, lib_member_entry *e, uint32_t set, uint32_t clear) {
  e->flags = (e->flags | set) & ~clear;
  fw::library::sort_entries(lib);
  return lib->ops->rewrite_entry(lib, e);
}

// The file given back by the tool in its stored form, in `path`.
bool stored_form(klib *lib, const char *name, int type, const char *temp, char *path) {
  // The conversion works on path, which starts as a copy of temp's name; on success the callers go
  // on with path and remove that one.
  std::snprintf(path, FN_MAX + 1, "%s", temp);
  return !text_form(lib) || cm_from_text(name, path, type) == 0;
}

// The member's type for conversions: a member without content yet is raw.
int type_of(const lib_member_entry *e) { return e->type == 255 ? CF_TYPE_RAW : e->type; }

}  // namespace

extern "C" {

// Copies between a member and a disk file: to_file nonzero exports, zero stores the file as the
// member's new content. The import is a direct write, so the file's size must be known before the
// member is opened.
int lib_copy_member_file(klib *lib, lib_member_entry *e, const char *file, int to_file) {
  fw::library::check(lib, true);
  cfile *f = cf_open_disk(file, to_file ? CF_MODE_CREATE : CF_MODE_READ);
  if (!f) return fail(lib, LIB_ERR_FILE, errno);
  const long size = to_file ? -1 : cf_size(f);
  lib_member_stream *ms = !to_file && size < 0 ? nullptr : lib_open_entry(lib, e, to_file ? 0 : 3, size, 1);
  if (!ms) {
    // Removes the file just created for an export, but keeps the source of an import.
    cf_close(f, to_file);
    return -1;
  }
  const int r = to_file ? cf_copy(&ms->hdr, f) : cf_copy(f, &ms->hdr);
  // Keeps the close below from switching the member to content that was only partly copied.
  if (r != 0) ms->failed = 1;
  // Both closes run whatever happened before, and either one failing fails the copy; an incomplete
  // export file is removed as it closes.
  const int closed_member = cf_close(&ms->hdr, 0);
  const int closed_file = cf_close(f, to_file && r != 0);
  return r == 0 && closed_member == 0 && closed_file == 0 && !lib->error.code ? 0 : -1;
}

int lib_cm_temp_name(char *path_out, int number, const char *name) {
  (void)number;
  (void)name;
  return cf_temp_name(path_out, CF_TYPE_TEXT) ? 0 : -1;
}

// Writes the member to a new temporary file, converted to text unless the library is in binary
// form, and hands over its name. path_out needs room for FN_MAX + 1 characters and is set only on
// success; on failure the temporary file is removed here.
int lib_cm_export(char *path_out, int number, const char *name) {
  klib *lib = lib_by_number(number);
  if (!lib || !lib->stream || !name) return -1;
  Locked l(lib);
  if (!l.ok()) return -1;
  lib_member_entry *e = lib_find_entry(lib, name, nullptr);
  if (!e) return fail(lib, LIB_ERR_NOENTRY);
  char path[FN_MAX + 1];
  if (!cf_temp_name(path, type_of(e))) return fail(lib, LIB_ERR_FILE, ENOSPC);
  if (lib_copy_member_file(lib, e, path, 1) != 0) {
    remove_file(path);
    return -1;
  }
  if (text_form(lib) && cm_to_text(e->name.c_str(), path, type_of(e)) != 0) {
    remove_file(path);
    return fail(lib, LIB_ERR_BADCM);
  }
  std::strcpy(path_out, path);
  return 0;
}

// The temporary file goes first, whatever the tool answered. A nonzero tool_result is passed back
// unchanged, with the library untouched.
int lib_cm_after_checkin(const char *temp, int number, const char *name, int tool_result) {
  remove_file(temp);
  if (tool_result != 0) return tool_result;
  klib *lib = lib_by_number(number);
  if (!lib || !lib->stream || !name) return -1;
  Locked l(lib);
  if (!l.ok()) return -1;
  lib_member_entry *e = lib_find_entry(lib, name, nullptr);
  if (!e) return fail(lib, LIB_ERR_NOENTRY);
  // A member without a working copy has nothing to merge; asking for its status brings the stamp
  // in line with the tool, and only an available member counts as checked in.
  if (!(e->flags & LME_WORKING)) return lib_entry_status(lib, e, nullptr) == LIB_STATUS_AVAILABLE ? 0 : -1;
  // The base must be found before set_flags, which sorts the table again, because base_of goes by
  // neighbouring positions.
  lib_member_entry *base = base_of(lib, e);
  if (set_flags(lib, e, 0, LME_WORKING) != 0) return -1;
  // The base is deleted only after this check, so a member that still counts as reserved keeps
  // both entries.
  if (lib_entry_status(lib, e, nullptr) != LIB_STATUS_AVAILABLE) return -1;
  // The checked-in working copy is the member now: its base goes.
  if (base && lib->ops->delete_entry(lib, base) != 0) return -1;
  return 0;
}

int lib_cm_after_checkout(const char *temp, int number, const char *name) {
  klib *lib = lib_by_number(number);
  if (!lib || !lib->stream || !name) {
    remove_file(temp);
    return -1;
  }
  Locked l(lib);
  // Null when the lock or sync failed as well as when the name is unknown; the return below
  // records LIB_ERR_NOENTRY only for the unknown name.
  lib_member_entry *e = l.ok() ? lib_find_entry(lib, name, nullptr) : nullptr;
  char path[FN_MAX + 1];
  if (!e || !stored_form(lib, name, type_of(e), temp, path)) {
    remove_file(temp);
    return e || !l.ok() ? -1 : fail(lib, LIB_ERR_NOENTRY);
  }
  int r = 0;
  if ((lib->flags & KLIB_VERSIONED) && !(e->flags & LME_WORKING)) {
    // The checked-in content stays visible to everybody else as the base
    // entry; the reserving user works on a copy of the same name.
    const std::string member = e->name;
    // The current entry becomes the base and carries the user's stamp; only then is a second entry
    // of the same name created for the working copy.
    if (set_flags(lib, e, LME_BASE, 0) != 0 || lib->ops->set_reserved(lib, e, lib->user, now()) != 0) r = -1;
    lib_member_entry *w = r == 0 ? lib->ops->create_entry(lib, member.c_str()) : nullptr;
    if (w && set_flags(lib, w, LME_WORKING, LME_NEW) == 0 && lib_copy_member_file(lib, w, path, 0) == 0) {
      r = 0;
    } else {
      r = -1;
      // Undoes the split: the half-made copy goes first, then the old entry loses its base mark
      // and is an ordinary member again.
      if (w) lib->ops->delete_entry(lib, w);
      set_flags(lib, e, 0, LME_BASE);
    }
  } else {
    // Without versioned mode, or when the entry already is a working copy, the tool's content
    // replaces the entry's own.
    r = lib_copy_member_file(lib, e, path, 0);
  }
  remove_file(path);
  if (r != 0) return -1;
  // The versioned branch may have added an entry, so the name is looked up again; the check-out
  // succeeds only if that entry now belongs to this user.
  lib_member_entry *now_entry = lib_find_entry(lib, name, nullptr);
  return now_entry && lib_entry_status(lib, now_entry, nullptr) == LIB_STATUS_MINE ? 0 : -1;
}

int lib_cm_import(int op, const char *temp, int number, const char *name) {
  klib *lib = lib_by_number(number);
  if (!lib || !lib->stream || !name) {
    remove_file(temp);
    return -1;
  }
  Locked l(lib);
  lib_member_entry *e = l.ok() ? lib_find_entry(lib, name, nullptr) : nullptr;
  char path[FN_MAX + 1];
  if (!e || !stored_form(lib, name, type_of(e), temp, path)) {
    remove_file(temp);
    return e || !l.ok() ? -1 : fail(lib, LIB_ERR_NOENTRY);
  }
  // Content from the tool is stored only over a member nobody has reserved, so a user's changes
  // are not overwritten; otherwise the result is -1 and only the file is removed.
  int r = lib_entry_status(lib, e, nullptr) == LIB_STATUS_AVAILABLE ? lib_copy_member_file(lib, e, path, 0) : -1;
  remove_file(path);
  if (r == 0 && op == CM_OP_CANCEL && e->reserved.user[0]) r = lib->ops->set_reserved(lib, e, nullptr, 0);
  return r;
}

int lib_cm_after_cancel(int number, const char *name) {
  klib *lib = lib_by_number(number);
  if (!lib || !lib->stream || !name) return -1;
  Locked l(lib);
  if (!l.ok()) return -1;
  lib_member_entry *e = lib_find_entry(lib, name, nullptr);
  if (!e) return fail(lib, LIB_ERR_NOENTRY);
  lib_member_entry *base = base_of(lib, e);
  // With no base entry there is no older content to return to, so the entry stays and just stops
  // being a working copy.
  if (!base) return set_flags(lib, e, 0, LME_WORKING);
  // The base becomes an ordinary member before the working copy is deleted, so a failure at either
  // check leaves the working copy in place.
  if (set_flags(lib, base, 0, LME_BASE) != 0) return -1;
  if (lib_entry_status(lib, base, nullptr) != LIB_STATUS_AVAILABLE) return -1;
  return lib->ops->delete_entry(lib, e);
}

}
