// Cursors and row operations: scans in page order or in key order, and
// inserts, updates and deletes journaled before their pages change.
#include <cstring>

#include "dbms/sqlengine/encodings.h"
#include "dbms/sqlengine/external_sort.h"
#include "dbms/sqlengine/storage.h"

namespace {

constexpr int kListEnd = TRN_PAGE;  // a sorted list page holds entries up to here

void link_cursor(trn_cursor *c) {
  trn_storage_state &s = trn_storage();
  c->prev = nullptr;
  c->next = s.cursors;
  if (s.cursors) s.cursors->prev = c;
  s.cursors = c;
}

void unlink_cursor(trn_cursor *c) {
  trn_storage_state &s = trn_storage();
  if (c->prev) c->prev->next = c->next;
  else if (s.cursors == c) s.cursors = c->next;
  if (c->next) c->next->prev = c->prev;
  c->next = c->prev = nullptr;
}

FILE *scratch_stream() {
  trn_database *s = trn_storage().scratch;
  return s ? s->stream : nullptr;
}

// Page that holds an insert hint (a hint may sit at the very end of its page).
int32_t hint_page(int32_t hint) {
  // Taking 6 off first keeps a hint at the page end on its own page. With P for TRN_PAGE, a hint
  // of 3P gives page 2P, while 3P + 6, the first slot of the next page, gives 3P.
  int32_t page = (hint - 6) / TRN_PAGE * TRN_PAGE;
  return page < TRN_PAGE ? TRN_SYSTABS_PAGE : page;
}

// A row placed behind others must leave the last byte of an ordinary page unused. Slot 6 is
// accepted there at any length, so a fresh page takes at least one row.
bool row_fits(int32_t page, int slot, int len) {
  if (page == TRN_SYSTABS_PAGE) return slot + len < 960;
  return slot == 6 || slot + len <= TRN_PAGE - 1;
}

int write_checks(trn_cursor *c) {
  if (!c || !c->stream || !c->table) return trn_fail(TRN_E_NOSTREAM);
  trn_table *t = c->table;
  if (t->ttype & 4) return trn_fail(TRN_E_READONLY);
  // A descriptor keeps its name: it is looked up once.
  if (t->catalog == 0) {
    // catalog is 0 while unknown, 1 for an ordinary table and 2 for a catalog name. The error code
    // is put back, so the lookup itself leaves no error behind.
    int err = trn_error();
    t->catalog = int8_t(trn_is_catalog_name(t->name) ? 2 : 1);
    trn_set_error(err);
  }
  if (t->catalog == 2) return trn_fail(TRN_E_CATALOGNAME);
  return 0;
}


// The table's page buffer (made on first use).
inline trn_page_buffer *table_buffer(trn_table *t) { return t->page ? t->page : trn_table_page_buffer(t); }

// Makes the page current in the table's buffer and takes the cursor's slot count from it. The
// buffer belongs to the table and may meanwhile hold another page, even one of a scratch list, so
// stream and offset are both compared. A count that does not fit the page is refused, as slot
// offsets computed from it would run past the data.
int load_page(trn_cursor *c, int32_t page, FILE *stream, int entry_len) {
  trn_page_buffer *buf = table_buffer(c->table);
  if (!buf) return -1;
  if ((buf->stream != stream || buf->offset != page) && trn_page_load(stream, page, buf)) return -1;
  int count = trn_get_short(buf->data + 4);
  if (count < 0 || 6L + long(count) * entry_len > trn_page_length(page))
    return trn_fail(TRN_E_BADDB);
  c->slot_count = count;
  return 0;
}

// The index of the item of `l` for each column of the cursor's table, by
// the rule of trn_find_value: the item at the column's own position when
// its name matches, else the first item of that name.
// None for a cursor without room for a map: the caller looks up each name.
const int16_t *build_map(trn_cursor *c, trn_column_map &m, const trn_item_list *l) {
  if (!m.index) return nullptr;
  const trn_table *t = c->table;
  for (int i = 0; i < t->ncols; ++i) m.index[i] = int16_t(trn_find_index(t->cols[i].name, l, i));
  m.list = l;
  m.items = l->items;
  m.count = l->count;
  return m.index;
}

// Reuses the map while the list, its item array and its count are the same. Names are not compared
// again, so items must not be renamed or reordered in place between calls.
inline const int16_t *column_map(trn_cursor *c, trn_column_map &m, const trn_item_list *l) {
  if (m.index && m.list == l && m.items == l->items && m.count == l->count) return m.index;
  return build_map(c, m, l);
}

// Stores the columns of the current row into the output items of the same name.
int store_outputs(trn_cursor *c, trn_item_list *out) {
  const trn_table *t = c->table;
  const int16_t *map = column_map(c, c->out_map, out);
  const unsigned char *row = c->row->image;
  // Byte 0 is the deleted flag. Each column then takes w value bytes and a 2-byte indicator:
  // columns 4 and 8 bytes wide start at 1 and 7, and the next one at 17.
  int b = 1;
  for (int i = 0; i < t->ncols; ++i) {
    const trn_column_item &col = t->cols[i];
    int w = trn_type_width(col.type, col.length);
    int k = map ? map[i] : trn_find_index(col.name, out, i);
    if (k >= 0) {
      trn_column_item *it = &out->items[k];
      const unsigned char *v = row + b;
      // An item without a buffer still gets its indicator. A TRN_SMALLINT is widened to 4 bytes
      // and needs that much room.
      if (it->value) switch (col.type) {
          case TRN_SMALLINT: {
            int32_t x;
            trn_dec_short_int(&x, v);
            std::memcpy(it->value, &x, 4);
            break;
          }
          case TRN_INTEGER: {
            int32_t x;
            trn_dec_long(&x, v);
            std::memcpy(it->value, &x, 4);
            break;
          }
          case TRN_REAL: {
            float x;
            trn_dec_real(&x, v);
            std::memcpy(it->value, &x, 4);
            break;
          }
          case TRN_FLOAT: {
            double x;
            trn_dec_float(&x, v);
            std::memcpy(it->value, &x, 8);
            break;
          }
          case TRN_DATE: trn_dec_date(static_cast<trn_calendar *>(it->value), v); break;
          case TRN_CHAR:
            std::memcpy(it->value, v, size_t(it->length < w ? it->length : w));
            break;
        }
      trn_dec_short(&it->indicator, v + w);
    }
    b += w + 2;
  }
  return 0;
}

// Packs the row image of the values, each column's item found once per list.
unsigned char *pack(trn_cursor *c, const trn_item_list *values, const unsigned char *old, int *len) {
  if (!values) return trn_pack_row(values, c->table, old, len);
  return trn_pack_row_mapped(values, c->table, old, len, column_map(c, c->in_map, values));
}

// Walks the columns to track the byte offset b of each one in the row image. An item's position,
// not its place in the list, decides its rank among the keys, so positions must run from 0 without
// repeats.
int set_sort_keys(trn_cursor *c, const trn_item_list *sort) {
  trn_table *t = c->table;
  c->nsort = sort->count;
  c->keys = static_cast<trn_sort_key *>(trn_eng_alloc(sizeof(trn_sort_key) * size_t(sort->count)));
  if (!c->keys) return trn_fail(TRN_E_NOMEM);
  std::memset(c->keys, 0, sizeof(trn_sort_key) * size_t(sort->count));
  int b = 1;
  for (int i = 0; i < t->ncols; ++i) {
    const trn_column_item &col = t->cols[i];
    int w = trn_type_width(col.type, col.length);
    for (int k = 0; k < sort->count; ++k) {
      const trn_column_item &it = sort->items[k];
      if (trn_stricmp(it.name, col.name) != 0) continue;
      trn_key_cmp cmp = trn_key_comparator(col.type);
      if (it.position < 0 || it.position >= t->ncols || it.position >= sort->count || !cmp)
        return trn_fail(TRN_E_SORTITEM);
      c->keys[it.position] = trn_sort_key{cmp, b, w, it.direction};
    }
    b += w + 2;
  }
  return 0;
}

// Feeds every live row of the table to the sort.
int sort_rows(trn_cursor *c, int len) {
  trn_page_buffer *buf = trn_table_page_buffer(c->table);
  if (!buf) return -1;
  long guard = 0;
  for (int32_t page = c->table->first_page; page != 0;) {
    // The limit ends a page chain that loops back on itself.
    if (++guard > (1L << 21)) return trn_fail(TRN_E_BADDB);
    if (load_page(c, page, c->stream, len)) return -1;
    for (int i = 0; i < c->slot_count; ++i) {
      int slot = 6 + i * len;
      if (buf->data[slot] == 0 && trn_sort_add(buf->data + slot, len, page + slot, c)) return -1;
    }
    page = trn_get_long(buf->data);
  }
  return 0;
}

// Writes the sorted row offsets into a new list of scratch pages.
int build_sorted_list(trn_cursor *c) {
  // A list page holds the next page's offset at byte 0, its entry count at 4 and 4-byte row
  // offsets from 6 on. The pages are built in the table's own buffer, so the data page it held has
  // to be loaded again later.
  FILE *s = scratch_stream();
  trn_page_buffer *buf = trn_table_page_buffer(c->table);
  if (!s || !buf) return trn_fail(TRN_E_SCRATCH);
  if (c->sorted_first) trn_free_chain(s, c->sorted_first);
  c->sorted_first = 0;
  int32_t first = trn_page_alloc(s);
  if (!first || trn_page_fresh(s, first, buf)) return -1;
  int pos = 6;
  int32_t offset;
  while (trn_sort_next(0, &offset)) {
    if (pos + 4 > kListEnd - 1) {
      int32_t next = trn_page_alloc(s);
      if (!next) return -1;
      // The full page gets its link and count before trn_page_fresh hands the buffer to the next
      // page.
      trn_put_long(buf->data, next);
      trn_put_short(buf->data + 4, (pos - 6) / 4);
      buf->dirty = 1;
      if (trn_page_fresh(s, next, buf)) return -1;
      pos = 6;
    }
    trn_put_long(buf->data + pos, offset);
    pos += 4;
  }
  trn_put_short(buf->data + 4, (pos - 6) / 4);
  buf->dirty = 1;
  c->sorted_first = first;
  c->page = first;
  c->slot_count = (pos - 6) / 4;
  // The list's first page is current again: reread it when fetching.
  return trn_page_flush(buf);
}

// Puts the cursor before its first row. With row->length 0 there is no current row, so update and
// delete fail until a fetch. A sorted cursor sorts the table anew here, and rows inserted later
// stay unseen until the next rewind. An empty table is no error: the first fetch reports
// TRN_E_NOMORE.
int rewind_zero(trn_cursor *c) {
  c->consumed = 0;
  c->slot_count = 0;
  c->row->length = 0;
  int len = trn_row_length(c->table);
  if (!len) return -1;
  if (c->nsort == 0) {
    c->page = c->table->first_page;
    if (c->page == 0) return 0;
    return load_page(c, c->page, c->stream, len);
  }
  if (trn_sort_begin()) return -1;
  int rc = sort_rows(c, len);
  if (!rc) rc = trn_sort_run();
  if (!rc) rc = build_sorted_list(c);
  trn_sort_end();
  c->consumed = 0;
  return rc;
}

// Moves to the next page when the current one is used up; error 6 at the end.
int next_page_if_done(trn_cursor *c, FILE *stream, int entry_len) {
  trn_page_buffer *buf = table_buffer(c->table);
  // A loop, because the next page may hold no entries. On entry the buffer must hold the cursor's
  // current page, as the link is read from it.
  while (c->consumed >= c->slot_count) {
    int32_t next = trn_get_long(buf->data);
    if (next == 0) return trn_fail(TRN_E_NOMORE);
    if (next == c->page) return trn_fail(TRN_E_BADDB);
    c->page = next;
    c->consumed = 0;
    if (load_page(c, next, stream, entry_len)) return -1;
  }
  return 0;
}

// Puts a changed row image (or its flag byte) where the row lives: into the
// page buffer when it holds the row's page, else straight into the file.
int put_row_bytes(trn_cursor *c, int32_t offset, const unsigned char *bytes, int n) {
  trn_page_buffer *buf = trn_table_page_buffer(c->table);
  if (!buf) return -1;
  // A page-order cursor brings its own page back first. Under a sorted cursor the buffer may hold
  // a scratch page with the same offset in another file, so the stream is compared too.
  if (c->nsort == 0 && c->page != 0 && trn_page_load(c->stream, c->page, buf)) return -1;
  if (buf->stream == c->stream && buf->offset >= 0 && offset > buf->offset &&
      offset + n <= buf->offset + trn_page_length(buf->offset)) {
    std::memcpy(buf->data + (offset - buf->offset), bytes, size_t(n));
    buf->dirty = 1;
    return 0;
  }
  return trn_file_write(c->stream, offset, bytes, n);
}

// Records the first page in systabs and in the descriptor. seek_field is the file offset of the
// 4-byte field: with P for TRN_PAGE, 2P + 40 is byte 40 of page 2P. first_page is set last, so a
// failure leaves it unchanged.
int set_first_page(trn_cursor *c, int32_t page) {
  trn_table *t = c->table;
  trn_database *db = t->db;
  trn_table *systabs = trn_table_get(db, "systabs");
  trn_page_buffer *sbuf = systabs ? trn_table_page_buffer(systabs) : nullptr;
  if (!sbuf) return -1;
  int32_t holder = t->seek_field < TRN_PAGE ? TRN_SYSTABS_PAGE : t->seek_field / TRN_PAGE * TRN_PAGE;
  unsigned char b[4];
  trn_put_long(b, page);
  if (trn_journal_change(db, 'M', t->seek_field, 4, nullptr, b)) return -1;
  if (trn_page_load(db->stream, holder, sbuf)) return -1;
  std::memcpy(sbuf->data + (t->seek_field - holder), b, 4);
  sbuf->dirty = 1;
  t->first_page = page;
  return 0;
}

int append_row(trn_cursor *c, const unsigned char *row, int len) {
  trn_table *t = c->table;
  trn_database *db = t->db;
  trn_page_buffer *buf = trn_table_page_buffer(t);
  if (!buf) return -1;
  unsigned char count[2];
  // For the first row of a table, the page is filled and counted in the buffer before
  // set_first_page makes the catalog point to it.
  if (t->first_page == 0) {
    int32_t page = trn_page_alloc(c->stream);
    if (!page || trn_page_fresh(c->stream, page, buf)) return trn_error() ? -1 : trn_fail(TRN_E_FILE);
    if (trn_journal_alloc(db, page) || trn_journal_change(db, 'I', page + 6, len, nullptr, row))
      return -1;
    std::memcpy(buf->data + 6, row, size_t(len));
    t->insert_hint = page + 6 + len;
    trn_put_short(count, 1);
    if (trn_journal_change(db, 'M', page + 4, 2, nullptr, count)) return -1;
    std::memcpy(buf->data + 4, count, 2);
    buf->dirty = 1;
    return set_first_page(c, page);
  }
  // A hint of 0 means the end of the table is unknown, so the chain is followed to its last page.
  // With a count of 3 and rows of 50 bytes the hint becomes byte 156 of that page. Deleted rows
  // count too, since they keep their slots.
  if (t->insert_hint == 0) {
    int32_t last = t->first_page;
    for (long guard = 0;; ++guard) {
      if (guard > (1L << 21) || trn_page_load(c->stream, last, buf)) return trn_fail(TRN_E_BADDB);
      int32_t next = trn_get_long(buf->data);
      if (next == 0) break;
      last = next;
    }
    int count = trn_get_short(buf->data + 4);
    if (count < 0 || 6L + long(count) * len > TRN_PAGE) return trn_fail(TRN_E_BADDB);
    t->insert_hint = last + 6 + count * len;
  }
  int32_t page = hint_page(t->insert_hint);
  if (trn_page_load(c->stream, page, buf)) return -1;
  int slot = t->insert_hint - page;
  // When the row does not fit, the allocation and the link are journaled first. The old page is
  // then loaded again to take the link, and marked dirty before the buffer passes to the fresh
  // page.
  if (!row_fits(page, slot, len)) {
    int32_t fresh = trn_page_alloc(c->stream);
    if (!fresh) return trn_error() ? -1 : trn_fail(TRN_E_FILE);
    unsigned char link[4];
    trn_put_long(link, fresh);
    if (trn_journal_alloc(db, fresh) || trn_journal_change(db, 'M', page, 4, nullptr, link)) return -1;
    if (trn_page_load(c->stream, page, buf)) return -1;
    std::memcpy(buf->data, link, 4);
    buf->dirty = 1;
    if (trn_page_fresh(c->stream, fresh, buf)) return -1;
    page = fresh;
    slot = 6;
    t->insert_hint = fresh + 6;
  }
  // insert_hint is the place in the file and slot the same place in the buffer. The count is
  // raised after the row is in, and scans see no slot beyond the count.
  if (trn_journal_change(db, 'I', t->insert_hint, len, nullptr, row)) return -1;
  std::memcpy(buf->data + slot, row, size_t(len));
  t->insert_hint += len;
  trn_put_short(count, trn_get_short(buf->data + 4) + 1);
  if (trn_journal_change(db, 'M', page + 4, 2, nullptr, count)) return -1;
  std::memcpy(buf->data + 4, count, 2);
  buf->dirty = 1;
  return 0;
}

}  // namespace

