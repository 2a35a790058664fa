// The journal: an undo log beside each writable database, statement and
// transaction brackets, rollback, and the undo of a transaction that a
// writer left unfinished when it died.
//
// A record is a type byte, its payload and a trailer holding the record's
// own journal offset. Every record reaches the disk before the page it
// describes can be written, and commit writes every changed page before its
// "C", so the database file plus the journal always allow the last
// unfinished transaction to be undone. A journal whose records do not check
// out is never acted on: the database is left as it is (error 47).
#include <algorithm>
#include <cstring>
#include <vector>

#include "dbms/sqlengine/storage.h"
#include "foundation/os/os.h"

namespace {

constexpr int kHeader = 8;
constexpr unsigned char kMagic[kHeader] = {'T', 'R', 'N', 'J', 0, 1, 0, 1};
constexpr int kMaxRow = TRN_PAGE - 6;  // the longest row image a page takes
constexpr int kMaxRecord = 1 + 6 + 2 * kMaxRow + 4;  // an update of the longest row
// Records wait in memory until this much is buffered, a page is about to be
// written, the journal is synced or read, or the exclusive lock goes.
constexpr int kBufferSize = 64 * 1024;

struct record {
  int type;
  long at;    // offset of the type byte
  long size;  // the whole record, trailer included
};

bool is_marker(int type) {
  return type == 'B' || type == 'C' || type == 'R' || type == 'b' || type == 'c' || type == 'r';
}

int32_t page_of(int32_t offset) { return offset < TRN_PAGE ? TRN_SYSTABS_PAGE : offset - offset % TRN_PAGE; }

// A page that an allocation, a link or the free list may name.
bool is_page(int32_t p) { return p >= TRN_PAGE && p % TRN_PAGE == 0; }

// Bytes [offset, offset + n) lie in the slots of one page.
bool in_slots(int32_t offset, int n) {
  if (offset < TRN_SYSTABS_PAGE + 6) return false;
  int32_t page = page_of(offset);
  long s = long(offset) - page;
  return s >= 6 && s + n <= trn_page_length(page);
}

// Reads and checks the record at `at`: a known type, fields that name places
// the engine writes, a trailer that holds `at`, all inside `end`. A record
// cut short by the end of the file does not check out either.
bool check_record(FILE *f, long at, long end, record *r) {
  unsigned char h[7];
  if (at + 5 > end || trn_file_read(f, int32_t(at), h, 1)) return false;
  r->type = h[0];
  r->at = at;
  long payload = 0;
  int32_t offset = 0;
  int len = 0;
  switch (r->type) {
    case 'A': payload = 4; break;
    case 'F': payload = 8; break;
    case 'D': case 'I': case 'M': case 'U':
      if (at + 7 > end || trn_file_read(f, int32_t(at), h, 7)) return false;
      offset = trn_get_long(h + 1);
      len = trn_get_short(h + 5);
      if (len < 1 || len > kMaxRow) return false;
      payload = 6 + long(len) * (r->type == 'U' ? 2 : 1);
      break;
    default:
      if (!is_marker(r->type)) return false;
  }
  r->size = 1 + payload + 4;
  if (at + r->size > end) return false;
  unsigned char rec[kMaxRecord];
  if (trn_file_read(f, int32_t(at), rec, int(r->size))) return false;
  if (trn_get_long(rec + r->size - 4) != at) return false;
  const unsigned char *p = rec + 1;
  switch (r->type) {
    case 'A': return is_page(trn_get_long(p));
    case 'F': {
      int32_t link = trn_get_long(p);
      return (link == TRN_FREE_HEAD || is_page(link)) && is_page(trn_get_long(p + 4));
    }
    case 'D': case 'I': return in_slots(offset, len) && p[6] == 0;
    case 'U': return in_slots(offset, len) && p[6] == 0 && p[6 + len] == 0;
    case 'M': {
      long s = long(offset) - page_of(offset);
      if (offset < TRN_SYSTABS_PAGE) return false;
      if (len == 1) return in_slots(offset, 1) && p[6] == 1;  // a row's flag set by DROP TABLE
      if (len == 2) return s == 4;                             // a slot count
      if (len == 4) return s == 0 || in_slots(offset, 4);      // a link or a seek field
      return false;
    }
    default: return true;
  }
}

// Reads and checks every record from `from` to `end`; error 47 on a flaw.
int read_records(FILE *f, long from, long end, std::vector<record> *out) {
  int saved = trn_error();
  for (long at = from; at < end;) {
    record r{};
    if (!check_record(f, at, end, &r)) return trn_fail(TRN_E_BADJOURNAL);
    out->push_back(r);
    at += r.size;
  }
  trn_set_error(saved);
  return 0;
}

// Where an undo writes: a buffer of the snapshot that belongs to the
// database stream and holds the page, else the file itself.
int put_back(const trn_page_snapshot *snap, FILE *stream, int32_t offset, const unsigned char *bytes,
             int n) {
  for (int i = 0; snap && i < snap->count; ++i) {
    trn_page_buffer *b = snap->buffers[i];
    if (b->stream != stream || b->offset < 0) continue;
    if (offset > b->offset && offset + n <= b->offset + trn_page_length(b->offset)) {
      std::memcpy(b->data + (offset - b->offset), bytes, size_t(n));
      b->dirty = 1;
      return 0;
    }
  }
  return trn_file_write(stream, offset, bytes, n);
}

// Takes the chain that starts at `chain` off the free list again: the link
// that holds it (the list's end when it was appended) goes back to 0. The
// pages freed by a transaction are never reused inside it, so the chain is
// still whole at the list's end.
int take_off_free_list(const trn_page_snapshot *snap, FILE *stream, int32_t chain) {
  if (std::fseek(stream, 0, SEEK_END) != 0) return trn_fail(TRN_E_FILE);
  long pages = std::ftell(stream) / TRN_PAGE + 1;
  int32_t link = TRN_FREE_HEAD;
  for (long steps = 0; steps <= pages; ++steps) {
    unsigned char b[4];
    if (trn_file_read(stream, link, b, 4)) return -1;
    int32_t next = trn_get_long(b);
    if (next == 0) return 0;  // never appended: nothing to undo
    if (next == chain) {
      unsigned char zero[4] = {};
      return put_back(snap, stream, link, zero, 4);
    }
    if (!is_page(next)) return trn_fail(TRN_E_BADDB);
    link = next;
  }
  return trn_fail(TRN_E_BADDB);
}

// Undoes one checked record: rows come back, inserted rows are marked
// deleted, flag bytes set by DROP TABLE are cleared and a chain given to the
// free list is taken off it again.
int undo_record(const trn_page_snapshot *snap, FILE *journal, FILE *stream, const record &r) {
  unsigned char h[8];
  switch (r.type) {
    case 'D': case 'I': case 'U': case 'M': {
      if (trn_file_read(journal, int32_t(r.at + 1), h, 6)) return -1;
      int32_t offset = trn_get_long(h);
      int len = trn_get_short(h + 4);
      if (r.type == 'M' && len != 1) return 0;
      unsigned char image[TRN_PAGE];
      if (trn_file_read(journal, int32_t(r.at + 7), image, len)) return -1;
      image[0] = r.type == 'I' ? 1 : 0;
      return put_back(snap, stream, offset, image, len);
    }
    case 'F':
      if (trn_file_read(journal, int32_t(r.at + 1), h, 8)) return -1;
      return take_off_free_list(snap, stream, trn_get_long(h + 4));
    default: return 0;
  }
}

long journal_end(FILE *j) {
  if (std::fseek(j, 0, SEEK_END) != 0) return -1;
  return std::ftell(j);
}

// The pages the unfinished transaction added at the end of the file, which
// its undo keeps linked, are made whole again where the file lost them (a
// crash may keep the link to a page but not the page): they come back as
// zeros, and the undo then marks their rows deleted.
int restore_added_pages(FILE *journal, FILE *stream, const std::vector<record> &recs, size_t start) {
  static const unsigned char zeros[TRN_PAGE] = {};
  for (size_t i = start; i < recs.size(); ++i) {
    if (recs[i].type != 'A') continue;
    unsigned char p[4];
    if (trn_file_read(journal, int32_t(recs[i].at + 1), p, 4)) return -1;
    int32_t page = trn_get_long(p);
    long size = journal_end(stream);
    if (size < 0) return trn_fail(TRN_E_FILE);
    if (size >= long(page) + TRN_PAGE) continue;
    long from = std::max(size, long(page));
    if (trn_file_write(stream, int32_t(from), zeros, int(page + TRN_PAGE - from))) return -1;
  }
  return 0;
}

// Builds a record (type, payload, trailer) for the journal offset `at`.
int build_record(unsigned char *rec, int type, const unsigned char *payload, int n, long at) {
  rec[0] = uint8_t(type);
  if (n) std::memcpy(rec + 1, payload, size_t(n));
  trn_put_long(rec + 1 + n, int32_t(at));
  return n + 5;
}

// A record written straight to a journal stream and flushed.
int write_record(FILE *j, int type, const unsigned char *payload, int n) {
  long at = journal_end(j);
  if (at < 0 || n + 5 > kMaxRecord) return trn_fail(TRN_E_FILE);
  unsigned char rec[kMaxRecord];
  size_t size = size_t(build_record(rec, type, payload, n, at));
  if (std::fwrite(rec, 1, size, j) != size || std::fflush(j) != 0) return trn_fail(TRN_E_FILE);
  return 0;
}

// Runs a statement bracket step, keeping an error code set before it.
template <typename Step>
int keep_error(Step step) {
  int before = trn_error();
  trn_set_error(0);
  int rc = step();
  if (!trn_error()) trn_set_error(before);
  return rc;
}

// Records that carry no change (the begin of the next transaction, the
// commit or rollback of one that changed nothing) are written when the
// exclusive lock can be had at once; another writer at work makes them moot.
int write_markers(trn_database *db, const char *types) {
  int held = db->lock;
  if (trn_db_try_exclusive(db) != 0) {
    db->own_end = -1;
    return 0;
  }
  int rc = 0;
  for (const char *t = types; *t && !rc; ++t) {
    long at = trn_journal_end(db);
    rc = at < 0 ? -1 : trn_journal_write(db, *t, nullptr, 0);
    if (!rc && *t == 'B') db->tx_begin = int32_t(at);
  }
  // The markers reach the file before another connection may look.
  if (!rc) rc = trn_journal_flush(db);
  // Back to the lock held before: the shared one of open cursors, or none.
  if (held == RT_LOCK_SHARED && db->lock == RT_LOCK_EXCLUSIVE) trn_db_take_lock(db, RT_LOCK_SHARED);
  trn_db_release(db);
  return rc;
}

// The end of a transaction that changed the database: its exclusive lock goes.
int end_writing(trn_database *db, int rc) {
  db->writing = 0;
  db->dropped = 0;
  trn_db_release(db);
  return rc;
}

}  // namespace

