// The built-in list: the engine functions that scripts may call by name.
#include "executive/amounts.h"
#include "executive/number_fields.h"
#include "executive/screen_open.h"
#include "foundation/library.h"
#include "foundation/messages.h"
#include "script/registry.h"
#include "script/registry_internal.h"

namespace fw::script {
namespace {

// Flag bytes of built-in rows by result.
constexpr uint8_t kInt = REG_F_EXPR;
constexpr uint8_t kText = REG_F_EXPR | REG_F_STRING;
constexpr uint8_t kDouble = REG_F_EXPR | REG_F_DOUBLE;

// One row per engine function that exists; each subsystem adds its rows here
// as it provides them, in this order.
reg_func_entry g_builtins[] = {
    {"sm_amt_format(i,s)", reg_fn(&sm_amt_format), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_e_amt_format(s,i,s)", reg_fn(&sm_e_amt_format), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_i_amt_format(s,i,s)", reg_fn(&sm_i_amt_format), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_n_amt_format(s,s)", reg_fn(&sm_n_amt_format), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_o_amt_format(i,i,s)", reg_fn(&sm_o_amt_format), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_i_dblval(s,i)", reg_fn(&sm_i_dblval), REG_IMPL_NATIVE, kDouble, 0, 0},
    {"sm_n_dblval(s)", reg_fn(&sm_n_dblval), REG_IMPL_NATIVE, kDouble, 0, 0},
    {"sm_l_at_cur(i,s)", reg_fn(&sm_l_at_cur), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_l_close(i)", reg_fn(&sm_l_close), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_l_form(i,s)", reg_fn(&sm_l_form), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_l_open(s)", reg_fn(&sm_l_open), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_l_open_syslib(s)", reg_fn(&sm_l_open_syslib), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_l_open_write(s)", reg_fn(&sm_l_open_write), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_l_window(i,s,i,i)", reg_fn(&sm_l_window), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_msg_get(i)", reg_fn(&sm_msg_get), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_slib_install(s,i,i)", reg_fn(&sm_slib_install), REG_IMPL_NATIVE, kInt, 0, 0},
};

}  // namespace
}  // namespace fw::script

using namespace fw::script;

extern "C" {

void reg_install_builtins(void) {
  RegistryState &st = reg_state();
  if (st.builtins_installed) return;
  int count = static_cast<int>(sizeof g_builtins / sizeof g_builtins[0]);
  // A failed installation leaves the list as it was and may be tried again.
  if (sm_install(PROTO_FUNC, g_builtins, &count)) st.builtins_installed = true;
}

}  // extern "C"