trn_cursor *trn_cursor_open(trn_database *db, const char *table, const trn_item_list *sort) {
  if (sort) {
    // A list in which no item has a direction asks for no order, so the cursor scans in page order
    // without a sort.
    bool any = false;
    for (int i = 0; i < sort->count; ++i) any = any || sort->items[i].direction != 0;
    if (!any) sort = nullptr;
  }
  trn_table *t = trn_table_get(db, table);
  if (!t) return nullptr;
  if (!trn_table_page_buffer(t)) return nullptr;
  int len = trn_row_length(t);
  if (!len) return nullptr;
  // One block: the cursor, its current row and its two column maps. A row
  // may have an odd length: the maps start on the next 16-bit boundary.
  size_t maps = sizeof(int16_t) * size_t(t->ncols > 0 ? t->ncols : 1);
  size_t image = (size_t(len) + alignof(int16_t) - 1) / alignof(int16_t) * alignof(int16_t);
  size_t size = sizeof(trn_cursor) + sizeof(trn_current_row) + image + 2 * maps;
  auto *c = static_cast<trn_cursor *>(trn_eng_alloc(size));
  if (!c) {
    trn_set_error(TRN_E_NOMEM);
    return nullptr;
  }
  // The image and the maps stay unset. row->length 0 says there is no row yet, and a map with a
  // null list matches no list passed in, so it is built on first use.
  std::memset(c, 0, sizeof *c + sizeof(trn_current_row));
  auto *row = reinterpret_cast<trn_current_row *>(c + 1);
  row->image = reinterpret_cast<unsigned char *>(row + 1);
  c->row = row;
  c->out_map.index = reinterpret_cast<int16_t *>(row->image + image);
  c->in_map.index = c->out_map.index + (maps / sizeof(int16_t));
  c->table = t;
  c->stream = db->stream;
  link_cursor(c);
  // The cursor is already linked, so a failure here can go through trn_cursor_close. The error is
  // saved because closing may set another.
  if ((sort && set_sort_keys(c, sort)) || trn_cursor_rewind(c, 0, 0)) {
    int err = trn_error();
    trn_cursor_close(c);
    trn_set_error(err);
    return nullptr;
  }
  return c;
}

