// Start, join and stop of the Java virtual machine: the library, the machine
// arguments and class path, the loader and the class-tag factory.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bridges/com/object_api.h"
#include "bridges/java/jvm_state.h"
#include "foundation/hooks/messages.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "foundation/os/os.h"
#include "foundation/registers.h"
#include "foundation/setup.h"

// Brings the Java machine up and down around one shared State. jvm_start loads the library,
// installs the event adapters and component systems, then hands over to jvm_attach_or_create,
// which joins a running machine or creates one and builds loader 1, the class-tag factory, the
// application peer and the native registrations in that order. A failure in those later steps runs
// jvm_stop, which undoes a partial start as well as a full one. The option and class path helpers
// at the end produce malloc strings that feed the creation of the machine.
extern "C" void jvm_install_event_adapters(int on);
extern "C" int jvm_register_all(void);
extern "C" const com_component_system *jvm_component_system(int mode);

namespace fw::java {

// A function-local static is built on first use, so the state is ready even for a caller that runs
// during static initialisation.
State &st() {
  static State s;
  return s;
}

// Puts back the initial value of each field, including destroyed, so create_machine no longer
// refuses afterwards.
void reset() { st() = State{}; }

namespace {

#ifdef _WIN32
constexpr char kPathSep = ';';
constexpr char kDirSep = '\\';
constexpr const char *kDefaultLibrary = "jvm.dll";
#else
constexpr char kPathSep = ':';
constexpr char kDirSep = '/';
constexpr const char *kDefaultLibrary = "libjvm.so";
#endif

constexpr const char *kLoaderClass = "com.stelmaran.jni.Loader";
constexpr const char *kFactoryInterface = "com.stelmaran.jni.FactoryInterface";
constexpr const char *kDefaultFactory = "com.stelmaran.jni.ClassTagFactory";

// A setup variable: the setup's option string, else the environment.
std::string setup_text(int slot, const char *name) {
  const char *v = cfg_option_value(slot);
  // An option that is set but empty counts as not set and lets the environment decide.
  if (v && *v) return v;
  v = sm_getenv(name);
  return v ? v : "";
}

// Loads the machine library and resolves its three entry points. The state is filled only after
// all three are found, so it never holds a partial set from this call.
int load_library() {
  State &s = st();
  const std::string named = setup_text(SO_JAVALIBRARY, "SMJAVALIBRARY");
  const char *name = named.empty() ? kDefaultLibrary : named.c_str();
  if (sm_slib_load(name) != 0) {
    // Only a library that the setup names is reported when it fails to load; a missing default
    // library fails quietly with -1.
    if (!named.empty()) jvm_message(JV_LOAD_DLL, name);
    return -1;
  }
  static const char *const kEntries[] = {"JNI_GetDefaultJavaVMInitArgs", "JNI_GetCreatedJavaVMs",
                                         "JNI_CreateJavaVM"};
  void *found[3] = {};
  for (int i = 0; i < 3; ++i) {
    found[i] = sm_slib_proc(kEntries[i]);
    if (!found[i]) {
      jvm_message(JV_NO_SYMBOL, kEntries[i], name);
      return -1;
    }
  }
  s.get_default_args = reinterpret_cast<get_default_args_fn>(found[0]);
  s.get_created = reinterpret_cast<get_created_fn>(found[1]);
  s.create_vm = reinterpret_cast<create_vm_fn>(found[2]);
  return 0;
}

// The JNI 1.1 initialisation structure; only its version and class path are
// set here.
struct Init11 {
  jint version;
  char **properties;
  jint check_source, native_stack_size, java_stack_size, min_heap_size, max_heap_size, verify_mode;
  char *classpath;
  void *vfprintf_hook, *exit_hook, *abort_hook;
  jint enable_class_gc, enable_verbose_gc, disable_async_gc, reserved0, reserved1, reserved2;
};

// Joins a machine that already runs in the process, for instance when the host program is itself
// Java. Returns false if there is none, which sends the caller on to create_machine.
bool attach_existing() {
  State &s = st();
  JavaVM *vm = nullptr;
  jsize n = 0;
  if (s.get_created(&vm, 1, &n) != JNI_OK || n != 1 || !vm) return false;
  JavaVMAttachArgs args{JNI_VERSION_1_2, nullptr, nullptr};
  void *env = nullptr;
  if (vm->AttachCurrentThread(&env, &args) != JNI_OK || !env) {
    env = nullptr;
    // A second attempt passes no arguments at all and so leaves the version and thread name to the
    // machine.
    if (vm->AttachCurrentThread(&env, nullptr) != JNI_OK) env = nullptr;
  }
  if (!env) return false;
  s.vm = vm;
  s.env = static_cast<JNIEnv *>(env);
  return true;
}

// Creates the machine with the option list of JNI 1.2 where the library supports it, and otherwise
// with the 1.1 structure. State is written only on success.
bool create_machine() {
  State &s = st();
  // A process holds one machine in its life: once destroyed, none is made.
  if (s.destroyed) return false;
  Init11 init{};
  init.version = JNI_VERSION_1_2;
  JavaVM *vm = nullptr;
  void *env = nullptr;
  jint rc = -1;
  if (s.get_default_args(&init) == 0 && init.version >= JNI_VERSION_1_2) {
    char *text = jvm_option_text();
    int count = 0;
    // The text may be null when no options are set; the block then holds just the class path
    // option, so count is at least 1.
    char *block = jvm_split_options(text, &count);
    std::free(text);
    if (!block) return false;
    JavaVMOption *options = static_cast<JavaVMOption *>(std::calloc(count, sizeof(JavaVMOption)));
    if (!options) {
      std::free(block);
      return false;
    }
    char *p = block;
    for (int i = 0; i < count; ++i) {
      // The options are packed back to back, each with its terminator. With "-Da=b" first, the
      // next one starts 6 bytes on. The pointers lead into the block, so it has to outlive
      // create_vm.
      options[i].optionString = p;
      p += std::strlen(p) + 1;
    }
    // The last value asks the machine to ignore unrecognised options that start with -X or an
    // underscore instead of refusing to start.
    JavaVMInitArgs args{JNI_VERSION_1_2, count, options, JNI_TRUE};
    rc = s.create_vm(&vm, &env, &args);
    std::free(options);
    std::free(block);
  } else {
    init = Init11{};
    init.version = JNI_VERSION_1_1;
    if (s.get_default_args(&init) == 0) {
      // The default class path from the library is kept as the first part and the configured parts
      // follow it.
      char *path = jvm_class_path(init.classpath);
      init.classpath = path;
      rc = s.create_vm(&vm, &env, &init);
      std::free(path);
    }
  }
  // rc starts at -1, so a path that never reached create_vm ends here too.
  if (rc != 0 || !env) return false;
  s.vm = vm;
  s.env = static_cast<JNIEnv *>(env);
  return true;
}

// Needs the environment still in place to release the Java side, which is why jvm_stop calls it
// before it clears env.
void free_loader(int index) {
  State &s = st();
  jvm_loader *l = s.loaders[index];
  if (!l) return;
  if (s.env && l->instance) jvm_release_object(s.env, l->instance);
  if (s.env && l->cls) s.env->DeleteGlobalRef(l->cls);
  std::free(l);
  s.loaders[index] = nullptr;
}

void free_factory() {
  State &s = st();
  jvm_factory *f = s.factory;
  if (!f) return;
  if (s.env) {
    if (f->instance) s.env->DeleteGlobalRef(f->instance);
    if (f->cls) s.env->DeleteGlobalRef(f->cls);
  }
  std::free(f);
  s.factory = nullptr;
}

// Builds a loader record: class, three method IDs and an instance. It is stored under the index
// only at the end, so a failure leaves the slot as it was.
int loader_setup(int index) {
  State &s = st();
  JNIEnv *env = s.env;
  auto *l = static_cast<jvm_loader *>(mem_alloc_or_report(sizeof(jvm_loader)));
  if (!l) return -1;
  *l = jvm_loader{};
  auto fail = [&] {
    if (l->cls) env->DeleteGlobalRef(l->cls);
    std::free(l);
    return -1;
  };
  // With no loader to ask yet, the loader class itself has to come from FindClass, and so must be
  // on the machine's own class path.
  jclass local = jvm_find_class(nullptr, kLoaderClass);
  if (!local) return fail();
  l->cls = static_cast<jclass>(env->NewGlobalRef(local));
  env->DeleteLocalRef(local);
  struct {
    const char *name, *sig, *what;
    jmethodID *id;
  } methods[] = {
      {"loadClass", "(Ljava/lang/String;Z)Ljava/lang/Class;", "Class loadClass(String, boolean)", &l->load_class},
      {"setWekLoader", "(Lcom/stelmaran/jni/Loader;)V", "void setWekLoader(com.stelmaran.jni.Loader)",
       &l->set_wek_loader},
      {"addPath", "(Ljava/lang/String;)V", "addPath", &l->add_path}};
  for (auto &m : methods) {
    *m.id = env->GetMethodID(l->cls, m.name, m.sig);
    if (!*m.id) {
      env->ExceptionClear();
      jvm_message(JV_NO_METHOD, m.what, kLoaderClass);
      return fail();
    }
  }
  l->instance = jvm_new_object(nullptr, l->cls, kLoaderClass);
  if (!l->instance) return fail();
  if (jvm_middleware_hook) {
    // A negative answer refuses the loader and everything is released. A positive one means the
    // hook now owns the record, so the slot stays empty while the set-up still counts as done.
    // Zero goes on to store the record here.
    const int answer = jvm_middleware_hook(JVM_MW_LOADER, index, l);
    if (answer < 0) {
      env->DeleteGlobalRef(l->instance);
      l->instance = nullptr;
      return fail();
    }
    if (answer > 0) return 0;  // the outside layer keeps the record
  }
  s.loaders[index] = l;
  return 0;
}

// Creates the class-tag factory, either the configured class or the default one. It runs after
// loader_setup because the classes are searched through loader 1; if that slot is empty,
// jvm_find_class falls back to FindClass.
int factory_setup() {
  State &s = st();
  JNIEnv *env = s.env;
  auto *f = static_cast<jvm_factory *>(mem_alloc_or_report(sizeof(jvm_factory)));
  if (!f) return -1;
  *f = jvm_factory{};
  jvm_loader *loader = s.loaders[1];
  jclass iface = jvm_find_class(loader, kFactoryInterface);
  const std::string named = setup_text(SO_JAVAFACTORY, "SMJAVAFACTORY");
  const char *name = named.empty() ? kDefaultFactory : named.c_str();
  jclass cls = iface ? jvm_find_class(loader, name) : nullptr;
  int rc = -1;
  if (cls) {
    // The class name can come from the setup, so it is checked against the interface before an
    // instance is made.
    if (!env->IsAssignableFrom(cls, iface)) {
      jvm_message(JV_NO_ASSIGN, name, kFactoryInterface);
    } else {
      f->instance = jvm_new_app_object(loader, cls, name);
      if (f->instance) {
        f->cls = static_cast<jclass>(env->NewGlobalRef(cls));
        s.factory = f;
        rc = 0;
      }
    }
  }
  if (cls) env->DeleteLocalRef(cls);
  if (iface) env->DeleteLocalRef(iface);
  // After success the state owns the record, so it is freed only on failure.
  if (rc != 0) std::free(f);
  return rc;
}

// Reads the key into a buffer that doubles until the value fits.
char *profile_value(const char *key) {
  const char *ini = cfg_ini_name();
  if (!ini) return nullptr;
  int size = 128;
  for (;;) {
    char *buf = static_cast<char *>(std::malloc(size));
    if (!buf) return nullptr;
    int n = cfg_profile_string("Environment", key, "", buf, size, ini);
    // A result that fills the buffer may have been cut. With 128 bytes, a length of 126 is
    // accepted while 127 leads to another read with 256.
    if (n < size - 1) {
      if (n <= 0 || !*buf) {
        std::free(buf);
        return nullptr;
      }
      return buf;
    }
    std::free(buf);
    size *= 2;
  }
}

}  // namespace
}  // namespace fw::java

