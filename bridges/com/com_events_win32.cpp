// COM events: the sink connected to an object's default source interface,
// handlers called with the event's arguments as text, the arguments received
// into fields and returned to by-reference parameters.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "bridges/com/ax_container.h"
#include "bridges/com/com_win32.h"
#include "executive/field_ref.h"
#include "screen/create.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "script/calc.h"
#include "script/registry.h"
#include "script/vorl_call.h"

// Connects a sink to an object's default source interface and runs script handlers when its events
// fire. com_sink_connect reads the event table and then advises a com_sink_object, whose Invoke
// finds the entry by DISPID and calls the handler with its arguments as text. While a handler
// runs, the sink is on top of g_contexts, which is how com_receive_args and com_return_args find
// the event. They share one argument set, made on first use, and Invoke copies it back to the
// caller afterwards. A sink released during its own event is only marked, and is freed once its
// outermost event ends.
struct com_sink_object : IDispatch {
  LONG refs = 0;
  com_event_sink *sink = nullptr;
  virtual ~com_sink_object() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs)); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG n = InterlockedDecrement(&refs);
    // The count starts at 0, and com_sink_connect takes the first reference, so the object must
    // live on the heap and be given up through Release.
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS *params, VARIANT *result,
                                   EXCEPINFO *, UINT *) override;
};

namespace {

// The event contexts, innermost last: the sinks whose handlers run.
std::vector<com_event_sink *> g_contexts;

const char *skip_blanks(const char *p) {
  while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  return p;
}

bool owner_is_control(const com_event_sink *sink) {
  // The owner is read through com_object_header, so a non-null owner must begin with that header.
  return sink->owner && static_cast<const com_object_header *>(sink->owner)->kind == OBJ_FIELD;
}

void container(int op, com_event_sink *sink) {
  if (!ax_container_hook || !owner_is_control(sink)) return;
  ax_container_request a{};
  a.control = sink->owner;
  ax_container_hook(op, &a);
}

void freeze(com_event_sink *sink, BOOL on) {
  IOleControl *c = sink->control;
  if (c) com_guarded([&] { c->FreezeEvents(on); });
}

// The event's argument i in declaration order (rgvarg runs backwards).
VARIANT *incoming(DISPPARAMS *dp, size_t i) {
  if (!dp || i >= dp->cArgs) return nullptr;
  // With three arguments, i = 0 gives rgvarg[2] and i = 2 gives rgvarg[0]. An index past the
  // supplied arguments gives null, which callers treat as an argument that was not passed.
  return &dp->rgvarg[dp->cArgs - 1 - i];
}

// Protects the characters that carry meaning in a call text. The value a:b`c becomes a\:b\`c, so
// it cannot end the backquoted argument that call_handler puts around it.
std::string escaped(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (c == ':' || c == '\\' || c == '`') out += '\\';
    out += c;
  }
  return out;
}

HRESULT call_handler(com_event_sink *sink, const com_event_entry &entry, DISPPARAMS *dp) {
  reg_func_entry *row = reg_lookup(CONTROL_FUNC, entry.handler.c_str());
  if (!row) return E_OUTOFMEMORY;
  // Works on a copy of the row, because the name is replaced below by a pointer into the local
  // call text, which must not stay behind in the registry.
  reg_func_entry found = *row;
  std::string call = entry.handler;
  // Counts down from the last element, since rgvarg is reversed: with cArgs = 2 it visits 1 and
  // then 0, which is declaration order. Without parameters the loop does not run and the call is
  // the bare handler name.
  for (UINT k = dp ? dp->cArgs : 0; k-- > 0;) {
    VARIANT copy;
    VariantInit(&copy);
    std::string text;
    HRESULT hr = DISP_E_EXCEPTION;
    VARIANT *arg = &dp->rgvarg[k];
    if (!com_guarded([&] {
          hr = VariantCopy(&copy, arg);
          if (SUCCEEDED(hr)) hr = com_variant_to_text(sink->owner, &copy, text);
        }))
      hr = DISP_E_EXCEPTION;
    // Clears the copy on success, on failure and after a fault alike, before the early return can
    // skip it.
    VariantClear(&copy);
    if (FAILED(hr)) return hr;
    call += " `" + escaped(text) + "`";
  }
  if (found.implementation == REG_IMPL_NATIVE && found.function) {
    found.name = call.c_str();  // a control function reads its call text from the row
    reg_invoke(CONTROL_FUNC, &found, 0, const_cast<char *>(call.c_str()));
  }
  else
    sm_vorlcall(call.c_str());
  return S_OK;
}