int trn_cursor_close(trn_cursor *c) {
  if (!c) return trn_fail(TRN_E_NOSTREAM);
  unlink_cursor(c);
  trn_table *t = c->table;
  if (t && t->page) {
    // Flushing comes first: the negative offset marks the buffer as holding no page, so the next
    // use of the table reads from the file again.
    trn_page_flush(t->page);
    t->page->offset = -TRN_PAGE;
  }
  if (c->sorted_first && scratch_stream()) trn_free_chain(scratch_stream(), c->sorted_first);
  // A table with this bit goes away with its cursor. The name is copied because it lies in the
  // descriptor being removed; t must not be used after that.
  if (t && (t->ttype & 2)) {
    int err = trn_error();
    char name[TRN_NAME_LEN + 1];
    std::memcpy(name, t->name, sizeof name);
    trn_table_remove_temp(t->db, name);
    trn_set_error(err);
  }
  trn_pos_free_all(c);
  trn_eng_free(c->keys);
  trn_eng_free(c);
  return 0;
}

int trn_cursor_rewind(trn_cursor *c, int count, int flag) {
  if (!c || !c->table) return trn_fail(TRN_E_NOSTREAM);
  if (count < 0 || flag != 0) return trn_fail(TRN_E_UNSUPPORTED);
  if (rewind_zero(c)) return count == 0 ? -1 : 0;
  // After a rewind with count 3 the third row is current and the next fetch gives the fourth.
  for (int i = 0; i < count; ++i)
    if (trn_cursor_fetch(c, nullptr)) return -1;
  return 0;
}

