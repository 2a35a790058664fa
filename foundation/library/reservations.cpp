// Member reservations: check-out, check-in and cancel, member status, batches
// of check-ins, and the library's configuration-management text and handle.
//
// Without a configuration-management tool a reservation is the member's
// `reserved` stamp alone. With one, the tool (through the configuration-
// management layer) decides, and the stamps follow what it answers.
#include <cstring>
#include <string>

#include "foundation/library/cfgmgt.h"
#include "foundation/library/library.h"

namespace {

using fw::library::now;

// Holds the library's lock (write, or read) from the constructor to the end
// of the scope, and syncs the tables once it is taken.
class Locked {
 public:
  // held_ records the lock alone while ok_ also needs the sync, so a failed sync makes ok() false
  // and the lock is still released at the end of the scope.
  Locked(klib *lib, int op) : lib_(lib) {
    ok_ = lib_lock(lib, op) == 0;
    held_ = ok_;
    if (ok_) ok_ = lib->ops->sync(lib) == 0;
  }
  ~Locked() {
    if (held_) lib_lock(lib_, LIB_LOCK_RELEASE);
  }
  Locked(const Locked &) = delete;
  Locked &operator=(const Locked &) = delete;
  bool ok() const { return ok_; }

 private:
  klib *lib_;
  bool ok_ = false;
  bool held_ = false;
};

int fail(klib *lib, int code) {
  LIB_ERROR(lib, code, 0);
  return -1;
}

// Turns an empty user name into null, the form set_reserved is also given when a stamp is cleared.
const char *user_or_null(klib *lib) { return lib->user[0] ? lib->user : nullptr; }

// A tool is active when a configuration-management text is stored and
// configuration management is not switched off.
bool tool_active(klib *lib) { return (lib->ops->status(lib) & LIB_ST_CM) && !(lib->flags & KLIB_CM_OFF); }

// Null until lib_cm_load has built a handle, and again after drop_handle.
cm_handle *handle_of(klib *lib) { return static_cast<cm_handle *>(lib->cm); }

// The binary flag was read from the same text as the handle, so it goes with it; the next
// lib_cm_load sets both again.
void drop_handle(klib *lib) {
  cm_free(handle_of(lib));
  lib->cm = nullptr;
  lib->flags &= ~KLIB_CM_BINARY;
}

// "tool   rest  " -> "tool rest"; empty for a text of blanks.
std::string normalise(const char *text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  std::string s = text ? text : "";
  size_t b = 0;
  while (b < s.size() && blank(s[b])) ++b;
  s.erase(0, b);
  if (s.empty()) return s;
  // Only the blanks around the first word and at the end are reduced; those inside the arguments
  // stay. "tool   -b   x  " gives the word "tool" and the rest "-b   x", joined as "tool -b   x".
  // lib_cm_load splits at that single space.
  size_t w = 0;
  while (w < s.size() && !blank(s[w])) ++w;
  std::string word = s.substr(0, w), rest = s.substr(w);
  size_t rb = 0, re = rest.size();
  while (rb < re && blank(rest[rb])) ++rb;
  while (re > rb && blank(rest[re - 1])) --re;
  rest = rest.substr(rb, re - rb);
  return rest.empty() ? word : word + " " + rest;
}

// Reads the options at the front of the tool's arguments ("-b", "--").
// False for any other option.
bool take_options(klib *lib, std::string &rest) {
  // Each round removes one option from the front of rest, so what remains is the tool's own
  // arguments. "-b -- -x y" sets the binary flag in the first round, meets "--" in the second and
  // leaves "-x y".
  for (;;) {
    size_t b = rest.find_first_not_of(" \t");
    if (b == std::string::npos) {
      rest.clear();
      return true;
    }
    rest.erase(0, b);
    if (rest[0] != '-') return true;
    size_t e = rest.find_first_of(" \t");
    const std::string word = rest.substr(0, e);
    rest = e == std::string::npos ? "" : rest.substr(e);
    // Ends the options, so that arguments starting with a dash can still reach the tool.
    if (word == "--") {
      size_t a = rest.find_first_not_of(" \t");
      rest = a == std::string::npos ? "" : rest.substr(a);
      return true;
    }
    if (word != "-b") return false;
    lib->flags |= KLIB_CM_BINARY;
  }
}

// The stored configuration-management text, or "" when there is none.
bool stored_text(klib *lib, std::string &out) {
  char text[LIB_CM_TEXT_MAX + 16] = {};
  Locked l(lib, LIB_LOCK_READ);
  if (!l.ok()) return false;
  out.clear();
  // No stored text is a success with an empty result; false is kept for a lock, sync or read that
  // failed.
  if (!(lib->ops->status(lib) & LIB_ST_CM)) return true;
  const int r = lib->ops->cm_info(lib, 0, text);
  if (r < 0) return false;
  if (r == 1) out = text;
  return true;
}

// Maps a tool step's answer to the library's error: 1 is recorded as LIB_ERR_CANCEL, a negative
// value as LIB_ERR_BADCM.
int tool_result(klib *lib, int r) {
  if (r == 1) return fail(lib, LIB_ERR_CANCEL);
  if (r < 0) return fail(lib, LIB_ERR_BADCM);
  return 0;
}

}  // namespace

