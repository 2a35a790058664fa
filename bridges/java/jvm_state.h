// The Java bridge's process-wide state: one object, each part commented.
#pragma once

#include "bridges/java/jvm.h"
#include "screen/objects.h"

namespace fw::java {

typedef jint(JNICALL *get_default_args_fn)(void *args);
typedef jint(JNICALL *get_created_fn)(JavaVM **vms, jsize count, jsize *found);
typedef jint(JNICALL *create_vm_fn)(JavaVM **vm, void **env, void *args);

// Peer class of one object kind: loaded and its (I)V constructor found on
// first use; kept across a stop.
struct PeerClass {
  jclass cls = nullptr;
  jmethodID ctor = nullptr;
};

struct State {
  bool hook_installed = false;        // the Java hook is in place
  JavaVM *vm = nullptr;               // the machine
  JNIEnv *env = nullptr;              // the engine thread's environment; null: none attached
  bool destroyed = false;             // a machine of this process was destroyed
  get_default_args_fn get_default_args = nullptr;
  get_created_fn get_created = nullptr;
  create_vm_fn create_vm = nullptr;
  jvm_loader *loaders[2] = {nullptr, nullptr};  // 0 outside loader (never made), 1 ours
  jvm_factory *factory = nullptr;
  jobject app_peer = nullptr;         // peer of the application object; the monitor
  jobject ws_functions = nullptr;     // made on first use
  jobject tp_functions = nullptr;
  jobject com_functions = nullptr;
  bool natives_registered = false;    // never cleared
  PeerClass peers[19];                // by object kind
};

State &st();

}  // namespace fw::java

extern "C" {
// The extension node (tag 27) of an engine object that has a Java peer.
enum { EXT_JAVA_PEER = 27 };
struct jvm_peer_record {
  ext_node node;
  char *tag;         // the java_tag text that produced the handler, or null
  jobject peer;      // global reference
  jobject handler;   // global reference, or null until an event needs it
};
// The object's peer record, or null (jvm_peer_of makes it).
jvm_peer_record *jvm_peer_record_of(void *object);
// Calls the screen handler's method `name` with the screen's peer and the
// bridge's functions object; the result by the record's kind. 1 when it ran.
int jvm_screen_method(jvm_peer_record *r, const char *name, jvm_method_result *result);
}
