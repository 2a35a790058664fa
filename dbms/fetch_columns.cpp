// Describing the result columns of a cursor: the columns themselves, where
// each goes, how many rows are wanted and the fetch buffers.
#include <climits>
#include <cstring>
#include <new>

#include "dbms/binding.h"
#include "dbms/dbm_state.h"
#include "dbms/fetch.h"
#include "dbms/result_output.h"
#include "executive/field_arrays.h"
#include "executive/field_ref.h"
#include "executive/field_types.h"
#include "foundation/memory.h"
#include "script/calc.h"

using namespace fw::dbms;

namespace {

// Prepares a cursor's columns for fetching. dbm_describe_results keeps the column list or rebuilds
// it from the engine, works out how many rows the next page can take, then binds the columns and
// allocates their buffers for rows_per_fetch rows. The order matters: for plain column targets,
// rows_wanted resolves the targets and their widths, and bind_column sizes the buffers from those
// widths. Requests to the engine travel through the io_ fields of dbm_engine, which carry
// arguments in and results out. A failure while describing or binding frees the whole list.
void free_buffers(dbm_column *col) {
  sm_ffree(col->data);
  sm_ffree(col->indicators);
  sm_ffree(col->prev_value);
  sm_ffree(col->lengths);
  col->data = nullptr;
  col->indicators = nullptr;
  col->prev_value = nullptr;
  col->lengths = nullptr;
}

// Binary and blob targets point at a variable found by name and own no item reference, so only the
// other kinds go through edit_ref_free. The target ends as DBM_TARGET_NONE, so a second call frees
// nothing.
void release_target(dbm_column *col) {
  if (col->target.kind != DBM_TARGET_NONE && col->target.kind != DBM_TARGET_BINARY &&
      col->target.kind != DBM_TARGET_BLOB)
    edit_ref_free(&col->target, 0);
  edit_ref_init(&col->target);
  col->target.kind = DBM_TARGET_NONE;
}

void change_case(char *name, int mode) {
  for (char *p = name; *p; ++p) {
    // The cast keeps characters above 127 from reaching tolower as negative values, which is
    // undefined behaviour.
    unsigned char c = static_cast<unsigned char>(*p);
    if (mode == DBM_CASE_LOWER) *p = static_cast<char>(std::tolower(c));
    else if (mode == DBM_CASE_UPPER) *p = static_cast<char>(std::toupper(c));
  }
}

// Steps 2-4 of describing: the column list, from the DESCRIBE list or op 31.
int describe_columns(dbm_engine *e, dbm_cursor *c) {
  // If the count request leaves this value alone, the loop below runs until a column comes back
  // without a length or a request fails.
  e->io_index = INT_MAX;
  bool described = dbm_describe_count() == 0;
  int rc = described ? 0 : dbm_call_support(DBM_OP_DESC_COUNT);
  if (rc) return rc;
  int count = e->io_index;
  char *work = work_buffer();
  // tail is the link to fill next, so columns keep their select order, and after an error the
  // partial list still hangs on c->columns, where the caller frees it.
  dbm_column **tail = &c->columns;
  int case_mode = c->conn ? c->conn->case_mode : e->case_mode;
  for (int i = 1; i <= count; ++i) {
    e->io_index = i;
    e->io_len = 31;
    e->io_text = work;
    e->io_arg = nullptr;
    e->io_index2 = 0;
    rc = described ? dbm_describe_entry() : -1;
    // A missing DESCRIBE list and an entry that answers -1 both fall back to the support call. The
    // request fields are filled again because the first attempt may have changed them.
    if (rc == -1) {
      e->io_index = i;
      e->io_len = 31;
      e->io_text = work;
      e->io_arg = nullptr;
      e->io_index2 = 0;
      rc = dbm_call_support(DBM_OP_DESC_COLUMN);
    }
    if (rc) break;
    int length = e->io_len;
    // A column without a length ends the list with rc still 0, so this is no error.
    if (length <= 0) break;
    if (length > kWorkHalf - 1) length = kWorkHalf - 1;
    dbm_column *col = column_new(e->io_text ? e->io_text : "", length);
    if (!col) {
      rc = SM_MALLOC;
      break;
    }
    // The reply comes back in the request fields: io_index now holds the data length, not the
    // column number.
    col->length = e->io_index;
    col->disp_width = e->io_index2;
    col->desc_type = e->io_handled;
    change_case(col->name, case_mode);
    *tail = col;
    tail = &col->next;
  }
  e->io_text = nullptr;
  e->io_arg = nullptr;
  return rc;
}

// Resolves a column name as a field reference; one_occurrence tells whether
// the reference names a single occurrence.
bool resolve_field(const char *name, edit_item_ref *out, bool *one_occurrence) {
  calc_ref parsed;
  std::memset(&parsed, 0, sizeof parsed);
  const char *p = name;
  const char *where = nullptr;
  if (calc_parse_ref(&parsed, &p, 0, 0, 0, &where) != 0) return false;
  while (*p == ' ') ++p;
  // Text left over after the reference means the name is not a plain field reference.
  if (*p) return false;
  *one_occurrence = (parsed.sub_flags & CALC_SUB_GIVEN) != 0;
  return edit_ref_from_parse(&parsed, out, 0, REF_WRITE) != nullptr;
}

}  // namespace