// Converts a by-value variant in place to the declared type. An empty string is handled ahead of
// the general conversion, because VariantChangeType rejects it for numeric types.
HRESULT change_scalar(VARIANT *v, VARTYPE declared, void *owner) {
  VARTYPE have = V_VT(v);
  if (have == declared || declared == VT_VARIANT) return S_OK;
  if (have == VT_BSTR && (!V_BSTR(v) || SysStringLen(V_BSTR(v)) == 0)) {
    VariantClear(v);
    V_VT(v) = declared;
    if (declared == VT_BSTR) V_BSTR(v) = SysAllocString(L"");
    return S_OK;
  }
  // A user-defined type has no VARTYPE to convert to, so the value is carried as text: objects go
  // through com_variant_to_text, simple types through VT_BSTR. Empty and null variants (types 0
  // and 1) lie below the range and pass unchanged.
  if (declared == VT_USERDEFINED) {
    if (have == VT_BSTR) return S_OK;
    if (have == VT_DISPATCH || have == VT_UNKNOWN) {
      std::string text;
      HRESULT hr = com_variant_to_text(owner, v, text);
      if (FAILED(hr)) return hr;
      VariantClear(v);
      V_VT(v) = VT_BSTR;
      V_BSTR(v) = com_bstr(text.c_str());
      return S_OK;
    }
    if (have >= 2 && have <= 23) return VariantChangeType(v, v, 0, VT_BSTR);
    return S_OK;
  }
  return VariantChangeType(v, v, 0, declared);
}

// Rebuilds a one-dimensional array with another element type and the same bounds: lo = 1 and hi =
// 3 give three elements, again starting at 1. Other dimensions are a type mismatch.
HRESULT change_array(VARIANT *v, VARTYPE elem) {
  SAFEARRAY *sa = V_ARRAY(v);
  if (!sa || SafeArrayGetDim(sa) != 1) return DISP_E_TYPEMISMATCH;
  VARTYPE have = V_VT(v) & VT_TYPEMASK;
  if (have == elem) return S_OK;
  LONG lo = 0, hi = -1;
  SafeArrayGetLBound(sa, 1, &lo);
  SafeArrayGetUBound(sa, 1, &hi);
  SAFEARRAYBOUND b{static_cast<ULONG>(hi - lo + 1), lo};
  SAFEARRAY *out = SafeArrayCreate(elem, 1, &b);
  if (!out) return E_OUTOFMEMORY;
  for (LONG i = lo; i <= hi; ++i) {
    VARIANT e;
    VariantInit(&e);
    void *src = nullptr, *dst = nullptr;
    SafeArrayPtrOfIndex(sa, &i, &src);
    SafeArrayPtrOfIndex(out, &i, &dst);
    if (have == VT_VARIANT) VariantCopy(&e, static_cast<VARIANT *>(src));
    else {
      V_VT(&e) = have;
      // This view only borrows the element's bits, so it must not be cleared: a string or
      // interface in it still belongs to the source array. VariantCopy gives e a copy of its own.
      VARIANT view;
      VariantInit(&view);
      V_VT(&view) = have;
      std::memcpy(&view.llVal, src, 8);
      VariantCopy(&e, &view);
    }
    HRESULT hr = elem == VT_VARIANT ? S_OK : VariantChangeType(&e, &e, 0, elem);
    if (FAILED(hr)) {
      VariantClear(&e);
      SafeArrayDestroy(out);
      return hr;
    }
    if (elem == VT_VARIANT) {
      VariantCopy(static_cast<VARIANT *>(dst), &e);
    } else {
      std::memcpy(dst, &e.llVal, 8 < SafeArrayGetElemsize(out) ? 8 : SafeArrayGetElemsize(out));
      V_VT(&e) = VT_EMPTY;  // its contents moved into the array
    }
    VariantClear(&e);
  }
  // The source goes only after every element has been converted, so a failed conversion leaves v
  // holding its old array.
  VariantClear(v);
  V_VT(v) = VT_ARRAY | elem;
  V_ARRAY(v) = out;
  return S_OK;
}

