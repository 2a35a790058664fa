// Alias tables: names to values from a list the driver reads from its ini
// file, sorted by name for a binary search.
#include <algorithm>
#include <cstring>

#include "foundation/memory.h"
#include "pi/pi.h"
#include "pi/pi_state.h"
#include "pi/pi_tables.h"

namespace {

constexpr int kGrowRows = 20;

// Lets the driver release the name and value of each row; the row array itself stays allocated for
// pi_alias_free to release.
void give_back_rows(struct pi_alias_table *t) {
  for (int i = 0; i < t->count; ++i) pi_driver_call(PI_OP_ALIAS_FREE, 0, &t->rows[i]);
}

// Copies the row's two pointers, not the texts. On false the row was not taken in, so the caller
// still has to give it back to the driver.
bool append(struct pi_alias_table *t, int &allocated, const pi_alias_row &row) {
  if (t->count == allocated) {
    auto *rows = static_cast<pi_alias_row *>(sm_fmalloc(sizeof(pi_alias_row) * (allocated + kGrowRows)));
    if (!rows) return false;
    if (t->count) std::memcpy(rows, t->rows, sizeof(pi_alias_row) * t->count);
    sm_ffree(t->rows);
    t->rows = rows;
    allocated += kGrowRows;
  }
  t->rows[t->count++] = row;
  return true;
}

}  // namespace

extern "C" {

struct pi_alias_table *pi_alias_table(int list) {
  void *cursor = nullptr;
  // The driver fills in the cursor here through its address; the later next and close ops get the
  // cursor's value.
  if (pi_driver_call(PI_OP_ALIAS_OPEN, list, &cursor) != 0) return nullptr;
  auto *t = static_cast<struct pi_alias_table *>(mem_zalloc(sizeof(struct pi_alias_table)));
  if (!t) {
    pi_driver_call(PI_OP_ALIAS_CLOSE, list, cursor);
    return nullptr;
  }
  int allocated = 0;
  for (;;) {
    pi_alias_pair pair{nullptr, nullptr, cursor};
    if (pi_driver_call(PI_OP_ALIAS_NEXT, list, &pair) != 0) break;
    pi_alias_row row{pair.name, pair.value};
    if (!append(t, allocated, row)) {
      // This row never reached the table, so pi_alias_free would miss it.
      pi_driver_call(PI_OP_ALIAS_FREE, 0, &row);
      pi_alias_free(t);
      pi_driver_call(PI_OP_ALIAS_CLOSE, list, cursor);
      return nullptr;
    }
  }
  pi_driver_call(PI_OP_ALIAS_CLOSE, list, cursor);
  if (t->count == 0) {
    pi_alias_free(t);
    return nullptr;
  }
  // Drops the spare rows: 25 aliases were collected in room for 40 and end up in room for 25. If
  // the smaller buffer can't be had, the larger one stays in use.
  if (t->count < allocated) {
    if (auto *exact = static_cast<pi_alias_row *>(sm_fmalloc(sizeof(pi_alias_row) * t->count))) {
      std::memcpy(exact, t->rows, sizeof(pi_alias_row) * t->count);
      sm_ffree(t->rows);
      t->rows = exact;
    }
  }
  // A null name sorts as an empty one, exactly as pi_alias_lookup compares it; the binary search
  // depends on both using the same order. The sort is not stable, so among equal names it is not
  // fixed which value a lookup finds.
  std::sort(t->rows, t->rows + t->count, [](const pi_alias_row &a, const pi_alias_row &b) {
    return std::strcmp(a.name ? a.name : "", b.name ? b.name : "") < 0;
  });
  return t;
}

// Falls back to the name itself when there is no table or no matching row, so the caller can use
// the result without asking whether an alias existed. The value belongs to the table and ends with
// it.
const char *pi_alias_lookup(const char *name, const struct pi_alias_table *t) {
  if (!t || !name) return name;
  int lo = 0, hi = t->count - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int c = std::strcmp(name, t->rows[mid].name ? t->rows[mid].name : "");
    if (c == 0) return t->rows[mid].value;
    if (c < 0) hi = mid - 1;
    else lo = mid + 1;
  }
  return name;
}

void pi_alias_free(struct pi_alias_table *t) {
  if (!t) return;
  give_back_rows(t);
  sm_ffree(t->rows);
  sm_ffree(t);
}

struct pi_alias_table *pi_get_alias_table(void) {
  // The state holds the address of a table pointer, so a table put there later is seen without
  // registering again.
  struct pi_alias_table **slot = fw::pi::state().alias_slot;
  return slot ? *slot : nullptr;
}

}
