// Table descriptors: loading from the catalog, CREATE TABLE, DROP TABLE and
// temporary tables. These are the only writers of systabs and syscols.
#include <cstring>
#include <string>

#include "dbms/sqlengine/encodings.h"
#include "dbms/sqlengine/storage.h"
#include "foundation/os/os.h"

namespace {

// load_descriptor refuses a stored count above this before it sizes an allocation by it.
constexpr int kMaxColumns = 340;  // a column takes at least 3 bytes of a row

bool is_boot_table(const char *name) {
  return trn_stricmp(name, "systabs") == 0 || trn_stricmp(name, "syscols") == 0;
}

// A name that fills all TRN_NAME_LEN bytes has no terminator in the catalog row, so `out` needs
// room for one byte more.
void decode_name(char *out, const unsigned char *at) {
  std::memcpy(out, at, TRN_NAME_LEN);
  out[TRN_NAME_LEN] = '\0';
}

// Pads with zero bytes, so a shorter name leaves nothing of the slot's former row behind; a longer
// one is cut at TRN_NAME_LEN.
void put_name(unsigned char *at, const char *name) {
  std::memset(at, 0, TRN_NAME_LEN);
  for (int i = 0; i < TRN_NAME_LEN && name[i]; ++i) at[i] = uint8_t(name[i]);
}

// The column array lies in the same block behind the descriptor, so free_table releases both at
// once. The block is zeroed: a new descriptor has no links, no page buffer and no insert hint.
// There is room for at least one column even when `ncols` is 0.
trn_table *alloc_table(int ncols) {
  size_t size = sizeof(trn_table) + sizeof(trn_column_item) * size_t(ncols > 0 ? ncols : 1);
  auto *t = static_cast<trn_table *>(trn_eng_alloc(size));
  if (!t) {
    trn_set_error(TRN_E_NOMEM);
    return nullptr;
  }
  std::memset(t, 0, size);
  t->cols = reinterpret_cast<trn_column_item *>(t + 1);
  t->ncols = ncols;
  return t;
}

// Only the list head has no `prev`, which is why the head pointer is compared before it is moved.
// The descriptor itself stays allocated.
void unlink_table(trn_table *t) {
  trn_storage_state &s = trn_storage();
  if (t->prev) t->prev->next = t->next;
  else if (s.tables == t) s.tables = t->next;
  if (t->next) t->next->prev = t->prev;
  t->next = t->prev = nullptr;
}

// Does not touch the descriptor list: a linked descriptor has to go through unlink_table first, or
// the list would keep a dangling pointer. Pass `flush` as false when the buffered page may be
// thrown away.
void free_table(trn_table *t, bool flush) {
  if (t->page && flush) trn_page_flush(t->page);
  trn_eng_free(t->page);
  trn_eng_free(t);
}

// The buffer through which a catalog table is read: its descriptor's, or
// the bootstrap buffer while the descriptor does not exist yet.
trn_page_buffer *catalog_buffer(trn_database *db, const char *name) {
  trn_table *t = trn_table_find(db, name);
  return t ? trn_table_page_buffer(t) : trn_table_page_buffer(nullptr);
}

// Visits every slot of the chain from `first`: visit(page, slot, bytes)
// returns true to stop. Slot counts were checked with the chain.
template <typename Visit>
int scan_chain(trn_database *db, trn_page_buffer *buf, int32_t first, int row_len, Visit visit) {
  // Pages start at offsets held in 32 bits, so a file has fewer than 2^21 pages of 1024 bytes; a
  // longer walk means that the chain loops.
  long guard = 0;
  for (int32_t page = first; page != 0;) {
    if (++guard > (1L << 21)) return trn_fail(TRN_E_BADDB);
    if (trn_page_load(db->stream, page, buf)) return -1;
    int count = trn_get_short(buf->data + 4);
    // A page starts with the 4-byte link to the next page and the 2-byte slot count, so rows begin
    // at byte 6. For syscols, 13 rows end at 6 + 13 * 77 = 1007 and pass, while a count of 14
    // would end at 1084 and is refused.
    if (count < 0 || 6L + long(count) * row_len > trn_page_length(page))
      return trn_fail(TRN_E_BADDB);
    for (int i = 0; i < count; ++i) {
      int slot = 6 + i * row_len;
      // A stop requested by the visitor and the end of the chain both give 0; callers tell them
      // apart by variables that their visitor sets.
      if (visit(page, slot, buf->data + slot)) return 0;
      // The visitor may have moved the shared buffer to another page, so this page is loaded again
      // before the next slot is read from it.
      if (buf->offset != page && trn_page_load(db->stream, page, buf)) return -1;
    }
    int32_t next = trn_get_long(buf->data);
    if (next == page) return trn_fail(TRN_E_BADDB);
    page = next;
  }
  return 0;
}

bool name_is(const unsigned char *at, const char *name) {
  char n[TRN_NAME_LEN + 1];
  decode_name(n, at);
  return trn_stricmp(n, name) == 0;
}

// Gives a descriptor that is not linked yet; the caller links it. All that is needed from the
// systabs row is copied to locals during the scan, because loading the columns may reuse the same
// bootstrap buffer for syscols pages.
int load_descriptor(trn_database *db, const char *name, trn_table **out) {
  trn_page_buffer *buf = catalog_buffer(db, "systabs");
  if (!buf) return -1;
  bool found = false;
  int32_t seek_field = 0, seek = 0;
  int ttype = 0, ncols = 0;
  if (scan_chain(db, buf, TRN_SYSTABS_PAGE, TRN_SYSTABS_ROW,
                 [&](int32_t page, int slot, const unsigned char *r) {
                   if (r[0] != 0 || !name_is(r + 1, name)) return false;
                   found = true;
                   ttype = trn_get_short(r + 35);
                   ncols = trn_get_short(r + 39);
                   seek = trn_get_long(r + 43);
                   // File offset of the row's first-page field, not its value: for the first slot
                   // of the first systabs page it is 64 + 6 + 43 = 113.
                   seek_field = page + slot + 43;
                   return true;
                 }))
    return -1;
  if (!found) {
    trn_set_error_subject(name);
    return trn_fail(TRN_E_NOTABLE);
  }
  if (ncols < 1 || ncols > kMaxColumns || ttype < 0 || ttype > 2) return trn_fail(TRN_E_BADDB);
  trn_table *t = alloc_table(ncols);
  if (!t) return -1;
  trn_name_copy_lower(t->name, name);
  // A descriptor of a read-only database carries its stored type plus 4, so type 1 becomes 5.
  t->ttype = int16_t(ttype + (db->read_only ? 4 : 0));
  t->db = db;
  t->seek_field = seek_field;
  t->first_page = seek;
  if (trn_columns_load(db, name, t, ncols) != 0) {
    free_table(t, false);
    return -1;
  }
  // The row length follows from the columns, so the data chain can be checked only after they are
  // loaded. No page of the new table is buffered yet, hence nothing to flush when it is freed on
  // failure.
  int len = trn_row_length(t);
  if (!len || trn_chain_check(db->stream, seek, len) != 0) {
    free_table(t, false);
    return trn_fail(TRN_E_BADDB);
  }
  *out = t;
  return 0;
}

// Slot of a new catalog row in the chain from `first`: a deleted slot, else
// the end of the last page, else a new page linked to it.
struct slot_place {
  int32_t page = 0;
  // Byte position inside the page, not a row number: in systabs the first slot is 6 and the second
  // 55.
  int slot = 0;
  bool appended = false;  // the slot count grows
};

// A row of `len` fits at `slot` of `page` when it ends before the page's
// last byte; the first slot of a page always takes a row.
bool row_fits(int32_t page, int slot, int len) {
  // The first systabs page takes 19 rows, as they end at 6 + 19 * 49 = 937 and a twentieth would
  // end at 986. A later systabs page takes 20, and a syscols page 13.
  if (page == TRN_SYSTABS_PAGE) return slot + len < 960;
  return slot == 6 || slot + len <= TRN_PAGE - 1;
}

int new_page_after(trn_database *db, trn_page_buffer *buf, int32_t last, slot_place *p) {
  if (trn_page_load(db->stream, last, buf)) return -1;
  int32_t page = trn_page_alloc(db->stream);
  // Page 0 means "no page" in every link, so it can serve as the failure result here.
  if (!page) return trn_error() ? -1 : trn_fail(TRN_E_FILE);
  unsigned char link[4];
  trn_put_long(link, page);
  // Both the allocation and the link to it are journaled before the old last page is changed.
  if (trn_journal_alloc(db, page) || trn_journal_change(db, 'M', last, 4, nullptr, link)) return -1;
  if (trn_page_load(db->stream, last, buf)) return -1;
  std::memcpy(buf->data, link, 4);
  // The buffer holds a single page, so the link has to be marked as changed before the buffer is
  // turned over to the new page below.
  buf->dirty = 1;
  if (trn_page_fresh(db->stream, page, buf)) return -1;
  p->page = page;
  p->slot = 6;
  p->appended = true;
  return 0;
}

// Writes one catalog row at the place found: the slot count (when it grows)
// and the row, each journaled first. Callers build the row from the slot's
// old bytes, so its indicator fields stay as they were.
int put_catalog_row(trn_database *db, trn_page_buffer *buf, const slot_place &p,
                    const unsigned char *row, int len) {
  if (trn_page_load(db->stream, p.page, buf)) return -1;
  if (p.appended) {
    unsigned char count[2];
    // The count follows from the slot's position: a syscols row appended at slot 83 gives (83 - 6)
    // / 77 + 1 = 2 rows.
    trn_put_short(count, (p.slot - 6) / len + 1);
    if (trn_journal_change(db, 'M', p.page + 4, 2, nullptr, count)) return -1;
    std::memcpy(buf->data + 4, count, 2);
  }
  if (trn_journal_change(db, 'I', p.page + p.slot, len, nullptr, row)) return -1;
  std::memcpy(buf->data + p.slot, row, size_t(len));
  buf->dirty = 1;
  return 0;
}

// Finds where a catalog row goes, starting at page `start` of the chain.
int place_row(trn_database *db, trn_page_buffer *buf, int32_t start, int len, slot_place *out) {
  // Works in two passes: the first looks for a deleted slot, the second reads only the page
  // headers to find the end of the chain. The buffer may be left on another page than the one
  // chosen, so callers load that page before they read the slot.
  int32_t last = start;
  int last_count = 0;
  bool found = false;
  if (scan_chain(db, buf, start, len, [&](int32_t page, int slot, const unsigned char *r) {
        // A first byte of 1 marks a deleted row, 0 a live one. A deleted slot is already counted,
        // so reusing it must not raise the slot count.
        if (r[0] == 1) {
          out->page = page;
          out->slot = slot;
          out->appended = false;
          found = true;
          return true;
        }
        return false;
      }))
    return -1;
  if (found) return 0;
  // Last page of the chain and its slot count.
  for (int32_t page = start, guard = 0; page != 0; ++guard) {
    if (guard > (1 << 21)) return trn_fail(TRN_E_BADDB);
    if (trn_page_load(db->stream, page, buf)) return -1;
    last = page;
    last_count = trn_get_short(buf->data + 4);
    page = trn_get_long(buf->data);
  }
  // On a full syscols page the next slot is 6 + 13 * 77 = 1007; the row would end at 1084, so a
  // new page is linked instead.
  int slot = 6 + last_count * len;
  if (row_fits(last, slot, len)) {
    out->page = last;
    out->slot = slot;
    out->appended = true;
    return 0;
  }
  return new_page_after(db, buf, last, out);
}

// Names are compared without regard to case, since descriptors keep them in lower case.
bool duplicate_columns(const trn_item_list *cols) {
  for (int i = 0; i < cols->count; ++i)
    for (int j = i + 1; j < cols->count; ++j)
      if (trn_stricmp(cols->items[i].name, cols->items[j].name) == 0) return true;
  return false;
}

int write_systabs_row(trn_database *db, const char *name, int ncols, int type) {
  trn_table *systabs = trn_table_get(db, "systabs");
  if (!systabs) return -1;
  trn_page_buffer *buf = trn_table_page_buffer(systabs);
  if (!buf) return -1;
  slot_place place;
  bool exists = false, have_free = false;
  // The scan goes on after the first deleted slot is noted, because a live row of the same name
  // may still follow further down the chain.
  if (scan_chain(db, buf, TRN_SYSTABS_PAGE, TRN_SYSTABS_ROW,
                 [&](int32_t page, int slot, const unsigned char *r) {
                   if (r[0] == 0 && name_is(r + 1, name)) {
                     exists = true;
                     return true;
                   }
                   if (r[0] == 1 && !have_free) {
                     have_free = true;
                     place.page = page;
                     place.slot = slot;
                   }
                   return false;
                 }))
    return -1;
  if (exists) return trn_fail(TRN_E_TABLEEXISTS);
  if (!have_free && place_row(db, buf, TRN_SYSTABS_PAGE, TRN_SYSTABS_ROW, &place)) return -1;
  // The scan has left the buffer on whatever page it read last, so the page of the chosen slot is
  // brought back before its old bytes are copied.
  if (trn_page_load(db->stream, place.page, buf)) return -1;
  unsigned char row[TRN_SYSTABS_ROW];
  std::memcpy(row, buf->data + place.slot, sizeof row);
  const unsigned char *n = trn_enc_smallint(ncols);
  if (!n) return -1;
  row[0] = 0;
  std::memcpy(row + 39, n, 2);
  put_name(row + 1, name);
  trn_put_short(row + 35, type);
  // A new table owns no data page: 0 is the empty chain.
  trn_put_long(row + 43, 0);
  return put_catalog_row(db, buf, place, row, TRN_SYSTABS_ROW);
}

// Writes one row per column, in order. Each search starts at the page of the row written before
// and takes the first deleted slot or the end, so the rows follow one another in the chain.
// trn_columns_load numbers columns by that order, so a change here must keep it.
int write_syscols_rows(trn_database *db, const char *name, const trn_item_list *cols) {
  trn_table *syscols = trn_table_get(db, "syscols");
  if (!syscols) return -1;
  trn_page_buffer *buf = trn_table_page_buffer(syscols);
  if (!buf) return -1;
  for (int i = 0; i < cols->count; ++i) {
    const trn_column_item &c = cols->items[i];
    // Rounds the hint down to the start of its page. A row written at page 1024, slot 83 leaves
    // the hint 1108, and (1108 - 1) / 1024 * 1024 gives 1024 again.
    int32_t start = syscols->insert_hint ? (syscols->insert_hint - 1) / TRN_PAGE * TRN_PAGE
                                         : TRN_SYSCOLS_PAGE;
    if (start < TRN_SYSCOLS_PAGE) start = TRN_SYSCOLS_PAGE;
    slot_place place;
    if (place_row(db, buf, start, TRN_SYSCOLS_ROW, &place)) return -1;
    if (trn_page_load(db->stream, place.page, buf)) return -1;
    unsigned char row[TRN_SYSCOLS_ROW];
    std::memcpy(row, buf->data + place.slot, sizeof row);
    row[0] = 0;
    put_name(row + 1, name);
    put_name(row + 35, c.name);
    // The 0x400 bit shares the field with the type; trn_columns_load takes the two apart again.
    trn_put_short(row + 69, c.type + (c.not_null ? 0x400 : 0));
    // The width is stored, not the declared length; loading refuses a column whose stored length
    // is not its own width.
    trn_put_short(row + 73, trn_type_width(c.type, c.length));
    if (put_catalog_row(db, buf, place, row, TRN_SYSCOLS_ROW)) return -1;
    syscols->insert_hint = place.page + place.slot + 1;
  }
  return 0;
}

// ---- keys

struct key_row_values {
  // The item lists below point straight into these buffers, so each insert picks up whatever they
  // hold at that moment.
  char tname[33], rtname[33], cname[33];
  char resolved[2], hasref[2], keytype[2];
  int32_t keyno, position;
};

// Keeps the pointer to `value` without copying what it points to, so the buffer has to outlive the
// item. An indicator of -1 stands for null.
trn_column_item item(const char *name, int type, int length, void *value, bool null = false) {
  trn_column_item it{};
  trn_name_copy_lower(it.name, name);
  it.type = type;
  it.length = length;
  it.value = value;
  it.indicator = null ? -1 : 0;
  return it;
}

// Positions restart at 1 for each list. The table name and key number must already be set in `v`,
// since they tie these rows to their row in syskeys.
int insert_key_columns(trn_cursor *c, key_row_values &v, const trn_name_list &names) {
  v.position = 0;
  for (const trn_name *n = names.first; n; n = n->next) {
    ++v.position;
    trn_strncpy(v.cname, n->name, sizeof v.cname);
    trn_strlower(v.cname);
    trn_column_item items[] = {item("tname", TRN_CHAR, 32, v.tname),
                               item("keyno", TRN_INTEGER, 4, &v.keyno),
                               item("position", TRN_INTEGER, 4, &v.position),
                               item("cname", TRN_CHAR, 32, v.cname)};
    trn_item_list list{4, items};
    if (trn_row_insert_raw(c, &list)) return -1;
  }
  return 0;
}

int write_keys(trn_database *db, const char *name, const trn_constraint_list *keys) {
  // Each cursor is opened only if the one before it was, so the last one being there proves all
  // three; those that did open are closed at the end in either case.
  trn_cursor *k = trn_cursor_open(db, "syskeys", nullptr);
  trn_cursor *kc = k ? trn_cursor_open(db, "syskeycols", nullptr) : nullptr;
  trn_cursor *rc = kc ? trn_cursor_open(db, "sysrkeycols", nullptr) : nullptr;
  int result = rc ? 0 : -1;
  key_row_values v{};
  trn_strncpy(v.tname, name, sizeof v.tname);
  trn_strlower(v.tname);
  std::strcpy(v.resolved, "n");
  v.keyno = 0;
  for (const trn_constraint *c = keys ? keys->first : nullptr; c && !result; c = c->next) {
    // Numbers run from 1 through all constraints of the table, whatever their kind.
    ++v.keyno;
    // Kind 2 is a foreign key, 4 is stored as "P" and 5 as "U"; a different kind ends the loop
    // with an internal error.
    if (c->kind != 2 && c->kind != 4 && c->kind != 5) {
      trn_set_internal(c->kind);
      result = -1;
      break;
    }
    if (insert_key_columns(kc, v, c->columns)) result = -1;
    bool foreign = c->kind == 2;
    if (!result && foreign && c->has_ref_list && insert_key_columns(rc, v, c->ref_columns)) result = -1;
    if (result) break;
    std::strcpy(v.keytype, foreign ? "F" : c->kind == 4 ? "P" : "U");
    std::strcpy(v.hasref, foreign && c->has_ref_list ? "y" : "n");
    trn_strncpy(v.rtname, foreign ? c->ref_table : "", sizeof v.rtname);
    trn_strlower(v.rtname);
    trn_column_item items[] = {item("tname", TRN_CHAR, 32, v.tname),
                               item("keyno", TRN_INTEGER, 4, &v.keyno),
                               item("resolved", TRN_CHAR, 1, v.resolved),
                               item("hasreflist", TRN_CHAR, 1, v.hasref),
                               item("rtname", TRN_CHAR, 32, v.rtname, !foreign),
                               item("keytype", TRN_CHAR, 1, v.keytype)};
    trn_item_list list{6, items};
    if (trn_row_insert_raw(k, &list)) result = -1;
  }
  // Keeps the error of a failed insert from being replaced while the cursors are closed.
  int err = trn_error();
  if (rc) trn_cursor_close(rc);
  if (kc) trn_cursor_close(kc);
  if (k) trn_cursor_close(k);
  trn_set_error(err);
  return result;
}

// DROP TABLE steps on the key catalog: delete this table's rows.
int delete_key_rows(trn_database *db, const char *name) {
  for (const char *cat : {"syskeys", "syskeycols", "sysrkeycols"}) {
    trn_cursor *c = trn_cursor_open(db, cat, nullptr);
    if (!c) return -1;
    char tname[33] = {};
    trn_column_item it = item("tname", TRN_CHAR, 32, tname);
    trn_item_list out{1, &it};
    int rc = 0;
    while ((rc = trn_cursor_fetch(c, &out)) == 0) {
      char n[33];
      // A name of 32 characters fills the column, so the copy gets its own terminator before it is
      // compared.
      std::memcpy(n, tname, 32);
      n[32] = '\0';
      if (trn_stricmp(n, name) == 0 && trn_row_delete_raw(c) != 0) break;
    }
    int err = trn_error();
    trn_cursor_close(c);
    // Running out of rows is the normal end of the loop; with another code the drop fails.
    if (err != TRN_E_NOMORE) return trn_fail(err);
    trn_set_error(0);
  }
  return 0;
}

// Marks the live syscols rows of the table deleted.
int delete_column_rows(trn_database *db, const char *name) {
  trn_table *syscols = trn_table_get(db, "syscols");
  if (!syscols) return -1;
  trn_page_buffer *buf = trn_table_page_buffer(syscols);
  if (!buf) return -1;
  int32_t lowest = 0;
  int rc = 0;
  if (scan_chain(db, buf, TRN_SYSCOLS_PAGE, TRN_SYSCOLS_ROW,
                 [&](int32_t page, int slot, unsigned char *r) {
                   if (r[0] != 0 || !name_is(r + 1, name)) return false;
                   unsigned char flag = 1;
                   // Only the flag byte is journaled and changed; the rest of the row stays in the
                   // slot until a new row takes it.
                   if (trn_journal_change(db, 'M', page + slot, 1, nullptr, &flag)) {
                     rc = -1;
                     return true;
                   }
                   r[0] = 1;
                   buf->dirty = 1;
                   if (!lowest) lowest = page + slot;
                   return false;
                 }))
    return -1;
  if (rc) return -1;
  // Moves the hint back to the freed slots; otherwise the next CREATE TABLE would start its search
  // behind them and not reuse them.
  if (lowest && (!syscols->insert_hint || lowest < syscols->insert_hint))
    syscols->insert_hint = lowest;
  return 0;
}

// Marks the systabs row deleted, then the key and column rows, and last hands the data pages to
// the free list. `check_use` is false for temporary tables, whose drop belongs to the closing of
// their cursor.
int drop_table(trn_database *db, const char *name, bool check_use) {
  if (!db || !db->stream) return trn_fail(TRN_E_NOSTREAM);
  if (trn_is_catalog_name(name)) return -1;
  if (check_use && trn_table_in_use(name)) return -1;
  trn_table *systabs = trn_table_get(db, "systabs");
  if (!systabs) return -1;
  trn_page_buffer *buf = trn_table_page_buffer(systabs);
  if (!buf) return -1;
  bool found = false;
  int ttype = 0, rc = 0;
  int32_t first = 0;
  if (scan_chain(db, buf, TRN_SYSTABS_PAGE, TRN_SYSTABS_ROW,
                 [&](int32_t page, int slot, unsigned char *r) {
                   if (r[0] != 0 || !name_is(r + 1, name)) return false;
                   found = true;
                   ttype = trn_get_short(r + 35);
                   first = trn_get_long(r + 43);
                   unsigned char flag = 1;
                   if (trn_journal_change(db, 'M', page + slot, 1, nullptr, &flag)) rc = -1;
                   else {
                     r[0] = 1;
                     buf->dirty = 1;
                   }
                   return true;
                 }))
    return -1;
  if (rc) return -1;
  if (!found) {
    trn_set_error_subject(name);
    return trn_fail(TRN_E_NOTABLE);
  }
  // The cached descriptor knows pages the catalog row may not show yet.
  if (trn_table *t = trn_table_find(db, name)) {
    first = t->first_page;
    trn_table_forget(db, name);
  }
  // trn_table_create stores type 1 and trn_table_temp type 2, so the key catalog is searched for
  // created tables and skipped for temporary ones.
  if ((ttype & 1) && delete_key_rows(db, name)) return -1;
  if (delete_column_rows(db, name)) return -1;
  if (first != 0) {
    // A row length of 0 checks the links alone. A damaged chain must not be joined to the free
    // list, where later allocations would follow it.
    if (trn_chain_check(db->stream, first, 0)) return -1;
    // Free list is walked in the file: find the link that holds 0.
    int32_t link = TRN_FREE_HEAD;
    // `link` is the file offset of a 4-byte link: first the head in the header, then the start of
    // each free page. If the head at 12 holds 5120 and page 5120 holds 0, the walk ends with
    // `link` at 5120.
    for (long guard = 0;; ++guard) {
      unsigned char b[4];
      if (guard > (1L << 21) || trn_file_read(db->stream, link, b, 4)) return trn_fail(TRN_E_BADDB);
      int32_t next = trn_get_long(b);
      if (next == 0) break;
      link = next;
    }
    if (trn_journal_free(db, link, first)) return -1;
    unsigned char b[4];
    trn_put_long(b, first);
    // One write frees the whole table: its pages are already linked to each other, so storing the
    // first page in the last free link appends them all.
    if (trn_file_write(db->stream, link, b, 4)) return -1;
  }
  return 0;
}

}  // namespace

