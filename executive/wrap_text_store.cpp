// The built-in word-wrap text store: a chain of chunks of at least 2048
// bytes (less only where the maximum length leaves less room). Chunks may
// stay partly used after deletions; only their order makes the text.
#include "executive/wrap_text_store.h"

#include <algorithm>
#include <cstring>

#include "foundation/hooks/messages.h"
#include "foundation/memory.h"

namespace {

constexpr int kChunkMin = 2048;

struct Chunk {
  Chunk *next;
  int used;  // bytes of text held
  int size;  // bytes of room; the text follows the header
  char *text() { return reinterpret_cast<char *>(this + 1); }
};

// The store a handle names.
struct wrap_chunk_buffer {
  Chunk *first;
  Chunk *cur;     // where the last lookup ended
  int cur_start;  // text offset at which `cur` begins
  int length;     // text length
  int max;        // maximum text length
};

// A chunk for a wanted size w within `room` bytes; null (message shown
// when memory ran out) when none can be had.
Chunk *new_chunk(int w, int room) {
  int size = std::max(w, kChunkMin);
  if (room < size) size = room;
  if (size <= 0) return nullptr;
  auto *c = static_cast<Chunk *>(sm_fmalloc(sizeof(Chunk) + size_t(size)));
  if (!c) {
    sm_fqui_msg(SM_MALLOC, nullptr);
    return nullptr;
  }
  c->next = nullptr;
  c->used = 0;
  c->size = size;
  std::memset(c->text(), ' ', size_t(size));
  return c;
}

// Finds the chunk holding `offset` (it becomes current); with `extend` an
// offset past the text makes room for itself, the bytes skipped becoming
// blanks of the text. The position inside the chunk, -1 when not found.
int locate(wrap_chunk_buffer *b, int offset, bool extend) {
  if (offset < 0) return -1;
  if (offset < b->cur_start) {
    b->cur = b->first;
    b->cur_start = 0;
  }
  while (offset >= b->cur_start + b->cur->used && b->cur->next) {
    b->cur_start += b->cur->used;
    b->cur = b->cur->next;
  }
  if (offset < b->cur_start + b->cur->used) return offset - b->cur_start;
  if (!extend || offset >= b->max) return -1;
  if (offset - b->cur_start >= b->cur->size) {
    b->cur->used = b->cur->size;
    const int start = b->cur_start + b->cur->size;
    Chunk *c = new_chunk(offset - start + 1, b->max - start);
    if (!c) return -1;
    b->length = std::max(b->length, start);
    b->cur->next = c;
    b->cur = c;
    b->cur_start = start;
    if (offset - start >= c->size) return -1;
  }
  b->cur->used = offset - b->cur_start;
  return b->cur->used;
}

int read(wrap_chunk_buffer *b, char *out, int count, int offset) {
  int done = 0;
  while (done < count && offset < b->length) {
    const int pos = locate(b, offset, false);
    if (pos < 0) break;
    const int n = std::min(count - done, b->cur->used - pos);
    if (n <= 0) break;
    std::memcpy(out + done, b->cur->text() + pos, size_t(n));
    done += n;
    offset += n;
  }
  return done;
}

int write(wrap_chunk_buffer *b, const char *in, int count, int offset) {
  int done = 0;
  while (done < count) {
    const int pos = locate(b, offset, true);
    if (pos < 0) break;
    Chunk *c = b->cur;
    // Inside the chain only what the chunk holds is overwritten; the last
    // chunk grows into its room.
    int n = c->next ? c->used - pos : std::min(c->size - pos, b->max - offset);
    n = std::min(n, count - done);
    if (n <= 0) break;
    std::memcpy(c->text() + pos, in + done, size_t(n));
    if (pos + n > c->used) c->used = pos + n;
    if (!c->next) b->length = b->cur_start + c->used;
    done += n;
    offset += n;
  }
  return done;
}

void unlink(wrap_chunk_buffer *b, Chunk *c) {
  if (b->first == c) {
    b->first = c->next;
  } else {
    Chunk *p = b->first;
    while (p->next != c) p = p->next;
    p->next = c->next;
  }
  sm_ffree(c);
  b->cur = b->first;
  b->cur_start = 0;
}

int remove(wrap_chunk_buffer *b, int count, int offset) {
  int done = 0;
  while (done < count && offset < b->length) {
    const int pos = locate(b, offset, false);
    if (pos < 0) break;
    Chunk *c = b->cur;
    const int n = std::min(count - done, c->used - pos);
    if (n <= 0) break;
    char *t = c->text();
    std::memmove(t + pos, t + pos + n, size_t(c->used - pos - n));
    std::memset(t + c->used - n, ' ', size_t(n));
    c->used -= n;
    b->length -= n;
    done += n;
    if (c->used == 0 && (c != b->first || c->next)) unlink(b, c);
  }
  return done;
}

// Moves as much of the tail of the current chunk (from pos) as the next
// chunk can take to the front of that chunk, making one when needed.
bool make_room(wrap_chunk_buffer *b, int pos, int need) {
  Chunk *c = b->cur;
  const int tail = c->used - pos;
  Chunk *next = c->next;
  if (!next || next->size - next->used < tail) {
    next = new_chunk(std::max(need, tail), b->max - b->length);
    if (!next) return false;
    next->next = c->next;
    c->next = next;
  }
  const int m = std::min(tail, next->size - next->used);
  char *nt = next->text();
  std::memmove(nt + m, nt, size_t(next->used));
  std::memcpy(nt, c->text() + c->used - m, size_t(m));
  std::memset(c->text() + c->used - m, ' ', size_t(m));
  next->used += m;
  c->used -= m;
  return m > 0 || c->size > c->used;
}

int insert(wrap_chunk_buffer *b, const char *in, int count, int offset) {
  int done = 0;
  while (done < count && b->length < b->max) {
    const int old_length = b->length;
    const int pos = locate(b, offset, true);
    if (pos < 0) break;
    const int left = std::min(count - done, b->max - b->length);
    if (left > b->cur->size - b->cur->used && b->cur->used > pos && !make_room(b, pos, left)) {
      if (b->cur->size == b->cur->used) break;
    }
    Chunk *c = b->cur;
    const int n = std::min(left, c->size - c->used);
    if (n <= 0) break;
    char *t = c->text();
    std::memmove(t + pos + n, t + pos, size_t(c->used - pos));
    std::memcpy(t + pos, in + done, size_t(n));
    c->used += n;
    done += n;
    offset += n;
    b->length = offset > old_length ? std::max(old_length + n, offset) : old_length + n;
  }
  return done;
}

void close(wrap_chunk_buffer *b) {
  for (Chunk *c = b->first; c;) {
    Chunk *next = c->next;
    sm_ffree(c);
    c = next;
  }
  sm_ffree(b);
}

}  // namespace

