// Library containers: the format-independent handle, the open-library list,
// member lookup and iteration, locking and error records.
//
// A library is one container stream holding named members of typed kinds.
// Every operation takes the library's lock, brings its tables up to date with
// the file (sync), does its work and releases the lock. An error code below
// 100 blocks the handle until it is closed; codes of 100 and above are
// cleared when the error record is read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/streams/streams.h"

#define KLIB_MAGIC 0xfd04417fu
#define KLITER_MAGIC 0x075d4351u
#define KEITER_MAGIC 0x03c48d96u

#define LIB_FORMAT_OLD 100
#define LIB_FORMAT_CURRENT 101
#define LIB_NO_SLOT 0xffff

// Error codes; below LIB_ERR_LOCK they block the library until it is closed.
enum {
  LIB_ERR_NONE = 0,
  LIB_ERR_FILE = 1,      // with err_no
  LIB_ERR_NOTLIB = 2,
  LIB_ERR_BADVERS = 3,   // err_no = the version
  LIB_ERR_FORMAT = 4,
  LIB_ERR_MEMORY = 5,
  LIB_ERR_LOCK = 100,
  LIB_ERR_RESERVED = 101,
  LIB_ERR_READONLY = 102,
  LIB_ERR_NOENTRY = 103,
  LIB_ERR_BUSY = 104,
  LIB_ERR_ROVERS = 105,
  LIB_ERR_BADCM = 106,
  LIB_ERR_NEW = 107,
  LIB_ERR_CANCEL = 108
};

// Messages that word the error codes.
enum {
  SM_LIB_NO_ERR = 33116,
  SM_LIB_REC_ERR = 33117,
  SM_LIB_FATAL_ERR = 33118,
  SM_LIB_LERR_FILE = 33119,
  SM_LIB_LERR_NOTLIB = 33120,
  SM_LIB_LERR_BADVERS = 33121,
  SM_LIB_LERR_FORMAT = 33122,
  SM_LIB_LERR_BADCM = 33123,
  SM_LIB_LERR_LOCK = 33124,
  SM_LIB_LERR_RESERVED = 33125,
  SM_LIB_LERR_READONLY = 33126,
  SM_LIB_LERR_NOENTRY = 33127,
  SM_LIB_LERR_BUSY = 33128,
  SM_LIB_LERR_ROVERS = 33129,
  SM_LIB_LERR_DEFAULT = 33130,
  SM_LIB_LERR_NEW = 33132,
  SM_LIB_LERR_CANCEL = 33136
};

// klib.flags
enum {
  KLIB_CLOSE_PENDING = 0x01,
  KLIB_CM_OFF = 0x02,
  KLIB_DIR_CURRENT = 0x04,  // valid only while the library is locked
  KLIB_VERSIONED = 0x08,
  KLIB_CM_BINARY = 0x10,
  KLIB_FILE_NEW = 0x20  // the container now reads another file: the next sync reads it all
};

// klib.user_flags (owned by callers)
enum {
  LIB_UF_SYSTEM = 0x01,
  LIB_UF_NO_SEARCH = 0x02,
  LIB_UF_READONLY = 0x04,
  LIB_UF_OLDER = 0x08,
  LIB_UF_WRITABLE = 0x10,
  LIB_UF_CM = 0x20,
  LIB_UF_MARKED_RO = 0x40
};

// lib_member_entry.flags
enum {
  LME_NEW = 0x001,
  LME_SIZE_UNVERIFIED = 0x002,
  LME_BASE = 0x004,
  LME_WORKING = 0x008,
  LME_NAME_LOADED = 0x100,
  LME_OPEN = 0x200
};

// Status bits of the format's status method.
enum { LIB_ST_WRITABLE = 1, LIB_ST_UPDATABLE = 2, LIB_ST_CM = 4 };

// lib_lock operations.
enum { LIB_LOCK_READ = 1, LIB_LOCK_WRITE = 2, LIB_LOCK_RELEASE = 3 };

#define LIB_USER_MAX 8

struct lib_stamp {
  char user[LIB_USER_MAX + 1];  // empty: no stamp
  int32_t time;                 // seconds since 1970
};

struct lib_error_info {
  int code;
  const char *source;  // module that raised it
  int line;
  int err_no;  // errno for code 1, the version for code 3
};

struct lib_member_entry {
  int type;          // file type of the content; 254 raw, 255 not yet known
  std::string name;  // may be cut to the directory's 32 characters until loaded
  int size;
  lib_stamp created, modified, reserved;
  uint32_t flags;
  int dir_slot;
  int map_slot;  // the older format keeps the content offset here
  int name_length;
  int pending_map_slot;
  uint32_t serial;
};

struct klib;
struct lib_member_stream;