void free_args(com_event_args *a) {
  if (!a) return;
  // By-reference values point into cells, which own the data and are cleared by the next loop.
  // Clearing by-value entries here and the cells there frees each value once.
  for (VARIANT &v : a->values)
    if (!(V_VT(&v) & VT_BYREF)) VariantClear(&v);
  for (VARIANT &c : a->cells) VariantClear(&c);
  VariantClear(&a->result);
  delete a;
}

// Makes the argument set of the event being handled: 0 no event or failure,
// 1 nothing to do, 2 made.
int make_args(com_event_sink *sink) {
  // A set already made is reused, so values stored by com_return_args survive later calls in the
  // same handler.
  if (sink->args) return 2;
  if (!sink->current.params) return 0;
  if (!sink->current.list) return 1;
  auto *a = new (std::nothrow) com_event_args{};
  if (!a) return 0;
  a->params = sink->current.list;
  a->result_vt = sink->current.result_vt;
  a->owner = sink->owner;
  VariantInit(&a->result);
  const size_t n = a->params->size();
  // Both vectors get their full size before the loop, because by-reference values keep pointers
  // into cells and a later reallocation would leave them dangling.
  a->values.assign(n, VARIANT{});
  a->cells.assign(n, VARIANT{});
  for (size_t i = 0; i < n; ++i) {
    VariantInit(&a->values[i]);
    VariantInit(&a->cells[i]);
    const com_param_node &p = (*a->params)[i];
    VARIANT *in = incoming(sink->current.params, i);
    VARIANT v;
    VariantInit(&v);
    HRESULT hr = S_OK;
    // An argument the caller did not pass leaves v empty and is no failure. One that was passed
    // must agree with the declaration on being an array.
    if (in) {
      while (V_VT(in) == (VT_BYREF | VT_VARIANT)) in = V_VARIANTREF(in);
      if ((V_VT(in) & VT_ARRAY) != (p.vt & VT_ARRAY)) hr = DISP_E_TYPEMISMATCH;
      else hr = VariantCopyInd(&v, in);
      if (SUCCEEDED(hr)) {
        VARTYPE base = p.vt & VT_TYPEMASK;
        hr = (p.vt & VT_ARRAY) ? change_array(&v, base) : change_scalar(&v, base, sink->owner);
      }
    }
    if (FAILED(hr)) {
      VariantClear(&v);
      free_args(a);
      return 0;
    }
    // The cell owns the value and values[i] refers to it. For a parameter declared VT_BYREF |
    // VT_I4, the cell holds a VT_I4 and values[i] is a VT_BYREF | VT_I4 pointing at the cell's
    // data.
    if (p.vt & VT_BYREF) {
      a->cells[i] = v;
      if ((p.vt & ~VT_BYREF) == VT_VARIANT) {
        V_VT(&a->values[i]) = VT_BYREF | VT_VARIANT;
        V_BYREF(&a->values[i]) = &a->cells[i];
      } else {
        V_VT(&a->values[i]) = VT_BYREF | V_VT(&a->cells[i]);
        V_BYREF(&a->values[i]) = &a->cells[i].llVal;
      }
    } else {
      a->values[i] = v;
    }
  }
  sink->args = a;
  return 2;
}

