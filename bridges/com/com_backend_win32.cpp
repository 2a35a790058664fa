// The COM backend: OLE start and shutdown, the backend entry, server and
// automation objects with their ids, and interface queries.
#include <cstdio>
#include <cstring>

#include "bridges/com/ax_container.h"
#include "bridges/com/com_functions.h"
#include "bridges/com/com_init.h"
#include "bridges/com/com_status.h"
#include "bridges/com/com_win32.h"
#include "bridges/com/object_api.h"
#include "screen/object_ids.h"
#include "screen/objects.h"

namespace {

// Keeps the life of COM objects in the engine, from OLE start to shutdown. com_init sets
// com_backend, and each request then passes through backend, which looks up the object where only
// an id is given. A server object holds the IUnknown, an event sink and a list of wrappers, each
// wrapper owning one IDispatch and one id; the main wrapper is first in the list. Destruction can
// be put off: a server in use is only marked, and goes once it is idle. Foreign interfaces are
// mostly called inside com_guarded, so a call that breaks off becomes an error result.
constexpr int SM_MISMATCH = 32894;
constexpr LCID kLocale = 0x400;

// Whether a wrapper was made by the last com_wrapper_id_for.
bool g_made_wrapper = false;

// Idle means that no call is running and no wrapper is left but the main one. A single remaining
// wrapper with another id still keeps the server alive, since a script may hold that id.
bool idle(const com_server_object *s) {
  return s->busy == 0 && (!s->wrappers || (!s->wrappers->next && s->wrappers->id == s->main_id));
}

// The pointer is cleared before Release runs, so code reached from inside Release finds null and
// cannot release it twice.
template <typename T>
void release_guarded(T *&p) {
  if (!p) return;
  T *q = p;
  p = nullptr;
  com_guarded([&] { q->Release(); });
}

// Frees an object's ids and runs its destroy watchers.
void forget_object(void *object) {
  obj_ids_release(object);
  obj_watch_fire(object);
  auto *h = static_cast<com_object_header *>(object);
  ext_free_chain(h->ext);
  h->ext = nullptr;
}

obj_id_record *record_of(int id) { return obj_id_lookup(PROP_SPACE_API, id); }

// The owner is the object whose wrapper list counts: for an automation object the one it came
// from, for other kinds the object itself.
void *owner_of(obj_id_record *r) {
  if (!r || !r->object) return nullptr;
  if (r->kind == OBJ_COM_AUTOMATION) return static_cast<com_object_wrapper *>(r->object)->owner;
  return r->object;
}

// Release all: each walk releases the first object it can and starts again.
int release_first(int kind, obj_id_record *r, void *) {
  if (kind == OBJ_COM_AUTOMATION) {
    auto *w = static_cast<com_object_wrapper *>(r->object);
    // Wrappers of other owners, such as ActiveX fields, are left to them. The answer must be 0 for
    // whatever is not released, because release_all repeats until a walk returns 0.
    if (!com_is_owner_server(w->owner)) return 0;
    com_wrapper_delete(w);
    return 1;
  }
  if (kind == OBJ_COM_SERVER) {
    com_server_destroy(static_cast<com_server_object *>(r->object));
    return 1;
  }
  return 0;
}

void release_all() {
  while (obj_id_space_walk(PROP_SPACE_API, release_first, nullptr)) {
  }
}

void status_text(com_request *req) {
  char *buf = req->value;
  if (!buf) return;
  const char *unknown = "???";
  DWORD_PTR args[3] = {reinterpret_cast<DWORD_PTR>(unknown), reinterpret_cast<DWORD_PTR>(unknown),
                       reinterpret_cast<DWORD_PTR>(unknown)};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY, nullptr,
                           static_cast<DWORD>(req->id), LANG_USER_DEFAULT, buf, COM_STATUS_TEXT_SIZE,
                           reinterpret_cast<va_list *>(args));
  if (n == 0) {
    // Status -2147467262, for example, prints as "Unknown error 0x80004002".
    std::snprintf(buf, COM_STATUS_TEXT_SIZE, "Unknown error 0x%X", static_cast<unsigned>(req->id));
    return;
  }
  while (n > 0 && static_cast<unsigned char>(buf[n - 1]) <= ' ') buf[--n] = '\0';
}

int query_interface_op(com_request *req) {
  obj_id_record *r = record_of(req->id);
  if (!r) return -1;
  // Cleared once the object is found, so every later failure returns 0 with id 0; only an unknown
  // id gives -1.
  req->id = 0;
  std::string braced;
  IID iid;
  if (!fw::com::braced_clsid(req->text, braced) ||
      FAILED(IIDFromString(const_cast<LPOLESTR>(com_to_wide(braced.c_str())), &iid)))
    return 0;
  void *p = nullptr;
  if (FAILED(com_query_interface(r->id, iid, &p)) || !p) return 0;
  void *owner = owner_of(r);
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_UNKNOWN;
  V_UNKNOWN(&v) = static_cast<IUnknown *>(p);
  // The wrapper takes its own IDispatch reference, so the one from the query is released right
  // after. An interface without IDispatch gives -1 here and id 0 to the caller.
  int id = com_wrapper_id_for(owner, &v, com_main_wrapper(owner));
  release_guarded(V_UNKNOWN(&v));
  req->id = id > 0 ? id : 0;
  return 0;
}

