// The message dialog: op 0x0A00 shows the engine's message record as the
// system message box or, with buttons of its own, as a dialog built from an
// in-memory template in the message font; the answer is queued as a key.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/inquire.h"
#include "foundation/runtime_options.h"
#include "mswin/dialogs/mw_dialogs.h"
#include "mswin/graphics/mw_graphics.h"
#include "mswin/mw_cursors.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_globals.h"
#include "pi/access/window_stack.h"
#include "pi/pi_form.h"
#include "pi/pi_queue.h"
#include "pi/pi_status.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/props_app.h"
#include "screen/properties/props_pi.h"

namespace {

namespace fm = fw::mswin;

constexpr int kStyleSystemModal = 0x1000;  // MB_SYSTEMMODAL
constexpr int kStyleIconBits = 0x70;
constexpr int kNcmSize = 340;  // NONCLIENTMETRICSA as the message font is read
// Bits of the behaviour word behind msgbox_center_frame and msgbox_center_form.
constexpr uint32_t kCentreOnFrame = 0x20000, kCentreOnForm = 0x40000;

// What the dialog procedure needs while the one message dialog runs.
struct DialogRun {
  HFONT font = nullptr;
  HICON icon = nullptr;
};
// Set by mw_msgbox_dialog before the dialog runs and reset afterwards. It is a single shared
// record, so only one such dialog can be up at a time.
DialogRun g_run;

HWND frame() { return static_cast<HWND>(mw_globals_get()->frame); }

// Gives null for a missing record, a record without a form, and a form whose window is not there
// or already destroyed, so callers need only one test.
HWND form_window(scr_record *s) {
  pi_form_rec *f = s ? pi_form_of(s) : nullptr;
  HWND w = f ? static_cast<HWND>(mw_form_hwnd(f)) : nullptr;
  return w && IsWindow(w) ? w : nullptr;
}

// ---- the template ----

std::wstring wide(const char *text) {
  if (!text || !*text) return std::wstring();
  // With length -1 the count includes the terminator, which is dropped again at the end: "OK"
  // gives 3, and a string of 2 characters. A failed conversion gives an empty string.
  const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), n);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

// Writes a dialog template: the header, then items, each on a 4-byte boundary.
class TemplateWriter {
 public:
  // The buffer has a fixed size, computed by the caller, and starts zeroed, so the gaps left by
  // alignment read as zero.
  explicit TemplateWriter(size_t size) : bytes_(size, 0) {}
  void header(DWORD style, int count, const fm::Box &units, const std::wstring &title) {
    dword(style);
    dword(0);
    word(static_cast<WORD>(count));
    box(units);
    word(0);  // no menu
    word(0);  // the standard dialog class
    text(title);
  }
  // The fields follow the order the system reads them in, and alignment has to come first, because
  // each item must begin on a 4-byte boundary.
  void item(DWORD style, WORD atom, int id, const fm::Box &units, const std::wstring &caption) {
    align();
    dword(style | WS_CHILD | WS_VISIBLE);
    dword(0);
    box(units);
    word(static_cast<WORD>(id));
    word(0xFFFF);
    word(atom);
    text(caption);
    word(0);  // no creation data
  }
  bool fits() const { return at_ <= bytes_.size(); }
  void *data() { return bytes_.data(); }

 private:
  // Data that would run past the end is not copied, but the position still advances. An estimate
  // that was too small therefore shows up in fits() and not as a write outside the buffer.
  void put(const void *p, size_t n) {
    if (at_ + n <= bytes_.size()) std::memcpy(bytes_.data() + at_, p, n);
    at_ += n;
  }
  void word(WORD w) { put(&w, sizeof w); }
  void dword(DWORD d) { put(&d, sizeof d); }
  void box(const fm::Box &b) {
    for (int v : {b.x, b.y, b.cx, b.cy}) word(static_cast<WORD>(static_cast<short>(v)));
  }
  void text(const std::wstring &t) {
    // The terminator is written as well; an empty text is a single zero word, which the template
    // format needs in that place.
    put(t.c_str(), (t.size() + 1) * sizeof(wchar_t));
  }
  void align() { at_ = (at_ + 3) & ~size_t{3}; }
  std::vector<uint8_t> bytes_;
  size_t at_ = 0;
};

size_t round4(size_t n) { return (n + 3) & ~size_t{3}; }

// ---- the dialog font ----

HFONT dialog_font(bool *created) {
  *created = false;
  // The created flag tells the caller whether the font is its own to delete. It stays false for
  // stock fonts, which are shared.
  const DWORD version = GetVersion();
  if ((version & 0xFF) == 3) return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = kNcmSize;
  // The size in the structure and the size in the call have to agree, which is why both use the
  // same constant.
  if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, kNcmSize, &metrics, 0)) {
    if (HFONT f = CreateFontIndirectA(&metrics.lfMessageFont)) {
      *created = true;
      return f;
    }
  }
  return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// ---- the dialog procedure ----

