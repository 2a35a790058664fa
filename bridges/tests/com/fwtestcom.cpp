// COM components for the Windows tests of the automation bridge and the
// ActiveX container: one in-process server DLL with five automation classes
// sharing one implementation and two embeddable controls. Each
// reports what reached it, so that the tests can check the engine's side of
// every call: the argument types, licence keys, freezes around events.
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
#include <olectl.h>
#include <ocidl.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// {6f1c2a10-4b7d-4c1e-8a90-0000000000NN}
constexpr GUID guid(unsigned char last) {
  // Only the last byte tells the ids apart, so each use needs a number of its own. type_info looks
  // interfaces and classes up in the type library by these ids, and a change made here alone would
  // make that lookup fail.
  return GUID{0x6f1c2a10, 0x4b7d, 0x4c1e, {0x8a, 0x90, 0, 0, 0, 0, 0, last}};
}
const GUID kLibId = guid(0x01);
const IID kIidItem = guid(0x02);
const IID kIidServer = guid(0x03);
const IID kIidEvents = guid(0x04);

// The values index both kClasses and g_factories, so the three must keep the same order; kKinds is
// their count and has to stay last.
enum Kind { kServer, kControl, kDisplayOnly, kLicensed, kOld, kKinds };
struct ClassInfo {
  CLSID clsid;
  const char *progid;   // none for the class known only by its display name
  const char *display;
  const char *name;     // ClassName's answer
};
const ClassInfo kClasses[kKinds] = {
    {guid(0x10), "FwTest.Server", "Formwork test server", "Server"},
    {guid(0x11), "FwTest.Control", "Formwork test control", "Control"},
    {guid(0x12), nullptr, "Formwork Display Only Class", "DisplayOnly"},
    {guid(0x13), "FwTest.Licensed", "Formwork licensed test class", "Licensed"},
    {guid(0x14), "FwTest.Old", "Formwork old test class", "Old"},
};

// Set in DllMain. It gives the path of this DLL for the type library and the registration, and it
// owns the control's window class.
HMODULE g_module = nullptr;
// Counts the living objects: their constructors raise it and their destructors lower it. The
// factories are static and leave it alone, so DllCanUnloadNow depends on instances only.
LONG g_objects = 0;
ITypeLib *g_typelib = nullptr;

// Loads the library from the DLL's own file at the first use and keeps it for later calls. After a
// failure the pointer is null, so the next call tries again.
ITypeLib *typelib() {
  if (!g_typelib) {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(g_module, path, MAX_PATH);
    // REGKIND_NONE loads the library without writing anything about it to the registry.
    if (FAILED(LoadTypeLibEx(path, REGKIND_NONE, &g_typelib))) g_typelib = nullptr;
  }
  return g_typelib;
}

// Returns a reference the caller has to release, or null when the library cannot be loaded or does
// not hold the id.
ITypeInfo *type_info(REFGUID id) {
  ITypeInfo *info = nullptr;
  if (ITypeLib *lib = typelib()) lib->GetTypeInfoOfGuid(id, &info);
  return info;
}

// The length is passed along, so NULs inside the text survive and an empty string gives an empty
// BSTR, not a null one. The receiver frees it.
BSTR bstr(const std::wstring &s) { return SysAllocStringLen(s.data(), static_cast<UINT>(s.size())); }

// IDispatch through the type library, for the dual interfaces.
template <typename Base>
struct Dispatched : Base {
  // The count starts at 1 for whoever creates the object. A factory gives that reference back
  // after QueryInterface; MakeItem passes it on to its caller.
  LONG refs = 1;
  ITypeInfo *info = nullptr;
  explicit Dispatched(REFIID iid) {
    info = type_info(iid);
    InterlockedIncrement(&g_objects);
  }
  // Virtual because Release deletes through this base, and the derived destructors have references
  // of their own to let go.
  virtual ~Dispatched() {
    if (info) info->Release();
    InterlockedDecrement(&g_objects);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs); }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local, since refs is gone once the object has deleted itself.
    LONG n = InterlockedDecrement(&refs);
    if (n == 0) delete this;
    return n;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *n) override {
    *n = info ? 1 : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **out) override {
    *out = info;
    // The caller receives a reference of its own, apart from the one the destructor releases.
    if (info) info->AddRef();
    return info ? S_OK : E_FAIL;
  }
  // Names are resolved from the type information, so a method can be called by name only if the
  // type library describes it.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *names, UINT n, LCID, DISPID *ids) override {
    return info ? DispGetIDsOfNames(info, names, n, ids) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS *params, VARIANT *result,
                                   EXCEPINFO *ex, UINT *arg) override {
    // DispInvoke calls through the vtable that the type information describes. The cast hands it
    // the Base part of the object, which matters in classes that inherit several interfaces.
    return info ? DispInvoke(static_cast<Base *>(this), info, id, flags, params, result, ex, arg) : E_FAIL;
  }
};

