// The application's installed functions and database engines.
#include "app/app.h"

#include <iterator>

#include "app/app_state.h"
#include "dbms/odbc_driver.h"
#include "dbms/trn_driver.h"
#include "script/registry.h"

using fw::script::reg_fn;

namespace {

// The transaction models of the engines, found by name by the transaction
// manager.
reg_func_entry g_models[] = {
    {"dm_odb1(i)", reg_fn(&dm_odb1), REG_IMPL_NATIVE, REG_F_EXPR, 0, 0},
    {"dm_trn1(i)", reg_fn(&dm_trn1), REG_IMPL_NATIVE, REG_F_EXPR, 0, 0},
};

// The row with the null name ends the table, so new engines go before it. The support functions
// are stored as plain pointers and have to be cast back before a call.
const app_engine_row kEngines[] = {
    {"odbc", reinterpret_cast<void *>(&odbc_support), 0, nullptr},
    {"trn", reinterpret_cast<void *>(&trn_support), 0, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// One placeholder a kind, so that screens made with the application's tools
// can name a function of each kind.
reg_func_entry g_screen_funcs[] = {{"sdummy", reg_fn(&sdummy), REG_IMPL_NATIVE, 0, 0, 0}};
reg_func_entry g_group_funcs[] = {{"gdummy", reg_fn(&gdummy), REG_IMPL_NATIVE, 0, 0, 0}};
reg_func_entry g_field_funcs[] = {{"fdummy", reg_fn(&fdummy), REG_IMPL_NATIVE, 0, 0, 0}};
reg_func_entry g_card_funcs[] = {{"cddummy", reg_fn(&cddummy), REG_IMPL_NATIVE, 0, 0, 0}};
reg_func_entry g_grid_funcs[] = {{"grdummy", reg_fn(&grdummy), REG_IMPL_NATIVE, 0, 0, 0}};
reg_func_entry g_control_funcs[] = {{"cdummy", reg_fn(&cdummy), REG_IMPL_NATIVE, 0, 0, 0}};

// Flags 0: the arguments are taken as written; 8: expressions; 12 a text
// and 24 a double result.
constexpr uint8_t kWritten = 0, kInt = REG_F_EXPR, kText = REG_F_EXPR | REG_F_STRING,
                  kDouble = REG_F_EXPR | REG_F_DOUBLE;

// The letters in parentheses describe the arguments, s for text and i for an integer, and must
// match the C signature. The flags must match the return type: kText for int_to_ascii, kDouble for
// the two screen sizes. The two kWritten rows take a bare name as its own text, so "dir" is the
// word itself and ":dir" the field's value.
reg_func_entry g_proto_funcs[] = {
    {"char_to_int(s)", reg_fn(&char_to_int), REG_IMPL_NATIVE, kInt, 0, 0},
    {"cleanTempDirectory(s,s,i)", reg_fn(&cleanTempDirectory), REG_IMPL_NATIVE, kWritten, 0, 0},
    {"get_current_key()", reg_fn(&get_current_key), REG_IMPL_NATIVE, kInt, 0, 0},
    {"getODBCDataSourceNames(s,s)", reg_fn(&getODBCDataSourceNames), REG_IMPL_NATIVE, kInt, 0, 0},
    {"getScreenHeight(i)", reg_fn(&getScreenHeight), REG_IMPL_NATIVE, kDouble, 0, 0},
    {"getScreenWidth(i)", reg_fn(&getScreenWidth), REG_IMPL_NATIVE, kDouble, 0, 0},
    {"int_to_ascii(i)", reg_fn(&int_to_ascii), REG_IMPL_NATIVE, kText, 0, 0},
    {"listDirectory(s,s)", reg_fn(&listDirectory), REG_IMPL_NATIVE, kWritten, 0, 0},
    {"vyn_sleep(i)", reg_fn(&vyn_sleep), REG_IMPL_NATIVE, kInt, 0, 0},
    {"vyn_WinHelp(s)", reg_fn(&vyn_WinHelp), REG_IMPL_NATIVE, kInt, 0, 0},
    {"setWindowPos(i,i,i)", reg_fn(&setWindowPos), REG_IMPL_NATIVE, kInt, 0, 0},
    {"showWindow(i,i)", reg_fn(&showWindow), REG_IMPL_NATIVE, kInt, 0, 0},
    {"xlate_memofield(s,s,s)", reg_fn(&xlate_memofield), REG_IMPL_NATIVE, kInt, 0, 0},
    {"pdummy(i)", reg_fn(&pdummy), REG_IMPL_NATIVE, kInt, 0, 0},
};

// Has no name because the hook is looked up by its kind, not called by name.
reg_func_entry g_key_hook[] = {{nullptr, reg_fn(&app_key_hook), REG_IMPL_NATIVE, 0, 0, 0}};

// Takes the array by reference so that the row count comes from its type and cannot drift from the
// table. The count is a local variable because sm_install wants a pointer to it.
template <size_t N>
void install(int kind, reg_func_entry (&rows)[N]) {
  int count = static_cast<int>(N);
  sm_install(kind, rows, &count);  // a list that cannot grow stays as it was
}

}  // namespace

namespace fw::app {
State &state() {
  static State s;
  return s;
}
// Clears only the state. Rows already installed stay in their lists, so the next
// app_install_functions installs them again.
void reset() { state() = State{}; }
}  // namespace fw::app

extern "C" {

// Once installed, a screen can name this as its entry function; without the row, opening that
// screen reports a missing procedure.
int sdummy(const char *, int) { return 0; }
int gdummy(const char *, int) { return 0; }
int fdummy(int, char *, int, int) { return 0; }
int cddummy(int, int) { return 0; }
int grdummy(int, int, int) { return 0; }
int cdummy(const char *) { return 0; }
int pdummy(int) { return 0; }

const app_engine_row *app_db_engines(void) {
  // The models are installed as prototyped functions on each call, independently of the mark that
  // app_install_functions keeps.
  install(PROTO_FUNC, g_models);
  return kEngines;
}

int app_install_functions(void) {
  fw::app::State &st = fw::app::state();
  if (st.installed) return 0;
  // Set before the installs, whose results are not checked, so a list that could not grow is not
  // tried again.
  st.installed = true;
  install(SCREEN_FUNC, g_screen_funcs);
  install(GROUP_FUNC, g_group_funcs);
  install(FIELD_FUNC, g_field_funcs);
  install(CARD_FUNC, g_card_funcs);
  install(GRID_FUNC, g_grid_funcs);
  install(CONTROL_FUNC, g_control_funcs);
  install(PROTO_FUNC, g_proto_funcs);
  install(KEYCHG_FUNC, g_key_hook);
  return 0;
}

}  // extern "C"
