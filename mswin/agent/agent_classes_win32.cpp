// The agent's class functions: the engine's properties of the object behind
// a widget or form window ("Control", "ChildWin", "MainWin"), and the cells,
// rows and properties of a grid ("CustomWin"). The agent hands in any window
// handle; only windows of this process that the driver made for such an
// object are answered, anything else is a missing object.
#include "mswin/agent/mw_agent.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "display/grid_cells.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/navigation.h"
#include "foundation/setup.h"
#include "mswin/mw_boxes.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_widgets.h"
#include "pi/access/window_stack.h"
#include "pi/pi_boxes.h"
#include "pi/pi_field.h"
#include "pi/pi_grid.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_registry.h"

namespace {

// ---- the call's arguments ----

// The arguments of one call, read by the count and types the function
// registered: the agent's record holds the values alone, each 8 bytes into
// its slot.
struct Args {
  const qap_request *r;
  const qap_signature *signature;
  // Every registered argument is there to read.
  bool complete() const { return signature->count == 0 || (r && r->args); }
  int type(int k) const { return k >= 0 && k < signature->count ? signature->types[k] : 0; }
  int integer(int k) const {
    switch (type(k)) {
      case QAP_A_INTEGER: return r->args[k].value.integer;
      case QAP_A_REAL: {
        const double v = r->args[k].value.real;
        return v == v ? static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0)) : 0;  // NaN: 0
      }
      default: return 0;
    }
  }
  double real(int k) const {
    switch (type(k)) {
      case QAP_A_INTEGER: return r->args[k].value.integer;
      case QAP_A_REAL: return r->args[k].value.real;
      default: return 0;
    }
  }
  // Only a slot registered as a string is taken as a pointer.
  const char *text(int k) const {
    return type(k) == QAP_A_STRING && r->args[k].value.text ? r->args[k].value.text : "";
  }
  int result() const { return signature->result_type; }
};

bool own_window(HWND w) {
  DWORD process = 0;
  return w && IsWindow(w) && GetWindowThreadProcessId(w, &process) && process == GetCurrentProcessId();
}

bool has_class(HWND w, const char *name) {
  char found[32] = {};
  GetClassNameA(w, found, sizeof found);
  return std::strcmp(found, name) == 0;
}

// ---- objects behind windows ----

// The field whose element a widget window shows.
int control_object(void *window) {
  HWND w = static_cast<HWND>(window);
  if (!own_window(w) || GetDlgCtrlID(w) <= 0 || has_class(w, "zuvform") || has_class(w, "zuvdlg")) return PR_E_OBJECT;
  auto *f = static_cast<mw_field_rec *>(mw_get_window_prop(w, 0));
  if (!f || f->window != w || !f->record || !f->record->element) return PR_E_OBJECT;
  fld_record *field = f->record->element->field;
  return field ? obj_id_get(PROP_SPACE_API, OBJ_FIELD, field) : PR_E_OBJECT;
}

// The screen of a form window.
int form_object(void *window) {
  HWND w = static_cast<HWND>(window);
  if (!own_window(w) || !(has_class(w, "zuvform") || has_class(w, "zuvdlg"))) return PR_E_OBJECT;
  auto *s = static_cast<scr_record *>(mw_screen_of_window(w));
  return s ? obj_id_get(PROP_SPACE_API, OBJ_SCREEN, s) : PR_E_OBJECT;
}

struct Grid {
  pi_box_rec *record = nullptr;
  obj_box *box = nullptr;
};

// The grid box of a table-control window.
Grid grid_of(void *window) {
  HWND w = static_cast<HWND>(window);
  if (!own_window(w) || !has_class(w, "CKTBL32")) return {};
  auto *n = static_cast<mw_draw_node *>(mw_get_window_prop(w, 0));
  if (!n || n->grid_window != w) return {};
  auto *r = static_cast<pi_box_rec *>(n->object);
  obj_box *b = r ? pi_graphic_core_object(r) : nullptr;
  return b && pi_object_is_grid(b) ? Grid{r, b} : Grid{};
}

// ---- answers ----

// The answer of a call that found no object or no argument slots: the
// error code, or an empty text or list.
void answer_missing(int result_type, int code) {
  prop_set_last_error(code);
  switch (result_type) {
    case QAP_T_STRING: qap_answer_string(""); return;
    case QAP_T_REAL: qap_answer_real(code); return;
    case QAP_T_LIST: qap_answer_list(nullptr, 0); return;
    default: qap_answer_integer(code); return;
  }
}

