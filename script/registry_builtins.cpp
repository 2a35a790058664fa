// The built-in list: the engine functions that scripts may call by name.
//
// One row per exported function of the list that exists, in the list's
// order; a function that comes later adds its row in its place.
#include "display/display.h"
#include "display/screen_menus.h"
#include "executive/amounts.h"
#include "executive/bundles.h"
#include "executive/ctrl_strings.h"
#include "executive/entry_exit.h"
#include "executive/field_arrays.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/form_stack.h"
#include "executive/groups_selection.h"
#include "executive/input_loop.h"
#include "executive/inquire_screen.h"
#include "executive/key_input.h"
#include "executive/key_names.h"
#include "executive/keys.h"
#include "executive/local_data_blocks.h"
#include "executive/number_fields.h"
#include "executive/screen_open.h"
#include "executive/window_select.h"
#include "executive/window_stack.h"
#include "foundation/datetime.h"
#include "foundation/inquire.h"
#include "foundation/keys_video.h"
#include "foundation/library.h"
#include "foundation/messages.h"
#include "foundation/os/os.h"
#include "foundation/runtime_options.h"
#include "foundation/setup.h"
#include "foundation/trace.h"
#include "foundation/util/char_class.h"
#include "screen/create.h"
#include "screen/form_writer.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_registry.h"
#include "screen/resident_forms.h"
#include "script/calc_exec.h"
#include "script/registry.h"
#include "script/registry_internal.h"
#include "script/vorl_call.h"
#include "script/vorl_exec.h"
#include "script/vorl_modules.h"

