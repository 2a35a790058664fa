// Memory streams over segmented buffers.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/memory.h"
#include "foundation/streams/memory_buffer.h"
#include "foundation/streams/streams.h"

namespace {

constexpr int kMinGrowth = 16380;

// The shared header must stay the first member, because the stream layer hands out a pointer to
// hdr and rec() casts it back. Every operation here moves pos itself; the buffer knows only its
// length, never a position.
struct memory_stream {
  cfile hdr;
  mem_buf *buf;  // null after a failed growth
  long pos;      // logical position
  int owns;      // closing frees the buffer
};

memory_stream *rec(cfile *s) { return reinterpret_cast<memory_stream *>(s); }

// Doubles from 4 until the request fits, so 5 segments get 8 slots. slots is a 16-bit field, so a
// table that would reach 65536 is refused, which makes 32768 the largest. The old table stays in
// place until the new one is filled, so a failure changes nothing.
bool grow_table(mem_buf *m, int need_slots) {
  if (need_slots <= m->slots) return true;
  int slots = m->slots ? m->slots : 4;
  while (slots < need_slots) slots *= 2;
  if (slots > 0xFFFF) return false;
  auto *segs = static_cast<mem_segment *>(mem_zalloc(sizeof(mem_segment) * static_cast<size_t>(slots)));
  if (!segs) return false;
  if (m->used) std::memcpy(segs, m->segs, sizeof(mem_segment) * m->used);
  sm_ffree(m->segs);
  m->segs = segs;
  m->slots = static_cast<uint16_t>(slots);
  return true;
}

// Raises the capacity to at least `cap` bytes: the last segment is filled up
// to a whole segment first, then new zero-filled segments follow.
bool grow_capacity(mem_buf *m, int cap) {
  // Room is reserved before any segment is added, since the loop below indexes the table without
  // checking. For 70000 bytes this asks for 1 + 2 = 3 slots, although only 2 segments are needed.
  if (!grow_table(m, cap / MEM_SEGMENT + 2)) return false;
  int remaining = cap - m->capacity;
  // Only the last segment may be short, and it must be full before another follows, or finding a
  // segment by division would fail. With 16380 bytes held and 70000 wanted, it grows to 65520 and
  // leaves 4480 for a new segment.
  if (m->used) {
    mem_segment &last = m->segs[m->used - 1];
    int size = std::min(last.size + remaining, MEM_SEGMENT);
    if (size > last.size) {
      auto *p = static_cast<unsigned char *>(mem_zalloc(static_cast<size_t>(size)));
      if (!p) return false;
      if (last.size) std::memcpy(p, last.data, static_cast<size_t>(last.size));
      sm_ffree(last.data);
      remaining -= size - last.size;
      m->capacity += size - last.size;
      last.data = p;
      last.size = size;
    }
  }
  while (remaining > 0) {
    int size = std::min(remaining, MEM_SEGMENT);
    auto *p = static_cast<unsigned char *>(mem_zalloc(static_cast<size_t>(size)));
    // Segments added so far are already counted in used, so mem_buf_free still releases them after
    // a failure here.
    if (!p) return false;
    m->segs[m->used].data = p;
    m->segs[m->used].size = size;
    ++m->used;
    m->capacity += size;
    remaining -= size;
  }
  return true;
}

// Zeroes bytes [from, to) that earlier, longer contents may have left behind.
void zero_range(mem_buf *m, int from, int to) {
  // Each pass clears one contiguous run, so a range that crosses a segment boundary takes several.
  while (from < to) {
    int run = 0;
    unsigned char *p = mem_buf_locate(m, from, to - from, &run);
    if (!p || run == 0) return;
    std::memset(p, 0, static_cast<size_t>(run));
    from += run;
  }
}

int mem_reopen(cfile *s, int mode) {
  memory_stream *r = rec(s);
  // The new buffer is allocated before the old one is freed, so a failure leaves the stream with
  // its contents. This path also revives a stream whose buffer was dropped, and gives one over
  // wrapped data a growable buffer of its own.
  if ((mode & 3) == CF_MODE_CREATE) {
    mem_buf *fresh = mem_buf_new();
    if (!fresh) return cf_fail(s, ENOMEM);
    if (r->buf && r->owns) mem_buf_free(r->buf);
    r->buf = fresh;
    r->owns = 1;
    r->pos = 0;
    return 0;
  }
  if (!r->buf) return cf_fail(s, ENOENT);
  // Wrapped data belongs to the caller and cannot grow, so it reopens only without mode bit 0.
  if ((mode & 1) && !(r->buf->flags & 1)) return cf_fail(s, EINVAL);
  r->pos = 0;
  return 0;
}

int mem_mode(cfile *s) {
  mem_buf *m = rec(s)->buf;
  return (m && (m->flags & 1)) ? 3 : 0;
}

int mem_read(cfile *s, void *buffer, int n) {
  memory_stream *r = rec(s);
  if (!r->buf) return cf_fail(s, ENOENT);
  // A position past the end cannot be located (reading at the end gives 0).
  if (r->pos > r->buf->total_len) return cf_fail(s, EINVAL);
  auto *out = static_cast<unsigned char *>(buffer);
  int done = 0;
  while (done < n) {
    int run = 0;
    unsigned char *p = mem_buf_locate(r->buf, static_cast<int>(r->pos), n - done, &run);
    // At the end of the data locate gives a run of 0, with or without a pointer, and the loop
    // stops with what it has. A null pointer anywhere else is an error.
    if (!p && run == 0 && r->pos != r->buf->total_len) return cf_fail(s, EINVAL);
    if (run == 0) break;
    std::memcpy(out + done, p, static_cast<size_t>(run));
    done += run;
    r->pos += run;
  }
  return done;
}

int mem_write(cfile *s, const void *buffer, int n) {
  memory_stream *r = rec(s);
  if (!r->buf) return cf_fail(s, ENOENT);
  // Lengths and offsets inside the buffer are int, so a write may not end past 2147483647.
  if (r->pos + n > 0x7fffffffL) return cf_fail(s, EFBIG);
  int end = static_cast<int>(r->pos) + n;
  // Only a write that ends past the logical length resizes. If pos was moved beyond the end first,
  // the resize also zeroes the gap: length 10, pos 50 and 5 bytes give length 55 with bytes 10 to
  // 49 zero.
  if (end > r->buf->total_len) {
    if (mem_buf_resize(r->buf, end) != 0) {
      // The buffer may be half grown: drop it rather than keep a broken one.
      if (r->owns) mem_buf_free(r->buf);
      r->buf = nullptr;
      return cf_fail(s, ENOMEM);
    }
  }
  auto *in = static_cast<const unsigned char *>(buffer);
  int done = 0;
  while (done < n) {
    int run = 0;
    unsigned char *p = mem_buf_locate(r->buf, static_cast<int>(r->pos), n - done, &run);
    if (!p || run == 0) return cf_fail(s, EINVAL);
    std::memcpy(p, in + done, static_cast<size_t>(run));
    done += run;
    r->pos += run;
  }
  return done;
}

// A position past the end is accepted and allocates nothing; a later write fills the gap, while a
// read there fails. An unknown whence gives base -1 and is refused like a negative result.
long mem_seek(cfile *s, long offset, int whence) {
  memory_stream *r = rec(s);
  if (!r->buf) return cf_fail(s, ENOENT);
  long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? r->pos : whence == SEEK_END ? r->buf->total_len : -1;
  if (base < 0 || base + offset < 0) return cf_fail(s, EINVAL);
  r->pos = base + offset;
  return r->pos;
}

long mem_size(cfile *s) {
  memory_stream *r = rec(s);
  if (!r->buf) return cf_fail(s, ENOENT);
  return r->buf->total_len;
}

int mem_lock(cfile *, int) { return 0; }
int mem_flush(cfile *) { return 0; }

int mem_close(cfile *s, int remove) {
  memory_stream *r = rec(s);
  if (r->buf && (remove || r->owns)) mem_buf_free(r->buf);
  r->buf = nullptr;
  return 0;
}

char *mem_name(cfile *, char *buffer) {
  std::snprintf(buffer, CF_NAME_MAX, "%s", "*MEMORY*");
  return buffer;
}

// Only shortens: a size at or past the end succeeds without change. The capacity is kept, and pos
// is pulled back so that it does not lie past the new end.
int mem_truncate(cfile *s, long size) {
  memory_stream *r = rec(s);
  if (!r->buf) return cf_fail(s, ENOENT);
  if (size >= r->buf->total_len) return 0;
  if (mem_buf_resize(r->buf, static_cast<int>(size)) != 0) return cf_fail(s, ENOMEM);
  if (r->pos > size) r->pos = size;
  return 0;
}

// Two streams are the same when they share a buffer, or when both wrap memory that starts at the
// same address; the wrapped lengths are not compared.
int mem_same(cfile *a, cfile *b) {
  mem_buf *x = rec(a)->buf, *y = rec(b)->buf;
  if (!x || !y) return 0;
  if (x == y) return 1;
  return !(x->flags & 1) && !(y->flags & 1) && x->used && y->used && x->segs[0].data == y->segs[0].data;
}

const cfile_ops kMemoryOps = {mem_reopen, mem_mode,  mem_read,  mem_write, mem_seek,     mem_size,
                              mem_lock,   mem_flush, mem_close, mem_name,  mem_truncate, mem_same};

// Takes over m in every case: on failure it is freed here, so callers must not free it again.
cfile *open_over(mem_buf *m) {
  auto *r = static_cast<memory_stream *>(mem_zalloc(sizeof(memory_stream)));
  if (!r) {
    mem_buf_free(m);
    return nullptr;
  }
  cf_init_header(&r->hdr, &kMemoryOps, CF_CLASS_MEMORY);
  r->buf = m;
  r->pos = 0;
  r->owns = 1;
  return &r->hdr;
}

}  // namespace