constexpr int I = QAP_A_INTEGER, S = QAP_A_STRING, D = QAP_A_REAL;
constexpr int RI = QAP_T_INTEGER, RS = QAP_T_STRING, RD = QAP_T_REAL, RL = QAP_T_LIST;

// A class function as it is registered: its name and signature.
struct Function {
  const char *name;
  qap_signature signature;
};

// ---- "Control", "ChildWin", "MainWin" ----

enum ObjectOp {
  GET_SM_BASE, PROP_ERROR, PR_ERR_MSG,
  GET_INT, GET_STR, GET_DBL, GET_X_INT, GET_X_STR, GET_X_DBL, GET_M_INT, GET_M_STR, GET_M_DBL,
  SET_INT, SET_STR, SET_DBL, SET_X_INT, SET_X_STR, SET_X_DBL, SET_M_INT, SET_M_STR, SET_M_DBL,
  FULL_GET_INT, FULL_GET_STR, FULL_GET_DBL, FULL_SET_INT, FULL_SET_STR, FULL_SET_DBL
};

void answer_str(const char *text) { qap_answer_string(text ? text : ""); }

void run_object(int id, int op, const Args &a) {
  if (!a.complete()) {
    answer_missing(a.result(), PR_E_ARGS);
    return;
  }
  switch (op) {
    case GET_SM_BASE: answer_str(cfg_daroza()); return;
    case PROP_ERROR: qap_answer_integer(sm_prop_error()); return;
    case PR_ERR_MSG: qap_answer_integer(prop_error_msgno(a.integer(0))); return;
    default: break;
  }
  // Never id 0 or below for a missing object: those name the current screen.
  if (id <= 0) {
    answer_missing(a.result(), PR_E_OBJECT);
    return;
  }
  const int p = a.integer(0);
  switch (op) {
    case GET_INT: qap_answer_integer(sm_prop_get_int(id, p)); return;
    case GET_STR: answer_str(sm_prop_get_str(id, p)); return;
    case GET_DBL: qap_answer_real(sm_prop_get_dbl(id, p)); return;
    case GET_X_INT: qap_answer_integer(sm_prop_get_x_int(id, p, a.integer(1))); return;
    case GET_X_STR: answer_str(sm_prop_get_x_str(id, p, a.integer(1))); return;
    case GET_X_DBL: qap_answer_real(sm_prop_get_x_dbl(id, p, a.integer(1))); return;
    case GET_M_INT: qap_answer_integer(sm_prop_get_m_int(id, p, a.integer(1))); return;
    case GET_M_STR: answer_str(sm_prop_get_m_str(id, p, a.integer(1))); return;
    case GET_M_DBL: qap_answer_real(sm_prop_get_m_dbl(id, p, a.integer(1))); return;
    case SET_INT: qap_answer_integer(sm_prop_set_int(id, p, a.integer(1))); return;
    case SET_STR: qap_answer_integer(sm_prop_set_str(id, p, a.text(1))); return;
    case SET_DBL: qap_answer_integer(sm_prop_set_dbl(id, p, a.real(1))); return;
    case SET_X_INT: qap_answer_integer(sm_prop_set_x_int(id, p, a.integer(1), a.integer(2))); return;
    case SET_X_STR: qap_answer_integer(sm_prop_set_x_str(id, p, a.integer(1), a.text(2))); return;
    case SET_X_DBL: qap_answer_integer(sm_prop_set_x_dbl(id, p, a.integer(1), a.real(2))); return;
    case SET_M_INT: qap_answer_integer(sm_prop_set_m_int(id, p, a.integer(1), a.integer(2))); return;
    case SET_M_STR: qap_answer_integer(sm_prop_set_m_str(id, p, a.integer(1), a.text(2))); return;
    case SET_M_DBL: qap_answer_integer(sm_prop_set_m_dbl(id, p, a.integer(1), a.real(2))); return;
    default: break;
  }
  // The full address: flags, item, property, index (and the value).
  const int flags = p, item = a.integer(1), property = a.integer(2), index = a.integer(3);
  switch (op) {
    case FULL_GET_INT: qap_answer_integer(prop_fetch_int(flags, id, item, property, index)); return;
    case FULL_GET_STR: answer_str(prop_fetch_str(flags, id, item, property, index)); return;
    case FULL_GET_DBL: qap_answer_real(prop_fetch_dbl(flags, id, item, property, index)); return;
    case FULL_SET_INT: qap_answer_integer(prop_store_int(flags, id, item, property, index, a.integer(4))); return;
    case FULL_SET_STR: qap_answer_integer(prop_store_str(flags, id, item, property, index, a.text(4))); return;
    case FULL_SET_DBL: qap_answer_integer(prop_store_dbl(flags, id, item, property, index, a.real(4))); return;
    default: break;
  }
}

