// The ActiveX control container: the "QuorvexActiveX" window, the kind-20
// widget functions, creating and activating the control, focus and the
// subclassed child windows, and the entry of the COM module.
#include "mswin/activex/ax_site.h"

#include <cstring>
#include <new>
#include <string>

#include "display/tab_decks.h"
#include "executive/ctrl_strings.h"
#include "executive/field_props.h"
#include "executive/field_ref.h"
#include "executive/input_loop.h"
#include "executive/key_names.h"
#include "executive/window_select.h"
#include "foundation/memory.h"
#include "mswin/activex/mw_com_services.h"
#include "mswin/clipboard/mw_ole.h"
#include "mswin/images/mw_images.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_globals.h"
#include "mswin/mw_widgets.h"
#include "mswin/widgets/mw_text_widgets.h"
#include "mswin/widgets/mw_tooltips.h"
#include "pi/access/window_stack.h"
#include "pi/pi_field.h"
#include "pi/pi.h"
#include "pi/pi_io.h"
#include "pi/pi_queue.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/objects.h"

namespace {

constexpr char kClass[] = "QuorvexActiveX";
constexpr DWORD kContexts = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;
// HIMETRIC units are hundredths of a millimetre, and an inch is 25.4 mm, so 2540 of them.
// fit_extent and update_rects convert between them and pixels in opposite directions.
constexpr int kHimetricPerInch = 2540;
constexpr int kAnnounceOp = 0x800E;      // sent to the driver entry around creating a control
constexpr int kBorderEdit = 17;          // a widget edit that asks for a border
constexpr int kClsidAttribute = 72;      // the widget's class id text
constexpr uint16_t kTooltipFlag = 0x400; // the widget relays mouse messages to its tooltip
constexpr int kGotoFieldAction = 15;

// Window properties of a subclassed child: its container's field record and
// its own procedure before.
constexpr int kPropField = 0, kPropProc = 1;

// Set only when pi_select_screen succeeded, so code 6 calls sm_wdeselect only when there is a
// selection to undo.
bool g_selected = false;          // code 5 made the widget's screen current
// WM_SETCURSOR comes with nearly every mouse movement; remembering the window keeps the child
// windows from being enumerated again each time.
HWND g_last_focus = nullptr;      // the focus window WM_SETCURSOR saw last
// Set by focus_in, cleared by focus_out and by the site's destructor, so ax_focus_deactivate does
// not reach a site that has been freed.
ax_site *g_focus_site = nullptr;  // the site whose control has the focus

LRESULT CALLBACK ax_wndproc(HWND w, UINT m, WPARAM wp, LPARAM lp);
LRESULT CALLBACK ax_child_wndproc(HWND w, UINT m, WPARAM wp, LPARAM lp);

ax_site *site_of_window(HWND w) { return w ? reinterpret_cast<ax_site *>(GetWindowLongPtrA(w, GWLP_USERDATA)) : nullptr; }

// The extra pointer is taken as a site only for widget kind 20. Null comes back for a missing
// record, another kind, or a record whose site was already detached by ax_widget_release.
ax_site *site_of_rec(mw_field_rec *f) {
  return f && f->record && f->record->widget_kind == 20 ? static_cast<ax_site *>(f->extra) : nullptr;
}

scr_record *screen_of(ax_site *s) { return s && s->widget ? s->widget->screen : nullptr; }

// A site lives in memory of the engine's allocator, so that the field
// window's clean-up can free it when creation fails before it is used.
ax_site *site_new(mw_field_binding *b) {
  void *p = sm_fmalloc(sizeof(ax_site));
  return p ? new (p) ax_site(b) : nullptr;
}
void site_delete(ax_site *s) {
  if (!s) return;
  // The memory came from sm_fmalloc and the object from placement new, so the destructor is run by
  // hand and the block goes back through sm_ffree; a plain delete would hand it to the wrong
  // allocator.
  s->~ax_site();
  sm_ffree(s);
}

int driver_call(int op, int arg, void *data) {
  pi_driver_entry entry = pi_get_driver_entry();
  return entry ? entry(op, arg, data) : 0;
}

// ---- subclassed child windows ----

BOOL CALLBACK subclass_child(HWND w, LPARAM container_field) {
  // The saved procedure doubles as the mark of a subclassed window. Without this test a second
  // pass would save ax_child_wndproc as its own predecessor, and each message would then call
  // itself without end. TRUE keeps the enumeration going.
  if (mw_get_window_prop(w, kPropProc)) return TRUE;
  mw_set_window_prop(w, kPropField, reinterpret_cast<void *>(container_field));
  mw_set_window_prop(w, kPropProc, reinterpret_cast<void *>(GetWindowLongPtrA(w, GWLP_WNDPROC)));
  // Swapped last: ax_child_wndproc finds the previous procedure through the property, and without
  // it would send messages to DefWindowProcA instead of the control.
  SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ax_child_wndproc));
  return TRUE;
}

