// The ActiveX control container: widgets of kind 20 show an OLE control in a
// "QuorvexActiveX" window, created from the widget's class id, initialised
// from its stored assignments and activated in place. The COM module
// reaches the controls through ax_callback.
#pragma once

#include <cstdint>

struct obj_id_record;
struct fld_record;
struct mw_field_rec;
struct mw_field_binding;

extern "C" {

// The request the COM module hands to ax_callback.
struct ax_request {
  obj_id_record *object;  // the object id record of the widget (code 8)
  int id;                 // object id (code 0)
  const void *iid;        // an IID
  void **out;             // out interface
  void *out_wrapper;      // out: the control's first wrapper (code 2)
  void *variant;          // in: a VARIANT (code 4); out: the event sink (code 8)
  void *in_wrapper;       // in: the new first wrapper (code 3)
  void *target;           // the widget's core field record
};

// Codes of ax_callback.
enum {
  AX_CB_QUERY_INTERFACE = 0,
  AX_CB_SITE_INTERFACE = 1,
  AX_CB_GET_WRAPPERS = 2,
  AX_CB_SET_WRAPPERS = 3,
  AX_CB_WRAPPER_ID = 4,
  AX_CB_CALL_BEGIN = 5,
  AX_CB_CALL_END = 6,
  AX_CB_SHUTDOWN = 7,
  AX_CB_EVENT_SINK = 8
};

int ax_callback(int code, ax_request *request);
// Puts ax_callback into the COM module (1) or takes it out (0).
void ax_container_install(int on);

// The window class; 1 when registered.
int ax_register_class(void *instance);
// Widget-kind row 20.
int ax_widget_style(mw_field_binding *binding, void **create_param, uint32_t *style, int *size);
int ax_widget_init(mw_field_rec *field, int creating);
void ax_widget_release(mw_field_rec *field);
void ax_widget_colors_changed(mw_field_rec *field);

// The control that contains a message's window offered the message
// (IOleInPlaceActiveObject::TranslateAccelerator): its HRESULT, S_OK when
// it took it, S_FALSE without container, site or active object.
int ax_translate_accel(void *msg);
// The control that has the focus loses it (the caret moved to another kind
// of widget): its child windows are restored and its frame deactivated.
void ax_focus_deactivate(void);

// Exported functions.
long sm_ax_QueryInterface(int id, const void *iid, void **out);
int sm_com_load_picture(const char *file, int width, int height);
void *ax_com_object_delete(void *wrapper, int flags);
int ax_guid_equal(const void *a, const void *b);

// The site of a widget window or field record (tests), or null.
struct ax_site *ax_site_of_field(fld_record *widget);
// The control's window, IOleObject (no reference added) and the client
// rectangle last passed to it, of a site.
void *ax_site_control_window(struct ax_site *site);
void *ax_site_ole_object(struct ax_site *site);

}  // extern "C"