// In the order of ObjectOp.
constexpr Function kObjectFunctions[] = {
    {"get_sm_base", {RS, 0, {}}},
    {"prop_error", {RI, 0, {}}},
    {"pr_err_msg", {RI, 1, {I}}},
    {"prop_get_int", {RI, 1, {I}}},
    {"prop_get_str", {RS, 1, {I}}},
    {"prop_get_dbl", {RD, 1, {I}}},
    {"prop_get_x_int", {RI, 2, {I, I}}},
    {"prop_get_x_str", {RS, 2, {I, I}}},
    {"prop_get_x_dbl", {RD, 2, {I, I}}},
    {"prop_get_m_int", {RI, 2, {I, I}}},
    {"prop_get_m_str", {RS, 2, {I, I}}},
    {"prop_get_m_dbl", {RD, 2, {I, I}}},
    {"prop_set_int", {RI, 2, {I, I}}},
    {"prop_set_str", {RI, 2, {I, S}}},
    {"prop_set_dbl", {RI, 2, {I, D}}},
    {"prop_set_x_int", {RI, 3, {I, I, I}}},
    {"prop_set_x_str", {RI, 3, {I, I, S}}},
    {"prop_set_x_dbl", {RI, 3, {I, I, D}}},
    {"prop_set_m_int", {RI, 3, {I, I, I}}},
    {"prop_set_m_str", {RI, 3, {I, I, S}}},
    {"prop_set_m_dbl", {RI, 3, {I, I, D}}},
    {"pr_get_x_m_int", {RI, 4, {I, I, I, I}}},
    {"pr_get_x_m_str", {RS, 4, {I, I, I, I}}},
    {"pr_get_x_m_dbl", {RD, 4, {I, I, I, I}}},
    {"pr_set_x_m_int", {RI, 5, {I, I, I, I, I}}},
    {"pr_set_x_m_str", {RI, 5, {I, I, I, I, S}}},
    {"pr_set_x_m_dbl", {RI, 5, {I, I, I, I, D}}},
};
static_assert(std::size(kObjectFunctions) == FULL_SET_DBL + 1, "one function for each op");

typedef int (*object_fn)(void *window);

template <object_fn Object, size_t Op>
void object_call(const qap_request *r) {
  const Args a{r, &kObjectFunctions[Op].signature};
  // The first three need no object.
  run_object(Op <= PR_ERR_MSG ? 0 : Object(r ? r->window : nullptr), static_cast<int>(Op), a);
}

template <object_fn O, size_t... K>
constexpr std::array<qap_class_entry, sizeof...(K)> object_table(std::index_sequence<K...>) {
  return {qap_class_entry{kObjectFunctions[K].name, object_call<O, K>, &kObjectFunctions[K].signature}...};
}

template <object_fn O>
constexpr auto kObjectTable = object_table<O>(std::make_index_sequence<std::size(kObjectFunctions)>{});

// ---- "CustomWin" ----

enum GridOp {
  CELL_TEXT, ROW_TEXT, SET_CELL_TEXT, COLUMN_COUNT, COLUMN_NAME, CURRENT_COLUMN, CURRENT_ROW, ONSCREEN_ROWS,
  TOTAL_ROWS, CELL_EMPTY, SET_CURRENT_CELL, SET_CURRENT_ROW,
  BOX_GET_INT, BOX_GET_STR, BOX_GET_DBL, BOX_SET_INT, BOX_SET_STR, BOX_SET_DBL,
  COL_GET_INT, COL_GET_STR, COL_GET_DBL, COL_SET_INT, COL_SET_STR, COL_SET_DBL
};

// The text of cell (row, column) (qap_grid_cell_ref): a data cell as the
// display shows its occurrence, a title cell as the grid titles it; at most
// 255 characters. *exists is false when the grid has no such cell.
std::string cell_text(obj_box *box, int row, int column, bool *exists) {
  edit_item_ref ref;
  edit_ref_init(&ref);
  edit_item_ref *v = box ? grid_cell_value(&ref, box, row, column) : nullptr;
  if (exists) *exists = v != nullptr;
  if (!v) return {};
  const size_t length = std::min<size_t>(v->length, 255);
  const char *data = row > 0 && column > 0 ? pi_occurrence_data(nullptr, PI_OD_REF, v, 0) : v->data;
  std::string text;
  if (data) text.assign(data, strnlen(data, length));
  edit_ref_free(v, 0);
  return text;
}

