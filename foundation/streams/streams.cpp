// File streams: the layer every stream class shares.
#include "foundation/streams/streams.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "foundation/streams/bigendian.h"

// cf_close zeroes magic, and cf_init_header must have set it before any call that makes this
// check.
#define CHECK_CFILE(s) RT_CHECK_TEXT((s) && (s)->magic == KFILE_MAGIC, "cfile && cfile->magic == KFILE_MAGIC", "qvfile")

namespace {

constexpr int kChunk = 4096;  // copies and fills move at most this much at a time

// At least doubles the room, and leaves the old stack untouched when the allocation fails.
bool grow_stack(cf_lock_stack *st, int need) {
  if (need <= st->capacity) return true;
  int cap = std::max(need, st->capacity * 2);
  auto *items = static_cast<int *>(sm_fmalloc(static_cast<size_t>(cap) * sizeof(int)));
  if (!items) return false;
  if (st->count) std::memcpy(items, st->items, static_cast<size_t>(st->count) * sizeof(int));
  sm_ffree(st->items);
  st->items = items;
  st->capacity = cap;
  return true;
}

// A write lock outranks any number of read locks.
int lock_state(int rd, int wr) { return wr > 0 ? FLO_WRITE : rd > 0 ? FLO_READ : FLO_NONE; }

}  // namespace

