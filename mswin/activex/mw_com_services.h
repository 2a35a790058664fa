// The COM services the ActiveX container uses. They belong to the object
// API's COM module above the driver, which fills this table at start-up;
// while a slot is empty the container behaves as without COM (no control is
// created, lookups answer "no interface").
#pragma once

#include <cstddef>

extern "C" {

struct ax_request;

// HRESULTs are carried as long; interfaces, VARIANTs, GUIDs, wrappers and
// event sinks as untyped pointers, as the driver's own headers do not name
// the COM module's records.
struct mw_com_services {
  // Class id text of 36 characters (braces added) or 38 with braces,
  // following OleGetAutoConvert: 1 with the class id in *clsid, else 0.
  int (*clsid_from_text)(const char *text, void *clsid);
  // The object of a class id in the given class contexts, as IUnknown.
  long (*create_object)(const void *clsid, unsigned context, void **unknown);
  // A new automation wrapper of `dispatch` (its reference is taken over)
  // owned by the widget's field record; null on failure.
  void *(*wrapper_new)(void *owner, void *dispatch);
  // The next wrapper of a list.
  void *(*wrapper_next)(void *wrapper);
  // Runs a wrapper's destructor (its interfaces and member caches released)
  // and, with bit 0 of flags, frees it.
  void (*wrapper_destroy)(void *wrapper, int flags);
  // The object id of a wrapper for the IDispatch in a VARIANT: one of the
  // list starting at `head`, else a new one; -1 when it holds none.
  int (*wrapper_id_for)(void *owner, void *variant, void *head);
  // Event sinks: made for a control (its IUnknown and IOleControl), the
  // control's field record as owner; connected; freed.
  void *(*sink_new)(void *unknown, void *control, void *owner);
  long (*sink_connect)(void *sink);
  void (*sink_free)(void *sink);
  // The sink's answer for an IID: S_OK with the sink object for its event
  // interface, E_NOINTERFACE for that interface without a sink object, 1
  // (S_FALSE) for any other IID.
  long (*sink_query)(void *sink, const void *iid, void **out);
  // Registers an IDispatch (its reference taken over) as a COM object that
  // owns `bitmap` (or none): its object id, or a negative number.
  int (*register_dispatch)(void *dispatch, void *bitmap);
  // A property of an object by name, from text: 0 done.
  int (*set_property)(int id, const char *name, const char *value);
  // COM error reports on (0) or off (1); the previous setting.
  int (*set_error_quiet)(int flag);
  // Records an HRESULT as the COM status.
  void (*set_result)(long hr);
  // QueryInterface of a COM object by id (not an ActiveX widget).
  long (*query_interface)(int id, const void *iid, void **out);
  // Splits one stored assignment "[(type)]name=value" (`length` bytes, a
  // NUL ends it early): its type code (0 plain, 1 int, 2 bool, 3 colour, 4
  // date), the name and the value as new texts to free with free(), a
  // colour value as its number; the value null without "=". -1 (nothing
  // made) when memory runs out.
  int (*parse_assignment)(const char *record, size_t length, char **name, char **value);
  // A text converted to a VARIANT of type vt: 0 done.
  int (*variant_from_text)(const char *text, int vt, void *variant);
  // Runs fn(context) so that a fault inside a component unwinds to here:
  // 1 when it ran to its end, 0 after a fault.
  int (*guard_run)(void (*fn)(void *context), void *context);
  // Puts the container's entry into the COM module (null takes it out).
  void (*install_container)(int (*callback)(int code, ax_request *request));
};

extern mw_com_services mw_com;

}  // extern "C"
