// COM components for the Windows tests of the automation bridge: one
// in-process server DLL with five classes sharing one implementation. Each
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
  return GUID{0x6f1c2a10, 0x4b7d, 0x4c1e, {0x8a, 0x90, 0, 0, 0, 0, 0, last}};
}
const GUID kLibId = guid(0x01);
const IID kIidItem = guid(0x02);
const IID kIidServer = guid(0x03);
const IID kIidEvents = guid(0x04);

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

HMODULE g_module = nullptr;
LONG g_objects = 0;
ITypeLib *g_typelib = nullptr;

ITypeLib *typelib() {
  if (!g_typelib) {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(g_module, path, MAX_PATH);
    if (FAILED(LoadTypeLibEx(path, REGKIND_NONE, &g_typelib))) g_typelib = nullptr;
  }
  return g_typelib;
}

ITypeInfo *type_info(REFGUID id) {
  ITypeInfo *info = nullptr;
  if (ITypeLib *lib = typelib()) lib->GetTypeInfoOfGuid(id, &info);
  return info;
}

BSTR bstr(const std::wstring &s) { return SysAllocStringLen(s.data(), static_cast<UINT>(s.size())); }

// IDispatch through the type library, for the dual interfaces.
template <typename Base>
struct Dispatched : Base {
  LONG refs = 1;
  ITypeInfo *info = nullptr;
  explicit Dispatched(REFIID iid) {
    info = type_info(iid);
    InterlockedIncrement(&g_objects);
  }
  virtual ~Dispatched() {
    if (info) info->Release();
    InterlockedDecrement(&g_objects);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs); }
  ULONG STDMETHODCALLTYPE Release() override {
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
    if (info) info->AddRef();
    return info ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *names, UINT n, LCID, DISPID *ids) override {
    return info ? DispGetIDsOfNames(info, names, n, ids) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS *params, VARIANT *result,
                                   EXCEPINFO *ex, UINT *arg) override {
    return info ? DispInvoke(static_cast<Base *>(this), info, id, flags, params, result, ex, arg) : E_FAIL;
  }
};

struct IFwItem : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR *value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Name(BSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Child(IFwItem **value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Value(long *value) = 0;
};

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
};

struct Item : Dispatched<IFwItem> {
  std::wstring name;
  long value;
  Item *child = nullptr;
  IUnknown *keep;  // what made it stays while it lives
  Item(long v, IUnknown *parent) : Dispatched(kIidItem), value(v), keep(parent) {
    if (keep) keep->AddRef();
  }
  ~Item() override {
    if (child) child->Release();
    if (keep) keep->Release();
  }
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
    name = v ? v : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Child(IFwItem **v) override {
    if (!child) {
      child = new Item(value + 1, nullptr);
      child->name = name + L".child";
    }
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
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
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
      if (result) {
        V_VT(result) = VT_I4;
        V_I4(result) = calls;
      }
      return S_OK;
    }
    if (id != 1 || params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
    ++calls;
    VARIANT text;
    VariantInit(&text);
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

struct Server;

struct Point : IConnectionPoint {
  Server *owner;
  IDispatch *sink = nullptr;
  explicit Point(Server *s) : owner(s) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IConnectionPoint)) {
      *out = static_cast<IConnectionPoint *>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID *iid) override {
    *iid = kIidEvents;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer **out) override;
  HRESULT STDMETHODCALLTYPE Advise(IUnknown *unknown, DWORD *cookie) override {
    if (sink) return CONNECT_E_ADVISELIMIT;
    if (FAILED(unknown->QueryInterface(kIidEvents, reinterpret_cast<void **>(&sink)))) return CONNECT_E_CANNOTCONNECT;
    *cookie = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
    if (cookie != 1 || !sink) return CONNECT_E_NOCONNECTION;
    sink->Release();
    sink = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections **) override { return E_NOTIMPL; }
};

