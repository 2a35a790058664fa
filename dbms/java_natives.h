// Registration of C functions as Java native methods. A Java host (the
// bridge that runs a virtual machine in this process) hands each module a
// host record; the module keeps it and asks the host to bind its own table
// to its own class, so the module needs nothing of the host but these types.
#pragma once
extern "C" {

// One native method: its Java name, its Java signature text and the C
// function that answers it (C types; the host converts strings and holds
// its monitor around the call).
struct jvm_native_method {
  const char *name;
  const char *signature;
  void *fn;
};

// The host's hook: (code, further arguments by code) -> int.
typedef int (*jvm_host_hook_fn)(int code, ...);
// Hook code: (class name, const jvm_native_method *table, int count) binds
// the table to the named class; -1 when there is no such class.
enum { JVM_HOOK_REGISTER = 1002 };

// What a module keeps of the host: its hook and the object whose monitor
// Java threads hold while they are in the engine.
struct jvm_host_record {
  jvm_host_hook_fn hook;
  void *monitor;
};

// The database manager's natives: keeps the record and answers the host's
// registration result; -1 without a record or hook.
int jvm_register_dm_natives(const jvm_host_record *host);
// The kept record (hook null before registration).
jvm_host_record dm_java_host(void);
// The database manager's table and its size.
const jvm_native_method *dm_java_natives(int *count);
}
