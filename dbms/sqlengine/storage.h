// Built-in SQL engine storage: the database file and its pages, the catalog,
// table descriptors, cursors and the journal.
//
// Invariant kept by every writer: a change is journaled (and the journal
// flushed) before the page it touches can reach the database file, and every
// changed page is in the database file before a commit record is written.
#pragma once

#include <cstdint>
#include <cstdio>

#include "dbms/sqlengine/encodings.h"
#include "dbms/sqlengine/trn_internal.h"

// Sets the engine error code and gives the storage layer's failure result.
inline int trn_fail(int code) {
  trn_set_error(code);
  return -1;
}

constexpr int TRN_PAGE = 1024;
constexpr int32_t TRN_SYSTABS_PAGE = 64;   // first systabs page (960 bytes)
constexpr int32_t TRN_SYSCOLS_PAGE = 1024;
constexpr int TRN_SYSTABS_ROW = 49;
constexpr int TRN_SYSCOLS_ROW = 77;
constexpr int32_t TRN_FREE_HEAD = 12;      // header offset of the free-list head

// The cache of one page.
struct trn_page_buffer {
  FILE *stream;
  int dirty;
  int32_t offset;  // -1024 when empty
  unsigned char data[TRN_PAGE];
};

// Storage state of the engine: open databases, descriptors and cursors.
struct trn_storage_state {
  trn_database *open;          // open databases, newest first
  trn_database *scratch;       // temporary tables and sorted row lists
  char scratch_name[256];
  trn_page_buffer *bootstrap;  // catalog reads before the catalog descriptors exist
  trn_table *tables;           // descriptors of all open databases
  trn_cursor *cursors;         // all open cursors
  long temp_counter;           // names "@%ld" of temporary tables, never reset
  // Called after every journal record of a database is written (tests take
  // the files as a crash at that moment would leave them).
  void (*journal_written)(trn_database *db);
};
trn_storage_state &trn_storage();
// Closes every database and forgets the storage state (tests).
void trn_storage_reset();

// ---- database file (db_file.cpp)
int trn_db_create(const char *name, const char *dir);
int trn_db_remove(const char *name, const char *dir);
trn_database *trn_db_open(const char *name, const char *dir);
int trn_db_close(trn_database *db);
trn_database *trn_db_file_open(const char *name, const char *dir, int kind);
int trn_db_header_check(FILE *stream);
int trn_db_format(trn_database *db);
int32_t trn_page_alloc(FILE *stream);
int trn_free_chain(FILE *stream, int32_t first);
trn_page_buffer *trn_page_buffer_new(FILE *stream);
int trn_page_load(FILE *stream, int32_t offset, trn_page_buffer *b);
int trn_page_fresh(FILE *stream, int32_t offset, trn_page_buffer *b);
int trn_page_flush(trn_page_buffer *b);
int trn_is_catalog_name(const char *name);
// The path with "j" and the digit put before its base name (heap string).
char *trn_journal_name(const char *path, int digit);
// Reads and writes at a file offset; 0 or -1 (error 18 on a short read).
// The file of an open database is reached through its page cache.
int trn_file_read(FILE *f, int32_t offset, void *to, int n);
int trn_file_write(FILE *f, int32_t offset, const void *from, int n);
// Size of the file as its readers see it (-1 with error 18 when unknown).
long trn_file_size(FILE *f);
// trn_get_long, trn_get_short, trn_put_long, trn_put_short: encodings.h.
// Length of the page at `offset` (960 for the first systabs page).
inline int trn_page_length(int32_t offset) { return offset == TRN_SYSTABS_PAGE ? 960 : TRN_PAGE; }
// Checks the page chain from `first` (0 = none): links inside the file, no
// loop, slot counts of rows of `row_len` (0 = unchecked) inside their pages.
// 0, or -1 with error 18.
int trn_chain_check(FILE *f, int32_t first, int row_len);
// Writes every dirty page buffer of the database to its file and flushes it
// (the journal first).
int trn_db_flush_pages(trn_database *db);
// Hands every dirty page buffer of the database to its page cache.
int trn_db_flush_buffers(trn_database *db);

// ---- page cache (page_cache.cpp)
int trn_cache_attach(trn_database *db);
void trn_cache_detach(trn_database *db);
int trn_cache_read(trn_database *db, int32_t offset, void *to, int n);
int trn_cache_write(trn_database *db, int32_t offset, const void *from, int n);
long trn_cache_size(trn_database *db);
// Writes the changed pages to the file (for a journaled database after the
// journal was synced) and flushes the stream; they stay cached.
int trn_cache_flush(trn_database *db);
// Forgets the unchanged pages: another connection may have changed the file.
void trn_cache_drop(trn_database *db);
// Forgets the pages of a range written past the cache.
void trn_cache_forget(trn_database *db, int32_t offset, int n);

// ---- table descriptors (tables.cpp)
trn_table *trn_table_get(trn_database *db, const char *name);
trn_table *trn_table_find(trn_database *db, const char *name);
void trn_table_link(trn_table *t);
int trn_columns_load(trn_database *db, const char *name, trn_table *t, int ncols);
trn_page_buffer *trn_table_page_buffer(trn_table *t);
int trn_table_create(trn_database *db, const char *name, const trn_item_list *cols,
                     const trn_constraint_list *keys);