namespace fw::dbms {

dbm_column *column_new(const char *name, int length) {
  // The name shares the column's block, so freeing the column frees its name too.
  auto *col = static_cast<dbm_column *>(mem_zalloc(sizeof(dbm_column) + size_t(length)));
  if (!col) return nullptr;
  std::memcpy(col->name, name, size_t(length));
  col->name[length] = '\0';
  edit_ref_init(&col->target);
  col->target.kind = DBM_TARGET_NONE;
  return col;
}

// Looks for a binary variable, then a blob, then a field, and the first match wins. Returns how
// many occurrences the target can take and sets target_width; a name that matches nothing gives 0
// and leaves the column without a target.
long resolve_column_target(dbm_engine *e, dbm_cursor *c, dbm_column *col, int n) {
  release_target(col);
  col->target_width = 0;
  const char *name = (c->flags & DBM_CUR_OUTPUT_CALL) ? col->name : dbm_alias_of(c, n, col->name);
  if (dbm_bin_var *bin = dbm_bin_find(name)) {
    col->target.kind = DBM_TARGET_BINARY;
    col->target.object = bin;
    col->target_width = dm_bin_length(name);
    return dm_bin_max_occur(name);
  }
  if (dbm_blob_var *blob = dbm_blob_find(name)) {
    col->target.kind = DBM_TARGET_BLOB;
    col->target.object = blob;
    col->target_width = e->bin_size;
    return dbm_blob_occurrences(blob);
  }
  bool one = false;
  edit_item_ref ref;
  edit_ref_init(&ref);
  if (!resolve_field(name, &ref, &one)) {
    edit_ref_init(&col->target);
    col->target.kind = DBM_TARGET_NONE;
    return 0;
  }
  col->target = ref;
  long capacity = one ? 1 : edit_max_occurrences(&col->target);
  if (capacity < 1) capacity = 1;
  col->target_width = col->target.length;
  // A wrapped field takes one value across all its occurrences: length 40 with 5 occurrences gives
  // a width of 200 and a capacity of 1. The product is formed in long long and cut to INT_MAX.
  if (edit_ref_ftype(&col->target, nullptr, nullptr) & EDIT_FT_WRAPPED) {
    long long width = (long long)col->target.length * capacity;
    col->target_width = width > INT_MAX ? INT_MAX : int(width);
    capacity = 1;
  }
  return capacity;
}

}  // namespace fw::dbms