void shutdown() {
  if (!com_backend) return;
  // The order matters: the container closes and the objects release their interfaces while OLE
  // still runs, and only then is OLE ended. The empty slot makes a second shutdown return at once.
  if (ax_container_hook) ax_container_hook(AX_OP_SHUTDOWN, nullptr);
  release_all();
  OleUninitialize();
  com_backend = nullptr;
}

int destroy(com_request *req) {
  auto *h = static_cast<com_object_header *>(req->record);
  if (!h) return 0;
  if (h->kind == OBJ_COM_SERVER) {
    auto *s = reinterpret_cast<com_server_object *>(h);
    // The request is noted even when the server is in use; com_wrapper_delete or
    // com_server_release_if_idle then completes it when the server becomes idle.
    s->state = COM_RELEASE_REQUESTED;
    if (idle(s)) com_server_destroy(s);
  } else if (h->kind == OBJ_COM_AUTOMATION) {
    com_wrapper_delete(reinterpret_cast<com_object_wrapper *>(h));
  }
  // Lets COM unload the libraries of servers that no longer have objects.
  CoFreeUnusedLibraries();
  return 0;
}

int backend(int op, com_request *req) {
  switch (op) {
    case COM_OP_PROP_GET:
    case COM_OP_PROP_PUT:
      return com_property_or_call(op, req);
    case COM_OP_CREATE_CLSID:
    case COM_OP_CREATE:
    case COM_OP_CREATE_RUN:
    case COM_OP_ATTACH:
      return com_create(op, req);
    case COM_OP_RELEASE_WRAPPERS: {
      obj_id_record *r = record_of(req->id);
      if (!r) return -1;
      if (r->kind == OBJ_COM_SERVER) {
        auto *s = static_cast<com_server_object *>(r->object);
        while (s->wrappers) com_wrapper_delete(s->wrappers);
      }
      return 0;
    }
    case COM_OP_DESTROY:
      return destroy(req);
    case COM_OP_CALL:
      req->object = record_of(req->id);
      if (!req->object) return -1;
      return com_property_or_call(op, req);
    case COM_OP_SET_HANDLER:
      req->object = record_of(req->id);
      if (!req->object) return -1;
      return com_set_event_handler(req);
    case COM_OP_SHUTDOWN:
      shutdown();
      return 0;
    case COM_OP_STATUS_TEXT:
      status_text(req);
      return 0;
    case COM_OP_RELEASE_ALL:
      release_all();
      return 0;
    case COM_OP_RECEIVE_ARGS:
      return com_receive_args(req->extra);
    case COM_OP_RETURN_ARGS:
      return com_return_args(req->extra);
    case COM_OP_QUERY_INTERFACE:
      return query_interface_op(req);
    default:
      return -1;
  }
}

DWORD ole_build_version() { return OleBuildVersion(); }

}  // namespace

// com_init asks for the OLE version through this pointer, so another function can be put in its
// place.
DWORD (*com_ole_version)(void) = ole_build_version;

void com_record(HRESULT hr, const char *text) { com_set_result(static_cast<int>(hr), text); }

bool com_is_owner_server(const void *owner) {
  return owner && static_cast<const com_object_header *>(owner)->kind == OBJ_COM_SERVER;
}

// Reads the kind through the header that starts each of these records. For a field the wrapper
// list belongs to the container, which is asked for its head; null means that there is none.
com_object_wrapper *com_main_wrapper(void *owner) {
  if (!owner) return nullptr;
  auto *h = static_cast<com_object_header *>(owner);
  switch (h->kind) {
    case OBJ_COM_SERVER: return reinterpret_cast<com_server_object *>(h)->wrappers;
    case OBJ_COM_AUTOMATION: return reinterpret_cast<com_object_wrapper *>(h);
    case OBJ_FIELD: {
      if (!ax_container_hook) return nullptr;
      ax_container_request a{};
      a.control = owner;
      ax_container_hook(AX_OP_MAIN_OBJECT, &a);
      return static_cast<com_object_wrapper *>(a.result);
    }
    default: return nullptr;
  }
}

void *com_wrapper_of_id(int id, int kind) {
  obj_id_record *r = record_of(id);
  return r && r->kind == kind ? r->object : nullptr;
}

