// The OLE site base of embedded controls: the container window, the ambient
// colours, font and user mode, and the interface objects through which a
// control talks to its container (Windows build only).
#pragma once

#include <windows.h>
#include <ole2.h>
#include <olectl.h>
#include <ocidl.h>

struct mw_field_rec;
struct mw_field_binding;
struct fld_element;

// The base of every interface object: {vtable, reference count, owner}.
// QueryInterface answers IUnknown itself and asks the owner for any other
// IID; the object is destroyed when its count returns to 0.
struct ole_site;
template <class I>
struct ole_iface : I {
  LONG refs = 0;
  ole_site *owner;
  explicit ole_iface(ole_site *site) : owner(site) {}
  virtual ~ole_iface() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG n = InterlockedDecrement(&refs);
    if (n <= 0) delete this;
    return n < 0 ? 0 : static_cast<ULONG>(n);
  }
};

struct ole_site {
  explicit ole_site(mw_field_binding *binding);
  virtual HRESULT get_interface(REFIID iid, void **out);  // ole_site_get_interface
  virtual ~ole_site();                                      // ole_site_destroy

  mw_field_rec *field = nullptr;
  fld_element *element = nullptr;
  HWND window = nullptr;
  int user_mode = 1;
  int visible = 1;
  int modeless_enabled = 1;
  COLORREF back_color = 0xC0C0C0;
  COLORREF fore_color = 0;
  IFontDisp *font = nullptr;
  // The interface objects, made on first request; the site holds one
  // reference to each.
  IUnknown *client_site = nullptr, *inplace_site = nullptr, *inplace_frame = nullptr, *container = nullptr,
           *prop_notify = nullptr, *ambient = nullptr, *control_site = nullptr;
  IOleInPlaceActiveObject *active_object = nullptr;
};

template <class I>
HRESULT STDMETHODCALLTYPE ole_iface<I>::QueryInterface(REFIID iid, void **out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (IsEqualIID(iid, IID_IUnknown)) {
    *out = static_cast<IUnknown *>(this);
    AddRef();
    return S_OK;
  }
  return owner ? owner->get_interface(iid, out) : E_NOINTERFACE;
}

// The base's interface lookup (without an override).
HRESULT ole_site_get_interface(ole_site *site, REFIID iid, void **out);
// Ambient colours from the parent's WM_CTLCOLORMSGBOX answer.
void ole_site_read_colors(ole_site *site);
// The ambient font from the widget's font.
void ole_site_make_font(ole_site *site);
// Fills the client area with the parent's edit background brush.
void ole_site_paint_background(ole_site *site, HDC dc);
// GetWindowContext, TransformCoords and SetStatusText of the interface objects.
HRESULT ole_window_context(ole_site *site, IOleInPlaceFrame **frame, IOleInPlaceUIWindow **document, RECT *position,
                           RECT *clip, OLEINPLACEFRAMEINFO *info);
HRESULT ole_transform_coords(ole_site *site, POINTL *himetric, POINTF *container, DWORD flags);
HRESULT ole_site_status_text(ole_site *site, LPCOLESTR text);
// The answer to an ambient property (DISPATCH_PROPERTYGET).
HRESULT ole_ambient_property(ole_site *site, DISPID id, VARIANT *result);
// Constructor of the empty base of interface objects: the object unchanged.
extern "C" void *ole_iface_base_init(void *object);
