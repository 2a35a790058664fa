// The built-in engine's driver on a cursor: prepare, host values, execute,
// the result columns and their buffers, fetch, close and free.
#include <cstdio>
#include <cstring>

#include "dbms/bind_var.h"
#include "dbms/dbm_state.h"
#include "dbms/fetch.h"
#include "dbms/trn_driver.h"
#include "foundation/memory.h"

using namespace fw::dbms;

namespace fw::dbms::trn {

namespace {

// It has static storage because op_bind stores its address in items that op_execute hands to the
// engine later.
int16_t g_null_indicator = -1;  // the indicator of every null host value

dbm_engine *engine() { return driver().engine; }

// Also accepts a partly built record. Both references to it, the cursor's priv and the driver's
// cursor, are cleared so that later ops find null.
void free_record(dbm_cursor *c, CursorRecord *r) {
  if (r->stmt) trn_stmt_free(r->stmt);
  host_list_free(r->in);
  host_list_free(r->out);
  sm_ffree(r);
  if (c) c->priv = nullptr;
  driver().cursor = nullptr;
}

// Columns count from 1, so column 1 is items[0]. The answer is null until op_describe_count has
// built the list.
trn_host_item *output_item(int n) {
  CursorRecord *r = driver().cursor;
  if (!r || !r->out || n < 1 || n > r->out->count) return nullptr;
  return &r->out->items[n - 1];
}

// This is a range test on the type codes, so it depends on their order.
bool numeric_or_date(int type) { return type >= TRN_SMALLINT && type <= TRN_DATE; }

// Bytes the engine writes for one value of a numeric or date item: it
// writes 32 bits for a smallint, an integer and a real whatever the length
// the column was described with.
int value_bytes(int type, int length) {
  // A smallint described with length 2 still needs 4 bytes.
  switch (type) {
    case TRN_SMALLINT: case TRN_INTEGER: case TRN_REAL: return 4;
    case TRN_FLOAT: return 8;
    case TRN_DATE: return int(sizeof(trn_calendar));
    default: return length;
  }
}

}  // namespace

trn_host_list *host_list_new(int n) {
  // The count is kept in 16 bits, hence the upper limit. Zero is valid and gives a list whose
  // items pointer is null.
  if (n < 0 || n > 32767) return nullptr;
  auto *list = static_cast<trn_host_list *>(mem_zalloc(sizeof(trn_host_list)));
  if (!list) return nullptr;
  if (n > 0) {
    list->items = static_cast<trn_host_item *>(mem_zalloc(sizeof(trn_host_item) * size_t(n)));
    if (!list->items) {
      sm_ffree(list);
      return nullptr;
    }
  }
  list->capacity = list->count = int16_t(n);
  return list;
}

void host_list_free(trn_host_list *list) {
  if (!list) return;
  sm_ffree(list->items);
  sm_ffree(list);
}

int op_prepare() {
  DriverState &d = driver();
  dbm_engine *e = engine();
  dbm_cursor *c = e->cur_cursor;
  if (!c || !d.conn) return -1;
  CursorRecord *r = d.cursor;
  // Preparing again on the same cursor reuses its record and replaces only the statement and the
  // host values.
  if (!r) {
    r = static_cast<CursorRecord *>(mem_zalloc(sizeof(CursorRecord)));
    if (!r) return SM_MALLOC;
    c->priv = r;
    d.cursor = r;
  }
  if (r->stmt) {
    trn_stmt_free(r->stmt);
    r->stmt = nullptr;
  }
  char name[40];
  // A cursor without a name takes its connection's, marked with "@": connection "main" gives
  // "@main".
  if (c->name[0]) std::snprintf(name, sizeof name, "%s", c->name);
  else std::snprintf(name, sizeof name, "@%.32s", c->conn && c->conn->name ? c->conn->name : "");
  d.code = trn_stmt_new(d.conn->db, &r->stmt, name);
  if (!d.code) d.code = trn_prepare(r->stmt, static_cast<const char *>(e->io_arg));
  bool no_memory = false;
  if (!d.code) {
    host_list_free(r->in);
    r->in = nullptr;
    if (c->bind_count > 0 && !(r->in = host_list_new(c->bind_count))) no_memory = true;
  }
  // A failed prepare drops the whole record, so later binds, executes and fetches answer -1 while
  // op_close and op_free answer 0. The engine code is kept for trn_check to report.
  if (d.code || no_memory) {
    const int code = d.code;
    free_record(c, r);
    d.code = code;
    return no_memory ? SM_MALLOC : trn_check();
  }
  return trn_check();
}

int op_bind() {
  dbm_engine *e = engine();
  CursorRecord *r = driver().cursor;
  auto *v = static_cast<dbm_bind_var *>(e->io_arg);
  int n = e->io_index;
  if (!r || !r->in || !v || n < 1 || n > r->in->count) return -1;
  trn_host_item &item = r->in->items[n - 1];
  // Resetting the item matters on a rebind: a null indicator left from an earlier value would
  // otherwise remain.
  item = trn_host_item{};
  std::snprintf(item.name, sizeof item.name, "%.32s", v->bind_name);
  if (v->bind_type & DBM_BIND_NULL) {
    item.type = TRN_INTEGER;
    item.indicator = &g_null_indicator;
  } else if ((v->bind_type & DBM_T_MASK) == DBM_T_DATE) {
    item.type = TRN_DATE;
    item.length = int16_t(sizeof(trn_calendar));
    // Only the pointer is stored, so the variable's buffer must stay valid until the statement has
    // executed.
    item.value = v->value;
  } else {
    item.type = TRN_CHAR;
    // The item's length has 16 bits: 40000 is cut to 32767.
    item.length = int16_t(v->value_len > 32767 ? 32767 : v->value_len);
    item.value = v->value;
  }
  return 0;
}

int op_execute() {
  DriverState &d = driver();
  dbm_engine *e = engine();
  CursorRecord *r = d.cursor;
  if (!r || !r->stmt) return -1;
  d.code = trn_execute(r->stmt, r->in);
  e->row_count = trn_rows_affected();
  return trn_check();
}

// Describes twice: an empty header learns the column count, then a list of that size receives the
// columns. Three columns give io_index 3; a statement without columns leaves it 0 with no output
// list. The DBM_CUR_SELECT flag set here is what verb_autocommit tests.
int op_describe_count() {
  DriverState &d = driver();
  dbm_engine *e = engine();
  dbm_cursor *c = e->cur_cursor;
  CursorRecord *r = d.cursor;
  e->io_index = 0;
  if (!c || !r || !r->stmt) return -1;
  host_list_free(r->out);
  r->out = nullptr;
  c->flags &= ~DBM_CUR_SELECT;
  trn_host_list header{};
  d.code = trn_describe(r->stmt, &header);
  if (d.code == 0 && header.count > 0) {
    c->flags |= DBM_CUR_SELECT;
    r->out = host_list_new(header.count);
    if (!r->out) return SM_MALLOC;
    d.code = trn_describe(r->stmt, r->out);
    if (d.code) {
      host_list_free(r->out);
      r->out = nullptr;
    } else {
      e->io_index = r->out->count;
    }
  }
  return trn_check();
}

int op_describe_column() {
  dbm_engine *e = engine();
  trn_host_item *item = output_item(e->io_index);
  if (!item) return -1;
  // The name points into the output list, so it is valid only until that list is freed.
  e->io_text = item->name;
  e->io_len = int(std::strlen(item->name));
  if (e->io_len == 0) e->io_len = 1;
  const int length = item->length;
  // io_index arrives as the column number and leaves as the length, so the item had to be looked
  // up before this.
  e->io_index = length;
  switch (item->type) {
    // The display width allows 2.5 digits per byte, rounded up, plus a sign: 2 bytes give 6, as in
    // "-32768", and 4 bytes give 11.
    case TRN_SMALLINT: e->io_handled = DBM_T_INT; e->io_index2 = (length * 25 + 9) / 10 + 1; break;
    case TRN_INTEGER: e->io_handled = DBM_T_LONG; e->io_index2 = (length * 25 + 9) / 10 + 1; break;
    case TRN_REAL: e->io_handled = DBM_T_FLOAT; e->io_index2 = 16; break;
    case TRN_FLOAT: e->io_handled = DBM_T_DOUBLE; e->io_index2 = 16; break;
    case TRN_DATE: e->io_handled = DBM_T_DATE; e->io_index2 = 19; break;
    default:
      e->io_handled = DBM_T_CHAR;
      e->io_index2 = length;
      // Text needs one more byte for its terminator: a column of 20 reports size 21 and width 20.
      e->io_index = length + 1;
  }
  e->io_handled |= DBM_T_NULLABLE;
  return 0;
}

int op_bind_column() {
  dbm_engine *e = engine();
  trn_host_item *item = output_item(e->io_index);
  auto *col = static_cast<dbm_column *>(e->io_arg);
  if (!item || !col) return -1;
  if (col->elem_size == 0) {
    item->length = 0;
  } else if (!numeric_or_date(item->type)) {
    // Takes the terminator off again, so an element size of 21 gives the engine 20 characters.
    item->length = int16_t(col->elem_size - 1 > 32767 ? 32767 : col->elem_size - 1);
  } else {
    // The buffer holds what the engine writes, not only the described length.
    item->length = int16_t(value_bytes(item->type, item->length));
    col->elem_size = item->length;
  }
  return 0;
}

int op_column_bound() {
  dbm_engine *e = engine();
  trn_host_item *item = output_item(e->io_index);
  auto *col = static_cast<dbm_column *>(e->io_arg);
  if (!item || !col) return -1;
  // trn_fetch writes through these pointers, so the column's buffers must stay in place while rows
  // are fetched.
  item->value = col->data;
  item->indicator = col->indicators;
  if (col->indicators) col->indicators[0] = 0;
  return 0;
}

int op_fetch() {
  DriverState &d = driver();
  dbm_engine *e = engine();
  CursorRecord *r = d.cursor;
  e->row_count = 0;
  if (!r || !r->stmt) return -1;
  d.code = trn_fetch(r->stmt, r->out);
  int rc = trn_check();
  // trn_check records the end of rows but answers 0 for it, so it is turned into its own result
  // here. Each successful call counts one row.
  if (d.code == TRN_E_NOMORE) return DM_NO_MORE_ROWS;
  if (d.code == 0) e->row_count = 1;
  return rc;
}

// Releases the lists but keeps the record and its statement. Binding then fails until the next
// prepare, while op_describe_count can build the output list anew.
int op_close() {
  CursorRecord *r = driver().cursor;
  if (!r) return 0;
  host_list_free(r->out);
  host_list_free(r->in);
  r->out = r->in = nullptr;
  return 0;
}

int op_free() {
  DriverState &d = driver();
  dbm_cursor *c = engine()->cur_cursor;
  CursorRecord *r = d.cursor;
  if (!r) return 0;
  // The statement is freed here, not in free_record, so that its engine code reaches trn_check.
  // The null that follows prevents a second free.
  if (r->stmt) d.code = trn_stmt_free(r->stmt);
  r->stmt = nullptr;
  free_record(c, r);
  return trn_check();
}

}  // namespace fw::dbms::trn
