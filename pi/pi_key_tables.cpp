// The driver's key tables: byte sequences its keys arrive as, put at the
// head of the core's key tables so that the key reader turns them into
// logical keys.
#include <algorithm>
#include <cstring>

#include "foundation/keys_video.h"
#include "foundation/memory.h"
#include "pi/pi.h"

namespace {

struct TableOp {
  int op;
  const char *name;  // null: the main table
};
constexpr TableOp kTables[] = {
    {PI_OP_KEY_TABLE, nullptr}, {PI_OP_KEY_TABLE2, "wordwrap"}, {PI_OP_KEY_TABLE3, "optionmenu"}};

// Rows in the order the key reader searches them: by their bytes as
// unsigned values, byte by byte.
bool row_before(const pi_key_row &a, const pi_key_row &b) {
  return std::memcmp(a.input, b.input, sizeof a.input) < 0;
}

key_xlate_table *make_table(const char *name, pi_key_row *rows, int n) {
  std::sort(rows, rows + n, row_before);
  auto *t = static_cast<key_xlate_table *>(mem_zalloc(sizeof(key_xlate_table)));
  auto *copy = static_cast<key_xlate_row *>(mem_zalloc(sizeof(key_xlate_row) * (n > 0 ? n : 1)));
  char *own_name = name ? sm_strdup(name) : nullptr;
  if (!t || !copy || (name && !own_name)) {
    sm_ffree(t);
    sm_ffree(copy);
    sm_ffree(own_name);
    return nullptr;
  }
  for (int i = 0; i < n; ++i) {
    std::memcpy(copy[i].input, rows[i].input, sizeof copy[i].input);
    copy[i].key = rows[i].key;
  }
  t->name = own_name;
  t->flags = KEY_TABLE_ACTIVE | KEY_TABLE_OWNS;
  t->n_rows = n;
  t->rows = copy;
  return t;
}

}  // namespace

extern "C" int pi_load_key_tables(void) {
  int made = 0;
  for (const TableOp &table : kTables) {
    pi_key_table_data data{nullptr};
    const int n = pi_driver_call(table.op, 0, &data);
    if (!data.rows || n < 0) continue;
    if (key_xlate_table *t = make_table(table.name, data.rows, n)) {
      key_table_push(t);
      ++made;
    }
  }
  return made;
}
