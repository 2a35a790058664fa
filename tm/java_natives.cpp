// The transaction manager's Java natives: its commands, inquiries,
// messages, before images and SQL-generator changes, bound to one class of
// their own through the Java host's hook.
#include "tm/java_natives.h"

#include "dbms/db_props.h"
#include "tm/before_images.h"
#include "tm/command.h"
#include "tm/sql_gen.h"
#include "tm/styles.h"
#include "tm/tm.h"
#include "tm/tm_internal.h"

using namespace fw::tm;

namespace {

// Publishes the transaction manager's C functions to Java as one table of name, signature and
// function pointer. jvm_register_tm_natives keeps the host's record in the shared state, then
// hands the class name and the table to the host's hook. The other two functions give out the kept
// record and the table. The table is constant, so a second registration passes the same entries
// and only replaces the record.
constexpr const char *kClass = "com.stelmaran.jni.TMFunctions";

// Java signatures, by argument and result shape ("S" a string).
#define JS "Ljava/lang/String;"
constexpr const char *V_I = "()I";
constexpr const char *V_V = "()V";
constexpr const char *I_I = "(I)I";
constexpr const char *II_I = "(II)I";
constexpr const char *I_S = "(I)" JS;
constexpr const char *S_I = "(" JS ")I";
constexpr const char *S_S = "(" JS ")" JS;
constexpr const char *IS_I = "(I" JS ")I";
constexpr const char *SI_I = "(" JS "I)I";
constexpr const char *SI_V = "(" JS "I)V";
constexpr const char *SS_I = "(" JS JS ")I";
constexpr const char *SSI_I = "(" JS JS "I)I";
// Adjacent literals join into one string, so this is (Ljava/lang/String;Ljava/lang/String;II)I,
// which takes two strings and two ints and returns an int.
constexpr const char *SSII_I = "(" JS JS "II)I";
constexpr const char *SSSI_I = "(" JS JS JS "I)I";
constexpr const char *SSSIII_I = "(" JS JS JS "III)I";
constexpr const char *SSSI_V = "(" JS JS JS "I)V";
constexpr const char *SII_V = "(" JS "II)V";
constexpr const char *IIS_I = "(II" JS ")I";
constexpr const char *ISS_I = "(I" JS JS ")I";
#undef JS

// The cast drops the function's type, so the compiler cannot check a row against its descriptor.
// When a function's parameters change, its descriptor has to be changed by hand.
template <typename F>
void *fn(F *f) {
  return reinterpret_cast<void *>(f);
}

// A row ties a Java name to the C function of the same name. sm_tm_error, for instance, has
// SSSI_V: three strings and an int, with no result.
const jvm_native_method kNatives[] = {
    {"dm_disable_styles", V_I, fn(&dm_disable_styles)},
    {"dm_enable_styles", V_I, fn(&dm_enable_styles)},
    {"dm_exec_sql", IS_I, fn(&dm_exec_sql)},
    {"dm_free_sql_info", I_I, fn(&dm_free_sql_info)},
    {"dm_gen_change_execute_using", SSSIII_I, fn(&dm_gen_change_execute_using)},
    {"dm_gen_change_select_from", SSSI_I, fn(&dm_gen_change_select_from)},
    {"dm_gen_change_select_group_by", SSI_I, fn(&dm_gen_change_select_group_by)},
    {"dm_gen_change_select_having", SSI_I, fn(&dm_gen_change_select_having)},
    {"dm_gen_change_select_list", SSSI_I, fn(&dm_gen_change_select_list)},
    {"dm_gen_change_select_order_by", SSII_I, fn(&dm_gen_change_select_order_by)},
    {"dm_gen_change_select_suffix", SS_I, fn(&dm_gen_change_select_suffix)},
    {"dm_gen_change_select_where", SSI_I, fn(&dm_gen_change_select_where)},
    {"dm_gen_get_tv_alias", S_S, fn(&dm_gen_get_tv_alias)},
    {"dm_gen_sql_info", IS_I, fn(&dm_gen_sql_info)},
    {"dm_set_tm_clear_fast", I_I, fn(&dm_set_tm_clear_fast)},
    {"dm_set_tm_protect_elements", I_I, fn(&dm_set_tm_protect_elements)},
    {"dm_val_relative", V_V, fn(&dm_val_relative)},
    {"sm_bi_compare", V_I, fn(&sm_bi_compare)},
    {"sm_bi_copy", V_I, fn(&sm_bi_copy)},
    {"sm_bi_initialize", V_I, fn(&sm_bi_initialize)},
    {"sm_tm_clear", I_I, fn(&sm_tm_clear)},
    {"sm_tm_clear_model_events", V_V, fn(&sm_tm_clear_model_events)},
    {"sm_tm_clear_no_select", I_I, fn(&sm_tm_clear_no_select)},
    {"sm_tm_command", S_I, fn(&sm_tm_command)},
    {"sm_tm_command_emsgset", SI_I, fn(&sm_tm_command_emsgset)},
    {"sm_tm_command_errset", SI_I, fn(&sm_tm_command_errset)},
    {"sm_tm_continuation_validity", I_I, fn(&sm_tm_continuation_validity)},
    {"sm_tm_dbi_checker", I_I, fn(&sm_tm_dbi_checker)},
    {"sm_tm_dbms", S_I, fn(&sm_tm_dbms)},
    {"sm_tm_error", SSSI_V, fn(&sm_tm_error)},
    {"sm_tm_errorlog", IIS_I, fn(&sm_tm_errorlog)},
    {"sm_tm_event", S_I, fn(&sm_tm_event)},
    {"sm_tm_event_name", I_S, fn(&sm_tm_event_name)},
    {"sm_tm_failure_message", ISS_I, fn(&sm_tm_failure_message)},
    {"sm_tm_handling", I_I, fn(&sm_tm_handling)},
    {"sm_tm_inquire", I_I, fn(&sm_tm_inquire)},
    {"sm_tm_iset", II_I, fn(&sm_tm_iset)},
    {"sm_tm_msg_count_error", SII_V, fn(&sm_tm_msg_count_error)},
    {"sm_tm_msg_emsg", SI_V, fn(&sm_tm_msg_emsg)},
    {"sm_tm_msg_error", SI_V, fn(&sm_tm_msg_error)},
    {"sm_tm_old_bi_context", I_I, fn(&sm_tm_old_bi_context)},
    {"sm_tm_pinquire", I_S, fn(&sm_tm_pinquire)},
    {"sm_tm_pop_model_event", V_I, fn(&sm_tm_pop_model_event)},
    {"sm_tm_pset", IS_I, fn(&sm_tm_pset)},
    {"sm_tm_push_model_event", I_I, fn(&sm_tm_push_model_event)},
    {"sm_tm_set_max_bind_name_len", I_I, fn(&sm_tm_set_max_bind_name_len)},
    {"sm_tm_set_save_backward", I_I, fn(&sm_tm_set_save_backward)},
    {"sm_tm_synchronization", I_I, fn(&sm_tm_synchronization)},
    {"sm_tm_update_pkey", V_I, fn(&sm_tm_update_pkey)},
};
constexpr int kCount = int(sizeof kNatives / sizeof kNatives[0]);
// Adding or dropping a row stops the build until this number is changed too.
static_assert(kCount == 49);

}  // namespace

extern "C" {

int jvm_register_tm_natives(const jvm_host_record *host) {
  // Checked before the state is touched, so a refused call leaves an earlier record in place.
  if (!host || !host->hook) return -1;
  // Stored before the hook runs, so tm_java_host already answers it during registration. It stays
  // even if the hook reports a failure.
  state().java_host = *host;
  return host->hook(JVM_HOOK_REGISTER, kClass, kNatives, kCount);
}

// Hands out a copy, so a caller's changes to it do not reach the kept record.
jvm_host_record tm_java_host(void) { return state().java_host; }

const jvm_native_method *tm_java_natives(int *count) {
  // The count is optional. The table has static storage, so callers must not free it.
  if (count) *count = kCount;
  return kNatives;
}

}  // extern "C"
