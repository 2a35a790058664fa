// Sharing a database file between processes and connections: a whole-file
// lock through the OS layer, the one journal every writer appends to, the
// undo of a journal that a dead writer left, and syncing.
//
// The rules:
// - nothing is read from a database without at least the shared lock, and
//   nothing is written to it or appended to its journal without the
//   exclusive one; a writer keeps the exclusive lock from its first journal
//   record to the end of its transaction, so readers see committed data only;
// - a connection that takes the lock afresh drops its cached descriptors and
//   pages when another connection wrote meanwhile (the journal grew or was
//   replaced by a new one);
// - a transaction left unfinished in the journal found under a lock belongs
//   to a writer that died (a live one would still hold the lock): a writable
//   connection undoes it under the exclusive lock, a read-only one refuses;
// - the journal reaches the disk before a page it protects is overwritten,
//   the pages before the commit record, the commit record before the commit
//   returns;
// - connections that wait for the lock are served in their order of
//   arrival: each takes a ticket and holds the byte of its ticket in the
//   queue file beside the database ("q" before the name) while it waits, and
//   tries the lock only once no earlier ticket is held; one that wants the
//   lock while others wait queues behind them, so no connection can take
//   turns with another while a third waits. A statement that writes needs
//   the lock twice: shared for its prepare, exclusive for its execute. A
//   connection served for such a prepare keeps its ticket until it holds
//   the exclusive lock (or takes any other lock): the ones behind it, served
//   meanwhile for a shared lock of their own, would race it for the
//   exclusive one.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbms/sqlengine/storage.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "foundation/setup.h"

