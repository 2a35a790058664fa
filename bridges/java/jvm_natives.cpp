// The natives' shared steps, their registration and their own engine calls.
#include "bridges/java/jvm_natives.h"

#include <cstdlib>
#include <cstring>

#include "bridges/java/jvm_state.h"
#include "dbms/connect_options.h"
#include "executive/field_ref.h"
#include "executive/groups_selection.h"
#include "foundation/hooks/report_writer.h"
#include "foundation/os/os.h"
#include "foundation/registers.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/property_objects.h"
#include "executive/event_hooks.h"
#include "tm/screen_hook.h"

using namespace fw::java;

namespace fw::java {

// Carries each native through a fixed order: the constructor picks the host, the converters turn
// Java arguments into C values and gather trace cells, enter takes the monitor and traces the
// call, and a ret_ method converts the result, traces it and leaves the monitor. The destructor
// frees the converted strings. The remaining functions send traces to the event hook, bind native
// tables to Java classes, and make engine calls for natives that address objects by id.
NativeCall::NativeCall(JNIEnv *env, jvm_host_record (*host)(void), const char *trace, const char *kinds)
    : env_(env), trace_(trace), kinds_(kinds) {
  if (host) {
    host_ = host();
    module_ = true;
  } else {
    host_ = {&jvm_host_hook, st().app_peer};
  }
  // A native called while the bridge is stopped answers its failure value.
  live_ = st().env && st().app_peer && host_.hook && host_.monitor;
  cells_.reserve(8);
  // Trace cells hold bare pointers into these strings, and a short std::string keeps its
  // characters inside itself. Reserving room for eight keeps them in place while later arguments
  // are added.
  masked_.reserve(8);
}

// leave does nothing when a ret_ method has already run, so the monitor is exited once on either
// path. A string goes back to whichever side converted it: the module's hook or the bridge.
NativeCall::~NativeCall() {
  leave();
  for (auto &[js, c] : strings_) {
    if (module_) host_.hook(JVM_HOOK_STR_FREE, c);
    else jvm_string_release(env_, js, c);
  }
}

// Keeps at most one cell per character of kinds_. Arguments beyond that are still converted and
// returned, just not traced.
void NativeCall::cell(int kind, int iv, double dv, const char *sv) {
  if (cells_.size() >= std::strlen(kinds_)) return;
  jvm_trace_cell c{};
  c.kind = kind;
  c.i = iv;
  c.d = dv;
  c.s = sv;
  cells_.push_back(c);
}

int NativeCall::id(jobject peer) {
  const int v = jvm_peer_id(env_, peer);
  cell(JVM_TRACE_OBJECT, v, 0, nullptr);
  return v;
}
int NativeCall::i(jint v) {
  cell(JVM_TRACE_INT, v, 0, nullptr);
  return v;
}
double NativeCall::d(jdouble v) {
  cell(JVM_TRACE_DOUBLE, 0, v, nullptr);
  return v;
}
char *NativeCall::s(jstring v) {
  char *c = nullptr;
  if (module_) host_.hook(JVM_HOOK_STR_TO_C, &c, env_, v);
  else c = jvm_string_to_c(env_, v);
  // A Java null stays a null pointer without complaint; only a non-null string that converts to
  // null is a failure. ThrowNew leaves the exception pending and returns, so the code below still
  // runs.
  if (v && !c) env_->ThrowNew(env_->FindClass("java/lang/OutOfMemoryError"), "string");
  strings_.push_back({v, c});
  // Statements of the database manager keep their passwords out of traces.
  const char *shown = c;
  if (c && std::strstr(trace_, "dbms")) {
    std::vector<std::pair<int, int>> found;
    fw::dbms::find_password_values(c, found);
    if (!found.empty()) {
      std::string m = c;
      for (auto [at, n] : found) {
        if (at < 0 || size_t(at) >= m.size()) continue;
        // The span is clamped to the end of the text: one at 10 with length 8 in a text of 15
        // masks 5 characters. Replacing with the same length keeps the positions of later spans
        // valid.
        const size_t len = std::min(size_t(n), m.size() - size_t(at));
        m.replace(size_t(at), len, len, '*');
      }
      masked_.push_back(m);
      shown = masked_.back().c_str();
    }
  }
  cell(JVM_TRACE_STRING, 0, 0, shown);
  return c;
}

// The monitor is taken before the call is traced, so traces from Java
// threads never overlap the engine's own.
void NativeCall::enter() {
  env_->MonitorEnter(static_cast<jobject>(host_.monitor));
  entered_ = true;
  jvm_trace_call(trace_, kinds_, cells_.data(), int(cells_.size()));
}

// Called from the ret_ methods and again from the destructor; the flag makes the second call
// harmless.
void NativeCall::leave() {
  if (!entered_) return;
  entered_ = false;
  env_->MonitorExit(static_cast<jobject>(host_.monitor));
}

jint NativeCall::ret_int(int r) {
  jvm_trace_int(r);
  leave();
  return r;
}
jdouble NativeCall::ret_double(double r) {
  jvm_trace_double(r);
  leave();
  return r;
}
jboolean NativeCall::ret_bool(int r) {
  // Only the low byte survives, so 256 answers false and 257 answers true.
  const jboolean b = jboolean(r & 0xff);
  jvm_trace_bool(b);
  leave();
  return b;
}
void NativeCall::ret_void() {
  jvm_trace_void();
  leave();
}
// The text is converted before leave because it may lie in static storage, as that of
// jvm_n_getfield does, where another thread's call could overwrite it once the monitor is free.
jstring NativeCall::ret_string(const char *r) {
  jstring js = nullptr;
  if (r) {
    if (module_) host_.hook(JVM_HOOK_STR_FROM_C, &js, env_, r);
    else js = jvm_string_from_c(env_, r);
  }
  jvm_trace_string(r);
  leave();
  return js;
}
jobject NativeCall::ret_peer(int id) {
  jobject p = jvm_peer_of(id);
  jvm_trace_object(id);
  leave();
  return p;
}

}  // namespace fw::java