void ax_unsubclass_child(HWND w, bool force) {
  void *proc = mw_get_window_prop(w, kPropProc);
  if (!proc) return;
  // The old procedure is put back only while ours is the outermost. If someone subclassed the
  // window after us, restoring would cut their procedure out, so without force everything stays
  // and messages still pass through ours to the control. With force only the properties go, which
  // suits a window that is at its very end.
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(w, GWLP_WNDPROC)) == ax_child_wndproc) {
    mw_remove_window_prop(w, kPropField);
    mw_remove_window_prop(w, kPropProc);
    SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
  } else if (force) {
    mw_remove_window_prop(w, kPropField);
    mw_remove_window_prop(w, kPropProc);
  }
}

BOOL CALLBACK unsubclass_enum(HWND w, LPARAM) {
  ax_unsubclass_child(w, false);
  return TRUE;
}

void subclass_children(ax_site *s) {
  if (s && s->window && s->field) EnumChildWindows(s->window, subclass_child, reinterpret_cast<LPARAM>(s->field));
}

// The Windows field record of the kind-20 container that holds a window.
mw_field_rec *container_of_window(HWND w) {
  // Goes up from the window itself to the nearest one with a field property. Only subclassed
  // children carry it, not the container, so a window the control made later is recognised as soon
  // as one of its ancestors is subclassed.
  for (; w; w = GetParent(w)) {
    auto *f = static_cast<mw_field_rec *>(mw_get_window_prop(w, kPropField));
    if (!f) continue;
    return f->record && f->record->widget_kind == 20 ? f : nullptr;
  }
  return nullptr;
}

// ---- focus ----

void focus_in(ax_site *s, bool set_focus) {
  mw_set_dialog_msg_callback(mw_activex_key_filter, nullptr);
  g_focus_site = s;
  // The focus goes on to the control's own window, not back to the
  // container: keys typed into the container would never reach the
  // control (the key filter dispatches them to the container, which drops
  // them), so a control reached by Tab or by the engine's caret could not
  // be typed into.
  if (set_focus && s->control_window && GetFocus() != s->control_window) SetFocus(s->control_window);
  if (IOleInPlaceActiveObject *a = s->active_object) a->OnFrameWindowActivate(TRUE);
}

void focus_out(ax_site *s, HWND gaining) {
  // Undoes focus_in: the key filter is taken out, the site forgotten if it is still the remembered
  // one, and the control told that its frame is no longer active.
  mw_set_dialog_msg_callback(nullptr, nullptr);
  if (g_focus_site == s) g_focus_site = nullptr;
  if (IOleInPlaceActiveObject *a = s->active_object) a->OnFrameWindowActivate(FALSE);
  if (GetCapture()) {
    HINSTANCE mine = static_cast<HINSTANCE>(mw_globals_get()->instance);
    HINSTANCE theirs = gaining ? reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(gaining, GWLP_HINSTANCE)) : nullptr;
    // The mouse capture is dropped when no window gains the focus, when its module is unknown, or
    // when it belongs to this program's module. A gaining window of another module leaves the
    // capture as it is.
    if (!gaining || !theirs || theirs == mine) ReleaseCapture();
  }
}

// True for the container itself and for descendants at any depth; false when either handle is
// null, so focus going to no window counts as leaving.
bool inside(HWND container, HWND w) { return w && container && (w == container || IsChild(container, w)); }

// ---- geometry ----

int logpixels(int axis) {
  HDC dc = GetDC(nullptr);
  const int n = dc ? GetDeviceCaps(dc, axis) : 96;
  if (dc) ReleaseDC(nullptr, dc);
  // The result is always positive, with 96 standing in when there is no device context or no
  // usable value, so update_rects can divide by it.
  return n > 0 ? n : 96;
}