// Takes over the reference to dispatch without adding one, but only on success; on null the caller
// must release it. Type information is optional, and without it type_comp stays null.
com_object_wrapper *com_wrapper_attach_new(void *owner, IDispatch *dispatch) {
  auto *w = new (std::nothrow) com_object_wrapper{};
  if (!w) return nullptr;
  w->header.kind = OBJ_COM_AUTOMATION;
  w->owner = owner;
  w->dispatch = dispatch;
  ITypeInfo *info = nullptr;
  com_guarded([&] {
    if (SUCCEEDED(dispatch->GetTypeInfo(0, kLocale, &info)) && info) {
      if (FAILED(info->GetTypeComp(&w->type_comp))) w->type_comp = nullptr;
      info->Release();
    }
  });
  w->id = obj_id_get(PROP_SPACE_API, OBJ_COM_AUTOMATION, w);
  if (w->id <= 0) {
    release_guarded(w->type_comp);
    // Cleared without a release, because the reference goes back to the caller.
    w->dispatch = nullptr;
    forget_object(w);
    delete w;
    return nullptr;
  }
  return w;
}

int com_wrapper_id_for(void *owner, VARIANT *value, com_object_wrapper *main) {
  g_made_wrapper = false;
  IDispatch *d = nullptr;
  if (V_VT(value) == VT_DISPATCH) {
    d = V_DISPATCH(value);
    // A reference of our own is needed, since the caller's VARIANT keeps and later clears its own.
    if (d) d->AddRef();
  } else if (V_VT(value) == VT_UNKNOWN && V_UNKNOWN(value)) {
    IUnknown *u = V_UNKNOWN(value);
    if (!com_guarded([&] {
          if (FAILED(u->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&d)))) d = nullptr;
        }))
      d = nullptr;
  }
  if (!d) return -1;
  // The same interface pointer gets its existing id again, and the extra reference is dropped.
  for (com_object_wrapper *w = main; w; w = w->next)
    if (w->dispatch == d) {
      d->Release();
      return w->id;
    }
  com_object_wrapper *w = com_wrapper_attach_new(owner, d);
  if (!w) {
    release_guarded(d);
    return -1;
  }
  if (main) {
    // The new wrapper goes in behind the head so that the main one stays first: main, A becomes
    // main, B, A.
    w->next = main->next;
    main->next = w;
  } else if (com_is_owner_server(owner)) {
    static_cast<com_server_object *>(owner)->wrappers = w;
  }
  g_made_wrapper = true;
  return w->id;
}

// Must be asked before the next com_wrapper_id_for, which resets the answer.
bool com_last_wrapper_was_made() { return g_made_wrapper; }

// Releases the interfaces and cached names, gives up the id, and then unlinks the wrapper from its
// owner's list. The server itself may be destroyed in here, so a caller must not count on it
// afterwards if its release was requested.
void com_wrapper_delete(com_object_wrapper *w) {
  release_guarded(w->type_comp);
  release_guarded(w->dispatch);
  while (com_dispid_cache_entry *e = w->names) {
    w->names = e->next;
    delete e;
  }
  forget_object(w);
  void *owner = w->owner;
  if (com_is_owner_server(owner)) {
    auto *s = static_cast<com_server_object *>(owner);
    for (com_object_wrapper **link = &s->wrappers; *link; link = &(*link)->next)
      if (*link == w) {
        *link = w->next;
        break;
      }
    delete w;
    // During com_server_destroy the state is COM_DESTROYING, so the deletions made there do not
    // start a second destroy.
    if (s->state == COM_RELEASE_REQUESTED && idle(s)) com_server_destroy(s);
    return;
  }
  com_object_wrapper *main = com_main_wrapper(owner);
  if (main == w) {
    if (ax_container_hook) {
      ax_container_request a{};
      a.control = owner;
      // The container holds the head of a field's list, so it is told the next wrapper, or null
      // when this was the last.
      a.result = w->next;
      ax_container_hook(AX_OP_SET_HEAD, &a);
    }
  } else {
    for (com_object_wrapper *p = main; p; p = p->next)
      if (p->next == w) {
        p->next = w->next;
        break;
      }
  }
  delete w;
}

com_server_object *com_server_new(void) {
  auto *s = new (std::nothrow) com_server_object{};
  if (s) s->header.kind = OBJ_COM_SERVER;
  return s;
}

void com_server_register(com_server_object *s, bool wrapped) {
  int id = obj_id_get(PROP_SPACE_API, OBJ_COM_SERVER, s);
  // Only objects wrapped for a handler's arguments go with its sink; one the
  // handler's script created is the script's to keep.
  if (id > 0 && wrapped)
    if (com_event_sink *outer = com_current_event_sink()) outer->made_ids.push_back(id);
}

