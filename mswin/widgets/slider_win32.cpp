// The slider window class "QuorvexSlider": an "EDIT" child showing the
// value as text and a trackbar (a scroll bar on Windows 3) to move it.
#include <windows.h>
#include <commctrl.h>

#include <cstring>

#include "foundation/messages.h"
#include "mswin/mw_widgets.h"
#include "mswin/widgets/mw_slider.h"

namespace {

// Whether trackbars are used (decided at each creation) and their procedure.
bool g_trackbars = true;
// The trackbar's procedure from before it was subclassed, shared by all sliders. It stays null
// until create() has made a trackbar.
WNDPROC g_trackbar_proc = nullptr;
// The trackbar handling a key or click of its own and its position before.
struct TrackbarMove {
  HWND bar;
  int32_t before;
};
// A null bar means that no such move is running. scroll() compares the bar with its own, as the
// record is shared by all sliders.
TrackbarMove g_trackbar_move{nullptr, 0};

// The data block, locked for one operation.
class Locked {
 public:
  // A window without a block, before create() or after destroy(), gives an object that tests
  // false. Locks are counted, so a message sent back to the slider during an operation can lock
  // the block again.
  explicit Locked(HWND w) : handle_(reinterpret_cast<HGLOBAL>(GetWindowLongPtrA(w, 0))) {
    if (handle_) data_ = static_cast<mw_slider_data *>(GlobalLock(handle_));
  }
  ~Locked() {
    if (data_) GlobalUnlock(handle_);
  }
  // A copy would unlock the block a second time.
  Locked(const Locked &) = delete;
  Locked &operator=(const Locked &) = delete;
  mw_slider_data *operator->() const { return data_; }
  mw_slider_data *get() const { return data_; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  HGLOBAL handle_;
  mw_slider_data *data_ = nullptr;
};

HWND edit_of(const mw_slider_data *d) { return d ? static_cast<HWND>(d->edit) : nullptr; }
HWND bar_of(const mw_slider_data *d) { return d ? static_cast<HWND>(d->bar) : nullptr; }

int decimal_point() {
  const int c = msg_decimal_point();
  return c ? c : '.';
}

void mw_slider_bar_get(const mw_slider_data *d, int32_t *pos, int32_t *lo, int32_t *hi) {
  HWND bar = bar_of(d);
  if (g_trackbars) {
    *pos = static_cast<int32_t>(SendMessageA(bar, TBM_GETPOS, 0, 0));
    *lo = static_cast<int32_t>(SendMessageA(bar, TBM_GETRANGEMIN, 0, 0));
    *hi = static_cast<int32_t>(SendMessageA(bar, TBM_GETRANGEMAX, 0, 0));
  } else {
    int a = 0, b = 0;
    *pos = GetScrollPos(bar, SB_CTL);
    GetScrollRange(bar, SB_CTL, &a, &b);
    *lo = a;
    *hi = b;
  }
}

void mw_slider_bar_set_pos(const mw_slider_data *d, int32_t pos) {
  if (g_trackbars)
    SendMessageA(bar_of(d), TBM_SETPOS, TRUE, pos);
  else
    SetScrollPos(bar_of(d), SB_CTL, pos, TRUE);
}

void mw_slider_bar_set_range(const mw_slider_data *d, int32_t lo, int32_t hi) {
  HWND bar = bar_of(d);
  // The limits are set without a redraw; set_range sets the position right after, and that
  // repaints the bar.
  if (g_trackbars) {
    SendMessageA(bar, TBM_SETRANGEMIN, FALSE, lo);
    SendMessageA(bar, TBM_SETRANGEMAX, FALSE, hi);
    SendMessageA(bar, TBM_SETTICFREQ, (hi - lo) / 10, 0);
  } else {
    SetScrollRange(bar, SB_CTL, lo, hi, FALSE);
  }
}

// Puts the bar at the minimum along with the new range. A refused range leaves the bar, the scale
// and the offset as they were.
bool set_range(mw_slider_data *d) {
  mw_slider_bar_range r{};
  if (mw_slider_compute_range(d->minimum, d->maximum, d->decimals, (d->flags & MW_SLF_HORIZONTAL) != 0, &r) != 0)
    return false;
  mw_slider_bar_set_range(d, r.lo, r.hi);
  mw_slider_bar_set_pos(d, r.pos);
  d->scale = r.scale;
  d->offset = 0;
  return true;
}

// Setting the text makes the edit child report EN_CHANGE, which runs read_edit unless
// MW_SLF_SCROLLING is set.
void show_value(const mw_slider_data *d) {
  int32_t pos = 0, lo = 0, hi = 0;
  mw_slider_bar_get(d, &pos, &lo, &hi);
  char text[64];
  mw_slider_format(mw_slider_value_at(d, pos, lo, hi), d->decimals, decimal_point(), text, sizeof text);
  SetWindowTextA(edit_of(d), text);
}

// Moves the bar to the typed value but leaves the text alone, so that typing is not disturbed.
// Only a blank text is replaced, by the minimum that the bar now stands at; the EN_CHANGE this
// causes finds a text that is not blank, which ends the exchange.
void read_edit(const mw_slider_data *d) {
  char text[32] = {};
  GetWindowTextA(edit_of(d), text, sizeof text);
  int blank = 0;
  mw_slider_bar_set_pos(d, mw_slider_typed_position(d, text, &blank));
  if (blank) show_value(d);
}

// Measures the text width as that many zeros in the edit child's font. Without a device context or
// a measurement the whole client width is used.
int edit_width(HWND w, const mw_slider_data *d, int client_width) {
  HWND edit = edit_of(d);
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(edit, WM_GETFONT, 0, 0));
  HDC dc = GetDC(w);
  if (!dc) return client_width;
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
  // Kept between 1 and 64, the size of the array of zeros.
  const int n = d->text_width > 0 ? (d->text_width < 64 ? d->text_width : 64) : 1;
  char zeros[64];
  std::memset(zeros, '0', sizeof zeros);
  SIZE extent{};
  const BOOL measured = GetTextExtentPoint32A(dc, zeros, n, &extent);
  SelectObject(dc, old);
  ReleaseDC(w, dc);
  if (!measured) return client_width;
  RECT format{};
  SendMessageA(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
  // The left edge of the edit's formatting rectangle is its inner margin, counted once for each
  // side, as is the border.
  return extent.cx + 2 * GetSystemMetrics(SM_CXBORDER) + 2 * format.left;
}

// Places both children for an edit height of h and returns the height after clamping it to the
// client area. In a 200 by 50 window with h 20 and an edit width of 60, a horizontal slider has
// the edit at x 70 and the trackbar from y 19 down; a vertical one has the edit at y 15 and the
// trackbar from x 59. The shared pixel makes the edges overlap.
int layout(HWND w, mw_slider_data *d, int h) {
  RECT client{};
  GetClientRect(w, &client);
  const int cw = client.right, ch = client.bottom;
  if (h < 0) h = 0;
  if (h > ch) h = ch;
  int ew = edit_width(w, d, cw);
  const int overlap = g_trackbars ? 1 : 0;
  if (d->flags & MW_SLF_HORIZONTAL) {
    const int x = ew >= cw ? 0 : (cw - ew) / 2;
    if (ew > cw) ew = cw;
    MoveWindow(edit_of(d), x, 0, ew, h, FALSE);
    const int top = h > 0 ? h - overlap : 0;
    MoveWindow(bar_of(d), 0, top, cw, ch - top, FALSE);
  } else {
    if (ew > cw) ew = cw;
    MoveWindow(edit_of(d), 0, (ch - h) / 2, ew, h, FALSE);
    const int left = ew > 0 ? ew - overlap : 0;
    MoveWindow(bar_of(d), left, 0, cw - left, ch, FALSE);
  }
  // The children were moved without repainting, so the slider's rectangle, mapped from screen to
  // parent coordinates, is invalidated there.
  HWND parent = GetParent(w);
  RECT r{};
  GetWindowRect(w, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&r), 2);
  InvalidateRect(parent, &r, TRUE);
  return h;
}

// Several changes in a row share one posted layout: the flag is set once the message is in the
// queue and cleared by relayout. If posting fails, the layout runs at once with the edit's present
// height.
void schedule_layout(HWND w, mw_slider_data *d) {
  if (d->flags & MW_SLF_LAYOUT_POSTED) return;
  if (PostMessageA(w, MW_SLM_RELAYOUT, 0, 0)) {
    d->flags |= MW_SLF_LAYOUT_POSTED;
    return;
  }
  RECT r{};
  GetWindowRect(edit_of(d), &r);
  layout(w, d, r.bottom - r.top);
}

void relayout(HWND w, mw_slider_data *d) {
  // Cleared first, so that a change arriving during this layout can post another.
  d->flags &= ~MW_SLF_LAYOUT_POSTED;
  HWND edit = edit_of(d);
  RECT r{};
  GetWindowRect(edit, &r);
  int h = r.bottom - r.top;
  HDC dc = GetDC(edit);
  if (dc) {
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(edit, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
    TEXTMETRICA tm{};
    // The font can only raise the height here: an edit 16 high becomes 20 for a font of 20 and
    // stays 16 for a font of 12.
    if (GetTextMetricsA(dc, &tm) && tm.tmHeight > h) h = tm.tmHeight;
    SelectObject(dc, old);
    ReleaseDC(edit, dc);
  }
  layout(w, d, h);
}

void notify(HWND w, int code) {
  SendMessageA(GetParent(w), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), code), reinterpret_cast<LPARAM>(w));
}

