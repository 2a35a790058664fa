// The object API: scripts and C code drive outside objects (COM automation
// objects, ActiveX controls, Java, EJB and JCo objects) by object id through
// one set of sm_obj_ calls. Each kind of outside object is served by a
// component system, a table of ten operations registered under a number.
// Creation goes to the current system (the application property
// current_component_system); every later operation goes to the system that
// owns the object's kind.
#pragma once

extern "C" {

// Component-system numbers.
enum { PV_SERVER_NONE = 0, PV_SERVER_COM = 2, PV_SERVER_JCO = 7, PV_SERVER_JAVA = 8, PV_SERVER_EJB = 9 };

// The operations of one component system, in slot order; an empty slot means
// the system lacks the operation.
struct com_component_system {
  const char *(*call)(const char *text);       // parenthesised object, member and arguments
  int (*create)(const char *text);             // creation text -> id, or a negative code
  int (*destroy)(void *object);                // the object's record
  int (*receive_args)(const char *names);      // 1 on success
  int (*return_args)(const char *names);       // 1 on success
  int (*log)(const char *text);
  const char *(*get_property)(int id, const char *name);
  int (*set_property)(int id, const char *name, const char *value);
  int (*raise_exception)(int code, const char *text);
  void (*spare)(void);                         // always empty
};

// A Java object's record begins with this: the common object header, then
// its mode (0 plain Java, 1 EJB, anything else JCo).
struct obj_java_head {
  unsigned kind;
  void *ext;
  void *screen;
  int mode;
};

// Registry of the component systems.
int obj_system_register(int number, const com_component_system *table);
const com_component_system *obj_system_of_object(void *object);
const com_component_system *obj_system_of_id(int id);
const com_component_system *obj_current_system(void);
const com_component_system *obj_server_system(void);
int obj_system_destroy(void *object);
// The current system's number, and setting it (0, or -11 when that number
// has no registered system).
int obj_current_system_number(void);
int obj_set_current_system(int number);
// Offers an error to the object error handler: 0 when none is named, -1 when
// its name cannot be looked up, 1 when it was called.
int obj_report_error(int system, int code, const char *text);
// Escapes a text for a backquoted argument of a call text: a backslash before
// each of ' " ` : and backslash. Writes at most room - 1 characters and never
// splits an escape; gives the number of source characters taken.
int obj_escape_text(const char *text, char *out, int room);

// Exported functions.
int sm_obj_create(const char *text);
int sm_obj_create_licensed(const char *class_text, const char *licence);
int sm_obj_create_server(const char *class_text);
const char *sm_obj_call(const char *text);
const char *sm_obj_get_property(int id, const char *name);
int sm_obj_set_property(int id, const char *name, const char *value);
const char *sm_obj_onerror(const char *name);
int sm_receive_args(const char *names);
int sm_return_args(const char *names);
int sm_raise_exception(int code, const char *text);
int sm_log(const char *text);

}  // extern "C"