// Writes one value into a caller's storage of its type.
void write_back(VARIANT *caller, VARIANT *ours) {
  VARTYPE type = V_VT(caller) & ~VT_BYREF;
  void *storage = V_BYREF(caller);
  VARIANT *src = ours;
  while (V_VT(src) == (VT_BYREF | VT_VARIANT)) src = V_VARIANTREF(src);
  VARIANT value;
  VariantInit(&value);
  if (FAILED(VariantCopyInd(&value, src))) return;
  if (type == VT_VARIANT) {
    VariantClear(static_cast<VARIANT *>(storage));
    VariantCopy(static_cast<VARIANT *>(storage), &value);
  } else if (type & VT_ARRAY) {
    if ((V_VT(&value) & VT_ARRAY) && SUCCEEDED(change_array(&value, type & VT_TYPEMASK))) {
      auto **slot = static_cast<SAFEARRAY **>(storage);
      // The old array is destroyed and the new one moves into the caller's slot. Marking value
      // empty keeps the final VariantClear from destroying what the caller now owns.
      if (*slot) SafeArrayDestroy(*slot);
      *slot = V_ARRAY(&value);
      V_VT(&value) = VT_EMPTY;
    }
  } else if (type == VT_DISPATCH || type == VT_UNKNOWN) {
    // The value is an automation object's id; its interface replaces the caller's.
    VARIANT idv;
    VariantInit(&idv);
    if (SUCCEEDED(VariantChangeType(&idv, &value, 0, VT_I4))) {
      auto *w = static_cast<com_object_wrapper *>(com_wrapper_of_id(V_I4(&idv), OBJ_COM_AUTOMATION));
      if (w && w->dispatch) {
        auto **slot = static_cast<IUnknown **>(storage);
        // The new reference is taken before the old one is dropped, so the object survives when
        // both are the same.
        w->dispatch->AddRef();
        if (*slot) (*slot)->Release();
        *slot = w->dispatch;
      }
    }
  } else if (type != VT_I8 && type != VT_UI8 && SUCCEEDED(VariantChangeType(&value, &value, 0, type))) {
    if (type == VT_BSTR) {
      auto *slot = static_cast<BSTR *>(storage);
      SysFreeString(*slot);
      *slot = V_BSTR(&value);
      V_VT(&value) = VT_EMPTY;
    } else {
      // The width must match the caller's storage, since a wider copy would overwrite what lies
      // next to it. Types not listed, such as VT_I4 and VT_R4, take 4 bytes.
      size_t width = 4;
      switch (type) {
        case VT_I2: case VT_BOOL: case VT_UI2: width = 2; break;
        case VT_R8: case VT_CY: case VT_DATE: width = 8; break;
        case VT_I1: case VT_UI1: width = 1; break;
        default: break;
      }
      // A DECIMAL overlays the VARIANT from its first byte, type field included, so it is copied
      // from the start of value and not from llVal.
      if (type == VT_DECIMAL) std::memcpy(storage, &value, sizeof(DECIMAL));
      else std::memcpy(storage, &value.llVal, width);
    }
  }
  VariantClear(&value);
}

// Writes back the parameters that are by reference both in the declaration and in the actual call.
// Flags of 0 say nothing about direction and count as out. The result is stored only if the caller
// asked for one and the handler side set it.
HRESULT copy_back(com_event_sink *sink) {
  com_event_args *a = sink->args;
  const size_t n = a->params->size();
  for (size_t i = 0; i < n; ++i) {
    const com_param_node &p = (*a->params)[i];
    VARIANT *in = incoming(sink->current.params, i);
    if (!in || !(p.vt & VT_BYREF) || !(V_VT(in) & VT_BYREF)) continue;
    if (p.flags != 0 && !(p.flags & PARAMFLAG_FOUT)) continue;
    write_back(in, &a->values[i]);
  }
  if (sink->current.result && a->result_vt != VT_VOID && V_VT(&a->result) != VT_EMPTY) {
    VariantClear(sink->current.result);
    VariantCopy(sink->current.result, &a->result);
  }
  return S_OK;
}

void release_now(com_event_sink *sink) {
  for (int id : sink->made_ids) sm_obj_delete_id(id);
  sink->made_ids.clear();
  // Unadvise comes before the release of the connection point, as it needs both the live point and
  // the cookie.
  if (sink->point) {
    IConnectionPoint *cp = sink->point;
    DWORD cookie = sink->cookie;
    com_guarded([&] {
      cp->Unadvise(cookie);
      cp->Release();
    });
    sink->point = nullptr;
  }
  if (com_sink_object *so = sink->sink) {
    // Cuts the link first, so an event arriving late finds no sink and Invoke returns S_OK without
    // touching the freed one.
    so->sink = nullptr;
    sink->sink = nullptr;
    while (so->refs > 1) so->Release();
    so->Release();
  }
  delete sink;
}

