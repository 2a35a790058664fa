// Classes, instances, the Java peers of engine objects and the description
// of Java exceptions.
#include <cstdlib>
#include <cstring>
#include <string>

#include "bridges/java/jvm_state.h"
#include "foundation/hooks/messages.h"
#include "foundation/memory.h"
#include "screen/object_ids.h"

using namespace fw::java;

namespace {

// Maps the kind word of an engine object to the Java class that wraps it. Kinds without a case of
// their own fall to Widget, so an unlisted kind still gets a peer as long as jvm_peer_of has a
// table slot for it.
const char *peer_class_name(unsigned kind) {
  switch (kind) {
    case OBJ_SCREEN: return "com.stelmaran.jni.Screen";
    case OBJ_GROUP: return "com.stelmaran.jni.Group";
    case OBJ_FIELD: return "com.stelmaran.jni.Field";
    case OBJ_BOX: return "com.stelmaran.jni.Grid";
    case OBJ_APPLICATION: return "com.stelmaran.jni.Application";
    default: return "com.stelmaran.jni.Widget";
  }
}

// Turns the slash form of a class name into the dotted one, so that a message reads the same
// whichever form the caller passed.
std::string dotted(const char *name) {
  std::string s = name;
  for (char &c : s)
    if (c == '/') c = '.';
  return s;
}

// Creates an object through the constructor without arguments or, with app set, through the one
// that takes the application peer. Returns a global reference that the caller must delete, or null
// after a message. The name is needed even when cls is given, because the messages print it.
jobject new_instance(jvm_loader *loader, jclass cls, const char *name, bool app) {
  JNIEnv *env = jvm_thread_env();
  if (!env) return nullptr;
  // Only a class looked up here is released at the end; a class passed in stays the caller's.
  const bool own = !cls;
  if (own && !(cls = jvm_find_class(loader, name))) return nullptr;
  const char *sig = app ? "(Lcom/stelmaran/jni/ApplicationInterface;)V" : "()V";
  jobject result = nullptr;
  jmethodID ctor = env->GetMethodID(cls, "<init>", sig);
  if (!ctor) {
    // A failed GetMethodID leaves a Java exception pending, which has to go before further JNI
    // calls are made.
    env->ExceptionClear();
    jvm_message(JV_NO_CTOR, app ? "...(com.stelmaran.jni.ApplicationInterface)" : "...()", name);
  } else {
    jobject local = app ? env->NewObject(cls, ctor, st().app_peer) : env->NewObject(cls, ctor);
    if (!local) {
      jvm_report_exception();
      jvm_message(JV_NEW_OBJECT, name);
    } else {
      result = env->NewGlobalRef(local);
      env->DeleteLocalRef(local);
    }
  }
  if (own) env->DeleteLocalRef(cls);
  return result;
}

// Destroy watcher of an object with a peer.
void drop_peer(obj_destroy_event *event, void *) {
  // Taking the record off the chain comes first, so later lookups cannot find a record that is
  // being freed. An object without a record is left alone.
  ext_node **chain = obj_ext_of(event->object);
  if (!chain) return;
  auto *r = reinterpret_cast<jvm_peer_record *>(ext_remove(chain, EXT_JAVA_PEER, 0));
  if (!r) return;
  // The object may be destroyed by a native on a Java thread.
  if (JNIEnv *env = jvm_thread_env()) {
    if (r->peer) env->DeleteGlobalRef(r->peer);
    if (r->handler) env->DeleteGlobalRef(r->handler);
  }
  // The tag goes to std::free, so whoever sets it must store malloc memory or null.
  std::free(r->tag);
  mem_free(r);
}

}  // namespace