// Applies an operation to an existing member (the library is write-locked).
int lib_reserve_apply(klib *lib, int op, lib_member_entry *e, int take_over) {
  int is_new = 0;
  // With an active tool this call may also update the entry's stamp and its LME_NEW flag, so the
  // rules below judge the refreshed state.
  const int status = lib_entry_status(lib, e, &is_new);
  if (status < 0) return -1;
  const bool tool = tool_active(lib);
  if (status == LIB_STATUS_AVAILABLE && op != LIB_RES_CHECKOUT) return fail(lib, LIB_ERR_RESERVED);
  // Checking out a member one already holds succeeds and changes nothing.
  if (status == LIB_STATUS_MINE && op == LIB_RES_CHECKOUT) return 0;
  // Another user's reservation yields only to a check-out with take_over, and under a tool only
  // while the tool does not know the member. With a tool and a known member, take_over = 1 still
  // fails with LIB_ERR_RESERVED.
  if (status == LIB_STATUS_OTHER && !(op == LIB_RES_CHECKOUT && take_over && (!tool || is_new)))
    return fail(lib, LIB_ERR_RESERVED);
  // The stamp alone settles it without a tool. With one, a member the tool does not know can be
  // checked out or cancelled only here, while its check-in must go to the tool.
  if (!tool || (is_new && op != LIB_RES_CHECKIN)) {
    switch (op) {
      case LIB_RES_CHECKOUT: return lib->ops->set_reserved(lib, e, user_or_null(lib), now());
      case LIB_RES_CHECKIN:
        // From now on a cancel just clears the stamp; while the flag is set, it would delete the
        // member or be refused.
        e->flags &= ~LME_NEW;
        return lib->ops->set_reserved(lib, e, nullptr, 0);
      default:
        if (e->flags & LME_NEW) {
          // A new member has no earlier content to return to: cancelling removes it when it is
          // empty and is refused when content would be lost.
          if (e->size > 0) return fail(lib, LIB_ERR_NEW);
          return lib->ops->delete_entry(lib, e);
        }
        return lib->ops->set_reserved(lib, e, nullptr, 0);
    }
  }
  if (lib_cm_load(lib) != 0) return -1;
  cm_handle *cm = handle_of(lib);
  // lib_cm_load also succeeds when no text is stored, so its result does not prove that there is a
  // handle.
  if (!cm) return fail(lib, LIB_ERR_BADCM);
  const std::string name = e->name;  // the tool's steps may delete the entry
  switch (op) {
    case LIB_RES_CHECKOUT: return tool_result(lib, cm_checkout(cm, lib->number, name.c_str()));
    case LIB_RES_CHECKIN: return tool_result(lib, cm_checkin(cm, lib->number, name.c_str()));
    default: return tool_result(lib, cm_cancel(cm, lib->number, name.c_str()));
  }
}

