// The memory scrolling method: occurrences kept in a chain of fixed-size
// chunks of records {attribute (2 bytes, big-endian), flag byte, text}.
#include <cstdio>
#include <cstring>

#include "display/display.h"
#include "executive/scroll_store.h"
#include "foundation/memory.h"

namespace {

constexpr int kChunkBytes = 1008;

// Header and records share one allocation. Chunks follow each other without gaps, each starting
// one after the previous chunk's last occurrence, and the searches rely on this.
struct Chunk {
  Chunk *next;
  Chunk *prev;
  int32_t first;  // first and last occurrence the chunk covers
  int32_t last;
  // records follow
  unsigned char *records() { return reinterpret_cast<unsigned char *>(this + 1); }
};

struct MemStore {
  Chunk *first = nullptr;
  Chunk *visited = nullptr;  // last chunk visited, so that neighbours are found at once
  int per_chunk = 0;
  int length = 0;
};

// Two attribute bytes and one flag byte precede the text.
int record_size(const MemStore *m) { return m->length + 3; }

Chunk *last_chunk(MemStore *m) {
  Chunk *c = m->first;
  while (c && c->next) c = c->next;
  return c;
}

// The chunk covering an occurrence, or null when it lies beyond the chain.
Chunk *find_chunk(MemStore *m, int occ) {
  if (!m->first || occ < 1) return nullptr;
  Chunk *v = m->visited ? m->visited : m->first;
  Chunk *c;
  if (occ >= v->first && occ <= v->last) {
    c = v;
  } else if (occ < v->first) {
    // From the start when the occurrence is nearer to the first chunk.
    int mid = (m->first->last + v->first) / 2;
    // Starts from whichever end is closer: with the first chunk ending at 43 and the visited one
    // starting at 130, the middle is 86, so 60 is sought from the start and 100 backwards.
    if (occ <= mid) {
      for (c = m->first; c && occ > c->last; c = c->next) {}
    } else {
      for (c = v; c && occ < c->first; c = c->prev) {}
    }
  } else {
    for (c = v; c && occ > c->last; c = c->next) {}
  }
  if (!c || occ < c->first || occ > c->last) return nullptr;
  // Only a successful search moves the cached chunk, so a miss never leaves it null.
  m->visited = c;
  return c;
}

unsigned char *record_at(MemStore *m, int occ) {
  Chunk *c = find_chunk(m, occ);
  // Within a chunk covering 44 to 86 and texts of 20 bytes, occurrence 50 lies 6 * 23 = 138 bytes
  // after the header.
  return c ? c->records() + size_t(occ - c->first) * size_t(record_size(m)) : nullptr;
}

void write_record(MemStore *m, unsigned char *r, int attr, int flags, const char *text) {
  r[0] = static_cast<unsigned char>((attr >> 8) & 0xFF);
  r[1] = static_cast<unsigned char>(attr & 0xFF);
  r[2] = static_cast<unsigned char>(flags & 0xFF);
  // Copies the full length without looking for a NUL, so the request's text must be that long; a
  // null text stores blanks.
  if (text) std::memcpy(r + 3, text, size_t(m->length));
  else std::memset(r + 3, ' ', size_t(m->length));
}

void read_record(const MemStore *m, const unsigned char *r, edit_scroll_request *q) {
  q->attr = (r[0] << 8) | r[1];
  q->flags = r[2];
  // No terminator is added; the caller's buffer needs room for the full length.
  if (q->text) std::memcpy(q->text, r + 3, size_t(m->length));
}

// This is the capacity of the chain, which can exceed the request's held count because chunks are
// kept whole.
int held_of(MemStore *m) {
  Chunk *c = last_chunk(m);
  return c ? c->last : 0;
}

int op_create(edit_scroll_request *q) {
  MemStore *m = q->length > 0 ? static_cast<MemStore *>(sm_fmalloc(sizeof(MemStore))) : nullptr;
  if (!m) {
    sm_qui_msg("Memory based scrolling method cannot be initialized");
    return -1;
  }
  *m = MemStore{};
  m->length = q->length > 255 ? 255 : q->length;
  // Texts are cut to 255 bytes, so a chunk has room for at least 3 records (1008 / 258); a length
  // of 20 gives 1008 / 23 = 43.
  m->per_chunk = kChunkBytes / record_size(m);
  q->handle = m;
  return 0;
}

// Copies record `from` onto record `to` through a buffer; 0, -1 read, -2 write.
int move_record(MemStore *m, int from, int to, unsigned char *tmp) {
  unsigned char *src = record_at(m, from);
  if (!src) return -1;
  // The buffer is needed as a whole record is taken before the target is looked up, which may lie
  // in another chunk.
  std::memcpy(tmp, src, size_t(record_size(m)));
  unsigned char *dst = record_at(m, to);
  if (!dst) return -2;
  std::memcpy(dst, tmp, size_t(record_size(m)));
  return 0;
}

int op_insert(MemStore *m, edit_scroll_request *q) {
  int k = q->count, a = q->occurrence;
  int used = q->in_use;
  // Insertion only uses held positions not yet in use: with 5 used and 8 held, a request for 5
  // inserts 3.
  if (k > q->held - used) k = q->held - used;
  if (k <= 0 || a < 1) return 0;
  auto *tmp = static_cast<unsigned char *>(sm_fmalloc(size_t(record_size(m))));
  if (!tmp) return -3;
  int r = 0;
  // Runs from the end so that no record is overwritten before it has moved. Inserting 2 at 3 with
  // 5 used moves 5 to 7, 4 to 6 and 3 to 5, then fills 3 and 4.
  for (int i = used; i >= a && r == 0; --i) r = move_record(m, i, i + k, tmp);
  sm_ffree(tmp);
  if (r) return r;
  for (int i = a; i < a + k; ++i) {
    unsigned char *rec = record_at(m, i);
    if (!rec) return -2;
    write_record(m, rec, q->attr, q->flags, q->text);
  }
  // The count really inserted; the request's in_use is not changed here.
  return k;
}

int op_delete(MemStore *m, edit_scroll_request *q) {
  int k = q->count, a = q->occurrence;
  if (k > q->held - a + 1) k = q->held - a + 1;
  if (k <= 0 || a < 1) return 0;
  int used = q->in_use;
  auto *tmp = static_cast<unsigned char *>(sm_fmalloc(size_t(record_size(m))));
  if (!tmp) return -3;
  int r = 0;
  // Runs upward, the reverse of insertion, for the same reason. Deleting 2 at 3 with 6 used moves
  // 5 to 3 and 6 to 4, leaving 5 and 6 to be refilled.
  for (int i = a + k; i <= used && r == 0; ++i) r = move_record(m, i, i - k, tmp);
  sm_ffree(tmp);
  if (r) return r;
  // The lower bound protects records before the deletion when it reaches past the used ones:
  // deleting 4 at 5 with 6 used would otherwise start refilling at 3.
  int from = used - k + 1 > a ? used - k + 1 : a;
  for (int i = from; i <= used; ++i)
    if (unsigned char *rec = record_at(m, i)) write_record(m, rec, q->attr, q->flags, q->text);
  return k;
}

void free_chunks_after(MemStore *m, Chunk *keep) {
  Chunk *c = keep ? keep->next : m->first;
  if (keep) keep->next = nullptr;
  else m->first = nullptr;
  while (c) {
    Chunk *n = c->next;
    sm_ffree(c);
    c = n;
  }
  // The cached chunk may have just been freed, so it is reset to the kept one, or to null when the
  // chain is empty.
  m->visited = keep;
}

int op_hold(MemStore *m, edit_scroll_request *q) {
  int n = q->count;
  // Taken before the chain changes: positions above this are refilled below, including old ones in
  // a chunk that was kept whole when the count shrank.
  int before = q->held < held_of(m) ? q->held : held_of(m);
  if (n <= 0) {
    free_chunks_after(m, nullptr);
    return 0;
  }
  if (n <= held_of(m)) {
    // Frees only whole chunks: holding 50 with 43 per chunk keeps the chain up to 86, while 50 is
    // still returned.
    free_chunks_after(m, find_chunk(m, n));
  } else {
    int max = q->max > 0 ? q->max : n;
    while (held_of(m) < n) {
      Chunk *tail = last_chunk(m);
      int first = tail ? tail->last + 1 : 1;
      int last = first + m->per_chunk - 1;
      // The last chunk is shortened to the maximum: with 43 per chunk and maximum 100 the third
      // covers 87 to 100. Once the maximum is covered, the next test ends the loop.
      if (last > max) last = max;
      if (last < first) break;
      size_t bytes = size_t(last - first + 1) * size_t(record_size(m)) + sizeof(Chunk);
      auto *c = static_cast<Chunk *>(sm_fmalloc(bytes));
      if (!c) {
        char text[80];
        std::snprintf(text, sizeof text, "There is no more memory for new occurrence # %i", n);
        sm_qui_msg(text);
        // Running out of memory is not an error result: the count falls back to what the chain
        // already covers, and the caller learns it from the return value.
        n = held_of(m);
        break;
      }
      std::memset(c, 0, bytes);
      c->first = first;
      c->last = last;
      c->prev = tail;
      c->next = nullptr;
      if (tail) tail->next = c;
      else m->first = c;
      m->visited = c;
    }
    if (n > held_of(m)) n = held_of(m);
  }
  // Newly held positions start as the request's occurrence, never as old data.
  for (int i = before + 1; i <= n; ++i)
    if (unsigned char *rec = record_at(m, i)) write_record(m, rec, q->attr, q->flags, q->text);
  return n;
}

}  // namespace

