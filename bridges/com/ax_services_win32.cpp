// The COM services the window driver's ActiveX container calls, and the
// translation of this module's container requests into the driver's.
#include "bridges/com/ax_container.h"
#include "bridges/com/com_functions.h"
#include "bridges/com/com_status.h"
#include "bridges/com/com_win32.h"
#include "mswin/activex/ax_container.h"
#include "mswin/activex/mw_com_services.h"
#include "screen/objects.h"

namespace {

// Fills the table of COM services through which the window driver reaches this module, and carries
// container requests the other way. com_fill_driver_services sets the table; the driver then hands
// its callback to install, which also sets ax_container_hook. From then on a request to the hook
// goes through container, which copies it into an ax_request and brings the answers back. The
// service functions mostly turn the driver's untyped pointers into the COM and wrapper types used
// here.
int (*g_callback)(int code, ax_request *request) = nullptr;

// The container's entry seen from this module: the request record of the
// driver filled from ours and its answers copied back.
int container(int op, ax_container_request *a) {
  // Without a callback the two query operations must answer with a failure code, because
  // com_query_interface takes the return value as an HRESULT and 0 would read as S_OK.
  if (!g_callback) return op == AX_OP_QUERY_CONTROL || op == AX_OP_QUERY_SITE ? E_NOINTERFACE : 0;
  ax_request r{};
  if (a) {
    r.object = a->request ? a->request->object : nullptr;
    r.id = a->id;
    r.iid = a->iid;
    r.out = a->out;
    r.variant = a->variant;
    // The result field travels in both directions: for AX_OP_SET_HEAD com_wrapper_delete puts the
    // new head of the list in it.
    r.in_wrapper = a->result;
    r.target = a->control;
  }
  const int rc = g_callback(op, &r);
  if (a) {
    // Answers are copied back for these three operations only; for others the caller finds its
    // record as it left it.
    if (op == AX_OP_MAIN_OBJECT) a->result = r.out_wrapper;
    if (op == AX_OP_OBJECT_ID) a->id = rc;
    if (op == AX_OP_SET_HANDLER) a->result = r.variant;
  }
  return rc;
}

void install(int (*callback)(int, ax_request *)) {
  g_callback = callback;
  ax_container_hook = callback ? container : nullptr;
}

int clsid_from_text(const char *text, void *clsid) {
  return text ? com_clsid_from_text(text, static_cast<CLSID *>(clsid)) : 0;
}

long create_object(const void *clsid, unsigned context, void **unknown) {
  return com_instantiate(*static_cast<const CLSID *>(clsid), nullptr, context, reinterpret_cast<IUnknown **>(unknown));
}

// The wrapper takes over the caller's reference to the dispatch interface. When null comes back,
// the reference is still the caller's to release.
void *wrapper_new(void *owner, void *dispatch) {
  return com_wrapper_attach_new(owner, static_cast<IDispatch *>(dispatch));
}

void *wrapper_next(void *w) { return w ? static_cast<com_object_wrapper *>(w)->next : nullptr; }

void wrapper_destroy(void *w, int flags) {
  auto *wrapper = static_cast<com_object_wrapper *>(w);
  if (!wrapper) return;
  if (flags & 1) {
    com_wrapper_delete(wrapper);
    return;
  }
  // Without flag bit 1 only the interface goes: the record, its id and its place in the list stay.
  // The pointer is cleared first, so a later com_wrapper_delete does not release it again.
  if (IDispatch *d = wrapper->dispatch) {
    wrapper->dispatch = nullptr;
    com_guarded([&] { d->Release(); });
  }
}

int wrapper_id_for(void *owner, void *variant, void *head) {
  return com_wrapper_id_for(owner, static_cast<VARIANT *>(variant), static_cast<com_object_wrapper *>(head));
}

void *sink_new(void *unknown, void *control, void *owner) {
  return com_sink_new(static_cast<IUnknown *>(unknown), static_cast<IOleControl *>(control), owner);
}

long sink_connect(void *sink) { return com_sink_connect(static_cast<com_event_sink *>(sink)); }

void sink_free(void *sink) {
  auto *s = static_cast<com_event_sink *>(sink);
  if (!s) return;
  // The sink may outlive this release if others hold it, so its pointers to the owner and the
  // control are cut first.
  s->owner = nullptr;
  s->control = nullptr;
  com_sink_release(s);
}

long sink_query(void *sink, const void *iid, void **out) {
  auto *s = static_cast<com_event_sink *>(sink);
  // S_FALSE means that another interface was asked for; E_NOINTERFACE means the right one, but
  // with no sink object to give.
  if (!s || !IsEqualIID(*static_cast<const IID *>(iid), s->iid)) return S_FALSE;
  auto *object = reinterpret_cast<IDispatch *>(s->sink);
  if (!object) return E_NOINTERFACE;
  object->AddRef();
  *out = object;
  return S_OK;
}

int register_dispatch(void *dispatch, void *bitmap) {
  auto *d = static_cast<IDispatch *>(dispatch);
  int id = -1;
  const int rc = com_wrap_interface(d, &id);
  // com_wrap_interface has taken its own reference, so this drops the caller's, whether the
  // wrapping worked or not.
  d->Release();
  if (rc != 0 || id <= 0) return -1;
  // From here the server object owns the bitmap and com_server_destroy deletes it; after a return
  // of -1 it is still the caller's.
  if (auto *s = static_cast<com_server_object *>(com_wrapper_of_id(id, OBJ_COM_SERVER)))
    s->bitmap = static_cast<HBITMAP>(bitmap);
  return id;
}

int guard_run(void (*fn)(void *), void *context) { return com_guard_run(fn, context) ? 1 : 0; }

void set_result(long hr) { com_record(static_cast<HRESULT>(hr)); }

long query_interface(int id, const void *iid, void **out) {
  return sm_com_QueryInterface(id, *static_cast<const IID *>(iid), out);
}

int variant_from_text(const char *text, int vt, void *variant) {
  auto *v = static_cast<VARIANT *>(variant);
  VARIANT source;
  VariantInit(&source);
  V_VT(&source) = VT_BSTR;
  V_BSTR(&source) = com_bstr(text ? text : "");
  HRESULT hr = E_FAIL;
  // The string moves into the result, so the source must not be cleared on this path.
  if (vt == VT_BSTR) {
    *v = source;
    return 0;
  }
  com_guarded([&] { hr = VariantChangeType(v, &source, 0, static_cast<VARTYPE>(vt)); });
  VariantClear(&source);
  return SUCCEEDED(hr) ? 0 : -1;
}

}  // namespace

extern "C" void com_fill_driver_services(void) {
  mw_com.clsid_from_text = clsid_from_text;
  mw_com.create_object = create_object;
  mw_com.wrapper_new = wrapper_new;
  mw_com.wrapper_next = wrapper_next;
  mw_com.wrapper_destroy = wrapper_destroy;
  mw_com.wrapper_id_for = wrapper_id_for;
  mw_com.sink_new = sink_new;
  mw_com.sink_connect = sink_connect;
  mw_com.sink_free = sink_free;
  mw_com.sink_query = sink_query;
  mw_com.register_dispatch = register_dispatch;
  mw_com.set_property = sm_com_set_property;
  mw_com.set_error_quiet = com_set_error_quiet;
  mw_com.set_result = set_result;
  mw_com.query_interface = query_interface;
  mw_com.variant_from_text = variant_from_text;
  mw_com.guard_run = guard_run;
  mw_com.install_container = install;
}