namespace fw::streams {
mem_buf *memory_stream_buffer(cfile *s) { return s && s->cid == CF_CLASS_MEMORY ? rec(s)->buf : nullptr; }
}  // namespace fw::streams

extern "C" {

// Flags 3 mark the segments as owned and growable, which mem_buf_resize demands. No segment exists
// until the first growth.
mem_buf *mem_buf_new(void) {
  auto *m = static_cast<mem_buf *>(mem_zalloc(sizeof(mem_buf)));
  if (!m) return nullptr;
  m->flags = 3;
  if (!grow_table(m, 4)) {
    sm_ffree(m);
    return nullptr;
  }
  return m;
}

mem_buf *mem_buf_wrap(const void *data, int n) {
  if (!data || n <= 0) return nullptr;
  auto *m = static_cast<mem_buf *>(mem_zalloc(sizeof(mem_buf)));
  if (!m) return nullptr;
  // One more than the full segments, so 70000 bytes make 2 (65520 and 4480). An exact multiple
  // ends with a segment of size 0: 65520 bytes also make 2.
  int count = n / MEM_SEGMENT + 1;
  if (!grow_table(m, count)) {
    sm_ffree(m);
    return nullptr;
  }
  auto *p = static_cast<unsigned char *>(const_cast<void *>(data));
  for (int i = 0; i < count; ++i) {
    m->segs[i].data = p + static_cast<long>(i) * MEM_SEGMENT;
    m->segs[i].size = i + 1 < count ? MEM_SEGMENT : n % MEM_SEGMENT;
  }
  m->used = static_cast<uint16_t>(count);
  // Bit 0 stays clear, so the buffer refuses to grow and mem_buf_free leaves the caller's bytes
  // alone. The data must outlive the buffer, since nothing is copied.
  m->flags = 2;
  m->total_len = n;
  m->capacity = n;
  return m;
}

int mem_buf_resize(mem_buf *m, int length) {
  if (!m || length < 0 || m->flags != 3) return -1;
  if (m->used == 0) RT_CHECK_TEXT(m->total_len == 0, "m->total_len == 0", "smbuffer");
  if (length > m->capacity) {
    // Grows by a quarter, but by at least 16380 bytes, so that many small writes do not each
    // reallocate. From 0 a length of 100 allocates 16380; the quarter takes over once the capacity
    // is a little above 65520.
    long cap = m->capacity + std::max(m->capacity / 4, kMinGrowth);
    if (cap < length) cap = length;
    if (cap > 0x7fffffffL) cap = 0x7fffffffL;
    if (!grow_capacity(m, static_cast<int>(cap))) return -1;
  }
  int old = m->total_len;
  m->total_len = length;
  // New segments arrive zeroed, but capacity kept from a longer length may hold old bytes, so the
  // newly exposed range is cleared.
  if (length > old) zero_range(m, old, length);
  return 0;
}

unsigned char *mem_buf_locate(mem_buf *m, int offset, int wanted, int *run) {
  *run = 0;
  if (!m || offset < 0 || offset > m->total_len) return nullptr;
  // Offset 70000 lies in segment 1 at byte 4480.
  int index = offset / MEM_SEGMENT, within = offset % MEM_SEGMENT;
  if (index == m->used) {
    if (within != 0 || (index > 0 && m->segs[index - 1].size != MEM_SEGMENT)) return nullptr;
    return nullptr;  // the very end: a run of 0
  }
  if (index > m->used) return nullptr;
  mem_segment &seg = m->segs[index];
  // The run stops at the segment's end and at the logical length, so callers loop, and never see
  // capacity beyond the length.
  int r = std::min({wanted, seg.size - within, m->total_len - offset});
  if (r < 0) r = 0;
  *run = r;
  return seg.data + within;
}

void mem_buf_free(mem_buf *m) {
  if (!m) return;
  // Only owned segments are released; the table and the header go in both cases.
  if (m->flags & 1) {
    for (int i = 0; i < m->used; ++i) sm_ffree(m->segs[i].data);
  }
  sm_ffree(m->segs);
  sm_ffree(m);  // every header here is allocated (flag bit 1 or a new buffer)
}

cfile *cf_open_memory(void) {
  mem_buf *m = mem_buf_new();
  return m ? open_over(m) : nullptr;
}

cfile *cf_open_memory_data(const void *data, int n) {
  mem_buf *m = mem_buf_wrap(data, n);
  return m ? open_over(m) : nullptr;
}

}