namespace {

constexpr int kDefaultWaitMs = 20000;
constexpr long kHeaderSize = 8;  // of a journal

struct share_settings {
  int lock_wait_ms = kDefaultWaitMs;  // how long a lock is waited for
  int sync = 1;                       // commits reach the disk
  bool wait_set = false, sync_set = false;  // set by a call, not the environment
  long syncs = 0;                     // file syncs done (tests count them)
};
share_settings g_share;

int descriptor(trn_database *db) { return fileno(db->stream); }

// ---- the queue of waiters
//
// The queue file holds the next ticket (4 bytes, big-endian) at offset 0,
// changed only under the exclusive lock of those bytes. A waiter holds the
// byte kSlots + ticket % kRing exclusively from its ticket until it has the
// lock or gives up; the process ending lets it go too. The half ring before
// a ticket holds the tickets taken before it, the other half those after.
constexpr long long kSlots = 1 << 20;
constexpr uint32_t kRing = 1 << 16;

char *queue_name(const char *path) {
  std::string p = path ? path : "";
  size_t cut = p.find_last_of("/\\");
  cut = cut == std::string::npos ? 0 : cut + 1;
  return sm_strdup((p.substr(0, cut) + "q" + p.substr(cut)).c_str());
}

// The queue file, opened (and made when `make`) once per connection; null
// when there is none, or it cannot be written (then the connection waits
// without a ticket).
FILE *queue_file(trn_database *db, bool make) {
  if (db->queue) return db->queue;
  char *name = queue_name(db->path);
  if (!name) return nullptr;
  FILE *q = rt_fopen(name, RT_FOPEN_RPB);
  if (!q && make) {
    if (FILE *made = rt_fopen(name, RT_FOPEN_APB)) rt_fclose(made);
    q = rt_fopen(name, RT_FOPEN_RPB);
  }
  sm_ffree(name);
  return db->queue = q;
}

// Whether a ticket before `ticket` is held (any ticket at all when
// `ticket` is kRing: the whole ring).
bool earlier_waiting(FILE *q, uint32_t ticket) {
  const int fd = fileno(q);
  if (ticket == kRing) return rt_lock_conflict(fd, kSlots, kRing) != 0;
  const uint32_t end = ticket % kRing, start = (ticket - kRing / 2) % kRing;
  if (start < end) return rt_lock_conflict(fd, kSlots + start, end - start) != 0;
  return rt_lock_conflict(fd, kSlots + start, kRing - start) != 0 ||
         (end > 0 && rt_lock_conflict(fd, kSlots, end) != 0);
}

// Takes the next ticket and holds its byte; false when the queue cannot be
// used.
bool take_ticket(FILE *q, uint32_t *ticket) {
  const int fd = fileno(q);
  if (rt_lock_range(fd, RT_LOCK_EXCLUSIVE, 0, 4, 1) != 0) return false;
  unsigned char b[4] = {};
  std::fflush(q);
  bool ok = std::fseek(q, 0, SEEK_SET) == 0;
  if (ok && std::fread(b, 1, 4, q) != 4) std::memset(b, 0, 4);
  const uint32_t t = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  const uint32_t next = t + 1;
  const unsigned char n[4] = {uint8_t(next >> 24), uint8_t(next >> 16), uint8_t(next >> 8), uint8_t(next)};
  ok = ok && std::fseek(q, 0, SEEK_SET) == 0 && std::fwrite(n, 1, 4, q) == 4 && std::fflush(q) == 0;
  ok = ok && rt_lock_range(fd, RT_LOCK_EXCLUSIVE, kSlots + t % kRing, 1, 1) == 0;
  rt_lock_range(fd, RT_LOCK_NONE, 0, 4, 0);
  *ticket = t;
  return ok;
}

void leave_queue(FILE *q, uint32_t ticket) { rt_lock_range(fileno(q), RT_LOCK_NONE, kSlots + ticket % kRing, 1, 0); }

// Lets go of a ticket kept from an earlier take.
void drop_ticket(trn_database *db) {
  if (db->ticket_kept && db->queue) leave_queue(db->queue, db->ticket);
  db->ticket_kept = 0;
}

// Sets the lock, retrying until the wait setting runs out when `wait`.
// Error 46 when another connection keeps it. A connection that holds no
// lock yet goes behind those already waiting, or waits with the ticket it
// kept; one that holds the shared lock and wants the exclusive one is
// served already and does not queue. The ticket is kept past the lock only
// while a writing statement is prepared (`keep_ticket`).
int take(trn_database *db, int state, bool wait) {
  // Going down from the exclusive lock: the journal records written under
  // it reach the file first, and its end is no longer this connection's to
  // know.
  if (db->lock == RT_LOCK_EXCLUSIVE && state != RT_LOCK_EXCLUSIVE) {
    if (trn_journal_flush(db)) return -1;
    trn_journal_forget_end(db);
  }
  const bool queues = db->lock == RT_LOCK_NONE && state != RT_LOCK_NONE;
  FILE *q = queues ? queue_file(db, false) : nullptr;
  // Another connection of this process that kept its place for the same
  // file would keep this one waiting for a statement that cannot run
  // meanwhile: its place goes.
  if (queues)
    for (trn_database *d = trn_storage().open; d; d = d->next)
      if (d != db && d->ticket_kept && d->path && db->path && std::strcmp(d->path, db->path) == 0) drop_ticket(d);
  bool ticket_held = q && db->ticket_kept;
  uint32_t ticket = ticket_held ? db->ticket : kRing;
  db->ticket_kept = ticket_held ? 0 : db->ticket_kept;
  uint32_t start = rt_tick_count();
  int pause = 1;
  int rc = 0;
  for (;;) {
    if (!q || !earlier_waiting(q, ticket)) {
      if (rt_lock_file(descriptor(db), state, 0) == 0) {
        db->lock = state;
        break;
      }
      if (errno != EAGAIN && errno != EACCES) {
        rc = trn_fail(TRN_E_FILE);
        break;
      }
    }
    int waited = int(rt_tick_count() - start);
    if (!wait || waited >= g_share.lock_wait_ms) {
      rc = trn_fail(TRN_E_LOCKED);
      break;
    }
    if (queues && !ticket_held) {
      if (!q) q = queue_file(db, true);
      ticket_held = q && take_ticket(q, &ticket);
      if (!ticket_held) ticket = kRing;
      if (!ticket_held && q) q = nullptr;  // a queue that cannot be used: wait without it
      continue;
    }
    rt_os_sleep_ms(std::min(pause, g_share.lock_wait_ms - waited));
    pause = std::min(pause * 2, 20);
  }
  if (ticket_held && rc == 0 && db->keep_ticket) {
    db->ticket = ticket;
    db->ticket_kept = 1;
  } else {
    if (ticket_held) leave_queue(q, ticket);
    if (rc != 0 || !db->keep_ticket) drop_ticket(db);
  }
  return rc;
}

void unlock(trn_database *db) {
  if (db->lock == RT_LOCK_EXCLUSIVE) trn_journal_flush(db);
  trn_journal_forget_end(db);
  rt_lock_file(descriptor(db), RT_LOCK_NONE, 0);
  db->lock = RT_LOCK_NONE;
}

long stream_size(FILE *f) {
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  return std::ftell(f);
}

// Size of the journal file now. A handle to a file that is no longer the
// journal (a lone opener moved it to the "j0" name) is let go: `replaced`.
long journal_size(trn_database *db, bool *replaced) {
  *replaced = false;
  if (db->journal && trn_journal_flush(db)) return -1;
  if (db->journal && !rt_same_file(fileno(db->journal), db->journal_path)) {
    rt_fclose(db->journal);
    db->journal = nullptr;
    db->own_end = -1;
    db->jend = -1;
  }
  if (db->journal) return stream_size(db->journal);
  *replaced = true;
  FILE *j = rt_fopen(db->journal_path, RT_FOPEN_RB);
  if (!j) return 0;
  long n = stream_size(j);
  rt_fclose(j);
  return n;
}

// Opens the journal for appending under the exclusive lock; a new file gets
// its header and, with its directory, reaches the disk before any page can.
int attach(trn_database *db) {
  if (db->journal) return 0;
  FILE *j = rt_fopen(db->journal_path, RT_FOPEN_APB);
  if (!j) return trn_fail(TRN_E_JOURNAL);
  long size = stream_size(j);
  if (size < 0 || (size == 0 && trn_journal_write_header(j) != 0)) {
    rt_fclose(j);
    return trn_fail(TRN_E_JOURNAL);
  }
  db->journal = j;
  db->own_end = -1;
  db->jlen = 0;
  db->jend = size == 0 ? kHeaderSize : size;
  if (size == 0 && g_share.sync) {
    ++g_share.syncs;
    if (rt_commit(j) != 0 || rt_sync_directory(db->journal_path) != 0) return trn_fail(TRN_E_FILE);
  }
  return 0;
}

// After the lock was taken afresh: drops what others may have changed under
// the caches and undoes a transaction that a dead writer left.
int refresh(trn_database *db, int want) {
  std::fflush(db->stream);  // the stream's own buffer may hold old bytes
  bool replaced = false;
  long end = journal_size(db, &replaced);
  if (!db->read_only && !replaced && end == db->seen_end) return 0;
  trn_db_forget_idle_tables(db);
  trn_cache_drop(db);
  if (trn_journal_maybe_hot(db->journal_path)) {
    if (!db->read_only && db->lock != RT_LOCK_EXCLUSIVE) {
      // Others may hold the shared lock for the same reason: let go first.
      unlock(db);
      if (take(db, RT_LOCK_EXCLUSIVE, true)) return -1;
    }
    if (trn_journal_recover(db, db->stream, db->journal_path, !db->read_only)) return -1;
    if (want == RT_LOCK_SHARED && db->lock == RT_LOCK_EXCLUSIVE && take(db, RT_LOCK_SHARED, false))
      return -1;
  }
  db->seen_end = journal_size(db, &replaced);
  return 0;
}

bool has_cursors(const trn_database *db) {
  for (trn_cursor *c = trn_storage().cursors; c; c = c->next)
    if (c->table && c->table->db == db) return true;
  return false;
}

int take_fresh(trn_database *db, int state, bool wait) {
  int from = db->lock;
  if (take(db, state, wait)) return -1;
  if (from == RT_LOCK_NONE && refresh(db, state)) {
    int e = trn_error();
    unlock(db);
    trn_set_error(e);
    return -1;
  }
  if (db->lock == RT_LOCK_EXCLUSIVE && !db->read_only && attach(db)) {
    int e = trn_error();
    if (from == RT_LOCK_NONE) unlock(db);
    else take(db, from, false);
    trn_set_error(e);
    return -1;
  }
  return 0;
}

}  // namespace