int trn_journal_write_header(FILE *j) {
  if (journal_end(j) < 0 || std::fwrite(kMagic, 1, kHeader, j) != size_t(kHeader) || std::fflush(j) != 0)
    return trn_fail(TRN_E_JOURNAL);
  return 0;
}

long trn_journal_end(trn_database *db) {
  if (!db || !db->journal) return trn_fail(TRN_E_JOURNAL);
  if (db->jend < 0) {
    long end = journal_end(db->journal);
    if (end < 0) return trn_fail(TRN_E_FILE);
    db->jend = end + db->jlen;
  }
  return db->jend;
}

int trn_journal_flush(trn_database *db) {
  if (!db || db->jlen == 0) return 0;
  if (!db->journal) return trn_fail(TRN_E_JOURNAL);
  size_t n = size_t(db->jlen);
  db->jlen = 0;
  // A read of the journal may have come last: a stream open for update
  // needs a seek between a read and a write (the Windows C library fails
  // the write otherwise), and the records go to the end in any case.
  if (std::fseek(db->journal, 0, SEEK_END) != 0 || std::fwrite(db->jbuf, 1, n, db->journal) != n ||
      std::fflush(db->journal) != 0) {
    db->jend = -1;
    return trn_fail(TRN_E_FILE);
  }
  return 0;
}