// Sizes the container to the control's natural extent, unless the widget has both a stored width
// and a stored height, which then win. An extent of 5080 by 2540 at 96 dots per inch gives 5080 *
// 96 / 2540 = 192 by 96 pixels.
void fit_extent(ax_site *s, const SIZEL &extent) {
  if ((extent.cx == 0 && extent.cy == 0) || !s->window) return;
  pi_field_node *node = s->field && s->field->record ? s->field->record->node : nullptr;
  if (node && node->stored_width > 0 && node->stored_height > 0) return;
  const int cx = static_cast<int>(static_cast<long long>(extent.cx) * logpixels(LOGPIXELSX) / kHimetricPerInch);
  const int cy = static_cast<int>(static_cast<long long>(extent.cy) * logpixels(LOGPIXELSY) / kHimetricPerInch);
  RECT client, outer;
  GetClientRect(s->window, &client);
  if (client.right - client.left == cx && client.bottom - client.top == cy) return;
  GetWindowRect(s->window, &outer);
  // SetWindowPos takes the outer size, while the extent is meant for the client area. With an
  // outer width of 102 and a client width of 100 the border is 2, so a wanted 192 becomes 194.
  const int border_x = (outer.right - outer.left) - (client.right - client.left);
  const int border_y = (outer.bottom - outer.top) - (client.bottom - client.top);
  // A change of size makes Windows send WM_SIZE, whose handler runs update_rects, so the control
  // can already be activated from within this call.
  SetWindowPos(s->window, nullptr, 0, 0, cx + border_x, cy + border_y, SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE);
}

// Passes the container's client rectangle to the control, then activates it in place. Runs after
// creation and on each WM_SIZE; before there is a control or a window it does nothing.
void update_rects(ax_site *s) {
  if (!s || !s->ole_object || !s->window) return;
  RECT r;
  GetClientRect(s->window, &r);
  s->client = r;
  if (s->visible) {
    // Pixels back to HIMETRIC: 192 pixels at 96 dots per inch give 192 * 2540 / 96 = 5080. The
    // product is made in 64 bits and the fraction is cut off.
    SIZEL size{static_cast<LONG>(static_cast<long long>(r.right - r.left) * kHimetricPerInch / logpixels(LOGPIXELSX)),
               static_cast<LONG>(static_cast<long long>(r.bottom - r.top) * kHimetricPerInch / logpixels(LOGPIXELSY))};
    s->ole_object->SetExtent(DVASPECT_CONTENT, &size);
    if (s->inplace_object) s->inplace_object->SetObjectRects(&r, &r);
  }
  IOleClientSite *cs = nullptr;
  s->get_interface(IID_IOleClientSite, reinterpret_cast<void **>(&cs));
  // The activation verb is sent even when the site is not marked visible; only the extent and the
  // object rectangles above depend on that mark.
  s->ole_object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, cs, 0, s->window, &r);
  if (cs) cs->Release();
}

// ---- creating the control ----

template <class T>
void release(T *&p) {
  if (p) p->Release();
  p = nullptr;
}

