// The database items of the system menu and of the screen editor's menu
// follow the connections; the transaction trace and its handler.
#include <cstring>

#include "dbms/dbm_state.h"
#include "dbms/dbms.h"
#include "dbms/manager.h"
#include "dbms/records.h"
#include "display/menus.h"

using namespace fw::dbms;

namespace {

constexpr const char *kSys = "smsysmen";
constexpr const char *kDbMenu = "sm_dbi_menu";

// The item is changed in the first scope that has it (field, screen,
// application).
void enable(const char *script, const char *menu, const char *item, int on) {
  sm_n_mnitem_change_i_any(script, menu, item, MNI_ACTIVE, on ? 1 : 0);
}

}  // namespace

extern "C" {

int dbm_count_connections(void) {
  int n = 0;
  for (dbm_engine *e = state().engines; e; e = e->next) n += e->conn_count;
  return n;
}

void dbm_set_dev_hook(int (*hook)(int code)) { state().dev_hook = hook; }

int dbm_update_db_menus(int event) {
  dbm_engine *newest = state().engines;
  if (!newest || !newest->model_name || !*newest->model_name) return 0;
  const int n = dbm_count_connections();
  // import: 0 needs a database and a repository, +2 for a database, +1 for
  // a repository; set_connection -1 leaves that item as it is.
  int import = 2, disconnect = 1, set_connection = -1;
  if (event == 0) {
    enable(kSys, kDbMenu, "sm_db_connect", 1);
    enable("semain", "sm_se_open_menu", "sm_se_op_db", 1);
  }
  if (event != 9 && event != 10 && n > 0) event = 9;
  if (event == 9 && n >= 2) {
    set_connection = 1;
  } else if (n <= 1) {
    set_connection = 0;
    if (n == 0) disconnect = 0, import = 0;
  }
  enable(kSys, kDbMenu, "sm_db_disconnect", disconnect);
  // The rest is the screen editor's and the choice of connection: only
  // when the development environment runs us.
  int (*dev)(int) = state().dev_hook;
  if (!dev) return 0;
  enable("semain", "sm_se_close_menu", "sm_se_cl_db", disconnect);
  if (dev(29)) ++import;
  static const char *const kImportTexts[] = {"File->Open->Database and File->Open->Repository to activate",
                                             "File->Open->Database to activate",
                                             "File->Open->Repository to activate", "Import objects from database"};
  enable("semain", "sm_se_tools_menu", "sm_se_import_dbt", import == 3);
  sm_n_mnitem_change_s_any("semain", "sm_se_tools_menu", "sm_se_import_dbt", MNI_STAT_TEXT, kImportTexts[import]);
  if (set_connection >= 0) enable(kSys, kDbMenu, "sm_db_set_connect", set_connection);
  return 0;
}

int sm_tm_trace(int on) {
  dbm_set_tran_trace(on);
  enable(kSys, kDbMenu, "sm_db_trace_on", on ? 0 : 1);
  enable(kSys, kDbMenu, "sm_db_trace_off", on ? 1 : 0);
  return 0;
}

int dm_trace(const char *text, const char *, int) {
  if (text && std::strcmp(text, "ONENTRY") == 0) return 0;
  const char *statement = dm_getdbitext();
  if (state().ui.message_box) state().ui.message_box(statement ? statement : "", "Transaction Trace", 0);
  return 0;
}

}  // extern "C"