void trn_journal_forget_end(trn_database *db) {
  if (db && db->jlen == 0) db->jend = -1;
}

// Appends a record to the journal's buffer; the file gets it later, and
// always before a page it protects.
int trn_journal_write(trn_database *db, int type, const unsigned char *payload, int n) {
  if (!db || !db->journal) return trn_fail(TRN_E_JOURNAL);
  if (n + 5 > kMaxRecord) return trn_fail(TRN_E_INTERNAL);
  if (!db->jbuf) {
    db->jbuf = static_cast<unsigned char *>(trn_eng_alloc(kBufferSize));
    if (!db->jbuf) return trn_fail(TRN_E_NOMEM);
  }
  long at = trn_journal_end(db);
  if (at < 0) return -1;
  if (db->jlen + n + 5 > kBufferSize && trn_journal_flush(db)) return -1;
  db->jlen += build_record(db->jbuf + db->jlen, type, payload, n, at);
  db->jend = at + n + 5;
  db->own_end = db->jend;
  db->unsynced = 1;
  if (trn_storage().journal_written) {
    // A test that looks at the files after every record sees each one there.
    if (trn_journal_flush(db)) return -1;
    trn_storage().journal_written(db);
  }
  return 0;
}

int trn_journal_change(trn_database *db, int type, int32_t offset, int length,
                       const unsigned char *old_bytes, const unsigned char *new_bytes) {
  if (!db || db->no_lock || (!db->journal && db->read_only)) return 0;
  if (length < 1 || length > kMaxRow) return trn_fail(TRN_E_INTERNAL);
  unsigned char p[6 + 2 * kMaxRow];
  trn_put_long(p, offset);
  trn_put_short(p + 4, length);
  int n = 6 + length;
  switch (type) {
    case 'I': case 'M':
      if (!new_bytes) return trn_fail(TRN_E_INTERNAL);
      std::memcpy(p + 6, new_bytes, size_t(length));
      break;
    case 'D':
      if (!old_bytes) return trn_fail(TRN_E_INTERNAL);
      std::memcpy(p + 6, old_bytes, size_t(length));
      break;
    case 'U':
      if (!old_bytes || !new_bytes) return trn_fail(TRN_E_INTERNAL);
      std::memcpy(p + 6, old_bytes, size_t(length));
      std::memcpy(p + 6 + length, new_bytes, size_t(length));
      n += length;
      break;
    default: return trn_fail(TRN_E_INTERNAL);
  }
  if (trn_db_begin_writing(db)) return -1;
  return trn_journal_write(db, type, p, n);
}