using namespace fw::java;

extern "C" {

// While this is null, loader_setup keeps the records it builds itself.
jvm_service_hook_fn jvm_middleware_hook = nullptr;
jvm_service_hook_fn jvm_tp_service_hook = nullptr;

// The mark is set before the machine exists, so this is already true while jvm_attach_or_create
// runs.
int jvm_running(void) { return st().hook_installed ? 1 : 0; }
// This environment belongs to the thread that attached or created the machine. Code that may run
// on another thread has to use jvm_thread_env, as a JNIEnv is valid only on its own thread.
JNIEnv *jvm_current_env(void) { return st().env; }
JNIEnv *jvm_thread_env(void) {
  State &s = st();
  if (!s.env || !s.vm) return s.env;
  void *env = nullptr;
  // GetEnv does not attach: a thread unknown to the machine gets null, and callers must test for
  // it.
  return s.vm->GetEnv(&env, JNI_VERSION_1_2) == JNI_OK ? static_cast<JNIEnv *>(env) : nullptr;
}
jobject jvm_app_peer(void) { return st().app_peer; }
// Indexes other than 0 and 1 give null instead of reading past the table.
jvm_loader *jvm_loader_at(int index) { return index == 0 || index == 1 ? st().loaders[index] : nullptr; }
jvm_factory *jvm_factory_record(void) { return st().factory; }

// Returns 0 at once if already started. After a failure it can be called again, because jvm_stop
// clears the mark.
int jvm_start(void) {
  State &s = st();
  if (s.hook_installed) return 0;
  if (load_library() != 0) return -1;
  // Set before the machine is tried, so that a failure further down makes jvm_stop take the
  // adapters out again.
  s.hook_installed = true;
  jvm_install_event_adapters(1);
  obj_system_register(PV_SERVER_JAVA, jvm_component_system(0));
  obj_system_register(PV_SERVER_EJB, jvm_component_system(1));
  obj_system_register(PV_SERVER_JCO, jvm_component_system(2));
  return jvm_attach_or_create();
}

// Starts Java only if the setup or the environment names a library; no name is a normal case and
// returns 0.
int jvm_start_configured(void) {
  return setup_text(SO_JAVALIBRARY, "SMJAVALIBRARY").empty() ? 0 : jvm_start();
}

// Each step is skipped if its result is already in the state, so a repeated call completes only
// what is absent.
int jvm_attach_or_create(void) {
  State &s = st();
  if (!s.env && !attach_existing() && !create_machine()) {
    jvm_message(JV_INIT_JVM);
    jvm_stop();
    return -1;
  }
  // The comma expression runs jvm_stop, drops its 0 and returns -1; the same form is used below.
  if (!s.loaders[1] && loader_setup(1) != 0) return jvm_stop(), -1;
  if (!s.factory && factory_setup() != 0) return jvm_stop(), -1;
  // A middleware loader hook that took the set-up over leaves no loader 1.
  if (jvm_loader *l1 = s.loaders[1]) {
    jobject outer = s.loaders[0] ? s.loaders[0]->instance : nullptr;
    s.env->CallVoidMethod(l1->instance, l1->set_wek_loader, outer);
    // An exception from setWekLoader is shown and cleared but does not fail the start.
    if (s.env->ExceptionCheck()) jvm_report_exception();
  }
  if (!s.app_peer) {
    jobject peer = jvm_peer_of(JVM_APP_ID);
    if (!peer) return jvm_stop(), -1;
    s.app_peer = peer;
  }
  // The mark is set by a registration that succeeded only.
  if (!s.natives_registered) {
    if (jvm_register_all() != 0) return jvm_stop(), -1;
    s.natives_registered = true;
  }
  return 0;
}

// Releases in dependency order: Java references first, while the environment works, then the
// machine, then the adapters. Each part is tested, so it also suits a start that broke off early
// or a second stop.
int jvm_stop(void) {
  State &s = st();
  if (JNIEnv *env = s.env) {
    for (jobject *ref : {&s.app_peer, &s.ws_functions, &s.com_functions, &s.tp_functions}) {
      if (*ref) env->DeleteGlobalRef(*ref);
      *ref = nullptr;
    }
    free_loader(0);
    free_factory();
    free_loader(1);
    // From here jvm_thread_env returns null on every thread, so a drop_peer that runs later makes
    // no call into the destroyed machine.
    s.env = nullptr;
  }
  if (s.vm) {
    // DestroyJavaVM waits for other non-daemon Java threads to end, so the stop can block here.
    s.vm->DestroyJavaVM();
    s.vm = nullptr;
    s.destroyed = true;
  }
  if (s.hook_installed) jvm_install_event_adapters(0);
  s.hook_installed = false;
  return 0;
}

// Formats a numbered message and shows it. A number without a text shows nothing, and results over
// 4095 characters are cut. The arguments must match the conversions in the message text, which the
// compiler cannot check.
void jvm_message(int number, ...) {
  const char *format = sm_msg_get(number);
  if (!format) return;
  char text[4096];
  va_list ap;
  va_start(ap, number);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  sm_emsg(text);
}

// The ini file goes before the environment. Returns null if neither has a value; otherwise the
// caller frees the string.
char *jvm_option_text(void) {
  if (char *v = profile_value("SMJVMOPT")) return v;
  const char *env = std::getenv("SMJVMOPT");
  return env && *env ? strdup(env) : nullptr;
}

// Splits the option text into words and puts the class path option in front. For -Xmx64m "-Da=b c"
// the count is 3 and the block holds the class path option, -Xmx64m and -Da=b c, each ended by a
// zero byte, with one more zero at the end. The caller frees the block; on null, count is not
// written.
char *jvm_split_options(const char *text, int *count) {
  char *path = jvm_class_path(nullptr);
  std::string block = std::string("-Djava.class.path=") + (path ? path : "");
  std::free(path);
  block.push_back('\0');
  int n = 1;
  const char *p = text ? text : "";
  while (*p) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    std::string word;
    bool quoted_any = false;
    char quote = 0;
    // Quotes may open inside a word and are dropped, so -Da="b c" also gives -Da=b c. A quote left
    // open runs to the end of the text.
    for (; *p; ++p) {
      const char c = *p;
      if (!quote && (c == ' ' || c == '\t')) break;
      if (c == '\\') {
        // A backslash takes the next character as it is, inside quotes too. As the last character
        // of the text it stands for itself.
        if (p[1]) ++p;
        word.push_back(*p);
      } else if (!quote && (c == '"' || c == '\'')) {
        quote = c;
        quoted_any = true;
      } else if (quote && c == quote) {
        quote = 0;
      } else {
        word.push_back(c);
      }
    }
    (void)quoted_any;
    if (word.empty()) continue;  // "" alone makes no word
    block += word;
    block.push_back('\0');
    ++n;
  }
  block.push_back('\0');
  char *out = static_cast<char *>(std::malloc(block.size()));
  if (!out) return nullptr;
  std::memcpy(out, block.data(), block.size());
  *count = n;
  return out;
}