extern "C" {

// Finds a class through the loader's loadClass when the loader has an instance, else through JNI
// FindClass. Returns a local reference that the caller deletes, or null. A Java exception from the
// search is cleared here, so callers test only the result.
jclass jvm_find_class(jvm_loader *loader, const char *name) {
  JNIEnv *env = jvm_thread_env();
  if (!env || !name) return nullptr;
  jclass cls = nullptr;
  if (loader && loader->instance) {
    jstring js = env->NewStringUTF(name);
    if (js) {
      cls = static_cast<jclass>(env->CallObjectMethod(loader->instance, loader->load_class, js, JNI_TRUE));
      env->DeleteLocalRef(js);
    }
    if (env->ExceptionCheck()) env->ExceptionClear();
  } else {
    // FindClass wants slashes where loadClass wants dots: "com.stelmaran.jni.Loader" becomes
    // "com/stelmaran/jni/Loader".
    std::string slashed = name;
    for (char &c : slashed)
      if (c == '.') c = '/';
    cls = env->FindClass(slashed.c_str());
    if (env->ExceptionCheck()) env->ExceptionClear();
  }
  if (!cls) jvm_message(JV_NO_CLASS, dotted(name).c_str());
  return cls;
}

jobject jvm_new_object(jvm_loader *loader, jclass cls, const char *name) {
  return new_instance(loader, cls, name, false);
}

jobject jvm_new_app_object(jvm_loader *loader, jclass cls, const char *name) {
  return new_instance(loader, cls, name, true);
}

// Returns one of three shared helper objects, made on first request and kept in the state: 0 is
// WSFunctions, 1 is TPFunctions and any other number is ComFunctions. Only the first is built
// without the application peer. The reference belongs to the state and jvm_stop deletes it, so
// callers must not. A failed creation leaves the slot null and the next call tries again.
jobject jvm_functions_object(int which) {
  State &s = st();
  static const char *const names[] = {"com.stelmaran.jni.WSFunctions", "com.stelmaran.jni.TPFunctions",
                                      "com.stelmaran.jni.ComFunctions"};
  jobject *slot = which == 0 ? &s.ws_functions : which == 1 ? &s.tp_functions : &s.com_functions;
  if (!*slot && s.env)
    *slot = which == 0 ? jvm_new_object(s.loaders[0], nullptr, names[0])
                       : jvm_new_app_object(s.loaders[0], nullptr, names[which == 1 ? 1 : 2]);
  return *slot;
}

// A null object is allowed and gives null; jvm_peer_of relies on this for the application, which
// it looks up with no object.
jvm_peer_record *jvm_peer_record_of(void *object) {
  ext_node **chain = object ? obj_ext_of(object) : nullptr;
  return chain ? reinterpret_cast<jvm_peer_record *>(ext_find(chain, EXT_JAVA_PEER)) : nullptr;
}

// Returns the peer of an object, creating it on first request and keeping it in a record on the
// object's extension chain, so repeated calls give the same Java object. The record owns the
// global reference; callers must not delete it.
jobject jvm_peer_of(int id) {
  State &s = st();
  // Natives on Java threads ask for peers too: the calling thread's own
  // environment makes them.
  JNIEnv *env = jvm_thread_env();
  if (!env) return nullptr;
  // The application has no record of its own: its one peer is kept in the
  // bridge's state (the monitor).
  const bool app = id == JVM_APP_ID;
  if (app && s.app_peer) return s.app_peer;
  void *object = app ? nullptr : obj_by_id(0, id);
  if (!object && !app) {
    jvm_message(JV_NO_OBJECT, id);
    return nullptr;
  }
  if (jvm_peer_record *r = jvm_peer_record_of(object)) return r->peer;
  // An engine object starts with its kind as a 32-bit word, which is read here without knowing the
  // full type.
  const unsigned kind = app ? unsigned(OBJ_APPLICATION) : *static_cast<const uint32_t *>(object);
  // The kind indexes the peers table below, so one past its end has to stop here.
  if (kind >= sizeof s.peers / sizeof s.peers[0]) return nullptr;
  PeerClass &pc = s.peers[kind];
  const char *name = peer_class_name(kind);
  // Class and constructor are looked up once for each kind. The global reference keeps the class
  // loaded, which in turn keeps the cached constructor ID valid.
  if (!pc.cls) {
    jclass local = jvm_find_class(s.loaders[0], name);
    if (!local) return nullptr;
    jmethodID ctor = env->GetMethodID(local, "<init>", "(I)V");
    if (!ctor) {
      env->ExceptionClear();
      env->DeleteLocalRef(local);
      jvm_message(JV_NO_CTOR, "...(int)", name);
      return nullptr;
    }
    pc.cls = static_cast<jclass>(env->NewGlobalRef(local));
    pc.ctor = ctor;
    env->DeleteLocalRef(local);
  }
  jobject local = env->NewObject(pc.cls, pc.ctor, jint(id));
  if (!local) {
    jvm_report_exception();
    jvm_message(JV_NEW_OBJECT, name);
    return nullptr;
  }
  // Nothing is stored for the application here: the caller receives a new global reference, and
  // jvm_attach_or_create puts it in app_peer, after which the early return above answers.
  if (app) {
    jobject peer = env->NewGlobalRef(local);
    env->DeleteLocalRef(local);
    return peer;
  }
  ext_node **chain = obj_ext_of(object);
  auto *r = chain ? reinterpret_cast<jvm_peer_record *>(ext_new(EXT_JAVA_PEER, sizeof(jvm_peer_record))) : nullptr;
  if (!r) {
    env->DeleteLocalRef(local);
    return nullptr;
  }
  r->tag = nullptr;
  r->handler = nullptr;
  r->peer = env->NewGlobalRef(local);
  env->DeleteLocalRef(local);
  ext_add(chain, &r->node);
  // Ties the record's life to the object: drop_peer deletes the references and frees the record
  // when the object is destroyed.
  obj_watch_destroy(object, drop_peer, nullptr);
  return r->peer;
}

// Lets the object clean up through its discard method, if it has one, and then deletes the global
// reference. The caller's reference is invalid afterwards.
void jvm_release_object(JNIEnv *env, jobject object) {
  if (!env || !object) return;
  jclass cls = env->GetObjectClass(object);
  jmethodID discard = cls ? env->GetMethodID(cls, "discard", "()V") : nullptr;
  if (discard) {
    env->CallVoidMethod(object, discard);
  }
  // Covers both a missing discard method and an exception thrown by it; neither stops the release.
  if (env->ExceptionCheck()) env->ExceptionClear();
  if (cls) env->DeleteLocalRef(cls);
  env->DeleteGlobalRef(object);
}

// Takes the pending Java exception and describes it. Returns 0 if none is pending, 1 with a text
// the caller must free, and -1 if there was one but no text could be made. The exception is
// cleared in the last two cases.
int jvm_exception_text(char **text) {
  *text = nullptr;
  JNIEnv *env = jvm_thread_env();
  if (!env) return 0;
  jthrowable thrown = env->ExceptionOccurred();
  if (!thrown) return 0;
  // Must come before the class lookup and the describe call, since JNI allows very few calls while
  // an exception is pending. The local reference keeps the throwable for describing.
  env->ExceptionClear();
  int rc = -1;
  const char *describer = "com.stelmaran.jni.ExceptionDescriber";
  jclass cls = jvm_find_class(st().loaders[0], describer);
  if (cls) {
    jmethodID describe = env->GetStaticMethodID(cls, "describe", "(Ljava/lang/Throwable;)Ljava/lang/String;");
    if (!describe) {
      env->ExceptionClear();
      jvm_message(JV_NO_METHOD, "String describe(Throwable)", describer);
    } else {
      auto js = static_cast<jstring>(env->CallStaticObjectMethod(cls, describe, thrown));
      if (js && !env->ExceptionCheck()) {
        *text = jvm_string_to_c(env, js);
        if (*text) rc = 1;
      }
      if (js) env->DeleteLocalRef(js);
    }
    env->DeleteLocalRef(cls);
  }
  env->DeleteLocalRef(thrown);
  if (env->ExceptionCheck()) env->ExceptionClear();
  return rc;
}

// Shows the text of a pending exception and clears it. With nothing pending it does nothing, so it
// can follow a failed call unconditionally.
void jvm_report_exception(void) {
  char *text = nullptr;
  if (jvm_exception_text(&text) == 1 && text) sm_qui_msg(text);
  std::free(text);
}

// Reads the int field "id" of a peer, the way back from a Java object to its engine object.
// Returns 0 for null or for a class without such a field.
int jvm_peer_id(JNIEnv *env, jobject peer) {
  if (!env || !peer) return 0;
  jclass cls = env->GetObjectClass(peer);
  jfieldID f = env->GetFieldID(cls, "id", "I");
  env->DeleteLocalRef(cls);
  if (!f) {
    env->ExceptionClear();
    return 0;
  }
  return env->GetIntField(peer, f);
}

}  // extern "C"