// Binary search, which relies on the order by dispid that read_events establishes.
com_event_entry *find_event(com_event_sink *sink, DISPID id) {
  auto it = std::lower_bound(sink->events.begin(), sink->events.end(), id,
                             [](const com_event_entry &e, DISPID d) { return e.dispid < d; });
  return it != sink->events.end() && it->dispid == id ? &*it : nullptr;
}

// The types of an event parameter: pointers first, then one SAFEARRAY level.
VARTYPE param_type(const TYPEDESC &t) {
  const TYPEDESC *d = &t;
  VARTYPE flags = 0;
  if (d->vt == VT_PTR) {
    flags |= VT_BYREF;
    d = d->lptdesc;
  }
  if (d->vt == VT_SAFEARRAY) {
    flags |= VT_ARRAY;
    d = d->lptdesc;
  }
  return static_cast<VARTYPE>(d->vt | flags);
}

// Reads the names of a function and its parameters: used only when there is
// exactly one name more than parameters.
void read_function(ITypeInfo *src, const FUNCDESC *fd, com_event_entry &e) {
  e.dispid = fd->memid;
  e.result_vt = fd->elemdescFunc.tdesc.vt;
  std::vector<BSTR> names(static_cast<size_t>(fd->cParams) + 1, nullptr);
  UINT got = 0;
  if (SUCCEEDED(src->GetNames(fd->memid, names.data(), static_cast<UINT>(names.size()), &got))) {
    if (got >= 1 && names[0]) e.name = com_to_ansi(names[0]);
    // A function with two parameters must yield three names. Otherwise has_params stays false,
    // Invoke passes no list, and receiving or returning arguments does nothing.
    if (got == names.size()) {
      e.has_params = true;
      for (SHORT k = 0; k < fd->cParams; ++k) {
        const ELEMDESC &pd = fd->lprgelemdescParam[k];
        e.params.push_back({names[k + 1] ? com_to_ansi(names[k + 1]) : "", param_type(pd.tdesc),
                            pd.paramdesc.wParamFlags});
      }
    }
  }
  // GetNames hands over ownership of the strings. Slots it did not fill are still null, which
  // SysFreeString accepts.
  for (BSTR b : names) SysFreeString(b);
}

HRESULT read_events(com_event_sink *sink, ITypeInfo *src) {
  TYPEATTR *ta = nullptr;
  if (FAILED(src->GetTypeAttr(&ta))) return E_NOINTERFACE;
  // Kept for com_sink_connect, which looks up the connection point by it, and for QueryInterface,
  // which answers to it.
  sink->iid = ta->guid;
  for (UINT f = 0; f < ta->cFuncs; ++f) {
    FUNCDESC *fd = nullptr;
    if (FAILED(src->GetFuncDesc(f, &fd))) continue;
    com_event_entry e{};
    read_function(src, fd, e);
    sink->events.push_back(std::move(e));
    src->ReleaseFuncDesc(fd);
  }
  src->ReleaseTypeAttr(ta);
  std::sort(sink->events.begin(), sink->events.end(),
            [](const com_event_entry &a, const com_event_entry &b) { return a.dispid < b.dispid; });
  return S_OK;
}

// The default source interface of the object's class.
ITypeInfo *source_interface(IUnknown *u) {
  IProvideClassInfo *pci = nullptr;
  if (FAILED(u->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void **>(&pci))) || !pci) return nullptr;
  ITypeInfo *cls = nullptr;
  HRESULT hr = pci->GetClassInfo(&cls);
  pci->Release();
  if (FAILED(hr) || !cls) return nullptr;
  ITypeInfo *src = nullptr;
  TYPEATTR *ta = nullptr;
  if (SUCCEEDED(cls->GetTypeAttr(&ta))) {
    for (UINT i = 0; i < ta->cImplTypes && !src; ++i) {
      INT flags = 0;
      if (FAILED(cls->GetImplTypeFlags(i, &flags))) continue;
      if ((flags & (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE)) != (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE))
        continue;
      HREFTYPE ref = 0;
      if (SUCCEEDED(cls->GetRefTypeOfImplType(i, &ref))) cls->GetRefTypeInfo(ref, &src);
    }
    cls->ReleaseTypeAttr(ta);
  }
  cls->Release();
  return src;
}

}  // namespace

