// The transaction manager's functions for scripts.
#include "script/registry.h"
#include "tm/before_images.h"
#include "tm/export.h"
#include "tm/screen_hook.h"

namespace {

using fw::script::reg_fn;

// A script has no native writer or reader to hand over: its calls of the
// stream forms find none and answer -1, as a native caller without one does.
int script_export(const char *, const char *, int) { return -1; }
// Serves both the plain and the screen import rows. Its parameters are there to match the
// "(s,s,i)" of those rows; none is read.
int script_import(const char *, const char *, int) { return -1; }

// The two differ only in the string flag. The rows with kText are the before-image value lookups
// and the two message functions of the XA group; the rest carry kInt. A new row has to take the
// one that fits its function's result.
constexpr uint8_t kInt = REG_F_EXPR, kText = REG_F_EXPR | REG_F_STRING;

reg_func_entry g_rows[] = {
    {"sm_tm_export_data(s,s,i)", reg_fn(&script_export), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_import_data(s,s,i)", reg_fn(&script_import), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_export_screen_data(s,s,i)", reg_fn(&script_export), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_import_screen_data(s,s,i)", reg_fn(&script_import), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_export_data_fp()", reg_fn(&sm_tm_export_data_fp), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_import_data_fp()", reg_fn(&sm_tm_import_data_fp), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_export_screen_data_fp()", reg_fn(&sm_tm_export_screen_data_fp), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_import_screen_data_fp()", reg_fn(&sm_tm_import_screen_data_fp), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_export_sv_data_fp(s)", reg_fn(&sm_tm_export_sv_data_fp), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_import_sv_data_fp(s)", reg_fn(&sm_tm_import_sv_data_fp), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_export_tv_data_fp(s)", reg_fn(&sm_tm_export_tv_data_fp), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_import_tv_data_fp(s)", reg_fn(&sm_tm_import_tv_data_fp), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_bi_compare()", reg_fn(&sm_bi_compare), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_bi_getval(s)", reg_fn(&sm_bi_getval), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_i_get_bi_data(s,i)", reg_fn(&sm_i_get_bi_data), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_o_get_bi_data(i,i)", reg_fn(&sm_o_get_bi_data), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_i_get_tv_bi_data(s,i,s)", reg_fn(&sm_i_get_tv_bi_data), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_o_get_tv_bi_data(i,i,s)", reg_fn(&sm_o_get_tv_bi_data), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_tm_set_save_backward(i)", reg_fn(&sm_tm_set_save_backward), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_ap_exported(i)", reg_fn(&sm_tm_ap_exported), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_old_bi_context(i)", reg_fn(&sm_tm_old_bi_context), REG_IMPL_NATIVE, kInt, 0, 0},
    // Transaction processing under a monitor.
    {"sm_xa_begin()", reg_fn(&sm_xa_begin), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_xa_commit()", reg_fn(&sm_xa_commit), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_xa_commit_return(i)", reg_fn(&sm_xa_commit_return), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_xa_err_msg()", reg_fn(&sm_xa_err_msg), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_xa_mon_err_msg()", reg_fn(&sm_xa_mon_err_msg), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_xa_in_tran()", reg_fn(&sm_xa_in_tran), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_xa_rollback()", reg_fn(&sm_xa_rollback), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_xa_set_timeout(i)", reg_fn(&sm_xa_set_timeout), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_xa_status()", reg_fn(&sm_xa_status), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tp_exec(s)", reg_fn(&sm_tp_exec), REG_IMPL_NATIVE, kInt, 0, 0},
};

}  // namespace

// Hands the whole table to the registry in one call, as a list of prototyped functions. Scripts
// can't find these names through this table until it has run.
extern "C" int tm_install_functions(void) {
  // Taken from the array's size, so a row added to or removed from the table needs no change here;
  // the rows above give 31. It is a variable because sm_install takes the count by address.
  int count = int(sizeof g_rows / sizeof g_rows[0]);
  sm_install(PROTO_FUNC, g_rows, &count);
  return 0;
}