int trn_cursor_fetch(trn_cursor *c, trn_item_list *out) {
  if (!c || !c->table) return trn_fail(TRN_E_NOSTREAM);
  int len = c->table->row_len > 0 ? c->table->row_len : trn_row_length(c->table);
  if (!len) return -1;
  if (c->page == 0) return trn_fail(TRN_E_NOMORE);
  bool sorted = c->nsort > 0;
  FILE *stream = sorted ? scratch_stream() : c->stream;
  int entry = sorted ? 4 : len;
  // Done at each fetch, since other work on the table may have replaced the page. It also rereads
  // the count, so a page-order scan meets rows added to its current page.
  if (load_page(c, c->page, stream, entry)) return -1;
  trn_page_buffer *buf = c->table->page;
  int32_t offset = 0;
  if (sorted) {
    if (next_page_if_done(c, stream, entry)) return -1;
    offset = trn_get_long(buf->data + 6 + 4 * c->consumed);
    ++c->consumed;
    // The table's buffer holds a list page now, so the row is read straight from the data file.
    if (offset < TRN_PAGE || trn_file_read(c->stream, offset, c->row->image, len))
      return trn_fail(TRN_E_BADDB);
  } else {
    for (;;) {
      if (c->consumed >= c->slot_count && next_page_if_done(c, stream, entry)) return -1;
      int slot = 6 + len * c->consumed;
      ++c->consumed;
      if (buf->data[slot] == 0) {
        offset = c->page + slot;
        std::memcpy(c->row->image, buf->data + slot, size_t(len));
        break;
      }
    }
  }
  // Set last, so a fetch that ends in TRN_E_NOMORE leaves the row fetched before as the current
  // one.
  c->row->offset = offset;
  c->row->length = len;
  if (out && store_outputs(c, out)) return -1;
  return 0;
}