// Builds the control in fixed steps: object and interfaces, client site, wrapper, stored state,
// event sink, size, activation. An early return leaves the interfaces already obtained in the
// site, and ax_widget_init then runs the destructor, which gives them back.
HRESULT ax_site_create_control(ax_site *s, const CLSID &clsid) {
  if (!mw_com.create_object) return E_NOTIMPL;
  // 1.
  IUnknown *unknown = nullptr;
  HRESULT hr = mw_com.create_object(&clsid, kContexts, reinterpret_cast<void **>(&unknown));
  if (FAILED(hr) || !unknown) return FAILED(hr) ? hr : E_NOINTERFACE;
  hr = unknown->QueryInterface(IID_IOleObject, reinterpret_cast<void **>(&s->ole_object));
  // The first reference is dropped whether or not IOleObject was found; from here the site's
  // ole_object keeps the control alive.
  unknown->Release();
  if (FAILED(hr)) return hr;
  IDispatch *dispatch = nullptr;
  if (FAILED(hr = s->ole_object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void **>(&s->inplace_object))) ||
      FAILED(hr = s->ole_object->QueryInterface(IID_IOleControl, reinterpret_cast<void **>(&s->control))) ||
      FAILED(hr = s->ole_object->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&dispatch))))
    return hr;
  // Asked for only while the site has none, so a pointer it already holds is not overwritten
  // together with its reference. The dispatch pointer is a local the destructor does not know,
  // hence the release by hand on this and the next two failures.
  if (!s->active_object &&
      FAILED(hr = s->ole_object->QueryInterface(IID_IOleInPlaceActiveObject,
                                                reinterpret_cast<void **>(&s->active_object)))) {
    dispatch->Release();
    return hr;
  }
  // 2.
  IOleClientSite *cs = nullptr;
  if (FAILED(hr = s->get_interface(IID_IOleClientSite, reinterpret_cast<void **>(&cs)))) {
    dispatch->Release();
    return hr;
  }
  cs->Release();  // the site keeps its own reference
  // 3.
  s->wrappers = mw_com.wrapper_new ? mw_com.wrapper_new(s->widget, dispatch) : nullptr;
  if (!s->wrappers) {
    dispatch->Release();
    return E_OUTOFMEMORY;
  }
  // 4.
  s->clsid = clsid;
  // State is loaded before the sink is connected and before the activation in step 7, so the
  // control starts with its stored properties, and events it fires while loading do not reach a
  // sink of this site.
  if (FAILED(hr = ax_site_init_persist(s))) return hr;
  // 5.
  if (s->user_mode) {
    // Only a site in user mode gets a sink. Elsewhere it stays null, and ax_site::get_interface
    // then answers from ole_site_get_interface alone.
    s->sink = mw_com.sink_new ? mw_com.sink_new(s->ole_object, s->control, s->widget) : nullptr;
    if (!s->sink) return E_OUTOFMEMORY;
    mw_com.sink_connect(s->sink);
  }
  // 6.
  SIZEL extent{};
  if (SUCCEEDED(s->ole_object->GetExtent(DVASPECT_CONTENT, &extent))) fit_extent(s, extent);
  // 7.
  update_rects(s);
  // A control commonly has a window only once it is active in place, so the question comes after
  // update_rects. While control_window is null, focus_in leaves the focus on the container.
  if (s->inplace_object) s->inplace_object->GetWindow(&s->control_window);
  driver_call(kAnnounceOp, 1, s);
  return S_OK;
}

// ---- the container window ----

LRESULT CALLBACK ax_wndproc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_CREATE) {
    auto *cs = reinterpret_cast<CREATESTRUCTA *>(lp);
    // The create parameter is the address of a cell that holds the site pointer, as
    // ax_widget_style prepares it, hence the extra dereference. Without a cell the window stays
    // without a site and behaves like a plain window.
    ax_site *s = cs && cs->lpCreateParams ? *static_cast<ax_site **>(cs->lpCreateParams) : nullptr;
    if (s) {
      SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(s));
      s->window = w;
    }
    return 0;
  }
  ax_site *s = site_of_window(w);
  // Covers messages that come before WM_CREATE has stored the site, and those after the destructor
  // has cleared it.
  if (!s) return DefWindowProcA(w, m, wp, lp);
  switch (m) {
    case WM_SIZE:
      update_rects(s);
      return 0;
    case WM_SETFOCUS:
      focus_in(s, true);
      return 0;
    case WM_KILLFOCUS:
      // Focus passing to the control's own window stays with the control.
      if (!inside(w, reinterpret_cast<HWND>(wp))) focus_out(s, reinterpret_cast<HWND>(wp));
      return 0;
    case WM_ERASEBKGND:
      // With a control present the default procedure answers. The class has no background brush,
      // so nothing is erased under the control, which paints itself.
      if (s->ole_object) break;
      ole_site_paint_background(s, reinterpret_cast<HDC>(wp));
      return 1;
    case WM_SETCURSOR: {
      // A focus window new inside this container: the control made a window
      // since, whose keys and clicks the engine must see. The focus in
      // another container is that one's to look after.
      HWND focus = GetFocus();
      // The container itself is left out because only its descendants are subclassed. g_last_focus
      // changes only for a window that belongs to this container.
      if (focus && focus != g_last_focus && focus != w && container_of_window(focus) == s->field) {
        g_last_focus = focus;
        if (s->user_mode) subclass_children(s);
      }
      break;
    }
    default: break;
  }
  return DefWindowProcA(w, m, wp, lp);
}

