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

void enable(const char *script, const char *menu, const char *item, int on) {
  sm_n_mnitem_change(MNL_ANY, script, menu, item, MNI_ACTIVE, on ? 1 : 0, nullptr);
}

}  // namespace

extern "C" {

int dbm_count_connections(void) {
  int n = 0;
  for (dbm_engine *e = state().engines; e; e = e->next) n += e->conn_count;
  return n;
}

int dbm_update_db_menus(int event) {
  dbm_engine *newest = state().engines;
  if (!newest || !newest->model_name || !*newest->model_name) return 0;
  const int n = dbm_count_connections();
  int disconnect = 1, set_connection = -1;  // -1: left as it is
  if (event == 0) {
    enable(kSys, kDbMenu, "sm_db_connect", 1);
    enable("semain", "sm_se_open_menu", "sm_se_op_db", 1);
  }
  if (event != 9 && event != 10 && n > 0) event = 9;
  if (event == 9 && n >= 2) {
    set_connection = 1;
  } else if (n <= 1) {
    set_connection = 0;
    if (n == 0) disconnect = 0;
  }
  enable(kSys, kDbMenu, "sm_db_disconnect", disconnect);
  // PENDING: the development environment's hook of the database manager
  // (the editor's close and import items, then the set-connection item);
  // without it the update stops here.
  (void)set_connection;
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