HRESULT STDMETHODCALLTYPE com_sink_object::QueryInterface(REFIID iid, void **out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || (sink && IsEqualIID(iid, sink->iid) &&
                                                                          !owner_is_control(sink))) {
    *out = static_cast<IDispatch *>(this);
    AddRef();
    return S_OK;
  }
  // For a control, interfaces beyond the two basic ones are left to the container, the event
  // interface included.
  if (sink && owner_is_control(sink) && ax_container_hook) {
    ax_container_request a{};
    a.control = sink->owner;
    a.iid = &iid;
    a.out = out;
    return ax_container_hook(AX_OP_QUERY_SITE, &a);
  }
  return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE com_sink_object::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS *params,
                                                  VARIANT *result, EXCEPINFO *, UINT *) {
  if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
  com_event_sink *s = sink;
  if (!s) return S_OK;
  com_event_entry *entry = find_event(s, id);
  if (!entry || entry->handler.empty()) return S_OK;
  AddRef();  // this object outlives a release of its sink inside the handler
  freeze(s, TRUE);
  // A handler can cause the same sink to fire again, so the outer event's state is kept here and
  // put back after the inner one.
  auto saved = s->current;
  com_event_args *saved_args = s->args;
  s->current = {params, entry->has_params ? &entry->params : nullptr, entry->result_vt, result};
  s->args = nullptr;
  container(AX_OP_EVENT_BEGIN, s);
  g_contexts.push_back(s);
  // While this is above zero, com_sink_release only sets release_pending, so s stays valid for the
  // steps below. With two nested events the inner return leaves 1 and the outer one reaches 0.
  ++s->in_event;
  HRESULT hr = call_handler(s, *entry, params);
  if (s->args) {
    HRESULT back = copy_back(s);
    if (SUCCEEDED(hr)) hr = back;
    free_args(s->args);
  }
  g_contexts.pop_back();
  --s->in_event;
  s->current = saved;
  s->args = saved_args;
  if (!s->release_pending) {
    container(AX_OP_EVENT_END, s);
    freeze(s, FALSE);
  } else if (s->in_event == 0) {
    release_now(s);
  }
  Release();
  return hr;
}

// Stores the pointers without taking references, so the caller must keep them valid for as long as
// the sink uses them.
com_event_sink *com_sink_new(IUnknown *unknown, IOleControl *control, void *owner) {
  auto *s = new (std::nothrow) com_event_sink{};
  if (!s) return nullptr;
  s->iunknown = unknown;
  s->control = control;
  s->owner = owner;
  return s;
}

HRESULT com_sink_connect(com_event_sink *sink) {
  HRESULT hr = E_NOINTERFACE;
  IUnknown *u = sink->iunknown;
  if (!u) return hr;
  com_guarded([&] {
    ITypeInfo *src = source_interface(u);
    if (!src) return;
    hr = read_events(sink, src);
    src->Release();
    if (FAILED(hr)) return;
    IConnectionPointContainer *cpc = nullptr;
    hr = u->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&cpc));
    if (FAILED(hr) || !cpc) return;
    IConnectionPoint *cp = nullptr;
    hr = cpc->FindConnectionPoint(sink->iid, &cp);
    cpc->Release();
    if (FAILED(hr) || !cp) return;
    auto *so = new (std::nothrow) com_sink_object();
    if (!so) {
      cp->Release();
      hr = E_OUTOFMEMORY;
      return;
    }
    // Set before Advise, because the source may query this object for the event interface during
    // that call, and QueryInterface needs the sink to recognise it.
    so->sink = sink;
    so->AddRef();
    sink->sink = so;
    hr = cp->Advise(so, &sink->cookie);
    // Leaves sink->point null, so release_now skips Unadvise but still gives up the sink object.
    if (FAILED(hr)) {
      cp->Release();
      return;
    }
    sink->point = cp;
  });
  return hr;
}

void com_sink_release(com_event_sink *sink) {
  if (!sink) return;
  if (sink->in_event > 0) {
    sink->release_pending = true;
    return;
  }
  release_now(sink);
}

