// Database files: creation and its initial catalog, open and close, pages,
// page buffers and the free-page list.
#include <cstring>
#include <string>

#include "dbms/sqlengine/encodings.h"
#include "dbms/sqlengine/storage.h"
#include "dbms/sqlengine/temp_files.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "foundation/setup.h"

namespace {

trn_storage_state g_storage;

enum { KIND_READ = 1, KIND_WRITE = 4, KIND_CREATE = 5 };

struct catalog_table { const char *name; int ncols; int32_t seek; };
constexpr catalog_table kCatalogTables[] = {
    {"systabs", 4, TRN_SYSTABS_PAGE}, {"syscols", 4, TRN_SYSCOLS_PAGE}, {"syskeys", 6, 0},
    {"syskeycols", 4, 0}, {"sysrkeycols", 4, 0}};

struct catalog_column { const char *table; const char *name; int type; int length; };
constexpr catalog_column kCatalogColumns[] = {
    {"systabs", "tname", TRN_CHAR, 32},      {"systabs", "ttype", TRN_SMALLINT, 2},
    {"systabs", "ncols", TRN_SMALLINT, 2},   {"systabs", "seek", TRN_INTEGER, 4},
    {"syscols", "tname", TRN_CHAR, 32},      {"syscols", "cname", TRN_CHAR, 32},
    {"syscols", "ctype", TRN_SMALLINT, 2},   {"syscols", "length", TRN_SMALLINT, 2},
    {"syskeys", "tname", TRN_CHAR, 32},      {"syskeys", "keyno", TRN_INTEGER, 4},
    {"syskeys", "resolved", TRN_CHAR, 1},    {"syskeys", "hasreflist", TRN_CHAR, 1},
    {"syskeys", "rtname", TRN_CHAR, 32},     {"syskeys", "keytype", TRN_CHAR, 1},
    {"syskeycols", "tname", TRN_CHAR, 32},   {"syskeycols", "keyno", TRN_INTEGER, 4},
    {"syskeycols", "position", TRN_INTEGER, 4}, {"syskeycols", "cname", TRN_CHAR, 32},
    {"sysrkeycols", "tname", TRN_CHAR, 32},  {"sysrkeycols", "keyno", TRN_INTEGER, 4},
    {"sysrkeycols", "position", TRN_INTEGER, 4}, {"sysrkeycols", "cname", TRN_CHAR, 32}};
constexpr int kColumnsOnFirstPage = 13;

void put_name(unsigned char *at, const char *name) {
  std::memset(at, 0, TRN_NAME_LEN);
  for (int i = 0; i < TRN_NAME_LEN && name[i]; ++i) at[i] = uint8_t(name[i]);
}

// The three pages of a new database.
void build_initial_pages(unsigned char *file) {
  std::memset(file, 0, 3 * TRN_PAGE);
  std::memcpy(file, "TRN ", 4);
  trn_put_short(file + 4, 1);
  trn_put_short(file + 6, 1);
  trn_put_short(file + 10, TRN_PAGE);
  trn_put_long(file + 16, TRN_SYSTABS_PAGE);
  unsigned char *p = file + TRN_SYSTABS_PAGE;
  trn_put_short(p + 4, 5);
  int slot = 6;
  for (const catalog_table &t : kCatalogTables) {
    put_name(p + slot + 1, t.name);
    trn_put_short(p + slot + 37, 0);
    trn_put_short(p + slot + 39, t.ncols);
    trn_put_long(p + slot + 43, t.seek);
    slot += TRN_SYSTABS_ROW;
  }
  int n = int(sizeof kCatalogColumns / sizeof kCatalogColumns[0]);
  for (int page = 0; page < 2; ++page) {
    unsigned char *pg = file + TRN_SYSCOLS_PAGE * (page + 1);
    int first = page == 0 ? 0 : kColumnsOnFirstPage;
    int last = page == 0 ? kColumnsOnFirstPage : n;
    trn_put_long(pg, page == 0 ? 2 * TRN_PAGE : 0);
    trn_put_short(pg + 4, last - first);
    slot = 6;
    for (int i = first; i < last; ++i) {
      const catalog_column &c = kCatalogColumns[i];
      put_name(pg + slot + 1, c.table);
      put_name(pg + slot + 35, c.name);
      trn_put_short(pg + slot + 69, c.type);
      trn_put_short(pg + slot + 73, c.length);
      slot += TRN_SYSCOLS_ROW;
    }
  }
}

std::string join_path(const char *name, const char *dir) {
  return std::string(dir ? dir : "") + (name ? name : "");
}

trn_database *new_record(const std::string &path) {
  auto *db = static_cast<trn_database *>(trn_eng_alloc(sizeof(trn_database)));
  if (!db) return nullptr;
  std::memset(db, 0, sizeof *db);
  db->path = static_cast<char *>(trn_eng_alloc(path.size() + 1));
  if (!db->path) {
    trn_eng_free(db);
    return nullptr;
  }
  std::memcpy(db->path, path.c_str(), path.size() + 1);
  return db;
}

void free_record(trn_database *db) {
  if (!db) return;
  if (db->queue) rt_fclose(db->queue);
  trn_cache_detach(db);
  trn_eng_free(db->jbuf);
  sm_ffree(db->journal_path);
  trn_eng_free(db->path);
  trn_eng_free(db);
}

// Closes the streams of a record that never made it into the list.
void discard(trn_database *db) {
  if (db->journal) rt_fclose(db->journal);
  if (db->stream) rt_fclose(db->stream);
  free_record(db);
}

void unlink_record(trn_database *db) {
  for (trn_database **p = &g_storage.open; *p; p = &(*p)->next)
    if (*p == db) {
      *p = db->next;
      break;
    }
  db->next = nullptr;
}

}  // namespace