int trn_journal_alloc(trn_database *db, int32_t page) {
  if (!db || db->no_lock || (!db->journal && db->read_only)) return 0;
  unsigned char p[4];
  trn_put_long(p, page);
  if (trn_db_begin_writing(db)) return -1;
  return trn_journal_write(db, 'A', p, 4);
}

int trn_journal_free(trn_database *db, int32_t link, int32_t chain) {
  if (!db || db->no_lock || (!db->journal && db->read_only)) return 0;
  unsigned char p[8];
  trn_put_long(p, link);
  trn_put_long(p + 4, chain);
  if (trn_db_begin_writing(db)) return -1;
  db->dropped = 1;
  return trn_journal_write(db, 'F', p, 8);
}

int trn_journal_mark(FILE *journal, int type) {
  if (!journal) return trn_fail(TRN_E_JOURNAL);
  // A stream of an open database gets the mark behind its buffered records.
  for (trn_database *d = trn_storage().open; d; d = d->next)
    if (d->journal == journal) return trn_journal_write(d, type, nullptr, 0);
  return write_record(journal, type, nullptr, 0);
}

int trn_journal_stmt_begin(trn_database *db) {
  return keep_error([&] {
    if (!db) return trn_fail(TRN_E_NOSTREAM);
    if (db->read_only) return 0;
    if (trn_db_begin_writing(db)) return -1;
    long at = trn_journal_end(db);
    if (at < 0) return -1;
    db->stmt_begin = int32_t(at);
    return trn_journal_write(db, 'b', nullptr, 0);
  });
}