// Handles one scroll code from the bar. MW_SLF_SCROLLING stays set from the first code until
// SB_ENDSCROLL, so that the text written by show_value is not read back as typed and does not move
// the bar again.
void scroll(HWND w, mw_slider_data *d, int code, int thumb) {
  d->flags |= MW_SLF_SCROLLING;
  int32_t p = 0, lo = 0, hi = 0;
  mw_slider_bar_get(d, &p, &lo, &hi);
  int notification = 0;
  if (code == SB_ENDSCROLL) {
    d->flags &= ~MW_SLF_SCROLLING;
    notification = MW_SLN_ENDSCROLL;
  }
  // The thumb position comes in 16 bits; a bar beyond them is read instead.
  if ((code == SB_THUMBTRACK || code == SB_THUMBPOSITION) && (lo < -32768 || hi > 32767) && g_trackbars) thumb = p;
  // The trackbar has already moved itself when it reports these codes. If it went from 500 to 700
  // in a range of 0 to 1000, the page step of 100 still starts at 500 and the bar is set to 600.
  if (code >= SB_LINEUP && code <= SB_PAGEDOWN && g_trackbar_move.bar && g_trackbar_move.bar == bar_of(d))
    p = g_trackbar_move.before;
  const int32_t step = mw_slider_scroll_step(code, p, lo, hi, thumb);
  if (d->flags & MW_SLF_SCROLLING) {
    mw_slider_bar_set_pos(d, mw_slider_move(p, step, lo, hi));
    show_value(d);
    // A scroll while the bar lacks the focus sends the focus through the slider to its edit child
    // and reports MW_SLN_CHANGED. With the focus on the bar, only the end of the scroll is
    // reported.
    if (GetFocus() != bar_of(d)) {
      SetFocus(w);
      notification = MW_SLN_CHANGED;
    }
  }
  if (notification) notify(w, notification);
}

