// Start-up of the transaction manager: the service table handed to
// transaction-model libraries, the functions scripts may call, the property
// reader the database manager uses, and the menu items that need it.
#include <cstring>

#include "dbms/db_dialogs.h"
#include "dbms/db_props.h"
#include "dbms/dbms.h"
#include "dbms/engine_libraries.h"
#include "dbms/manager.h"
#include "display/display.h"
#include "display/menus.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/navigation.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "foundation/util/char_class.h"
#include "screen/properties/property_api.h"
#include "script/registry.h"
#include "script/vorl_call.h"
#include "tm/before_images.h"
#include "tm/column_lists.h"
#include "tm/command.h"
#include "tm/sql_gen.h"
#include "tm/screen_hook.h"
#include "tm/styles.h"
#include "tm/tm_internal.h"

using fw::script::reg_fn;

namespace {

// Rows with this flag alone announce an integer result; a function that returns text needs kText.
// The flag belongs to the row and not to the table, so dm_gen_get_tv_alias carries kText although
// it sits in g_int_rows.
constexpr uint8_t kInt = REG_F_EXPR;
constexpr uint8_t kText = REG_F_EXPR | REG_F_STRING;

// F is deduced as the function's own type, so functions of different signatures fit one table of
// void pointers. The signature is lost on the way: a caller must cast the slot back to exactly the
// type of the function stored there, so a change to a listed function's parameters reaches those
// callers too.
template <typename F>
void *slot(F *f) {
  // A static_cast cannot turn a function pointer into an object pointer. The language leaves this
  // conversion to the platform, and it holds where both kinds of pointer have the same size, as on
  // Windows and POSIX systems.
  return reinterpret_cast<void *>(f);
}

// Gives scripts an integer result, as a kInt row needs: g_int_rows registers this wrapper under
// the name dm_val_relative, while the model service table holds dm_val_relative itself.
int val_relative() {
  dm_val_relative();
  return 0;
}

// The model service vector's table, in slot order. The monitor entries
// (slots 53 and 56-61) answer as they do without a monitor.
void copy_services() {
  // Kept for the run: the built-in models read it in place.
  static void *table[DBM_MODEL_SLOTS] = {
      slot(dm_cursor_connection), slot(dm_cursor_consistent), slot(dm_cursor_engine), slot(dm_dbms),
      slot(dm_exec_sql), slot(dm_free_sql_info), slot(dm_gen_sql_info), slot(dm_get_connection_option),
      slot(dbm_select_cursor), slot(dm_get_driver_option), slot(dbm_find_engine), slot(dm_is_cursor),
      slot(dm_val_relative), slot(sm_bi_compare), slot(sm_bi_copy), slot(tm_bi_copy_as_new),
      slot(sm_bi_initialize), slot(sm_bi_reinitialize), slot(sm_ffree), slot(sm_fmalloc), slot(sm_fquiet_err),
      slot(sm_i_get_tv_bi_data), slot(sm_install), slot(sm_vorlcall), slot(sm_svorlcall), slot(sm_dvorlcall),
      slot(reg_lookup), slot(sm_message_box), slot(sm_msg_get), slot(sm_n_getfield), slot(sm_n_intval),
      slot(sm_n_putfield), slot(rt_strnicmp), slot(sm_o_get_tv_bi_data), slot(sm_prop_get_int),
      slot(sm_prop_get_str), slot(sm_tm_clear), slot(sm_tm_command_errset), slot(sm_tm_continuation_validity),
      slot(sm_tm_curinfo_get), slot(sm_tm_curinfo_store), slot(sm_tm_dbi_checker), slot(sm_tm_failure_message),
      slot(sm_tm_inquire), slot(sm_tm_iset), slot(sm_tm_msg_count_error), slot(sm_tm_msg_error),
      slot(sm_tm_msg_emsg), slot(sm_tm_old_bi_context), slot(sm_tm_pcopy), slot(sm_tm_pinquire), slot(sm_tm_pset),
      slot(sm_tm_push_model_event), slot(sm_tp_exec), slot(sm_tm_handling), slot(sm_tm_update_pkey),
      slot(sm_xa_begin), slot(sm_xa_commit), slot(sm_xa_err_msg), slot(sm_xa_in_tran), slot(sm_xa_mon_err_msg),
      slot(sm_xa_rollback), slot(tm_named_int_get), slot(tm_named_int_set)};
  // Position is the whole contract, since the table holds no names. Counting from 0,
  // dm_cursor_connection is slot 0, sm_tp_exec slot 53 and tm_named_int_set slot 63, so an entry
  // inserted in the middle would shift each later one and models would call the wrong function.
  // More entries than DBM_MODEL_SLOTS fail to compile, but fewer leave null pointers at the end
  // without an error.
  dbm_copy_tm_services(table);
  // sm_xa_in_tran also fills slot 59 of the table; here it goes to the database manager together
  // with tm_tp_notify, which has no slot. Replacing it in one place leaves the other pointing at
  // the old function.
  dbm_set_tp_services(tm_tp_notify, sm_xa_in_tran);
}

// The data transfer function (sm_transfer) is installed with the screen
// manager's own functions.
reg_func_entry g_int_rows[] = {
    {"dm_set_empty_is_null(i)", reg_fn(&dm_set_empty_is_null), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_set_regenerate_sql(i)", reg_fn(&dm_set_regenerate_sql), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_set_selective_update(i)", reg_fn(&dm_set_selective_update), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_set_selective_insert(i)", reg_fn(&dm_set_selective_insert), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_exec_sql(i,s)", reg_fn(&dm_exec_sql), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_home()", reg_fn(&sm_home), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_command(s)", reg_fn(&sm_tm_command), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_errorlog(i,i,s)", reg_fn(&sm_tm_errorlog), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_inquire(i)", reg_fn(&sm_tm_inquire), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_iset(i,i)", reg_fn(&sm_tm_iset), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_pset(i,s)", reg_fn(&sm_tm_pset), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_gen_sql_info(i,s)", reg_fn(&dm_gen_sql_info), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_free_sql_info(i)", reg_fn(&dm_free_sql_info), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_dbi_checker(i)", reg_fn(&sm_tm_dbi_checker), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_msg_count_error(s,i,i)", reg_fn(&sm_tm_msg_count_error), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_msg_error(s,i)", reg_fn(&sm_tm_msg_error), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_msg_emsg(s,i)", reg_fn(&sm_tm_msg_emsg), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_clear(i)", reg_fn(&sm_tm_clear), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_bi_initialize()", reg_fn(&sm_bi_initialize), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_bi_reinitialize()", reg_fn(&sm_bi_reinitialize), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_bi_copy()", reg_fn(&sm_bi_copy), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_val_relative()", reg_fn(&val_relative), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_query_msg(s)", reg_fn(&sm_query_msg), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_n_intval(s)", reg_fn(&sm_n_intval), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_is_cursor(s)", reg_fn(&dm_is_cursor), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_message_box(s,s,i,s)", reg_fn(&sm_message_box), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_command_errset(s,i)", reg_fn(&sm_tm_command_errset), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_command_emsgset(s,i)", reg_fn(&sm_tm_command_emsgset), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_push_model_event(i)", reg_fn(&sm_tm_push_model_event), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_pop_model_event()", reg_fn(&sm_tm_pop_model_event), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_clear_model_events()", reg_fn(&sm_tm_clear_model_events), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_failure_message(i,s,s)", reg_fn(&sm_tm_failure_message), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_dbms(s)", reg_fn(&dm_dbms), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_prop_set(i,i,s)", reg_fn(&sm_tm_prop_set), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_n_tm_prop_set(s,i,s)", reg_fn(&sm_n_tm_prop_set), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_prop_set_m(i,i,i,s)", reg_fn(&sm_tm_prop_set_m), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_n_tm_prop_set_m(s,i,i,s)", reg_fn(&sm_n_tm_prop_set_m), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_event(s)", reg_fn(&sm_tm_event), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_gen_change_select_list(s,s,s,i)", reg_fn(&dm_gen_change_select_list), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_gen_change_execute_using(s,s,s,i,i,i)", reg_fn(&dm_gen_change_execute_using), REG_IMPL_NATIVE, kInt, 0,
     0},
    {"dm_gen_change_select_from(s,s,s,i)", reg_fn(&dm_gen_change_select_from), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_gen_change_select_where(s,s,i)", reg_fn(&dm_gen_change_select_where), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_gen_change_select_group_by(s,s,i)", reg_fn(&dm_gen_change_select_group_by), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_gen_change_select_having(s,s,i)", reg_fn(&dm_gen_change_select_having), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_gen_change_select_order_by(s,s,i,i)", reg_fn(&dm_gen_change_select_order_by), REG_IMPL_NATIVE, kInt, 0,
     0},
    {"dm_gen_change_select_suffix(s,s)", reg_fn(&dm_gen_change_select_suffix), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_gen_set_select_suffix(s)", reg_fn(&dm_gen_set_select_suffix), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_synchronization(i)", reg_fn(&sm_tm_synchronization), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_rm_tvlist()", reg_fn(&sm_tm_rm_tvlist), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_gen_get_tv_alias(s)", reg_fn(&dm_gen_get_tv_alias), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_tm_continuation_validity(i)", reg_fn(&sm_tm_continuation_validity), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_cursor_consistent(s)", reg_fn(&dm_cursor_consistent), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_set_max_bind_name_len(i)", reg_fn(&sm_tm_set_max_bind_name_len), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_disable_styles()", reg_fn(&dm_disable_styles), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_enable_styles()", reg_fn(&dm_enable_styles), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_clear_no_select(i)", reg_fn(&sm_tm_clear_no_select), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_set_tm_clear_fast(i)", reg_fn(&dm_set_tm_clear_fast), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_handling(i)", reg_fn(&sm_tm_handling), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_update_pkey()", reg_fn(&sm_tm_update_pkey), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_set_tm_protect_elements(i)", reg_fn(&dm_set_tm_protect_elements), REG_IMPL_NATIVE, kInt, 0, 0},
};

// The name strings carry a call signature, i for an integer argument and s for a string, which has
// to agree with the C function's parameters. For example, sm_tm_prop_get_m(i,i,i) and
// sm_n_tm_prop_get_m(s,i,i) differ in the first argument, a number in one and a name in the other.
reg_func_entry g_text_rows[] = {
    {"sm_tm_pinquire(i)", reg_fn(&sm_tm_pinquire), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_msg_get(i)", reg_fn(&sm_msg_get), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_tm_prop_get(i,i)", reg_fn(&sm_tm_prop_get), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_n_tm_prop_get(s,i)", reg_fn(&sm_n_tm_prop_get), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_tm_prop_get_m(i,i,i)", reg_fn(&sm_tm_prop_get_m), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_n_tm_prop_get_m(s,i,i)", reg_fn(&sm_n_tm_prop_get_m), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_tm_event_name(i)", reg_fn(&sm_tm_event_name), REG_IMPL_NATIVE, kText, 0, 0},
    {"dm_cursor_connection(s)", reg_fn(&dm_cursor_connection), REG_IMPL_NATIVE, kText, 0, 0},
    {"dm_cursor_engine(s)", reg_fn(&dm_cursor_engine), REG_IMPL_NATIVE, kText, 0, 0},
};

// These names have no argument list and their flags are 0, neither kInt nor kText, because they
// are installed as FIELD_FUNC and not as PROTO_FUNC. Moving a row to another table therefore takes
// a new name string and new flags too.
reg_func_entry g_field_rows[] = {
    {"sm_fkeyval", reg_fn(&sm_fkeyval), REG_IMPL_NATIVE, 0, 0, 0},
    {"dm_set_ptocc", reg_fn(&dm_set_ptocc), REG_IMPL_NATIVE, 0, 0, 0},
};

// Taking the array by reference lets the compiler supply N, so a row added to a table is counted
// without a second edit: g_text_rows comes in with N = 9 and g_field_rows with N = 2. A plain
// pointer to rows does not match this template.
template <size_t N>
void install(int kind, reg_func_entry (&rows)[N]) {
  // sm_install takes the count by address, hence a named int instead of N itself.
  int count = static_cast<int>(N);
  sm_install(kind, rows, &count);
}

// The text of a TM property of an object, for values fetched into widgets.
const char *read_tm_prop(void *object, int property, int occurrence) {
  // A null object gives null without a call to tm_obj_prop; otherwise its pointer is passed on as
  // it is, not copied.
  return object ? tm_obj_prop(object, property, occurrence) : nullptr;
}

}  // namespace

// C linkage gives the function a plain symbol name. Services, script functions and hooks are set
// up first, the menu items that rely on them last. There is no early return, so a second call goes
// through each step again, and the result is 0 each time.
extern "C" int dm_dbi6_init(void) {
  copy_services();
  install(PROTO_FUNC, g_int_rows);
  install(PROTO_FUNC, g_text_rows);
  install(FIELD_FUNC, g_field_rows);
  // Handed over as a callback, so the database manager can read TM properties without naming a
  // transaction manager function.
  dbm_set_tm_prop_reader(read_tm_prop);
  tm_fill_layer_hooks();
  tm_styles_init();
  tm_install_hooks(1);
  dbm_dialogs_init();
  dbm_register_db_props();
  // The two menu entries are made active after the registrations above, so a user cannot pick one
  // before the functions and dialogs it may need are in place. The new state travels in the
  // integer argument, 1 for active, and the text argument stays null.
  sm_n_mnitem_change(MNL_APPLIC, "smsysmen", "sm_main_menu", "sm_database", MNI_ACTIVE, 1, nullptr);
  sm_n_mnitem_change(MNL_APPLIC, "smsysmen", "sm_main_menu", "sm_transaction", MNI_ACTIVE, 1, nullptr);
  return 0;
}
