// The journal: an undo log beside each writable database, statement and
// transaction brackets, rollback, and recovery of an interrupted transaction
// when the database is opened again.
//
// A record is a type byte, its payload and a trailer holding the record's
// own journal offset. Every record is flushed before the page it describes
// can be written, and commit writes every changed page before its "C", so
// the database file plus the journal always allow the last unfinished
// transaction to be undone.
#include <cstring>
#include <vector>

#include "dbms/sqlengine/storage.h"
#include "foundation/os/os.h"

namespace {

constexpr int kHeader = 8;

struct record {
  int type;
  long at;  // offset of the type byte
};

// Payload size of a record whose fields start at `at` + 1; -1 for an
// unknown type, -2 when the fields run past `end`.
long payload_size(FILE *f, const record &r, long end) {
  switch (r.type) {
    case 'B': case 'C': case 'R': case 'b': case 'c': case 'r': return 0;
    case 'A': return 4;
    case 'F': {
      if (r.at + 9 > end) return -2;
      unsigned char h[4];
      if (trn_file_read(f, int32_t(r.at + 1), h, 4) || trn_get_long(h) < TRN_FREE_HEAD) return -1;
      return 8;
    }
    case 'D': case 'I': case 'M': case 'U': {
      if (r.at + 7 > end) return -2;
      unsigned char h[6];
      if (trn_file_read(f, int32_t(r.at + 1), h, 6)) return -2;
      int len = trn_get_short(h + 4);
      if (len < 1 || len > TRN_PAGE || trn_get_long(h) < TRN_SYSTABS_PAGE) return -1;
      return 6 + long(len) * (r.type == 'U' ? 2 : 1);
    }
    default: return -1;
  }
}

// Reads the records from `from` to `end`. A record cut short at the very end
// is a write that was interrupted (its change never reached a page) and is
// left out when `torn_ok`; any other flaw is error 41.
int read_records(FILE *f, long from, long end, bool torn_ok, std::vector<record> *out) {
  long at = from;
  while (at < end) {
    unsigned char type;
    if (trn_file_read(f, int32_t(at), &type, 1)) return trn_fail(TRN_E_INTERNAL);
    record r{type, at};
    long size = payload_size(f, r, end);
    if (size == -1) return trn_fail(TRN_E_INTERNAL);
    long next = at + 1 + size + 4;
    if (size == -2 || next > end) {
      if (torn_ok) break;
      return trn_fail(TRN_E_INTERNAL);
    }
    unsigned char trailer[4];
    if (trn_file_read(f, int32_t(next - 4), trailer, 4) || trn_get_long(trailer) != at)
      return trn_fail(TRN_E_INTERNAL);
    out->push_back(r);
    at = next;
  }
  trn_set_error(0);
  return 0;
}

// Where an undo writes: a page buffer of the database that holds the page,
// else the file itself.
int put_back(trn_database *db, FILE *stream, int32_t offset, const unsigned char *bytes, int n) {
  for (trn_table *t = db ? trn_storage().tables : nullptr; t; t = t->next) {
    trn_page_buffer *b = t->page;
    if (t->db != db || !b || b->stream != stream || b->offset < 0) continue;
    if (offset > b->offset && offset + n <= b->offset + trn_page_length(b->offset)) {
      std::memcpy(b->data + (offset - b->offset), bytes, size_t(n));
      b->dirty = 1;
      return 0;
    }
  }
  return trn_file_write(stream, offset, bytes, n);
}

// Undoes one record: rows come back, inserted rows are marked deleted, flag
// bytes set by DROP TABLE are cleared and a chain given to the free list is
// taken off it again.
int undo_record(trn_database *db, FILE *journal, FILE *stream, const record &r) {
  unsigned char h[8];
  switch (r.type) {
    case 'D': case 'I': case 'U': case 'M': {
      if (trn_file_read(journal, int32_t(r.at + 1), h, 6)) return -1;
      int32_t offset = trn_get_long(h);
      int len = trn_get_short(h + 4);
      if (r.type == 'M' && len != 1) return 0;
      unsigned char image[TRN_PAGE];
      if (trn_file_read(journal, int32_t(r.at + 7), image, len)) return -1;
      if (offset < TRN_SYSTABS_PAGE) return trn_fail(TRN_E_INTERNAL);
      image[0] = r.type == 'I' ? 1 : 0;
      return put_back(db, stream, offset, image, len);
    }
    case 'F': {
      if (trn_file_read(journal, int32_t(r.at + 1), h, 8)) return -1;
      int32_t link = trn_get_long(h);
      if (link < TRN_FREE_HEAD) return trn_fail(TRN_E_INTERNAL);
      unsigned char zero[4] = {};
      return put_back(db, stream, link, zero, 4);
    }
    default: return 0;
  }
}

long journal_end(FILE *j) {
  if (std::fseek(j, 0, SEEK_END) != 0) return -1;
  return std::ftell(j);
}

int write_record(FILE *j, int type, const unsigned char *payload, int n) {
  long at = journal_end(j);
  if (at < 0) return trn_fail(TRN_E_FILE);
  std::vector<unsigned char> rec(size_t(n) + 5);
  rec[0] = uint8_t(type);
  if (n) std::memcpy(rec.data() + 1, payload, size_t(n));
  trn_put_long(rec.data() + 1 + n, int32_t(at));
  if (std::fwrite(rec.data(), 1, rec.size(), j) != rec.size() || std::fflush(j) != 0)
    return trn_fail(TRN_E_FILE);
  return 0;
}

// Protocol functions succeed at once on a read-only database and need a
// journal on a writable one.
int protocol_check(trn_database *db, bool *skip) {
  *skip = false;
  if (!db) return trn_fail(TRN_E_NOSTREAM);
  if (db->read_only) {
    *skip = true;
    return 0;
  }
  if (!db->journal) return trn_fail(TRN_E_JOURNAL);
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

}  // namespace

int trn_journal_write_header(FILE *j) {
  unsigned char h[kHeader] = {'T', 'R', 'N', 'J'};
  trn_put_short(h + 4, 1);
  trn_put_short(h + 6, 1);
  if (journal_end(j) < 0 || std::fwrite(h, 1, kHeader, j) != kHeader || std::fflush(j) != 0)
    return trn_fail(TRN_E_JOURNAL);
  return 0;
}

int trn_journal_change(trn_database *db, int type, int32_t offset, int length,
                       const unsigned char *old_bytes, const unsigned char *new_bytes) {
  if (!db || !db->journal) return 0;
  if (length < 1 || length > TRN_PAGE) return trn_fail(TRN_E_INTERNAL);
  std::vector<unsigned char> p(6 + 2 * size_t(length));
  trn_put_long(p.data(), offset);
  trn_put_short(p.data() + 4, length);
  int n = 6 + length;
  switch (type) {
    case 'I': case 'M':
      if (!new_bytes) return trn_fail(TRN_E_INTERNAL);
      std::memcpy(p.data() + 6, new_bytes, size_t(length));
      break;
    case 'D':
      if (!old_bytes) return trn_fail(TRN_E_INTERNAL);
      std::memcpy(p.data() + 6, old_bytes, size_t(length));
      break;
    case 'U':
      if (!old_bytes || !new_bytes) return trn_fail(TRN_E_INTERNAL);
      std::memcpy(p.data() + 6, old_bytes, size_t(length));
      std::memcpy(p.data() + 6 + length, new_bytes, size_t(length));
      n += length;
      break;
    default: return trn_fail(TRN_E_INTERNAL);
  }
  return write_record(db->journal, type, p.data(), n);
}

int trn_journal_alloc(trn_database *db, int32_t page) {
  if (!db || !db->journal) return 0;
  unsigned char p[4];
  trn_put_long(p, page);
  return write_record(db->journal, 'A', p, 4);
}

int trn_journal_free(trn_database *db, int32_t link, int32_t chain) {
  if (!db || !db->journal) return 0;
  unsigned char p[8];
  trn_put_long(p, link);
  trn_put_long(p + 4, chain);
  return write_record(db->journal, 'F', p, 8);
}

int trn_journal_mark(FILE *journal, int type) {
  if (!journal) return trn_fail(TRN_E_JOURNAL);
  return write_record(journal, type, nullptr, 0);
}

int trn_journal_stmt_begin(trn_database *db) {
  return keep_error([&] {
    bool skip;
    if (protocol_check(db, &skip) || skip) return skip ? 0 : -1;
    db->stmt_begin = int32_t(journal_end(db->journal));
    return trn_journal_mark(db->journal, 'b');
  });
}

int trn_journal_stmt_end(trn_database *db) {
  return keep_error([&] {
    bool skip;
    if (protocol_check(db, &skip) || skip) return skip ? 0 : -1;
    return trn_journal_mark(db->journal, 'c');
  });
}

int trn_journal_stmt_undo(trn_database *db) {
  return keep_error([&] {
    bool skip;
    if (protocol_check(db, &skip) || skip) return skip ? 0 : -1;
    if (trn_journal_undo_to(db, db->stmt_begin)) return -1;
    return trn_journal_mark(db->journal, 'r');
  });
}

int trn_journal_begin(trn_database *db) {
  bool skip;
  if (protocol_check(db, &skip) || skip) return skip ? 0 : -1;
  db->tx_begin = int32_t(journal_end(db->journal));
  return trn_journal_mark(db->journal, 'B');
}

// Every changed page is in the database file before the commit record.
int trn_journal_commit(trn_database *db) {
  bool skip;
  if (protocol_check(db, &skip) || skip) return skip ? 0 : -1;
  if (trn_db_flush_pages(db)) return -1;
  if (trn_journal_mark(db->journal, 'C')) return -1;
  return trn_journal_begin(db);
}

int trn_journal_undo(trn_database *db) {
  bool skip;
  if (protocol_check(db, &skip) || skip) return skip ? 0 : -1;
  if (trn_journal_undo_to(db, db->tx_begin)) return -1;
  if (trn_journal_mark(db->journal, 'R')) return -1;
  return trn_journal_begin(db);
}

// The records after `stop` are read and checked first, then undone newest
// first; the record at `stop` itself (the bracket's begin) is not.
int trn_journal_undo_to(trn_database *db, int32_t stop) {
  if (!db || !db->journal) return trn_fail(TRN_E_JOURNAL);
  long end = journal_end(db->journal);
  if (end < 0 || stop < kHeader || stop >= end) return trn_fail(TRN_E_INTERNAL);
  std::vector<record> recs;
  try {
    if (read_records(db->journal, stop, end, false, &recs)) return -1;
  } catch (...) {
    return trn_fail(TRN_E_NOMEM);
  }
  for (size_t i = recs.size(); i-- > 1;)
    if (undo_record(db, db->journal, db->stream, recs[i])) return -1;
  // The undone pages reach the file before the rollback is recorded, and
  // descriptors built from catalog rows that came back or went away are
  // loaded afresh.
  if (trn_db_flush_pages(db)) return -1;
  trn_db_forget_idle_tables(db);
  return 0;
}

int trn_journal_recover(FILE *stream, const char *path) {
  FILE *j = rt_fopen(path, RT_FOPEN_RB);
  if (!j) return trn_fail(TRN_E_JOURNAL);
  int rc = 0;
  long end = journal_end(j);
  unsigned char h[kHeader];
  static const unsigned char kMagic[kHeader] = {'T', 'R', 'N', 'J', 0, 1, 0, 1};
  std::vector<record> recs;
  if (end < 0) {
    rc = trn_fail(TRN_E_JOURNAL);
  } else if (end < kHeader) {
    // A header cut short: the journal never held a change.
    if (end > 0 && (trn_file_read(j, 0, h, int(end)) || std::memcmp(h, kMagic, size_t(end)) != 0))
      rc = trn_fail(TRN_E_INTERNAL);
  } else if (trn_file_read(j, 0, h, kHeader) || std::memcmp(h, kMagic, kHeader) != 0) {
    rc = trn_fail(TRN_E_INTERNAL);
  } else {
    try {
      rc = read_records(j, kHeader, end, true, &recs);
    } catch (...) {
      rc = trn_fail(TRN_E_NOMEM);
    }
  }
  if (!rc) {
    size_t start = 0;  // first record of the last transaction
    for (size_t i = 0; i < recs.size(); ++i)
      if (recs[i].type == 'B') start = i + 1;
    bool finished = false;
    for (size_t i = start; i < recs.size(); ++i)
      finished = finished || recs[i].type == 'C' || recs[i].type == 'R';
    if (!finished) {
      for (size_t i = recs.size(); i-- > start && !rc;)
        rc = undo_record(nullptr, j, stream, recs[i]);
      if (!rc && std::fflush(stream) != 0) rc = trn_fail(TRN_E_FILE);
    }
  }
  std::fclose(j);
  return rc ? -1 : 0;
}
