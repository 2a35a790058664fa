// The page cache of an open database: every read and write of its file goes
// through it once the database is open.
//
// Pages read stay in memory, up to a budget, so that a page is read from the
// file once however often the page buffers of the tables move over it. A
// changed page of a journaled database stays in memory too: it reaches the
// file only when the cache is flushed (commit, close, an explicit flush) or
// spills over its budget, and then every changed page goes out together,
// after the journal was synced once. The order that keeps a crash
// recoverable is the same as for a write straight to the file: the journal
// records on the disk before the pages they protect.
//
// The scratch database has no journal and no other reader: its changed
// pages are written only when the budget forces them out, so temporary
// tables that fit in memory never go through the file system.
//
// The cache is kept in blocks of 1024 bytes at multiples of 1024; block 0
// holds the file header and the first systabs page. The logical size of the
// file is the larger of its size on the disk and the end of the furthest
// write, which is what the file will have once the cache is flushed.
#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "dbms/sqlengine/storage.h"

namespace {

constexpr int kDatabaseBudget = 4096;  // pages (4 MB) of a database file
constexpr int kScratchBudget = 8192;   // pages (8 MB) of temporary tables

struct block {
  int32_t offset;
  bool dirty;
  block *newer, *older;  // the use order, newest first
  unsigned char data[TRN_PAGE];
};

}  // namespace

struct trn_page_cache {
  std::unordered_map<int32_t, block *> blocks;
  block *newest = nullptr, *oldest = nullptr;
  std::vector<block *> spare;  // evicted blocks for reuse
  long dirty = 0;
  long size = -1;  // logical size of the file, -1 until known
  size_t budget;
  bool journaled;  // changed pages wait for the journal

  ~trn_page_cache() {
    for (auto &kv : blocks) delete kv.second;
    for (block *b : spare) delete b;
  }
  void unlink(block *b) {
    if (b->newer) b->newer->older = b->older;
    else newest = b->older;
    if (b->older) b->older->newer = b->newer;
    else oldest = b->newer;
    b->newer = b->older = nullptr;
  }
  void push_front(block *b) {
    b->newer = nullptr;
    b->older = newest;
    if (newest) newest->newer = b;
    newest = b;
    if (!oldest) oldest = b;
  }
  void touch(block *b) {
    if (newest == b) return;
    unlink(b);
    push_front(b);
  }
  void forget(block *b) {
    unlink(b);
    blocks.erase(b->offset);
    if (b->dirty) --dirty;
    spare.push_back(b);
  }
};

namespace {

long physical_size(FILE *f) {
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  return std::ftell(f);
}

long logical_size(trn_database *db) {
  trn_page_cache *c = db->cache;
  if (c->size < 0) c->size = physical_size(db->stream);
  return c->size;
}

// Writes one block to the file: the part of it inside the logical size.
int write_block(trn_database *db, block *b) {
  long end = std::min<long>(b->offset + TRN_PAGE, logical_size(db));
  if (end <= b->offset) return 0;
  if (std::fseek(db->stream, b->offset, SEEK_SET) != 0 ||
      std::fwrite(b->data, 1, size_t(end - b->offset), db->stream) != size_t(end - b->offset))
    return trn_fail(TRN_E_FILE);
  return 0;
}

// Every changed block to the file; for a journaled database the journal
// reaches the disk first. The blocks that grow the file go first, in file
// order, and then the others: a page the transaction added is in the file
// before a link to it from an older page can be, so that a writer killed
// between the writes never leaves a chain that runs past the end of the
// file (the undo of its transaction keeps such a link).
int write_dirty(trn_database *db) {
  trn_page_cache *c = db->cache;
  if (c->dirty == 0) return 0;
  if (c->journaled && trn_db_before_write(db->stream)) return -1;
  long end = physical_size(db->stream);
  if (end < 0) return trn_fail(TRN_E_FILE);
  std::vector<block *> out;
  out.reserve(size_t(c->dirty));
  for (auto &kv : c->blocks)
    if (kv.second->dirty) out.push_back(kv.second);
  std::sort(out.begin(), out.end(), [end](const block *a, const block *b) {
    bool a_new = a->offset + TRN_PAGE > end, b_new = b->offset + TRN_PAGE > end;
    return a_new != b_new ? a_new : a->offset < b->offset;
  });
  for (block *b : out) {
    if (write_block(db, b)) return -1;
    b->dirty = false;
    --c->dirty;
  }
  return std::fflush(db->stream) == 0 ? 0 : trn_fail(TRN_E_FILE);
}

// Makes room for one more block: the least recently used blocks go. A
// changed scratch block is written alone; a changed block of a journaled
// database sends every changed block out at once, behind one journal sync.
int make_room(trn_database *db) {
  trn_page_cache *c = db->cache;
  while (c->blocks.size() >= c->budget && c->oldest) {
    block *b = c->oldest;
    if (b->dirty) {
      if (c->journaled) {
        if (write_dirty(db)) return -1;
      } else {
        if (write_block(db, b)) return -1;
        b->dirty = false;
        --c->dirty;
      }
    }
    c->forget(b);
  }
  return 0;
}

// The block at `offset` (a multiple of 1024), read from the file when it is
// not in the cache; the part past the end of the file reads as zeros.
block *get_block(trn_database *db, int32_t offset) {
  trn_page_cache *c = db->cache;
  auto it = c->blocks.find(offset);
  if (it != c->blocks.end()) {
    c->touch(it->second);
    return it->second;
  }
  if (make_room(db)) return nullptr;
  block *b = nullptr;
  if (!c->spare.empty()) {
    b = c->spare.back();
    c->spare.pop_back();
  } else {
    b = new (std::nothrow) block;
    if (!b) {
      trn_set_error(TRN_E_NOMEM);
      return nullptr;
    }
  }
  b->offset = offset;
  b->dirty = false;
  size_t got = 0;
  if (std::fseek(db->stream, offset, SEEK_SET) == 0) got = std::fread(b->data, 1, TRN_PAGE, db->stream);
  if (got < size_t(TRN_PAGE)) {
    if (std::ferror(db->stream)) {
      std::clearerr(db->stream);
      c->spare.push_back(b);
      trn_set_error(TRN_E_BADDB);
      return nullptr;
    }
    std::clearerr(db->stream);
    std::memset(b->data + got, 0, size_t(TRN_PAGE) - got);
  }
  try {
    c->blocks.emplace(offset, b);
  } catch (...) {
    c->spare.push_back(b);
    trn_set_error(TRN_E_NOMEM);
    return nullptr;
  }
  c->push_front(b);
  return b;
}

}  // namespace