// The format methods, in slot order; write_cancel is this engine's own
// addition: it drops storage reserved by write_begin when a write fails.
struct klib_ops {
  int (*status)(klib *lib);
  void (*destroy)(klib *lib);
  int (*sync)(klib *lib);
  lib_member_entry *(*create_entry)(klib *lib, const char *name);
  int (*delete_entry)(klib *lib, lib_member_entry *entry);
  int (*write_begin)(lib_member_stream *ms);
  int (*write_end)(lib_member_stream *ms);
  int (*seek_data)(klib *lib, lib_member_entry *entry, long offset, long *length);
  int (*cm_info)(klib *lib, int set, char *text);
  int (*set_reserved)(klib *lib, lib_member_entry *entry, const char *user, int32_t time);
  int (*load_long_name)(klib *lib, lib_member_entry *entry);
  int (*space_info)(klib *lib, long counters[5]);
  int (*copy_compacted)(klib *lib, klib *target);
  uint32_t (*serial)(klib *lib, lib_member_entry *entry);
  int (*rewrite_entry)(klib *lib, lib_member_entry *entry);
  void (*write_cancel)(lib_member_stream *ms);
};

// The common part of every library handle; a format derives its own.
struct klib {
  uint32_t magic = 0;           // KLIB_MAGIC while valid
  const klib_ops *ops = nullptr;
  int format_code = 0;          // LIB_FORMAT_CURRENT or LIB_FORMAT_OLD
  int number = 0;               // never reused within the process
  uint32_t user_flags = 0;      // LIB_UF_ bits
  uint32_t flags = 0;           // KLIB_ bits
  char *open_name = nullptr;    // the name it was opened under
  lib_error_info error{};       // pending error
  cfile *stream = nullptr;      // the container; null when detached
  int reserved_count = 0;       // members with a reservation stamp
  int open_members = 0;         // member streams open on it
  std::vector<std::string> *batch = nullptr;  // check-ins collected in a batch
  void *cm = nullptr;           // configuration-management handle
  std::vector<lib_member_entry *> entries;  // sorted by lib_entry_order
  char user[LIB_USER_MAX + 1] = {};
  virtual ~klib() = default;
};

struct kliter {
  uint32_t magic;
  int index;
  int count;
};

struct keiter {
  uint32_t magic;
  klib *lib;
  int type;
  uint32_t pair_flags;  // LME_BASE/LME_WORKING of the last member returned
  char *last;           // heap copy of the last member's name
};

// The member stream: class 3 of the stream layer.
struct lib_member_stream {
  cfile hdr;
  klib *lib;
  int mode;         // access bits, lock bits
  int holds_lock;   // closing releases the lock taken at open
  lib_member_entry *entry;
  long position;
  long length;
  cfile *buffer;    // memory or temporary disk stream while buffered
  int direct_write; // write_begin reserved storage that write_end must settle
  long written;     // direct writes: end of the furthest byte written
  int failed;       // a write failed: closing must not store the content
};

typedef klib *(*lib_opener)(cfile *stream, lib_error_info *error_out);

// Time source of stamps (tests may fix it).
typedef int32_t (*lib_clock_fn)(void);