// Whether the widget's screen takes input now: the current one, or one
// reached from it going down through screens with the sibling flag.
bool screen_live(scr_record *screen) {
  scr_record *current = pi_current_screen();
  return screen && (screen == current || pi_window_is_below(screen, current));
}

LRESULT CALLBACK ax_child_wndproc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // Read before the switch, because the two destroy cases remove the property and still have to
  // pass the message on.
  auto previous = reinterpret_cast<WNDPROC>(mw_get_window_prop(w, kPropProc));
  if (!previous) return DefWindowProcA(w, m, wp, lp);
  mw_field_rec *f = container_of_window(w);
  ax_site *s = site_of_rec(f);
  // 1.
  switch (m) {
    // The normal end of the subclassing. If another procedure lies over ours this changes nothing,
    // and WM_NCDESTROY, the last message a window gets, removes the properties by force.
    case WM_DESTROY: ax_unsubclass_child(w, false); return CallWindowProcA(previous, w, m, wp, lp);
    case WM_NCDESTROY: ax_unsubclass_child(w, true); return CallWindowProcA(previous, w, m, wp, lp);
    case WM_SETFOCUS:
      if (s) focus_in(s, false);
      break;
    case WM_KILLFOCUS: {
      HWND gaining = reinterpret_cast<HWND>(wp);
      if (s && !inside(s->window, gaining)) focus_out(s, gaining);
      else if (s && gaining && !mw_get_window_prop(gaining, kPropProc)) subclass_children(s);
      break;
    }
    case WM_PARENTNOTIFY:
      // The low word of wParam names the child's event and lParam is its handle. New grandchildren
      // are subclassed at once, without waiting for a focus change.
      if (LOWORD(wp) == WM_CREATE && f) subclass_child(reinterpret_cast<HWND>(lp), reinterpret_cast<LPARAM>(f));
      else if (LOWORD(wp) == WM_DESTROY) ax_unsubclass_child(reinterpret_cast<HWND>(lp), false);
      break;
    default: break;
  }
  if (!s || !s->widget) return CallWindowProcA(previous, w, m, wp, lp);
  // 2.
  const bool hidden = tab_widget_hidden(s->widget) != 0;
  if (s->widget->state_flags & kTooltipFlag) wc_tooltip_relay_mouse(w, m, wp, lp);
  // A widget on a hidden tab lets the mouse through: HTTRANSPARENT makes Windows offer the point
  // to the windows below it in the same thread.
  if (hidden && m == WM_NCHITTEST) return HTTRANSPARENT;
  if (hidden && m == WM_MOUSEMOVE) return 0;
  // 3.
  const bool keys = m == WM_KEYDOWN || m == WM_KEYUP || m == WM_CHAR;
  // The range runs over the down, up and double-click messages of the left and right buttons. The
  // middle button lies above it and goes straight to the control.
  const bool buttons = m >= WM_LBUTTONDOWN && m <= WM_RBUTTONDBLCLK;
  if (keys || buttons) {
    scr_record *screen = screen_of(s);
    // Input for a screen that is not live, or for a hidden widget, is swallowed here and does not
    // reach the control.
    if (!screen_live(screen) || hidden) return 0;
    const bool current_screen = screen == pi_current_screen();
    const int current = current_screen ? sm_getcurno() : 0;
    // Base field numbers are compared. On a screen that is not the current one the number stays 0,
    // so this is false.
    const bool current_field = current > 0 && s->element && sm_base_fldno(current) == sm_base_fldno(s->element->number);
    // A key or click outside the current field asks the engine to move there. The release of the
    // left button is left out, so one click does not queue the move twice.
    if ((!current_screen || !current_field) && m != WM_LBUTTONUP) {
      const bool tab_protected = s->element && edit_elem_protection(s->element, PROT_TAB);
      // The screen change is queued ahead of the field change, because the field lies on that
      // screen. A field protected from tabbing still brings its screen forward, but the message
      // ends here.
      if (!current_screen) pi_queue_goto_form(screen);
      if (tab_protected) return 0;
      pi_queue_goto_field(kGotoFieldAction, 2, s->field->record);
    }
  }
  // 4.
  return CallWindowProcA(previous, w, m, wp, lp);
}