// Completes a destroy request that came while the object was in use; without such a request, or
// while it is still busy, nothing happens.
void com_server_release_if_idle(com_server_object *s) {
  if (s && s->state == COM_RELEASE_REQUESTED && idle(s)) com_server_destroy(s);
}

void com_server_destroy(com_server_object *s) {
  // Set first, so that deleting the wrappers below cannot enter this function again. The sink is
  // cut off next, and no event can then find its way to a half-dismantled object.
  s->state = COM_DESTROYING;
  if (s->sink) {
    com_event_sink *sink = s->sink;
    s->sink = nullptr;
    sink->owner = nullptr;
    sink->control = nullptr;
    com_sink_release(sink);
  }
  while (s->wrappers) com_wrapper_delete(s->wrappers);
  release_guarded(s->control);
  release_guarded(s->iunknown);
  if (s->bitmap) DeleteObject(s->bitmap);
  forget_object(s);
  delete s;
}

HRESULT com_attach(com_server_object *s, IUnknown *unknown) {
  // The server takes the caller's reference at once, so after any failure com_server_destroy
  // releases it and the caller must not.
  s->iunknown = unknown;
  IDispatch *d = nullptr;
  // This value stands if the guarded call breaks off before it returns a result.
  HRESULT hr = DISP_E_EXCEPTION;
  com_guarded([&] { hr = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&d)); });
  if (FAILED(hr) || !d) return FAILED(hr) ? hr : E_NOINTERFACE;
  com_object_wrapper *w = com_wrapper_attach_new(s, d);
  if (!w) {
    release_guarded(d);
    return E_OUTOFMEMORY;
  }
  s->wrappers = w;
  // idle compares with this id to tell the main wrapper from those handed out later.
  s->main_id = w->id;
  com_guarded([&] {
    if (FAILED(unknown->QueryInterface(IID_IOleControl, reinterpret_cast<void **>(&s->control))))
      s->control = nullptr;
  });
  s->sink = com_sink_new(unknown, s->control, s);
  if (!s->sink) return E_OUTOFMEMORY;
  com_sink_connect(s->sink);  // an object without events is no error
  return S_OK;
}

int com_wrap_interface(IUnknown *unknown, int *out_id) {
  if (!unknown) return SM_MISMATCH;
  com_server_object *s = com_server_new();
  if (!s) return SM_MISMATCH;
  // com_attach keeps a reference, so one is added for it and the caller's own is left alone.
  unknown->AddRef();
  if (FAILED(com_attach(s, unknown))) {
    com_server_destroy(s);
    return SM_MISMATCH;
  }
  com_server_register(s, true);
  int id = obj_id_get(PROP_SPACE_API, OBJ_COM_SERVER, s);
  if (id <= 0) {
    com_server_destroy(s);
    return SM_MISMATCH;
  }
  if (out_id) *out_id = id;
  return 0;
}

HRESULT com_query_interface(int id, REFIID iid, void **out) {
  *out = nullptr;
  obj_id_record *r = record_of(id);
  HRESULT hr = E_NOINTERFACE;
  if (r && r->kind == OBJ_COM_SERVER) {
    IUnknown *u = static_cast<com_server_object *>(r->object)->iunknown;
    // com_guarded is false when the call broke off, and then the exception code replaces whatever
    // hr held.
    if (u) com_guarded([&] { hr = u->QueryInterface(iid, out); }) || (hr = DISP_E_EXCEPTION);
  } else if (r && r->kind == OBJ_COM_AUTOMATION) {
    IDispatch *d = static_cast<com_object_wrapper *>(r->object)->dispatch;
    if (d) com_guarded([&] { hr = d->QueryInterface(iid, out); }) || (hr = DISP_E_EXCEPTION);
  } else if (r && r->kind == OBJ_FIELD && ax_container_hook) {
    ax_container_request a{};
    a.control = r->object;
    a.id = id;
    a.iid = &iid;
    a.out = out;
    hr = ax_container_hook(AX_OP_QUERY_CONTROL, &a);
  }
  // Recorded on success as well as failure; an unknown id is recorded as E_NOINTERFACE.
  com_record(hr);
  return hr;
}

extern "C" {

int com_init(void) {
  DWORD version = com_ole_version();
  // The high word must be exactly 23 and the low word at least 639: 23.639 passes, 23.638 gives 2.
  if (HIWORD(version) != 23 || LOWORD(version) < 639) return 2;
  HRESULT hr = OleInitialize(nullptr);
  if (FAILED(hr)) {
    com_record(hr);
    return 2;
  }
  // Set only after OLE has started, because callers take a filled slot as the sign that COM can be
  // used.
  com_backend = backend;
  obj_system_register(PV_SERVER_COM, com_system_table());
  return 0;
}

HRESULT sm_com_QueryInterface(int id, REFIID iid, void **out) { return com_query_interface(id, iid, out); }

}  // extern "C"