int trn_row_insert(trn_cursor *c, const trn_item_list *values) {
  if (write_checks(c)) return -1;
  return trn_row_insert_raw(c, values);
}

// Leaves out the read-only and catalog name checks, which are then up to the caller. A null old
// image tells the packing that there is no earlier row.
int trn_row_insert_raw(trn_cursor *c, const trn_item_list *values) {
  if (!c || !c->stream || !c->table) return trn_fail(TRN_E_NOSTREAM);
  int len = 0;
  unsigned char *packed = pack(c, values, nullptr, &len);
  if (!packed) return -1;
  unsigned char row[TRN_PAGE];
  std::memcpy(row, packed, size_t(len));
  return append_row(c, row, len);
}

int trn_row_update(trn_cursor *c, const trn_item_list *values) {
  if (write_checks(c)) return -1;
  if (!c->row || c->row->length == 0) return trn_fail(TRN_E_NOROW);
  int len = 0;
  unsigned char *packed = pack(c, values, c->row->image, &len);
  if (!packed) return -1;
  unsigned char row[TRN_PAGE];
  std::memcpy(row, packed, size_t(len));
  // The journal takes the old and the new image before the page is touched, so a failure here
  // leaves the row as it was.
  if (trn_journal_change(c->table->db, 'U', c->row->offset, len, c->row->image, row)) return -1;
  return put_row_bytes(c, c->row->offset, row, len);
}

int trn_row_delete(trn_cursor *c) {
  if (write_checks(c)) return -1;
  return trn_row_delete_raw(c);
}

int trn_row_delete_raw(trn_cursor *c) {
  if (!c || !c->stream || !c->table) return trn_fail(TRN_E_NOSTREAM);
  if (!c->row || c->row->length == 0) return trn_fail(TRN_E_NOROW);
  if (trn_journal_change(c->table->db, 'D', c->row->offset, c->row->length, c->row->image, nullptr))
    return -1;
  // Only the flag byte changes. The row keeps its slot and the page its count, so the offsets of
  // other rows and the insert hint stay valid, and page-order scans pass over the row.
  unsigned char flag = 1;
  return put_row_bytes(c, c->row->offset, &flag, 1);
}