// Walks the chain from `first` and checks every link: a link must name a
// page inside the file, a chain can hold no more pages than the file, and a
// page's slot count must fit its page.
int trn_chain_check(FILE *f, int32_t first, int row_len) {
  long size = trn_file_size(f);
  if (size < 0) return trn_fail(TRN_E_BADDB);
  long pages = size / TRN_PAGE + 1;
  int32_t at = first;
  for (long steps = 0; at != 0; ++steps) {
    if (steps > pages) return trn_fail(TRN_E_BADDB);
    bool aligned = at % TRN_PAGE == 0 || at == TRN_SYSTABS_PAGE;
    if (!aligned || at < TRN_SYSTABS_PAGE || at + trn_page_length(at) > size)
      return trn_fail(TRN_E_BADDB);
    unsigned char head[6];
    if (trn_file_read(f, at, head, 6)) return -1;
    int count = trn_get_short(head + 4);
    if (count < 0 || (row_len > 0 && 6L + long(count) * row_len > trn_page_length(at)))
      return trn_fail(TRN_E_BADDB);
    at = trn_get_long(head);
  }
  return 0;
}

namespace {


// The catalog chains must be sound before anything reads them.
int catalog_check(FILE *f) {
  if (trn_chain_check(f, TRN_SYSTABS_PAGE, TRN_SYSTABS_ROW) ||
      trn_chain_check(f, TRN_SYSCOLS_PAGE, TRN_SYSCOLS_ROW))
    return -1;
  unsigned char head[4];
  if (trn_file_read(f, TRN_FREE_HEAD, head, 4)) return -1;
  return trn_chain_check(f, trn_get_long(head), 0);
}

int create_scratch() {
  trn_storage_state &s = g_storage;
  FILE *f = trn_tmp_create(s.scratch_name);
  if (!f) return -1;
  trn_database *db = new_record(s.scratch_name);
  if (!db) {
    std::fclose(f);
    trn_file_remove(s.scratch_name);
    return -1;
  }
  db->stream = f;
  db->no_lock = 1;
  if (trn_db_format(db) != 0 || trn_cache_attach(db) != 0) {
    std::fclose(f);
    trn_file_remove(s.scratch_name);
    free_record(db);
    return -1;
  }
  s.scratch = db;
  return 0;
}

int engine_start() {
  trn_storage_state &s = g_storage;
  if (s.scratch) return 0;
  if (!s.bootstrap) s.bootstrap = trn_page_buffer_new(nullptr);
  if (!s.bootstrap || !trn_row_buffer()) return trn_fail(TRN_E_NOMEM);
  if (create_scratch() != 0) {
    trn_eng_free(s.bootstrap);
    s.bootstrap = nullptr;
    return trn_fail(TRN_E_SCRATCH);
  }
  return 0;
}

void close_scratch() {
  trn_storage_state &s = g_storage;
  if (s.scratch) {
    trn_db_release_tables(s.scratch);
    const char *debug = sm_getenv("TRN_DEBUG");
    // The file stays for a look only when asked to; else it goes unwritten.
    if (debug) trn_cache_flush(s.scratch);
    if (s.scratch->stream) std::fclose(s.scratch->stream);
    free_record(s.scratch);
    s.scratch = nullptr;
    if (!debug) trn_file_remove(s.scratch_name);
  }
  trn_eng_free(s.bootstrap);
  s.bootstrap = nullptr;
  // The shared row buffer lives as long as the engine state.
  sm_ffree(trn_state().row_buffer);
  trn_state().row_buffer = nullptr;
}

// Under the exclusive lock, after any unfinished transaction was undone:
// the journal of the previous open moves to the "j0" name and a new one is
// started. When the move cannot be made (on Windows a journal that another
// connection holds cannot be replaced) the journal is shared as it is.
int start_journal(trn_database *db) {
  char *j0 = trn_journal_name(db->path, 0);
  if (!j0) return trn_set_error(TRN_E_NOMEM);
  if (sm_file_exists(db->journal_path)) {
    sm_file_remove(j0);
    rt_rename(db->journal_path, j0);
  }
  sm_ffree(j0);
  db->own_end = -1;
  if (trn_db_attach_journal(db) != 0) return trn_set_error(TRN_E_JOURNAL);
  db->seen_end = long(std::ftell(db->journal));
  return 0;
}

// The checks of a file just opened, under its lock: the header, a
// transaction a dead writer left (undone when the file is writable), and
// the catalog chains. A journal whose last record finishes its transaction
// is not read through: it may be large and holds nothing to undo.
int check_opened(trn_database *db) {
  if (trn_db_header_check(db->stream)) return trn_set_error(TRN_E_BADDB);
  if (trn_journal_maybe_hot(db->journal_path) &&
      trn_journal_recover(nullptr, db->stream, db->journal_path, !db->read_only))
    return trn_error();
  if (catalog_check(db->stream)) return trn_set_error(TRN_E_BADDB);
  return 0;
}

// Opens the file of `kind` and runs the checks under its lock; the lock is
// let go before the record is returned.
trn_database *open_checked(const char *name, const char *dir, int kind) {
  trn_database *db = trn_db_file_open(name, dir, kind);
  if (!db) return nullptr;
  db->journal_path = trn_journal_name(db->path, 1);
  db->own_end = db->seen_end = -1;
  if (!db->journal_path) {
    discard(db);
    trn_set_error(TRN_E_NOMEM);
    return nullptr;
  }
  int want = kind == KIND_READ ? RT_LOCK_SHARED : RT_LOCK_EXCLUSIVE;
  int rc = trn_db_take_lock(db, want) ? trn_error() : check_opened(db);
  if (!rc && kind != KIND_READ && start_journal(db)) rc = trn_error();
  if (rc) {
    discard(db);
    trn_set_error(rc);
    return nullptr;
  }
  trn_db_drop_lock(db);
  return db;
}

}  // namespace