int trn_table_define(trn_database *db, const char *name, const trn_item_list *cols, int type);
trn_cursor *trn_table_temp(trn_database *db, const trn_item_list *cols);
int trn_table_drop(trn_database *db, const char *name);
int trn_table_in_use(const char *name);
void trn_table_forget(trn_database *db, const char *name);
void trn_db_release_tables(trn_database *db);
// Frees the cached descriptors of the database that no cursor reads (after
// an undo changed the catalog under them).
void trn_db_forget_idle_tables(trn_database *db);
int trn_column_width(const trn_item_list *cols);
// DROP TABLE without the open-cursor test (temporary tables on cursor close).
int trn_table_remove_temp(trn_database *db, const char *name);
// Copies a name (32 characters at most) in lower case.
void trn_name_copy_lower(char *dst, const char *src);

// ---- cursors and rows (rows.cpp)
trn_cursor *trn_cursor_open(trn_database *db, const char *table, const trn_item_list *sort);
int trn_cursor_close(trn_cursor *c);
int trn_cursor_rewind(trn_cursor *c, int count, int flag);
int trn_cursor_fetch(trn_cursor *c, trn_item_list *out);
int trn_row_insert(trn_cursor *c, const trn_item_list *values);
int trn_row_update(trn_cursor *c, const trn_item_list *values);
int trn_row_delete(trn_cursor *c);
int trn_row_insert_raw(trn_cursor *c, const trn_item_list *values);
int trn_row_delete_raw(trn_cursor *c);

// ---- journal (journal.cpp)
int trn_journal_change(trn_database *db, int type, int32_t offset, int length,
                       const unsigned char *old_bytes, const unsigned char *new_bytes);
int trn_journal_alloc(trn_database *db, int32_t page);
int trn_journal_free(trn_database *db, int32_t link, int32_t chain);
int trn_journal_mark(FILE *journal, int type);
int trn_journal_stmt_begin(trn_database *db);
int trn_journal_stmt_end(trn_database *db);
int trn_journal_stmt_undo(trn_database *db);
int trn_journal_begin(trn_database *db);
int trn_journal_commit(trn_database *db);
int trn_journal_undo(trn_database *db);
int trn_journal_undo_to(trn_database *db, int32_t stop);
// The page buffers of all table descriptors that have one, as the undo
// finds them (null with error 1); the release frees the list only.
struct trn_page_snapshot {
  int count;
  trn_page_buffer **buffers;
};
trn_page_snapshot *trn_page_buffers_snapshot();
void trn_page_buffers_release(trn_page_snapshot *snap);
int trn_journal_write_header(FILE *journal);
// Journal end, the records not yet handed to the file included; -1 with
// error 20 when it cannot be found.
long trn_journal_end(trn_database *db);
// Hands the buffered journal records to the file (no sync).
int trn_journal_flush(trn_database *db);
// Forgets the journal end: another connection may append now.
void trn_journal_forget_end(trn_database *db);
// Appends a record to the database's journal (under the exclusive lock).
int trn_journal_write(trn_database *db, int type, const unsigned char *payload, int n);
// The close's commit: the pages, then "C", each on the disk.
int trn_journal_close(trn_database *db);
// 1 when the journal at `path` may end inside a transaction (its last record
// is not a begin, commit or rollback), 0 when it surely does not.
int trn_journal_maybe_hot(const char *path);
// Checks the journal at `path` and, when its last transaction is unfinished,
// undoes it in `stream` and records the rollback (`can_write`), or refuses
// with error 48 (read-only). A journal that does not check out is error 47
// and nothing is changed. 0 or -1.
int trn_journal_recover(trn_database *db, FILE *stream, const char *path, int can_write);
// The database a stream belongs to, or none.
trn_database *trn_db_of_stream(FILE *stream);

// ---- sharing with other processes (db_lock.cpp)
// How long a lock is waited for, in milliseconds (error 46 after), and
// whether commits are synced to the disk; when not set by these calls, the
// environment's TRN_LOCK_WAIT and TRN_SYNC (0: off) count at each open.
void trn_set_lock_wait(int ms);
void trn_set_sync(int on);
long trn_sync_count();
void trn_share_settings_reset();
void trn_share_settings_load();
// The lock on the database file alone (RT_LOCK_*), waiting up to the setting.
int trn_db_take_lock(trn_database *db, int state);
void trn_db_drop_lock(trn_database *db);
// At least `state`; taken afresh it drops stale caches and undoes what a
// dead writer left. 0 or -1 (46 locked, 47, 48, 39 exclusive on read-only).
int trn_db_lock(trn_database *db, int state);
// The exclusive lock if it can be had at once: 0, else 1 (no error).
int trn_db_try_exclusive(trn_database *db);
// While a statement that writes is prepared (`keep` 1), a connection served
// from the queue of waiters keeps its place for the statement's execute;
// drop_ticket lets such a place go (a database no longer open is left
// alone).
void trn_db_keep_ticket(trn_database *db, int keep);
void trn_db_drop_ticket(trn_database *db);
// Lets the lock go when no write transaction and no cursor needs it.
void trn_db_release(trn_database *db);
// Before the first journal record of a transaction: the exclusive lock, and
// a begin record when another connection wrote since this one's last.
int trn_db_begin_writing(trn_database *db);
// Before any write to a database file: begin_writing and the journal synced.
int trn_db_before_write(FILE *stream);
int trn_db_attach_journal(trn_database *db);
int trn_journal_sync(trn_database *db);
// Commits a file to the disk (a flush only with syncing off).
int trn_file_sync(FILE *f);