// Joins the initial path, the CLASSPATH value and the bridge's own jar, leaving out empty parts.
// With no initial path, CLASSPATH a.jar and base /opt/x, the result outside Windows is
// a.jar:/opt/x/config/zuv5.jar. The result also replaces CLASSPATH in the process environment. The
// caller frees the returned copy.
char *jvm_class_path(const char *initial) {
  std::string parts;
  auto add = [&](const std::string &part) {
    if (part.empty()) return;
    if (!parts.empty()) parts.push_back(kPathSep);
    parts += part;
  };
  if (initial) add(initial);
  std::string extra;
  if (char *ini = profile_value("CLASSPATH")) {
    // The environment is read only if the ini file has no value. At most 2046 characters of the
    // ini value are used.
    extra.assign(ini, strnlen(ini, 2046));
    std::free(ini);
  } else if (const char *env = std::getenv("CLASSPATH")) {
    extra = env;
  }
  // A value that is just a separator names no path and is left out.
  if (extra != ";" && extra != std::string(1, kPathSep)) add(extra);
  const char *base = cfg_daroza();
  if (base && *base) {
    std::string jar = base;
    if (jar.back() != '/' && jar.back() != '\\') jar.push_back(kDirSep);
    jar += std::string("config") + kDirSep + "zuv5.jar";
    add(jar);
  }
#ifdef _WIN32
  _putenv_s("CLASSPATH", parts.c_str());
#else
  setenv("CLASSPATH", parts.c_str(), 1);
#endif
  return strdup(parts.c_str());
}

}  // extern "C"