trn_storage_state &trn_storage() { return g_storage; }

void trn_storage_reset() {
  trn_share_settings_reset();
  while (g_storage.open) trn_db_close(g_storage.open);
  while (g_storage.cursors) trn_cursor_close(g_storage.cursors);
  close_scratch();
  long counter = g_storage.temp_counter;
  std::memset(&g_storage, 0, sizeof g_storage);
  g_storage.temp_counter = counter;
}

// ---- numbers and raw file access



// The database a stream is the file of, when that file is read and written
// through its page cache.
static trn_database *cached(FILE *f) {
  trn_database *db = trn_db_of_stream(f);
  return db && db->cache && !db->recovering ? db : nullptr;
}

int trn_file_read(FILE *f, int32_t offset, void *to, int n) {
  if (!f) return trn_fail(TRN_E_NOSTREAM);
  if (trn_database *db = cached(f)) return trn_cache_read(db, offset, to, n);
  if (offset < 0 || std::fseek(f, offset, SEEK_SET) != 0 ||
      std::fread(to, 1, size_t(n), f) != size_t(n)) {
    trn_set_error(TRN_E_BADDB);
    return -1;
  }
  return 0;
}

int trn_file_write(FILE *f, int32_t offset, const void *from, int n) {
  if (!f) return trn_fail(TRN_E_NOSTREAM);
  if (trn_database *db = cached(f)) {
    // The exclusive lock before the change; the journal reaches the disk
    // before the cache hands the page to the file.
    if (!db->no_lock && trn_db_begin_writing(db)) return -1;
    return trn_cache_write(db, offset, from, n);
  }
  // The exclusive lock, and the journal on the disk before the page changes.
  if (trn_db_before_write(f)) return -1;
  if (offset < 0 || std::fseek(f, offset, SEEK_SET) != 0 ||
      std::fwrite(from, 1, size_t(n), f) != size_t(n)) {
    trn_set_error(TRN_E_FILE);
    return -1;
  }
  // An undo written straight into the file leaves no stale copy behind.
  if (trn_database *db = trn_db_of_stream(f); db && db->cache) trn_cache_forget(db, offset, n);
  return 0;
}

