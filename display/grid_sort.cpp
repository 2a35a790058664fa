// Grid widgets: the action of a click on a column header.
#include <cstdio>

#include "display/display.h"
#include "display/grid_cells.h"
#include "executive/window_stack.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/property_registry.h"
#include "script/registry.h"

namespace {

// Turns the element number of a clicked column into a property id, reads the click action set for
// it, and runs the built-in sort or the function named in its properties through the registry. The
// answer is 0 on every path, so callers can't tell whether a sort ran.
constexpr int kCallKind = 17;
constexpr int kSortAuto = 1, kSortFunction = 10;

void show_property_error() {
  const int code = sm_prop_error();
  if (code < 0) sm_fquiet_err(prop_error_msgno(code), nullptr);
}

}  // namespace

extern "C" {

int grid_auto_sort_column(int element_number) {
  if (!exe_current_screen()) return 0;
  const int id = prop_id_widget_num(0, 0, element_number);
  if (id <= 0) return 0;
  const int action = sm_prop_get_int(id, PR_COLUMN_CLICK_ACTION);
  if (sm_prop_error() < 0) {
    show_property_error();
    return 0;
  }
  const char *name = nullptr;
  if (action == kSortAuto) {
    name = "sm_obj_sort_auto";
  } else if (action == kSortFunction) {
    name = sm_prop_get_str(id, PR_COLUMN_CLICK_FUNC);
    if (!name) {
      show_property_error();
      return 0;
    }
  }
  if (!name || !*name) return 0;
  char call[300];
  // The registry is asked with the whole call text, for example "sm_obj_sort_auto(42)" for id 42;
  // when it finds no entry, the click does nothing.
  std::snprintf(call, sizeof call, "%s(%d)", name, id);
  if (reg_func_entry *row = reg_lookup(kCallKind, call)) reg_invoke(kCallKind, row, 0, call);
  return 0;
}

}  // extern "C"
