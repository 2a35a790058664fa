// The agent's class functions: the engine's properties of the object behind
// a widget or form window ("Control", "ChildWin", "MainWin"), and the cells,
// rows and properties of a grid ("CustomWin"). The agent hands in any window
// handle; only windows of this process that the driver made for such an
// object are answered, anything else is a missing object.
#include "mswin/agent/mw_agent.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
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

// The arguments of one call, read by the types the agent gives each slot.
struct Args {
  const qap_request *r;
  int count() const { return r && r->args && r->count > 0 ? static_cast<int>(r->count) : 0; }
  int integer(int k) const {
    const qap_arg &a = r->args[k];
    return a.type == QAP_A_REAL ? static_cast<int>(a.value.real) : a.value.integer;
  }
  double real(int k) const {
    const qap_arg &a = r->args[k];
    return a.type == QAP_A_REAL ? a.value.real : a.value.integer;
  }
  // Only a slot typed as a string is taken as a pointer.
  const char *text(int k) const {
    const qap_arg &a = r->args[k];
    return a.type == QAP_A_STRING && a.value.text ? a.value.text : "";
  }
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

enum Result { R_INT, R_STR, R_DBL };

void answer_missing(Result result, int code) {
  prop_set_last_error(code);
  if (result == R_STR) qap_answer_string("");
  else if (result == R_INT) qap_answer_integer(code);
  else qap_answer_real(code);
}

// ---- "Control", "ChildWin", "MainWin" ----

enum ObjectOp {
  GET_SM_BASE, PROP_ERROR, PR_ERR_MSG,
  GET_INT, GET_STR, GET_DBL, GET_X_INT, GET_X_STR, GET_X_DBL, GET_M_INT, GET_M_STR, GET_M_DBL,
  SET_INT, SET_STR, SET_DBL, SET_X_INT, SET_X_STR, SET_X_DBL, SET_M_INT, SET_M_STR, SET_M_DBL,
  FULL_GET_INT, FULL_GET_STR, FULL_GET_DBL, FULL_SET_INT, FULL_SET_STR, FULL_SET_DBL
};

Result result_of(int op) {
  switch (op) {
    case GET_SM_BASE: case GET_STR: case GET_X_STR: case GET_M_STR: case FULL_GET_STR: return R_STR;
    case GET_DBL: case GET_X_DBL: case GET_M_DBL: case FULL_GET_DBL: return R_DBL;
    default: return R_INT;
  }
}

// Arguments an op reads: its integers, then one value for the writes.
int args_of(int op) {
  switch (op) {
    case GET_SM_BASE: case PROP_ERROR: return 0;
    case PR_ERR_MSG: case GET_INT: case GET_STR: case GET_DBL: return 1;
    case GET_X_INT: case GET_X_STR: case GET_X_DBL: case GET_M_INT: case GET_M_STR: case GET_M_DBL:
    case SET_INT: case SET_STR: case SET_DBL: return 2;
    case FULL_GET_INT: case FULL_GET_STR: case FULL_GET_DBL: return 4;
    case FULL_SET_INT: case FULL_SET_STR: case FULL_SET_DBL: return 5;
    default: return 3;  // the item or index writes
  }
}

void answer_str(const char *text) { qap_answer_string(text ? text : ""); }

void run_object(int id, int op, const Args &a) {
  const Result result = result_of(op);
  if (a.count() < args_of(op)) {
    answer_missing(result, PR_E_ARGS);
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
    answer_missing(result, PR_E_OBJECT);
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

typedef int (*object_fn)(void *window);

template <object_fn Object, int Op>
void object_call(const qap_request *r) {
  const Args a{r};
  // The first three need no object.
  run_object(Op <= PR_ERR_MSG ? 0 : Object(r ? r->window : nullptr), Op, a);
}

constexpr int I = QAP_A_INTEGER, S = QAP_A_STRING, D = QAP_A_REAL;
constexpr int RI = QAP_T_INTEGER, RS = QAP_T_STRING, RD = QAP_T_REAL, RL = QAP_T_LIST;

template <object_fn O>
constexpr qap_class_entry kObjectTable[] = {
    {"get_sm_base", object_call<O, GET_SM_BASE>, RS, 0, {}},
    {"prop_error", object_call<O, PROP_ERROR>, RI, 0, {}},
    {"pr_err_msg", object_call<O, PR_ERR_MSG>, RI, 1, {I}},
    {"prop_get_int", object_call<O, GET_INT>, RI, 1, {I}},
    {"prop_get_str", object_call<O, GET_STR>, RS, 1, {I}},
    {"prop_get_dbl", object_call<O, GET_DBL>, RD, 1, {I}},
    {"prop_get_x_int", object_call<O, GET_X_INT>, RI, 2, {I, I}},
    {"prop_get_x_str", object_call<O, GET_X_STR>, RS, 2, {I, I}},
    {"prop_get_x_dbl", object_call<O, GET_X_DBL>, RD, 2, {I, I}},
    {"prop_get_m_int", object_call<O, GET_M_INT>, RI, 2, {I, I}},
    {"prop_get_m_str", object_call<O, GET_M_STR>, RS, 2, {I, I}},
    {"prop_get_m_dbl", object_call<O, GET_M_DBL>, RD, 2, {I, I}},
    {"prop_set_int", object_call<O, SET_INT>, RI, 2, {I, I}},
    {"prop_set_str", object_call<O, SET_STR>, RI, 2, {I, S}},
    {"prop_set_dbl", object_call<O, SET_DBL>, RI, 2, {I, D}},
    {"prop_set_x_int", object_call<O, SET_X_INT>, RI, 3, {I, I, I}},
    {"prop_set_x_str", object_call<O, SET_X_STR>, RI, 3, {I, I, S}},
    {"prop_set_x_dbl", object_call<O, SET_X_DBL>, RI, 3, {I, I, D}},
    {"prop_set_m_int", object_call<O, SET_M_INT>, RI, 3, {I, I, I}},
    {"prop_set_m_str", object_call<O, SET_M_STR>, RI, 3, {I, I, S}},
    {"prop_set_m_dbl", object_call<O, SET_M_DBL>, RI, 3, {I, I, D}},
    {"pr_get_x_m_int", object_call<O, FULL_GET_INT>, RI, 4, {I, I, I, I}},
    {"pr_get_x_m_str", object_call<O, FULL_GET_STR>, RS, 4, {I, I, I, I}},
    {"pr_get_x_m_dbl", object_call<O, FULL_GET_DBL>, RD, 4, {I, I, I, I}},
    {"pr_set_x_m_int", object_call<O, FULL_SET_INT>, RI, 5, {I, I, I, I, I}},
    {"pr_set_x_m_str", object_call<O, FULL_SET_STR>, RI, 5, {I, I, I, I, S}},
    {"pr_set_x_m_dbl", object_call<O, FULL_SET_DBL>, RI, 5, {I, I, I, I, D}},
};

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

int grid_args_of(int op) {
  switch (op) {
    case COLUMN_COUNT: case CURRENT_COLUMN: case CURRENT_ROW: case ONSCREEN_ROWS: case TOTAL_ROWS: return 0;
    case ROW_TEXT: case COLUMN_NAME: case SET_CURRENT_ROW: case BOX_GET_INT: case BOX_GET_STR: case BOX_GET_DBL:
      return 1;
    case SET_CELL_TEXT: case COL_SET_INT: case COL_SET_STR: case COL_SET_DBL: return 3;
    default: return 2;
  }
}

Result grid_result_of(int op) {
  switch (op) {
    case CELL_TEXT: case COLUMN_NAME: case BOX_GET_STR: case COL_GET_STR: return R_STR;
    case BOX_GET_DBL: case COL_GET_DBL: return R_DBL;
    default: return R_INT;
  }
}

void run_grid(const Grid &g, int op, const Args &a) {
  const bool property = op >= BOX_GET_INT;
  if (a.count() < grid_args_of(op)) {
    if (op == ROW_TEXT) qap_answer_list(nullptr, 0);
    else answer_missing(grid_result_of(op), PR_E_ARGS);
    return;
  }
  if (!g.box) {
    // No grid: no cells, nothing current, a missing object for properties.
    if (op == ROW_TEXT) qap_answer_list(nullptr, 0);
    else if (property) answer_missing(grid_result_of(op), PR_E_OBJECT);
    else if (grid_result_of(op) == R_STR) qap_answer_string("");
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
  if (id <= 0) answer_missing(grid_result_of(op), PR_E_OBJECT);
  else run_property(id, op, a, 1);
}

template <int Op>
void grid_call(const qap_request *r) {
  run_grid(grid_of(r ? r->window : nullptr), Op, Args{r});
}

constexpr qap_class_entry kGridTable[] = {
    {"get_cell_text", grid_call<CELL_TEXT>, RS, 2, {I, I}},
    {"get_row_text", grid_call<ROW_TEXT>, RL, 1, {I}},
    {"set_cell_text", grid_call<SET_CELL_TEXT>, RI, 3, {I, I, S}},
    {"get_column_count", grid_call<COLUMN_COUNT>, RI, 0, {}},
    {"get_column_name", grid_call<COLUMN_NAME>, RS, 1, {I}},
    {"get_current_column", grid_call<CURRENT_COLUMN>, RI, 0, {}},
    {"get_current_row", grid_call<CURRENT_ROW>, RI, 0, {}},
    {"get_onscreen_row_count", grid_call<ONSCREEN_ROWS>, RI, 0, {}},
    {"get_total_row_count", grid_call<TOTAL_ROWS>, RI, 0, {}},
    {"is_cell_empty", grid_call<CELL_EMPTY>, RI, 2, {I, I}},
    {"set_current_cell", grid_call<SET_CURRENT_CELL>, RI, 2, {I, I}},
    {"set_current_row", grid_call<SET_CURRENT_ROW>, RI, 1, {I}},
    {"prop_get_int", grid_call<BOX_GET_INT>, RI, 1, {I}},
    {"prop_get_str", grid_call<BOX_GET_STR>, RS, 1, {I}},
    {"prop_get_dbl", grid_call<BOX_GET_DBL>, RD, 1, {I}},
    {"prop_set_int", grid_call<BOX_SET_INT>, RI, 2, {I, I}},
    {"prop_set_str", grid_call<BOX_SET_STR>, RI, 2, {I, S}},
    {"prop_set_dbl", grid_call<BOX_SET_DBL>, RI, 2, {I, D}},
    {"prop_col_get_int", grid_call<COL_GET_INT>, RI, 2, {I, I}},
    {"prop_col_get_str", grid_call<COL_GET_STR>, RS, 2, {I, I}},
    {"prop_col_get_dbl", grid_call<COL_GET_DBL>, RD, 2, {I, I}},
    {"prop_col_set_int", grid_call<COL_SET_INT>, RI, 3, {I, I, I}},
    {"prop_col_set_str", grid_call<COL_SET_STR>, RI, 3, {I, I, S}},
    {"prop_col_set_dbl", grid_call<COL_SET_DBL>, RI, 3, {I, I, D}},
};

template <typename T, size_t N>
constexpr int count_of(const T (&)[N]) {
  return static_cast<int>(N);
}

}  // namespace

extern "C" {

int qap_object_class_table(int form, const qap_class_entry **entries) {
  *entries = form ? kObjectTable<form_object> : kObjectTable<control_object>;
  return count_of(kObjectTable<control_object>);
}

int qap_grid_class_table(const qap_class_entry **entries) {
  *entries = kGridTable;
  return count_of(kGridTable);
}

}  // extern "C"
