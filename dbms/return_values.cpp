// Return values of a statement (procedure results) placed into the fields
// named like them.
#include <cstring>
#include <vector>

#include "dbms/dbm_state.h"
#include "dbms/fetch.h"
#include "foundation/memory.h"

using namespace fw::dbms;

namespace {

// One return value as op 48 described it; its data stay the engine's.
struct Value {
  dbm_column *col;
  int rows;
};

// The column of one return value from what op 48 left; null when memory
// runs out.
dbm_column *value_column(dbm_engine *e, const char *name, int length) {
  dbm_column *col = column_new(name, length);
  if (!col) return nullptr;
  col->length = col->value_len = e->io_index;
  col->disp_width = e->io_index2;
  col->desc_type = col->fetch_type = e->io_handled;
  col->elem_size = e->row_pos;
  col->data = e->io_arg;
  int rows = e->row_count > 0 ? e->row_count : 1;
  col->lengths = static_cast<uint16_t *>(mem_zalloc(sizeof(uint16_t) * size_t(rows)));
  if (!col->lengths) {
    sm_ffree(col);
    return nullptr;
  }
  for (int r = 0; r < rows; ++r) col->lengths[r] = static_cast<uint16_t>(e->io_index & 0xffff);
  // The engine's indicator, none for a value that is there, else null.
  if (e->io_flag || e->io_index == 0) {
    col->indicators = static_cast<int16_t *>(mem_zalloc(sizeof(int16_t) * size_t(rows)));
    if (!col->indicators) {
      sm_ffree(col->lengths);
      sm_ffree(col);
      return nullptr;
    }
    for (int r = 0; r < rows; ++r) col->indicators[r] = static_cast<int16_t>(e->io_flag ? e->io_flag : -1);
    if (!e->io_flag) col->desc_type = col->fetch_type |= DBM_T_NULLABLE;
  }
  return col;
}

void free_values(dbm_column *list) {
  for (dbm_column *col = list; col; col = col->next) col->data = nullptr;  // the engine's
  dbm_columns_free(list);
}

}  // namespace

extern "C" {

int dbm_place_return_values(void) {
  dbm_engine *e = state().current;
  dbm_cursor *c = e ? e->cur_cursor : nullptr;
  if (!c) return 0;
  e->io_index = 0;
  if (dbm_call_support(DBM_OP_COLUMN_COUNT) != 0) return 0;
  const int count = e->io_index;
  if (count <= 0) return 0;
  char *work = work_buffer();
  dbm_column *list = nullptr, **tail = &list;
  std::vector<int> rows;
  int rc = 0;
  for (int i = 1; i <= count; ++i) {
    e->io_index = i;
    e->io_len = 31;
    e->io_text = work;
    e->row_count = 1;
    e->io_flag = 0;
    // A failing engine call drops every value; no name ends the list.
    rc = dbm_call_support(DBM_OP_COLUMN_NAME);
    if (rc || e->io_len <= 0) break;
    int length = e->io_len < kWorkHalf ? e->io_len : kWorkHalf - 1;
    dbm_column *col = value_column(e, e->io_text ? e->io_text : "", length);
    if (!col) {
      rc = SM_MALLOC;
      break;
    }
    *tail = col;
    tail = &col->next;
    rows.push_back(e->row_count > 0 ? e->row_count : 1);
  }
  e->io_text = nullptr;
  e->io_arg = nullptr;
  if (rc) {
    free_values(list);
    return rc;
  }
  int n = 0;
  for (dbm_column *col = list; col; col = col->next) {
    resolve_column_target(e, c, col, n + 1);
    if (col->target.kind != DBM_TARGET_NONE) {
      if ((c->flags & DBM_CUR_OUTPUT_CALL) && col->target.kind != DBM_TARGET_BINARY &&
          col->target.kind != DBM_TARGET_BLOB)
        dbm_clear_item(&col->target);
      int placed = dbm_column_to_field(col, 1, rows[size_t(n)]);
      if (placed && !rc) rc = placed;
    }
    ++n;
  }
  free_values(list);
  return rc;
}

}  // extern "C"