void trn_set_lock_wait(int ms) {
  g_share.lock_wait_ms = std::max(ms, 0);
  g_share.wait_set = true;
}

void trn_set_sync(int on) {
  g_share.sync = on ? 1 : 0;
  g_share.sync_set = true;
}

long trn_sync_count() { return g_share.syncs; }

void trn_share_settings_reset() { g_share = share_settings{}; }

void trn_share_settings_load() {
  if (!g_share.wait_set)
    if (const char *w = sm_getenv("TRN_LOCK_WAIT"); w && *w) g_share.lock_wait_ms = std::max(std::atoi(w), 0);
  if (!g_share.sync_set)
    if (const char *s = sm_getenv("TRN_SYNC"); s && *s) g_share.sync = std::atoi(s) != 0;
}

int trn_db_take_lock(trn_database *db, int state) { return take(db, state, true); }
int trn_db_attach_journal(trn_database *db) { return attach(db); }
void trn_db_drop_lock(trn_database *db) { unlock(db); }
void trn_db_keep_ticket(trn_database *db, int keep) {
  if (!db) return;
  db->keep_ticket = keep;
}
void trn_db_drop_ticket(trn_database *db) {
  // A statement may outlive its database: only an open one is looked at.
  for (trn_database *d = trn_storage().open; d; d = d->next)
    if (d == db) drop_ticket(d);
}

