// The Windows COM backend's records and inner calls (Windows build only).
//
// A COM server object owns an IUnknown, its automation objects (one per
// IDispatch interface reached through it; the first is its main one), its
// event sink and a bitmap it may carry. Both kinds carry the engine's
// common object header first, so that ids, destroy watchers and deletion by
// id work on them as on any screen object.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
#include <olectl.h>
#include <ocidl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bridges/com/com_args.h"
#include "bridges/com/com_backend.h"
#include "script/value.h"

struct ext_node;
struct scr_record;
struct edit_item_ref;
struct com_event_sink;
struct com_object_wrapper;

// The common object header: {kind, extension chain, screen (none)}.
struct com_object_header {
  uint32_t kind;
  ext_node *ext;
  scr_record *screen;
};

// States of a server object.
enum { COM_LIVE = 0, COM_RELEASE_REQUESTED = 1, COM_DESTROYING = 2 };

struct com_server_object {
  com_object_header header;       // kind 14
  IUnknown *iunknown;             // one reference held
  IOleControl *control;           // events are frozen through it during a handler
  com_object_wrapper *wrappers;   // its automation objects; the first is the main one
  com_event_sink *sink;           // its event sink, or none
  int state;                      // COM_LIVE, COM_RELEASE_REQUESTED, COM_DESTROYING
  int main_id;                    // id of the main automation object
  HBITMAP bitmap;                 // a bitmap it owns (pictures), deleted with it
  int busy;                       // calls into it running; a release waits for them
};

// Member kinds of the cache (invoke kinds).
enum { COM_MEMBER_UNKNOWN = -1, COM_MEMBER_ANY = 0, COM_MEMBER_GET = 1, COM_MEMBER_PUT = 2,
       COM_MEMBER_METHOD = 3 };

struct com_dispid_cache_entry {
  com_dispid_cache_entry *next;
  std::string name;       // as the script wrote it
  DISPID dispid;          // -1 until found
  int kind;               // COM_MEMBER_*
  VARTYPE result_vt;      // VT_USERDEFINED until a type-information bind gives it
  std::vector<fw::com::Param> params;  // declared parameters of a bound method
};

struct com_object_wrapper {
  com_object_header header;       // kind 13
  com_object_wrapper *next;       // next automation object of the same owner
  IDispatch *dispatch;            // one reference held
  ITypeComp *type_comp;           // of its type information, when it has some
  int id;                         // its object id
  void *owner;                    // a com_server_object or an ActiveX control's field
  com_dispid_cache_entry *names;  // the member cache, newest first
};

// Parameter of an event function, in declaration order.
struct com_param_node {
  std::string name;
  VARTYPE vt;   // base type with VT_BYREF and VT_ARRAY
  int flags;    // PARAMFLAG bits
};

struct com_event_entry {
  MEMBERID dispid;
  std::string name;
  std::string handler;  // empty: none
  bool has_params;      // the names could be read
  std::vector<com_param_node> params;
  VARTYPE result_vt;
};

// The argument set of the event being handled: each incoming argument
// converted to its parameter's declared type, made on demand.
struct com_event_args {
  const std::vector<com_param_node> *params;
  VARTYPE result_vt;
  void *owner;
  std::vector<VARIANT> values;  // by-reference parameters hold a reference to a cell
  std::vector<VARIANT> cells;   // the cells of by-reference parameters
  VARIANT result;               // the result cell
};

struct com_sink_object;

struct com_event_sink {
  IUnknown *iunknown;              // the object's (no extra reference)
  IOleControl *control;            // the object's, or none
  void *owner;                     // com_server_object or the control's field record
  com_event_args *args;            // of the event being handled
  IID iid;                         // the source interface
  std::vector<com_event_entry> events;  // sorted by dispid
  DWORD cookie;                    // of Advise; 0 when not connected
  IConnectionPoint *point;         // the connection point advised
  com_sink_object *sink;           // the sink object
  struct {
    DISPPARAMS *params;
    const std::vector<com_param_node> *list;
    VARTYPE result_vt;
    VARIANT *result;
  } current;                       // the event being handled
  int in_event;                    // handlers of this sink running
  bool release_pending;            // released during one of its handlers
  std::vector<int> made_ids;       // server objects made while a handler ran
};

// Guarded calls: a fault raised inside fn unwinds it; false then.
bool com_guard_run(void (*fn)(void *), void *context);
template <typename F>
bool com_guarded(F &&f) {
  return com_guard_run([](void *c) { (*static_cast<F *>(c))(); }, &f);
}