// The rectangle the dialog centres on: the top form's window (option
// msgbox_center_form), the frame (msgbox_center_frame), else the screen.
RECT reference_rect(HWND dialog, const RECT &screen) {
  HWND ref = nullptr;
  const uint32_t behaviour = prop_behaviour_flags();
  if (behaviour & kCentreOnForm) {
    // Goes down the window stack until a record with a live window turns up; records without one
    // are skipped. If none is found, the frame stands in.
    for (scr_record *s = pi_window_stack_top(); s && !ref; s = pi_window_below(s)) ref = form_window(s);
    if (!ref) ref = frame();
  } else if (behaviour & kCentreOnFrame) {
    ref = frame();
  }
  RECT r = screen;
  // Without a usable reference window the screen rectangle stays in place as the result.
  if (ref && ref != dialog) GetWindowRect(ref, &r);
  return r;
}

void centre(HWND dialog) {
  RECT screen{}, ref{}, me{};
  mw_display_area(dialog, &screen);
  ref = reference_rect(dialog, screen);
  GetWindowRect(dialog, &me);
  const int w = me.right - me.left, h = me.bottom - me.top;
  int x = (ref.left + ref.right - w) / 2, y = (ref.top + ref.bottom - h) / 2;
  // The right and bottom limits come first and the left and top ones last, so a dialog larger than
  // the screen still shows its top left corner. On a screen 1024 wide, a dialog 300 wide centred
  // at x 850 is moved to 724.
  if (x > screen.right - w) x = screen.right - w;
  if (x < screen.left) x = screen.left;
  if (y > screen.bottom - h) y = screen.bottom - h;
  if (y < screen.top) y = screen.top;
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CALLBACK set_font(HWND child, LPARAM font) {
  SendMessageA(child, WM_SETFONT, static_cast<WPARAM>(font), 0);
  // TRUE keeps the enumeration going; FALSE would stop it after the first control.
  return TRUE;
}

void draw_icon(HDC dc, const RECT *, void *icon) { DrawIcon(dc, 0, 0, static_cast<HICON>(icon)); }

// Result and icon take opposite ways through here: the icon comes in as the creation parameter,
// while the number of the pressed button leaves through EndDialog and becomes the return value of
// the dialog call.
INT_PTR CALLBACK msgbox_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_INITDIALOG:
      if (lp) SendDlgItemMessageA(w, fm::kMsgIconId, STM_SETICON, static_cast<WPARAM>(lp), 0);
      centre(w);
      EnumChildWindows(w, set_font, reinterpret_cast<LPARAM>(g_run.font));
      // FALSE tells the dialog manager not to set the focus itself; WM_ACTIVATE puts it on the
      // default button.
      return FALSE;
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE) {
        // The answer holds the default button's id in the low word and DC_HASDEFID in the high
        // word when there is one.
        const LRESULT def = SendMessageA(w, DM_GETDEFID, 0, 0);
        // Handled: the dialog manager would put the focus back elsewhere.
        if (HIWORD(def) == DC_HASDEFID)
          if (HWND b = GetDlgItem(w, LOWORD(def))) {
            SetFocus(b);
            return TRUE;
          }
      }
      return FALSE;
    case WM_PAINT:
      if (HWND icon = GetDlgItem(w, fm::kMsgIconId); icon && g_run.icon) {
        // The paint structure is filled by hand for the icon control's own device context.
        // BeginPaint is not called for the dialog, so its update region remains and FALSE leaves
        // the normal painting to the system.
        PAINTSTRUCT ps{};
        ps.hdc = GetDC(icon);
        GetClientRect(icon, &ps.rcPaint);
        mw_paint_per_monitor(ps.hdc, &ps, draw_icon, g_run.icon);
        ReleaseDC(icon, ps.hdc);
      }
      return FALSE;
    case WM_COMMAND:
      // The first command closes the dialog, with the control's id as result. Esc arrives the same
      // way, as IDCANCEL, which is 2.
      EndDialog(w, LOWORD(wp));
      return TRUE;
    case WM_ENTERMENULOOP:
      // Ends the menu loop as soon as it begins, so the system menu does not stay open over the
      // message.
      SendMessageA(w, WM_CANCELMODE, 0, 0);
      return TRUE;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      if (m == WM_CTLCOLORBTN && g_run.font) SelectObject(reinterpret_cast<HDC>(wp), g_run.font);
      // A dialog answers the colour messages with the brush itself.
      if (mw_globals_get()->flags & MW_F_3D_CONTROLS)
        return reinterpret_cast<INT_PTR>(mw_3d_face_color(reinterpret_cast<HDC>(wp)));
      return FALSE;
    default:
      return FALSE;
  }
}