int trn_db_lock(trn_database *db, int state) {
  if (!db || db->no_lock || !db->stream || db->lock >= state) return 0;
  if (db->read_only && state == RT_LOCK_EXCLUSIVE) return trn_fail(TRN_E_READONLY);
  return take_fresh(db, state, true);
}

int trn_db_try_exclusive(trn_database *db) {
  if (!db || db->no_lock || !db->stream || db->read_only) return 1;
  if (db->lock == RT_LOCK_EXCLUSIVE) return 0;
  int err = trn_error();
  if (take_fresh(db, RT_LOCK_EXCLUSIVE, false) == 0) return 0;
  trn_set_error(err);
  return 1;
}

void trn_db_release(trn_database *db) {
  if (!db || db->no_lock || !db->stream || db->lock == RT_LOCK_NONE || db->writing || has_cursors(db))
    return;
  bool replaced = false;
  db->seen_end = journal_size(db, &replaced);
  if (replaced && !db->read_only) db->seen_end = -1;
  unlock(db);
}

int trn_db_begin_writing(trn_database *db) {
  if (!db || db->no_lock || db->writing) return 0;
  if (db->read_only) return trn_fail(TRN_E_READONLY);
  if (trn_db_lock(db, RT_LOCK_EXCLUSIVE)) return -1;
  long end = trn_journal_end(db);
  if (end < 0) return -1;
  // Others wrote since this connection's last record: its transaction
  // starts here, with a begin record of its own.
  if (end != db->own_end) {
    if (trn_journal_write(db, 'B', nullptr, 0)) return -1;
    db->tx_begin = int32_t(end);
  }
  db->writing = 1;
  return 0;
}

int trn_db_before_write(FILE *stream) {
  trn_database *db = trn_db_of_stream(stream);
  if (!db || db->no_lock || db->recovering) return 0;
  if (trn_db_begin_writing(db)) return -1;
  return trn_journal_sync(db);
}

int trn_journal_sync(trn_database *db) {
  if (!db || !db->journal) return 0;
  if (trn_journal_flush(db)) return -1;
  if (!db->unsynced) return 0;
  if (g_share.sync) {
    ++g_share.syncs;
    if (rt_commit(db->journal) != 0) return trn_fail(TRN_E_FILE);
  } else if (std::fflush(db->journal) != 0) {
    return trn_fail(TRN_E_FILE);
  }
  db->unsynced = 0;
  return 0;
}

int trn_file_sync(FILE *f) {
  if (!f) return 0;
  if (!g_share.sync) return std::fflush(f) == 0 ? 0 : trn_fail(TRN_E_FILE);
  ++g_share.syncs;
  return rt_commit(f) == 0 ? 0 : trn_fail(TRN_E_FILE);
}