void trn_name_copy_lower(char *dst, const char *src) {
  trn_strncpy(dst, src ? src : "", TRN_NAME_LEN + 1);
  trn_strlower(dst);
}

// Looks only among the loaded descriptors and sets no error when there is none; trn_table_get is
// the call that reads the catalog.
trn_table *trn_table_find(trn_database *db, const char *name) {
  for (trn_table *t = trn_storage().tables; t; t = t->next)
    if (t->db == db && trn_stricmp(t->name, name) == 0) return t;
  return nullptr;
}

void trn_table_link(trn_table *t) {
  trn_storage_state &s = trn_storage();
  t->prev = nullptr;
  t->next = s.tables;
  if (s.tables) s.tables->prev = t;
  s.tables = t;
}

// A descriptor gets its page buffer on first use and owns it until free_table. Without a
// descriptor the one shared bootstrap buffer is handed out, emptied, so a page read through it
// earlier must not be relied on after this call.
trn_page_buffer *trn_table_page_buffer(trn_table *t) {
  if (!t) {
    trn_page_buffer *b = trn_storage().bootstrap;
    if (!b) {
      trn_set_error(TRN_E_NOMEM);
      return nullptr;
    }
    // Never dirty; forgetting its page keeps it from serving stale bytes.
    b->stream = nullptr;
    b->offset = -TRN_PAGE;
    return b;
  }
  if (!t->page) t->page = trn_page_buffer_new(t->db ? t->db->stream : nullptr);
  return t->page;
}