extern "C" int wrap_storage_driver(int op, wrap_store_request *q) {
  if (!q) return 0;
  auto *b = static_cast<wrap_chunk_buffer *>(q->handle);
  switch (op) {
    case WRAP_OPEN: {
      q->handle = nullptr;
      const int64_t max = int64_t(q->count) * int64_t(q->offset);
      if (max <= 0 || max > INT32_MAX) return -1;
      b = static_cast<wrap_chunk_buffer *>(sm_fmalloc(sizeof(wrap_chunk_buffer)));
      if (!b) {
        sm_fqui_msg(SM_MALLOC, nullptr);
        return -1;
      }
      b->max = static_cast<int>(max);
      b->first = b->cur = new_chunk(std::min(b->max, kChunkMin), b->max);
      b->cur_start = 0;
      b->length = 0;
      if (!b->first) {
        sm_ffree(b);
        return -1;
      }
      q->handle = b;
      return 0;
    }
    case WRAP_CLOSE:
      if (b) close(b);
      q->handle = nullptr;
      return 0;
    case WRAP_READ: q->count = b && q->text && q->count > 0 ? read(b, q->text, q->count, q->offset) : 0; return 0;
    case WRAP_WRITE: q->count = b && q->text && q->count > 0 ? write(b, q->text, q->count, q->offset) : 0; return 0;
    case WRAP_DELETE: q->count = b && q->count > 0 && q->offset >= 0 ? remove(b, q->count, q->offset) : 0; return 0;
    case WRAP_INSERT:
      q->count = b && q->text && q->count > 0 && q->offset >= 0 ? insert(b, q->text, q->count, q->offset) : 0;
      return 0;
    case WRAP_LENGTH: q->count = b ? b->length : 0; return 0;
    default: return 0;
  }
}

namespace fw::exe {
int wrap_store_chunks(void *handle, int *sizes, int *used, int n) {
  auto *b = static_cast<wrap_chunk_buffer *>(handle);
  int k = 0;
  for (Chunk *c = b ? b->first : nullptr; c; c = c->next, ++k)
    if (k < n) {
      sizes[k] = c->size;
      used[k] = c->used;
    }
  return k;
}
}  // namespace fw::exe