extern "C" {
// Opening and closing.
klib *lib_open_stream(cfile *stream, lib_error_info *error_out);
klib *lib_open_path(const char *path, int mode, lib_error_info *error_out);
void lib_release(klib *lib);
cfile *lib_detach(klib *lib);
int lib_make_readonly(klib *lib);
void lib_register_opener(int format_code, lib_opener opener);

// Finding libraries.
klib *lib_by_number(int n);
int lib_number(klib *lib);
int lib_next_number(void);
kliter *lib_kliter_new(void);
klib *lib_kliter_next(kliter *it);
void lib_kliter_free(kliter *it);
int lib_move(int number, int other);
klib *lib_of_stream(cfile *stream);

// Members.
lib_member_entry *lib_entry_at(klib *lib, const char *name, int position);
lib_member_entry *lib_find_entry(klib *lib, const char *name, int *index_out);
lib_member_entry *lib_find(klib *lib, const char *name);
lib_member_entry *lib_create_entry(klib *lib, const char *name);
int lib_delete_entry(klib *lib, lib_member_entry *entry);
int lib_rewrite_entry(klib *lib, lib_member_entry *entry);
int lib_delete_member(klib *lib, const char *name);
keiter *lib_keiter_new(klib *lib, int type);
lib_member_entry *lib_keiter_next(keiter *it);
void lib_keiter_free(keiter *it);
long lib_serial(klib *lib, const char *name);
int lib_space_info(klib *lib, long counters[5]);
int lib_copy_compacted(klib *lib, klib *target);

// State, errors and texts.
int lib_lock(klib *lib, int op);
int lib_flags(klib *lib, int op, uint32_t value);
int lib_get_error(klib *lib, lib_error_info *out);
void lib_set_error_at(klib *lib, int code, int err_no, const char *source, int line);
int lib_set_error(klib *lib, int code);
char *lib_error_text(const lib_error_info *error, char *buffer);
char *lib_info(klib *lib, int op, char *buffer);
const char *lib_user(klib *lib);
void lib_set_user(klib *lib, const char *name);
int lib_stamp_set(lib_stamp *stamp, const char *user, int32_t time);
int lib_name_order(const char *a, const char *b);
int lib_entry_order(const lib_member_entry *a, const lib_member_entry *b);

// Member streams.
lib_member_stream *lib_open_member(klib *lib, const char *name, int flags, long size);
lib_member_stream *lib_open_entry(klib *lib, lib_member_entry *entry, int mode, long size, int direct);
// A member stream on an entry, under the caller's lock: direct (in place)
// or through a buffer; null with the library's error set.
lib_member_stream *lib_member_stream_new(klib *lib, lib_member_entry *entry, int mode, long size, int direct);
// Gives a member stream its buffer: in memory, or a temporary file for a
// large member; the member's content is copied in unless the mode asks for
// new content. 0 or -1.
int lib_member_buffer(lib_member_stream *ms);
int lib_put_member(klib *lib, const char *name, cfile *source);
int lib_get_member(klib *lib, const char *name, cfile *target);

// Format registration (start-up).
int lib6_register(void);
int lib8_register(void);
klib *lib6_open(cfile *stream, lib_error_info *error_out);
klib *lib8_open(cfile *stream, lib_error_info *error_out);

// Reservations: checking a member out before it is written and in afterwards.
int lib_checkout(klib *lib, const char *name, int take_over);
int lib_checkin(klib *lib, const char *name);
int lib_cancel_checkout(klib *lib, const char *name);
int lib_reserve_op(klib *lib, int op, const char *name, int take_over);  // op: LIB_RES_ ops
// The operation on a member found, under the caller's write lock.
int lib_reserve_apply(klib *lib, int op, lib_member_entry *entry, int take_over);
int lib_batch_begin(klib *lib, const char *comment);
int lib_batch_end(klib *lib, int check_in);
// Member status: LIB_STATUS_ values, -1 on error.
int lib_entry_status(klib *lib, lib_member_entry *entry, int *new_out);
int lib_member_status(klib *lib, const char *name);
int lib_entry_is_new(klib *lib, lib_member_entry *entry);
int lib_reserved_count(klib *lib, int refresh);
int lib_cm_refresh_all(klib *lib);

// The configuration-management text and handle.
int lib_cm_set_info(klib *lib, const char *text);
int lib_cm_load(klib *lib);
struct cm_handle *lib_cm_handle(klib *lib);
void lib_cm_reset(klib *lib, int off);
int lib_is_versioned(int number, const char *name);

// Steps the configuration-management layer calls back for, by library
// number and member name; 0, or -1 (a nonzero tool result passes through).
int lib_cm_temp_name(char *path_out, int number, const char *name);
int lib_cm_export(char *path_out, int number, const char *name);
int lib_cm_after_checkin(const char *temp, int number, const char *name, int tool_result);
int lib_cm_after_checkout(const char *temp, int number, const char *name);
int lib_cm_import(int op, const char *temp, int number, const char *name);
int lib_cm_after_cancel(int number, const char *name);
// Copies a member into a file (to_file nonzero) or a file into a member.
int lib_copy_member_file(klib *lib, lib_member_entry *entry, const char *file, int to_file);
}

enum { LIB_RES_CHECKOUT = 0, LIB_RES_CHECKIN = 1, LIB_RES_CANCEL = 2 };
enum { LIB_STATUS_AVAILABLE = 1, LIB_STATUS_MINE = 2, LIB_STATUS_OTHER = 3 };
#define LIB_CM_TEXT_MAX 298  // longest configuration-management text

#define LIB_ERROR(lib, code, err_no) lib_set_error_at((lib), (code), (err_no), "qvlib", __LINE__)

namespace fw::library {
// The common part of a new handle: list entry, magic, ops, number, user.
// False when the list cannot take it (error 5 is then recorded).
bool klib_init(klib *lib, const klib_ops *ops, int format_code, cfile *stream);
// Takes the handle out of the open-library list and frees its entries.
void klib_unlist(klib *lib);
// Inserts an entry at its sorted place.
void insert_sorted(klib *lib, lib_member_entry *entry);
void sort_entries(klib *lib);
int32_t now();
void set_clock(lib_clock_fn clock);
// A message's text, or "<set-index>" while it has none.
std::string message(int number);
// Checks the handle the way every entry point does.
void check(klib *lib, bool need_stream);
// Forgets every library and the number counter (tests).
void reset();
// Switches the configuration-management check at open off again (tests).
void reset_cm_check();
}  // namespace fw::library