int trn_journal_stmt_end(trn_database *db) {
  return keep_error([&] {
    if (!db) return trn_fail(TRN_E_NOSTREAM);
    if (db->read_only) return 0;
    if (!db->writing || !db->journal) return trn_fail(TRN_E_JOURNAL);
    return trn_journal_write(db, 'c', nullptr, 0);
  });
}

int trn_journal_stmt_undo(trn_database *db) {
  return keep_error([&] {
    if (!db) return trn_fail(TRN_E_NOSTREAM);
    if (db->read_only) return 0;
    if (!db->writing || !db->journal) return trn_fail(TRN_E_JOURNAL);
    if (trn_journal_undo_to(db, db->stmt_begin)) return -1;
    return trn_journal_write(db, 'r', nullptr, 0);
  });
}

int trn_journal_begin(trn_database *db) {
  if (!db) return trn_fail(TRN_E_NOSTREAM);
  if (db->read_only) return 0;
  if (db->writing) return 0;  // the transaction in hand has begun already
  return write_markers(db, "B");
}

// Every changed page is on the disk before the commit record, and the
// commit record before the commit returns.
int trn_journal_commit(trn_database *db) {
  if (!db) return trn_fail(TRN_E_NOSTREAM);
  if (db->read_only) return 0;
  if (!db->writing) return write_markers(db, "CB");
  if (trn_db_flush_pages(db) || trn_file_sync(db->stream)) return -1;
  if (trn_journal_write(db, 'C', nullptr, 0) || trn_journal_sync(db)) return -1;
  long at = trn_journal_end(db);
  int rc = trn_journal_write(db, 'B', nullptr, 0);
  db->tx_begin = int32_t(at);
  return end_writing(db, rc);
}

int trn_journal_undo(trn_database *db) {
  if (!db) return trn_fail(TRN_E_NOSTREAM);
  if (db->read_only) return 0;
  if (!db->writing) return write_markers(db, "RB");
  // The undone pages are on the disk before the rollback is recorded.
  if (trn_journal_undo_to(db, db->tx_begin) || trn_db_flush_pages(db) || trn_file_sync(db->stream)) return -1;
  if (trn_journal_write(db, 'R', nullptr, 0)) return -1;
  long at = trn_journal_end(db);
  int rc = trn_journal_write(db, 'B', nullptr, 0);
  db->tx_begin = int32_t(at);
  return end_writing(db, rc);
}

int trn_journal_close(trn_database *db) {
  if (!db || db->read_only) return 0;
  if (!db->writing) return write_markers(db, "C");
  if (trn_db_flush_pages(db) || trn_file_sync(db->stream)) return -1;
  int rc = trn_journal_write(db, 'C', nullptr, 0);
  if (!rc) rc = trn_journal_sync(db);
  return end_writing(db, rc);
}

// The records after `stop` are read and checked first, then undone newest
// first; the record at `stop` itself (the bracket's begin) is not.
int trn_journal_undo_to(trn_database *db, int32_t stop) {
  if (!db || !db->journal) return trn_fail(TRN_E_JOURNAL);
  // The records are read back from the file.
  if (trn_journal_flush(db)) return -1;
  long end = journal_end(db->journal);
  if (end < 0 || stop < kHeader || stop >= end) return trn_fail(TRN_E_BADJOURNAL);
  std::vector<record> recs;
  try {
    if (read_records(db->journal, stop, end, &recs)) return -1;
  } catch (...) {
    return trn_fail(TRN_E_NOMEM);
  }
  // The pages in the buffers reach the cache first, so that the free list
  // read through it is the one the buffers know.
  if (trn_db_flush_buffers(db)) return -1;
  trn_page_snapshot *snap = trn_page_buffers_snapshot();
  if (!snap) return -1;
  int rc = 0;
  for (size_t i = recs.size(); i-- > 1 && !rc;) rc = undo_record(snap, db->journal, db->stream, recs[i]);
  trn_page_buffers_release(snap);
  if (rc) return -1;
  // Descriptors built from catalog rows that came back or went away are
  // loaded afresh.
  if (trn_db_flush_buffers(db)) return -1;
  trn_db_forget_idle_tables(db);
  return 0;
}

