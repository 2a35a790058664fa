// The transaction manager's Java natives (the host record's types are the
// database manager's, which every Java host uses).
#pragma once
#include "dbms/java_natives.h"

extern "C" {
// Keeps the record and answers the host's registration result; -1 without
// a record or hook.
int jvm_register_tm_natives(const jvm_host_record *host);
// The kept record (hook null before registration).
jvm_host_record tm_java_host(void);
// The transaction manager's table and its size.
const jvm_native_method *tm_java_natives(int *count);
}
