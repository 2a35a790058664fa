// The database manager's Java natives: the exported dm_ functions Java
// calls, bound to one class of their own through the Java host's hook.
#include "dbms/java_natives.h"

#include "dbms/dbm_state.h"
#include "dbms/dbms.h"

using namespace fw::dbms;

namespace {

// Pairs Java method names and signatures with the C functions that answer them and binds the table
// to one Java class through the host's hook. Registration stores the host record in the shared
// manager state, which dm_java_host later reads back; dm_java_natives gives out the same table
// without needing a host.
constexpr const char *kClass = "com.stelmaran.jni.DMFunctions";

// Java signatures of the argument shapes used below.
constexpr const char *S_I = "(Ljava/lang/String;)I";
constexpr const char *S_S = "(Ljava/lang/String;)Ljava/lang/String;";
constexpr const char *SS_I = "(Ljava/lang/String;Ljava/lang/String;)I";
constexpr const char *SSI_I = "(Ljava/lang/String;Ljava/lang/String;I)I";
constexpr const char *I_I = "(I)I";

template <typename F>
void *fn(F *f) {
  // The cast drops the function's type, so the compiler cannot check a table entry's signature
  // against its function.
  return reinterpret_cast<void *>(f);
}

const jvm_native_method kNatives[] = {
    {"dm_blob_set_mlt", SS_I, fn(&dm_blob_set_mlt)},
    {"dm_convert_empty", I_I, fn(&dm_convert_empty)},
    {"dm_cursor_connection", S_S, fn(&dm_cursor_connection)},
    {"dm_cursor_consistent", S_I, fn(&dm_cursor_consistent)},
    {"dm_cursor_engine", S_S, fn(&dm_cursor_engine)},
    {"dm_dbms", S_I, fn(&dm_dbms)},
    {"dm_dbms_noexp", S_I, fn(&dm_dbms_noexp)},
    {"dm_get_connection_option", SS_I, fn(&dm_get_connection_option)},
    {"dm_get_driver_option", SS_I, fn(&dm_get_driver_option)},
    {"dm_is_connection", S_I, fn(&dm_is_connection)},
    {"dm_is_cursor", S_I, fn(&dm_is_cursor)},
    {"dm_is_engine", S_I, fn(&dm_is_engine)},
    {"dm_set_conn_pool_size", I_I, fn(&dm_set_conn_pool_size)},
    {"dm_set_connection_option", SSI_I, fn(&dm_set_connection_option)},
    {"dm_set_driver_option", SSI_I, fn(&dm_set_driver_option)},
    {"dm_set_max_fetches", I_I, fn(&dm_set_max_fetches)},
    {"dm_set_max_rows_per_fetch", I_I, fn(&dm_set_max_rows_per_fetch)},
    {"dm_set_onevent", S_I, fn(&dm_set_onevent)},
};
constexpr int kCount = int(sizeof kNatives / sizeof kNatives[0]);
// Adding or removing a row stops the build until this number is changed too.
static_assert(kCount == 18);

}  // namespace

extern "C" {

int jvm_register_dm_natives(const jvm_host_record *host) {
  if (!host || !host->hook) return -1;
  // Copied by value before the hook runs, so the record stays kept even when the hook reports a
  // failure.
  state().java_host = *host;
  return host->hook(JVM_HOOK_REGISTER, kClass, kNatives, kCount);
}

jvm_host_record dm_java_host(void) { return state().java_host; }

const jvm_native_method *dm_java_natives(int *count) {
  if (count) *count = kCount;
  return kNatives;
}

}  // extern "C"
