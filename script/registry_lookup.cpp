// Looking installed functions up by name.
#include <algorithm>

#include "script/registry.h"
#include "script/registry_internal.h"

namespace fw::script {
namespace {

// Sorts a list on its first lookup after an installation. The sort is stable,
// so among rows of the same name the one installed last stays last.
void sort_if_needed(FuncList &list) {
  if (list.count < 1 || list.rows[list.count].flags == 0) return;
  list.rows[list.count].flags = 0;
  if (list.count > 1)
    std::stable_sort(list.rows, list.rows + list.count,
                     [](const reg_func_entry &a, const reg_func_entry &b) {
                       return reg_name_compare(a.name ? a.name : "", b.name ? b.name : "") < 0;
                     });
}

// Binary search; of several rows with the name, the last installed wins, so
// a later installation replaces an earlier one.
const reg_func_entry *search(FuncList &list, const char *name) {
  sort_if_needed(list);
  int lo = 0, hi = list.count;  // first row whose name sorts after `name`
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    const char *row_name = list.rows[mid].name ? list.rows[mid].name : "";
    if (reg_name_compare(row_name, name) <= 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo == 0) return nullptr;
  const reg_func_entry *row = &list.rows[lo - 1];
  return reg_name_compare(row->name ? row->name : "", name) == 0 ? row : nullptr;
}

bool falls_back_to_proto(int kind) {
  return (kind >= FIELD_FUNC && kind <= GROUP_FUNC) || kind == GRID_FUNC || kind == CARD_FUNC;
}

}  // namespace
}  // namespace fw::script

using namespace fw::script;

extern "C" {

reg_func_entry *reg_lookup(int kind, const char *name) {
  FuncList *list = reg_list(kind);
  if (!list || !name || !*name) return nullptr;
  reg_func_entry &out = reg_state().lookup_row;
  out = reg_func_entry{name, nullptr, REG_IMPL_SCRIPT, REG_F_NOXFORM, 0, 0};
  int found_in = kind;
  const reg_func_entry *row = search(*list, name);
  if (!row && kind != PROTO_FUNC && falls_back_to_proto(kind)) {
    row = search(*reg_list(PROTO_FUNC), name);
    found_in = PROTO_FUNC;
  }
  if (!row) return &out;
  out = *row;
  out.name = name;
  if (found_in == PROTO_FUNC && out.mask == 0) out.mask = REG_MASK_WHOLE_TEXT;
  return &out;
}

}  // extern "C"