// ---- showing ----

int box_style(int kind) {
  switch (kind) {
    case PI_MSG_ERROR: return MB_ICONERROR;
    case PI_MSG_INFO: return MB_ICONINFORMATION;
    case PI_MSG_WARNING: return MB_ICONWARNING;
    // The only kind with two buttons, and so the source of the IDYES and IDNO that answer_key
    // looks for.
    case PI_MSG_QUESTION: return MB_ICONQUESTION | MB_YESNO;
    default: return MB_OK;
  }
}

// Every shown form window with a driver record, from the current screen down.
void disable_forms() {
  for (scr_record *s = pi_current_screen(); s; s = pi_window_below(s)) {
    HWND w = form_window(s);
    if (w && IsWindowVisible(w)) EnableWindow(w, FALSE);
  }
}

// A dialog of its own answers with '0' plus the button number: button 3 queues '3', and a result
// of 0, as after a failure, queues '0'. The system box answers with the first character of the yes
// or no text; any other result takes the value of option 14.
int answer_key(bool own, int result) {
  if (own) return '0' + result;
  const char *text = nullptr;
  if (result == IDYES) text = sm_pinquire(P_YES);
  else if (result == IDNO) text = sm_pinquire(P_NO);
  else return sm_option(14, RT_OPTION_QUERY);
  // The cast keeps a character above 0x7F from becoming a negative key.
  return text && *text ? static_cast<unsigned char>(*text) : 0;
}

}  // namespace