extern "C" int sm_mbscroll(edit_scroll_request *q, int op) {
  if (!q) return -1;
  // Creation comes before the handle test because it is what sets the handle; every other
  // operation needs one.
  if (op == SCRL_CREATE) return op_create(q);
  auto *m = static_cast<MemStore *>(q->handle);
  if (!m) return -1;
  switch (op) {
    case SCRL_GET:
    case SCRL_PUT: {
      // Reading is refused beyond the held count even where a chunk covers the position. Writing
      // is limited only by the chain.
      if (q->occurrence > q->held && q->held > 0 && op == SCRL_GET) return -1;
      unsigned char *r = record_at(m, q->occurrence);
      if (!r) return -1;
      if (op == SCRL_GET) read_record(m, r, q);
      else write_record(m, r, q->attr, q->flags, q->text);
      return 0;
    }
    case SCRL_INSERT: return op_insert(m, q);
    case SCRL_DELETE: return op_delete(m, q);
    case SCRL_HOLD: return op_hold(m, q);
    case SCRL_FREE:
      // The chunks go first, since they are reachable only through the store. Clearing the handle
      // makes later operations return -1.
      free_chunks_after(m, nullptr);
      sm_ffree(m);
      q->handle = nullptr;
      return 0;
    default: return 1;
  }
}