long trn_file_size(FILE *f) {
  if (!f) return trn_fail(TRN_E_NOSTREAM);
  if (trn_database *db = cached(f)) return trn_cache_size(db);
  if (std::fseek(f, 0, SEEK_END) != 0) return trn_fail(TRN_E_BADDB);
  return std::ftell(f);
}

// ---- databases

trn_database *trn_db_file_open(const char *name, const char *dir, int kind) {
  std::string path = join_path(name, dir);
  trn_database *db = new_record(path);
  if (!db) {
    trn_set_error(TRN_E_NOMEM);
    return nullptr;
  }
  int code = kind == KIND_READ ? RT_FOPEN_RB : kind == KIND_CREATE ? RT_FOPEN_WPB : RT_FOPEN_RPB;
  if (kind == KIND_CREATE && sm_file_exists(path.c_str())) {
    free_record(db);
    trn_set_error(TRN_E_DBEXISTS);
    return nullptr;
  }
  db->stream = rt_fopen(path.c_str(), code);
  if (!db->stream) {
    free_record(db);
    trn_set_error(TRN_E_FILE);
    return nullptr;
  }
  db->read_only = kind == KIND_READ;
  return db;
}

int trn_db_header_check(FILE *stream) {
  unsigned char h[12];
  if (!stream || std::fseek(stream, 0, SEEK_SET) != 0 || std::fread(h, 1, 12, stream) != 12) return 1;
  if (std::memcmp(h, "TRN ", 4) != 0) return 1;
  return trn_get_short(h + 10) == TRN_PAGE ? 0 : 1;
}

int trn_db_format(trn_database *db) {
  static unsigned char pages[3 * TRN_PAGE];
  build_initial_pages(pages);
  if (trn_file_write(db->stream, 0, pages, sizeof pages) != 0) return -1;
  return std::fflush(db->stream) == 0 ? 0 : trn_fail(TRN_E_FILE);
}