namespace {

void trace(int sub, jvm_trace_cell *cells, int value) {
  if (exe_event_hook) exe_event_hook(EXE_EV_JAVA, sub, cells, value);
}

// Sub-code 1 marks a result and 0 a call. The hook gets the address of a parameter, valid only
// until it returns.
void trace_result(jvm_trace_cell c) { trace(1, &c, c.kind); }

}  // namespace

extern "C" {

// The name travels in the first cell, so a call without arguments gets one empty cell to carry it,
// while the count passed on stays 0.
void jvm_trace_call(const char *name, const char *, const jvm_trace_cell *cells, int count) {
  if (!exe_event_hook) return;
  std::vector<jvm_trace_cell> v(cells, cells + count);
  if (v.empty()) {
    v.push_back({});
    v[0].kind = JVM_TRACE_NONE;
  }
  v[0].name = name;
  trace(0, v.data(), count);
}
void jvm_trace_int(int x) { trace_result({0, nullptr, nullptr, x, JVM_TRACE_INT}); }
void jvm_trace_double(double x) { trace_result({x, nullptr, nullptr, 0, JVM_TRACE_DOUBLE}); }
void jvm_trace_bool(int x) { trace_result({0, nullptr, nullptr, x, JVM_TRACE_BOOL}); }
void jvm_trace_string(const char *x) { trace_result({0, nullptr, x, 0, JVM_TRACE_STRING}); }
void jvm_trace_object(int id) { trace_result({0, nullptr, nullptr, id, JVM_TRACE_OBJECT}); }
void jvm_trace_void(void) { trace(1, nullptr, JVM_TRACE_NONE); }

// An empty table counts as success. On failure the pending Java exception is cleared and the class
// is reported in dotted form, a/b/C as a.b.C.
int jvm_register_natives(const char *name, jclass cls, const jvm_native_method *table, int count) {
  if (count <= 0) return 0;
  JNIEnv *env = st().env;
  std::vector<JNINativeMethod> methods;
  for (int i = 0; i < count; ++i)
    methods.push_back({const_cast<char *>(table[i].name), const_cast<char *>(table[i].signature), table[i].fn});
  const int rc = env->RegisterNatives(cls, methods.data(), jint(methods.size()));
  if (rc != 0) {
    env->ExceptionClear();
    std::string dotted = name;
    for (char &c : dotted)
      if (c == '/') c = '.';
    jvm_message(JV_REGISTER, dotted.c_str());
  }
  return rc;
}

int jvm_register_module_natives(const char *name, const jvm_native_method *table, int count) {
  std::string slashed = name;
  for (char &c : slashed)
    if (c == '.') c = '/';
  std::vector<jvm_native_method> bound;
  for (int i = 0; i < count; ++i) {
    int k = 0;
    while (k < jvm_generated_count &&
           !(slashed == jvm_generated_natives[k].cls && std::strcmp(table[i].name, jvm_generated_natives[k].name) == 0 &&
             std::strcmp(table[i].signature, jvm_generated_natives[k].signature) == 0))
      ++k;
    if (k == jvm_generated_count) {
      jvm_message(JV_REGISTER, name);
      return -1;
    }
    // Java is bound to the generated function; the module's own function goes into the slot with
    // the same index k.
    jvm_native_slots[k] = table[i].fn;
    bound.push_back({table[i].name, table[i].signature, jvm_generated_natives[k].fn});
  }
  jclass cls = jvm_find_class(st().loaders[0], name);
  if (!cls) return -1;
  const int rc = jvm_register_natives(name, cls, bound.data(), int(bound.size()));
  st().env->DeleteLocalRef(cls);
  return rc;
}

// A row without a class reuses the class of the row before, so the first row must name one. The
// modules are asked only after the bridge's own rows are bound, and the first failure ends the
// whole registration with -1.
int jvm_register_all(void) {
  State &s = st();
  jclass cls = nullptr;
  const char *name = nullptr;
  int rc = 0;
  for (int r = 0; r < jvm_native_rows && rc == 0; ++r) {
    const jvm_native_row &row = jvm_native_table[r];
    if (row.cls) {
      if (cls) s.env->DeleteLocalRef(cls);
      name = row.cls;
      cls = jvm_find_class(s.loaders[0], name);
      if (!cls) return -1;
    }
    if (jvm_register_natives(name, cls, row.table, row.count) != 0) rc = -1;
  }
  if (cls) s.env->DeleteLocalRef(cls);
  if (rc) return -1;
  // This record lives in the present stack frame, so a module that needs it later must copy it.
  jvm_host_record host{&jvm_host_hook, s.app_peer};
  if (rt_db_hook db = rt_db_interface_hook())
    if (db(RT_DB_OP_JAVA_NATIVES, 0, &host) != 0) return -1;
  if (tm_object_hook && tm_object_hook(TM_HOOK_JAVA, 0, 0, 0, &host) != 0) return -1;
  if (jvm_tp_service_hook && jvm_tp_service_hook(JVM_TP_REGISTER, &host) != 0) return -1;
  if (jvm_middleware_hook && jvm_middleware_hook(JVM_MW_REGISTER, &host) != 0) return -1;
  if (rw_hook && rw_hook(RW_OP_JAVA_NATIVES, 0, &host) != 0) return -1;
  return 0;
}

int jvm_n_object(int id) { return id; }
int jvm_n_clear_array(int id) { return edit_obj_clear_array(0, id, 0); }
int jvm_n_fval(int id, int occurrence) { return val_obj_occ(id, 0, occurrence); }

// The whole text, however long.
const char *jvm_n_getfield(int id, int occurrence) {
  // Static so that the returned pointer outlives the call; the next call overwrites it.
  static std::string text;
  void *object = obj_by_id(0, id);
  edit_item_ref ref;
  edit_ref_init(&ref);
  // No object, no occurrence or a failed read give an empty text, not null.
  text.clear();
  if (!object || !edit_ref_of_object(&ref, object, occurrence, REF_READ, 0)) return text.c_str();
  text.assign(size_t(ref.length) + 1, '\0');
  const int n = edit_ref_read(text.data(), &ref);
  edit_ref_free(&ref, 0);
  // ref.length only sized the buffer. The text ends at its first null character, and a negative
  // read count leaves it empty.
  text.resize(n < 0 ? 0 : std::strlen(text.c_str()));
  return text.c_str();
}

int jvm_n_num_members(int id) { return prop_num_items(0, id, 0, PR_MEMBER); }
int jvm_n_member(int id, int index) { return sm_prop_get_m_int(id, PR_MEMBER, index); }
// The selection calls take a name, so the id is first turned into one; an object without a name
// counts as not selected.
int jvm_n_isselected(int id, int occurrence) {
  const char *name = sm_prop_get_str(id, PR_NAME);
  return name && sm_isselected(name, occurrence) == 1 ? 1 : 0;
}
void jvm_n_select(int id, int occurrence) {
  if (const char *name = sm_prop_get_str(id, PR_NAME)) sm_select(name, occurrence);
}
void jvm_n_deselect(int id, int occurrence) {
  if (const char *name = sm_prop_get_str(id, PR_NAME)) sm_deselect(name, occurrence);
}

void jvm_n_cancel(int) { sm_cancel(); }

jobject jvm_native_application(JNIEnv *env) {
  jobject monitor = st().app_peer;
  if (!monitor) return nullptr;
  env->MonitorEnter(monitor);
  jobject p = jvm_peer_of(JVM_APP_ID);
  env->MonitorExit(monitor);
  return p;
}

// 0 picks ws_functions, 1 tp_functions and any other value com_functions. A filled slot is
// answered without taking the monitor.
jobject jvm_native_functions(JNIEnv *env, int which) {
  State &s = st();
  jobject *slot = which == 0 ? &s.ws_functions : which == 1 ? &s.tp_functions : &s.com_functions;
  if (*slot || !s.app_peer) return *slot;
  env->MonitorEnter(s.app_peer);
  jobject o = jvm_functions_object(which);
  env->MonitorExit(s.app_peer);
  return o;
}

}  // extern "C"
