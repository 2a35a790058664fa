// The COM functions scripts and C code call (sm_com_ and sm_ax_): each reads
// its arguments and runs one operation of the COM backend. Without the
// backend (COM did not start, or a system without COM) they record the
// status "COM not available" and fail.
#pragma once

struct com_component_system;

extern "C" {

// The COM component system's operation table (registered as system 2 when
// COM starts).
const com_component_system *com_system_table(void);
// Creation through the backend (ops 2, 3, 13) with a licence key or none:
// the new id, -4 when creation failed, -10 without COM.
int com_create_with(int op, const char *class_text, const char *licence);
// The COM destroy operation of the component system: the object's destroy
// watchers run (its ids go), then the backend destroys it.
int com_destroy_object(void *object);
// The arguments of the automation event being handled (backend ops 11 and
// 12), quietly 0 when there is no backend or no event.
int com_event_receive_args(const char *names);
int com_event_return_args(const char *names);

int sm_com_obj_create(const char *text);
int sm_c_com_obj_create(const char *clsid_text);
int sm_com_attach(const char *class_text);
int sm_com_obj_destroy(int id, int release);
int sm_com_delete_id(int id);
const char *sm_com_get_property(int id, const char *name);
const char *sm_com_get_prop(int id, const char *name);
const char *sm_ax_get_prop(int id, const char *name);
int sm_com_set_property(int id, const char *name, const char *value);
int sm_com_set_prop(int id, const char *name, const char *value);
int sm_ax_set_prop(int id, const char *name, const char *value);
const char *sm_com_call(const char *text);
const char *sm_com_call_method(const char *text);
const char *sm_ax_call_method(int id, const char *method);
int sm_com_set_handler(int id, const char *event, const char *handler);
int sm_ax_set_handler(int id, const char *event, const char *handler);
int sm_com_receive_args(const char *names);
int sm_com_return_args(const char *names);
int sm_com_get_dispatch(int id, const char *iid_text);

}  // extern "C"
