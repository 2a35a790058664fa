// Property registry: module slots, name lookup and the merged dispatch array.
#include "screen/properties/property_registry.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "foundation/memory.h"
#include "screen/screen_state.h"

using fw::screen::PropRegistry;

namespace {
// The screen objects' state (screen_state.h).
fw::screen::State &scr_st() { return fw::screen::state(); }
}  // namespace

extern "C" {
// Keeps the table that leads from a property and object kind to its handlers. Modules register
// name lists and descriptor tables, whose rows are merged into one array that is sorted when next
// needed. Dispatch finds the rows for a property and kind and calls their getters until one
// accepts the property. The hooks let other components answer for ActiveX properties and for value
// counts. The outcome of an access is kept as the last error in the shared screen state.
prop_ax_desc_fn prop_ax_desc_hook = nullptr;
prop_ax_name_fn prop_ax_name_hook = nullptr;
prop_ax_valid_fn prop_ax_valid_hook = nullptr;
prop_count_fn prop_db_count_hook = nullptr;
prop_count_fn prop_web_count_hook = nullptr;
}

namespace {

// The registry's one state object.

PropRegistry &reg() {
  return scr_st().registry;
}

// A row size of zero or less stands for the plain prop_table_entry layout.
size_t row_step(const prop_kind_desc *d) {
  return d->row_size > 0 ? static_cast<size_t>(d->row_size) : sizeof(prop_table_entry);
}

const void *row_at(const prop_kind_desc *d, size_t i) {
  return static_cast<const char *>(d->table) + i * row_step(d);
}

// The cast works only if each row layout starts with the property id, so a new row type must keep
// it first.
int row_id(const void *row) { return static_cast<const prop_table_entry *>(row)->id; }

// Descriptors end at a null table and rows at id 0; a table without its end row would be read past
// its end.
size_t count_rows(const prop_kind_desc *descs) {
  size_t n = 0;
  for (const prop_kind_desc *d = descs; d && d->table; ++d)
    for (size_t i = 0; row_id(row_at(d, i)) != 0; ++i) ++n;
  return n;
}

// Orders rows by (property, kind, order); a key order of -1 matches any order.
int compare_rows(const prop_dispatch_entry &a, const prop_dispatch_entry &b) {
  if (a.id != b.id) return a.id < b.id ? -1 : 1;
  if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
  // Only the search key carries -1. Stored rows have order 0 or 1, which keeps the sort order
  // consistent.
  if (a.order == -1 || b.order == -1 || a.order == b.order) return 0;
  return a.order < b.order ? -1 : 1;
}

void sort_rows() {
  PropRegistry &r = reg();
  if (r.sorted) return;
  // A stable sort keeps equal rows in registration order.
  std::stable_sort(r.rows, r.rows + r.count, [](const prop_dispatch_entry &a,
                                                const prop_dispatch_entry &b) {
    return compare_rows(a, b) < 0;
  });
  // The array is allocated with one slot beyond the count for this empty end entry.
  r.rows[r.count] = prop_dispatch_entry{};
  r.sorted = true;
}

}  // namespace