// The site of a widget from its object id: its presentation record, then its
// driver record, each asked again once after the pending work is flushed.
ax_site *site_of_widget(fld_record *widget) {
  if (!widget || !widget->elems) return nullptr;
  void *r = pi_field_record(&widget->elems[0]);
  if (!r) {
    pi_pump_events();
    r = pi_field_record(&widget->elems[0]);
  }
  if (!r) return nullptr;
  pi_driver_data_request q{2, r, 0};
  auto *f = static_cast<mw_field_rec *>(pi_field_driver_data(&q));
  if (!f) {
    pi_pump_events();
    f = static_cast<mw_field_rec *>(pi_field_driver_data(&q));
  }
  return site_of_rec(f);
}

}  // namespace

// ---- the site ----

ax_site::ax_site(mw_field_binding *b) : ole_site(b) {
  pi_field_rec *r = b ? b->record : nullptr;
  widget = r && r->element ? r->element->field : nullptr;
}

HRESULT ax_site::get_interface(REFIID iid, void **out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The sink is asked first, and both its S_OK and its E_NOINTERFACE are final. Any other result
  // falls through to the site's own interfaces.
  if (sink && mw_com.sink_query) {
    const long hr = mw_com.sink_query(sink, &iid, out);
    if (hr == S_OK || hr == E_NOINTERFACE) return hr;
  }
  return ole_site_get_interface(this, iid, out);
}

ax_site::~ax_site() {
  // Forgotten first, as deactivating the control below can move the focus while the object is half
  // gone.
  if (g_focus_site == this) g_focus_site = nullptr;
  if (sink && mw_com.sink_free) mw_com.sink_free(sink);
  sink = nullptr;
  if (inplace_object) {
    inplace_object->UIDeactivate();
    inplace_object->InPlaceDeactivate();
  }
  // The children get their own procedures back while the control still exists, before the last
  // references are given up and its windows may go.
  if (window) EnumChildWindows(window, unsubclass_enum, 0);
  release(inplace_object);
  control_window = nullptr;
  if (ole_object) {
    ole_object->SetClientSite(nullptr);
    release(ole_object);
  }
  release(control);
  while (wrappers) {
    void *head = wrappers;
    // The successor is read before the wrapper is destroyed. Destroying may itself move the list
    // on, through code 3 of ax_callback; wrappers then no longer equals the old head, and the
    // newer value is kept.
    void *next = mw_com.wrapper_next ? mw_com.wrapper_next(head) : nullptr;
    ax_com_object_delete(head, 1);
    if (wrappers == head) wrappers = next;
  }
  if (window) SetWindowLongPtrA(window, GWLP_USERDATA, 0);
}

void ax_focus_deactivate(void) {
  ax_site *s = g_focus_site;
  if (!s) return;
  if (s->window) EnumChildWindows(s->window, unsubclass_enum, 0);
  // No gaining window is named, so a mouse capture still held by this thread is released as well.
  focus_out(s, nullptr);
}