// The order of the methods is the vtable layout by which DispInvoke calls them, so it has to agree
// with the type library. Moving a method here alone would make calls land on the wrong one.
struct IFwItem : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR *value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Name(BSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Child(IFwItem **value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Value(long *value) = 0;
};

// The order of the methods is bound to the type library as in IFwItem. Strings and objects given
// back through pointers belong to the caller.
struct IFwServer : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Text(BSTR *value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Text(BSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ClassName(BSTR *value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Licence(BSTR *value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Item(IFwItem **value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Plain(IDispatch **value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Frozen(long *value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Colour(long *value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Colour(long value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Enabled(VARIANT_BOOL *value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Enabled(VARIANT_BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Count(long *value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Count(long value) = 0;
  virtual HRESULT STDMETHODCALLTYPE Add(long a, long b, long *sum) = 0;
  virtual HRESULT STDMETHODCALLTYPE TypeOf(VARIANT value, long *vt) = 0;
  virtual HRESULT STDMETHODCALLTYPE Twice(BSTR *text) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPair(long *number, BSTR *name) = 0;
  virtual HRESULT STDMETHODCALLTYPE Fail(BSTR text) = 0;
  virtual HRESULT STDMETHODCALLTYPE Crash() = 0;
  virtual HRESULT STDMETHODCALLTYPE FireChanged(short code, long count) = 0;
  virtual HRESULT STDMETHODCALLTYPE FireNamed(BSTR text, long n) = 0;
  virtual HRESULT STDMETHODCALLTYPE FireAsking(BSTR initial, BSTR *outcome) = 0;
  virtual HRESULT STDMETHODCALLTYPE MakeItem(IFwItem **item) = 0;
  virtual HRESULT STDMETHODCALLTYPE TypeOfOptional(VARIANT first, VARIANT second, BSTR *vts) = 0;
  virtual HRESULT STDMETHODCALLTYPE ByteSum(SAFEARRAY *bytes, long *sum) = 0;
  virtual HRESULT STDMETHODCALLTYPE ByteSumRef(SAFEARRAY **bytes, long *sum) = 0;
  virtual HRESULT STDMETHODCALLTYPE NameOf(IDispatch *item, BSTR *name) = 0;
};

// Items are owned in two ways. A cached one, from get_Item or get_Child, is held by its maker and
// has no parent; one from MakeItem belongs to the caller alone and holds the server through keep.
struct Item : Dispatched<IFwItem> {
  std::wstring name;
  long value;
  Item *child = nullptr;
  IUnknown *keep;  // what made it stays while it lives
  // Cached items pass a null parent: their maker already holds them, and a reference back would
  // form a cycle in which neither count reaches zero.
  Item(long v, IUnknown *parent) : Dispatched(kIidItem), value(v), keep(parent) {
    if (keep) keep->AddRef();
  }
  ~Item() override {
    if (child) child->Release();
    if (keep) keep->Release();
  }
  // IUnknown, IDispatch and the item's own interface share one pointer, which keeps the object's
  // identity the same for every client that compares IUnknown pointers.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, kIidItem)) {
      *out = static_cast<IFwItem *>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE get_Name(BSTR *v) override {
    *v = bstr(name);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Name(BSTR v) override {
    // A null BSTR stands for an empty string in COM, and a wstring cannot be assigned from a null
    // pointer.
    name = v ? v : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Child(IFwItem **v) override {
    // The child is made at the first read and kept, so later reads give the same object. From the
    // server's item, value 1 and named "item", come "item.child" with 2 and then
    // "item.child.child" with 3. Renaming the parent afterwards leaves an existing child's name
    // alone.
    if (!child) {
      child = new Item(value + 1, nullptr);
      child->name = name + L".child";
    }
    // The reference from new stays with the cache; this one is for the caller.
    child->AddRef();
    *v = child;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Value(long *v) override {
    *v = value;
    return S_OK;
  }
};

// An object without type information: only GetIDsOfNames and Invoke.
struct Plain : IDispatch {
  LONG refs = 1;
  long calls = 0;
  Plain() { InterlockedIncrement(&g_objects); }
  virtual ~Plain() { InterlockedDecrement(&g_objects); }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
      *out = static_cast<IDispatch *>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG n = InterlockedDecrement(&refs);
    if (n == 0) delete this;
    return n;
  }
  // A count of 0 tells clients that there is no type information to ask for, so they have to find
  // names through GetIDsOfNames.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  // Names are compared without regard to case, so "echo" and "ECHO" both give 1.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *names, UINT, LCID, DISPID *ids) override {
    if (_wcsicmp(names[0], L"Echo") == 0) ids[0] = 1;
    else if (_wcsicmp(names[0], L"Calls") == 0) ids[0] = 2;
    else return DISP_E_UNKNOWNNAME;
    return S_OK;
  }
  // Echo(value): "vt:text" of what arrived; Calls: how many Echo calls came.
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS *params, VARIANT *result,
                                   EXCEPINFO *, UINT *) override {
    if (id == 2) {
      // The result pointer is null when the caller does not want a value.
      if (result) {
        V_VT(result) = VT_I4;
        V_I4(result) = calls;
      }
      return S_OK;
    }
    if (id != 1 || params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
    // Counted after the check of the arguments, so a call with the wrong number of them does not
    // show in Calls.
    ++calls;
    VARIANT text;
    VariantInit(&text);
    // Converts into a second variant and leaves the argument as it came, since its type is
    // reported too. An integer 5 of type VT_I4 gives "3:5"; a value that has no text form gives
    // the prefix alone.
    VariantChangeType(&text, &params->rgvarg[0], 0, VT_BSTR);
    wchar_t prefix[16];
    std::swprintf(prefix, 16, L"%d:", V_VT(&params->rgvarg[0]));
    std::wstring out = prefix;
    if (V_VT(&text) == VT_BSTR && V_BSTR(&text)) out += V_BSTR(&text);
    VariantClear(&text);
    if (result) {
      V_VT(result) = VT_BSTR;
      V_BSTR(result) = bstr(out);
    }
    return S_OK;
  }
};

// The one outgoing interface of a server or a control, with one sink at a
// time; the owner counts its references.
struct Point : IConnectionPoint {
  // Held without a reference. The point is a member of its owner, and counting here would keep the
  // owner alive for good.
  IConnectionPointContainer *owner;
  IID events;
  // A counted reference taken in Advise; Unadvise or the destructor of the owner releases it.
  IDispatch *sink = nullptr;
  Point(IConnectionPointContainer *container, const IID &iid) : owner(container), events(iid) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IConnectionPoint)) {
      *out = static_cast<IConnectionPoint *>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return owner->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return owner->Release(); }
  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID *iid) override {
    *iid = events;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer **out) override {
    *out = owner;
    owner->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Advise(IUnknown *unknown, DWORD *cookie) override {
    if (sink) return CONNECT_E_ADVISELIMIT;
    // Asks the client for the event interface itself, not just IDispatch, so a sink has to answer
    // to that id. QueryInterface adds the reference that is kept here.
    if (FAILED(unknown->QueryInterface(events, reinterpret_cast<void **>(&sink)))) return CONNECT_E_CANNOTCONNECT;
    *cookie = 1;
    return S_OK;
  }
  // Advise hands out 1 as its one cookie, so any other number is refused, as is a second Unadvise.
  // Clearing sink makes room for the next client.
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
    if (cookie != 1 || !sink) return CONNECT_E_NOCONNECTION;
    sink->Release();
    sink = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections **) override { return E_NOTIMPL; }
};

// Serves all five kinds. The kind decides the class name, the class information and whether
// IOleControl is offered; everything else is the same. Properties are plain members, and events
// leave through fire to the sink held by point.
struct Server : Dispatched<IFwServer>, IProvideClassInfo, IConnectionPointContainer, IOleControl {
  Kind kind;
  std::wstring text;
  std::wstring licence;
  Item *item = nullptr;
  Point point{this, kIidEvents};
  // frozen is a balance, not a flag: each freeze adds 1 and each thaw takes 1 away, so nested
  // freezes add up.
  long frozen = 0, colour = 0, count = 0;
  VARIANT_BOOL enabled = VARIANT_FALSE;
  // The key comes with its length because it may hold NULs. A null key leaves the licence empty.
  Server(Kind k, const wchar_t *key, UINT key_length) : Dispatched(kIidServer), kind(k) {
    if (key) licence.assign(key, key_length);
  }
  ~Server() override {
    if (item) item->Release();
    // A client may let go of the server without calling Unadvise, so a sink still connected is
    // released here.
    if (point.sink) point.sink->Release();
  }
  // Each interface needs its own cast, since every base has a separate vtable. IUnknown is
  // answered through IFwServer in each case, which keeps the identity stable. IOleControl is
  // offered by kControl alone, so the engine meets classes with and without event freezing.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, kIidServer))
      *out = static_cast<IFwServer *>(this);
    else if (IsEqualIID(iid, IID_IProvideClassInfo))
      *out = static_cast<IProvideClassInfo *>(this);
    else if (IsEqualIID(iid, IID_IConnectionPointContainer))
      *out = static_cast<IConnectionPointContainer *>(this);
    else if (IsEqualIID(iid, IID_IOleControl) && kind == kControl)
      *out = static_cast<IOleControl *>(this);
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  // The other interfaces declare AddRef and Release too. Overriding them here sends the calls made
  // through any interface to the one count in Dispatched.
  ULONG STDMETHODCALLTYPE AddRef() override { return Dispatched::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return Dispatched::Release(); }

  // IProvideClassInfo: the class of the server (an old class is the server).
  HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo **out) override {
    *out = type_info(kClasses[kind == kOld ? kServer : kind].clsid);
    return *out ? S_OK : E_FAIL;
  }
  // IConnectionPointContainer
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints **) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint **out) override {
    *out = nullptr;
    if (!IsEqualIID(iid, kIidEvents)) return CONNECT_E_NOCONNECTION;
    *out = &point;
    // This raises the server's own count, so a client that holds just the connection point keeps
    // the whole server alive.
    point.AddRef();
    return S_OK;
  }
  // IOleControl
  HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO *) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnMnemonic(MSG *) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID) override { return S_OK; }
  // A caller that pairs its calls brings the balance back to 0. A handler that reads Frozen during
  // a single freeze sees 1.
  HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL freeze) override {
    frozen += freeze ? 1 : -1;
    return S_OK;
  }

  // Sends one event to the sink and returns the sink's result. With no sink connected it returns
  // S_OK, so callers cannot tell an unheard event from a handled one.
  HRESULT fire(DISPID id, DISPPARAMS *params, VARIANT *result) {
    if (!point.sink) return S_OK;
    AddRef();  // a handler may let go of this object
    // A handler may also call Unadvise, which clears point.sink and releases it. The local pointer
    // with its own reference keeps the sink valid until Invoke returns.
    IDispatch *sink = point.sink;
    sink->AddRef();
    HRESULT hr = sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, params, result, nullptr, nullptr);
    sink->Release();
    // This may delete the object, so only the local hr is used afterwards.
    Release();
    return hr;
  }

  HRESULT STDMETHODCALLTYPE get_Text(BSTR *v) override {
    *v = bstr(text);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Text(BSTR v) override {
    text = v ? v : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ClassName(BSTR *v) override {
    std::string n = kClasses[kind].name;
    *v = bstr(std::wstring(n.begin(), n.end()));
    return S_OK;
  }
  // The key as it arrived: each character as two hexadecimal digits.
  HRESULT STDMETHODCALLTYPE get_Licence(BSTR *v) override {
    std::wstring hex;
    // For example, a key of "A" followed by a NUL gives "4100". Two digits are the least: a
    // character above 0xff takes more, such as "20ac".
    for (wchar_t c : licence) {
      wchar_t two[8];
      std::swprintf(two, 8, L"%02x", static_cast<unsigned>(c));
      hex += two;
    }
    *v = bstr(hex);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Item(IFwItem **v) override {
    if (!item) {
      // Made at the first read and kept, so values and names set on the item are still there at
      // the next read.
      item = new Item(1, nullptr);
      item->name = L"item";
    }
    item->AddRef();
    *v = item;
    return S_OK;
  }
  // Each read makes a new object whose Calls starts at 0, so a client that wants to count has to
  // keep the one it got. The caller holds its single reference.
  HRESULT STDMETHODCALLTYPE get_Plain(IDispatch **v) override {
    *v = new Plain();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Frozen(long *v) override {
    *v = frozen;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Colour(long *v) override {
    *v = colour;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Colour(long v) override {
    colour = v;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Enabled(VARIANT_BOOL *v) override {
    *v = enabled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Enabled(VARIANT_BOOL v) override {
    // The number is kept as it arrived, so reading the property back shows whether VARIANT_TRUE,
    // which is -1, was sent or some other non-zero value.
    enabled = v;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Count(long *v) override {
    *v = count;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Count(long v) override {
    count = v;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Add(long a, long b, long *sum) override {
    *sum = a + b;
    return S_OK;
  }
  // Reports the variant type that reached the method after DispInvoke has unpacked the arguments;
  // a 32-bit integer gives 3, the number of VT_I4.
  HRESULT STDMETHODCALLTYPE TypeOf(VARIANT value, long *vt) override {
    *vt = V_VT(&value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Twice(BSTR *t) override {
    // The parameter goes in and out: the method has to free the string it was given and put a new
    // one in its place. The text is copied first, because it cannot be read after SysFreeString.
    // Null counts as empty.
    std::wstring s = *t ? *t : L"";
    SysFreeString(*t);
    *t = bstr(s + s);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPair(long *number, BSTR *name) override {
    *number = 7;
    *name = bstr(L"seven");
    return S_OK;
  }
  // Fails with a description, as automation servers do: the text goes into the error object of the
  // thread, and the returned code, 0x80040201, tells the caller to look there.
  HRESULT STDMETHODCALLTYPE Fail(BSTR t) override {
    ICreateErrorInfo *create = nullptr;
    if (SUCCEEDED(CreateErrorInfo(&create))) {
      create->SetDescription(t);
      IErrorInfo *info = nullptr;
      if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void **>(&info)))) {
        // SetErrorInfo keeps a reference of its own, so both local pointers can be released.
        SetErrorInfo(0, info);
        info->Release();
      }
      create->Release();
    }
    return MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x201);
  }
  HRESULT STDMETHODCALLTYPE Crash() override {
    // volatile makes the compiler keep the write, so the call ends in an access violation inside
    // the server and the caller has to cope with it.
    volatile int *nowhere = nullptr;
    *nowhere = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE FireChanged(short code, long n) override {
    // DISPPARAMS holds the arguments last to first, so the code, which is the first argument, goes
    // into args[1] and the count into args[0].
    VARIANT args[2];
    V_VT(&args[1]) = VT_I2;
    V_I2(&args[1]) = code;
    V_VT(&args[0]) = VT_I4;
    V_I4(&args[0]) = n;
    DISPPARAMS p{args, nullptr, 2, 0};
    return fire(1, &p, nullptr);
  }
  HRESULT STDMETHODCALLTYPE FireNamed(BSTR t, long n) override {
    VARIANT args[2];
    V_VT(&args[1]) = VT_BSTR;
    // The string is lent to the handler. It still belongs to the caller of this method, so the
    // variant is not cleared afterwards.
    V_BSTR(&args[1]) = t;
    V_VT(&args[0]) = VT_I4;
    V_I4(&args[0]) = n;
    DISPPARAMS p{args, nullptr, 2, 0};
    return fire(2, &p, nullptr);
  }
  // Fires Asking with the initial answer and cancel false; gives back what
  // the handler left: "answer|cancel" with cancel as its number.
  HRESULT STDMETHODCALLTYPE FireAsking(BSTR initial, BSTR *outcome) override {
    // A copy is needed because the handler receives a reference to the string and may free it and
    // store another.
    BSTR answer = SysAllocString(initial ? initial : L"");
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT args[2];
    // With VT_BYREF the variants carry the addresses of the two locals, so what the handler
    // assigns is found there after fire returns.
    V_VT(&args[1]) = VT_BYREF | VT_BSTR;
    V_BSTRREF(&args[1]) = &answer;
    V_VT(&args[0]) = VT_BYREF | VT_BOOL;
    V_BOOLREF(&args[0]) = &cancel;
    DISPPARAMS p{args, nullptr, 2, 0};
    // With no sink the locals stay as they were, so "yes" gives "yes|0". A handler that sets
    // cancel to true leaves -1, which gives "yes|-1".
    HRESULT hr = fire(3, &p, nullptr);
    wchar_t tail[16];
    std::swprintf(tail, 16, L"|%d", static_cast<int>(cancel));
    *outcome = bstr(std::wstring(answer ? answer : L"") + tail);
    // Frees the string that is there now, whether it is the first copy or one the handler put in
    // its place.
    SysFreeString(answer);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE MakeItem(IFwItem **out) override {
    // The cast names one of several IUnknown bases; without it the conversion would be ambiguous.
    // The server keeps no pointer to this item, so the item's reference to the server makes no
    // cycle.
    auto *it = new Item(10, static_cast<IFwServer *>(this));
    it->name = L"made";
    *out = it;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE TypeOfOptional(VARIANT first, VARIANT second, BSTR *vts) override {
    wchar_t out[32];
    // An optional argument the caller leaves out arrives as VT_ERROR, number 10, with the code
    // DISP_E_PARAMNOTFOUND. Two of them give "10,10:80020004". The code after the colon is that of
    // the first argument, and 0 if it has another type.
    std::swprintf(out, 32, L"%d,%d:%x", V_VT(&first), V_VT(&second),
                  V_VT(&first) == VT_ERROR ? static_cast<unsigned>(V_ERROR(&first)) : 0u);
    *vts = bstr(out);
    return S_OK;
  }
  // The sum of the bytes of a one-dimensional array of bytes.
  HRESULT STDMETHODCALLTYPE ByteSum(SAFEARRAY *bytes, long *sum) override {
    *sum = 0;
    VARTYPE vt = VT_EMPTY;
    // Null, arrays of more dimensions and elements other than bytes are refused, and the sum is
    // then 0.
    if (!bytes || SafeArrayGetDim(bytes) != 1 || FAILED(SafeArrayGetVartype(bytes, &vt)) || vt != VT_UI1)
      return E_INVALIDARG;
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(bytes, 1, &lo);
    SafeArrayGetUBound(bytes, 1, &hi);
    unsigned char *p = nullptr;
    if (FAILED(SafeArrayAccessData(bytes, reinterpret_cast<void **>(&p)))) return E_INVALIDARG;
    // SafeArrayAccessData points at the first element whatever the lower bound is, so the index
    // starts at 0: bounds 1 to 3 read p[0] to p[2]. An empty array has its upper bound one below
    // the lower, and the loop does not run.
    for (LONG i = 0; i <= hi - lo; ++i) *sum += p[i];
    SafeArrayUnaccessData(bytes);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ByteSumRef(SAFEARRAY **bytes, long *sum) override {
    // A null reference gives E_POINTER, while a reference to a null array goes on to ByteSum and
    // gives E_INVALIDARG.
    return bytes ? ByteSum(*bytes, sum) : E_POINTER;
  }
  // The name of an item it is given.
  HRESULT STDMETHODCALLTYPE NameOf(IDispatch *item, BSTR *name) override {
    if (!item) return E_POINTER;
    IFwItem *it = nullptr;
    // An object of another kind, such as the one from get_Plain, does not know the item's
    // interface and is refused here.
    if (FAILED(item->QueryInterface(kIidItem, reinterpret_cast<void **>(&it)))) return E_NOINTERFACE;
    HRESULT hr = it->get_Name(name);
    it->Release();
    return hr;
  }
};


// ---- the embeddable control ----
//
// FwActiveX (with IPersistPropertyBag and IPersistStreamInit) and FwActiveXBare (no persistence
// interfaces): an in-place control with a window of its own that paints its
// caption on blue. Its Log property lists, separated by ";", what reached
// it: "site" (SetClientSite with a site), "ambient:usermode=N,uidead=N",
// "load", "initnew", "read:NAME=VT:VALUE" (what the bag gave), "put:NAME=VALUE",
// "extent:CX,CY", "rects:W,H", "verb:N", "frame:N", "char:C" (a character
// typed into its window).

const IID kIidControl = guid(0x05);
const IID kIidControlEvents = guid(0x06);
// persists decides whether the persistence interfaces are offered and whether the control asks for
// its site first.
struct ControlClass {
  CLSID clsid;
  const char *progid;
  const char *display;
  bool persists;
};
const ControlClass kControls[] = {{guid(0x15), "FwTest.ActiveX", "Formwork test ActiveX control", true},
                                  {guid(0x16), "FwTest.ActiveXBare", "Formwork bare test ActiveX control", false}};

struct IFwControl : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Value(long *value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Value(long value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Caption(BSTR *value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Caption(BSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Log(BSTR *value) = 0;
  virtual HRESULT STDMETHODCALLTYPE Fire(long code) = 0;
};

// Draws for both WM_PAINT and WM_PRINTCLIENT. The caption is read from the window's title, so the
// drawing needs no access to the control; at most 255 characters are shown.
void paint_control(HWND w, HDC dc) {
  RECT r;
  GetClientRect(w, &r);
  HBRUSH blue = CreateSolidBrush(RGB(0, 64, 255));
  FillRect(dc, &r, blue);
  DeleteObject(blue);
  wchar_t text[256] = {};
  GetWindowTextW(w, text, 256);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 0));
  DrawTextW(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// The window procedure comes before the full definition of ActiveX, so it reaches the log through
// note_char, which is defined after the struct.
struct ActiveX;
void note_char(ActiveX *control, wchar_t c);

LRESULT CALLBACK control_window_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // Stores the control pointer that CreateWindowExW passed along, so that later messages can find
  // it. The message then goes on to DefWindowProcW, whose answer lets the creation continue.
  if (m == WM_NCCREATE) {
    SetWindowLongPtrW(w, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW *>(lp)->lpCreateParams));
  }
  if (m == WM_CHAR) {
    if (auto *control = reinterpret_cast<ActiveX *>(GetWindowLongPtrW(w, GWLP_USERDATA)))
      note_char(control, static_cast<wchar_t>(wp));
    return 0;
  }
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    paint_control(w, dc);
    EndPaint(w, &ps);
    return 0;
  }
  // The caller supplies the device context in wp, so BeginPaint and EndPaint are not used here.
  if (m == WM_PRINTCLIENT) {
    paint_control(w, reinterpret_cast<HDC>(wp));
    return 0;
  }
  return DefWindowProcW(w, m, wp, lp);
}

// A container usually sets the site, loads or initialises the control, sets its extent and then
// activates it with DoVerb, which makes the window. Until then, and after InPlaceDeactivate,
// window is null and the methods work without it. The log keeps the entries in the order the calls
// came.
struct ActiveX : Dispatched<IFwControl>, IOleObject, IOleInPlaceObject, IOleInPlaceActiveObject, IOleControl,
                 IPersistPropertyBag, IPersistStreamInit, IProvideClassInfo, IConnectionPointContainer {
  const ControlClass &cls;
  long value = 0;
  std::wstring caption;
  std::wstring log;
  IOleClientSite *site = nullptr;
  HWND window = nullptr;
  SIZEL extent{0, 0};
  Point point{this, kIidControlEvents};

  explicit ActiveX(const ControlClass &c) : Dispatched(kIidControl), cls(c) {}
  ~ActiveX() override {
    // The window holds an uncounted pointer to this object, so it must go first.
    if (window) DestroyWindow(window);
    if (site) site->Release();
    if (point.sink) point.sink->Release();
  }
  void note(const std::wstring &entry) {
    if (!log.empty()) log += L";";
    log += entry;
  }

  // The two persistence interfaces are answered only where the class says persists, so that a
  // container also meets a control it cannot load. IOleWindow is a base of both in-place
  // interfaces; the one under IOleInPlaceObject is chosen.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, kIidControl))
      *out = static_cast<IFwControl *>(this);
    else if (IsEqualIID(iid, IID_IOleObject))
      *out = static_cast<IOleObject *>(this);
    else if (IsEqualIID(iid, IID_IOleInPlaceObject) || IsEqualIID(iid, IID_IOleWindow))
      *out = static_cast<IOleInPlaceObject *>(this);
    else if (IsEqualIID(iid, IID_IOleInPlaceActiveObject))
      *out = static_cast<IOleInPlaceActiveObject *>(this);
    else if (IsEqualIID(iid, IID_IOleControl))
      *out = static_cast<IOleControl *>(this);
    else if (IsEqualIID(iid, IID_IPersistPropertyBag) && cls.persists)
      *out = static_cast<IPersistPropertyBag *>(this);
    else if (IsEqualIID(iid, IID_IPersistStreamInit) && cls.persists)
      *out = static_cast<IPersistStreamInit *>(this);
    else if (IsEqualIID(iid, IID_IProvideClassInfo))
      *out = static_cast<IProvideClassInfo *>(this);
    else if (IsEqualIID(iid, IID_IConnectionPointContainer))
      *out = static_cast<IConnectionPointContainer *>(this);
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return Dispatched::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return Dispatched::Release(); }

  // IFwControl
  HRESULT STDMETHODCALLTYPE get_Value(long *v) override {
    *v = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Value(long v) override {
    value = v;
    // Each assignment is logged, even one that leaves the value as it was.
    note(L"put:Value=" + std::to_wstring(v));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Caption(BSTR *v) override {
    *v = bstr(caption);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Caption(BSTR v) override {
    caption = v ? v : L"";
    note(L"put:Caption=" + caption);
    // Before activation there is no window to change; DoVerb then uses the stored caption as the
    // title. Afterwards the title has to follow, since painting reads it, and the window has to be
    // redrawn.
    if (window) {
      SetWindowTextW(window, caption.c_str());
      InvalidateRect(window, nullptr, TRUE);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Log(BSTR *v) override {
    *v = bstr(log);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Fire(long code) override {
    if (!point.sink) return S_OK;
    VARIANT arg;
    V_VT(&arg) = VT_I4;
    V_I4(&arg) = code;
    DISPPARAMS p{&arg, nullptr, 1, 0};
    // The handler may release this object or disconnect the sink, so both are held during the
    // call, as in Server::fire.
    AddRef();
    IDispatch *sink = point.sink;
    sink->AddRef();
    HRESULT hr = sink->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr);
    sink->Release();
    Release();
    return hr;
  }

  // Reads the ambient properties of a new site.
  void read_ambients(IOleClientSite *s) {
    IDispatch *ambient = nullptr;
    // A site without IDispatch has no ambient properties, and the log then gets no "ambient"
    // entry.
    if (FAILED(s->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&ambient))) || !ambient) return;
    // Gives 1 or 0 for a boolean, and -1 when the site refuses the property or answers with
    // another type.
    auto get = [&](DISPID id) {
      VARIANT v;
      VariantInit(&v);
      DISPPARAMS none{nullptr, nullptr, 0, 0};
      HRESULT hr = ambient->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr);
      int n = SUCCEEDED(hr) && V_VT(&v) == VT_BOOL ? (V_BOOL(&v) ? 1 : 0) : -1;
      VariantClear(&v);
      return n;
    };
    note(L"ambient:usermode=" + std::to_wstring(get(DISPID_AMBIENT_USERMODE)) +
         L",uidead=" + std::to_wstring(get(DISPID_AMBIENT_UIDEAD)));
    ambient->Release();
  }

  // IOleObject
  HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite *s) override {
    // The new site is referenced before the old one is released, so setting the same site again
    // cannot drop its last reference in between.
    if (s) s->AddRef();
    if (site) site->Release();
    site = s;
    note(s ? L"site" : L"nosite");
    // Read after the site is noted, so "site" stands before "ambient" in the log. Removing the
    // site adds "nosite" alone.
    if (s) read_ambients(s);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite **out) override {
    *out = site;
    if (site) site->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Close(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker *) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker **) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE InitFromData(IDataObject *, BOOL, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject **) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG, IOleClientSite *s, LONG, HWND parent, LPCRECT rect) override {
    note(L"verb:" + std::to_wstring(verb));
    // Every verb is logged, but only in-place activation does more, and a second one finds the
    // window and succeeds without making another.
    if (verb != OLEIVERB_INPLACEACTIVATE || window) return S_OK;
    IOleInPlaceSite *inplace = nullptr;
    if (!s || FAILED(s->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void **>(&inplace)))) return E_FAIL;
    HWND host = nullptr;
    inplace->GetWindow(&host);
    if (inplace->CanInPlaceActivate() == S_OK) inplace->OnInPlaceActivate();
    inplace->Release();
    // The site's own window is preferred as the parent; the one passed in serves when the site
    // names none.
    if (!host) host = parent;
    RECT r = rect ? *rect : RECT{0, 0, 10, 10};
    // The last argument, this, reaches the window procedure in WM_NCCREATE and ties the window to
    // the control.
    window = CreateWindowExW(0, L"FwTestActiveXWindow", caption.c_str(), WS_CHILD | WS_VISIBLE, r.left, r.top,
                             r.right - r.left, r.bottom - r.top, host, nullptr, g_module, this);
    return window ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB **) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID *id) override {
    *id = cls.clsid;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR *) override { return OLE_S_USEREG; }
  HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL *size) override {
    // Without a size the old extent stays, and it is logged again.
    if (size) extent = *size;
    note(L"extent:" + std::to_wstring(extent.cx) + L"," + std::to_wstring(extent.cy));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL *size) override {
    *size = extent;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Advise(IAdviseSink *, DWORD *) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA **) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD *status) override {
    *status = OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_INSIDEOUT | (cls.persists ? OLEMISC_SETCLIENTSITEFIRST : 0);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE *) override { return E_NOTIMPL; }

  // IOleInPlaceObject
  HRESULT STDMETHODCALLTYPE GetWindow(HWND *w) override {
    *w = window;
    // Fails while the control is not activated. This one method serves both in-place interfaces.
    return window ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override {
    if (window) DestroyWindow(window);
    // Cleared so that a later activation makes a new window.
    window = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UIDeactivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT pos, LPCRECT) override {
    // Logs width and height, not the position: a rectangle from 10,20 to 110,50 gives
    // "rects:100,30".
    note(L"rects:" + std::to_wstring(pos->right - pos->left) + L"," + std::to_wstring(pos->bottom - pos->top));
    if (window) MoveWindow(window, pos->left, pos->top, pos->right - pos->left, pos->bottom - pos->top, TRUE);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }

  // IOleInPlaceActiveObject
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL on) override {
    note(L"frame:" + std::to_wstring(on ? 1 : 0));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow *, BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }

  // IOleControl
  HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO *) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnMnemonic(MSG *) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID id) override {
    note(L"ambientchange:" + std::to_wstring(id));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL) override { return S_OK; }

  // IPersistPropertyBag
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID *id) override {
    *id = cls.clsid;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE InitNew() override {
    note(L"initnew");
    return S_OK;
  }
  // Reads Value as the bag's own type; Caption is left to the container.
  HRESULT STDMETHODCALLTYPE Load(IPropertyBag *bag, IErrorLog *errors) override {
    note(L"load");
    VARIANT v;
    // An empty variant asks for no particular type, so the bag delivers the value as it holds it.
    VariantInit(&v);
    HRESULT hr = bag->Read(L"Value", &v, errors);
    if (SUCCEEDED(hr)) {
      VARIANT text;
      VariantInit(&text);
      VariantChangeType(&text, &v, 0, VT_BSTR);
      // The number before the colon is the variant type, so a 32-bit 42 is logged as
      // "read:Value=3:42".
      note(L"read:Value=" + std::to_wstring(V_VT(&v)) + L":" + (V_VT(&text) == VT_BSTR ? V_BSTR(&text) : L""));
      VARIANT n;
      VariantInit(&n);
      // Sets the member directly, so loading adds no "put" entry. A value that cannot become a
      // number leaves the old one in place.
      if (SUCCEEDED(VariantChangeType(&n, &v, 0, VT_I4))) value = V_I4(&n);
      VariantClear(&text);
    } else {
      note(L"read:Value=none");
    }
    VariantClear(&v);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Save(IPropertyBag *, BOOL, BOOL) override { return E_NOTIMPL; }
  // IPersistStreamInit (InitNew and GetClassID shared with the bag's)
  HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE Load(LPSTREAM) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Save(LPSTREAM, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER *) override { return E_NOTIMPL; }

  // IProvideClassInfo and IConnectionPointContainer
  HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo **out) override {
    *out = type_info(cls.clsid);
    return *out ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints **) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint **out) override {
    *out = nullptr;
    if (!IsEqualIID(iid, kIidControlEvents)) return CONNECT_E_NOCONNECTION;
    *out = &point;
    point.AddRef();
    return S_OK;
  }
};


void note_char(ActiveX *control, wchar_t c) { control->note(L"char:" + std::wstring(1, c)); }

// Makes controls of one class. There is one static object for each entry of kControls, so it is
// not counted in g_objects and is not deleted.
struct ControlFactory : IClassFactory {
  const ControlClass &cls;
  explicit ControlFactory(const ControlClass &c) : cls(c) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
      *out = static_cast<IClassFactory *>(this);
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  // The object is static, so the counts are fixed answers that stay above zero, and QueryInterface
  // has nothing to add.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *outer, REFIID iid, void **out) override {
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    WNDCLASSW wc{};
    // Registers the window class when the first control is made; later controls find it there. The
    // class has to exist before DoVerb creates a window.
    if (!GetClassInfoW(g_module, L"FwTestActiveXWindow", &wc)) {
      wc.lpfnWndProc = control_window_proc;
      wc.hInstance = g_module;
      wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
      wc.lpszClassName = L"FwTestActiveXWindow";
      RegisterClassW(&wc);
    }
    auto *a = new ActiveX(cls);
    // On success the caller holds the reference QueryInterface added, and Release drops the one
    // from new. If the interface is refused, that Release destroys the object.
    HRESULT hr = a->QueryInterface(iid, out);
    a->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

// In the order of kControls, since DllGetClassObject uses one index for both.
ControlFactory g_control_factories[] = {ControlFactory(kControls[0]), ControlFactory(kControls[1])};

// Makes the automation classes. IClassFactory2 is offered for the licensed class alone, and that
// class refuses the plain CreateInstance, so it can be made only through CreateInstanceLic.
struct Factory : IClassFactory2 {
  Kind kind;
  explicit Factory(Kind k) : kind(k) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory) ||
        (kind == kLicensed && IsEqualIID(iid, IID_IClassFactory2))) {
      *out = static_cast<IClassFactory2 *>(this);
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  // The common path of both ways to create a server. The key is handed to the object without a
  // check, so that get_Licence can show what arrived.
  HRESULT make(IUnknown *outer, REFIID iid, const wchar_t *key, UINT length, void **out) {
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto *s = new Server(kind, key, length);
    HRESULT hr = s->QueryInterface(iid, out);
    s->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *outer, REFIID iid, void **out) override {
    if (kind == kLicensed) {
      *out = nullptr;
      return CLASS_E_NOTLICENSED;
    }
    return make(outer, iid, nullptr, 0, out);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetLicInfo(LICINFO *) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RequestLicKey(DWORD, BSTR *) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateInstanceLic(IUnknown *outer, IUnknown *, REFIID iid, BSTR key,
                                              void **out) override {
    // SysStringLen counts the whole BSTR, so a key with NULs in it is passed on uncut. A null key
    // is passed on with length 0.
    return make(outer, iid, key, key ? SysStringLen(key) : 0, out);
  }
};

// Indexed by Kind, so the entries follow its order.
Factory g_factories[kKinds] = {Factory(kServer), Factory(kControl), Factory(kDisplayOnly), Factory(kLicensed),
                               Factory(kOld)};

// Gives the form with braces that the registry uses for class ids. It takes 38 characters and a
// NUL, so both buffers are large enough.
std::string guid_text(REFGUID g) {
  wchar_t w[64];
  StringFromGUID2(g, w, 64);
  char a[64];
  WideCharToMultiByte(CP_ACP, 0, w, -1, a, sizeof a, nullptr, nullptr);
  return a;
}

// Creates the key and any missing parents and stores one text value; a null name sets the key's
// default value. The size includes the closing NUL, as REG_SZ data should.
bool set_value(const std::string &key, const char *name, const std::string &value) {
  HKEY k;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) != ERROR_SUCCESS)
    return false;
  LONG rc = RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                           static_cast<DWORD>(value.size() + 1));
  RegCloseKey(k);
  return rc == ERROR_SUCCESS;
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  // Only the handle is kept here. The type library waits until its first use, because DllMain runs
  // under the loader lock and should not load other things.
  if (reason == DLL_PROCESS_ATTACH) g_module = instance;
  return TRUE;
}

HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void **out) {
  // The class id picks the static factory, which then checks the requested interface. The
  // automation classes are searched first, then the controls.
  for (int k = 0; k < kKinds; ++k)
    if (IsEqualCLSID(clsid, kClasses[k].clsid)) return g_factories[k].QueryInterface(iid, out);
  for (int k = 0; k < 2; ++k)
    if (IsEqualCLSID(clsid, kControls[k].clsid)) return g_control_factories[k].QueryInterface(iid, out);
  *out = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT WINAPI DllCanUnloadNow(void) { return g_objects == 0 ? S_OK : S_FALSE; }

// Writes each class under its id, with the path of this DLL, and links id and ProgID in both
// directions, so a class can be found either way. It stops at the first key that cannot be
// written.
HRESULT WINAPI DllRegisterServer(void) {
  char path[MAX_PATH];
  GetModuleFileNameA(g_module, path, MAX_PATH);
  for (int k = 0; k < kKinds; ++k) {
    const ClassInfo &c = kClasses[k];
    std::string clsid = guid_text(c.clsid);
    std::string key = "CLSID\\" + clsid;
    bool ok = set_value(key, nullptr, c.display) && set_value(key + "\\InprocServer32", nullptr, path) &&
              set_value(key + "\\InprocServer32", "ThreadingModel", "Apartment");
    // The class without a ProgID gets only its id and display name, so a client has to find it by
    // one of those.
    if (ok && c.progid) {
      ok = set_value(key + "\\ProgID", nullptr, c.progid) && set_value(c.progid, nullptr, c.display) &&
           set_value(std::string(c.progid) + "\\CLSID", nullptr, clsid);
    }
    // TreatAs makes COM create the server class when the old id is asked for, so an object made as
    // FwTest.Old gives "Server" as its ClassName.
    if (ok && k == kOld) ok = set_value(key + "\\TreatAs", nullptr, guid_text(kClasses[kServer].clsid));
    if (!ok) return SELFREG_E_CLASS;
  }
  for (const ControlClass &c : kControls) {
    std::string clsid = guid_text(c.clsid);
    std::string key = "CLSID\\" + clsid;
    // The Control subkey marks the class as an embeddable control, which the automation classes
    // above do not get.
    if (!set_value(key, nullptr, c.display) || !set_value(key + "\\InprocServer32", nullptr, path) ||
        !set_value(key + "\\InprocServer32", "ThreadingModel", "Apartment") || !set_value(key + "\\Control", nullptr, "") ||
        !set_value(key + "\\ProgID", nullptr, c.progid) || !set_value(c.progid, nullptr, c.display) ||
        !set_value(std::string(c.progid) + "\\CLSID", nullptr, clsid))
      return SELFREG_E_CLASS;
  }
  return S_OK;
}

HRESULT WINAPI DllUnregisterServer(void) {
  // Results are ignored, so keys that are already missing do not stop the rest from being removed.
  // Deleting the whole tree under an id takes its subkeys along, TreatAs among them.
  for (const ClassInfo &c : kClasses) {
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ("CLSID\\" + guid_text(c.clsid)).c_str());
    if (c.progid) RegDeleteTreeA(HKEY_CLASSES_ROOT, c.progid);
  }
  for (const ControlClass &c : kControls) {
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ("CLSID\\" + guid_text(c.clsid)).c_str());
    RegDeleteTreeA(HKEY_CLASSES_ROOT, c.progid);
  }
  return S_OK;
}

}  // extern "C"
