// The application's installed functions and database engines.
#include "app/app.h"

#include <iterator>

#include "dbms/odbc_driver.h"
#include "dbms/trn_driver.h"
#include "script/registry.h"

namespace {

// The transaction models of the engines, found by name by the transaction
// manager.
reg_func_entry g_models[] = {
    {"dm_odb1(i)", fw::script::reg_fn(&dm_odb1), REG_IMPL_NATIVE, REG_F_EXPR, 0, 0},
    {"dm_trn1(i)", fw::script::reg_fn(&dm_trn1), REG_IMPL_NATIVE, REG_F_EXPR, 0, 0},
};

const app_engine_row kEngines[] = {
    {"odbc", reinterpret_cast<void *>(&odbc_support), 0, nullptr},
    {"trn", reinterpret_cast<void *>(&trn_support), 0, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

extern "C" {
const app_engine_row *app_db_engines(void) {
  int count = static_cast<int>(std::size(g_models));
  sm_install(PROTO_FUNC, g_models, &count);
  return kEngines;
}
int app_install_functions(void) { return 0; }
}