extern "C" {

int ax_register_class(void *instance) {
  WNDCLASSA wc{};
  wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = ax_wndproc;
  wc.cbWndExtra = 4;
  wc.hInstance = static_cast<HINSTANCE>(instance);
  wc.lpszClassName = kClass;
  // Windows refuses a class name already registered for the same module, so a second call gives 0.
  return RegisterClassA(&wc) ? 1 : 0;
}

int ax_widget_style(mw_field_binding *b, void **param, uint32_t *style, int *) {
  if (!b || !b->field) return 0;
  ax_site *s = site_new(b);
  if (!s) return 0;
  b->field->extra = s;
  auto **cell = static_cast<ax_site **>(sm_fmalloc(sizeof(ax_site *)));
  if (cell) *cell = s;
  *param = cell;
  if (s->widget && ext_edit_find(&s->widget->ext, kBorderEdit)) *style |= WS_BORDER;
  return 0;
}

int ax_widget_init(mw_field_rec *f, int creating) {
  ax_site *s = site_of_rec(f);
  // The control is made only when creating is 1; other calls leave the site untouched.
  if (!s || creating != 1) return 0;
  ole_site_read_colors(s);
  ole_site_make_font(s);
  // Announced with 0 and the widget before the attempt; the matching 1, with the site, is sent by
  // ax_site_create_control once the control is complete.
  driver_call(kAnnounceOp, 0, s->widget);
  int length = 0;
  const uint8_t *text = s->widget ? ext_edit_data_keyed(&s->widget->ext, ED_PI, kClsidAttribute, &length) : nullptr;
  // The stored text need not end in a zero byte, so it is cut at the first one or at its stored
  // length.
  std::string clsid_text = text ? std::string(reinterpret_cast<const char *>(text),
                                              strnlen(reinterpret_cast<const char *>(text), static_cast<size_t>(length)))
                                : std::string();
  CLSID clsid;
  // A missing or unreadable class id is no error: the container stays empty and 0 is returned,
  // while a control that cannot be created gives -2.
  if (clsid_text.empty() || !mw_com.clsid_from_text || !mw_com.clsid_from_text(clsid_text.c_str(), &clsid)) return 0;
  if (FAILED(ax_site_create_control(s, clsid))) {
    // What was made goes; the empty container paints the edit background.
    fld_record *widget = s->widget;
    fld_element *element = s->element;
    HWND window = s->window;
    s->~ax_site();
    // The site is built anew in the same memory, so the pointer in the field record stays valid.
    // The destructor cleared the window's link to it, which is why that is set again below.
    new (s) ax_site(nullptr);
    s->field = f;
    s->widget = widget;
    s->element = element;
    s->window = window;
    if (window) SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(s));
    return -2;
  }
  if (s->user_mode) subclass_children(s);
  return 0;
}

void ax_widget_release(mw_field_rec *f) {
  ax_site *s = site_of_rec(f);
  if (!s) return;
  // Detached before the site is destroyed, so that calls arriving while the control shuts down
  // find no site through the record.
  f->extra = nullptr;
  site_delete(s);
}

void ax_widget_colors_changed(mw_field_rec *f) {
  ax_site *s = site_of_rec(f);
  if (!s) return;
  ole_site_read_colors(s);
  if (s->control) {
    s->control->OnAmbientPropertyChange(DISPID_AMBIENT_BACKCOLOR);
    s->control->OnAmbientPropertyChange(DISPID_AMBIENT_FORECOLOR);
  }
}

int ax_translate_accel(void *message) {
  auto *msg = static_cast<MSG *>(message);
  mw_field_rec *f = msg ? container_of_window(msg->hwnd) : nullptr;
  ax_site *s = site_of_rec(f);
  // A message for the container itself usually ends here, since container_of_window looks for
  // subclassed windows.
  if (!s || !s->active_object) return S_FALSE;
  return s->active_object->TranslateAccelerator(msg);
}

long sm_ax_QueryInterface(int id, const void *iid, void **out) {
  if (!out || !iid) return E_POINTER;
  *out = nullptr;
  obj_id_record *r = obj_id_lookup(PROP_SPACE_API, id);
  if (!r) return E_NOINTERFACE;
  // Ids that do not name a field belong to the COM module, which answers alone; set_result below
  // is reached only for widgets.
  if (r->kind != OBJ_FIELD)
    return mw_com.query_interface ? mw_com.query_interface(id, iid, out) : E_NOINTERFACE;
  ax_site *s = site_of_widget(static_cast<fld_record *>(r->object));
  HRESULT hr = E_NOINTERFACE;
  // On success the caller owns the reference that QueryInterface added.
  if (s && s->ole_object) hr = s->ole_object->QueryInterface(*static_cast<const IID *>(iid), out);
  if (mw_com.set_result) mw_com.set_result(hr);
  return hr;
}

