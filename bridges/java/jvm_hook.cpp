// The Java hook: the engine's events reach Java handlers through it, and
// natives and other modules get the environment and string conversions.
#include <cstdarg>
#include <cstdlib>
#include <vector>

#include "bridges/java/jvm_natives.h"
#include "bridges/java/jvm_state.h"

using namespace fw::java;

extern "C" {

// Serves numbered requests whose arguments follow as a variable list: the environment, string
// conversion, attaching, releasing references, binding a module's natives, and engine events,
// which go on to jvm_dispatch_event. Each case must read its arguments in exactly the order and
// types the caller passed. Without an environment the answer is -1 and no argument is read.
int jvm_dispatch_event(int code, va_list ap);

int jvm_host_hook(int code, ...) {
  State &s = st();
  if (!s.env) return -1;
  va_list ap;
  va_start(ap, code);
  int answer = 0;
  switch (code) {
    case JVM_HOOK_ENV: *va_arg(ap, JNIEnv **) = s.env; break;
    case JVM_HOOK_STR_FROM_C: {
      jstring *out = va_arg(ap, jstring *);
      JNIEnv *env = va_arg(ap, JNIEnv *);
      *out = jvm_string_from_c(env, va_arg(ap, const char *));
      break;
    }
    case JVM_HOOK_STR_FREE: std::free(va_arg(ap, char *)); break;
    case JVM_HOOK_STR_TO_C: {
      char **out = va_arg(ap, char **);
      JNIEnv *env = va_arg(ap, JNIEnv *);
      *out = jvm_string_to_c(env, va_arg(ap, jstring));
      break;
    }
    case JVM_HOOK_ATTACH:
      if (!s.loaders[1]) jvm_attach_or_create();
      break;
    case JVM_HOOK_RELEASE:
      // The instance is released before its class reference. Both slots are nulled after their
      // memory is freed, so a repeated release finds nothing to do.
      if (jvm_loader *l = s.loaders[1]) {
        jvm_release_object(s.env, l->instance);
        if (l->cls) s.env->DeleteGlobalRef(l->cls);
        std::free(l);
        s.loaders[1] = nullptr;
      }
      if (jvm_factory *f = s.factory) {
        if (f->instance) s.env->DeleteGlobalRef(f->instance);
        if (f->cls) s.env->DeleteGlobalRef(f->cls);
        std::free(f);
        s.factory = nullptr;
      }
      break;
    case JVM_HOOK_REGISTER: {
      const char *name = va_arg(ap, const char *);
      const auto *table = va_arg(ap, const jvm_native_method *);
      answer = jvm_register_module_natives(name, table, va_arg(ap, int));
      break;
    }
    default:
      // Only these codes set the answer from the dispatcher; an unknown code falls through and
      // answers 0.
      if ((code >= 0 && code <= 21) || code == JVM_HOOK_SCREEN_METHOD) answer = jvm_dispatch_event(code, ap);
      break;
  }
  va_end(ap);
  if (s.env) jvm_report_exception();
  return answer;
}

}  // extern "C"
