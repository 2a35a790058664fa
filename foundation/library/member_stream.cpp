// Library member streams: class 3 of the stream layer, reading a member in
// place and writing it either in place (size known) or through a buffer that
// becomes the member's content when the stream closes.
//
// A write never touches the member's current storage: new content goes to a
// fresh unit and the directory switches to it only once it is complete, so a
// write that fails part-way leaves the old member as it was.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/filenames.h"
#include "foundation/library/library.h"
#include "foundation/memory.h"
#include "foundation/streams/record_file.h"

namespace {

constexpr long kMemoryThreshold = 32768;  // buffered content beyond this goes to a temporary file

lib_member_stream *rec(cfile *s) { return reinterpret_cast<lib_member_stream *>(s); }

int lib_fail(lib_member_stream *ms, int code) {
  LIB_ERROR(ms->lib, code, code == LIB_ERR_FILE ? cf_error(ms->lib->stream) : 0);
  return -1;
}

// A temporary disk buffer named for the member's type.
cfile *temp_buffer(lib_member_stream *ms) {
  // A new file only the user may use: a name somebody made meanwhile is
  // passed over, never opened.
  char name[FN_MAX + 1];
  for (int tries = 0; tries < 100; ++tries) {
    if (!cf_temp_name(name, ms->entry->type >= 254 ? CF_TYPE_RAW : ms->entry->type)) return nullptr;
    if (cfile *f = cf_open_disk_new_private(name)) return f;
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

// Copies `n` bytes of the member from `offset` into `to`.
int copy_out(lib_member_stream *ms, long offset, long n, cfile *to) {
  klib *lib = ms->lib;
  std::vector<unsigned char> b(4096);
  while (n > 0) {
    long want = std::min<long>(n, 4096);
    if (lib->ops->seek_data(lib, ms->entry, offset, &want) != 0) return -1;
    if (want <= 0) break;
    int got = cf_read(lib->stream, b.data(), static_cast<int>(want));
    if (got != want) return lib_fail(ms, LIB_ERR_FILE);
    if (cf_write(to, b.data(), got) != got) return -1;
    offset += got;
    n -= got;
  }
  return 0;
}

// Writes the buffer's whole content into the member as its new content.
int settle_buffer(lib_member_stream *ms) {
  klib *lib = ms->lib;
  ms->length = cf_size(ms->buffer);
  if (ms->length < 0 || lib->ops->write_begin(ms) != 0) return -1;
  if (cf_seek(ms->buffer, 0, SEEK_SET) != 0) return -1;
  std::vector<unsigned char> b(4096);
  long offset = 0;
  while (offset < ms->length) {
    int got = cf_read(ms->buffer, b.data(), static_cast<int>(std::min<long>(ms->length - offset, 4096)));
    if (got <= 0) return -1;
    long want = got;
    if (lib->ops->seek_data(lib, ms->entry, offset, &want) != 0) return -1;
    if (want != got || cf_write(lib->stream, b.data(), got) != got) return lib_fail(ms, LIB_ERR_FILE);
    offset += got;
  }
  return lib->ops->write_end(ms);
}

// A direct write must fill the size it was opened with: the bytes of the
// new storage not written would be whatever the space held before.
bool complete(const lib_member_stream *ms) { return ms->written >= ms->length; }

int ms_mode(cfile *s) {
  lib_member_stream *ms = rec(s);
  int m = ms->mode;
  if ((ms->lib->ops->status(ms->lib) & LIB_ST_CM) && !(ms->lib->flags & KLIB_CM_OFF)) m |= 8;
  return m;
}

int ms_reopen(cfile *s, int mode) {
  lib_member_stream *ms = rec(s);
  if (ms->lib->error.code) return -1;
  int m = mode & 1 ? mode & 3 : 0;
  const bool writable = m & 1;
  if (ms->buffer && !writable) {
    int r = settle_buffer(ms);
    cf_close(ms->buffer, 1);
    ms->buffer = nullptr;
    ms->mode = m;
    if (r != 0) return -1;
    ms->length = ms->entry->size;
    ms->position = 0;
    return 0;
  }
  if (!ms->buffer && writable) {
    if (ms->direct_write && (!complete(ms) || ms->lib->ops->write_end(ms) != 0)) {
      ms->failed = 1;
      return -1;
    }
    ms->mode = m & ~2;
    if (lib_member_buffer(ms) != 0) return -1;
  }
  ms->mode = m;
  return 0;
}

int ms_read(cfile *s, void *buffer, int n) {
  lib_member_stream *ms = rec(s);
  klib *lib = ms->lib;
  if (lib->error.code) return -1;
  if (ms->buffer) {
    int r = cf_read(ms->buffer, buffer, n);
    if (r < 0) return cf_fail(s, cf_error(ms->buffer));
    return r;
  }
  auto *out = static_cast<unsigned char *>(buffer);
  int done = 0;
  while (done < n) {
    long want = std::min<long>(n - done, ms->length - ms->position);
    if (want <= 0) break;
    if (lib->ops->seek_data(lib, ms->entry, ms->position, &want) != 0) return cf_fail(s, EIO);
    if (want <= 0) break;
    int got = cf_read(lib->stream, out + done, static_cast<int>(want));
    if (got < 0) {
      lib_fail(ms, LIB_ERR_FILE);
      return cf_fail(s, cf_error(lib->stream));
    }
    if (got == 0) break;
    done += got;
    ms->position += got;
  }
  return done;
}

int ms_write(cfile *s, const void *buffer, int n) {
  lib_member_stream *ms = rec(s);
  klib *lib = ms->lib;
  if (lib->error.code) return -1;
  if (ms->buffer) {
    int r = cf_write(ms->buffer, buffer, n);
    if (r < 0) {
      ms->failed = 1;
      return cf_fail(s, cf_error(ms->buffer));
    }
    if (ms->buffer->cid == CF_CLASS_MEMORY && cf_size(ms->buffer) > kMemoryThreshold) {
      cfile *disk = temp_buffer(ms);
      long pos = cf_seek(ms->buffer, 0, SEEK_CUR);
      if (!disk || cf_seek(ms->buffer, 0, SEEK_SET) != 0 || cf_copy(ms->buffer, disk) != 0 ||
          cf_seek(disk, pos, SEEK_SET) != pos) {
        if (disk) cf_close(disk, 1);
        ms->failed = 1;
        return cf_fail(s, ENOMEM);
      }
      cf_close(ms->buffer, 1);
      ms->buffer = disk;
    }
    return r;
  }
  long want = n;
  if (ms->position + n > ms->length ||
      lib->ops->seek_data(lib, ms->entry, ms->position, &want) != 0 || want != n) {
    ms->failed = 1;
    return cf_fail(s, ms->position + n > ms->length ? EINVAL : EIO);
  }
  int r = cf_write(lib->stream, buffer, n);
  if (r != n) {
    ms->failed = 1;
    lib_fail(ms, LIB_ERR_FILE);
    return cf_fail(s, cf_error(lib->stream) ? cf_error(lib->stream) : EIO);
  }
  ms->position += n;
  if (ms->position > ms->written) ms->written = ms->position;
  return n;
}

long ms_seek(cfile *s, long offset, int whence) {
  lib_member_stream *ms = rec(s);
  if (ms->lib->error.code) return -1;
  if (ms->buffer) return cf_seek(ms->buffer, offset, whence);
  long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ms->position : whence == SEEK_END ? ms->length : -1;
  if (base < 0 || base + offset < 0 || base + offset > ms->length) return cf_fail(s, EINVAL);
  ms->position = base + offset;
  return ms->position;
}

long ms_size(cfile *s) {
  lib_member_stream *ms = rec(s);
  if (ms->lib->error.code) return -1;
  return ms->buffer ? cf_size(ms->buffer) : ms->length;
}

int ms_lock(cfile *, int) { return 0; }

int ms_flush(cfile *s) {
  lib_member_stream *ms = rec(s);
  if (ms->lib->error.code) return -1;
  return ms->buffer ? cf_flush(ms->buffer) : 0;
}

int ms_close(cfile *s, int remove) {
  lib_member_stream *ms = rec(s);
  klib *lib = ms->lib;
  // Content that could not be stored is reported, never dropped in silence;
  // the entry, the lock and the count are released whatever happened.
  int r = 0;
  // A stream left with a pending error is not trusted to hold the content
  // its writer meant: the member keeps what it had.
  const bool failed = lib->error.code != 0 || ms->failed || ((ms->mode & 1) && s->error != 0);
  if (ms->buffer) {
    if (!remove && (ms->mode & 1)) {
      if (failed || settle_buffer(ms) != 0) r = -1;
    }
    cf_close(ms->buffer, 1);
    ms->buffer = nullptr;
  } else if (ms->direct_write) {
    if (!remove && !failed && complete(ms) && lib->ops->write_end(ms) == 0) {
      // written
    } else {
      if (!remove) r = -1;
    }
  }
  if (ms->direct_write && lib->ops->write_cancel) lib->ops->write_cancel(ms);
  ms->entry->flags &= ~LME_OPEN;
  if (remove && (ms->mode & 1) && !lib->error.code) {
    if (lib->ops->delete_entry(lib, ms->entry) != 0) r = -1;
    ms->entry = nullptr;
  }
  if (ms->holds_lock && lib->stream) lib_lock(lib, LIB_LOCK_RELEASE);
  --lib->open_members;
  if ((lib->flags & KLIB_CLOSE_PENDING) && lib->open_members == 0) lib_release(lib);
  return r;
}

char *ms_name(cfile *s, char *buffer) {
  lib_member_stream *ms = rec(s);
  char lib_name[CF_NAME_MAX];
  if (!ms->lib->stream || !cf_name(ms->lib->stream, 0, lib_name) || !*lib_name)
    std::strcpy(lib_name, "(LIBNAME)");
  // The library's path and the member as one path of this system, so that a
  // title or message naming it reads as the user's other paths do.
#ifdef _WIN32
  constexpr const char *kJoin = "%s\\%s";
#else
  constexpr const char *kJoin = "%s/%s";
#endif
  std::snprintf(buffer, CF_NAME_MAX, kJoin, lib_name, ms->entry ? ms->entry->name.c_str() : "");
  return buffer;
}

int ms_truncate(cfile *s, long size) {
  lib_member_stream *ms = rec(s);
  if (ms->lib->error.code) return -1;
  if (ms->buffer) return cf_truncate(ms->buffer, size);
  return cf_fail(s, EINVAL);
}

int ms_same(cfile *, cfile *) { return 0; }

const cfile_ops kMemberOps = {ms_reopen, ms_mode,  ms_read,  ms_write, ms_seek,     ms_size,
                              ms_lock,   ms_flush, ms_close, ms_name,  ms_truncate, ms_same};

int access_mode(int flags) {
  int m = flags & 1 ? flags & 3 : 0;
  if ((flags & CF_MODE_LOCKABLE) && (flags & CF_MODE_LOCKFILE)) m |= CF_MODE_LOCKFILE;
  return m;
}

}  // namespace

extern "C" {

int lib_member_buffer(lib_member_stream *ms) {
  const bool fresh = (ms->mode & 2) != 0;
  cfile *b = (fresh || ms->entry->size < kMemoryThreshold) ? cf_open_memory() : temp_buffer(ms);
  if (!b) return lib_fail(ms, LIB_ERR_MEMORY);
  if (!fresh && (copy_out(ms, 0, ms->entry->size, b) != 0 || cf_seek(b, 0, SEEK_SET) != 0)) {
    cf_close(b, 1);
    return -1;
  }
  ms->buffer = b;
  return 0;
}

lib_member_stream *lib_member_stream_new(klib *lib, lib_member_entry *entry, int mode, long size, int direct) {
  auto *ms = static_cast<lib_member_stream *>(mem_zalloc(sizeof(lib_member_stream)));
  if (!ms) {
    LIB_ERROR(lib, LIB_ERR_MEMORY, 0);
    return nullptr;
  }
  cf_init_header(&ms->hdr, &kMemberOps, CF_CLASS_MEMBER);
  ms->lib = lib;
  ms->mode = mode;
  ms->entry = entry;
  ms->length = size;
  entry->flags |= LME_OPEN;
  int r = direct ? lib->ops->write_begin(ms) : lib_member_buffer(ms);
  if (r != 0) {
    if (ms->direct_write && lib->ops->write_cancel) lib->ops->write_cancel(ms);
    entry->flags &= ~LME_OPEN;
    sm_ffree(ms);
    return nullptr;
  }
  ++lib->open_members;
  return ms;
}

lib_member_stream *lib_open_member(klib *lib, const char *name, int flags, long size) {
  fw::library::check(lib, true);
  if (lib->error.code || !name) return nullptr;
  const bool write = flags & 1;
  if (lib_lock(lib, write ? LIB_LOCK_WRITE : LIB_LOCK_READ) != 0) return nullptr;
  auto fail = [&]() -> lib_member_stream * {
    lib_lock(lib, LIB_LOCK_RELEASE);
    return nullptr;
  };
  if (lib->ops->sync(lib) != 0) return fail();
  lib_member_entry *e = lib_find_entry(lib, name, nullptr);
  if (e && (e->flags & LME_OPEN)) {
    LIB_ERROR(lib, LIB_ERR_BUSY, 0);
    return fail();
  }
  if (e && write) {
    if (lib_checkout(lib, name, 0) < 0) return fail();
    // A versioned check-out leaves a working copy under the same name: that
    // is what the user writes, not the base entry found before.
    e = lib_find_entry(lib, name, nullptr);
    if (!e) return fail();
  } else if (!e) {
    if (!write || !(flags & 2)) {
      LIB_ERROR(lib, LIB_ERR_NOENTRY, 0);
      return fail();
    }
    e = lib->ops->create_entry(lib, name);
    if (!e) return fail();
    if (lib->flags & KLIB_VERSIONED) e->flags |= LME_WORKING;
    if (lib->ops->set_reserved(lib, e, lib->user[0] ? lib->user : nullptr, fw::library::now()) != 0) return fail();
  }
  const bool direct = !write || size >= 0;
  lib_member_stream *ms = lib_member_stream_new(lib, e, access_mode(write ? flags : 0), write ? size : -1, direct);
  if (!ms) return fail();
  ms->holds_lock = 1;
  return ms;
}

lib_member_stream *lib_open_entry(klib *lib, lib_member_entry *entry, int mode, long size, int direct) {
  fw::library::check(lib, true);
  const bool write = mode & 1;
  if (lib_lock(lib, write ? LIB_LOCK_WRITE : LIB_LOCK_READ) != 0) return nullptr;
  lib_member_stream *ms = nullptr;
  if (entry->flags & LME_OPEN)
    LIB_ERROR(lib, LIB_ERR_BUSY, 0);
  else
    ms = lib_member_stream_new(lib, entry, access_mode(mode), size, direct || !write);
  lib_lock(lib, LIB_LOCK_RELEASE);
  return ms;
}

int lib_put_member(klib *lib, const char *name, cfile *source) {
  fw::library::check(lib, true);
  if (lib->error.code) return -1;
  long size = cf_size(source), pos = cf_seek(source, 0, SEEK_CUR);
  if (size < 0 || pos < 0) return -1;
  const long n = size - pos;
  lib_member_stream *ms = lib_open_member(lib, name, 3, n);
  if (!ms) return -1;
  int copied = cf_copy_n(source, &ms->hdr, static_cast<int>(n));
  if (copied != n) ms->failed = 1;
  int closed = cf_close(&ms->hdr, 0);
  return copied == n && closed == 0 && !lib->error.code ? 0 : -1;
}

int lib_get_member(klib *lib, const char *name, cfile *target) {
  fw::library::check(lib, true);
  lib_member_stream *ms = lib_open_member(lib, name, 0, -1);
  if (!ms) return -1;
  int r = cf_copy(&ms->hdr, target);
  cf_close(&ms->hdr, 0);
  return r == 0 && !lib->error.code ? 0 : -1;
}

}
