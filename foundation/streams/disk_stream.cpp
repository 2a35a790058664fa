// Disk streams over the C library's buffered files.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "foundation/streams/lock_file.h"
#include "foundation/streams/streams.h"

namespace {

enum { OP_NONE = 0, OP_READ = 1, OP_WRITE = 2 };

struct disk_stream {
  cfile hdr;
  int access;       // the normalised mode word
  char *path;       // heap copy of the name opened; null for a wrapped file
  FILE *fp;
  file_lock *flock; // when access has the lock bit
  long size;        // probed at open, raised by writes
  long pos;         // logical position
  long fpos;        // where the C-library file was left
  int last_op;      // OP_NONE, OP_READ or OP_WRITE
};

disk_stream *rec(cfile *s) { return reinterpret_cast<disk_stream *>(s); }

// The C-library mode code for an access word.
int mode_code(int access, bool reopen) {
  const bool text = (access & CF_MODE_TEXT) != 0;
  switch (access & 3) {
    case CF_MODE_CREATE:
      // A reopen only changes access or locking; it must never empty the file.
      if (reopen) return RT_FOPEN_RPB;
      return text ? RT_FOPEN_W : RT_FOPEN_WPB;
    case CF_MODE_UPDATE:
      return text ? RT_FOPEN_A : RT_FOPEN_RPB;
    default:
      return text ? RT_FOPEN_R : RT_FOPEN_RB;
  }
}

int file_fail(disk_stream *d) {
  int e = errno ? errno : EIO;
  if (d->fp) std::clearerr(d->fp);
  return cf_fail(&d->hdr, e);
}

// Opens the file itself (through the lock layer when lockable); false with errno.
bool open_file(disk_stream *d, int code) {
  d->fp = nullptr;
  d->flock = nullptr;
  if (d->access & CF_MODE_LOCKABLE) {
    d->flock = flock_open(&d->fp, d->path, code, (d->access & CF_MODE_LOCKFILE) ? 1 : 0);
    return d->flock != nullptr;
  }
  d->fp = rt_fopen(d->path, code);
  return d->fp != nullptr;
}

void close_file(disk_stream *d) {
  if (d->flock)
    flock_close(d->flock);
  else if (d->fp && d->path)
    rt_fclose(d->fp);
  d->flock = nullptr;
  d->fp = nullptr;
}

bool position_file(disk_stream *d) {
  if (rt_fseek(d->fp, d->pos, SEEK_SET) != 0) return false;
  d->fpos = d->pos;
  return true;
}

int disk_reopen(cfile *s, int mode) {
  disk_stream *d = rec(s);
  if (!d->path) return cf_fail(s, EINVAL);
  close_file(d);
  d->access = mode & ~CF_MODE_TEXT;
  errno = 0;
  if (!open_file(d, mode_code(d->access, true))) return cf_fail_errno(s);
  d->pos = d->fpos = 0;
  d->last_op = OP_NONE;
  return 0;
}

int disk_mode(cfile *s) { return rec(s)->access & (CF_MODE_CREATE | CF_MODE_LOCKABLE | CF_MODE_LOCKFILE); }

int disk_read(cfile *s, void *buffer, int n) {
  disk_stream *d = rec(s);
  if (!d->fp) return cf_fail(s, EBADF);
  if ((d->last_op == OP_WRITE || d->pos != d->fpos) && !position_file(d)) return file_fail(d);
  auto *out = static_cast<unsigned char *>(buffer);
  int done = 0;
  while (done < n) {
    size_t k = std::fread(out + done, 1, static_cast<size_t>(n - done), d->fp);
    if (k == 0) break;
    done += static_cast<int>(k);
  }
  if (std::ferror(d->fp)) return file_fail(d);
  std::clearerr(d->fp);  // an end of file is not an error
  d->pos += done;
  d->fpos = d->pos;
  d->last_op = OP_READ;
  return done;
}

int disk_write(cfile *s, const void *buffer, int n) {
  disk_stream *d = rec(s);
  if (!d->fp) return cf_fail(s, EBADF);
  if ((d->last_op == OP_READ || d->pos != d->fpos) && !position_file(d)) return file_fail(d);
  auto *in = static_cast<const unsigned char *>(buffer);
  int done = 0;
  while (done < n) {
    size_t k = std::fwrite(in + done, 1, static_cast<size_t>(n - done), d->fp);
    if (k == 0) break;
    done += static_cast<int>(k);
  }
  if (std::ferror(d->fp)) return file_fail(d);
  if (done == 0) return 0;
  d->pos += done;
  d->fpos = d->pos;
  d->last_op = OP_WRITE;
  if (d->pos > d->size) d->size = d->pos;
  return done;
}

long disk_seek(cfile *s, long offset, int whence) {
  disk_stream *d = rec(s);
  long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? d->pos : whence == SEEK_END ? d->size : -1;
  if (base < 0 || base + offset < 0) return cf_fail(s, EINVAL);
  d->pos = base + offset;
  return d->pos;
}

long disk_size(cfile *s) { return rec(s)->size; }

// Whether the file open is still the one the name names.
bool still_named(disk_stream *d) { return !d->path || rt_same_file(fileno(d->fp), d->path) == 1; }

// A lock taken afresh on a file that its name no longer names (another
// process renamed a new file over it while this one waited) is of no use:
// the new file is opened and locked instead, as often as that happens.
int lock_named_file(cfile *s, int state) {
  disk_stream *d = rec(s);
  for (int tries = 0;; ++tries) {
    errno = 0;
    int r = flock_set(d->flock, state);
    if (r != 0 || still_named(d)) return r;
    flock_set(d->flock, FLO_NONE);
    if (tries == 100) return cf_fail(s, EAGAIN);
    close_file(d);
    errno = 0;
    if (!open_file(d, mode_code(d->access, true))) return cf_fail_errno(s);
    d->pos = d->fpos = 0;
    d->last_op = OP_NONE;
    s->flags |= CF_FLAG_REOPENED;
  }
}

int disk_lock(cfile *s, int state) {
  disk_stream *d = rec(s);
  if (!(d->access & CF_MODE_LOCKABLE)) return 0;
  RT_CHECK_TEXT(FLO_NONE <= state && state <= FLO_WRITE, "(int)FLO_NONE <= oper && oper <= (int)FLO_WRITE", "qvdisk");
  if (!d->flock) return cf_fail(s, EBADF);
  errno = 0;
  int r = flock_state(d->flock) == FLO_NONE && state != FLO_NONE ? lock_named_file(s, state)
                                                                   : flock_set(d->flock, state);
  if (r < 0) return cf_fail_errno(s);
  // Another process may have grown or cut the file while it was unlocked.
  if (r == 0 && state != FLO_NONE) {
    long end = -1;
    if (rt_fseek(d->fp, 0, SEEK_END) == 0) end = rt_ftell(d->fp);
    if (end < 0) return file_fail(d);
    d->size = end;
    d->fpos = -1;  // the next transfer positions the file again
  }
  return r;  // 1: not had in time; the caller may try again later
}

int disk_flush(cfile *s) {
  disk_stream *d = rec(s);
  if (!d->fp) return 0;
  // Also drops read-ahead, which may be stale once another process has
  // written under a lock.
  if (rt_fflush_keep_pos(d->fp) != 0) return file_fail(d);
  if (d->last_op == OP_WRITE && (d->access & CF_MODE_WRITABLE) && (d->access & CF_MODE_LOCKABLE) &&
      rt_commit(d->fp) != 0)
    return file_fail(d);
  return 0;
}

int disk_close(cfile *s, int remove) {
  disk_stream *d = rec(s);
  close_file(d);
  int r = 0;
  if (remove && d->path && (d->access & CF_MODE_WRITABLE)) r = sm_file_remove(d->path);
  sm_ffree(d->path);
  d->path = nullptr;
  return r;
}

char *disk_name(cfile *s, char *buffer) {
  disk_stream *d = rec(s);
  std::snprintf(buffer, CF_NAME_MAX, "%s", d->path ? d->path : "*STDIO-FILE*");
  return buffer;
}

int disk_truncate(cfile *s, long size) {
  disk_stream *d = rec(s);
  if (!d->fp) return cf_fail(s, EBADF);
  if (rt_chsize(d->fp, size) != 0) return file_fail(d);
  if (size < d->size) d->size = size;
  d->last_op = OP_NONE;
  d->fpos = -1;  // make the next transfer position the file again
  return 0;
}

int disk_same(cfile *a, cfile *b) { return rec(a)->fp && rec(a)->fp == rec(b)->fp; }

const cfile_ops kDiskOps = {disk_reopen, disk_mode,  disk_read,  disk_write, disk_seek,     disk_size,
                            disk_lock,   disk_flush, disk_close, disk_name,  disk_truncate, disk_same};

void probe_size(disk_stream *d) {
  long end = -1;
  if (rt_fseek(d->fp, 0, SEEK_END) == 0) end = rt_ftell(d->fp);
  if (end < 0 || rt_fseek(d->fp, 0, SEEK_SET) != 0) {
    file_fail(d);
    return;
  }
  d->size = end;
}

disk_stream *new_record() {
  auto *d = static_cast<disk_stream *>(mem_zalloc(sizeof(disk_stream)));
  if (d) cf_init_header(&d->hdr, &kDiskOps, CF_CLASS_DISK);
  return d;
}

// The stream of the file at `path`: opened by the access word's mode code,
// or (fresh) created new and owner-only. Null with errno on failure.
cfile *open_path(const char *path, int mode, bool fresh) {
  if (!path || !*path) return nullptr;
  disk_stream *d = new_record();
  if (!d) return nullptr;
  d->access = cf_normalise_mode(mode, 1);
  d->path = sm_strdup(path);
  const bool opened = d->path && (fresh ? (d->fp = rt_fopen_new_private(d->path)) != nullptr
                                        : open_file(d, mode_code(d->access, false)));
  if (!opened) {
    int e = errno;
    sm_ffree(d->path);
    sm_ffree(d);
    errno = e;
    return nullptr;
  }
  probe_size(d);
  return &d->hdr;
}

}  // namespace

extern "C" {

cfile *cf_open_disk(const char *path, int mode) { return open_path(path, mode, false); }

// A new file only the user may use, for reading and writing; null (errno
// EEXIST) when the name is taken. The stream owns it like cf_open_disk's.
cfile *cf_open_disk_new_private(const char *path) { return open_path(path, CF_MODE_CREATE, true); }

// The file stays the caller's on every path: closing the stream leaves it
// open, and so does a failure here.
cfile *cf_open_stdio(FILE *file, int mode) {
  if (!file) return nullptr;
  disk_stream *d = new_record();
  if (!d) return nullptr;
  d->access = (mode & 1) ? (mode & 3) : 0;
  d->fp = file;
  probe_size(d);
  return &d->hdr;
}

}