int trn_cache_attach(trn_database *db) {
  if (db->cache) return 0;
  auto *c = new (std::nothrow) trn_page_cache;
  if (!c) return trn_fail(TRN_E_NOMEM);
  c->journaled = !db->no_lock;
  c->budget = size_t(db->no_lock ? kScratchBudget : kDatabaseBudget);
  db->cache = c;
  return 0;
}

void trn_cache_detach(trn_database *db) {
  delete db->cache;
  db->cache = nullptr;
}

int trn_cache_read(trn_database *db, int32_t offset, void *to, int n) {
  if (offset < 0 || n < 0 || long(offset) + n > logical_size(db)) return trn_fail(TRN_E_BADDB);
  auto *out = static_cast<unsigned char *>(to);
  while (n > 0) {
    int32_t base = offset / TRN_PAGE * TRN_PAGE;
    int at = offset - base, k = std::min(n, TRN_PAGE - at);
    block *b = get_block(db, base);
    if (!b) return -1;
    std::memcpy(out, b->data + at, size_t(k));
    out += k;
    offset += k;
    n -= k;
  }
  return 0;
}

int trn_cache_write(trn_database *db, int32_t offset, const void *from, int n) {
  if (offset < 0 || n < 0) return trn_fail(TRN_E_FILE);
  trn_page_cache *c = db->cache;
  if (logical_size(db) < 0) return trn_fail(TRN_E_FILE);
  auto *in = static_cast<const unsigned char *>(from);
  while (n > 0) {
    int32_t base = offset / TRN_PAGE * TRN_PAGE;
    int at = offset - base, k = std::min(n, TRN_PAGE - at);
    block *b = get_block(db, base);
    if (!b) return -1;
    std::memcpy(b->data + at, in, size_t(k));
    if (!b->dirty) {
      b->dirty = true;
      ++c->dirty;
    }
    c->size = std::max(c->size, long(offset) + k);
    in += k;
    offset += k;
    n -= k;
  }
  return 0;
}

long trn_cache_size(trn_database *db) { return logical_size(db); }

int trn_cache_flush(trn_database *db) {
  if (!db->cache) return 0;
  return write_dirty(db);
}

void trn_cache_drop(trn_database *db) {
  trn_page_cache *c = db->cache;
  if (!c) return;
  for (block *b = c->oldest; b;) {
    block *newer = b->newer;
    if (!b->dirty) c->forget(b);
    b = newer;
  }
  if (c->dirty == 0) c->size = -1;
}

void trn_cache_forget(trn_database *db, int32_t offset, int n) {
  trn_page_cache *c = db->cache;
  if (!c) return;
  for (int32_t base = offset / TRN_PAGE * TRN_PAGE; base < offset + n; base += TRN_PAGE) {
    auto it = c->blocks.find(base);
    if (it != c->blocks.end()) c->forget(it->second);
  }
  if (c->dirty == 0) c->size = -1;
}