int sm_com_load_picture(const char *file, int width, int height) {
  auto bitmap = static_cast<HBITMAP>(file && *file ? img_to_bitmap(width, height, file) : nullptr);
  if (!bitmap) {
    if (mw_com.set_result) mw_com.set_result(DISP_E_PARAMNOTFOUND);
    return -4;
  }
  PICTDESC d{};
  d.cbSizeofstruct = sizeof d;
  d.picType = PICTYPE_BITMAP;
  d.bmp.hbitmap = bitmap;
  d.bmp.hpal = nullptr;
  IDispatch *picture = nullptr;
  // TRUE hands the bitmap to the picture on success.
  HRESULT hr = OleCreatePictureIndirect(&d, IID_IDispatch, TRUE, reinterpret_cast<void **>(&picture));
  if (FAILED(hr) || !picture) {
    // No picture took the bitmap over.
    DeleteObject(bitmap);
    if (mw_com.set_result) mw_com.set_result(FAILED(hr) ? hr : E_POINTER);
    return -2;
  }
  // From here the picture owns the bitmap: releasing it deletes the bitmap.
  int id = -1;
  if (mw_com.register_dispatch) {
    id = mw_com.register_dispatch(picture, bitmap);  // takes the reference, also on failure
    // Ids are positive, so 0 or less counts as failure and the caller gets -2; -4 is kept for a
    // file that gave no bitmap.
    if (id <= 0) hr = E_FAIL;
  } else {
    picture->Release();
    hr = E_NOTIMPL;
  }
  if (FAILED(hr)) {
    if (mw_com.set_result) mw_com.set_result(hr);
    return -2;
  }
  if (mw_com.set_result) mw_com.set_result(S_OK);
  return id;
}

void *ax_com_object_delete(void *wrapper, int flags) {
  if (wrapper && mw_com.wrapper_destroy) mw_com.wrapper_destroy(wrapper, flags);
  return wrapper;
}

int ax_guid_equal(const void *a, const void *b) {
  return a && b && std::memcmp(a, b, sizeof(GUID)) == 0 ? 1 : 0;
}

int ax_callback(int code, ax_request *q) {
  // Handled before the test for a request, because shutting down needs none.
  if (code == AX_CB_SHUTDOWN) {
    mw_ole_flush_clipboard();
    ole_revoke_drop_target();
    return 0;
  }
  if (!q) return code == AX_CB_QUERY_INTERFACE || code == AX_CB_SITE_INTERFACE ? E_NOINTERFACE : 0;
  fld_record *target = static_cast<fld_record *>(q->target);
  switch (code) {
    case AX_CB_QUERY_INTERFACE:
      return static_cast<int>(sm_ax_QueryInterface(q->id, q->iid, q->out));
    case AX_CB_GET_WRAPPERS:
    case AX_CB_SET_WRAPPERS:
    case AX_CB_WRAPPER_ID: {
      ax_site *s = site_of_widget(target);
      if (!s) return -4;
      if (code == AX_CB_GET_WRAPPERS) q->out_wrapper = s->wrappers;
      // Only the head pointer is exchanged here; the wrappers that were in the list before are not
      // destroyed.
      if (code == AX_CB_SET_WRAPPERS) s->wrappers = q->in_wrapper;
      if (code == AX_CB_WRAPPER_ID)
        return mw_com.wrapper_id_for ? mw_com.wrapper_id_for(s->widget, q->variant, s->wrappers) : -1;
      return 0;
    }
    case AX_CB_CALL_BEGIN: {
      scr_record *screen = target ? target->screen : nullptr;
      // The screen already on top needs no selecting, and then code 6 has nothing to undo.
      if (screen && screen != pi_window_stack_top() && pi_select_screen(screen) >= 0) g_selected = true;
      return 0;
    }
    case AX_CB_CALL_END:
      if (g_selected) {
        g_selected = false;
        sm_wdeselect();
      }
      // Queued after each call, whether or not a screen had been selected.
      pi_queue_push_key(PI_KEY_NULL);
      return 0;
    case AX_CB_EVENT_SINK: {
      fld_record *widget = q->object && q->object->kind == OBJ_FIELD ? static_cast<fld_record *>(q->object->object)
                                                                      : target;
      // Without a site the request is left as it came; a site outside user mode gives a null sink.
      if (ax_site *s = site_of_widget(widget)) q->variant = s->sink;
      return 0;
    }
    default: {  // 1 and any code above 8: the site's interface lookup
      ax_site *s = site_of_widget(target);
      if (!s) return -4;
      if (!q->out || !q->iid) return E_POINTER;
      return static_cast<int>(s->get_interface(*static_cast<const IID *>(q->iid), q->out));
    }
  }
}

void ax_container_install(int on) {
  if (mw_com.install_container) mw_com.install_container(on ? ax_callback : nullptr);
}

ax_site *ax_site_of_field(fld_record *widget) { return site_of_widget(widget); }
void *ax_site_control_window(ax_site *s) { return s ? s->control_window : nullptr; }
void *ax_site_ole_object(ax_site *s) { return s ? s->ole_object : nullptr; }

}  // extern "C"
