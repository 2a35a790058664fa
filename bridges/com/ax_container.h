// The ActiveX container's hook: the COM code reaches the controls that the
// Windows display driver places on screens through it. The driver fills it
// when OLE has started; while it is empty no widget is a live control.
#pragma once

struct com_request;

extern "C" {

// Operations of ax_container_hook.
enum ax_container_op {
  AX_OP_QUERY_CONTROL = 0,  // control, iid -> out: an interface of the control
  AX_OP_QUERY_SITE = 1,     // control, iid -> out: an interface of its site (event sink)
  AX_OP_MAIN_OBJECT = 2,    // control -> result: its main automation object
  AX_OP_SET_HEAD = 3,       // control, result = successor: the head of its automation list
  AX_OP_OBJECT_ID = 4,      // control, variant -> id: the object id of a returned interface
  AX_OP_EVENT_BEGIN = 5,    // control: an event of it begins (its form is made current)
  AX_OP_EVENT_END = 6,      // control: the event ended (form deselected, display refreshed)
  AX_OP_SHUTDOWN = 7,       // COM ends: the container cleans up
  AX_OP_SET_HANDLER = 8     // control, request -> result: the control's event sink
};

struct ax_container_request {
  void *control;         // the control's field record
  int id;                // object id in or out
  const void *iid;       // interface id (a GUID)
  void **out;            // interface pointer out
  void *result;          // main automation object, successor or event sink
  void *variant;         // a VARIANT holding an interface (op 4)
  com_request *request;  // the handler request (op 8)
};

typedef int (*ax_container_fn)(int op, ax_container_request *request);
extern ax_container_fn ax_container_hook;

}  // extern "C"
