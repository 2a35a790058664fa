// The row store: a cursor's fetched rows appended to a temporary file so
// that earlier pages can be read back. A row record is, for each output
// column, its data length (4 bytes), its indicator (2) and its data, then
// the length of the whole record (4), so the reader can step backwards.
// Native byte order: the file is private to its cursor and this process.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dbms/dbm_state.h"
#include "dbms/fetch.h"
#include "dbms/result_output.h"
#include "dbms/row_store.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"

using namespace fw::dbms;

namespace {

FILE *file_of(dbm_cursor *c) { return static_cast<FILE *>(c->store_file); }

// A column's own buffers while a stored row stands in for them.
struct Kept {
  void *data;
  int16_t *indicators;
  uint16_t *lengths;
};
std::vector<Kept> g_kept;             // one per column of the row being placed
std::vector<uint16_t> g_row_lengths;  // the stored row's binary data lengths
dbm_cursor *g_kept_for = nullptr;

int column_count(const dbm_cursor *c) {
  int n = 0;
  for (const dbm_column *col = c->columns; col; col = col->next) ++n;
  return n;
}

// Data bytes of row `row` of a column: the binary data behind the engine's
// header where the column keeps lengths, else the whole slot.
int32_t data_length(const dbm_engine *e, const dbm_column *col, int row) {
  if (!col->data || col->elem_size <= 0) return 0;
  if (col->lengths) {
    int32_t n = e->bin_offset + col->lengths[row];
    return n < col->elem_size ? n : col->elem_size;
  }
  return col->elem_size;
}

bool write_all(FILE *f, const void *p, size_t n) { return n == 0 || std::fwrite(p, 1, n, f) == n; }
bool read_all(FILE *f, void *p, size_t n) { return n == 0 || std::fread(p, 1, n, f) == n; }

void reset_counters(dbm_cursor *c) {
  c->pos = c->end_pos = c->row_index = c->row_total = 0;
  c->flags &= ~(DBM_CUR_ALL_FETCHED | DBM_CUR_STORE_READ | DBM_CUR_STORE_APPEND | DBM_CUR_POSITIONED);
}

}  // namespace