int trn_db_create(const char *name, const char *dir) {
  trn_database *db = trn_db_file_open(name, dir, KIND_CREATE);
  if (!db) {
    if (trn_error() == TRN_E_FILE || trn_error() == TRN_E_DBEXISTS) return -1;
    return -1;
  }
  int rc = trn_db_format(db);
  if (std::fclose(db->stream) != 0 && !rc) rc = trn_set_error(TRN_E_FILE);
  free_record(db);
  return rc ? -1 : 0;
}

int trn_db_remove(const char *name, const char *dir) {
  std::string path = join_path(name, dir);
  for (trn_database *d = g_storage.open; d; d = d->next)
    if (path == d->path) {
      trn_set_error(TRN_E_DBOPEN);
      return -1;
    }
  // The name comes from statement text: only a file that is a database of
  // ours goes, any other file is left where it is.
  FILE *f = rt_fopen(path.c_str(), RT_FOPEN_RB);
  if (!f) return trn_fail(TRN_E_FILE);
  int foreign = trn_db_header_check(f);
  rt_fclose(f);
  if (foreign) return trn_fail(TRN_E_BADDB);
  return sm_file_remove(path.c_str());
}

trn_database *trn_db_open(const char *name, const char *dir) {
  if (engine_start() != 0) return nullptr;
  trn_share_settings_load();
  trn_database *db = open_checked(name, dir, KIND_WRITE);
  // Not writable, or no journal can be kept beside it: it can still be read.
  int write_error = trn_error();
  if (!db && (write_error == TRN_E_FILE || write_error == TRN_E_JOURNAL)) {
    trn_set_error(0);
    db = open_checked(name, dir, KIND_READ);
    if (db) trn_state().warning = TRN_E_READONLY;
    else if (trn_error() == TRN_E_FILE) trn_set_error(write_error);
  }
  if (db && trn_cache_attach(db) != 0) {
    discard(db);
    db = nullptr;
  }
  if (!db) {
    if (!g_storage.open) close_scratch();
    return nullptr;
  }
  db->next = g_storage.open;
  g_storage.open = db;
  return db;
}

int trn_db_close(trn_database *db) {
  if (!db) return trn_fail(TRN_E_NOSTREAM);
  trn_db_release_tables(db);
  // What the cache and the journal buffer hold reaches the files first.
  int rc = trn_cache_flush(db);
  if (db->journal && trn_journal_flush(db) && !rc) rc = -1;
  if (db->journal) rt_fclose(db->journal);
  db->journal = nullptr;
  if (rc) rc = trn_error();
  // Closing the file lets its locks go.
  if (!db->stream) rc = trn_set_error(TRN_E_NOSTREAM);
  else if (rt_fclose(db->stream) != 0) rc = trn_set_error(TRN_E_FILE);
  db->stream = nullptr;
  unlink_record(db);
  free_record(db);
  if (!g_storage.open) close_scratch();
  return rc ? -1 : 0;
}

trn_database *trn_db_of_stream(FILE *stream) {
  if (!stream) return nullptr;
  for (trn_database *d = g_storage.open; d; d = d->next)
    if (d->stream == stream) return d;
  if (g_storage.scratch && g_storage.scratch->stream == stream) return g_storage.scratch;
  return nullptr;
}

int trn_db_flush_buffers(trn_database *db) {
  int rc = 0;
  for (trn_table *t = g_storage.tables; t; t = t->next)
    if (t->db == db && t->page && trn_page_flush(t->page) != 0) rc = -1;
  return rc;
}

int trn_db_flush_pages(trn_database *db) {
  int rc = trn_db_flush_buffers(db);
  if (!rc) rc = trn_cache_flush(db);
  if (db->stream && std::fflush(db->stream) != 0) rc = trn_set_error(TRN_E_FILE);
  return rc;
}

// ---- pages