extern "C" {

int prop_merge_tables(int id_base, const prop_kind_desc *descs) {
  PropRegistry &r = reg();
  size_t added = count_rows(descs);
  size_t total = r.count + added;
  auto *rows = static_cast<prop_dispatch_entry *>(
      sm_fmalloc((total + 1) * sizeof(prop_dispatch_entry)));
  // Nothing has changed yet, so a failed allocation leaves the registry as it was.
  if (!rows) return -1;
  // Old rows go behind the room for the new ones.
  if (r.count) std::memcpy(rows + added, r.rows, r.count * sizeof(prop_dispatch_entry));
  sm_ffree(r.rows);
  r.rows = rows;
  size_t k = 0;
  for (const prop_kind_desc *d = descs; d && d->table; ++d)
    for (size_t i = 0; row_id(row_at(d, i)) != 0; ++i) {
      const void *row = row_at(d, i);
      // Rows of a module with a non-zero base get order 0 and core rows 1, so a module's handler
      // is tried before the core's for the same property and kind. New rows stand in front of old
      // ones: adding 3 to 10 puts them at 0 to 2, and among equal orders the later registration
      // comes first.
      rows[k++] = prop_dispatch_entry{row_id(row), d->kind, id_base == 0 ? 1 : 0, d, row};
    }
  r.count = total;
  r.rows[r.count] = prop_dispatch_entry{};
  r.sorted = false;
  return 0;
}

int prop_register_module(int id_base, const prop_name_entry *names, const prop_kind_desc *descs) {
  PropRegistry &r = reg();
  if (prop_merge_tables(id_base, descs) < 0) return -1;
  int slot = -1;
  // Base 0 is reserved for the core slot; other modules take the first free slot below it.
  if (id_base == 0) {
    if (!r.slots[PROP_CORE_SLOT].descs) slot = PROP_CORE_SLOT;
  } else {
    for (int s = 0; s < PROP_CORE_SLOT; ++s)
      if (!r.slots[s].descs) {
        slot = s;
        break;
      }
  }
  if (slot < 0) return -1;  // the rows stay merged
  int n = 0;
  while (names && names[n].name) ++n;
  // The slot keeps the pointers and copies nothing, so both tables must outlive the registration.
  r.slots[slot] = prop_module_slot{id_base, n, names, descs};
  return 0;
}

int prop_lookup_name(const char *name) {
  if (!name) return -1;
  PropRegistry &r = reg();
  for (const prop_module_slot &s : r.slots) {
    if (!s.descs || !s.names) continue;
    // A binary search, so a module's names must be sorted in strcmp order, or lookups miss entries
    // that exist. An empty list gives hi = -1 and the loop is skipped.
    int lo = 0, hi = s.name_count - 1;
    while (lo <= hi) {
      int mid = lo + (hi - lo) / 2;
      int c = std::strcmp(name, s.names[mid].name);
      if (c == 0) return s.names[mid].id;
      if (c < 0)
        hi = mid - 1;
      else
        lo = mid + 1;
    }
  }
  // Asked only after the tables fail. The prefix is matched without regard to case, unlike the
  // table names.
  if (strncasecmp(name, "ax_", 3) == 0 && prop_ax_name_hook) {
    int id = prop_ax_name_hook(name);
    // A hook result below PR_AX_FIRST counts as an unknown name.
    if (id >= PR_AX_FIRST) return id;
  }
  return -1;
}

int sm_prop_name_to_id(const char *name) { return prop_lookup_name(name); }

int sm_prop_error(void) { return reg().last_error; }

// Only negative codes are kept; zero or a positive value clears the error.
void prop_set_last_error(int code) { reg().last_error = code < 0 ? code : 0; }

// A result of 0 means there is no message to show. Codes without a case, such as -1 and -109, take
// the general error message.
int prop_error_msgno(int code) {
  switch (code) {
    case -2: return SM_MALLOC;
    case -3: return SM_PR_OBJID;
    case -4: return SM_PR_OBJECT;
    case -5: return SM_PR_ITEM;
    case -6: return SM_PR_PROP;
    case -7: return SM_PR_PROP_ITEM;
    case -8: return SM_PR_PROP_VAL;
    case -9: return SM_PR_CONVERT;
    case -10: return SM_PR_OBJ_TYPE;
    case -11: return SM_PR_RANGE;
    case -12: return 0;  // already shown to the user
    case -13: return SM_PR_NO_SET;
    case -100: return SM_PR_BYND_SCRN;
    case -101: return SM_PR_WW_SCROLL;
    case -102: return SM_PR_NO_SYNC;
    case -103: return SM_PR_TOO_BIG;
    case -104: return SM_PR_BAD_MASK;
    case -105: return SM_PR_NO_KEYSTRUCT;
    case -106: return 0;
    case -107: return SM_PR_NO_SORT_FUNC;
    case -108: return SM_PR_DATA_FORMAT;
    default: return SM_PR_ERROR;
  }
}

int prop_row_parameter(const prop_access *a) {
  // Larger row layouts pass this test too, so they must keep the parameter at the same place as
  // prop_row_param.
  if (!a->desc || !a->row || a->desc->row_size < PROP_ROW_PARAM) return 0;
  return static_cast<const prop_row_param *>(a->row)->param;
}

uint32_t prop_row_mask_of(const prop_access *a) {
  if (!a->desc || !a->row) return 0;
  if (a->desc->row_size == PROP_ROW_MASK) return static_cast<const prop_row_mask *>(a->row)->mask;
  if (a->desc->row_size == PROP_ROW_MASK_FN)
    return static_cast<const prop_row_mask_fn *>(a->row)->mask;
  // A row without a mask yields all ones, while an access not bound to a row yields 0.
  return 0xFFFFFFFFu;
}

int prop_row_get(prop_access *a) {
  if (!a->desc || a->desc->row_size != PROP_ROW_FN) return PR_E_PROP;
  prop_handler get = static_cast<const prop_row_fn *>(a->row)->get;
  // A missing getter answers PR_E_PROP, which makes the dispatcher go on to the next matching row.
  return get ? get(a) : PR_E_PROP;
}

int prop_row_set(prop_access *a) {
  if (!a->desc || a->desc->row_size != PROP_ROW_FN) return PR_E_NO_SET;
  prop_handler set = static_cast<const prop_row_fn *>(a->row)->set;
  // A row without a setter is read-only and answers PR_E_NO_SET.
  return set ? set(a) : PR_E_NO_SET;
}

int prop_result_int(prop_access *a, int value) {
  a->type = PROP_T_INT;
  a->ival = value;
  return 0;
}
int prop_result_bool(prop_access *a, int value) {
  a->type = PROP_T_BOOL;
  a->ival = value ? 1 : 0;
  return 0;
}
// Keeps the pointer and not a copy, so the text must outlive the handler; null becomes "".
int prop_result_str(prop_access *a, const char *value) {
  a->type = PROP_T_STR;
  a->sval = value ? value : "";
  return 0;
}
int prop_result_dbl(prop_access *a, double value) {
  a->type = PROP_T_DBL;
  a->dval = value;
  return 0;
}

int prop_dispatch_object(int flags, int kind, void *object, int obj_id, int item, int property,
                         int index, prop_access *a) {
  PropRegistry &r = reg();
  r.last_error = 0;
  // Only kind 2 accepts an item number. This refusal returns before the access structure is
  // filled.
  if (kind != 2 && item != 0) {
    r.last_error = PR_E_ITEM;
    return PR_E_ITEM;
  }
  *a = prop_access{};
  a->flags = flags;
  a->kind = static_cast<int16_t>(kind);
  a->object = object;
  a->item = item;
  a->obj_id = obj_id;
  a->property = property;
  a->index = index;
  a->sval = "";
  sort_rows();

  int result = PR_E_PROP;
  // Binds the access to one row and resets the result fields before each getter, so a row that
  // declined leaves no value for the next. The binding stays afterwards, and the prop_row helpers
  // read it.
  auto run = [&](const prop_kind_desc *d, const void *row) {
    a->desc = d;
    a->row = row;
    a->type = PROP_T_INT;
    a->ival = 0;
    a->sval = "";
    a->dval = 0.0;
    int rc = d->get(a);
    if (!a->sval) a->sval = "";
    if (a->type == PROP_T_BOOL && a->ival) a->ival = 1;
    return rc;
  };

  // Order -1 matches both stored orders, so the search lands on the first row of this property and
  // kind.
  prop_dispatch_entry key{property, kind, -1, nullptr, nullptr};
  prop_dispatch_entry *end = r.rows + r.count;
  prop_dispatch_entry *hit = r.rows ? std::lower_bound(r.rows, end, key,
                                                       [](const prop_dispatch_entry &e,
                                                          const prop_dispatch_entry &k) {
                                                         return compare_rows(e, k) < 0;
                                                       })
                                    : end;
  if (hit != end && hit->id == property && hit->kind == kind) {
    for (prop_dispatch_entry *e = hit; e != end && e->id == property && e->kind == kind; ++e) {
      if (!e->desc->get) continue;
      result = run(e->desc, e->row);
      // PR_E_PROP means the row declines the property. Success or a different error ends the
      // search, so an error from the first willing row is not hidden by a later one.
      if (result != PR_E_PROP) break;
    }
  } else if (prop_ax_desc_hook) {
    // The hook is asked only when no row is registered for the property and kind, not when the
    // registered rows have declined.
    const prop_kind_desc *d = prop_ax_desc_hook(property, kind);
    if (d && d->get) result = run(d, d->table);
  }
  r.last_error = result < 0 ? result : 0;
  return result;
}

}  // extern "C"

namespace fw::props {

void registry_reset() {
  PropRegistry &r = reg();
  // Freed first, because the assignment below overwrites the only pointer to the array.
  sm_ffree(r.rows);
  r = PropRegistry{};
  for (auto &s : r.slots) s = prop_module_slot{};
  prop_ax_desc_hook = nullptr;
  prop_ax_name_hook = nullptr;
  prop_ax_valid_hook = nullptr;
  prop_db_count_hook = nullptr;
  prop_web_count_hook = nullptr;
}

const prop_module_slot *module_slot(int slot) {
  if (slot < 0 || slot >= PROP_MODULE_SLOTS) return nullptr;
  return &reg().slots[slot];
}

bool module_registered(const prop_name_entry *names) {
  // Compares the address of the name list, not its contents.
  for (const prop_module_slot &s : reg().slots)
    if (s.names == names && s.descs) return true;
  return false;
}

size_t dispatch_rows() {
  // Brings the order up to date before counting; the end entry is not included.
  sort_rows();
  return reg().count;
}

}  // namespace fw::props