trn_table *trn_table_get(trn_database *db, const char *name) {
  if (!db || !db->stream) {
    trn_set_error(TRN_E_NOSTREAM);
    return nullptr;
  }
  // Reading needs the shared lock; taken afresh, it drops stale descriptors.
  if (trn_db_lock(db, RT_LOCK_SHARED)) return nullptr;
  if (trn_table *t = trn_table_find(db, name)) return t;
  // Both catalog descriptors are made first, so that other tables are looked up through their
  // buffers. The catalog tables skip this step, which ends the recursion; they are read through
  // the bootstrap buffer.
  if (!is_boot_table(name) && (!trn_table_get(db, "systabs") || !trn_table_get(db, "syscols")))
    return nullptr;
  trn_table *t = nullptr;
  int rc = load_descriptor(db, name, &t);
  trn_table_page_buffer(nullptr);
  if (rc) return nullptr;
  trn_table_link(t);
  return t;
}

int trn_columns_load(trn_database *db, const char *name, trn_table *t, int ncols) {
  trn_page_buffer *buf = catalog_buffer(db, "syscols");
  if (!buf) return -1;
  int n = 0;
  bool bad = false;
  if (scan_chain(db, buf, TRN_SYSCOLS_PAGE, TRN_SYSCOLS_ROW,
                 [&](int32_t, int, const unsigned char *r) {
                   if (r[0] != 0 || !name_is(r + 1, name)) return false;
                   // More live rows than systabs promised, like fewer at the end, mean a damaged
                   // catalog. Stopping here also keeps the write inside the column array.
                   if (n >= ncols) {
                     bad = true;
                     return true;
                   }
                   trn_column_item &c = t->cols[n++];
                   decode_name(c.name, r + 35);
                   int ctype = trn_get_short(r + 69);
                   c.type = ctype & ~0x400;
                   c.not_null = int16_t((ctype & 0x400) ? 1 : 0);
                   c.length = trn_get_short(r + 73);
                   int w = trn_type_width(c.type, c.length);
                   if (w <= 0 || w != c.length || c.length > TRN_PAGE) bad = true;
                   return bad;
                 }))
    return -1;
  if (bad || n != ncols) return trn_fail(TRN_E_BADDB);
  return 0;
}

