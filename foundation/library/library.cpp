// Library handles: opening a stream as a library, the open-library list and
// its iterator, locking, error records and descriptive texts.
#include "foundation/library/library.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "foundation/filenames.h"
#include "foundation/library/library_state.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "foundation/os/os.h"
#include "foundation/streams/record_file.h"

namespace {
// The part's state (library_state.h).
fw::library::State &lib_state() { return fw::library::state(); }
}  // namespace

namespace {

// Holes are the null slots klib_unlist leaves while an iterator is active. They may be closed up
// only when none is, because iterators hold plain indexes into the list.
void remove_holes() {
  if (!lib_state().libraries.list) return;
  auto &l = *lib_state().libraries.list;
  l.erase(std::remove(l.begin(), l.end(), nullptr), l.end());
}

// A message's text, or "<set-index>" while it has none.
std::string msg_text(int number) {
  // The set is the number above its low 12 bits: 0x1005 without a text gives "<1-5>".
  const char *t = sm_msg_get(number);
  if (t) return t;
  return "<" + std::to_string(number >> 12) + "-" + std::to_string(number & 0xfff) + ">";
}

// Reports an error while there is no library handle yet that could hold it.
void set_out(lib_error_info *out, int code, int err_no) {
  if (!out) return;
  out->code = code;
  out->source = "qvlib";
  out->line = 0;
  out->err_no = err_no;
}

// Frees close-pending libraries, last first, once no iteration is active.
void release_pending() {
  if (!lib_state().libraries.list || lib_state().libraries.active_iterations) return;
  auto &l = *lib_state().libraries.list;
  // Running from the end keeps the indexes still to come valid when a release takes its slot out
  // of the list.
  for (size_t i = l.size(); i-- > 0;) {
    klib *lib = l[i];
    if (lib && (lib->flags & KLIB_CLOSE_PENDING) && lib->open_members == 0) lib_release(lib);
  }
  remove_holes();
}

}  // namespace

namespace fw::library {

// Fills in the common part of a handle and puts it on the open list. False means there was no
// memory for the list; the error is then on the handle, and no number has been used up.
bool klib_init(klib *lib, const klib_ops *ops, int format_code, cfile *stream) {
  lib->magic = KLIB_MAGIC;
  lib->ops = ops;
  lib->format_code = format_code;
  lib->stream = stream;
  // Reservations are recorded for the account the process runs as: an
  // environment variable would let any user act as another.
  lib_set_user(lib, rt_account_name());
  try {
    if (!lib_state().libraries.list) lib_state().libraries.list = new std::vector<klib *>();
    lib_state().libraries.list->push_back(lib);
  } catch (...) {
    LIB_ERROR(lib, LIB_ERR_MEMORY, 0);
    return false;
  }
  // The counter only rises until reset, so the number of a closed library is not given to a later
  // one.
  lib->number = ++lib_state().libraries.counter;
  return true;
}

// Takes the library off the list and deletes its entries, but leaves the handle itself to the
// caller. A library that is not on the list is fine.
void klib_unlist(klib *lib) {
  if (lib_state().libraries.list) {
    auto &l = *lib_state().libraries.list;
    auto it = std::find(l.begin(), l.end(), lib);
    if (it != l.end()) {
      // Erasing would shift the later libraries under a running iterator and make it skip one, so
      // the slot is only emptied.
      if (lib_state().libraries.active_iterations)
        *it = nullptr;
      else
        l.erase(it);
    }
  }
  for (auto *e : lib->entries) delete e;
  lib->entries.clear();
}

// The entries must already be in order. An entry equal to others goes behind them, so equal
// entries keep their order of arrival.
void insert_sorted(klib *lib, lib_member_entry *entry) {
  auto it = std::upper_bound(lib->entries.begin(), lib->entries.end(), entry,
                             [](const lib_member_entry *a, const lib_member_entry *b) {
                               return lib_entry_order(a, b) < 0;
                             });
  lib->entries.insert(it, entry);
}

// Stable for the same reason as insert_sorted: equal entries stay in the order they had.
void sort_entries(klib *lib) {
  std::stable_sort(lib->entries.begin(), lib->entries.end(),
                   [](const lib_member_entry *a, const lib_member_entry *b) { return lib_entry_order(a, b) < 0; });
}

// An installed clock replaces the system time.
int32_t now() { return lib_state().libraries.clock ? lib_state().libraries.clock() : static_cast<int32_t>(std::time(nullptr)); }
void set_clock(lib_clock_fn clock) { lib_state().libraries.clock = clock; }
std::string message(int number) { return msg_text(number); }

// `need_stream` is false for calls that must still work on a detached library.
void check(klib *lib, bool need_stream) {
  RT_CHECK_TEXT(lib && lib->magic == KLIB_MAGIC, "klib && KLIB->magic == KLIB_MAGIC", "qvlib");
  if (need_stream) RT_CHECK_TEXT(lib->stream != nullptr, "KLFILE != NULL", "qvlib");
}

// Closes every library by force. The loop ends only because each release takes its library off the
// list, so the destroy operation of a format has to do that.
void reset() {
  if (lib_state().libraries.list) {
    // Without this, and the zeroed member count below, lib_release would merely mark the library
    // as pending and the loop would never finish.
    lib_state().libraries.active_iterations = 0;
    while (!lib_state().libraries.list->empty()) {
      klib *lib = lib_state().libraries.list->back();
      if (!lib) {
        lib_state().libraries.list->pop_back();
        continue;
      }
      lib->open_members = 0;
      lib->flags &= ~KLIB_CLOSE_PENDING;
      lib_release(lib);
    }
    delete lib_state().libraries.list;
    lib_state().libraries.list = nullptr;
  }
  lib_state().libraries.counter = 0;
  lib_state().libraries.clock = nullptr;
  reset_cm_check();
  // The rest of the part's state; the openers stay registered.
  fw::filesearch::reset();
  fw::cfgmgt::reset();
}

}  // namespace fw::library