int32_t trn_page_alloc(FILE *f) {
  unsigned char head[4];
  if (trn_file_read(f, TRN_FREE_HEAD, head, 4)) return 0;
  int32_t page = trn_get_long(head);
  // Pages a transaction freed stay where they are until it ends: its
  // rollback puts them back into their table.
  const trn_database *db = trn_db_of_stream(f);
  if (db && db->dropped) page = 0;
  if (page != 0) {
    long size = trn_file_size(f);
    if (size < 0) return 0;
    if (page % TRN_PAGE != 0 || page < TRN_PAGE || page + TRN_PAGE > size) {
      trn_set_error(TRN_E_BADDB);
      return 0;
    }
    unsigned char next[4];
    if (trn_file_read(f, page, next, 4) || trn_file_write(f, TRN_FREE_HEAD, next, 4)) return 0;
  } else {
    long size = trn_file_size(f);
    if (size < 0) return 0;
    // A file cut short in the middle of a page gets its page completed.
    page = int32_t((size + TRN_PAGE - 1) / TRN_PAGE * TRN_PAGE);
  }
  static const unsigned char zeros[TRN_PAGE] = {};
  if (trn_file_write(f, page, zeros, TRN_PAGE)) return 0;
  return page;
}

int trn_free_chain(FILE *f, int32_t first) {
  int32_t link = TRN_FREE_HEAD;
  long guard = 0;
  for (;;) {
    unsigned char b[4];
    if (trn_file_read(f, link, b, 4)) return -1;
    int32_t next = trn_get_long(b);
    if (next == 0) break;
    if (++guard > (1L << 22)) return trn_fail(TRN_E_BADDB);
    link = next;
  }
  unsigned char b[4];
  trn_put_long(b, first);
  return trn_file_write(f, link, b, 4);
}

trn_page_buffer *trn_page_buffer_new(FILE *stream) {
  auto *b = static_cast<trn_page_buffer *>(trn_eng_alloc(sizeof(trn_page_buffer)));
  if (!b) {
    trn_set_error(TRN_E_NOMEM);
    return nullptr;
  }
  std::memset(b, 0, sizeof *b);
  b->stream = stream;
  b->offset = -TRN_PAGE;
  return b;
}

int trn_page_flush(trn_page_buffer *b) {
  if (!b || !b->dirty) return 0;
  if (trn_file_write(b->stream, b->offset, b->data, trn_page_length(b->offset))) return -1;
  b->dirty = 0;
  return 0;
}

int trn_page_load(FILE *stream, int32_t offset, trn_page_buffer *b) {
  if (b->stream == stream && b->offset == offset) return 0;
  if (trn_page_flush(b)) return -1;
  bool aligned = offset % TRN_PAGE == 0 || offset == TRN_SYSTABS_PAGE;
  if (!aligned || offset < TRN_SYSTABS_PAGE) return trn_fail(TRN_E_BADDB);
  b->stream = stream;
  b->offset = -TRN_PAGE;
  if (trn_file_read(stream, offset, b->data, trn_page_length(offset))) return -1;
  b->offset = offset;
  b->dirty = 0;
  return 0;
}

int trn_page_fresh(FILE *stream, int32_t offset, trn_page_buffer *b) {
  if (trn_page_flush(b)) return -1;
  b->stream = stream;
  b->offset = offset;
  std::memset(b->data, 0, sizeof b->data);
  b->dirty = 1;
  return 0;
}

// ---- names

int trn_is_catalog_name(const char *name) {
  static const char *const kNames[] = {"systabs", "syscols", "syskeys", "syskeycols",
                                       "sysrkeycols", "sysindexes", "sysviews"};
  for (const char *n : kNames)
    if (trn_stricmp(n, name) == 0) {
      trn_set_error(TRN_E_CATALOGNAME);
      return 1;
    }
  return 0;
}

// Either separator ends the directory part, so paths of both systems work.
char *trn_journal_name(const char *path, int digit) {
  std::string p = path ? path : "";
  size_t cut = 0;
  for (size_t i = p.size(); i > 1; --i)
    if (p[i - 1] == '\\' || p[i - 1] == '/') {
      cut = i;
      break;
    }
  std::string out = p.substr(0, cut) + "j" + char('0' + digit) + p.substr(cut);
  return sm_strdup(out.c_str());
}