// Objects (com_backend_win32.cpp).
// The OLE build version com_init checks (OleBuildVersion; tests replace it).
extern DWORD (*com_ole_version)(void);
// Whether the last com_wrapper_id_for made a new automation object.
bool com_last_wrapper_was_made();
bool com_is_owner_server(const void *owner);
com_object_wrapper *com_main_wrapper(void *owner);
void *com_wrapper_of_id(int id, int kind);
int com_wrapper_id_for(void *owner, VARIANT *value, com_object_wrapper *main);
com_object_wrapper *com_wrapper_attach_new(void *owner, IDispatch *dispatch);
int com_wrap_interface(IUnknown *unknown, int *out_id);
HRESULT com_query_interface(int id, REFIID iid, void **out);
// The same, exported for outside code.
extern "C" HRESULT sm_com_QueryInterface(int id, REFIID iid, void **out);
void com_wrapper_delete(com_object_wrapper *w);
void com_server_destroy(com_server_object *s);
// Destroys a server object whose release was asked for once nothing holds it.
void com_server_release_if_idle(com_server_object *s);
com_server_object *com_server_new(void);
// Gives a server object its id; `wrapped`: made by com_wrap_interface, so a
// handler running now releases it with its sink.
void com_server_register(com_server_object *s, bool wrapped);
HRESULT com_attach(com_server_object *s, IUnknown *unknown);
// The COM status of an outcome.
void com_record(HRESULT hr, const char *text = nullptr);

// Creation (com_create_win32.cpp).
int com_clsid_from_text(const char *text, CLSID *out);
int com_class_lookup(const char *name, std::string &clsid_text);
HRESULT com_instantiate(REFCLSID clsid, const char *licence, DWORD context, IUnknown **out);
int com_create(int op, com_request *request);

// Invocation (com_invoke_win32.cpp).
struct com_arg_node {
  vorl_value value;   // VV_NONE for an omitted argument
  std::string text;   // its source text
};
struct com_call_args {
  std::vector<com_arg_node> list;  // in written order
  DISPPARAMS params{};
  std::vector<VARIANT> slots;      // rgvarg (last argument first)
  std::vector<VARIANT> cells;      // cells of by-reference arguments
  std::vector<int> ref_index;      // per slot: index of its cell, -1 none
  std::vector<IDispatch *> held;   // interfaces the values hold
  ~com_call_args();
  void reset();  // frees everything, cells copied back first
};
com_object_wrapper *com_resolve_target(com_request *request, int kind, std::string &name,
                                       com_call_args &args, com_object_wrapper **temporary);
HRESULT com_member_lookup(com_object_wrapper *w, const std::string &name, int kind,
                          com_dispid_cache_entry **out);
HRESULT com_invoke_get(com_object_wrapper *w, const std::string &name, com_call_args &args,
                       std::string &out, EXCEPINFO *ex);
HRESULT com_invoke_put(com_object_wrapper *w, const std::string &name, com_call_args &args,
                       const char *value, EXCEPINFO *ex);
HRESULT com_invoke_method(com_object_wrapper *w, const std::string &name, com_call_args &args,
                          std::string &out, EXCEPINFO *ex);
int com_property_or_call(int op, com_request *request);

// Values (com_variant_win32.cpp).
HRESULT com_variant_to_text(void *owner, VARIANT *value, std::string &out);
int com_value_to_variant(const vorl_value *value, VARTYPE vt, VARIANT *target, std::vector<IDispatch *> *held);
int com_variant_to_field(VARTYPE vt, void *data, edit_item_ref *ref);
int com_variant_value_to_field(const VARIANT *value, edit_item_ref *ref);
const wchar_t *com_to_wide(const char *text);
const char *com_to_ansi(const wchar_t *text, int length = -1);
BSTR com_bstr(const char *text);
void com_clear_cell(VARTYPE vt, void *cell);

// Events (com_events_win32.cpp).
com_event_sink *com_sink_new(IUnknown *unknown, IOleControl *control, void *owner);
HRESULT com_sink_connect(com_event_sink *sink);
void com_sink_release(com_event_sink *sink);
int com_set_event_handler(com_request *request);
int com_receive_args(const char *targets);
int com_return_args(const char *sources);
// The sink whose handler runs innermost, or none.
com_event_sink *com_current_event_sink(void);