struct Server : Dispatched<IFwServer>, IProvideClassInfo, IConnectionPointContainer, IOleControl {
  Kind kind;
  std::wstring text;
  std::wstring licence;
  Item *item = nullptr;
  Point point{this};
  long frozen = 0, colour = 0, count = 0;
  VARIANT_BOOL enabled = VARIANT_FALSE;
  Server(Kind k, const wchar_t *key, UINT key_length) : Dispatched(kIidServer), kind(k) {
    if (key) licence.assign(key, key_length);
  }
  ~Server() override {
    if (item) item->Release();
    if (point.sink) point.sink->Release();
  }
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
    point.AddRef();
    return S_OK;
  }
  // IOleControl
  HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO *) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnMnemonic(MSG *) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL freeze) override {
    frozen += freeze ? 1 : -1;
    return S_OK;
  }

  HRESULT fire(DISPID id, DISPPARAMS *params, VARIANT *result) {
    if (!point.sink) return S_OK;
    AddRef();  // a handler may let go of this object
    IDispatch *sink = point.sink;
    sink->AddRef();
    HRESULT hr = sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, params, result, nullptr, nullptr);
    sink->Release();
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
      item = new Item(1, nullptr);
      item->name = L"item";
    }
    item->AddRef();
    *v = item;
    return S_OK;
  }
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
  HRESULT STDMETHODCALLTYPE TypeOf(VARIANT value, long *vt) override {
    *vt = V_VT(&value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Twice(BSTR *t) override {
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
  HRESULT STDMETHODCALLTYPE Fail(BSTR t) override {
    ICreateErrorInfo *create = nullptr;
    if (SUCCEEDED(CreateErrorInfo(&create))) {
      create->SetDescription(t);
      IErrorInfo *info = nullptr;
      if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void **>(&info)))) {
        SetErrorInfo(0, info);
        info->Release();
      }
      create->Release();
    }
    return MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x201);
  }
  HRESULT STDMETHODCALLTYPE Crash() override {
    volatile int *nowhere = nullptr;
    *nowhere = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE FireChanged(short code, long n) override {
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
    V_BSTR(&args[1]) = t;
    V_VT(&args[0]) = VT_I4;
    V_I4(&args[0]) = n;
    DISPPARAMS p{args, nullptr, 2, 0};
    return fire(2, &p, nullptr);
  }
  // Fires Asking with the initial answer and cancel false; gives back what
  // the handler left: "answer|cancel" with cancel as its number.
  HRESULT STDMETHODCALLTYPE FireAsking(BSTR initial, BSTR *outcome) override {
    BSTR answer = SysAllocString(initial ? initial : L"");
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT args[2];
    V_VT(&args[1]) = VT_BYREF | VT_BSTR;
    V_BSTRREF(&args[1]) = &answer;
    V_VT(&args[0]) = VT_BYREF | VT_BOOL;
    V_BOOLREF(&args[0]) = &cancel;
    DISPPARAMS p{args, nullptr, 2, 0};
    HRESULT hr = fire(3, &p, nullptr);
    wchar_t tail[16];
    std::swprintf(tail, 16, L"|%d", static_cast<int>(cancel));
    *outcome = bstr(std::wstring(answer ? answer : L"") + tail);
    SysFreeString(answer);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE MakeItem(IFwItem **out) override {
    auto *it = new Item(10, static_cast<IFwServer *>(this));
    it->name = L"made";
    *out = it;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE TypeOfOptional(VARIANT first, VARIANT second, BSTR *vts) override {
    wchar_t out[32];
    std::swprintf(out, 32, L"%d,%d:%x", V_VT(&first), V_VT(&second),
                  V_VT(&first) == VT_ERROR ? static_cast<unsigned>(V_ERROR(&first)) : 0u);
    *vts = bstr(out);
    return S_OK;
  }
};

ULONG STDMETHODCALLTYPE Point::AddRef() { return owner->AddRef(); }
ULONG STDMETHODCALLTYPE Point::Release() { return owner->Release(); }
HRESULT STDMETHODCALLTYPE Point::GetConnectionPointContainer(IConnectionPointContainer **out) {
  *out = static_cast<IConnectionPointContainer *>(owner);
  owner->AddRef();
  return S_OK;
}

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
    return make(outer, iid, key, key ? SysStringLen(key) : 0, out);
  }
};

Factory g_factories[kKinds] = {Factory(kServer), Factory(kControl), Factory(kDisplayOnly), Factory(kLicensed),
                               Factory(kOld)};

std::string guid_text(REFGUID g) {
  wchar_t w[64];
  StringFromGUID2(g, w, 64);
  char a[64];
  WideCharToMultiByte(CP_ACP, 0, w, -1, a, sizeof a, nullptr, nullptr);
  return a;
}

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
  if (reason == DLL_PROCESS_ATTACH) g_module = instance;
  return TRUE;
}

HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void **out) {
  for (int k = 0; k < kKinds; ++k)
    if (IsEqualCLSID(clsid, kClasses[k].clsid)) return g_factories[k].QueryInterface(iid, out);
  *out = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT WINAPI DllCanUnloadNow(void) { return g_objects == 0 ? S_OK : S_FALSE; }

HRESULT WINAPI DllRegisterServer(void) {
  char path[MAX_PATH];
  GetModuleFileNameA(g_module, path, MAX_PATH);
  for (int k = 0; k < kKinds; ++k) {
    const ClassInfo &c = kClasses[k];
    std::string clsid = guid_text(c.clsid);
    std::string key = "CLSID\\" + clsid;
    bool ok = set_value(key, nullptr, c.display) && set_value(key + "\\InprocServer32", nullptr, path) &&
              set_value(key + "\\InprocServer32", "ThreadingModel", "Apartment");
    if (ok && c.progid) {
      ok = set_value(key + "\\ProgID", nullptr, c.progid) && set_value(c.progid, nullptr, c.display) &&
           set_value(std::string(c.progid) + "\\CLSID", nullptr, clsid);
    }
    if (ok && k == kOld) ok = set_value(key + "\\TreatAs", nullptr, guid_text(kClasses[kServer].clsid));
    if (!ok) return SELFREG_E_CLASS;
  }
  return S_OK;
}

HRESULT WINAPI DllUnregisterServer(void) {
  for (const ClassInfo &c : kClasses) {
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ("CLSID\\" + guid_text(c.clsid)).c_str());
    if (c.progid) RegDeleteTreeA(HKEY_CLASSES_ROOT, c.progid);
  }
  return S_OK;
}

}  // extern "C"