using fw::library::check;

namespace fw::library {
// Built at the first call, so it can be used from start-up code in any source file.
State &state() {
  static State s;
  return s;
}
}  // namespace fw::library

extern "C" {

// One slot for each of the two formats; other codes are ignored.
void lib_register_opener(int format_code, lib_opener opener) {
  if (format_code == LIB_FORMAT_OLD) lib_state().libraries.openers[0] = opener;
  if (format_code == LIB_FORMAT_CURRENT) lib_state().libraries.openers[1] = opener;
}

// On null the stream still belongs to the caller: lib_open_path closes it itself, so an opener
// that fails must leave it open.
klib *lib_open_stream(cfile *stream, lib_error_info *error_out) {
  if (error_out) *error_out = lib_error_info{};
  const int mode = cf_mode(stream);
  // Reservations are recorded under the account name, so without one a disk library cannot be
  // opened for writing.
  if (stream->cid == CF_CLASS_DISK && (mode & CF_MODE_WRITABLE) && !rt_account_name()) {
    set_out(error_out, LIB_ERR_READONLY, 0);
    return nullptr;
  }
  lib_opener opener = nullptr;
  // An empty stream has no header to tell its format, so it goes to the opener of the current one.
  if ((mode & 2) && cf_size(stream) == 0) {
    opener = lib_state().libraries.openers[1];
  } else {
    unsigned char magic[2] = {};
    cf_file_header fh{};
    // The two letters are read before the header so that a foreign or very short file is reported
    // as no library, and only a real stream error as a file error.
    if (cf_seek(stream, 0, SEEK_SET) != 0 || cf_read(stream, magic, 2) != 2) {
      set_out(error_out, cf_error(stream) ? LIB_ERR_FILE : LIB_ERR_NOTLIB, cf_error(stream));
      return nullptr;
    }
    if (magic[0] != 'Q' || (magic[1] != 'V' && magic[1] != 'D')) {
      set_out(error_out, LIB_ERR_NOTLIB, 0);
      return nullptr;
    }
    if (cf_seek(stream, 0, SEEK_SET) != 0 || cf_read_file_header(stream, &fh) != 0) {
      // Saved before the error is cleared. EIO stands in when the stream gives no number, so a
      // file error does not come without one.
      int e = cf_error(stream);
      set_out(error_out, LIB_ERR_FILE, e ? e : EIO);
      cf_clear_error(stream);
      return nullptr;
    }
    if (fh.file_type != CF_TYPE_LIBRARY) {
      set_out(error_out, LIB_ERR_NOTLIB, 0);
      return nullptr;
    }
    // The high byte of the product version picks the opener. 0x0502 has 5 and goes to the old one;
    // 0x0700 goes to the current one with format version 0x0100, but to the old one with 0x0012.
    const int high = fh.product_version >> 8;
    if (high == 5 || high == 6)
      opener = lib_state().libraries.openers[0];
    else if (high == 7)
      opener = (fh.format_version >> 8) ? lib_state().libraries.openers[1] : lib_state().libraries.openers[0];
    else {
      // The version travels in the errno field, and lib_error_text prints it there: 0x0800 shows
      // as "(errno=2048)".
      set_out(error_out, LIB_ERR_BADVERS, fh.product_version);
      return nullptr;
    }
  }
  if (!opener) {
    set_out(error_out, LIB_ERR_NOTLIB, 0);
    return nullptr;
  }
  return opener(stream, error_out);
}

klib *lib_open_path(const char *path, int mode, lib_error_info *error_out) {
  if (error_out) *error_out = lib_error_info{};
  // Bit 1 counts only together with bit 0: mode 3 stays 3, while mode 2 becomes 0.
  int m = mode & 1 ? mode & 3 : 0;
  m |= CF_MODE_LOCKABLE | (mode & CF_MODE_LOCKFILE);
  bool marked_ro = false;
  // Cleared so that a value left by an earlier call is not taken for the reason of a failed open.
  errno = 0;
  cfile *s = cf_open_disk(path, m);
  // A file that may not be written is opened again for reading only. The call then succeeds, and
  // the caller learns of it from LIB_ERR_READONLY in `error_out`.
  if (!s && errno == EACCES && (m & 3) == CF_MODE_UPDATE) {
    s = cf_open_disk(path, m & ~3);
    marked_ro = s != nullptr;
  }
  if (!s) {
    set_out(error_out, LIB_ERR_FILE, errno ? errno : EIO);
    return nullptr;
  }
  const bool created = (m & 3) == CF_MODE_CREATE;
  klib *lib = lib_open_stream(s, error_out);
  if (!lib) {
    cf_close(s, created ? 1 : 0);
    return nullptr;
  }
  // The note on read-only access must not cover an error the opener reported.
  if (marked_ro && error_out && error_out->code == 0) set_out(error_out, LIB_ERR_READONLY, 0);
  return lib;
}

// Closes the library now, or marks it when a member is open or an iteration is running. The caller
// gives up the handle either way, and after the destroy call it must not be touched.
void lib_release(klib *lib) {
  check(lib, false);
  if (lib->open_members > 0 || lib_state().libraries.active_iterations > 0) {
    lib->flags |= KLIB_CLOSE_PENDING;
    return;
  }
  // An open batch is given up: its check-ins become cancels.
  if (lib->batch) lib_batch_end(lib, 0);
  if (lib->stream) {
    cf_close(lib->stream, 0);
    lib->stream = nullptr;
  }
  lib_cm_reset(lib, 0);
  sm_ffree(lib->open_name);
  lib->open_name = nullptr;
  lib->ops->destroy(lib);
}

// Hands the stream to the caller, who then has to close it. The library stays on the list without
// a file, and calls that need a stream fail their check from then on.
cfile *lib_detach(klib *lib) {
  check(lib, false);
  if (lib->open_members > 0 || lib_state().libraries.active_iterations > 0) {
    LIB_ERROR(lib, LIB_ERR_BUSY, 0);
    return nullptr;
  }
  cfile *s = lib->stream;
  lib->stream = nullptr;
  return s;
}

int lib_make_readonly(klib *lib) {
  check(lib, true);
  if (lib->error.code) return -1;
  int mode = cf_mode(lib->stream);
  if (!(mode & CF_MODE_WRITABLE)) return 0;
  // Dropping the two low mode bits leaves read access and keeps the other mode flags.
  if (cf_reopen(lib->stream, mode & ~3) != 0) {
    LIB_ERROR(lib, LIB_ERR_FILE, cf_error(lib->stream));
    return -1;
  }
  // The reopened file may not be the one read before, so the directory no longer counts as
  // current.
  lib->flags &= ~KLIB_DIR_CURRENT;
  return 0;
}

// A library waiting for its close is no longer found by number, although it is still on the list.
klib *lib_by_number(int n) {
  if (n < 0 || !lib_state().libraries.list) return nullptr;
  for (klib *lib : *lib_state().libraries.list)
    if (lib && lib->number == n && !(lib->flags & KLIB_CLOSE_PENDING)) return lib;
  return nullptr;
}

int lib_number(klib *lib) {
  check(lib, false);
  return lib->number;
}

// Holds only until the next library is opened.
int lib_next_number(void) { return lib_state().libraries.counter + 1; }

// Null means either no open library or no memory. Every iterator must be freed with
// lib_kliter_free, or releases stay pending.
kliter *lib_kliter_new(void) {
  if (!lib_state().libraries.list || lib_state().libraries.list->empty()) return nullptr;
  auto *it = static_cast<kliter *>(sm_fmalloc(sizeof(kliter)));
  if (!it) return nullptr;
  it->magic = KLITER_MAGIC;
  // One before the first, since lib_kliter_next steps forward before it looks.
  it->index = -1;
  // Fixed at the start, so libraries opened during the walk are not visited.
  it->count = static_cast<int>(lib_state().libraries.list->size());
  ++lib_state().libraries.active_iterations;
  return it;
}

klib *lib_kliter_next(kliter *it) {
  RT_CHECK_TEXT(it && it->magic == KLITER_MAGIC, "kliter && KLITER->magic == KLITER_MAGIC", "qvlib");
  // The list size is tested as well as the count, and emptied slots are passed over.
  while (++it->index < it->count && lib_state().libraries.list && it->index < static_cast<int>(lib_state().libraries.list->size())) {
    if (klib *lib = (*lib_state().libraries.list)[static_cast<size_t>(it->index)]) return lib;
  }
  // After the null that ends a walk, the next call starts again from the first library.
  it->index = -1;
  return nullptr;
}

void lib_kliter_free(kliter *it) {
  RT_CHECK_TEXT(it && it->magic == KLITER_MAGIC, "kliter && KLITER->magic == KLITER_MAGIC", "qvlib");
  it->magic = 0;
  sm_ffree(it);
  // The last iterator to go carries out the closes that were put off meanwhile.
  if (lib_state().libraries.active_iterations > 0 && --lib_state().libraries.active_iterations == 0) release_pending();
}

// Moves a library to the position `other` holds, which changes the order in which libraries are
// searched. With 1,2,3,4, moving 1 to 3 gives 2,3,1,4, and moving 4 to 2 gives 1,4,2,3: forward it
// lands behind the other, backward in front of it.
int lib_move(int number, int other) {
  if (lib_state().libraries.active_iterations || !lib_state().libraries.list) return -1;
  auto &l = *lib_state().libraries.list;
  auto from = std::find_if(l.begin(), l.end(), [&](klib *k) { return k && k->number == number; });
  auto to = std::find_if(l.begin(), l.end(), [&](klib *k) { return k && k->number == other; });
  if (from == l.end() || to == l.end()) return -1;
  // The position and the pointer are taken first, because the erase makes both iterators invalid.
  size_t target = static_cast<size_t>(to - l.begin());
  klib *lib = *from;
  l.erase(from);
  l.insert(l.begin() + static_cast<long>(std::min(target, l.size())), lib);
  return 0;
}

// The cast relies on the stream header being the first field of lib_member_stream. The class test
// before it keeps other streams out.
klib *lib_of_stream(cfile *stream) {
  if (!stream || stream->magic != KFILE_MAGIC || stream->cid != CF_CLASS_MEMBER) return nullptr;
  return reinterpret_cast<lib_member_stream *>(stream)->lib;
}

// Every successful lock needs its own release. A pending error refuses new locks but lets a
// release through, so locks taken before the error can still be given back.
int lib_lock(klib *lib, int op) {
  check(lib, true);
  const bool pending = lib->error.code != 0;
  if (pending && (op == LIB_LOCK_READ || op == LIB_LOCK_WRITE)) return -1;
  if (op == LIB_LOCK_WRITE && !(cf_mode(lib->stream) & CF_MODE_WRITABLE)) {
    if (!pending) LIB_ERROR(lib, LIB_ERR_READONLY, 0);
    return -1;
  }
  // While a batch is open, locks and releases succeed without touching the stream's lock.
  if (lib->batch) return 0;
  int cop = op == LIB_LOCK_READ ? LOCK_READ : op == LIB_LOCK_WRITE ? LOCK_WRITE : LOCK_POP;
  // A write lock this process already holds covers a nested write.
  if (cop == LOCK_WRITE && cf_lock(lib->stream, LOCK_QUERY) == FLO_WRITE) cop = LOCK_READ;
  int r = cf_lock(lib->stream, cop);
  if (r == 0 && (lib->stream->flags & CF_FLAG_REOPENED)) {
    // The lock was had on the file now under the library's name, which is
    // not the one read before (a compaction replaced it).
    lib->stream->flags &= ~CF_FLAG_REOPENED;
    lib->flags = (lib->flags & ~KLIB_DIR_CURRENT) | KLIB_FILE_NEW;
  }
  // Once the last lock is gone, others may change the file, so the directory has to be read again
  // under the next one.
  if (op == LIB_LOCK_RELEASE && cf_lock(lib->stream, LOCK_QUERY) == 0) lib->flags &= ~KLIB_DIR_CURRENT;
  // An error already on the library is kept, since the first one tells more than what followed
  // from it.
  if (r == -1 && !lib->error.code) LIB_ERROR(lib, LIB_ERR_FILE, cf_error(lib->stream));
  if (r == 1 && !lib->error.code) LIB_ERROR(lib, LIB_ERR_LOCK, 0);
  return r == 0 ? 0 : -1;
}

// Op 0 works out a status; the others change the user flags and return the old ones. With flags
// 0x05, op 3 and value 0x04 leaves 0x04 and returns 0x05.
int lib_flags(klib *lib, int op, uint32_t value) {
  check(lib, false);
  if (op == 0) {
    if (lib->error.code) return 0x08;
    if (!lib->stream) return 0x10;
    int st = 0;
    if (lib_lock(lib, LIB_LOCK_READ) == 0) {
      // The mask keeps the format's own status to three bits, clear of the 0x20 and 0x40 added
      // below.
      if (lib->ops->sync(lib) == 0) st = lib->ops->status(lib) & 7;
      lib_lock(lib, LIB_LOCK_RELEASE);
    }
    if (lib->flags & KLIB_CLOSE_PENDING) st |= 0x20;
    // With configuration management switched off, the 0x40 bit takes the place of LIB_ST_CM, so
    // callers see just one of them.
    if ((st & LIB_ST_CM) && (lib->flags & KLIB_CM_OFF)) st = (st & ~LIB_ST_CM) | 0x40;
    return st;
  }
  const uint32_t old = lib->user_flags;
  switch (op) {
    case 1: lib->user_flags = value; break;
    case 2: break;
    case 3: lib->user_flags &= value; break;
    case 4: lib->user_flags |= value; break;
    default: return 0;
  }
  return static_cast<int>(old);
}

// Codes from LIB_ERR_LOCK up are cleared once they are read through `out`; lower ones stay and
// keep the library blocked. With a null `out` nothing is cleared.
int lib_get_error(klib *lib, lib_error_info *out) {
  check(lib, false);
  const int code = lib->error.code;
  if (out) {
    *out = lib->error;
    if (code >= LIB_ERR_LOCK) {
      lib->error = lib_error_info{};
      if (lib->stream) cf_clear_error(lib->stream);
    }
  }
  return code;
}

void lib_set_error_at(klib *lib, int code, int err_no, const char *source, int line) {
  lib->error.code = code;
  lib->error.source = source;
  lib->error.line = line;
  lib->error.err_no = err_no;
  if (code == LIB_ERR_FILE && err_no == 0) lib->error.err_no = EIO;
}

// Returns -1 every time, so a caller can report the error and fail in one statement.
int lib_set_error(klib *lib, int code) {
  check(lib, false);
  int e = (code == LIB_ERR_FILE && lib->stream) ? cf_error(lib->stream) : 0;
  LIB_ERROR(lib, code, e);
  return -1;
}

// Builds a headline and, for an error, a detail after " -> ". A given buffer needs 512 bytes;
// without one the caller gets a heap copy to free.
char *lib_error_text(const lib_error_info *error, char *buffer) {
  char work[512];
  const int code = error ? error->code : 0;
  // Codes below 100 are reported as fatal, the rest as recoverable.
  int head = code == 0 ? SM_LIB_NO_ERR : code < 100 ? SM_LIB_FATAL_ERR : SM_LIB_REC_ERR;
  int detail = 0;
  switch (code) {
    case 0: break;
    case LIB_ERR_FILE: detail = SM_LIB_LERR_FILE; break;
    case LIB_ERR_NOTLIB: detail = SM_LIB_LERR_NOTLIB; break;
    case LIB_ERR_BADVERS: detail = SM_LIB_LERR_BADVERS; break;
    case LIB_ERR_FORMAT: detail = SM_LIB_LERR_FORMAT; break;
    case LIB_ERR_MEMORY: detail = SM_MALLOC; break;
    case LIB_ERR_LOCK: detail = SM_LIB_LERR_LOCK; break;
    case LIB_ERR_RESERVED: detail = SM_LIB_LERR_RESERVED; break;
    case LIB_ERR_READONLY: detail = SM_LIB_LERR_READONLY; break;
    case LIB_ERR_NOENTRY: detail = SM_LIB_LERR_NOENTRY; break;
    case LIB_ERR_BUSY: detail = SM_LIB_LERR_BUSY; break;
    case LIB_ERR_ROVERS: detail = SM_LIB_LERR_ROVERS; break;
    case LIB_ERR_BADCM: detail = SM_LIB_LERR_BADCM; break;
    case LIB_ERR_NEW: detail = SM_LIB_LERR_NEW; break;
    case LIB_ERR_CANCEL: detail = SM_LIB_LERR_CANCEL; break;
    default: detail = SM_LIB_LERR_DEFAULT; break;
  }
  std::string text = msg_text(head);
  if (detail) {
    text += " -> ";
    text += msg_text(detail);
  }
  if ((code == LIB_ERR_FILE || code == LIB_ERR_BADVERS) && error->err_no)
    text += " (errno=" + std::to_string(error->err_no) + ")";
  text += ".";
  std::snprintf(work, sizeof work, "%s", text.c_str());
  if (buffer) {
    std::strcpy(buffer, work);
    return buffer;
  }
  return sm_strdup(work);
}

char *lib_info(klib *lib, int op, char *buffer) {
  check(lib, false);
  if (op < 0 || op > 4) return nullptr;
  char work[1024];
  work[0] = '\0';
  // Without a buffer the text is built on the stack and copied to the heap at the end; the caller
  // frees that copy.
  char *out = buffer ? buffer : work;
  if (op != 3) out[0] = '\0';  // op 2 without a stored text gives an empty one
  auto name_of = [&](char *into) {
    if (!lib->stream) {
      std::strcpy(into, "(No File)");
    } else if (!cf_name(lib->stream, 0, into) || !*into) {
      std::strcpy(into, "(LIBNAME)");
    }
  };
  switch (op) {
    case 0:
      name_of(out);
      break;
    case 1: {
      char name[CF_NAME_MAX + 16];
      name_of(name);
      cf_file_header fh{};
      if (lib->stream) {
        // Reading the header moves the stream, so the position is kept and put back afterwards for
        // whoever is using it.
        long pos = cf_seek(lib->stream, 0, SEEK_CUR);
        // A header that cannot be read shows as version 0.00 instead of failing the call.
        if (cf_seek(lib->stream, 0, SEEK_SET) != 0 || cf_read_file_header(lib->stream, &fh) != 0) fh = {};
        cf_clear_error(lib->stream);
        if (pos >= 0) cf_seek(lib->stream, pos, SEEK_SET);
      }
      // The high byte is the version and the low byte the release, printed in two digits: 0x0705
      // gives "7.05".
      int n = std::snprintf(out, 512, "%2d: Quorvex Ver %d.%02d Lib Ver %d.%02d - %s", lib->number,
                            fh.product_version >> 8, fh.product_version & 0xff, fh.format_version >> 8,
                            fh.format_version & 0xff, name);
      std::string tail;
      if (!lib->stream)
        tail = ", Detached";
      else {
        if (fh.lock_mode == 3)
          tail = ", Marked Read Only";
        else if (!(cf_mode(lib->stream) & CF_MODE_WRITABLE))
          tail = ", Opened Read Only";
        if (fh.lock_mode == 4) tail += ", Using Ext. Locks";
      }
      if (lib->error.code) tail += ", Error Blocked";
      std::snprintf(out + n, 512, "%s", tail.c_str());
      break;
    }
    case 2: {
      if (lib_lock(lib, LIB_LOCK_READ) != 0) return nullptr;
      int r = lib->ops->sync(lib);
      if (r == 0 && (lib->ops->status(lib) & LIB_ST_CM)) r = lib->ops->cm_info(lib, 0, out) < 0 ? -1 : 0;
      lib_lock(lib, LIB_LOCK_RELEASE);
      if (r != 0) return nullptr;
      break;
    }
    case 3:
      // The old name goes first, so a null or empty buffer simply removes it. For this op the
      // buffer is input, and it is returned as it came.
      sm_ffree(lib->open_name);
      lib->open_name = nullptr;
      if (buffer && *buffer) {
        lib->open_name = mem_strndup(buffer, FN_MAX);
        if (!lib->open_name) {
          LIB_ERROR(lib, LIB_ERR_MEMORY, 0);
          return nullptr;
        }
      }
      return buffer;
    case 4:
      std::snprintf(out, FN_MAX + 1, "%s", lib->open_name ? lib->open_name : "");
      break;
  }
  if (buffer) return buffer;
  char *copy = sm_strdup(work);
  if (!copy) LIB_ERROR(lib, LIB_ERR_MEMORY, 0);
  return copy;
}

const char *lib_user(klib *lib) {
  check(lib, false);
  return lib->user;
}

// A name that is too long is cut, unlike in lib_stamp_set, which refuses it. The field is zeroed
// first, so no rest of a longer earlier name remains.
void lib_set_user(klib *lib, const char *name) {
  std::memset(lib->user, 0, sizeof lib->user);
  if (name) std::strncpy(lib->user, name, LIB_USER_MAX);
}

// A null user gives an empty stamp and the time is ignored. A name that is too long returns -1
// with the stamp already cleared.
int lib_stamp_set(lib_stamp *stamp, const char *user, int32_t time) {
  std::memset(stamp, 0, sizeof *stamp);
  if (!user) return 0;
  if (std::strlen(user) > LIB_USER_MAX) return -1;
  std::strcpy(stamp->user, user);
  stamp->time = time;
  return 0;
}

// The byte comparison settles names that rt_name_compare takes as equal, so different spellings
// still have a fixed order.
int lib_name_order(const char *a, const char *b) {
  int r = rt_name_compare(a, b);
  return r ? r : std::strcmp(a, b);
}

// Among entries of the same name the base comes first, then the working one, then the others. An
// entry with both flags ranks as base.
int lib_entry_order(const lib_member_entry *a, const lib_member_entry *b) {
  int r = lib_name_order(a->name.c_str(), b->name.c_str());
  if (r) return r;
  auto rank = [](const lib_member_entry *e) { return (e->flags & LME_BASE) ? 0 : (e->flags & LME_WORKING) ? 1 : 2; };
  return rank(a) - rank(b);
}

}