// The grid's member field that the current field is, or null.
fld_record *current_member(obj_box *box) {
  fld_element *e = pi_current_element();
  fld_record *f = e ? e->field : nullptr;
  if (!f || pi_grid_of_field(f) != box) return nullptr;
  auto *n = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f));
  return n && n->slots && n->slots[0].widget_kind == PI_WK_GRID_CELL ? f : nullptr;
}

// Makes the member's screen current and moves the cursor to its occurrence
// row; 0, or 1 when there is no such row.
int go_to_cell(fld_record *member, int row) {
  if (!member || row < 1 || member->n_elems < 1 || !member->screen) return 1;
  if (pi_select_screen(member->screen) < 0) return 1;
  return sm_o_gofield(member->elems[0].number, row) < 0 ? 1 : 0;
}

int object_id_of(int kind, void *object) { return object ? obj_id_get(PROP_SPACE_API, kind, object) : PR_E_OBJECT; }

void run_property(int id, int op, const Args &a, int first) {
  const int p = a.integer(first);
  switch (op) {
    case BOX_GET_INT: case COL_GET_INT: qap_answer_integer(sm_prop_get_int(id, p)); return;
    case BOX_GET_STR: case COL_GET_STR: answer_str(sm_prop_get_str(id, p)); return;
    case BOX_GET_DBL: case COL_GET_DBL: qap_answer_real(sm_prop_get_dbl(id, p)); return;
    case BOX_SET_INT: case COL_SET_INT: qap_answer_integer(sm_prop_set_int(id, p, a.integer(first + 1))); return;
    case BOX_SET_STR: case COL_SET_STR: qap_answer_integer(sm_prop_set_str(id, p, a.text(first + 1))); return;
    default: qap_answer_integer(sm_prop_set_dbl(id, p, a.real(first + 1))); return;
  }
}

void run_grid(const Grid &g, int op, const Args &a) {
  const bool property = op >= BOX_GET_INT;
  if (!a.complete()) {
    answer_missing(a.result(), PR_E_ARGS);
    return;
  }
  if (!g.box) {
    // No grid: no cells, nothing current, a missing object for properties.
    if (property) answer_missing(a.result(), PR_E_OBJECT);
    else if (a.result() == QAP_T_STRING) qap_answer_string("");
    else if (a.result() == QAP_T_LIST) qap_answer_list(nullptr, 0);
    else qap_answer_integer(op == SET_CELL_TEXT || op == CELL_EMPTY || op == SET_CURRENT_CELL || op == SET_CURRENT_ROW);
    return;
  }
  switch (op) {
    case CELL_TEXT: qap_answer_string(cell_text(g.box, a.integer(0), a.integer(1), nullptr).c_str()); return;
    case ROW_TEXT: {
      std::vector<std::string> texts;
      const int n = pi_grid_column_count(g.box);
      for (int c = 1; c <= n; ++c) texts.push_back(cell_text(g.box, a.integer(0), c, nullptr));
      std::vector<const char *> list;
      for (const std::string &t : texts) list.push_back(t.c_str());
      qap_answer_list(list.data(), static_cast<int>(list.size()));
      return;
    }
    case SET_CELL_TEXT: {
      const int row = a.integer(0), column = a.integer(1);
      edit_item_ref ref;
      edit_ref_init(&ref);
      // Data cells only: titles are the grid's own.
      edit_item_ref *v = row > 0 && column > 0 ? grid_cell_value(&ref, g.box, row, column) : nullptr;
      if (!v) {
        qap_answer_integer(1);
        return;
      }
      edit_ref_store(v, a.text(2));
      edit_ref_free(v, 0);
      qap_answer_integer(0);
      return;
    }
    case COLUMN_COUNT: qap_answer_integer(pi_grid_column_count(g.box)); return;
    case COLUMN_NAME:
      qap_answer_string(pi_grid_has_title_row(g.record) ? cell_text(g.box, 0, a.integer(0), nullptr).c_str() : "");
      return;
    case CURRENT_COLUMN: {
      fld_record *f = current_member(g.box);
      qap_answer_integer(f ? pi_grid_member_index(f) : 0);
      return;
    }
    case CURRENT_ROW: {
      fld_element *e = pi_current_element();
      qap_answer_integer(e ? edit_elem_occurrence(e) : 0);
      return;
    }
    case ONSCREEN_ROWS: qap_answer_integer(pi_grid_rows_setting(g.box)); return;
    case TOTAL_ROWS: {
      // The rows the grid holds: the occurrences in use of its first data
      // column, as the table control is given them (the first member's
      // element count is only the rows on the screen).
      fld_record *first = pi_grid_column(g.box, 0);
      qap_answer_integer(first && first->n_elems ? std::max(0, pi_field_occurrences_in_use(&first->elems[0])) : 0);
      return;
    }
    case CELL_EMPTY: {
      // Blanks alone are an empty cell: data cells come blank-padded.
      const std::string t = cell_text(g.box, a.integer(0), a.integer(1), nullptr);
      qap_answer_integer(t.find_first_not_of(' ') == std::string::npos ? 1 : 0);
      return;
    }
    case SET_CURRENT_CELL: qap_answer_integer(go_to_cell(pi_grid_column(g.box, a.integer(1)), a.integer(0))); return;
    case SET_CURRENT_ROW: {
      // The row of the current column: the current field when it is one of
      // this grid's, else the first data column.
      fld_record *f = current_member(g.box);
      qap_answer_integer(go_to_cell(f ? f : pi_grid_column(g.box, 0), a.integer(0)));
      return;
    }
    default: break;
  }
  if (op <= BOX_SET_DBL) {
    run_property(object_id_of(OBJ_BOX, g.box), op, a, 0);
    return;
  }
  const int id = object_id_of(OBJ_FIELD, pi_grid_column(g.box, a.integer(0)));
  if (id <= 0) answer_missing(a.result(), PR_E_OBJECT);
  else run_property(id, op, a, 1);
}

