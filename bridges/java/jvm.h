// The Java bridge: a Java virtual machine in the engine's process, reached
// through JNI. jvm_start loads the machine's library, joins a machine that
// already runs or creates one, loads the support classes of zuv5.jar and
// installs the Java hook; jvm_stop undoes it. Java handlers then receive the
// engine's screen, field, group, grid and card events, and scripts create
// and call Java objects through the object API (systems 8, 9 and 7).
#pragma once

#include <jni.h>

#include <cstddef>

#include "dbms/java_natives.h"

extern "C" {

// Messages of the bridge (catalog numbers).
enum {
  JV_LOAD_DLL = 33228,
  JV_NO_SYMBOL = 33229,
  JV_INIT_JVM = 33230,
  JV_NO_CLASS = 33231,
  JV_NO_METHOD = 33232,
  JV_NO_CTOR = 33233,
  JV_NEW_OBJECT = 33234,
  JV_NO_ASSIGN = 33235,
  JV_NO_OBJECT = 33236,
  JV_NO_TAG = 33237,
  JV_REGISTER = 33238,
  JV_NOJAVA = 33239,
  JV_NOCLASS = 33240,
  JV_NOMETHOD = 33241,
  JV_EXCEPTION = 33243
};

// Codes of the Java hook besides the events (0-21) and registration (1002).
enum {
  JVM_HOOK_ENV = 22,         // (JNIEnv **out)
  JVM_HOOK_STR_FROM_C = 23,  // (jstring *out, JNIEnv *, const char *)
  JVM_HOOK_STR_FREE = 24,    // (char *)
  JVM_HOOK_STR_TO_C = 25,    // (char **out, JNIEnv *, jstring)
  JVM_HOOK_ATTACH = 1000,
  JVM_HOOK_RELEASE = 1001,
  JVM_HOOK_SCREEN_METHOD = 1005  // (screen, method name, jvm_method_result *)
};

// Result record of a screen method (hook code 1005), owned by the caller:
// the value by kind (2 double, 4 boolean, 8 heap string, 16 int, 128 the id
// of a new Java object; any other kind none) and, for a string, its length
// plus one.
enum { JVM_RESULT_DOUBLE = 2, JVM_RESULT_BOOL = 4, JVM_RESULT_STRING = 8, JVM_RESULT_INT = 16, JVM_RESULT_OBJECT = 128 };
struct jvm_method_result {
  union {
    int i;
    double d;
    char *s;
  } value;
  int kind;
  int length;
};

// Hooks of an outside application-server layer, empty unless that layer
// fills them: the middleware hook (op 35 at a class loader's set-up with the
// loader's index and record, op 21 with the host record at registration)
// and the transaction-processing service hook (op 130 with the host record).
// Screen methods run only while one of them is installed.
typedef int (*jvm_service_hook_fn)(int op, ...);
extern jvm_service_hook_fn jvm_middleware_hook;
extern jvm_service_hook_fn jvm_tp_service_hook;
enum { JVM_MW_LOADER = 35, JVM_MW_REGISTER = 21, JVM_TP_REGISTER = 130 };

// The id of the application object, whose peer is the bridge's monitor.
enum { JVM_APP_ID = 0x7fffffff };

// One class loader: the Loader class, its instance and three methods.
struct jvm_loader {
  jclass cls;
  jobject instance;
  jmethodID load_class, set_wek_loader, add_path;
};

// The class-tag factory.
struct jvm_factory {
  jclass cls;
  jobject instance;
};

int jvm_start(void);
int jvm_attach_or_create(void);
int jvm_stop(void);
// 1 while the Java hook is installed.
int jvm_running(void);
// The Java hook; -1 while no machine is attached.
int jvm_host_hook(int code, ...);

// The JNI environment of the engine thread, or null.
JNIEnv *jvm_current_env(void);
// The JNI environment of the calling thread (a Java thread in a native, or
// the engine thread); null while no machine is attached or when the thread
// has none.
JNIEnv *jvm_thread_env(void);
jobject jvm_app_peer(void);
jvm_loader *jvm_loader_at(int index);
jvm_factory *jvm_factory_record(void);

// Class lookup through a loader (null: the JNI FindClass rule); null after
// JV_NO_CLASS.
jclass jvm_find_class(jvm_loader *loader, const char *name);
jobject jvm_new_object(jvm_loader *loader, jclass cls, const char *name);
jobject jvm_new_app_object(jvm_loader *loader, jclass cls, const char *name);
// The bridge's one WSFunctions (0), TPFunctions (1) or ComFunctions (2)
// object, made on first use (global reference; null after a failure).
jobject jvm_functions_object(int which);
// Keeps a Java object under a new engine id (kind 16) of the mode; 0 after
// a failure.
int jvm_register_java_object(JNIEnv *env, jobject object, int mode);
// The Java peer of the engine object with this id (id space 0), made on
// demand; null after JV_NO_OBJECT or a failure.
jobject jvm_peer_of(int id);
// Calls the object's discard() when it has one, then drops the reference.
void jvm_release_object(JNIEnv *env, jobject object);
// The text of a pending Java exception (taken and cleared): 1 with a heap
// text, 0 when none is pending, -1 on failure.
int jvm_exception_text(char **text);
void jvm_report_exception(void);
// Formats catalog message `number` with the arguments and shows it.
void jvm_message(int number, ...);

// The option block: the class path option first, then the words of `text`
// (null: none); count set. The block is NUL-separated and ends in an extra
// NUL; free() it.
char *jvm_split_options(const char *text, int *count);
// The option text (initialisation file, else environment), or null; free().
char *jvm_option_text(void);
// The class path built from `initial` (may be null); it is also put into the
// environment as CLASSPATH. A heap text; free().
char *jvm_class_path(const char *initial);

// String conversions through the code-set tables: Java's UTF-16 to the code
// set in use (the fill character for what it lacks) and back. Null stays
// null and empty stays empty.
char *jvm_string_to_c(JNIEnv *env, jstring s);
jstring jvm_string_from_c(JNIEnv *env, const char *s);
void jvm_string_release(JNIEnv *env, jstring s, char *c);
int jvm_peer_id(JNIEnv *env, jobject peer);

}  // extern "C"

namespace fw::java {
// Forgets the bridge's state without touching a machine (tests).
void reset();
}  // namespace fw::java