extern "C" {

// A name that cannot be loaded is not an error: the icon bits of the style then choose a system
// icon, or none.
void *mw_msgbox_icon(const char *name, int style) {
  if (name && *name)
    if (void *icon = mw_load_icon(name)) return icon;
  switch (style & kStyleIconBits) {
    case 0x10: return LoadIconA(nullptr, IDI_HAND);
    case 0x20: return LoadIconA(nullptr, IDI_QUESTION);
    case 0x30: return LoadIconA(nullptr, IDI_EXCLAMATION);
    case 0x40: return LoadIconA(nullptr, IDI_ASTERISK);
    default: return nullptr;
  }
}

// Works in pixels first and in dialog units last: the texts are measured in the dialog font,
// msgbox_layout places them, and the converted boxes go into the template. Returns the id of the
// pressed button, or 0 when the dialog could not be shown.
int mw_msgbox_dialog(void *owner, const pi_msgbox_rec *record, const char *title, int style) {
  const char *text = record && record->text ? record->text : "Error";
  if (!title) title = "Error";
  // A named icon is ours to destroy; the system's are shared.
  struct NamedIcon {
    HICON icon;
    // Runs on each way out, also when an allocation throws, and only after the dialog that shows
    // the icon has closed.
    ~NamedIcon() {
      if (icon) DestroyIcon(icon);
    }
  } named{record && record->icon && *record->icon ? static_cast<HICON>(mw_load_icon(record->icon)) : nullptr};
  HICON icon = named.icon ? named.icon : static_cast<HICON>(mw_msgbox_icon(nullptr, style));
  std::vector<const pi_msgbox_button *> buttons;
  // The list ends at the first slot not marked present, so a button behind a gap is not shown.
  // Without a record there are no buttons at all.
  for (int i = 0; record && i < 5 && record->buttons[i].present; ++i) buttons.push_back(&record->buttons[i]);

  try {
    const std::wstring wtitle = wide(title), wtext = wide(text);
    std::vector<std::wstring> labels;
    for (const pi_msgbox_button *b : buttons) labels.push_back(wide(b->label));
    // The size: header and title, then each item's fixed part and text.
    size_t size = round4(24 + wtitle.size() * 2);
    // An item takes 26 bytes besides its characters, terminator included, so 29 leaves room to
    // spare. "OK" is reckoned as 29 + 4 = 33, rounded up to 36, where 30 are written.
    size += round4(29 + wtext.size() * 2);
    if (icon) size += round4(29);
    for (const std::wstring &l : labels) size += round4(29 + l.size() * 2);
    TemplateWriter t(size);

    HDC dc = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
    bool created = false;
    g_run.font = dialog_font(&created);
    // The previous font is kept because it must be selected back before the context is deleted; a
    // font still selected cannot be deleted properly.
    HGDIOBJ old = dc ? SelectObject(dc, g_run.font) : nullptr;
    std::vector<int> widths;
    for (const pi_msgbox_button *b : buttons) {
      SIZE s{};
      const char *label = b->label ? b->label : "";
      if (dc) GetTextExtentPoint32A(dc, label, static_cast<int>(std::strlen(label)), &s);
      widths.push_back(s.cx);
    }
    int wrap = sm_prop_get_int(PR_APPLICATION, PR_PI_MESSAGE_BOX_WIDTH);
    if (wrap <= 10) wrap = 240;
    // The wrapping width is 10 less than the setting, so the fallback of 240 breaks lines at 230
    // pixels. DT_CALCRECT draws nothing and only adjusts the rectangle to the wrapped text.
    RECT tr{0, 0, wrap - 10, 0};
    if (dc) DrawTextA(dc, text, -1, &tr, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    if (dc) {
      SelectObject(dc, old);
      DeleteDC(dc);
    }
    const int icx = icon ? GetSystemMetrics(SM_CXICON) : 0, icy = icon ? GetSystemMetrics(SM_CYICON) : 0;
    const fm::MsgboxLayout l = fm::msgbox_layout(tr.right - tr.left, tr.bottom - tr.top, widths, icx, icy);

    const LONG base = GetDialogBaseUnits();
    // The base units are the pixels that make up 4 horizontal and 8 vertical dialog units.
    const int bx = LOWORD(base), by = HIWORD(base);
    DWORD dstyle = WS_POPUP | WS_SYSMENU | DS_MODALFRAME | WS_CAPTION;
    if (style & kStyleSystemModal) dstyle |= DS_SYSMODAL;
    const fm::Box whole{0, 0, bx ? l.width * 4 / bx : 0, by ? l.height * 8 / by : 0};
    // Must equal the number of item() calls below, since the system reads exactly that many items
    // from the template.
    const int count = 1 + (icon ? 1 : 0) + static_cast<int>(buttons.size());
    t.header(dstyle, count, whole, wtitle);
    if (icon) t.item(SS_ICON, 0x0082, fm::kMsgIconId, fm::to_dialog_units(l.icon, bx, by), std::wstring());
    // The text was measured without prefixes: it is shown so too.
    t.item(SS_LEFT | SS_NOPREFIX, 0x0082, fm::kMsgTextId, fm::to_dialog_units(l.text, bx, by), wtext);
    for (size_t i = 0; i < buttons.size(); ++i) {
      const DWORD bs = (static_cast<int>(i) == (record ? record->default_button : 0) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) |
                       WS_TABSTOP;
      // The id is the low four bits of the button's number, and it is what the dialog returns. The
      // lists of buttons, layout boxes and labels share one index, so they must stay in the same
      // order.
      t.item(bs, 0x0080, buttons[i]->number & 0xF, fm::to_dialog_units(l.buttons[i], bx, by), labels[i]);
    }
    int result = 0;
    if (t.fits()) {
      g_run.icon = icon;
      HINSTANCE instance = static_cast<HINSTANCE>(mw_globals_get()->instance);
      if (!instance) instance = GetModuleHandleA(nullptr);
      const INT_PTR r = DialogBoxIndirectParamA(instance, static_cast<LPCDLGTEMPLATEA>(t.data()),
                                                static_cast<HWND>(owner), msgbox_proc, reinterpret_cast<LPARAM>(icon));
      // DialogBoxIndirectParamA gives -1 or 0 when it fails; both become 0 here.
      result = r > 0 ? static_cast<int>(r) : 0;
    }
    // Only after the dialog has ended, because its controls use the font until then.
    if (created) DeleteObject(g_run.font);
    g_run = DialogRun{};
    return result;
  } catch (const std::bad_alloc &) {
    if (g_run.font) g_run = DialogRun{};
    return 0;
  }
}

// The return value is 0 in all cases; the user's answer travels through the key queue instead.
int mw_msgbox_show(void *data, int kind) {
  auto *record = static_cast<pi_msgbox_rec *>(data);
  if (!record) return 0;
  mw_globals *g = mw_globals_get();
  const int style = box_style(kind);
  // The first title that is not empty wins: the record's, then the frame's, then the application
  // name, which may itself be missing and then gives an empty title.
  const char *title = record->title && *record->title ? record->title
                      : g->frame_title && *g->frame_title ? g->frame_title
                      : g->app_name ? g->app_name : "";
  if (g->intro_window) DestroyWindow(static_cast<HWND>(g->intro_window));
  HWND owner = static_cast<HWND>(mw_app_modal(1));
  // Keeps the forms from taking input while the message is up. It runs after mw_app_modal has
  // supplied the owner and before either kind of box is shown.
  disable_forms();
  const bool own = record->own_dialog != 0;
  int result;
  if (own) result = mw_msgbox_dialog(owner, record, title, record->style);
  else result = MessageBoxA(owner, record->text ? record->text : "", title, static_cast<UINT>(style));
  mw_app_modal(0);
  scr_record *current = pi_current_screen();
  if (pi_form_rec *top = current ? pi_form_of(current) : nullptr) mw_form_enable_top(top, 0);
  // Queued last, when the modal state has ended and the top form has been dealt with.
  pi_queue_push_key(answer_key(own, result));
  return 0;
}

}  // extern "C"