// In the order of GridOp.
constexpr Function kGridFunctions[] = {
    {"get_cell_text", {RS, 2, {I, I}}},
    {"get_row_text", {RL, 1, {I}}},
    {"set_cell_text", {RI, 3, {I, I, S}}},
    {"get_column_count", {RI, 0, {}}},
    {"get_column_name", {RS, 1, {I}}},
    {"get_current_column", {RI, 0, {}}},
    {"get_current_row", {RI, 0, {}}},
    {"get_onscreen_row_count", {RI, 0, {}}},
    {"get_total_row_count", {RI, 0, {}}},
    {"is_cell_empty", {RI, 2, {I, I}}},
    {"set_current_cell", {RI, 2, {I, I}}},
    {"set_current_row", {RI, 1, {I}}},
    {"prop_get_int", {RI, 1, {I}}},
    {"prop_get_str", {RS, 1, {I}}},
    {"prop_get_dbl", {RD, 1, {I}}},
    {"prop_set_int", {RI, 2, {I, I}}},
    {"prop_set_str", {RI, 2, {I, S}}},
    {"prop_set_dbl", {RI, 2, {I, D}}},
    {"prop_col_get_int", {RI, 2, {I, I}}},
    {"prop_col_get_str", {RS, 2, {I, I}}},
    {"prop_col_get_dbl", {RD, 2, {I, I}}},
    {"prop_col_set_int", {RI, 3, {I, I, I}}},
    {"prop_col_set_str", {RI, 3, {I, I, S}}},
    {"prop_col_set_dbl", {RI, 3, {I, I, D}}},
};
static_assert(std::size(kGridFunctions) == COL_SET_DBL + 1, "one function for each op");

template <size_t Op>
void grid_call(const qap_request *r) {
  run_grid(grid_of(r ? r->window : nullptr), static_cast<int>(Op), Args{r, &kGridFunctions[Op].signature});
}

template <size_t... K>
constexpr std::array<qap_class_entry, sizeof...(K)> grid_table(std::index_sequence<K...>) {
  return {qap_class_entry{kGridFunctions[K].name, grid_call<K>, &kGridFunctions[K].signature}...};
}

constexpr auto kGridTable = grid_table(std::make_index_sequence<std::size(kGridFunctions)>{});

}  // namespace

extern "C" {

int qap_object_class_table(int form, const qap_class_entry **entries) {
  *entries = form ? kObjectTable<form_object>.data() : kObjectTable<control_object>.data();
  return static_cast<int>(kObjectTable<control_object>.size());
}

int qap_grid_class_table(const qap_class_entry **entries) {
  *entries = kGridTable.data();
  return static_cast<int>(kGridTable.size());
}

}  // extern "C"
