// The OLE site base: its interface objects, the ambient properties, the
// window context, coordinate transforms, status texts, colours and font.
// The key header before the system's: it names a key the system defines as a macro.
#include "executive/key_input.h"
#include "mswin/activex/ole_site.h"

#include <cstring>
#include <cwchar>
#include <string>

#include "executive/field_ref.h"
#include "display/display.h"
#include "mswin/graphics/mw_graphics.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_globals.h"
#include "mswin/mw_widgets.h"
#include "mswin/widgets/mw_geometry.h"
#include "pi/access/window_stack.h"
#include "pi/pi_field.h"
#include "pi/pi_updates.h"
#include "screen/edits.h"
#include "screen/objects.h"

namespace {

// Both numbers are keys into the field's own record: the flag is read through obj_pi_flag and the
// text is stored through ext_edit_set, so they must match what the rest of the program uses for
// the same field.
constexpr int kStatusFlag = 131;        // presentation flag: the widget shows control status texts
constexpr int kStatusEdit = 6;          // the field's status-line text
// Counted in bytes after conversion to the ANSI code page, not in UTF-16 units.
constexpr size_t kStatusMax = 253;      // characters kept of a status text
constexpr HRESULT kTruncated = 0x000401A0;  // INPLACE_S_TRUNCATED

// Null as soon as one link is missing, so it can be called on a site without an element. It reads
// s->element, which must therefore be set first.
scr_record *screen_of(ole_site *s) { return s->element && s->element->field ? s->element->field->screen : nullptr; }

// ---- interface objects ----

struct ax_client_site final : ole_iface<IOleClientSite> {
  using ole_iface::ole_iface;
  HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker **) override { return E_NOTIMPL; }
  // Goes back through the site's lookup, so the control gets the same container object that a
  // query for IOleContainer returns, with a reference the caller must release.
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer **out) override {
    if (!out) return E_POINTER;
    return owner->get_interface(IID_IOleContainer, reinterpret_cast<void **>(out));
  }
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }
};

