// Initialising a control's state: through its IPersistPropertyBag from the
// widget's stored assignments, else empty through IPersistStreamInit or
// IPersistStorage; the assignments it did not read are then set through
// its IDispatch by name.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "foundation/runtime_options.h"
#include "mswin/activex/ax_bag.h"
#include "mswin/activex/ax_site.h"
#include "mswin/activex/mw_com_services.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/objects.h"

namespace {

constexpr int kOldInitialiseFlag = 135;        // the same per widget (presentation flag)

std::string narrow(LPCOLESTR w) {
  if (!w) return {};
  // The count includes the closing zero because the length is passed as -1. For "Top" it is 4, and
  // the string is cut back to 3 at the end; 1 means an empty text and 0 a failed conversion, both
  // of which give an empty string.
  const int n = WideCharToMultiByte(CP_ACP, 0, w, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, w, -1, s.data(), n, nullptr, nullptr);
  s.resize(static_cast<size_t>(n - 1));
  return s;
}

// Runs a call into the control; a fault inside it counts as DISP_E_EXCEPTION.
template <class F>
HRESULT guarded(F &&f) {
  // Without a guard in the COM module the call runs unprotected. With one, the lambda without
  // captures serves as a plain function pointer, and the call and its result travel through the
  // struct.
  if (!mw_com.guard_run) return f();
  struct Call {
    F *f;
    HRESULT hr;
  } call{&f, DISP_E_EXCEPTION};
  if (!mw_com.guard_run([](void *c) {
        auto *k = static_cast<Call *>(c);
        k->hr = (*k->f)();
      }, &call))
    return DISP_E_EXCEPTION;
  return call.hr;
}

// The property bag handed to IPersistPropertyBag::Load.
struct ax_property_bag final : IPropertyBag {
  // Starts at 0, so the creator must add the first reference itself. A control may keep the bag
  // beyond Load, and the items are freed with the last Release.
  LONG refs = 0;
  fld_record *widget;
  ax_bag_items items{};
  explicit ax_property_bag(fld_record *w) : widget(w) {}
  ~ax_property_bag() { ax_bag_clear(&items); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IPropertyBag) && !IsEqualIID(iid, IID_IUnknown)) return E_NOINTERFACE;
    *out = static_cast<IPropertyBag *>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG n = InterlockedDecrement(&refs);
    if (n <= 0) delete this;
    return n < 0 ? 0 : static_cast<ULONG>(n);
  }

  // ax_bag_read
  HRESULT STDMETHODCALLTYPE Read(LPCOLESTR name, VARIANT *value, IErrorLog *) override {
    if (!name) return E_POINTER;
    if (!value) return E_POINTER;
    const std::string n = narrow(name);
    ax_bag_item *item = ax_bag_find(&items, n.c_str());
    if (!item) return E_INVALIDARG;
    // The wanted type is read before VariantClear, which resets it to VT_EMPTY.
    VARTYPE vt = V_VT(value);
    VariantClear(value);
    if (vt == VT_EMPTY) vt = static_cast<VARTYPE>(ax_bag_default_vt(item->type));
    switch (ax_bag_read_road(item->type, vt)) {
      case AX_BAG_READ_DATE: {
        std::wstring wide(item->value, item->value + std::strlen(item->value));
        DATE d = 0;
        // The text is read by the date conventions of the user's locale.
        const HRESULT hr = VarDateFromStr(wide.data(), LOCALE_USER_DEFAULT, 0, &d);
        if (FAILED(hr)) return E_FAIL;
        V_VT(value) = vt;
        if (vt == VT_DATE) V_DATE(value) = d;
        else V_R8(value) = d;
        break;
      }
      case AX_BAG_READ_NUMBER:
        V_VT(value) = vt;
        V_I4(value) = std::atol(item->value);
        break;
      default:
        if (!mw_com.variant_from_text || mw_com.variant_from_text(item->value, vt, value) != 0) return E_FAIL;
        break;
    }
    // Marked only after a successful conversion. An item whose Read failed stays unused and is
    // offered again by name in step 7 of ax_site_init_persist.
    item->used = 1;
    return S_OK;
  }

  // ax_bag_write
  HRESULT STDMETHODCALLTYPE Write(LPCOLESTR name, VARIANT *value) override {
    if (!name || !value) return E_POINTER;
    const std::string n = narrow(name);
    // Reported as success, so that the control goes on saving its other properties.
    if (ax_bag_write_ignored(n.c_str())) return S_OK;
    const int type = ax_bag_type_of_vt(V_VT(value));
    VARIANT text;
    VariantInit(&text);
    HRESULT hr = guarded([&] { return VariantChangeType(&text, value, VARIANT_NOVALUEPROP, VT_BSTR); });
    if (FAILED(hr) || V_VT(&text) != VT_BSTR) {
      VariantClear(&text);
      return E_FAIL;
    }
    // The text is copied before VariantClear frees the BSTR it comes from.
    const std::string v = narrow(V_BSTR(&text));
    VariantClear(&text);
    return ax_bag_store(&items, type, n.c_str(), v.c_str()) == 0 ? S_OK : E_FAIL;
  }
};


}  // namespace

