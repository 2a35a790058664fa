// File streams: one handle (cfile) over disk files, memory buffers and library members.
//
// A stream is an object of a class; the class supplies the twelve operations
// of cfile_ops and this layer adds what every class shares: a handle check on
// every call, a pending error that blocks further work until cleared, an
// end-of-file mark, a stack of read and write locks, a display name and
// big-endian integer access.
#pragma once

#include "foundation/util/check.h"

#include <cstdint>
#include <cstdio>

#define KFILE_MAGIC 0x46b9fbeu

// Class ids.
enum { CF_CLASS_DISK = 1, CF_CLASS_MEMORY = 2, CF_CLASS_MEMBER = 3 };

// Mode bits of open and reopen.
enum {
  CF_MODE_READ = 0,       // access: read only
  CF_MODE_UPDATE = 1,     // access: read and write an existing file
  CF_MODE_CREATE = 3,     // access: read and write, emptied
  CF_MODE_WRITABLE = 1,   // bit 0
  CF_MODE_LOCKABLE = 4,   // opened through the lock layer; cf_lock acts on it
  CF_MODE_LOCKFILE = 0x10,  // lock files instead of byte-range locks (with CF_MODE_LOCKABLE)
  CF_MODE_TEXT = 0x40     // text mode (disk open only)
};

// Lock states handed to the class (the lock layer's states).
enum { FLO_NONE = 0, FLO_READ = 1, FLO_WRITE = 2 };
// cf_lock operations.
enum { LOCK_NONE = 0, LOCK_READ = 1, LOCK_WRITE = 2, LOCK_POP = 3, LOCK_QUERY = 4 };

#define CF_NAME_MAX 260  // display names fit this many bytes

struct cfile;

struct cf_lock_stack {
  int count;     // entries in use: 0 read count, 1 write count, then pushed ops
  int capacity;  // entries allocated
  int *items;
};

// The class operations, in slot order.
struct cfile_ops {
  int (*reopen)(cfile *s, int mode);
  int (*mode)(cfile *s);
  int (*read)(cfile *s, void *buffer, int n);
  int (*write)(cfile *s, const void *buffer, int n);
  long (*seek)(cfile *s, long offset, int whence);
  long (*size)(cfile *s);
  int (*lock)(cfile *s, int state);
  int (*flush)(cfile *s);
  int (*close)(cfile *s, int remove);
  char *(*name)(cfile *s, char *buffer);
  int (*truncate)(cfile *s, long size);
  int (*same)(cfile *a, cfile *b);
};

// cfile.flags bit 1: when a lock was taken, the stream's name had come to
// name another file (a compacted library renamed over the old one), and
// the stream reopened it; whoever caches the file's content reads it anew.
enum { CF_FLAG_REOPENED = 0x02 };

// The common header at the start of every class's record.
struct cfile {
  uint32_t magic;           // KFILE_MAGIC while open
  const cfile_ops *ops;     // the class's operations
  int cid;                  // class id
  uint8_t flags;            // bit 0: the last read returned no bytes; bit 1: CF_FLAG_REOPENED
  int error;                // pending errno value, 0 when none
  cf_lock_stack *lock_stack;  // null until the first lock
  char *name;               // display name set through cf_name
};

extern "C" {

// Fills the common header of a freshly allocated, zero-filled class record.
void cf_init_header(cfile *s, const cfile_ops *ops, int cid);
// Keeps access bits only when writable, the lock bit, the lock-file bit only
// with the lock bit; `keep_text` keeps the text bit as well.
int cf_normalise_mode(int mode, int keep_text);
// Records errno (5 when errno is 0) as the stream's pending error; returns -1.
int cf_fail_errno(cfile *s);
int cf_fail(cfile *s, int error);

int cf_read(cfile *s, void *buffer, int n);
int cf_write(cfile *s, const void *buffer, int n);
int cf_read_u8(cfile *s);
int cf_read_u16(cfile *s);
int cf_read_s16(cfile *s);
int32_t cf_read_s32(cfile *s);
int cf_write_u8(cfile *s, unsigned v);
int cf_write_u16(cfile *s, unsigned v);
int cf_write_u32(cfile *s, uint32_t v);
long cf_seek(cfile *s, long offset, int whence);
long cf_size(cfile *s);
int cf_flush(cfile *s);
int cf_truncate(cfile *s, long size);
int cf_lock(cfile *s, int op);
int cf_reopen(cfile *s, int mode);
// Releases every lock and the stream; -1 when an error was pending (what was
// written may be incomplete) or the class close failed.
int cf_close(cfile *s, int remove);
int cf_eof(cfile *s);
int cf_error(cfile *s);
cfile *cf_clear_error(cfile *s);
int cf_mode(cfile *s);
int cf_same(cfile *a, cfile *b);
// op 0: the class's display name; op 1: store `buffer` as the name; op 2: the stored name.
char *cf_name(cfile *s, int op, char *buffer);

cfile *cf_open_disk(const char *path, int mode);
// A new, owner-only file for reading and writing; null when the name exists.
cfile *cf_open_disk_new_private(const char *path);
// Wraps a file the caller keeps: closing the stream, or failing to make it,
// leaves the file open.
cfile *cf_open_stdio(FILE *file, int mode);
cfile *cf_open_memory(void);
cfile *cf_open_memory_data(const void *data, int n);

int cf_fill(cfile *s, int n, int write, int byte);
int cf_copy_n(cfile *from, cfile *to, int n);
int cf_copy(cfile *from, cfile *to);
void *cf_read_alloc(cfile *s, int n);

int lio_get_s16(const void *buffer, int offset);
int32_t lio_get_s32(const void *buffer, int offset);
void lio_put_long(void *buffer, int offset, int32_t value);
}