// Written against the most derived in-place site interface. It extends IOleInPlaceSiteEx, which
// extends IOleInPlaceSite, so one vtable serves both of those IIDs. The site's lookup does not
// answer the windowless IID itself, and CanWindowlessActivate says no, so a control works with a
// window of its own. The capture, focus, DC and invalidate methods accordingly decline with
// S_FALSE.
struct ole_inplace_site final : ole_iface<IOleInPlaceSiteWindowless> {
  using ole_iface::ole_iface;
  HRESULT STDMETHODCALLTYPE GetWindow(HWND *w) override {
    if (!w) return E_POINTER;
    *w = owner->window;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame **frame, IOleInPlaceUIWindow **document, LPRECT pos,
                                             LPRECT clip, LPOLEINPLACEFRAMEINFO info) override {
    return ole_window_context(owner, frame, document, pos, clip, info);
  }
  HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceActivateEx(BOOL *no_redraw, DWORD) override {
    // FALSE tells the control that it still has to draw itself after activation.
    if (no_redraw) *no_redraw = FALSE;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivateEx(BOOL) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE RequestUIActivate() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE CanWindowlessActivate() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE GetCapture() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetCapture(BOOL) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE GetFocus() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetFocus(BOOL) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE GetDC(LPCRECT, DWORD, HDC *dc) override {
    // Cleared although the call is declined, so a caller that ignores S_FALSE does not pick up an
    // uninitialised handle.
    if (dc) *dc = nullptr;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE ReleaseDC(HDC) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE InvalidateRect(LPCRECT, BOOL) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE InvalidateRgn(HRGN, BOOL) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE ScrollRect(INT, INT, LPCRECT, LPCRECT) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE AdjustRect(LPRECT) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE OnDefWindowMessage(UINT, WPARAM, LPARAM, LRESULT *result) override {
    if (result) *result = 0;
    return S_FALSE;
  }
};

// Serves IOleInPlaceFrame and its bases IOleInPlaceUIWindow and IOleWindow from one object. Border
// space and menu merging are declined with E_NOTIMPL; what has an effect on the site is the active
// object, the status text and the modeless setting.
struct ole_inplace_frame final : ole_iface<IOleInPlaceFrame> {
  using ole_iface::ole_iface;
  HRESULT STDMETHODCALLTYPE GetWindow(HWND *w) override {
    if (!w) return E_POINTER;
    *w = owner->window;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject *active, LPCOLESTR) override {
    // The new object is referenced before the old one is released. If the control passes the
    // object already stored and the site holds its last reference, the reverse order would destroy
    // it before it is stored again. Null just drops the old one. The site owns the stored
    // reference until the next call or its destructor.
    if (active) active->AddRef();
    if (owner->active_object) owner->active_object->Release();
    owner->active_object = active;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR text) override { return ole_site_status_text(owner, text); }
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL enable) override {
    owner->modeless_enabled = enable ? 1 : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_OK; }
};

struct ole_container final : ole_iface<IOleContainer> {
  using ole_iface::ole_iface;
  HRESULT STDMETHODCALLTYPE ParseDisplayName(IBindCtx *, LPOLESTR, ULONG *, IMoniker **) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE EnumObjects(DWORD, IEnumUnknown **) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockContainer(BOOL) override { return E_NOTIMPL; }
};

struct ole_control_site final : ole_iface<IOleControlSite> {
  using ole_iface::ole_iface;
  HRESULT STDMETHODCALLTYPE OnControlInfoChanged() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockInPlaceActive(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetExtendedControl(IDispatch **out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE TransformCoords(POINTL *himetric, POINTF *container, DWORD flags) override {
    return ole_transform_coords(owner, himetric, container, flags);
  }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG *, DWORD) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE OnFocus(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ShowPropertyFrame() override { return E_NOTIMPL; }
};

// Carries the ambient properties by DISPID only: there is no type information and names are not
// resolved, so a control has to call Invoke with the standard DISPID_AMBIENT numbers.
struct ole_ambient_dispatch final : ole_iface<IDispatch> {
  using ole_iface::ole_iface;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *n) override {
    if (n) *n = 0;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *, UINT count, LCID, DISPID *ids) override {
    // Each requested id is marked unknown, as IDispatch demands with DISP_E_UNKNOWNNAME; a null
    // array is tolerated.
    for (UINT i = 0; ids && i < count; ++i) ids[i] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS *, VARIANT *result, EXCEPINFO *,
                                   UINT *) override {
    // A bit test, not a comparison, because callers may combine DISPATCH_PROPERTYGET with
    // DISPATCH_METHOD.
    if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    VARIANT local;
    // A caller may pass no result. The local VARIANT then takes the answer and is cleared below,
    // which matters for the font: its reference would otherwise leak.
    if (!result) result = &local;
    // VariantInit overwrites without freeing, so the caller's VARIANT must not own anything on
    // entry. The preset FALSE is what remains in it when ole_ambient_property knows no such
    // property and returns DISP_E_MEMBERNOTFOUND.
    VariantInit(result);
    V_VT(result) = VT_BOOL;
    V_BOOL(result) = VARIANT_FALSE;
    const HRESULT hr = ole_ambient_property(owner, id, result);
    if (result == &local) VariantClear(&local);
    return hr;
  }
};

struct ole_prop_notify final : ole_iface<IPropertyNotifySink> {
  using ole_iface::ole_iface;
  HRESULT STDMETHODCALLTYPE OnChanged(DISPID) override { return S_OK; }
  // S_OK grants the control permission to change the property.
  HRESULT STDMETHODCALLTYPE OnRequestEdit(DISPID) override { return S_OK; }
};

// The object of a slot, made on first request; the site keeps a reference,
// so the object outlives the control's own references.
template <class T>
IUnknown *object_of(ole_site *site, IUnknown *&slot) {
  // A new object starts with a count of 0, and the AddRef below makes it 1, the site's own
  // reference. The slot is filled only after a successful allocation, so a later request tries
  // again after a failure.
  if (!slot) {
    auto *o = new (std::nothrow) T(site);
    if (!o) return nullptr;
    o->AddRef();
    slot = static_cast<IUnknown *>(static_cast<typename T::ole_iface *>(o));
  }
  return slot;
}

// Adds the caller's reference: after a first request the count is 2, one for the slot and one for
// the caller. Storing the IUnknown pointer as the asked interface works only while the interface
// classes derive from a single chain, where base and derived share one address. A class with a
// second interface base would need a real cast by iid. A null object means that object_of could
// not allocate.
HRESULT hand_out(IUnknown *object, REFIID iid, void **out) {
  if (!object) return E_OUTOFMEMORY;
  // The object's own QueryInterface would ask the owner again; the pointer
  // of the asked interface is the object's first base here.
  (void)iid;
  object->AddRef();
  *out = object;
  return S_OK;
}

// Release until the object is gone, whatever the control still holds.
void release_all(IUnknown *&slot) {
  IUnknown *o = slot;
  // Emptied before the first Release, so the slot does not point to an object that is going away.
  slot = nullptr;
  if (!o) return;
  // Release returns the remaining count and deletes the object at 0, which ends the loop. With the
  // site's reference and two left by the control, it returns 2, 1 and 0. The object must not be
  // touched after that.
  while (o->Release() > 0) {
  }
}

// Pixels per inch along LOGPIXELSX or LOGPIXELSY. The result is positive even without a DC,
// because the callers divide by it. A null window gives the DC of the whole screen.
int dpi(HWND w, int axis) {
  HDC dc = GetDC(w);
  const int n = dc ? GetDeviceCaps(dc, axis) : 96;
  if (dc) ReleaseDC(w, dc);
  return n > 0 ? n : 96;
}

}  // namespace

extern "C" void *ole_iface_base_init(void *object) { return object; }

ole_site::ole_site(mw_field_binding *binding) {
  field = binding ? binding->field : nullptr;
  pi_field_rec *r = binding ? binding->record : nullptr;
  element = r ? r->element : nullptr;
  scr_record *s = binding ? binding->screen : nullptr;
  // Falls back to the screen reached through the element, so element has to be assigned before
  // this line.
  if (!s) s = screen_of(this);
  const bool design = s && pi_screen_design_mode(s);
  user_mode = design ? 0 : 1;
  // In design mode a control counts as visible even if its widget is hidden, so it can still be
  // edited. At run time the widget's hidden state decides, and a site without a field record
  // counts as visible.
  visible = design ? 1 : (r && pi_field_widget_hidden(r) ? 0 : 1);
}

ole_site::~ole_site() {
  // The active object goes first, while the interface objects it may call during its release still
  // exist. This and the font are released once, since the site owns one reference to each and
  // others may go on using them.
  if (active_object) active_object->Release();
  active_object = nullptr;
  if (font) font->Release();
  font = nullptr;
  // The interface objects hold a plain pointer to this site as their owner, so they must not
  // outlive it. They are therefore released until gone rather than once, and a control has to be
  // finished with its container pointers by now.
  for (IUnknown **slot : {&client_site, &inplace_site, &inplace_frame, &control_site, &container, &prop_notify,
                          &ambient})
    release_all(*slot);
  mw_set_dialog_msg_callback(nullptr, nullptr);
}

// Interface objects send their queries through this virtual, so an override can add or replace
// interfaces for all of them, IUnknown excepted, which each object answers itself.
HRESULT ole_site::get_interface(REFIID iid, void **out) { return ole_site_get_interface(this, iid, out); }

// The answers come from separate objects, one per slot, each created when first asked for.
// IUnknown is not answered here, because the site itself is no COM object. Success gives the
// caller a reference; otherwise *out stays null.
HRESULT ole_site_get_interface(ole_site *s, REFIID iid, void **out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (IsEqualIID(iid, IID_IOleClientSite)) return hand_out(object_of<ax_client_site>(s, s->client_site), iid, out);
  if (IsEqualIID(iid, IID_IOleInPlaceSite) || IsEqualIID(iid, IID_IOleInPlaceSiteEx))
    return hand_out(object_of<ole_inplace_site>(s, s->inplace_site), iid, out);
  if (IsEqualIID(iid, IID_IOleInPlaceFrame) || IsEqualIID(iid, IID_IOleInPlaceUIWindow) ||
      IsEqualIID(iid, IID_IOleWindow))
    return hand_out(object_of<ole_inplace_frame>(s, s->inplace_frame), iid, out);
  if (IsEqualIID(iid, IID_IOleContainer)) return hand_out(object_of<ole_container>(s, s->container), iid, out);
  if (IsEqualIID(iid, IID_IOleControlSite))
    return hand_out(object_of<ole_control_site>(s, s->control_site), iid, out);
  // A control that asks its site for IDispatch is looking for the ambient properties.
  if (IsEqualIID(iid, IID_IDispatch)) return hand_out(object_of<ole_ambient_dispatch>(s, s->ambient), iid, out);
  if (IsEqualIID(iid, IID_IPropertyNotifySink))
    return hand_out(object_of<ole_prop_notify>(s, s->prop_notify), iid, out);
  // Before ole_site_make_font has succeeded there is no font, and the query ends in E_NOINTERFACE.
  if (IsEqualIID(iid, IID_IFontDisp) && s->font) {
    s->font->AddRef();
    *out = s->font;
    return S_OK;
  }
  return E_NOINTERFACE;
}

// Expects an initialised VARIANT and overwrites its type. For an unknown id it leaves the VARIANT
// as it was, so Invoke's preset value survives.
HRESULT ole_ambient_property(ole_site *s, DISPID id, VARIANT *r) {
  auto boolean = [r](bool on) {
    V_VT(r) = VT_BOOL;
    V_BOOL(r) = on ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  };
  switch (id) {
    case DISPID_AMBIENT_BACKCOLOR:
    case DISPID_AMBIENT_FORECOLOR:
      V_VT(r) = VT_I4;
      V_I4(r) = static_cast<LONG>(id == DISPID_AMBIENT_BACKCOLOR ? s->back_color : s->fore_color);
      return S_OK;
    case DISPID_AMBIENT_FONT: {
      void *font = nullptr;
      // Asked through the virtual lookup, so an override can supply another font. The reference
      // obtained moves into the VARIANT, and whoever clears that releases it. Without a font the
      // answer is still S_OK, with a null VT_DISPATCH.
      if (FAILED(s->get_interface(IID_IFontDisp, &font)) || !font) {
        V_VT(r) = VT_DISPATCH;
        V_DISPATCH(r) = nullptr;
        return S_OK;
      }
      V_VT(r) = VT_DISPATCH;
      V_DISPATCH(r) = static_cast<IDispatch *>(font);
      return S_OK;
    }
    case DISPID_AMBIENT_LOCALEID:
      V_VT(r) = VT_I4;
      V_I4(r) = 1024;
      return S_OK;
    case DISPID_AMBIENT_MESSAGEREFLECT: return boolean(false);
    // User mode and the dead-UI property below are opposites drawn from the same field: in design
    // mode the first is false and the second true.
    case DISPID_AMBIENT_USERMODE: return boolean(s->user_mode != 0);
    case DISPID_AMBIENT_UIDEAD: return boolean(s->user_mode == 0);
    case DISPID_AMBIENT_SHOWGRABHANDLES:
    case DISPID_AMBIENT_SHOWHATCHING:
    case DISPID_AMBIENT_DISPLAYASDEFAULT:
    case DISPID_AMBIENT_SUPPORTSMNEMONICS:
      return boolean(false);
    case DISPID_AMBIENT_AUTOCLIP: return boolean(true);
    case DISPID_AMBIENT_PALETTE: {
      void *palette = mw_palette_handle();
      if (!palette) return DISP_E_MEMBERNOTFOUND;
      V_VT(r) = VT_UI4;
      // The handle is cut to the 32 bits of VT_UI4; going through uintptr_t makes that explicit in
      // a 64-bit build.
      V_UI4(r) = static_cast<ULONG>(reinterpret_cast<uintptr_t>(palette));
      return S_OK;
    }
    case DISPID_AMBIENT_RIGHTTOLEFT: return boolean(false);
    case DISPID_AMBIENT_TOPTOBOTTOM: return boolean(true);
    default: return DISP_E_MEMBERNOTFOUND;
  }
}

HRESULT ole_window_context(ole_site *s, IOleInPlaceFrame **frame, IOleInPlaceUIWindow **document, RECT *position,
                           RECT *clip, OLEINPLACEFRAMEINFO *info) {
  if (frame) {
    *frame = nullptr;
    // The lookup's reference passes to the control, which releases the frame. If it fails, *frame
    // keeps the null set above while the call still returns S_OK.
    s->get_interface(IID_IOleInPlaceFrame, reinterpret_cast<void **>(frame));
  }
  // By the OLE convention a null document window means that it is the same as the frame window.
  if (document) *document = nullptr;
  RECT r{};
  // Position and clip are both the whole client area, so the control fills its container window.
  // Without a window both are empty rectangles.
  if (s->window) GetClientRect(s->window, &r);
  if (position) *position = r;
  if (clip) *clip = r;
  if (info) {
    mw_globals *g = mw_globals_get();
    info->cb = sizeof(OLEINPLACEFRAMEINFO);
    info->fMDIApp = TRUE;
    info->hwndFrame = static_cast<HWND>(g->frame);
    info->haccel = static_cast<HACCEL>(g->accelerators);
    info->cAccelEntries = 6;
  }
  return S_OK;
}

HRESULT ole_transform_coords(ole_site *s, POINTL *himetric, POINTF *container, DWORD flags) {
  if (!himetric || !container) return E_POINTER;
  const int dx = dpi(s->window, LOGPIXELSX), dy = dpi(s->window, LOGPIXELSY);
  // HIMETRIC has 2540 units to the inch and its y axis points up, hence the minus sign for y. At
  // 96 dpi, (1270, 1270) becomes (48, -48). The product is formed in 64 bits so that large
  // coordinates do not overflow, and the integer division drops fractions: x = 100 gives 9600 /
  // 2540 = 3.
  if (flags & XFORMCOORDS_HIMETRICTOCONTAINER) {
    container->x = static_cast<float>(static_cast<long long>(dx) * himetric->x / 2540);
    container->y = static_cast<float>(static_cast<long long>(dy) * himetric->y / -2540);
  } else {
    // The reverse of the above: 48 pixels at 96 dpi give 121920 / 96 = 1270. The fraction is cut
    // before the division and again by it, so a round trip can lose a little.
    himetric->x = static_cast<LONG>(static_cast<long long>(container->x * 2540) / dx);
    himetric->y = static_cast<LONG>(static_cast<long long>(-(container->y * 2540)) / dy);
  }
  return S_OK;
}

HRESULT ole_site_status_text(ole_site *s, LPCOLESTR text) {
  // Design mode, a missing field and a widget without the flag are quietly accepted, since a
  // control should not see an error for a status text nobody shows.
  if (!s->user_mode || !s->element || !s->element->field) return S_OK;
  fld_record *f = s->element->field;
  if (!obj_pi_flag(f, kStatusFlag)) return S_OK;
  std::string t;
  if (text && *text) {
    const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // The count includes the terminator, so 1 is an empty text and 0 a failed conversion; both
    // leave t empty, which clears the stored text. For "Ready" n is 6, and the resize to strlen
    // brings t back to 5.
    if (n > 1) {
      t.resize(static_cast<size_t>(n));
      WideCharToMultiByte(CP_ACP, 0, text, -1, t.data(), n, nullptr, nullptr);
      t.resize(std::strlen(t.c_str()));
    }
  }
  HRESULT hr = S_OK;
  // A text of 253 bytes passes whole; one of 300 is cut to 253 and reported with a success code,
  // so the control knows it was shortened but does not treat it as failed.
  if (t.size() > kStatusMax) {
    t.resize(kStatusMax);
    hr = kTruncated;
  }
  int length = 0;
  // The stored text has no terminator, so its length must bound the read.
  const uint8_t *old = ext_edit_data(&f->ext, kStatusEdit, &length);
  const std::string before = old ? std::string(reinterpret_cast<const char *>(old), strnlen(reinterpret_cast<const char *>(old),
                                                                                             static_cast<size_t>(length)))
                                 : std::string();
  // An unchanged text skips both the store and the redraw, which keeps controls that repeat their
  // status cheap. The comparison uses the shortened text, and the truncation result is still
  // returned.
  if (before == t) return hr;
  // The text is kept without its terminator: 253 characters fill a record.
  ext_edit_set(&f->ext, kStatusEdit, t.empty() ? nullptr : t.c_str(), static_cast<int>(t.size()));
  scr_record *screen = f->screen;
  // The status line is refreshed at once only if the cursor is on this control's field, compared
  // by base number, on the current screen. Otherwise the text is merely stored.
  if (screen && screen == pi_current_screen() && sm_getcurno() > 0 &&
      sm_base_fldno(sm_getcurno()) == sm_base_fldno(s->element->number)) {
    mline_force_status();
    sm_m_flush();
  }
  return hr;
}

void ole_site_read_colors(ole_site *s) {
  HWND w = s->window;
  HWND parent = w ? GetParent(w) : nullptr;
  if (!parent) return;
  HDC dc = GetDC(w);
  if (!dc) return;
  // The parent answers by setting text and background colours in the DC it is given, so they must
  // be read back before the DC is released. An answer of 0 keeps the colours the site already has.
  if (SendMessageA(parent, WM_CTLCOLORMSGBOX, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(w))) {
    s->fore_color = mw_palette_color(GetTextColor(dc));
    s->back_color = mw_palette_color(GetBkColor(dc));
    // Repaints the container window, background included, with the new colours.
    InvalidateRect(w, nullptr, TRUE);
  }
  ReleaseDC(w, dc);
}

void ole_site_make_font(ole_site *s) {
  if (!s->field || !s->field->record) return;
  HFONT font = static_cast<HFONT>(mw_font_of_object(2, s->field->record));
  LOGFONTA lf{};
  // Leaving here or above keeps the previous ambient font.
  if (!font || !GetObjectA(font, sizeof lf, &lf)) return;
  TEXTMETRICA tm{};
  mw_text_metrics(s->field, font, &tm);
  wchar_t face[LF_FACESIZE] = {};
  MultiByteToWideChar(CP_ACP, 0, lf.lfFaceName, -1, face, LF_FACESIZE);
  FONTDESC d{};
  d.cbSizeofstruct = sizeof d;
  // Points at the local buffer, which must stay in scope until OleCreateFontIndirect has run.
  d.lpstrName = face;
  const int pixels_y = dpi(s->window, LOGPIXELSY);
  // The size is a CURRENCY, points times 10000, so 72 points per inch become the factor 720000.
  // Internal leading is taken off to get the character height. With a height of 16, a leading of 3
  // and 96 dpi, 13 * 720000 / 96 = 97500, which is 9.75 points.
  d.cySize.int64 = static_cast<LONGLONG>(tm.tmHeight - tm.tmInternalLeading) * 720000 / pixels_y;
  d.sWeight = static_cast<SHORT>(lf.lfWeight);
  d.sCharset = lf.lfCharSet;
  d.fItalic = lf.lfItalic != 0;
  d.fUnderline = lf.lfUnderline != 0;
  d.fStrikethrough = lf.lfStrikeOut != 0;
  // The old font is given up before the new one is made. If creation fails the site has no font,
  // and the ambient font is answered as null.
  if (s->font) s->font->Release();
  s->font = nullptr;
  if (FAILED(OleCreateFontIndirect(&d, IID_IFontDisp, reinterpret_cast<void **>(&s->font)))) s->font = nullptr;
  if (s->window) InvalidateRect(s->window, nullptr, TRUE);
}

void ole_site_paint_background(ole_site *s, HDC dc) {
  HWND w = s->window;
  HWND parent = w ? GetParent(w) : nullptr;
  if (!parent || !dc) return;
  // The brush belongs to the parent and is not deleted here; the system colour brush used when
  // none comes back must not be deleted either.
  auto brush = reinterpret_cast<HBRUSH>(SendMessageA(parent, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                                                      reinterpret_cast<LPARAM>(w)));
  RECT r;
  GetClientRect(w, &r);
  FillRect(dc, &r, brush ? brush : GetSysColorBrush(COLOR_WINDOW));
}