namespace {

// The smallest capacity of the column targets (0 when none has a target).
long target_capacity(dbm_engine *e, dbm_cursor *c) {
  long smallest = 0;
  int n = 0;
  for (dbm_column *col = c->columns; col; col = col->next) {
    long capacity = resolve_column_target(e, c, col, ++n);
    bool has_target = col->target.kind != DBM_TARGET_NONE;
    // Columns without a target do not limit the page: with capacities 10, none and 5 the result is
    // 5.
    if (has_target && (smallest == 0 || capacity < smallest)) smallest = capacity;
  }
  if (smallest == INT_MAX) smallest = state().max_fetches;
  return smallest;
}

bool catquery_field(const dbm_cursor *c) { return c->target_text != nullptr; }

// Rows wanted by the next page; also sets start_occ.
long rows_wanted(dbm_engine *e, dbm_cursor *c) {
  // A negative first_occ means starting at the occurrence sm_occur_no reports; anything below 1
  // becomes 1.
  int first = c->first_occ < 0 ? sm_occur_no() : c->first_occ;
  if (first < 1) first = 1;
  c->start_occ = first;
  const bool tee = (c->flags2 & DBM_OUT_TEE) != 0;
  // Output to a file alone has no occurrences to run out of, so the page is unlimited.
  if (c->out_file && !tee) {
    dbm_text_widths(c);
    return INT_MAX;
  }
  if (catquery_field(c) && !c->out_file) {
    edit_ref_free(&c->target, 0);
    edit_ref_init(&c->target);
    const char *p = c->target_text;
    if (dbm_parse_field_descriptor(&p, &c->target) != 0) {
      c->target.kind = DBM_TARGET_NONE;
      return 0;
    }
    // With 10 occurrences and first 3 there is room for 10 - 3 + 1 = 8 rows, or 7 when a heading
    // line takes one of them.
    long room = long(edit_max_occurrences(&c->target)) - first + 1;
    if (room <= 0) return 0;
    if (c->flags2 & DBM_OUT_HEADING) --room;
    dbm_text_widths(c);
    return room < c->max_rows ? room : c->max_rows;
  }
  long capacity = target_capacity(e, c);
  if (capacity < first) return 0;
  if (c->mode_flags & DBM_MODE_BROWSE) return 1;
  long room = capacity - first + 1;
  return room < c->max_rows ? room : c->max_rows;
}

// Binds one column's fetch buffers (column number a); false when a size
// would overflow or memory runs out, which counts as out of memory.
int bind_column(dbm_engine *e, dbm_cursor *c, dbm_column *col, int a, int rows) {
  col->fetch_type = col->desc_type;
  bool binary = col->target.kind == DBM_TARGET_BINARY;
  if (!binary && col->target.kind != DBM_TARGET_NONE && col->target.kind != DBM_TARGET_BLOB)
    binary = (edit_ref_ftype(&col->target, nullptr, nullptr) & EDIT_FT_MASK) == DBM_T_HEX;
  if (binary) {
    // Binary and hex targets are fetched as raw bytes, keeping the nullable bit so that indicators
    // are still allocated below.
    col->fetch_type = DBM_T_BINARY | (col->desc_type & DBM_T_NULLABLE);
    col->lengths = static_cast<uint16_t *>(mem_zalloc(sizeof(uint16_t) * size_t(rows)));
    if (!col->lengths) return SM_MALLOC;
  } else if (col->target.kind == DBM_TARGET_BLOB) {
    col->fetch_type = DBM_T_BLOB;
  }
  // A width of 0 leaves the column without a data buffer. Otherwise character data takes the
  // smaller of target and display width plus a terminator: 20 against 30 gives 21.
  if (col->target_width == 0) col->elem_size = 0;
  else if ((col->desc_type & DBM_T_MASK) == DBM_T_CHAR)
    col->elem_size = (col->target_width < col->disp_width ? col->target_width : col->disp_width) + 1;
  else if (col->desc_type & DBM_T_LIMIT_LEN)
    col->elem_size = (col->target_width < col->length ? col->target_width : col->length) + 1;
  else col->elem_size = col->length;
  // The engine is asked before any data is allocated, so a size it changes here is the one checked
  // and allocated below.
  e->io_index = a;
  e->io_arg = col;
  int rc = dbm_call_support(DBM_OP_BIND_COLUMN);
  e->io_arg = nullptr;
  if (rc) return rc;
  if (binary) {
    int each = (col->elem_size ? col->elem_size : col->length) - e->bin_offset;
    for (int r = 0; r < rows; ++r) col->lengths[r] = static_cast<uint16_t>(each < 0 ? 0 : each);
  }
  // Dividing INT_MAX tests the product rows * elem_size without overflowing it.
  if (col->elem_size < 0 || (col->elem_size > 0 && rows > INT_MAX / col->elem_size)) return SM_MALLOC;
  if (col->elem_size > 0) {
    col->data = mem_zalloc(size_t(rows) * size_t(col->elem_size));
    if (!col->data) return SM_MALLOC;
    if (col->fetch_type & DBM_T_NULLABLE) {
      col->indicators = static_cast<int16_t *>(mem_zalloc(sizeof(int16_t) * size_t(rows)));
      if (!col->indicators) return SM_MALLOC;
    }
  }
  sm_ffree(col->prev_value);
  col->prev_value = nullptr;
  if (dbm_column_unique(c, a, col->name)) col->col_flags |= DBM_COL_NO_REPEATS;
  e->io_index = a;
  e->io_arg = col;
  rc = dbm_call_support(DBM_OP_COLUMN_BOUND);
  e->io_arg = nullptr;
  if (rc) return rc;
  col->value_len = col->elem_size;
  return 0;
}

}  // namespace