namespace fw::dbms {

int dbm_store_append(dbm_cursor *c, int row) {
  dbm_engine *e = state().current;
  FILE *f = file_of(c);
  if (!e || !f) return 0;
  if (rt_fseek(f, c->end_pos, SEEK_SET) != 0) return DM_FETCH;
  int32_t record = 4;
  int32_t data_sum = 0;
  int n = 0;
  for (dbm_column *col = c->columns; col; col = col->next) {
    e->io_arg = col;
    e->io_index = ++n;
    dbm_call_support(DBM_OP_COLUMN_VALUE);
    e->io_arg = nullptr;
    int32_t length = data_length(e, col, row);
    int16_t indicator = col->indicators ? col->indicators[row] : 0;
    const char *data = length ? static_cast<const char *>(col->data) + size_t(row) * size_t(col->elem_size) : nullptr;
    if (!write_all(f, &length, 4) || !write_all(f, &indicator, 2) || !write_all(f, data, size_t(length)))
      return DM_FETCH;
    record += length + 6;
    data_sum += length;
  }
  if (!write_all(f, &record, 4)) return DM_FETCH;
  c->end_pos += record;
  c->pos = c->end_pos;
  c->row_index++;
  c->row_total = c->row_index;
  if (data_sum > c->max_row_data) c->max_row_data = data_sum;
  return 0;
}

int dbm_store_fit_read_buffer(dbm_cursor *c) {
  int columns = column_count(c);
  char *buffer = static_cast<char *>(sm_fmalloc(size_t(c->max_row_data) + 1));
  if (!buffer) return SM_MALLOC;
  sm_ffree(c->read_buf);
  c->read_buf = buffer;
  sm_ffree(c->ind_array);
  c->ind_array = static_cast<int16_t *>(mem_zalloc(sizeof(int16_t) * size_t(columns > 0 ? columns : 1)));
  return c->ind_array ? 0 : SM_MALLOC;
}

int dbm_store_read(dbm_cursor *c) {
  FILE *f = file_of(c);
  if (!f || c->row_index >= c->row_total) return DM_NO_MORE_ROWS;
  if (!c->read_buf || !c->ind_array) {
    int rc = dbm_store_fit_read_buffer(c);
    if (rc) return rc;
  }
  dbm_engine *e = state().current;
  if (rt_fseek(f, c->pos, SEEK_SET) != 0) return DM_FETCH;
  const int columns = column_count(c);
  g_kept.assign(size_t(columns), Kept{});
  g_row_lengths.assign(size_t(columns), 0);
  g_kept_for = c;
  int32_t used = 0;
  int k = 0;
  for (dbm_column *col = c->columns; col; col = col->next, ++k) {
    int32_t length = 0;
    int16_t indicator = 0;
    // A row read back is a row this cursor wrote: a length that does not
    // fit the largest row written means the file was damaged.
    if (!read_all(f, &length, 4) || length < 0 || length > c->max_row_data - used || !read_all(f, &indicator, 2) ||
        !read_all(f, c->read_buf + used, size_t(length))) {
      dbm_store_release_row(c);
      return DM_FETCH;
    }
    c->ind_array[k] = indicator;
    g_kept[size_t(k)] = Kept{col->data, col->indicators, col->lengths};
    col->data = c->read_buf + used;
    if (col->indicators) col->indicators = &c->ind_array[k];
    if (col->lengths) {
      int32_t bytes = length - (e ? e->bin_offset : 0);
      g_row_lengths[size_t(k)] = uint16_t(bytes < 0 ? 0 : bytes);
      col->lengths = &g_row_lengths[size_t(k)];
    }
    used += length;
    c->pos += length + 6;
  }
  int32_t record = 0;
  if (!read_all(f, &record, 4)) {
    dbm_store_release_row(c);
    return DM_FETCH;
  }
  c->pos += 4;
  c->row_index++;
  return 0;
}

void dbm_store_release_row(dbm_cursor *c) {
  if (g_kept_for != c) return;
  size_t k = 0;
  for (dbm_column *col = c->columns; col && k < g_kept.size(); col = col->next, ++k) {
    col->data = g_kept[k].data;
    col->indicators = g_kept[k].indicators;
    col->lengths = g_kept[k].lengths;
  }
  g_kept.clear();
  g_kept_for = nullptr;
}

void dbm_store_seek_end(dbm_cursor *c) {
  if (FILE *f = file_of(c)) rt_fseek(f, c->end_pos, SEEK_SET);
  c->pos = c->end_pos;
  c->row_index = c->row_total;
}

int dbm_store_position(dbm_cursor *c, int mode, int count) {
  FILE *f = file_of(c);
  if (!f) return 0;
  if (mode == STORE_TO_END) {
    rt_fseek(f, c->end_pos, SEEK_SET);
    c->pos = c->end_pos;
    c->row_index = c->row_total;
    c->flags &= ~DBM_CUR_STORE_READ;
    if (c->flags & DBM_CUR_ALL_FETCHED) c->flags |= DBM_CUR_END;
    else c->flags |= DBM_CUR_STORE_APPEND;
    if (count == 0) return 0;
    mode = STORE_BACK;
  }
  if (mode == STORE_BACK && count < c->row_index) {
    for (int i = 0; i < count; ++i) {
      int32_t record = 0;
      if (rt_fseek(f, c->pos - 4, SEEK_SET) != 0 || !read_all(f, &record, 4) || record < 4 || record > c->pos)
        return DM_FETCH;
      c->pos -= record;
      c->row_index--;
    }
    rt_fseek(f, c->pos, SEEK_SET);
  } else {
    rt_fseek(f, 0, SEEK_SET);
    c->pos = 0;
    c->row_index = 0;
  }
  c->flags &= ~(DBM_CUR_END | DBM_CUR_STORE_APPEND);
  c->flags |= DBM_CUR_STORE_READ;
  return 0;
}

void dbm_store_close(dbm_cursor *c) {
  if (!c) return;
  if (g_kept_for == c) dbm_store_release_row(c);
  if (FILE *f = file_of(c)) rt_fclose(f);
  c->store_file = nullptr;
  if (c->store_name) sm_file_remove(c->store_name);
  sm_ffree(c->store_name);
  c->store_name = nullptr;
  reset_counters(c);
  sm_ffree(c->read_buf);
  sm_ffree(c->ind_array);
  c->read_buf = nullptr;
  c->ind_array = nullptr;
  c->max_row_data = 0;
}

}  // namespace fw::dbms

extern "C" void dbm_store_empty(dbm_cursor *c) {
  if (!c) return;
  if (FILE *f = file_of(c)) {
    rt_fflush_keep_pos(f);
    rt_chsize(f, 0);
    rt_fseek(f, 0, SEEK_SET);
  }
  reset_counters(c);
  c->max_row_data = 0;
}