// Adds 2 bytes to each column's width, so widths 4 and 32 give 6 + 34 = 40. The result is 0 for a
// bad type or width and for an empty list.
int trn_column_width(const trn_item_list *cols) {
  int total = 0;
  for (int i = 0; i < cols->count; ++i) {
    const trn_column_item &c = cols->items[i];
    if (c.type < TRN_SMALLINT || c.type > TRN_CHAR) return 0;
    int w = trn_type_width(c.type, c.length);
    if (w <= 0 || w > TRN_PAGE) return 0;
    total += w + 2;
    // Stops early so that a long list cannot overflow the sum; the total is by then far above what
    // trn_table_define accepts.
    if (total > 4 * TRN_PAGE) return total;
  }
  return total;
}

int trn_table_define(trn_database *db, const char *name, const trn_item_list *cols, int type) {
  if (!db || !db->stream) return trn_fail(TRN_E_NOSTREAM);
  if (duplicate_columns(cols)) return trn_fail(TRN_E_DUPCOLUMN);
  int payload = trn_column_width(cols);
  if (payload == 0) return trn_fail(TRN_E_COLTYPE);
  // The largest payload accepted is 1017 bytes, since a row has to fit in one page.
  if (payload + 7 > TRN_PAGE) return trn_fail(TRN_E_ROWLEN);
  if (cols->count > 32767) return trn_fail(TRN_E_RANGE);
  if (write_systabs_row(db, name, cols->count, type)) return -1;
  if (write_syscols_rows(db, name, cols)) return -1;
  // The new row may sit where a cached systabs scan put it; find it again.
  trn_table *t = nullptr;
  // Reads the new rows back through the same catalog buffers they were written to, so they are
  // found even before they reach the file, and the descriptor passes the same checks as one loaded
  // later.
  if (load_descriptor(db, name, &t)) return -1;
  trn_table_link(t);
  return 0;
}