// Finds the sink through the server object or, for a field, through the container, then sets the
// handler of the first event whose name matches without regard to case. A null value empties the
// handler, and Invoke then ignores that event.
int com_set_event_handler(com_request *request) {
  obj_id_record *r = request->object;
  com_event_sink *sink = nullptr;
  if (r && r->kind == OBJ_COM_SERVER) {
    sink = static_cast<com_server_object *>(r->object)->sink;
  } else if (r && r->kind == OBJ_FIELD && ax_container_hook) {
    ax_container_request a{};
    a.control = r->object;
    a.id = r->id;
    a.request = request;
    ax_container_hook(AX_OP_SET_HANDLER, &a);
    sink = static_cast<com_event_sink *>(a.result);
  }
  HRESULT hr = S_OK;
  if (!sink || sink->events.empty()) {
    hr = E_NOINTERFACE;
  } else {
    hr = DISP_E_MEMBERNOTFOUND;
    for (com_event_entry &e : sink->events)
      if (strcasecmp(e.name.c_str(), request->text ? request->text : "") == 0) {
        e.handler = request->value ? request->value : "";
        hr = S_OK;
        break;
      }
  }
  com_record(hr);
  return SUCCEEDED(hr) ? 0 : -1;
}

com_event_sink *com_current_event_sink(void) { return g_contexts.empty() ? nullptr : g_contexts.back(); }

namespace {

// Walks the parameters with a list of names for receive (in parameters) or
// return (out parameters).
int walk_list(const char *list, bool receiving) {
  const char *p = skip_blanks(list ? list : "");
  if (!*p) return 1;
  com_event_sink *sink = com_current_event_sink();
  if (!sink) return 0;
  int made = make_args(sink);
  // Passes on 0 for no event or a failure, and 1 when the parameters are unknown and there is
  // nothing to do.
  if (made < 2) return made;
  com_event_args *a = sink->args;
  const bool paren = *p == '(';
  if (paren) p = skip_blanks(p + 1);
  const bool brace = *p == '{';
  if (brace) p = skip_blanks(p + 1);
  for (size_t i = 0; i < a->params->size(); ++i) {
    const com_param_node &param = (*a->params)[i];
    const int want = receiving ? PARAMFLAG_FIN : PARAMFLAG_FOUT;
    // A skipped parameter uses up no name. With parameters in, out, in, receiving into x,y fills x
    // from the first and y from the third.
    if (param.flags != 0 && !(param.flags & want)) continue;
    vorl_value v{};
    if (int rc = com_eval_arg(&p, &v)) return rc;
    int rc = 0;
    if (receiving) {
      if (v.kind == VV_REF) {
        edit_item_ref ref;
        if (fw::com::resolve_ref(&v, &ref, REF_WRITE)) {
          rc = com_variant_value_to_field(&a->values[i], &ref);
          edit_ref_free(&ref, 0);
        } else {
          rc = SM_FNUM;
        }
      }
    } else if (v.kind != VV_NONE) {
      VARIANT *slot = &a->values[i];
      // A by-reference slot keeps its type and its pointer to the cell, so it is not cleared. A
      // by-value slot takes the declared type after its old content is freed.
      VARTYPE vt = (param.vt & VT_BYREF) ? V_VT(slot) : param.vt;
      if (!(param.vt & VT_BYREF)) VariantClear(slot);
      rc = com_value_to_variant(&v, vt, slot, nullptr);
    }
    // Freed before rc is tested, so an error return does not leak the value.
    calc_value_free(&v);
    if (rc) return rc;
    p = skip_blanks(p);
    // A list may name fewer parameters than the event has; the rest are left alone.
    if (*p != ',') break;
    p = skip_blanks(p + 1);
  }
  // The closers are checked in the reverse order of the openers, so ({x}) is accepted. A closer
  // without its opener has an error code of its own.
  if (brace) {
    if (*p != '}') return SM_MISKET;
    p = skip_blanks(p + 1);
  } else if (*p == '}') {
    return SM_ILLKET;
  }
  if (paren) {
    if (*p != ')') return SM_MISSPARENS;
    p = skip_blanks(p + 1);
  } else if (*p == ')') {
    return SM_ILL_RIGHT;
  }
  // Text left over means too many names: with one parameter, x,y stops at y and gives SM_EXCESS.
  return *p ? SM_EXCESS : 1;
}

}  // namespace

int com_receive_args(const char *targets) { return walk_list(targets, true); }
int com_return_args(const char *sources) { return walk_list(sources, false); }