// Returns 0, or -1 to make the window's creation fail. Missing parameters, a minimum above the
// maximum and NaN bounds are refused before anything is allocated.
int create(HWND w, const mw_slider_params *p) {
  if (!p || !(p->minimum <= p->maximum)) return -1;
  const int width = mw_slider_text_width(p->decimals, p->minimum, p->maximum);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(mw_slider_data));
  if (!block) return -1;
  // Stored before the children are made, so that messages they send to the slider find the block
  // and destroy() can free it after a later failure.
  SetWindowLongPtrA(w, 0, reinterpret_cast<LONG_PTR>(block));
  Locked d(w);
  if (!d) {
    GlobalFree(block);
    SetWindowLongPtrA(w, 0, 0);
    return -1;
  }
  d->own = block;
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(w, GWLP_HINSTANCE));
  const bool horizontal = p->flags & MW_SLIDER_HORIZONTAL;
  d->edit = CreateWindowExA(0, "EDIT", nullptr, WS_CHILD, 0, 0, 10, 10, w,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(MW_SLIDER_EDIT_ID)), instance, nullptr);
  // The low byte of the low word is the major Windows version.
  g_trackbars = LOBYTE(LOWORD(GetVersion())) != 3;
  HMENU bar_id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(MW_SLIDER_BAR_ID));
  if (!g_trackbars) {
    d->bar = CreateWindowExA(0, "SCROLLBAR", nullptr, WS_CHILD | (horizontal ? SBS_HORZ : SBS_VERT), 0, 0, 10, 10, w,
                             bar_id, instance, nullptr);
  } else {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    HWND bar = CreateWindowExA(0, TRACKBAR_CLASSA, nullptr,
                               WS_CHILD | TBS_AUTOTICKS | (horizontal ? TBS_HORZ : TBS_VERT), 0, 0, 10, 10, w, bar_id,
                               instance, nullptr);
    d->bar = bar;
    if (bar) {
      // This changes the window class, so it reaches the other trackbars of that class in the
      // process. With the style, the second click of a pair arrives as WM_LBUTTONDBLCLK, which
      // mw_slider_trackbar_proc treats like a click.
      SetClassLongPtrA(bar, GCL_STYLE, GetClassLongPtrA(bar, GCL_STYLE) | CS_DBLCLKS);
      WNDPROC old = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrA(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(mw_slider_trackbar_proc)));
      // Storing the slider's own procedure here would make it call itself without end.
      if (old != mw_slider_trackbar_proc) g_trackbar_proc = old;
    }
  }
  d->text_width = width;
  d->minimum = p->minimum;
  d->maximum = p->maximum;
  d->decimals = p->decimals;
  if (horizontal) d->flags |= MW_SLF_HORIZONTAL;
  // set_range reads the bounds, decimals and direction stored just above. The children are made
  // hidden and shown only once they have a range and a place.
  if (d->edit && d->bar && set_range(d.get())) {
    SendMessageA(w, MW_SLM_LAYOUT, p->text_height, 0);
    ShowWindow(edit_of(d.get()), SW_SHOWNORMAL);
    ShowWindow(bar_of(d.get()), SW_SHOWNORMAL);
    return 0;
  }
  return -1;  // the refused window's destroy messages free what was made
}

