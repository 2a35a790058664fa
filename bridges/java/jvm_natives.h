// The engine's native Java methods: the generated JNI functions (from
// natives.txt) and what they share. Each native converts its strings, holds
// the monitor of the application's peer around the engine call and reports
// the call and its result to the trace hook while it holds the monitor.
#pragma once

#include <string>
#include <vector>

#include "bridges/java/jvm.h"
#include "dbms/java_natives.h"
#include "executive/amounts.h"
#include "executive/field_arrays.h"
#include "executive/field_props.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/navigation.h"
#include "executive/number_fields.h"
#include "foundation/hooks/events.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "tm/java_natives.h"

extern "C" {

// A generated native: its class (slashed), name, signature and function.
struct jvm_generated_native {
  const char *cls;
  const char *name;
  const char *signature;
  void *fn;
};
extern const jvm_generated_native jvm_generated_natives[];
extern const int jvm_generated_count;

// A row of the bridge's registration table; no class: the row before's.
struct jvm_native_row {
  const char *cls;
  const jvm_native_method *table;
  int count;
};
extern const jvm_native_row jvm_native_table[];
extern const int jvm_native_rows;

int jvm_register_all(void);
int jvm_register_natives(const char *name, jclass cls, const jvm_native_method *table, int count);
// Binds a module's table (hook code 1002): each row to the generated native
// of the same class, name and signature; -1 (JV_REGISTER) when one has none.
int jvm_register_module_natives(const char *name, const jvm_native_method *table, int count);

// Trace calls of the natives (nothing while no trace hook is installed).
void jvm_trace_call(const char *name, const char *kinds, const jvm_trace_cell *cells, int count);
void jvm_trace_int(int v);
void jvm_trace_double(double v);
void jvm_trace_bool(int v);
void jvm_trace_string(const char *v);
void jvm_trace_object(int id);
void jvm_trace_void(void);

// The peer natives' own engine calls.
int jvm_n_object(int id);
int jvm_n_clear_array(int id);
int jvm_n_fval(int id, int occurrence);
const char *jvm_n_getfield(int id, int occurrence);
int jvm_n_num_members(int id);
int jvm_n_member(int id, int index);
int jvm_n_isselected(int id, int occurrence);
void jvm_n_select(int id, int occurrence);
void jvm_n_deselect(int id, int occurrence);
// CFunctions' sm_cancel takes an int the engine's function has no use for.
[[noreturn]] void jvm_n_cancel(int unused);
jobject jvm_native_application(JNIEnv *env);
jobject jvm_native_functions(JNIEnv *env, int which);
}

namespace fw::java {

extern void *jvm_native_slots[];

// One native's call: strings converted (by the bridge, or through a
// module's kept hook), the monitor, the traces, the strings freed.
class NativeCall {
 public:
  NativeCall(JNIEnv *env, jvm_host_record (*host)(void), const char *trace, const char *kinds);
  ~NativeCall();
  bool live() const { return live_; }
  int id(jobject peer);
  int i(jint v);
  double d(jdouble v);
  char *s(jstring v);
  void enter();
  jint ret_int(int r);
  jdouble ret_double(double r);
  jboolean ret_bool(int r);
  void ret_void();
  jstring ret_string(const char *r);
  jobject ret_peer(int id);

 private:
  void cell(int kind, int i, double d, const char *s);
  void leave();
  JNIEnv *env_;
  jvm_host_record host_{};
  bool module_ = false;
  bool live_ = false;
  bool entered_ = false;
  const char *trace_;
  const char *kinds_;
  std::vector<jvm_trace_cell> cells_;
  std::vector<std::string> masked_;
  std::vector<std::pair<jstring, char *>> strings_;
};

}  // namespace fw::java