extern "C" {

// Stores the normalised text; null or blank text is handed on as null. The length limit applies
// after the blanks are removed, and a text that is too long returns -1 without recording an error.
int lib_cm_set_info(klib *lib, const char *text) {
  fw::library::check(lib, true);
  const std::string t = normalise(text);
  if (t.size() > LIB_CM_TEXT_MAX) return -1;
  Locked l(lib, LIB_LOCK_WRITE);
  if (!l.ok()) return -1;
  // Reservations were made under the current arrangement, so the text cannot change while any are
  // counted.
  if (lib->reserved_count > 0) return fail(lib, LIB_ERR_RESERVED);
  std::string stored = t;  // the method takes a writable text
  const int r = lib->ops->cm_info(lib, 1, t.empty() ? nullptr : stored.data());
  // Dropped even when storing failed, so the next load builds its handle from whatever text the
  // library then holds.
  drop_handle(lib);
  return r < 0 ? -1 : 0;
}

// Builds the handle on first use and keeps it until drop_handle. Returns 0 without a handle when
// no text is stored, so callers must test lib->cm as well.
int lib_cm_load(klib *lib) {
  fw::library::check(lib, true);
  if (lib->cm) return 0;
  std::string text;
  if (!stored_text(lib, text)) return -1;
  if (text.empty()) return 0;
  // The first space separates the tool from its arguments: "tool -b x" gives "tool" and "-b x",
  // and take_options then leaves "x" for cm_new.
  const size_t blank = text.find(' ');
  const std::string tool = text.substr(0, blank);
  std::string rest = blank == std::string::npos ? "" : text.substr(blank + 1);
  char file[CF_NAME_MAX];
  if (!cf_name(lib->stream, 0, file)) return fail(lib, LIB_ERR_FILE);
  if (!cm_tool_available(tool.c_str(), lib->number)) return fail(lib, LIB_ERR_BADCM);
  // take_options only ever sets this flag, so it must start clear for a text without "-b" to mean
  // text form.
  lib->flags &= ~KLIB_CM_BINARY;
  if (!take_options(lib, rest)) return fail(lib, LIB_ERR_BADCM);
  cm_handle *cm = cm_new(file, tool.c_str(), rest.c_str());
  if (!cm) return fail(lib, LIB_ERR_MEMORY);
  lib->cm = cm;
  return 0;
}

// Null stands both for a failed load and for a library without a stored text.
cm_handle *lib_cm_handle(klib *lib) {
  if (lib_cm_load(lib) != 0) return nullptr;
  return handle_of(lib);
}

// Forgets the handle and switches configuration management off or on; the stored text is kept, so
// a later load can build the handle again.
void lib_cm_reset(klib *lib, int off) {
  fw::library::check(lib, false);
  drop_handle(lib);
  if (off)
    lib->flags |= KLIB_CM_OFF;
  else
    lib->flags &= ~KLIB_CM_OFF;
}

// Gives the member's status, preferring the tool's answer to the stamp. It can write to the
// library, because a stamp that disagrees with the tool is corrected here; callers should hold the
// write lock.
int lib_entry_status(klib *lib, lib_member_entry *e, int *new_out) {
  fw::library::check(lib, true);
  int is_new = (e->flags & LME_NEW) ? 1 : 0;
  if (tool_active(lib)) {
    if (lib_cm_load(lib) != 0) return -1;
    if (cm_handle *cm = handle_of(lib)) {
      char user[LIB_USER_MAX + 1] = {};
      // Preset so that the stamp has a usable time if cm_status leaves it unchanged.
      int32_t when = now();
      const int st = cm_status(cm, lib->number, e->name.c_str(), user, &when);
      if (st == CM_ST_FAILED) return fail(lib, LIB_ERR_CANCEL);
      // A member the tool does not know counts as new, and its own stamp decides the status below.
      if (st == CM_ST_UNKNOWN) {
        is_new = 1;
      } else {
        const bool was_new = e->flags & LME_NEW;
        e->flags &= ~LME_NEW;
        if (st == CM_ST_MINE && !user[0]) std::strcpy(user, lib->user);
        // An owner the tool does not name is taken from the present stamp, or written as "?",
        // because an empty name would read as available.
        if (st == CM_ST_OTHER && !user[0]) std::strcpy(user, e->reserved.user[0] ? e->reserved.user : "?");
        const char *answer = st == CM_ST_AVAILABLE ? "" : user;
        int r = 0;
        // Writes only when the owner's name changed or the new mark was dropped, so repeated
        // queries cost no writes; a different time alone is not stored.
        if (std::strcmp(e->reserved.user, answer) != 0)
          r = lib->ops->set_reserved(lib, e, *answer ? answer : nullptr, *answer ? when : 0);
        else if (was_new)
          r = lib->ops->rewrite_entry(lib, e);
        if (r != 0) return -1;
        if (new_out) *new_out = 0;
        // The tool layer's code is returned as a LIB_STATUS_ value, so the CM_ST_ and LIB_STATUS_
        // constants must keep matching numbers.
        return st;
      }
    }
  }
  if (new_out) *new_out = is_new;
  if (!e->reserved.user[0]) return LIB_STATUS_AVAILABLE;
  return std::strcmp(e->reserved.user, lib->user) == 0 ? LIB_STATUS_MINE : LIB_STATUS_OTHER;
}

int lib_member_status(klib *lib, const char *name) {
  fw::library::check(lib, true);
  if (!name) return -1;
  // A write lock even for a query, since lib_entry_status may correct the stamp.
  Locked l(lib, LIB_LOCK_WRITE);
  if (!l.ok()) return -1;
  lib_member_entry *e = lib_find_entry(lib, name, nullptr);
  if (!e) return fail(lib, LIB_ERR_NOENTRY);
  return lib_entry_status(lib, e, nullptr);
}

int lib_entry_is_new(klib *lib, lib_member_entry *e) {
  fw::library::check(lib, true);
  Locked l(lib, LIB_LOCK_WRITE);
  if (!l.ok()) return -1;
  int is_new = 0;
  if (lib_entry_status(lib, e, &is_new) < 0) return -1;
  return is_new;
}

// Without refresh this returns the count kept in the library. With it, an active tool is first
// asked about every entry, then the stamps are counted again and the result is kept.
int lib_reserved_count(klib *lib, int refresh) {
  fw::library::check(lib, true);
  if (refresh && tool_active(lib)) {
    Locked w(lib, LIB_LOCK_WRITE);
    if (!w.ok()) return -1;
    // Walks a copy of the table, because the status calls may rewrite entries on the way.
    const std::vector<lib_member_entry *> all = lib->entries;
    for (lib_member_entry *e : all)
      if (lib_entry_status(lib, e, nullptr) < 0) return -1;
  }
  Locked l(lib, LIB_LOCK_READ);
  if (!l.ok()) return -1;
  if (refresh) {
    int n = 0;
    for (const lib_member_entry *e : lib->entries) n += e->reserved.user[0] != 0;
    lib->reserved_count = n;
  }
  return lib->reserved_count;
}

// Returns 0 when done or queued, 1 when a check-out created the member, and -1 on failure; callers
// that only want to know about failure must test for a negative value.
int lib_reserve_op(klib *lib, int op, const char *name, int take_over) {
  fw::library::check(lib, true);
  if (!name || !*name) return fail(lib, LIB_ERR_NOENTRY);
  Locked l(lib, LIB_LOCK_WRITE);
  if (!l.ok()) return -1;
  lib_member_entry *e = lib_find_entry(lib, name, nullptr);
  if (!e) {
    if (op != LIB_RES_CHECKOUT) return fail(lib, LIB_ERR_NOENTRY);
    // Checking out an unknown name creates an empty member stamped for this user, without asking
    // the tool.
    e = lib->ops->create_entry(lib, name);
    if (!e || lib->ops->set_reserved(lib, e, user_or_null(lib), now()) != 0) return -1;
    return 1;
  }
  if (e->flags & LME_OPEN) return fail(lib, LIB_ERR_BUSY);
  // During a batch a check-in is only queued, so 0 does not yet mean checked in. The name is kept
  // rather than the entry, which is looked up again when the batch ends.
  if (op == LIB_RES_CHECKIN && lib->batch) {
    try {
      lib->batch->push_back(e->name);
    } catch (...) {
      // Exceptions are turned into an error here, since the function is called through a C
      // interface.
      return fail(lib, LIB_ERR_MEMORY);
    }
    return 0;
  }
  return lib_reserve_apply(lib, op, e, take_over);
}

int lib_checkout(klib *lib, const char *name, int take_over) {
  return lib_reserve_op(lib, LIB_RES_CHECKOUT, name, take_over);
}
int lib_checkin(klib *lib, const char *name) { return lib_reserve_op(lib, LIB_RES_CHECKIN, name, 0); }
int lib_cancel_checkout(klib *lib, const char *name) { return lib_reserve_op(lib, LIB_RES_CANCEL, name, 0); }

// Starts collecting check-ins. The lock taken here stays held until lib_batch_end releases it, so
// each begin needs its end; a batch still open is checked in first, and if that fails no new one
// starts.
int lib_batch_begin(klib *lib, const char *comment) {
  fw::library::check(lib, true);
  if (lib->batch && lib_batch_end(lib, 1) != 0) return -1;
  const int op = (cf_mode(lib->stream) & CF_MODE_WRITABLE) ? LIB_LOCK_WRITE : LIB_LOCK_READ;
  if (lib_lock(lib, op) != 0) return -1;
  try {
    // Element 0 is the comment, possibly empty, and member names follow from index 1; a size of 1
    // therefore means nothing is queued.
    lib->batch = new std::vector<std::string>{comment ? comment : ""};
  } catch (...) {
    lib_lock(lib, LIB_LOCK_RELEASE);
    return fail(lib, LIB_ERR_MEMORY);
  }
  return 0;
}

// Checks in the queued members, or cancels their reservations when check_in is 0. It stops at the
// first failure; members already handled stay so, and the batch is discarded and its lock released
// either way.
int lib_batch_end(klib *lib, int check_in) {
  fw::library::check(lib, false);
  if (!lib->batch) return 0;
  std::vector<std::string> *batch = lib->batch;
  int r = 0;
  if (lib->stream) {
    cm_handle *cm = nullptr;
    if (tool_active(lib) && batch->size() > 1) {
      if (lib_cm_load(lib) != 0) r = -1;
      cm = handle_of(lib);
    }
    if (lib->error.code) r = -1;  // a blocked library changes nothing
    if (r == 0 && lib->ops->sync(lib) != 0) r = -1;
    const char *comment = (*batch)[0].empty() ? nullptr : (*batch)[0].c_str();
    for (size_t i = 1; r == 0 && i < batch->size(); ++i) {
      lib_member_entry *e = lib_find_entry(lib, (*batch)[i].c_str(), nullptr);
      if (!e) {
        r = fail(lib, LIB_ERR_NOENTRY);
      } else if (e->flags & LME_OPEN) {
        r = fail(lib, LIB_ERR_BUSY);
      } else {
        // The index doubles as the member's number in the batch: the first queued name is passed
        // as 1.
        if (cm) cm_set_batch(cm, comment, static_cast<int>(i));
        // Goes straight to lib_reserve_apply: lib->batch is still set, so lib_reserve_op would
        // append the check-in to the very list being walked.
        r = lib_reserve_apply(lib, check_in ? LIB_RES_CHECKIN : LIB_RES_CANCEL, e, 0) < 0 ? -1 : 0;
      }
    }
    // Takes the handle out of batch mode, so that later single operations do not carry this
    // comment.
    if (cm) cm_set_batch(cm, nullptr, 0);
  }
  lib->batch = nullptr;
  delete batch;
  if (lib->stream) lib_lock(lib, LIB_LOCK_RELEASE);
  return r;
}

int lib_cm_refresh_all(klib *lib) {
  fw::library::check(lib, true);
  Locked l(lib, LIB_LOCK_WRITE);
  if (!l.ok()) return -1;
  if (!tool_active(lib)) return 0;
  if (lib_cm_load(lib) != 0) return -1;
  cm_handle *cm = handle_of(lib);
  if (!cm) return 0;
  // Names are collected first and each is looked up again, because a refresh may change the table
  // and leave entry pointers stale.
  std::vector<std::string> names;
  for (const lib_member_entry *e : lib->entries)
    if (!(e->flags & (LME_BASE | LME_WORKING))) names.push_back(e->name);
  for (const std::string &name : names) {
    lib_member_entry *e = lib_find_entry(lib, name.c_str(), nullptr);
    if (!e || (e->flags & (LME_BASE | LME_WORKING))) continue;
    int is_new = 0;
    const int st = lib_entry_status(lib, e, &is_new);
    if (st < 0) return -1;
    // Reserved members are skipped so that work in progress is not replaced, and new ones because
    // the tool has no content for them.
    if (st != LIB_STATUS_AVAILABLE || is_new) continue;
    const int r = cm_refresh(cm, lib->number, name.c_str());
    if (r != 0) return tool_result(lib, r);
  }
  return 0;
}

// With a null name this tells whether the library is versioned; with a name, whether the entry
// found is a working copy. Failures, such as a closed library or a lock not obtained, also answer
// 0.
int lib_is_versioned(int number, const char *name) {
  klib *lib = lib_by_number(number);
  if (!lib || !lib->stream) return 0;
  Locked l(lib, LIB_LOCK_READ);
  if (!l.ok() || !(lib->flags & KLIB_VERSIONED)) return 0;
  if (!name) return 1;
  lib_member_entry *e = lib_find_entry(lib, name, nullptr);
  return e && (e->flags & LME_WORKING) ? 1 : 0;
}

}