// Runs for WM_DESTROY and again for WM_NCDESTROY; the second run finds window word 0 cleared and
// does nothing.
void destroy(HWND w) {
  HGLOBAL block = reinterpret_cast<HGLOBAL>(GetWindowLongPtrA(w, 0));
  if (!block) return;
  {
    // The inner scope ends this lock before the block is freed below.
    Locked d(w);
    if (d) {
      if (HWND e = edit_of(d.get())) DestroyWindow(e);
      if (HWND b = bar_of(d.get())) DestroyWindow(b);
      d->edit = d->bar = nullptr;
    }
  }
  while (GlobalFlags(block) & GMEM_LOCKCOUNT)
    if (!GlobalUnlock(block)) break;
  GlobalFree(block);
  SetWindowLongPtrA(w, 0, 0);
}

// Takes over one changed setting; a null pointer for a bound keeps the old one. Going from 0 to 2
// decimals with bounds 0 and 100 widens the text from 3 to 6 characters, which schedules a layout.
void mw_slider_configure(HWND w, mw_slider_data *d, WPARAM which, LPARAM value) {
  int decimals = d->decimals;
  float minimum = d->minimum, maximum = d->maximum;
  if (which == 1) decimals = static_cast<int>(value);
  if (which == 2 && value) minimum = *reinterpret_cast<const float *>(value);
  if (which == 3 && value) maximum = *reinterpret_cast<const float *>(value);
  const int width = mw_slider_text_width(decimals, minimum, maximum);
  if (width != d->text_width) {
    d->text_width = width;
    schedule_layout(w, d);
  }
  // Setting the range moves the bar to the minimum, so unchanged settings skip it and keep the
  // position.
  if (decimals != d->decimals || minimum != d->minimum || maximum != d->maximum) {
    d->decimals = decimals;
    d->minimum = minimum;
    d->maximum = maximum;
    set_range(d);
  }
  show_value(d);
}

LRESULT forward_text(const mw_slider_data *d, UINT m, WPARAM wp, LPARAM lp) {
  HWND edit = edit_of(d);
  return edit ? SendMessageA(edit, m, wp, lp) : -1;
}

}  // namespace