HRESULT ax_site_init_persist(ax_site *s) {
  // 1.
  auto *bag = new (std::nothrow) ax_property_bag(s->widget);
  if (!bag) return E_OUTOFMEMORY;
  // Needed before the bag is handed out: from a count of 0, a control's own AddRef and Release
  // pair would delete it during Load.
  bag->AddRef();
  if (ax_bag_build(&bag->items, s->widget) != 0) {
    bag->Release();
    return E_OUTOFMEMORY;
  }
  // Taken before Load, so items that a control appends through Write lie beyond this count and are
  // not set in step 7.
  const int n = ax_bag_count(&bag->items);
  // 2.
  DWORD misc = 0;
  s->ole_object->GetMiscStatus(DVASPECT_CONTENT, &misc);
  // Controls with this flag want their site before loading, for instance to read ambient
  // properties; the others get it at the end.
  const bool site_first = (misc & OLEMISC_SETCLIENTSITEFIRST) != 0;
  IOleClientSite *cs = nullptr;
  s->get_interface(IID_IOleClientSite, reinterpret_cast<void **>(&cs));
  if (site_first) s->ole_object->SetClientSite(cs);
  // 3.
  bool old_way = (app_compat_flags & APP_OLD_ACTIVEX_INIT) != 0 || (s->widget && obj_pi_flag(s->widget, kOldInitialiseFlag));
  HRESULT hr = S_OK;
  // 4.
  if (!old_way) {
    IPersistPropertyBag *persist = nullptr;
    // Only a missing interface leads to the old way. A Load or InitNew that fails is final and
    // ends in step 6.
    if (SUCCEEDED(s->ole_object->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void **>(&persist))) &&
        persist) {
      hr = guarded([&] { return n > 0 ? persist->Load(bag, nullptr) : persist->InitNew(); });
      persist->Release();
    } else {
      old_way = true;
    }
  }
  // 5.
  if (old_way) {
    IPersistStreamInit *stream = nullptr;
    IPersistStorage *storage = nullptr;
    // The stream form is preferred, and storage is the fallback. A control with neither counts as
    // initialised, since hr is still S_OK.
    if (SUCCEEDED(s->ole_object->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void **>(&stream))) &&
        stream) {
      hr = guarded([&] { return stream->InitNew(); });
      stream->Release();
    } else if (SUCCEEDED(s->ole_object->QueryInterface(IID_IPersistStorage, reinterpret_cast<void **>(&storage))) &&
               storage) {
      ILockBytes *bytes = nullptr;
      IStorage *store = nullptr;
      // A storage object needs a real IStorage, so an empty one is made in memory; TRUE frees that
      // memory with the last reference to the lock bytes.
      hr = CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes);
      if (SUCCEEDED(hr)) hr = StgCreateDocfileOnILockBytes(bytes, STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, &store);
      if (SUCCEEDED(hr)) hr = guarded([&] { return storage->InitNew(store); });
      if (store) store->Release();
      if (bytes) bytes->Release();
      storage->Release();
    }
  }
  // 6.
  if (FAILED(hr)) {
    // Only the local references are dropped. A client site already set is taken back by the
    // destructor of the site.
    if (cs) cs->Release();
    bag->Release();
    return hr;
  }
  // 7.
  if (n > 0 && s->widget && mw_com.set_property) {
    const int id = obj_id_get(PROP_SPACE_API, OBJ_FIELD, s->widget);
    // Error reports are silenced while the properties are set, since a control may refuse some of
    // them, and the earlier setting is restored after the loop.
    const int was = mw_com.set_error_quiet ? mw_com.set_error_quiet(1) : 0;
    for (int i = 0; i < n; ++i) {
      ax_bag_item *item = ax_bag_item_at(&bag->items, i);
      // After the old way no item has been read, so all n are set here; after Load only those the
      // control did not fetch.
      if (!item->used) mw_com.set_property(id, item->name, item->value);
    }
    if (mw_com.set_error_quiet) mw_com.set_error_quiet(was);
  }
  // 8.
  bag->Release();
  if (!site_first) s->ole_object->SetClientSite(cs);
  if (cs) cs->Release();
  return S_OK;
}