trn_page_snapshot *trn_page_buffers_snapshot() {
  int n = 0;
  for (trn_table *t = trn_storage().tables; t; t = t->next) n += t->page ? 1 : 0;
  auto *snap = static_cast<trn_page_snapshot *>(
      trn_eng_alloc(sizeof(trn_page_snapshot) + sizeof(trn_page_buffer *) * size_t(n)));
  if (!snap) {
    trn_set_error(TRN_E_NOMEM);
    return nullptr;
  }
  snap->count = 0;
  snap->buffers = reinterpret_cast<trn_page_buffer **>(snap + 1);
  for (trn_table *t = trn_storage().tables; t; t = t->next)
    if (t->page) snap->buffers[snap->count++] = t->page;
  return snap;
}

void trn_page_buffers_release(trn_page_snapshot *snap) { trn_eng_free(snap); }

int trn_journal_maybe_hot(const char *path) {
  int saved = trn_error();
  FILE *j = rt_fopen(path, RT_FOPEN_RB);
  if (!j) return 0;
  long end = journal_end(j);
  int hot = 1;
  unsigned char b[4];
  if (end >= 0 && end <= kHeader) {
    hot = 0;  // at most a header: it never held a change
  } else if (end > kHeader && trn_file_read(j, int32_t(end - 4), b, 4) == 0) {
    // The last record ends the file and finishes its transaction (or is
    // the begin of one that changed nothing): nothing to look into.
    record r{};
    long at = trn_get_long(b);
    if (at >= kHeader && check_record(j, at, end, &r) && at + r.size == end &&
        (r.type == 'B' || r.type == 'C' || r.type == 'R'))
      hot = 0;
  }
  rt_fclose(j);
  trn_set_error(saved);
  return hot;
}

int trn_journal_recover(trn_database *db, FILE *stream, const char *path, int can_write) {
  // None to read: nothing was journaled (and none is made here, so that the
  // journal of an earlier open keeps its "j0" name).
  if (!sm_file_exists(path)) return 0;
  FILE *j = rt_fopen(path, can_write ? RT_FOPEN_APB : RT_FOPEN_RB);
  // One that cannot be opened for the undo is not looked into.
  if (!j) return trn_fail(can_write ? TRN_E_JOURNAL : TRN_E_UNRECOVERED);
  int rc = 0;
  long end = journal_end(j);
  unsigned char h[kHeader];
  std::vector<record> recs;
  if (end < 0) {
    rc = trn_fail(TRN_E_JOURNAL);
  } else if (end < kHeader) {
    // A header cut short: the journal never held a change.
    if (end > 0 && (trn_file_read(j, 0, h, int(end)) || std::memcmp(h, kMagic, size_t(end)) != 0))
      rc = trn_fail(TRN_E_BADJOURNAL);
  } else if (trn_file_read(j, 0, h, kHeader) || std::memcmp(h, kMagic, kHeader) != 0) {
    rc = trn_fail(TRN_E_BADJOURNAL);
  } else {
    try {
      rc = read_records(j, kHeader, end, &recs);
    } catch (...) {
      rc = trn_fail(TRN_E_NOMEM);
    }
  }
  size_t start = 0;  // first record of the last transaction
  bool finished = false, changes = false;
  if (!rc) {
    for (size_t i = 0; i < recs.size(); ++i)
      if (recs[i].type == 'B') start = i + 1;
    for (size_t i = start; i < recs.size(); ++i) {
      finished = finished || recs[i].type == 'C' || recs[i].type == 'R';
      changes = changes || !is_marker(recs[i].type);
    }
  }
  if (!rc && !finished && changes) {
    if (!can_write) {
      rc = trn_fail(TRN_E_UNRECOVERED);
    } else {
      // Undone straight into the file, which then reaches the disk before
      // the rollback record does.
      if (db) db->recovering = 1;
      rc = restore_added_pages(j, stream, recs, start);
      for (size_t i = recs.size(); i-- > start && !rc;)
        rc = undo_record(nullptr, j, stream, recs[i]);
      if (db) db->recovering = 0;
      if (!rc) rc = trn_file_sync(stream);
      if (!rc && (write_record(j, 'R', nullptr, 0) || trn_file_sync(j))) rc = -1;
    }
  }
  rt_fclose(j);
  return rc ? -1 : 0;
}