namespace fw::script {
namespace {

// Flag bytes of built-in rows by result.
constexpr uint8_t kInt = REG_F_EXPR;
// The string bit makes reg_call_native keep the full pointer that the function returns and hand it
// over in NativeResult::s. Under kInt the same pointer would be cut to its low 32 bits. Only the
// pointer is passed on there, the characters are not copied. In a direct call reg_invoke puts it
// in the registry state's string_result and leaves its own int result at 0, so a caller that wants
// the text goes through reg_invoke_string. The string bit is tested before the double and discard
// bits, so it would win if a row combined them.
constexpr uint8_t kText = REG_F_EXPR | REG_F_STRING;
// A double needs its own bit because it comes back in a floating-point register, while ints and
// pointers come back in an integer one. With the wrong bit the call still runs, but the result is
// read from a register the function never set. For example, sm_n_dblval marked kInt would yield
// whatever the integer register happened to hold. After a direct call the value waits in
// double_result, which reg_invoke_double resets to 0.0 beforehand, so a call that does not take
// place gives 0.0 and not the previous answer.
constexpr uint8_t kDouble = REG_F_EXPR | REG_F_DOUBLE;
// This is for functions without a usable result. The libffi version of reg_call_native then
// declares a void return, the Windows version makes an integer call and drops the value, and both
// leave NativeResult at its zero defaults. The dispatcher follows the same bit: reg_invoke returns
// 0, reg_invoke_string an empty string and reg_invoke_double 0.0. A function whose status code
// matters to scripts must therefore be kInt, because under this byte the code would be lost.
constexpr uint8_t kNone = REG_F_EXPR | REG_F_DISCARD;

// Each name doubles as the prototype, with one letter per argument: i for an int, s for text
// passed as a pointer. So sm_ww_write(i,s,i) takes an int, a pointer and an int, and returns an
// int by its kInt byte. reg_fn stores every function as one common pointer type, so the compiler
// cannot check letters or flag byte against the real signature; change them together with the
// function. There is no letter for a double, as NativeArg carries only ints and pointers. The
// longest row, sm_viewport, has six arguments, which is exactly kMaxProtoArgs.
reg_func_entry g_builtins[] = {
    {"sm_mnscript_load(i,s)", reg_fn(&sm_mnscript_load), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_mnscript_unload(i,s)", reg_fn(&sm_mnscript_unload), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_menu_install(i,i,s,s)", reg_fn(&sm_menu_install), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_menu_remove(i)", reg_fn(&sm_menu_remove), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_allget(i)", reg_fn(&sm_allget), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_amt_format(i,s)", reg_fn(&sm_amt_format), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_e_amt_format(s,i,s)", reg_fn(&sm_e_amt_format), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_i_amt_format(s,i,s)", reg_fn(&sm_i_amt_format), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_n_amt_format(s,s)", reg_fn(&sm_n_amt_format), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_o_amt_format(i,i,s)", reg_fn(&sm_o_amt_format), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_append_bundle_data(s,i,s)", reg_fn(&sm_append_bundle_data), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_append_bundle_done(s)", reg_fn(&sm_append_bundle_done), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_append_bundle_item(s)", reg_fn(&sm_append_bundle_item), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_l_at_cur(i,s)", reg_fn(&sm_l_at_cur), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_r_at_cur(s)", reg_fn(&sm_r_at_cur), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_backtab()", reg_fn(&sm_backtab), REG_IMPL_NATIVE, kNone, 0, 0},
    {"sm_base_fldno(i)", reg_fn(&sm_base_fldno), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_bel()", reg_fn(&sm_bel), REG_IMPL_NATIVE, kNone, 0, 0},
    {"sm_bitop(i,i,i)", reg_fn(&sm_bitop), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_a_bitop(s,i,i)", reg_fn(&sm_a_bitop), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_e_bitop(s,i,i,i)", reg_fn(&sm_e_bitop), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_i_bitop(s,i,i,i)", reg_fn(&sm_i_bitop), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_n_bitop(s,i,i)", reg_fn(&sm_n_bitop), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_o_bitop(i,i,i,i)", reg_fn(&sm_o_bitop), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_t_bitop(i,i,i)", reg_fn(&sm_t_bitop), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_bkrect(i,i,i,i,i)", reg_fn(&sm_bkrect), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_c_off()", reg_fn(&sm_c_off), REG_IMPL_NATIVE, kNone, 0, 0},
    {"sm_c_on()", reg_fn(&sm_c_on), REG_IMPL_NATIVE, kNone, 0, 0},
    {"sm_c_vis(i)", reg_fn(&sm_c_vis), REG_IMPL_NATIVE, kNone, 0, 0},
    {"sm_calc(i,i,s)", reg_fn(&sm_calc), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_cancel(i)", reg_fn(&sm_cancel), REG_IMPL_NATIVE, kNone, 0, 0},
    {"sm_clear_array(i)", reg_fn(&sm_clear_array), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_n_clear_array(s)", reg_fn(&sm_n_clear_array), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_1clear_array(i)", reg_fn(&sm_1clear_array), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_n_1clear_array(s)", reg_fn(&sm_n_1clear_array), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_close_window()", reg_fn(&sm_close_window), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_close_screen()", reg_fn(&sm_close_screen), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_copyarray(i,i)", reg_fn(&sm_copyarray), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_n_copyarray(s,s)", reg_fn(&sm_n_copyarray), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_create_bundle(s)", reg_fn(&sm_create_bundle), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_d_msg_line(s,i)", reg_fn(&sm_d_msg_line), REG_IMPL_NATIVE, kNone, 0, 0},
    {"sm_i_dblval(s,i)", reg_fn(&sm_i_dblval), REG_IMPL_NATIVE, kDouble, 0, 0},
    {"sm_n_dblval(s)", reg_fn(&sm_n_dblval), REG_IMPL_NATIVE, kDouble, 0, 0},
    {"sm_dd_able(i)", reg_fn(&sm_dd_able), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_delay_cursor(i)", reg_fn(&sm_delay_cursor), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_deselect(s,i)", reg_fn(&sm_deselect), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_i_doccur(s,i,i)", reg_fn(&sm_i_doccur), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_o_doccur(i,i,i)", reg_fn(&sm_o_doccur), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_finquire(i,i)", reg_fn(&sm_finquire), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_e_finquire(s,i,i)", reg_fn(&sm_e_finquire), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_i_finquire(s,i,i)", reg_fn(&sm_i_finquire), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_n_finquire(s,i)", reg_fn(&sm_n_finquire), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_o_finquire(i,i,i)", reg_fn(&sm_o_finquire), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_file_copy(s,s,s)", reg_fn(&sm_file_copy), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_file_move(s,s,s)", reg_fn(&sm_file_move), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_file_remove(s)", reg_fn(&sm_file_remove), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_file_exists(s)", reg_fn(&sm_file_exists), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tmpnam()", reg_fn(&sm_tmpnam), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_e_fldno(s,i)", reg_fn(&sm_e_fldno), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_i_fldno(s,i)", reg_fn(&sm_i_fldno), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_n_fldno(s)", reg_fn(&sm_n_fldno), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_o_fldno(i,i)", reg_fn(&sm_o_fldno), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_flush()", reg_fn(&sm_flush), REG_IMPL_NATIVE, kNone, 0, 0},
    {"sm_l_form(i,s)", reg_fn(&sm_l_form), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_r_form(s)", reg_fn(&sm_r_form), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_i_fptr(s,i)", reg_fn(&sm_i_fptr), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_n_fptr(s)", reg_fn(&sm_n_fptr), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_free_bundle(s)", reg_fn(&sm_free_bundle), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_fval(i)", reg_fn(&sm_fval), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_e_fval(s,i)", reg_fn(&sm_e_fval), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_i_fval(s,i)", reg_fn(&sm_i_fval), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_n_fval(s)", reg_fn(&sm_n_fval), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_o_fval(i,i)", reg_fn(&sm_o_fval), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_get_bundle_data(s,i,i)", reg_fn(&sm_get_bundle_data), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_get_bundle_item_count(s)", reg_fn(&sm_get_bundle_item_count), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_get_bundle_occur_count(s,i)", reg_fn(&sm_get_bundle_occur_count), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_get_next_bundle_name(s)", reg_fn(&sm_get_next_bundle_name), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_getcurno()", reg_fn(&sm_getcurno), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_getenv(s)", reg_fn(&sm_getenv), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_getkey()", reg_fn(&sm_getkey), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_gofield(i)", reg_fn(&sm_gofield), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_o_gofield(i,i)", reg_fn(&sm_o_gofield), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_gp_inquire(s,i)", reg_fn(&sm_gp_inquire), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_n_gval(s)", reg_fn(&sm_n_gval), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_ww_length(i)", reg_fn(&sm_ww_length), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_n_ww_length(s)", reg_fn(&sm_n_ww_length), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_ww_write(i,s,i)", reg_fn(&sm_ww_write), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_n_ww_write(s,s,i)", reg_fn(&sm_n_ww_write), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_set_help()", reg_fn(&sm_set_help), REG_IMPL_NATIVE, kNone, 0, 0},
    {"sm_home()", reg_fn(&sm_home), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_input(i)", reg_fn(&sm_input), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_inquire(i)", reg_fn(&sm_inquire), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_i_intval(s,i)", reg_fn(&sm_i_intval), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_n_intval(s)", reg_fn(&sm_n_intval), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_i_ioccur(s,i,i)", reg_fn(&sm_i_ioccur), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_o_ioccur(i,i,i)", reg_fn(&sm_o_ioccur), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_is_bundle(s)", reg_fn(&sm_is_bundle), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_isabort(i)", reg_fn(&sm_isabort), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_iset(i,i)", reg_fn(&sm_iset), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_isselected(s,i)", reg_fn(&sm_isselected), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_issv(s)", reg_fn(&sm_issv), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_load_screen(s)", reg_fn(&sm_load_screen), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_unload_screen(s)", reg_fn(&sm_unload_screen), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_i_itofield(s,i,i)", reg_fn(&sm_i_itofield), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_n_itofield(s,i)", reg_fn(&sm_n_itofield), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_jclose()", reg_fn(&sm_jclose), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_jform(s)", reg_fn(&sm_jform), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_vorlcall(s)", reg_fn(&sm_vorlcall), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_dvorlcall(s)", reg_fn(&sm_dvorlcall), REG_IMPL_NATIVE, kDouble, 0, 0},
    {"sm_svorlcall(s)", reg_fn(&sm_svorlcall), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_vorlpublic(s)", reg_fn(&sm_vorlpublic), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_n_vorlpublic(s,s)", reg_fn(&sm_n_vorlpublic), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_vorlunload(s)", reg_fn(&sm_vorlunload), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_jwindow(s)", reg_fn(&sm_jwindow), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_key_integer(s)", reg_fn(&sm_key_integer), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_keyfilter(i)", reg_fn(&sm_keyfilter), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_keyhit(i)", reg_fn(&sm_keyhit), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_n_keyinit(s)", reg_fn(&sm_n_keyinit), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_keyoption(i,i,i)", reg_fn(&sm_keyoption), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_l_close(i)", reg_fn(&sm_l_close), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_l_open(s)", reg_fn(&sm_l_open), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_l_open_write(s)", reg_fn(&sm_l_open_write), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_l_open_syslib(s)", reg_fn(&sm_l_open_syslib), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_last()", reg_fn(&sm_last), REG_IMPL_NATIVE, kNone, 0, 0},
    {"sm_launch(s)", reg_fn(&sm_launch), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_n_ldb_fldno(s,s)", reg_fn(&sm_n_ldb_fldno), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_n_ldb_h_fldno(s,i)", reg_fn(&sm_n_ldb_h_fldno), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_ldb_get_active()", reg_fn(&sm_ldb_get_active), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_ldb_get_inactive()", reg_fn(&sm_ldb_get_inactive), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_ldb_get_next_active(i)", reg_fn(&sm_ldb_get_next_active), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_ldb_get_next_inactive(i)", reg_fn(&sm_ldb_get_next_inactive), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_ldb_handle(s)", reg_fn(&sm_ldb_handle), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_ldb_is_loaded(s)", reg_fn(&sm_ldb_is_loaded), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_ldb_load(s)", reg_fn(&sm_ldb_load), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_ldb_name(i)", reg_fn(&sm_ldb_name), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_ldb_next_handle(i)", reg_fn(&sm_ldb_next_handle), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_ldb_pop()", reg_fn(&sm_ldb_pop), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_ldb_push()", reg_fn(&sm_ldb_push), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_ldb_putfield(i,s,s)", reg_fn(&sm_ldb_putfield), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_i_ldb_putfield(s,i,s,s)", reg_fn(&sm_i_ldb_putfield), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_n_ldb_putfield(s,s,s)", reg_fn(&sm_n_ldb_putfield), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_o_ldb_putfield(i,i,s,s)", reg_fn(&sm_o_ldb_putfield), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_ldb_h_putfield(i,i,s)", reg_fn(&sm_ldb_h_putfield), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_i_ldb_h_putfield(s,i,i,s)", reg_fn(&sm_i_ldb_h_putfield), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_n_ldb_h_putfield(s,i,s)", reg_fn(&sm_n_ldb_h_putfield), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_o_ldb_h_putfield(i,i,i,s)", reg_fn(&sm_o_ldb_h_putfield), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_ldb_state_get(s,i)", reg_fn(&sm_ldb_state_get), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_ldb_h_state_get(i,i)", reg_fn(&sm_ldb_h_state_get), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_ldb_state_set(s,i,i)", reg_fn(&sm_ldb_state_set), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_ldb_h_state_set(i,i,i)", reg_fn(&sm_ldb_h_state_set), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_ldb_unload(s)", reg_fn(&sm_ldb_unload), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_ldb_h_unload(i)", reg_fn(&sm_ldb_h_unload), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_lstore()", reg_fn(&sm_lstore), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_m_flush()", reg_fn(&sm_m_flush), REG_IMPL_NATIVE, kNone, 0, 0},
    {"sm_max_occur(i)", reg_fn(&sm_max_occur), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_n_max_occur(s)", reg_fn(&sm_n_max_occur), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_message_box(s,s,i,s)", reg_fn(&sm_message_box), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_msg(i,i,s)", reg_fn(&sm_msg), REG_IMPL_NATIVE, kNone, 0, 0},
    {"sm_msg_get(i)", reg_fn(&sm_msg_get), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_msg_set(i,s)", reg_fn(&sm_msg_set), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_msgfind(i)", reg_fn(&sm_msgfind), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_msg_hastype(i)", reg_fn(&sm_msg_hastype), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_n_msg_read(s,i,i,s)", reg_fn(&sm_n_msg_read), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_d_msg_read(s,i,i)", reg_fn(&sm_d_msg_read), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_msg_del(i)", reg_fn(&sm_msg_del), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_msgread(s,i,i,s)", reg_fn(&sm_msgread), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_mwindow(s,i,i)", reg_fn(&sm_mwindow), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_name(i)", reg_fn(&sm_name), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_nl()", reg_fn(&sm_nl), REG_IMPL_NATIVE, kNone, 0, 0},
    {"sm_num_occurs(i)", reg_fn(&sm_num_occurs), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_n_num_occurs(s)", reg_fn(&sm_n_num_occurs), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_occur_no()", reg_fn(&sm_occur_no), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_off_gofield(i,i)", reg_fn(&sm_off_gofield), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_option(i,i)", reg_fn(&sm_option), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_pinquire(i)", reg_fn(&sm_pinquire), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_pset(i,s)", reg_fn(&sm_pset), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_putfield(i,s)", reg_fn(&sm_putfield), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_e_putfield(s,i,s)", reg_fn(&sm_e_putfield), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_i_putfield(s,i,s)", reg_fn(&sm_i_putfield), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_n_putfield(s,s)", reg_fn(&sm_n_putfield), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_o_putfield(i,i,s)", reg_fn(&sm_o_putfield), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_query_msg(s)", reg_fn(&sm_query_msg), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_receive(s)", reg_fn(&sm_receive), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_s_val()", reg_fn(&sm_s_val), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_save_screen(i,s)", reg_fn(&sm_save_screen), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_l_save_screen(i,i,s)", reg_fn(&sm_l_save_screen), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_sb_delete(i)", reg_fn(&sm_sb_delete), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_sb_format(i,s)", reg_fn(&sm_sb_format), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_sb_gettext(i)", reg_fn(&sm_sb_gettext), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_sb_insert(i,i,i)", reg_fn(&sm_sb_insert), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_sb_pop()", reg_fn(&sm_sb_pop), REG_IMPL_NATIVE, kNone, 0, 0},
    {"sm_sb_push()", reg_fn(&sm_sb_push), REG_IMPL_NATIVE, kNone, 0, 0},
    {"sm_sb_settext(i,s)", reg_fn(&sm_sb_settext), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_sdtime(s)", reg_fn(&sm_sdtime), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_select(s,i)", reg_fn(&sm_select), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_send(s)", reg_fn(&sm_send), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_setbkstat(s,i)", reg_fn(&sm_setbkstat), REG_IMPL_NATIVE, kNone, 0, 0},
    {"sm_setsibling()", reg_fn(&sm_setsibling), REG_IMPL_NATIVE, kNone, 0, 0},
    {"sm_setstatus(i)", reg_fn(&sm_setstatus), REG_IMPL_NATIVE, kNone, 0, 0},
    {"sm_shell(s,i)", reg_fn(&sm_shell), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_sibling(i)", reg_fn(&sm_sibling), REG_IMPL_NATIVE, kNone, 0, 0},
    {"sm_size_of_array(i)", reg_fn(&sm_size_of_array), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_n_size_of_array(s)", reg_fn(&sm_n_size_of_array), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_soption(i,s)", reg_fn(&sm_soption), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_tab()", reg_fn(&sm_tab), REG_IMPL_NATIVE, kNone, 0, 0},
    {"sm_trace(s)", reg_fn(&sm_trace), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_ungetkey(i)", reg_fn(&sm_ungetkey), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_viewport(i,i,i,i,i,i)", reg_fn(&sm_viewport), REG_IMPL_NATIVE, kNone, 0, 0},
    {"sm_wcount()", reg_fn(&sm_wcount), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_wdeselect()", reg_fn(&sm_wdeselect), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_l_window(i,s,i,i)", reg_fn(&sm_l_window), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_r_window(s,i,i)", reg_fn(&sm_r_window), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_wrotate(i)", reg_fn(&sm_wrotate), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_wselect(i)", reg_fn(&sm_wselect), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_n_wselect(s)", reg_fn(&sm_n_wselect), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_isalnum(i)", reg_fn(&sm_isalnum), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_isalpha(i)", reg_fn(&sm_isalpha), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_iscntrl(i)", reg_fn(&sm_iscntrl), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_islower(i)", reg_fn(&sm_islower), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_ispunct(i)", reg_fn(&sm_ispunct), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_isupper(i)", reg_fn(&sm_isupper), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tolower(i)", reg_fn(&sm_tolower), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_toupper(i)", reg_fn(&sm_toupper), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_slib_error()", reg_fn(&sm_slib_error), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_slib_install(s,i,i)", reg_fn(&sm_slib_install), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_slib_load(s)", reg_fn(&sm_slib_load), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_mouse_divisors(i,i)", reg_fn(&sm_mouse_divisors), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_ms_inquire(i)", reg_fn(&sm_ms_inquire), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_mus_form()", reg_fn(&sm_mus_form), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_getjctrl(i,i)", reg_fn(&sm_getjctrl), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_putjctrl(i,s,i)", reg_fn(&sm_putjctrl), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_prop_name_to_id(s)", reg_fn(&sm_prop_name_to_id), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_prop_error()", reg_fn(&sm_prop_error), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_prop_get_int(i,i)", reg_fn(&sm_prop_get_int), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_prop_get_str(i,i)", reg_fn(&sm_prop_get_str), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_prop_get_dbl(i,i)", reg_fn(&sm_prop_get_dbl), REG_IMPL_NATIVE, kDouble, 0, 0},
    {"sm_prop_get_x_int(i,i,i)", reg_fn(&sm_prop_get_x_int), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_prop_get_x_str(i,i,i)", reg_fn(&sm_prop_get_x_str), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_prop_get_x_dbl(i,i,i)", reg_fn(&sm_prop_get_x_dbl), REG_IMPL_NATIVE, kDouble, 0, 0},
    {"sm_prop_get_m_int(i,i,i)", reg_fn(&sm_prop_get_m_int), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_prop_get_m_str(i,i,i)", reg_fn(&sm_prop_get_m_str), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_prop_get_m_dbl(i,i,i)", reg_fn(&sm_prop_get_m_dbl), REG_IMPL_NATIVE, kDouble, 0, 0},
    {"sm_prop_set_int(i,i,i)", reg_fn(&sm_prop_set_int), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_prop_set_str(i,i,s)", reg_fn(&sm_prop_set_str), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_prop_set_x_int(i,i,i,i)", reg_fn(&sm_prop_set_x_int), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_prop_set_x_str(i,i,i,s)", reg_fn(&sm_prop_set_x_str), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_prop_set_m_int(i,i,i,i)", reg_fn(&sm_prop_set_m_int), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_prop_set_m_str(i,i,i,s)", reg_fn(&sm_prop_set_m_str), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_obj_delete_id(i)", reg_fn(&sm_obj_delete_id), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_obj_delete(s)", reg_fn(&sm_obj_delete), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_obj_copy_id(i,i)", reg_fn(&sm_obj_copy_id), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_obj_copy(s,s)", reg_fn(&sm_obj_copy), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_prop_id(s)", reg_fn(&sm_prop_id), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_prop_id_app()", reg_fn(&sm_prop_id_app), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_prop_id_screen(s,i)", reg_fn(&sm_prop_id_screen), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_prop_id_screen_num(i)", reg_fn(&sm_prop_id_screen_num), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_prop_id_widget(i,s)", reg_fn(&sm_prop_id_widget), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_prop_id_widget_num(i,i)", reg_fn(&sm_prop_id_widget_num), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_prop_id_element(i,s)", reg_fn(&sm_prop_id_element), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_prop_id_element_num(i,i)", reg_fn(&sm_prop_id_element_num), REG_IMPL_NATIVE, kInt, 0, 0},
};

}  // namespace
}  // namespace fw::script

using namespace fw::script;

extern "C" {

// Hands the whole table to sm_install as PROTO_FUNC rows, once per successful installation. The
// table has internal linkage, so this function is the only way its rows leave the file, and until
// it has succeeded the built-ins are not in the list. It returns nothing: a caller that must know
// whether installation worked has to look at builtins_installed in the registry state. Calling it
// again is harmless after success and is the way to retry after a failure.
void reg_install_builtins(void) {
  // The state must be bound by reference. The flag set at the end has to land in the one shared
  // RegistryState; with a copy it would vanish on return, and the next call would install all the
  // rows a second time.
  RegistryState &st = reg_state();
  // The flag stands for the table as a whole, not for single rows, and it is tested before
  // anything else is touched, so a repeated call does not reach sm_install. The test does not look
  // at the list itself. Code that empties the prototype list or resets the registry must therefore
  // also clear this flag, or later calls will return here and the built-ins will stay absent.
  if (st.builtins_installed) return;
  // The table has no closing row, so this count is the only thing that tells sm_install where it
  // ends. Dividing the two sizes gives the number of rows at compile time, so adding or removing a
  // row needs no change here. It works only because g_builtins is visible as an array; through a
  // pointer, sizeof would measure the pointer instead. The count is a plain local because
  // sm_install takes its address. Its value after the call is not read, and a retry computes it
  // afresh, so nothing carries over from a failed attempt.
  int count = static_cast<int>(sizeof g_builtins / sizeof g_builtins[0]);
  // A failed installation leaves the list as it was and may be tried again.
  if (sm_install(PROTO_FUNC, g_builtins, &count)) st.builtins_installed = true;
}

}  // extern "C"