extern "C" {

LRESULT CALLBACK mw_slider_trackbar_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_PAINT && g_trackbar_proc) CallWindowProcA(g_trackbar_proc, w, WM_SYSCOLORCHANGE, 0, 0);
  // A trackbar moves itself on keys, channel clicks and their repeats before
  // it reports the line or page scroll: the slider's step goes from the
  // position it had before, so the bar moves once, by the slider's step.
  const bool moves_itself = m == WM_KEYDOWN || m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK || m == WM_TIMER;
  // Saved and put back because these messages can nest. The trackbar sends its scroll report to
  // the slider from within the call below, so scroll() sees the record while it is valid.
  const TrackbarMove outer = g_trackbar_move;
  if (moves_itself) g_trackbar_move = {w, static_cast<int32_t>(SendMessageA(w, TBM_GETPOS, 0, 0))};
  const LRESULT r = g_trackbar_proc ? CallWindowProcA(g_trackbar_proc, w, m, wp, lp) : DefWindowProcA(w, m, wp, lp);
  if (moves_itself) g_trackbar_move = outer;
  return r;
}

// Creation and destruction come before the lock, as they make and free the block. Messages that
// arrive without a block, such as those ahead of WM_CREATE, get the default handling.
LRESULT CALLBACK mw_slider_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_CREATE:
      return create(w, static_cast<const mw_slider_params *>(reinterpret_cast<CREATESTRUCTA *>(lp)->lpCreateParams));
    case WM_DESTROY:
    case WM_NCDESTROY:  // a window refused in WM_CREATE may get only this one
      destroy(w);
      return m == WM_NCDESTROY ? DefWindowProcA(w, m, wp, lp) : 0;
    default:
      break;
  }
  Locked d(w);
  if (!d) return DefWindowProcA(w, m, wp, lp);
  switch (m) {
    case WM_SIZE:
    case WM_ENABLE:
      schedule_layout(w, d.get());
      break;
    case WM_SETFOCUS:
      if (HWND e = edit_of(d.get())) SetFocus(e);
      return 0;
    case WM_ERASEBKGND: {
      // The parent is asked with the slider's own handle, so it colours the slider as a single
      // edit control. Without a brush from it the system's window colour is used.
      HBRUSH brush = reinterpret_cast<HBRUSH>(SendMessageA(GetParent(w), WM_CTLCOLOREDIT, wp, reinterpret_cast<LPARAM>(w)));
      RECT r{};
      GetClientRect(w, &r);
      FillRect(reinterpret_cast<HDC>(wp), &r, brush ? brush : GetSysColorBrush(COLOR_WINDOW));
      return 1;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
      return SendMessageA(GetParent(w), WM_CTLCOLOREDIT, wp, reinterpret_cast<LPARAM>(w));
    case WM_SETFONT:
      // The layout is normally posted, so it runs after the font has reached the edit child and
      // measures the new one.
      schedule_layout(w, d.get());
      return forward_text(d.get(), m, wp, lp);
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_GETFONT:
      return forward_text(d.get(), m, wp, lp);
    case WM_COMMAND:
      if (LOWORD(wp) == MW_SLIDER_EDIT_ID) {
        if (HIWORD(wp) == EN_CHANGE && !(d->flags & MW_SLF_SCROLLING)) read_edit(d.get());
        return 0;
      }
      break;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // The position is sign-extended because vertical bars use negative ones: -100 arrives as
      // 65436.
      scroll(w, d.get(), LOWORD(wp), static_cast<int16_t>(HIWORD(wp)));
      // Sent after the slider has moved, so the parent can read the new text. A vertical bar's
      // scroll is passed on as WM_HSCROLL too.
      SendMessageA(GetParent(w), WM_HSCROLL, wp, lp);
      return 0;
    case MW_SLM_LAYOUT:
      return layout(w, d.get(), static_cast<int>(wp));
    case MW_SLM_EDIT_HEIGHT: {
      RECT r{};
      GetWindowRect(edit_of(d.get()), &r);
      return r.bottom - r.top;
    }
    case MW_SLM_RELAYOUT:
      relayout(w, d.get());
      return 0;
    case MW_SLM_GET_EDIT:
      return reinterpret_cast<LRESULT>(edit_of(d.get()));
    case MW_SLM_CONFIGURE:
      mw_slider_configure(w, d.get(), wp, lp);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(w, m, wp, lp);
}

int mw_slider_register_class(const char *name, void *instance) {
  WNDCLASSA wc{};
  wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = mw_slider_proc;
  // Room for the handle of the data block, which Locked reads at offset 0.
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = static_cast<HINSTANCE>(instance);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  // WM_ERASEBKGND paints the background with the parent's brush instead.
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  wc.lpszClassName = name ? name : mw_slider_class_name();
  // A class that is already registered counts as success, so repeated calls do no harm.
  return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS ? 1 : 0;
}

}  // extern "C"