int trn_table_create(trn_database *db, const char *name, const trn_item_list *cols,
                     const trn_constraint_list *keys) {
  // The table is defined before its key rows are written, with type 1, which makes a later drop
  // look for them.
  if (trn_table_define(db, name, cols, 1)) return -1;
  if (keys && keys->count > 0) return write_keys(db, name, keys);
  return 0;
}

trn_cursor *trn_table_temp(trn_database *, const trn_item_list *cols) {
  trn_storage_state &s = trn_storage();
  if (!s.scratch) {
    trn_set_error(TRN_E_SCRATCH);
    return nullptr;
  }
  char name[40];
  // The counter moves on with each name: at 7 it gives "@7" and is left at 8, so a name does not
  // come back while the storage state lives.
  std::snprintf(name, sizeof name, "@%ld", s.temp_counter++);
  if (trn_table_define(s.scratch, name, cols, 2)) return nullptr;
  return trn_cursor_open(s.scratch, name, cols);
}

int trn_table_drop(trn_database *db, const char *name) { return drop_table(db, name, true); }

// Temporary tables go when their cursor closes; no cursor test applies.
int trn_table_remove_temp(trn_database *db, const char *name) { return drop_table(db, name, false); }

int trn_table_in_use(const char *name) {
  for (trn_cursor *c = trn_storage().cursors; c; c = c->next)
    if (c->table && trn_stricmp(c->table->name, name) == 0) return trn_fail(TRN_E_INUSE);
  return 0;
}

