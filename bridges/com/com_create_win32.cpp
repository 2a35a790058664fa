// Creating COM objects: class lookup under HKEY_CLASSES_ROOT, CLSID texts,
// licensed creation, running objects, and the attach step all of them end in.
#include <cstring>
#include <strings.h>

#include "bridges/com/com_status.h"
#include "bridges/com/com_win32.h"
#include "screen/object_ids.h"

namespace {

constexpr size_t kKeyChars = 260;

// The default value of a key below a parent; empty when there is none.
std::string key_default(HKEY parent, const char *sub) {
  HKEY key;
  if (RegOpenKeyExA(parent, sub, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  char buf[kKeyChars + 1] = {};
  DWORD size = kKeyChars, type = 0;
  LONG rc = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE *>(buf), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return {};
  buf[kKeyChars] = '\0';
  return buf;
}

std::string named_value(HKEY key, const char *name) {
  char buf[kKeyChars + 1] = {};
  DWORD size = kKeyChars, type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(buf), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return {};
  buf[kKeyChars] = '\0';
  return buf;
}

// A class key that registers a server: an in-process or local server, or an
// application id.
bool registers_server(HKEY cls) {
  if (!key_default(cls, "InprocServer32").empty()) return true;
  if (!key_default(cls, "LocalServer32").empty()) return true;
  return !named_value(cls, "AppID").empty();
}

bool class_matches(HKEY cls, const char *name) {
  for (const char *sub : {"VersionIndependentProgID", "ProgID"})
    if (strcasecmp(key_default(cls, sub).c_str(), name) == 0) return true;
  std::string display = key_default(cls, nullptr);
  return !display.empty() && strcasecmp(display.c_str(), name) == 0;
}

// The HRESULT of a guarded call: a fault becomes DISP_E_EXCEPTION.
template <typename F>
HRESULT guarded_hr(F &&f) {
  HRESULT hr = E_FAIL;
  if (!com_guarded([&] { hr = f(); })) hr = DISP_E_EXCEPTION;
  return hr;
}

// Makes the server object and ends in the attach step: the request's id on
// success, -4 (and the object deleted) on failure; the status is recorded.
int create_object(int op, com_request *req) {
  req->id = -4;
  std::string clsid_text;
  if (op == COM_OP_CREATE_CLSID) {
    clsid_text = req->text ? req->text : "";
  } else if (!com_class_lookup(req->text ? req->text : "", clsid_text)) {
    com_record(REGDB_E_CLASSNOTREG);
    return -1;
  }
  CLSID clsid;
  if (!com_clsid_from_text(clsid_text.c_str(), &clsid)) {
    com_record(E_NOINTERFACE);
    return -1;
  }
  com_server_object *s = com_server_new();
  if (!s) {
    com_record(E_OUTOFMEMORY);
    return -1;
  }
  HRESULT hr;
  IUnknown *unknown = nullptr;
  if (op == COM_OP_CREATE_RUN) {
    hr = guarded_hr([&] {
      HRESULT r = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                                   IID_IUnknown, reinterpret_cast<void **>(&unknown));
      if (SUCCEEDED(r)) {
        OleRun(unknown);
        r = com_attach(s, unknown);
      }
      return r;
    });
  } else if (op == COM_OP_ATTACH) {
    hr = guarded_hr([&] {
      HRESULT r = GetActiveObject(clsid, nullptr, &unknown);
      return SUCCEEDED(r) ? com_attach(s, unknown) : r;
    });
  } else {
    hr = com_instantiate(clsid, req->extra, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, &unknown);
    if (SUCCEEDED(hr)) hr = guarded_hr([&] { return com_attach(s, unknown); });
  }
  if (FAILED(hr)) {
    if (!s->iunknown && unknown) unknown->Release();
    com_server_destroy(s);
    com_record(hr);
    return -1;
  }
  com_server_register(s, false);
  req->id = obj_id_get(PROP_SPACE_API, OBJ_COM_SERVER, s);
  com_record(hr);
  return 0;
}

}  // namespace

int com_clsid_from_text(const char *text, CLSID *out) {
  std::string braced;
  if (!fw::com::braced_clsid(text, braced)) return 0;
  if (FAILED(CLSIDFromString(const_cast<LPOLESTR>(com_to_wide(braced.c_str())), out))) return 0;
  CLSID converted;
  if (OleGetAutoConvert(*out, &converted) == S_OK) *out = converted;
  return 1;
}

int com_class_lookup(const char *name, std::string &clsid_text) {
  std::string direct = key_default(HKEY_CLASSES_ROOT, (std::string(name) + "\\CLSID").c_str());
  if (direct.size() == 38) {
    clsid_text = direct;
    return 1;
  }
  HKEY classes;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &classes) != ERROR_SUCCESS) return 0;
  int found = 0;
  char sub[kKeyChars + 1];
  for (DWORD i = 0;; ++i) {
    DWORD len = kKeyChars;
    if (RegEnumKeyExA(classes, i, sub, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    if (len != 38) continue;
    HKEY cls;
    if (RegOpenKeyExA(classes, sub, 0, KEY_READ, &cls) != ERROR_SUCCESS) continue;
    bool match = registers_server(cls) && class_matches(cls, name);
    RegCloseKey(cls);
    if (match) {
      clsid_text.assign(sub + 1, 36);
      found = 1;
      break;
    }
  }
  RegCloseKey(classes);
  return found;
}

HRESULT com_instantiate(REFCLSID clsid, const char *licence, DWORD context, IUnknown **out) {
  *out = nullptr;
  return guarded_hr([&] {
    IClassFactory2 *factory = nullptr;
    if (licence && SUCCEEDED(CoGetClassObject(clsid, context, nullptr, IID_IClassFactory2,
                                              reinterpret_cast<void **>(&factory)))) {
      std::string key;
      if (!fw::com::decode_licence(licence, key)) {
        factory->Release();
        return E_INVALIDARG;
      }
      // The decoded bytes, each widened as it stands.
      std::wstring wide(key.begin(), key.end());
      for (size_t i = 0; i < key.size(); ++i) wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(key[i]));
      BSTR bkey = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
      HRESULT hr = factory->CreateInstanceLic(nullptr, nullptr, IID_IUnknown, bkey, reinterpret_cast<void **>(out));
      SysFreeString(bkey);
      factory->Release();
      return hr;
    }
    return CoCreateInstance(clsid, nullptr, context, IID_IUnknown, reinterpret_cast<void **>(out));
  });
}

int com_create(int op, com_request *request) {
  // With no running instance an attach fails quietly: the request's id stays
  // -4 and the status holds the HRESULT.
  if (op != COM_OP_ATTACH) return create_object(op, request);
  int was = com_set_error_quiet(1);
  int rc = create_object(op, request);
  com_set_error_quiet(was);
  return rc;
}
