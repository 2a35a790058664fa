// The installed functions of the object API, of COM, and of object listings and sorting.
#include "bridges/bridges.h"
#include "bridges/com/com_functions.h"
#include "bridges/com/com_status.h"
#include "bridges/com/object_api.h"
#include "bridges/objects/obj_listing.h"
#include "script/registry.h"

using fw::script::reg_fn;

namespace {

// Makes the object API callable by name: each row pairs a script name with the C function behind
// it, and obj_api_init hands the whole table to the function registry in one call. The parentheses
// after a name hold its prototype, i for an integer and s for a string, so (i,s,s) matches an id
// followed by two texts. A prototype has to agree with the parameter list of its C function,
// because the registry only sees the function through reg_fn. This constant marks rows whose
// function returns int.
constexpr uint8_t kInt = REG_F_EXPR;
// Rows for functions that return const char * need the string flag as well. The flag follows the C
// return type, not the purpose of the call: sm_obj_get_property returns text and is kText, while
// sm_obj_set_property returns an int status and is kInt.
constexpr uint8_t kText = REG_F_EXPR | REG_F_STRING;

// Rows without a prototype receive their call text unparsed.
reg_func_entry g_rows[] = {
    {"sm_obj_create", reg_fn(&sm_obj_create), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_obj_create_licensed(s,s)", reg_fn(&sm_obj_create_licensed), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_obj_create_server(s)", reg_fn(&sm_obj_create_server), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_obj_call", reg_fn(&sm_obj_call), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_obj_get_property(i,s)", reg_fn(&sm_obj_get_property), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_obj_set_property(i,s,s)", reg_fn(&sm_obj_set_property), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_obj_onerror(s)", reg_fn(&sm_obj_onerror), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_receive_args(s)", reg_fn(&sm_receive_args), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_return_args(s)", reg_fn(&sm_return_args), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_raise_exception(i,s)", reg_fn(&sm_raise_exception), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_log(s)", reg_fn(&sm_log), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_com_obj_create", reg_fn(&sm_com_obj_create), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_c_com_obj_create(s)", reg_fn(&sm_c_com_obj_create), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_com_attach(s)", reg_fn(&sm_com_attach), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_com_obj_destroy(i,i)", reg_fn(&sm_com_obj_destroy), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_com_delete_id(i)", reg_fn(&sm_com_delete_id), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_com_get_property(i,s)", reg_fn(&sm_com_get_property), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_com_get_prop(i,s)", reg_fn(&sm_com_get_prop), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_ax_get_prop(i,s)", reg_fn(&sm_ax_get_prop), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_com_set_property(i,s,s)", reg_fn(&sm_com_set_property), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_com_set_prop(i,s,s)", reg_fn(&sm_com_set_prop), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_ax_set_prop(i,s,s)", reg_fn(&sm_ax_set_prop), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_com_call", reg_fn(&sm_com_call), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_com_call_method", reg_fn(&sm_com_call_method), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_ax_call_method(i,s)", reg_fn(&sm_ax_call_method), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_com_set_handler(i,s,s)", reg_fn(&sm_com_set_handler), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_ax_set_handler(i,s,s)", reg_fn(&sm_ax_set_handler), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_com_receive_args(s)", reg_fn(&sm_com_receive_args), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_com_return_args(s)", reg_fn(&sm_com_return_args), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_com_get_dispatch(i,s)", reg_fn(&sm_com_get_dispatch), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_com_result()", reg_fn(&sm_com_result), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_ax_result()", reg_fn(&sm_ax_result), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_com_result_msg()", reg_fn(&sm_com_result_msg), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_com_onerror(s)", reg_fn(&sm_com_onerror), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_list_objects_start(i)", reg_fn(&sm_list_objects_start), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_list_objects_next(i)", reg_fn(&sm_list_objects_next), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_list_objects_count(i)", reg_fn(&sm_list_objects_count), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_list_objects_end(i)", reg_fn(&sm_list_objects_end), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_obj_sort(i,i)", reg_fn(&sm_obj_sort), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_obj_sort_auto(i)", reg_fn(&sm_obj_sort_auto), REG_IMPL_NATIVE, kInt, 0, 0},
};

}  // namespace

// Gives 0 once the rows are installed and -1 when sm_install answers zero. Until it has run,
// scripts cannot reach these names through this table.
extern "C" int obj_api_init(void) {
  // The count comes from the array itself, so a row added to g_rows is installed without another
  // change. It needs a variable of its own because sm_install takes its address.
  int count = static_cast<int>(sizeof g_rows / sizeof g_rows[0]);
  // sm_install reports success as non-zero, which is turned round here to the 0 or -1 of an init
  // function.
  return sm_install(PROTO_FUNC, g_rows, &count) ? 0 : -1;
}