void trn_table_forget(trn_database *db, const char *name) {
  trn_table *t = trn_table_find(db, name);
  if (!t) return;
  unlink_table(t);
  // Changed pages of the scratch database may be lost with the descriptor; for other databases the
  // buffer is flushed first.
  free_table(t, db != trn_storage().scratch);
}

void trn_db_release_tables(trn_database *db) {
  trn_storage_state &s = trn_storage();
  // Cursors go first because they point at the descriptors freed below. The successor is read
  // before the close, which ends the life of `c`.
  for (trn_cursor *c = s.cursors, *next; c; c = next) {
    next = c->next;
    if (c->table && c->table->db == db) trn_cursor_close(c);
  }
  // Closing a temporary table's cursor may have dropped further descriptors.
  for (trn_table *t = s.tables, *next; t; t = next) {
    next = t->next;
    if (t->db != db) continue;
    unlink_table(t);
    free_table(t, true);
  }
}

void trn_db_forget_idle_tables(trn_database *db) {
  trn_storage_state &s = trn_storage();
  for (trn_table *t = s.tables, *next; t; t = next) {
    next = t->next;
    if (t->db != db) continue;
    bool used = false;
    // A descriptor that a cursor still points at has to stay, or the cursor would be left with a
    // dangling table pointer.
    for (trn_cursor *c = s.cursors; c && !used; c = c->next) used = c->table == t;
    if (used) continue;
    unlink_table(t);
    free_table(t, true);
  }
}