extern "C" {

void cf_init_header(cfile *s, const cfile_ops *ops, int cid) {
  s->magic = KFILE_MAGIC;
  s->ops = ops;
  s->cid = cid;
  s->flags = 0;
  s->error = 0;
  s->lock_stack = nullptr;
  s->name = nullptr;
}

// Bit 1 counts only together with bit 0, and the lock-file bit only together with the lockable
// bit; alone, each is dropped.
int cf_normalise_mode(int mode, int keep_text) {
  int m = 0;
  if (mode & 1) m |= mode & 3;
  if (mode & CF_MODE_LOCKABLE) m |= CF_MODE_LOCKABLE | (mode & CF_MODE_LOCKFILE);
  if (keep_text) m |= mode & CF_MODE_TEXT;
  return m;
}

// The error stays until cf_clear_error or cf_reopen, and until then reads, writes, seeks and locks
// return -1 without reaching the class.
int cf_fail(cfile *s, int error) {
  s->error = error;
  return -1;
}

// Falls back to EIO, because an error of 0 would mean that nothing failed.
int cf_fail_errno(cfile *s) { return cf_fail(s, errno ? errno : EIO); }

int cf_read(cfile *s, void *buffer, int n) {
  CHECK_CFILE(s);
  if (s->error) return -1;
  if (n <= 0 || !buffer) return cf_fail(s, EINVAL);
  int r = s->ops->read(s, buffer, n);
  // The end is noted only by a read that returns 0; one that returns fewer bytes than asked does
  // not set it.
  if (r == 0) s->flags |= 1;
  return r;
}

int cf_write(cfile *s, const void *buffer, int n) {
  CHECK_CFILE(s);
  if (s->error) return -1;
  // A refused write also marks the stream, so later calls fail too.
  if (!(s->ops->mode(s) & CF_MODE_WRITABLE)) return cf_fail(s, EINVAL);
  if (n < 0 || (n > 0 && !buffer)) return cf_fail(s, EINVAL);
  if (n == 0) return 0;
  return s->ops->write(s, buffer, n);
}

int cf_read_u8(cfile *s) {
  unsigned char b;
  return cf_read(s, &b, 1) == 1 ? b : -1;
}

// A failed or short read gives 0, the same as a stored 0. The signed and 32-bit readers below do
// likewise, whereas cf_read_u8 gives -1.
int cf_read_u16(cfile *s) {
  unsigned char b[2];
  return cf_read(s, b, 2) == 2 ? fw::be::get_u16(b) : 0;
}

int cf_read_s16(cfile *s) {
  unsigned char b[2];
  return cf_read(s, b, 2) == 2 ? fw::be::get_s16(b) : 0;
}

int32_t cf_read_s32(cfile *s) {
  unsigned char b[4];
  return cf_read(s, b, 4) == 4 ? fw::be::get_s32(b) : 0;
}

int cf_write_u8(cfile *s, unsigned v) {
  unsigned char b = static_cast<unsigned char>(v);
  return cf_write(s, &b, 1) == 1 ? 0 : -1;
}

int cf_write_u16(cfile *s, unsigned v) {
  unsigned char b[2];
  fw::be::put_u16(b, static_cast<uint16_t>(v));
  return cf_write(s, b, 2) == 2 ? 0 : -1;
}

int cf_write_u32(cfile *s, uint32_t v) {
  unsigned char b[4];
  fw::be::put_u32(b, v);
  return cf_write(s, b, 4) == 4 ? 0 : -1;
}

long cf_seek(cfile *s, long offset, int whence) {
  CHECK_CFILE(s);
  if (s->error) return -1;
  // Moving the position ends the end-of-file state, even if the seek itself then fails.
  s->flags &= static_cast<uint8_t>(~1u);
  return s->ops->seek(s, offset, whence);
}

long cf_size(cfile *s) {
  CHECK_CFILE(s);
  if (s->error) return -1;
  return s->ops->size(s);
}

int cf_flush(cfile *s) {
  CHECK_CFILE(s);
  if (s->error) return -1;
  return s->ops->flush(s);
}

int cf_truncate(cfile *s, long size) {
  CHECK_CFILE(s);
  if (s->error) return -1;
  if (!(s->ops->mode(s) & CF_MODE_WRITABLE)) return cf_fail(s, EINVAL);
  // Size -1 cuts at the current position. The flush below comes before the cut, so that pending
  // bytes are not written after it.
  if (size == -1) size = s->ops->seek(s, 0, SEEK_CUR);
  if (size < 0) return cf_fail(s, EINVAL);
  if (s->ops->flush(s) != 0) return -1;
  return s->ops->truncate(s, size);
}

// Locks nest on a stack: items[0] and items[1] count the read and write locks held, and the
// operations follow in the order taken. READ then WRITE gives counts 1 and 1 with two entries, and
// a pop falls back to the read lock. The class is called only when the resulting state changes.
int cf_lock(cfile *s, int op) {
  CHECK_CFILE(s);
  if (s->error) return -1;
  const int mode = s->ops->mode(s);
  if (!(mode & CF_MODE_LOCKABLE)) return 0;
  if (op == LOCK_WRITE && !(mode & CF_MODE_WRITABLE)) return cf_fail(s, EINVAL);

  cf_lock_stack *st = s->lock_stack;
  if (!st) {
    // Without a stack nothing was ever locked, so a query or full release has nothing to do, while
    // a pop is an error.
    if (op == LOCK_NONE || op == LOCK_QUERY) return 0;
    if (op == LOCK_POP) return cf_fail(s, EINVAL);
    if (op != LOCK_READ && op != LOCK_WRITE) return 0;
    st = static_cast<cf_lock_stack *>(mem_zalloc(sizeof(cf_lock_stack)));
    if (!st || !grow_stack(st, 8)) {
      sm_ffree(st);
      return cf_fail(s, ENOMEM);
    }
    st->items[0] = st->items[1] = 0;
    st->count = 2;
    s->lock_stack = st;
  }
  int rd = st->items[0], wr = st->items[1];
  const int old_state = lock_state(rd, wr);

  if (op == LOCK_READ || op == LOCK_WRITE) {
    if (s->ops->flush(s) != 0) return -1;
    if (op == LOCK_WRITE && wr > 0) return cf_fail(s, EINVAL);
    // Room is made before the lock is taken; otherwise a failed allocation would leave a lock held
    // but not recorded.
    if (!grow_stack(st, st->count + 1)) return cf_fail(s, ENOMEM);
    // A read lock inside a read or write lock is only counted, since the state already covers it.
    if (op == LOCK_WRITE || (rd == 0 && wr == 0)) {
      int r = s->ops->lock(s, op == LOCK_WRITE ? FLO_WRITE : FLO_READ);
      if (r != 0) return r;
    }
    st->items[op == LOCK_WRITE ? 1 : 0]++;
    st->items[st->count++] = op;
    return 0;
  }
  if (op == LOCK_QUERY) return old_state;
  if (op != LOCK_POP && op != LOCK_NONE) return 0;

  const int pushed = st->count - 2;
  // LOCK_NONE undoes every entry at once; LOCK_POP undoes the newest.
  const int pops = op == LOCK_POP ? 1 : pushed;
  if (pops > pushed) return cf_fail(s, EINVAL);
  int new_rd = rd, new_wr = wr;
  for (int i = 0; i < pops; ++i) {
    if (st->items[st->count - 1 - i] == LOCK_READ) {
      RT_CHECK_TEXT(new_rd > 0, "new_rd > 0", "qvfile");
      --new_rd;
    } else {
      RT_CHECK_TEXT(new_wr > 0, "new_wr > 0", "qvfile");
      --new_wr;
    }
  }
  const int new_state = lock_state(new_rd, new_wr);
  RT_CHECK_TEXT(op == LOCK_POP || new_state == LOCK_NONE, "oper == LOCK_POP || new_oper == LOCK_NONE", "qvfile");
  int r = 0;
  // After READ, WRITE, READ a pop leaves counts 1 and 1, still a write state, so the class is not
  // called. The next pop removes the write and lowers the lock to read.
  if (new_state == FLO_NONE && old_state != FLO_NONE) {
    r = s->ops->lock(s, FLO_NONE);
  } else if (new_state == FLO_READ && old_state == FLO_WRITE) {
    r = s->ops->lock(s, FLO_READ);
  } else if (new_state == FLO_READ) {
    RT_CHECK_TEXT(old_state != FLO_NONE, "old_state != LOCK_NONE", "qvfile");
  } else if (new_state == FLO_WRITE) {
    RT_CHECK_TEXT(old_state == FLO_WRITE, "old_state == LOCK_WRITE", "qvfile");
  }
  // The counts and the stack change only once the class has agreed, so after a failure they still
  // describe the lock as it was.
  if (r != 0) return r;
  st->items[0] = new_rd;
  st->items[1] = new_wr;
  st->count -= pops;
  return 0;
}

int cf_reopen(cfile *s, int mode) {
  CHECK_CFILE(s);
  s->ops->flush(s);
  s->flags &= static_cast<uint8_t>(~1u);
  // Cleared before the class reopens, so an error the reopening sets remains.
  s->error = 0;
  return s->ops->reopen(s, cf_normalise_mode(mode, 0));
}

int cf_close(cfile *s, int remove) {
  CHECK_CFILE(s);
  // The locks go whatever is pending; the pending error stays for the class
  // close (which then keeps a failed write from becoming content) and makes
  // the close report the failure.
  const int pending = s->error;
  // With an error set, cf_lock would return at once and release nothing.
  s->error = 0;
  cf_lock(s, LOCK_NONE);
  if (pending) s->error = pending;
  int r = s->ops->close(s, remove);
  if (pending) r = -1;
  if (s->lock_stack) {
    sm_ffree(s->lock_stack->items);
    sm_ffree(s->lock_stack);
  }
  sm_ffree(s->name);
  // The stream is freed here, not by the class close, and the caller's pointer is dead whatever
  // the result.
  s->magic = 0;
  sm_ffree(s);
  return r;
}

int cf_eof(cfile *s) {
  CHECK_CFILE(s);
  return s->flags & 1;
}

int cf_error(cfile *s) {
  CHECK_CFILE(s);
  return s->error;
}

// Leaves the end-of-file flag as it is, and returns the stream so that calls can be chained.
cfile *cf_clear_error(cfile *s) {
  CHECK_CFILE(s);
  s->error = 0;
  return s;
}

int cf_mode(cfile *s) {
  CHECK_CFILE(s);
  return s->ops->mode(s);
}

int cf_same(cfile *a, cfile *b) {
  RT_CHECK_TEXT(a && a->magic == KFILE_MAGIC, "cfile1 && cfile1->magic == KFILE_MAGIC", "qvfile");
  RT_CHECK_TEXT(b && b->magic == KFILE_MAGIC, "cfile2 && cfile2->magic == KFILE_MAGIC", "qvfile");
  if (a == b) return 1;
  // The class's own test reads both streams as its own record type, so different classes must be
  // ruled out first.
  if (a->cid != b->cid) return 0;
  return a->ops->same(a, b) ? 1 : 0;
}

// op 1 stores a copy of the name, or clears it when buffer is null or empty, and returns the
// stream's own string. op 0 asks the class for a name; other values return the stored one, or an
// empty string. A buffer passed in must hold CF_NAME_MAX bytes; without one the result is a new
// string that the caller must free.
char *cf_name(cfile *s, int op, char *buffer) {
  CHECK_CFILE(s);
  if (op == 1) {
    sm_ffree(s->name);
    s->name = (buffer && *buffer) ? mem_strndup(buffer, CF_NAME_MAX) : nullptr;
    return s->name;
  }
  char work[CF_NAME_MAX];
  char *out = buffer ? buffer : work;
  if (op == 0) {
    out[0] = '\0';
    if (!s->ops->name(s, out)) return nullptr;
  } else {
    const char *stored = s->name ? s->name : "";
    std::snprintf(out, CF_NAME_MAX, "%s", stored);
  }
  return buffer ? buffer : sm_strdup(work);
}

// With write set it stores n copies of byte, otherwise it reads n bytes and discards them. 10000
// bytes move as 4096, 4096 and 1808; a short step gives -1 with the earlier ones already done.
int cf_fill(cfile *s, int n, int write, int byte) {
  unsigned char chunk[kChunk];
  if (write) std::memset(chunk, byte, sizeof chunk);
  while (n > 0) {
    int k = std::min(n, kChunk);
    int r = write ? cf_write(s, chunk, k) : cf_read(s, chunk, k);
    if (r != k) return -1;
    n -= k;
  }
  return 0;
}

int cf_copy_n(cfile *from, cfile *to, int n) {
  unsigned char chunk[kChunk];
  int done = 0;
  while (done < n) {
    int k = std::min(n - done, kChunk);
    int r = cf_read(from, chunk, k);
    if (r < 0) return -1;
    // The source ending early is no error: the caller sees it as a result smaller than n.
    if (r == 0) break;
    if (cf_write(to, chunk, r) != r) return -1;
    done += r;
  }
  return done;
}

int cf_copy(cfile *from, cfile *to) {
  if (cf_copy_n(from, to, 0x7fffffff) < 0) return -1;
  // The flush brings out a failure that a buffering class would otherwise report only later.
  return cf_flush(to) == 0 ? 0 : -1;
}

// All or nothing: a short read frees the block and gives null, though the stream has moved on. The
// caller frees the result with sm_ffree. Check n against the stream first, since the whole block
// is allocated before anything is read.
void *cf_read_alloc(cfile *s, int n) {
  if (n <= 0) return nullptr;
  void *p = sm_fmalloc(static_cast<size_t>(n));
  if (!p) return nullptr;
  if (cf_read(s, p, n) != n) {
    sm_ffree(p);
    return nullptr;
  }
  return p;
}

// The offset is in bytes and needs no alignment; the caller must make sure the value lies inside
// the buffer.
int lio_get_s16(const void *buffer, int offset) {
  return fw::be::get_s16(static_cast<const unsigned char *>(buffer) + offset);
}

int32_t lio_get_s32(const void *buffer, int offset) {
  return fw::be::get_s32(static_cast<const unsigned char *>(buffer) + offset);
}

// Every value, the most negative one included, is stored as its own
// two's-complement bytes, so what lio_get_s32 reads back is what was put.
void lio_put_long(void *buffer, int offset, int32_t value) {
  // -2 is stored as FF FF FF FE.
  fw::be::put_u32(static_cast<unsigned char *>(buffer) + offset, static_cast<uint32_t>(value));
}

}