extern "C" {

void dbm_columns_free(dbm_column *list) {
  while (list) {
    dbm_column *next = list->next;
    free_buffers(list);
    release_target(list);
    sm_ffree(list->format);
    sm_ffree(list);
    list = next;
  }
}

int dbm_describe_results(dbm_cursor *c, int keep) {
  dbm_engine *e = state().current;
  if (!e || !c) return DM_NO_CURSOR;
  // Keeping the list saves describing again, but buffers, sizes and flags are reset because the
  // new page may use another rows_per_fetch.
  if (c->columns && keep) {
    for (dbm_column *col = c->columns; col; col = col->next) {
      free_buffers(col);
      col->elem_size = 0;
      col->col_flags = 0;
    }
  } else {
    dbm_columns_free(c->columns);
    c->columns = nullptr;
    int rc = describe_columns(e, c);
    if (rc) {
      dbm_columns_free(c->columns);
      c->columns = nullptr;
      return rc;
    }
  }
  State &s = state();
  long wanted = rows_wanted(e, c);
  int per_fetch = 1;
  // Without multi-row fetch, or in one-row mode, the batch is one row. Otherwise it is the
  // smallest of the rows wanted and the two limits: 500 wanted with limits 1000 and 100 gives 100.
  if ((e->caps & DBM_CAP_MULTI_ROW_FETCH) && !(c->mode_flags & DBM_MODE_ONE_ROW)) {
    long n = wanted;
    if (n > s.max_fetches) n = s.max_fetches;
    if (n > s.max_rows_per_fetch) n = s.max_rows_per_fetch;
    per_fetch = int(n);
  }
  c->rows_per_fetch = per_fetch;
  c->page_rows = wanted > INT_MAX ? INT_MAX : int(wanted);
  // With no room nothing is bound, and page_rows 0 makes dbm_fetch_into_fields return at once.
  if (wanted == 0) return 0;
  int a = 0;
  for (dbm_column *col = c->columns; col; col = col->next) {
    int rc = bind_column(e, c, col, ++a, per_fetch);
    if (rc) {
      dbm_columns_free(c->columns);
      c->columns = nullptr;
      return rc == SM_MALLOC ? SM_MALLOC : rc;
    }
  }
  return 0;
}

}  // extern "C"
