// Database-interface set-up: the work buffer, the status variables, the
// manager's installed functions and the database hook.
#include <iterator>

#include "dbms/db_props.h"
#include "dbms/dbm_state.h"
#include "dbms/engine_libraries.h"
#include "executive/colon_expansion.h"
#include "foundation/memory.h"
#include "foundation/setup.h"
#include "foundation/registers.h"
#include "script/registry.h"

using namespace fw::dbms;
using fw::script::reg_fn;

namespace {

// Flag bytes of the rows: integer result, nothing kept, text result.
constexpr uint8_t kInt = REG_F_EXPR;
constexpr uint8_t kDiscard = REG_F_EXPR | REG_F_DISCARD;
constexpr uint8_t kText = REG_F_EXPR | REG_F_STRING;

// The letters in a row's parentheses must match the C parameters of its function: s for a const
// char pointer, i for an int, so "dm_set_driver_option(s,s,i)" takes two texts and a number. The
// array size is taken with std::size below, so a new row needs no separate count.
reg_func_entry g_functions[] = {
    {"dm_set_max_fetches(i)", reg_fn(&dm_set_max_fetches), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_set_max_rows_per_fetch(i)", reg_fn(&dm_set_max_rows_per_fetch), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_get_trace_import()", reg_fn(&dm_get_trace_import), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_set_trace_import(i)", reg_fn(&dm_set_trace_import), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_is_engine(s)", reg_fn(&dm_is_engine), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_is_connection(s)", reg_fn(&dm_is_connection), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_set_driver_option(s,s,i)", reg_fn(&dm_set_driver_option), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_get_driver_option(s,s)", reg_fn(&dm_get_driver_option), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_set_connection_option(s,s,i)", reg_fn(&dm_set_connection_option), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_get_connection_option(s,s)", reg_fn(&dm_get_connection_option), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_convert_empty(i)", reg_fn(&dm_convert_empty), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_blob_set_mlt(s,s)", reg_fn(&dm_blob_set_mlt), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_set_onevent(s)", reg_fn(&dm_set_onevent), REG_IMPL_NATIVE, kDiscard, 0, 0},
    {"dm_getdbitext()", reg_fn(&dm_getdbitext), REG_IMPL_NATIVE, kText, 0, 0},
};

}  // namespace

extern "C" {

// First half of the start-up; dm_dbi_init_2 does the second half once the application's function
// lists are in place.
int dm_dbi_init(void) {
  State &s = state();
  work_buffer();
  empty_status_vars();
  // Only the presence of the variable counts, not its value, so DMTRACEIMPORT=0 turns the trace on
  // as well.
  if (sm_getenv("DMTRACEIMPORT")) s.trace_import = 1;
  int count = static_cast<int>(std::size(g_functions));
  sm_install(PROTO_FUNC, g_functions, &count);
  rt_start_flags |= RT_START_DB_MESSAGES;
  cfg_set_db_shutdown_hook(dbm_dbi_hook);
  edit_set_colon_hook(dbm_dbi_hook);
  dbm_register_db_props();
  // reset() reads this flag to decide whether the colon hook has to be taken out again.
  s.installed = true;
  return 0;
}

int dm_dbi_init_2(void) {
  register_status_vars();
  registration_reset();
  dbm_load_engines();
  return 0;
}

// Returns the limit in force after the call, not the previous one. Zero or a negative number
// changes nothing and so serves as a query: 500 returns 500, and a following 0 returns 500 again.
int dm_set_max_fetches(int n) {
  State &s = state();
  if (n > 0) s.max_fetches = n;
  return s.max_fetches;
}

// Works like dm_set_max_fetches but caps the value at 1000: 250 is kept, 5000 becomes 1000, and -1
// returns the present limit.
int dm_set_max_rows_per_fetch(int n) {
  State &s = state();
  if (n > 0) s.max_rows_per_fetch = n < 1000 ? n : 1000;
  return s.max_rows_per_fetch;
}

}  // extern "C"
