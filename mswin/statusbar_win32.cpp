// The status bar window: the common status bar control subclassed for the
// frame, or the driver's own class "zuvmessagetext" that answers the status
// bar messages itself and paints 3-D edges. One procedure serves both; the
// text, its colour runs and the pane kinds are drawn here.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/status_bar.h"
#include "mswin/agent/mw_agent.h"
#include "mswin/graphics/mw_graphics.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_globals.h"
#include "mswin/mw_statusbar.h"
#include "mswin/services_table.h"
#include "pi/pi.h"
#include "pi/pi_colors.h"
#include "pi/pi_form.h"
#include "pi/pi_status.h"
#include "pi/pi_tables.h"
#include "pi/layout/pi_layout.h"
#include "platform/zuvmfc32/zuvmfc32.h"

namespace {

constexpr char kOwnClass[] = "zuvmessagetext";
constexpr char kSection[] = "Stelmaran StatusLine";

// Window data of one bar (GWLP_USERDATA).
struct SbData {
  WNDPROC previous = nullptr;  // the common control's; null in the own class
  // Width of the 3-D edge in pixels. It starts as the configured width, and reset_edges caps it
  // for small windows.
  int shadow = 0;
  uint16_t style = 0;
  COLORREF back = 0, highlight = 0, shadow_color = 0, text_color = 0;
  HPALETTE palette = nullptr;
  // -1 means the height follows the font; another value is a set height, and fitting then places
  // the bar itself.
  int height = -1;
  // Borrowed: it is a stock font or one handed over by WM_SETFONT, and deleting SbData does not
  // free it.
  HFONT font = nullptr;
  UINT mouse_message = 0;  // while a click is being reported
  POINT mouse_at{};
  // Starts with a default run at column 0, put there by init.
  fw::mswin::StatusRuns runs;
  std::string text;
};

// What the procedure keeps for all bars.
struct SbState {
  // One list serves all bars, so the latest SB_SETPARTS sent to a bar decides it.
  std::vector<int> edges;  // right edges of the panes
  std::vector<int> kinds;  // section kinds of the panes
  // The width before capping, kept so that reset_edges can return to it when the window grows
  // again.
  int configured_shadow = 0;
  mw_statusbar_settings settings{};
  bool have_settings = false;
  std::string font_spec = "SYSTEM_FIXED_FONT";
  HFONT acquired = nullptr;  // the bar's font from the GDI cache
  mw_logfont acquired_desc{};
};

SbState &sb() {
  // Never destroyed: the driver's end also runs from atexit, after the
  // statics made later than its registration are gone.
  static SbState *s = new SbState;
  return *s;
}

// Null before MW_SBM_INIT has stored the data and after WM_NCDESTROY has cleared it, so callers
// test it. The window must be a bar, because the user data is cast unchecked.
SbData *data_of(HWND w) { return reinterpret_cast<SbData *>(GetWindowLongPtrA(w, GWLP_USERDATA)); }
HWND bar() { return static_cast<HWND>(mw_globals_get()->status_bar); }

// Gives both kinds of bar one way to default handling: the common control's procedure if there is
// one, otherwise the system's.
LRESULT call_previous(SbData *d, HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (d && d->previous) return CallWindowProcA(d->previous, w, m, wp, lp);
  return DefWindowProcA(w, m, wp, lp);
}

COLORREF sys_or(SbData *d, int index, COLORREF own) {
  if (d->style & MW_SB_SYSTEM_COLORS) return GetSysColor(index);
  return own;
}

// Applied as the last step, after the choice between system and own colours, because the nearest
// colour depends on the device context.
COLORREF shown(HDC dc, SbData *d, COLORREF c) {
  return (d->style & MW_SB_NEAREST_COLORS) ? GetNearestColor(dc, c) : c;
}

// ---- the text and its runs ----

void resend_panes(HWND w, SbData *d) {
  // The own class paints its panes itself and has no control items to renew.
  if (!d->previous) return;
  const int n = static_cast<int>(CallWindowProcA(d->previous, w, SB_GETPARTS, 0, 0));
  // The part index shares the WPARAM with the SBT_ flags and has only the low byte, hence the
  // limit of 256.
  for (int i = 0; i < n && i < 256; ++i) {
    const int kind = i < static_cast<int>(sb().kinds.size()) ? sb().kinds[i] : 0;
    WPARAM flags = SBT_OWNERDRAW;
    // The control would otherwise draw its own border around a pane that must look flat.
    if (d->shadow == 0 || kind == 2) flags |= SBT_NOBORDERS;
    CallWindowProcA(d->previous, w, SB_SETTEXTA, static_cast<WPARAM>(i) | flags, 0);
  }
}

// Measures the first count bytes in the bar's font; a null font leaves the context's default font
// selected.
int text_width(HWND w, SbData *d, const char *text, int count) {
  if (count <= 0) return 0;
  HDC dc = GetDC(w);
  HGDIOBJ old = d->font ? SelectObject(dc, d->font) : nullptr;
  SIZE s{};
  GetTextExtentPoint32A(dc, text, count, &s);
  if (old) SelectObject(dc, old);
  ReleaseDC(w, dc);
  return s.cx;
}

// WM_SETTEXT: only a changed text repaints, and only past the common prefix.
LRESULT set_text(HWND w, SbData *d, const char *text) {
  if (!text) text = "";
  // An unchanged text returns before any repaint, so repeated status updates do not flicker.
  if (d->text == text) return TRUE;
  size_t common = 0;
  while (common < d->text.size() && text[common] && d->text[common] == text[common]) ++common;
  try {
    d->text = text;
  } catch (...) {
    return FALSE;  // the old text stays
  }
  RECT r{};
  GetClientRect(w, &r);
  // Going from "ABCD" to "ABXY" gives a common prefix of 2, so the invalid area begins after the
  // width of "AB".
  r.left += text_width(w, d, d->text.c_str(), static_cast<int>(common));
  InvalidateRect(w, &r, TRUE);
  // The common control redraws a part when its item is set again, so the owner-drawn parts are
  // renewed here.
  resend_panes(w, d);
  return TRUE;
}

bool same_runs(const std::vector<mw_sb_run> &a, const std::vector<mw_sb_run> &b) {
  // The form with both ends also returns false when the lists differ in length.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const mw_sb_run &x, const mw_sb_run &y) {
    return x.start == y.start && x.mode == y.mode && x.flags == y.flags && x.text_color == y.text_color &&
           x.back_color == y.back_color;
  });
}

// ---- the panes ----

int pane_count(HWND w, SbData *d) {
  // The common control is asked for its own count; the own class has just the shared edge list.
  if (d->previous) return static_cast<int>(CallWindowProcA(d->previous, w, SB_GETPARTS, 0, 0));
  return static_cast<int>(sb().edges.size());
}

// Fills the three values in the order SB_GETBORDERS uses: horizontal border, vertical border, gap
// between panes. A shadow of 2 gives 2, 2 and 6.
void own_borders(SbData *d, int *b) {
  b[0] = b[1] = d->shadow;
  b[2] = 2 * d->shadow + 2;
}

void pane_rect(HWND w, SbData *d, int pane, RECT *r) {
  if (d->previous) {
    CallWindowProcA(d->previous, w, SB_GETRECT, pane, reinterpret_cast<LPARAM>(r));
    // Without edges the pane takes the full client height, so no strip above or below the
    // control's rectangle is left out.
    if (d->shadow == 0) {
      RECT c{};
      GetClientRect(w, &c);
      r->top = c.top;
      r->bottom = c.bottom;
    }
    return;
  }
  int b[3];
  own_borders(d, b);
  RECT c{};
  GetClientRect(w, &c);
  const auto &e = sb().edges;
  r->top = c.top + b[0];
  r->bottom = c.bottom - b[0];
  r->right = pane < static_cast<int>(e.size()) ? e[pane] : c.right;
  // A negative edge means that the pane runs to the right end of the client area.
  if (r->right < 0) r->right = c.right;
  // The gap follows the edge of the pane before: with edges 51 and 366 and a shadow of 2, pane 1
  // spans 57 to 366.
  r->left = pane == 0 ? c.left + b[1] : (pane - 1 < static_cast<int>(e.size()) ? e[pane - 1] : 0) + b[2];
}

int pane_kind(int pane) { return pane < static_cast<int>(sb().kinds.size()) ? sb().kinds[pane] : 0; }

// The columns of the status text a pane covers.
void pane_columns(int pane, int length, int *first, int *last) {
  *first = 0;
  *last = length - 1;
  int f = 0, l = 0;
  // If no span is found for the pane it covers the whole text. Where the text ends before the
  // section, last falls below first, which callers treat as no characters.
  if (sbar_section_span(pane, &f, &l) == 0) {
    *first = f;
    *last = std::min(l, length - 1);
  }
}

// Draws one pane's content for both kinds of bar: own painting calls it from paint_monitor, the
// common control through mw_statusbar_draw_item. A pane shows either a fixed indicator or its
// columns of the status text, split at the run starts.
void draw_pane(HWND w, SbData *d, HDC dc, int pane, const RECT &r) {
  HGDIOBJ old_font = d->font ? SelectObject(dc, d->font) : nullptr;
  const int kind = pane_kind(pane);
  if (const char *indicator = mw_statusbar_indicator(kind)) {
    // The section's text serves only as an on/off state here: non-empty draws the indicator in the
    // normal colour, empty draws it grey. mw_statusbar_lock_key sets it for the lock keys.
    const char *now = sm_sb_gettext(pane);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(now && *now ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    RECT t = r;
    DrawTextA(dc, indicator, -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  } else {
    const int length = static_cast<int>(d->text.size());
    int first = 0, last = 0;
    pane_columns(pane, length, &first, &last);
    const auto &runs = d->runs.runs;
    const int nr = static_cast<int>(runs.size());
    const char *text = d->text.c_str();
    int i = d->runs.run_at(first);
    // With runs at 0 and 5 and pane columns 2 to 8, the first pass draws 2 to 4 and the second 5
    // to 8; column then becomes 9 and the loop ends.
    for (int column = first; column <= last;) {
      // Stands in when the run list is empty, so the text is still drawn.
      const mw_sb_run def = fw::mswin::status_default_run(column);
      const mw_sb_run *run = i >= 0 ? &runs[i] : &def;
      int end = last;
      // A run ends one column before the next one starts.
      if (i >= 0 && i + 1 < nr) end = std::min(end, runs[i + 1].start - 1);
      if (end >= column) {
        SIZE off{};
        // Measured from the pane's first column, not the text's, because the pane's text begins at
        // its own left edge.
        GetTextExtentPoint32A(dc, text + first, column - first, &off);
        SetBkMode(dc, run->mode == MW_SB_OPAQUE ? OPAQUE : TRANSPARENT);
        SetBkColor(dc, shown(dc, d, run->back_color));
        COLORREF fg = run->text_color;
        // The flag overrides the stored colour, so default runs follow the system's button text
        // colour.
        if (run->flags & MW_SB_RUN_BTNTEXT) fg = GetSysColor(COLOR_BTNTEXT);
        else if (run->flags & MW_SB_RUN_NEAREST) fg = GetNearestColor(dc, fg);
        SetTextColor(dc, fg);
        RECT t{r.left + off.cx + 3, r.top, r.right, r.bottom};
        DrawTextA(dc, text + column, end - column + 1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      }
      // The column moves past what was drawn and never backwards, which guarantees that the loop
      // ends.
      column = std::max(column, end + 1);
      if (i >= 0 && i + 1 < nr) ++i;
    }
  }
  if (old_font) SelectObject(dc, old_font);
}

// ---- own painting ----

void fill(HDC dc, const RECT &r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

// Top, right, bottom and left edges: one-pixel lines or trapezoids; only
// those the style's edge bits pick, all four when it picks none.
void draw_edges(HDC dc, SbData *d, const RECT &r, int width) {
  if (width <= 0) return;
  COLORREF light = sys_or(d, COLOR_BTNHIGHLIGHT, d->highlight), dark = sys_or(d, COLOR_BTNSHADOW, d->shadow_color);
  // Swapping the two colours turns a raised edge into a sunken one.
  if (d->style & MW_SB_ETCHED_IN) std::swap(light, dark);
  light = shown(dc, d, light);
  dark = shown(dc, d, dark);
  // The right and bottom of a RECT lie outside it, so the last pixel is one less.
  const int w = width, L = r.left, T = r.top, R = r.right - 1, B = r.bottom - 1;
  // Each side lists its outer corners first, then the inner ones, so that neighbours meet in a
  // slanted joint. For width 2 and a rectangle 0,0,100,20 the top side is (0,0), (99,0), (98,1),
  // (1,1).
  const POINT sides[4][4] = {
      {{L, T}, {R, T}, {R - w + 1, T + w - 1}, {L + w - 1, T + w - 1}},
      {{R, T}, {R, B}, {R - w + 1, B - w + 1}, {R - w + 1, T + w - 1}},
      {{R, B}, {L, B}, {L + w - 1, B - w + 1}, {R - w + 1, B - w + 1}},
      {{L, B}, {L, T}, {L + w - 1, T + w - 1}, {L + w - 1, B - w + 1}},
  };
  static const uint16_t side_bits[4] = {MW_SB_EDGE_TOP, MW_SB_EDGE_RIGHT, MW_SB_EDGE_BOTTOM, MW_SB_EDGE_LEFT};
  const uint16_t picked = d->style & MW_SB_EDGE_BITS;
  for (int s = 0; s < 4; ++s) {
    if (picked && !(picked & side_bits[s])) continue;
    // Top and left take the first colour, right and bottom the second, as if light fell from the
    // upper left.
    const COLORREF c = (s == 0 || s == 3) ? light : dark;
    if (w == 1) {
      HPEN pen = CreatePen(PS_SOLID, 1, c);
      HGDIOBJ old = SelectObject(dc, pen);
      MoveToEx(dc, sides[s][0].x, sides[s][0].y, nullptr);
      // LineTo leaves out its end point; the next side starts exactly there and fills the corner
      // when it is drawn too.
      LineTo(dc, sides[s][1].x, sides[s][1].y);
      SelectObject(dc, old);
      DeleteObject(pen);
    } else {
      HBRUSH brush = CreateSolidBrush(c);
      // The null pen keeps Polygon from adding an outline in another colour around the trapezoid.
      HGDIOBJ old_brush = SelectObject(dc, brush), old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
      Polygon(dc, sides[s], 4);
      // The old objects go back first, since a brush must not be deleted while it is selected into
      // a context.
      SelectObject(dc, old_pen);
      SelectObject(dc, old_brush);
      DeleteObject(brush);
    }
  }
}

// Carries the window and its data through the untyped context pointer of the paint callback.
struct PaintCtx {
  HWND window;
  SbData *data;
};

// Paints the whole bar for the own class: for each pane its edges or flat fill, then the gap to
// the next pane, then the content. WM_PAINT and WM_PRINTCLIENT share it, and the given rectangle
// is not used to skip panes.
void paint_monitor(HDC dc, const RECT *, void *p) {
  auto *c = static_cast<PaintCtx *>(p);
  SbData *d = c->data;
  void *old_palette = mw_palette_realize(dc);
  const COLORREF back = shown(dc, d, sys_or(d, COLOR_BTNFACE, d->back));
  // At least one pane is painted, so a bar without a layout still shows its text across the client
  // area.
  const int n = std::max(1, static_cast<int>(sb().edges.size()));
  for (int i = 0; i < n; ++i) {
    RECT r{};
    pane_rect(c->window, d, i, &r);
    // A pane of kind 2 is plain background without edges, matching the borderless item that
    // resend_panes sets.
    if (pane_kind(i) == 2) fill(dc, r, back);
    else draw_edges(dc, d, r, d->shadow);
    if (i + 1 < n) {
      int b[3];
      own_borders(d, b);
      RECT gap{r.right, r.top, r.right + b[2], r.bottom};
      fill(dc, gap, back);
    }
    draw_pane(c->window, d, dc, i, r);
  }
  if (old_palette) SelectPalette(dc, static_cast<HPALETTE>(old_palette), TRUE);
}

// Recomputes the edge width after the window changes. A configured width of 4 in a client area 6
// pixels high becomes 3, so opposite edges cannot cross.
void reset_edges(HWND w, SbData *d) {
  RECT c{};
  GetClientRect(w, &c);
  // With no edge bits left, draw_edges draws all four sides.
  d->style &= static_cast<uint16_t>(~MW_SB_EDGE_BITS);
  const int smaller = std::min(c.right - c.left, c.bottom - c.top);
  d->shadow = std::min(sb().configured_shadow, smaller / 2);
}

// ---- messages ----

LRESULT init(HWND w, LPARAM lp) {
  const auto *in = reinterpret_cast<const mw_statusbar_init *>(lp);
  auto *d = new (std::nothrow) SbData;
  // Nothing is attached to the window on failure, so statusbar_proc goes on treating it as a bar
  // without data.
  if (!d || !in || !in->settings) {
    delete d;
    return -1;
  }
  const mw_statusbar_settings &s = *in->settings;
  // Null here is what marks a window of the own class from now on.
  d->previous = reinterpret_cast<WNDPROC>(in->previous);
  d->font = static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT));
  d->shadow = s.shadow_width;
  d->style = s.style;
  d->back = s.back;
  d->highlight = s.highlight;
  d->shadow_color = s.shadow;
  d->text_color = s.text;
  d->palette = static_cast<HPALETTE>(s.palette);
  d->height = s.height;
  sb().configured_shadow = s.shadow_width;
  // Seeds the list so that drawing finds a run before any status has been set.
  d->runs.reset(0);
  // Stored before the first text is set, because the drawing that text can trigger looks the data
  // up through the window.
  SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(d));
  if (s.initial_text) set_text(w, d, s.initial_text);
  return 0;
}

// Answers two questions with width in the low word and height in the high word: the extent of a
// given text, or the preferred size for wp characters of the widest kind.
LRESULT size_message(HWND w, SbData *d, UINT m, WPARAM wp, LPARAM lp) {
  SIZE s{};
  HDC dc = GetDC(w);
  HGDIOBJ old = d->font ? SelectObject(dc, d->font) : nullptr;
  LRESULT result = 0;
  if (m == MW_SBM_TEXT_EXTENT) {
    const char *text = reinterpret_cast<const char *>(lp);
    if (text && wp) GetTextExtentPoint32A(dc, text, static_cast<int>(wp), &s);
    result = MAKELONG(s.cx, s.cy);
  } else {
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // The own class draws its edges inside the client area and needs room for them on both sides.
    const int own = d->previous ? 0 : 2 * d->shadow;
    const int width = static_cast<int>(wp) * tm.tmMaxCharWidth + own;
    // With a shadow of 2 and a font 15 high, the own class asks for 19 and the common control for
    // 15. A set height is taken as it is.
    const int height = d->height == -1 ? tm.tmHeight + own : d->height;
    result = MAKELONG(width, height);
  }
  if (old) SelectObject(dc, old);
  ReleaseDC(w, dc);
  return result;
}

// The text column under the saved click.
LRESULT click_column(HWND w, SbData *d) {
  // There is a saved click only while statusbar_proc is reporting one to the parent.
  if (!d->mouse_message) return 0;
  const int n = pane_count(w, d);
  int column = 0;
  for (int i = 0; i < n; ++i) {
    RECT r{};
    pane_rect(w, d, i, &r);
    if (!PtInRect(&r, d->mouse_at)) continue;
    const int length = static_cast<int>(d->text.size());
    int first = 0, last = 0;
    pane_columns(i, length, &first, &last);
    const int count = std::max(0, last - first + 1);
    HDC dc = GetDC(w);
    HGDIOBJ old = d->font ? SelectObject(dc, d->font) : nullptr;
    // The text starts 3 pixels into the pane.
    const int offset = std::max<int>(0, d->mouse_at.x - (r.left + 3));
    // Counts the characters to the left of the click; the context must hold the bar's font for the
    // widths to match what was drawn.
    const int chars = count > 0 ? mw_chars_fitting_width(dc, offset, d->text.c_str() + first, count, 0) : 0;
    if (old) SelectObject(dc, old);
    ReleaseDC(w, dc);
    // Back to a column of the whole text: 3 characters into a pane that starts at column 10 gives
    // 13. The clamp keeps it at most one past the pane's last character.
    column = std::clamp(chars, 0, count) + first;
    break;
  }
  // The low word is the column, the high word the mouse message. A click outside the panes reports
  // column 0.
  return MAKELONG(column, d->mouse_message);
}

// Returns true when the message is answered, with the answer in *result; false sends it on to the
// engine hook and then to the default handling. The first switch serves both kinds of bar, the
// second just the own class.
bool handled_here(HWND w, SbData *d, UINT m, WPARAM wp, LPARAM lp, LRESULT *result) {
  const bool own = d->previous == nullptr;
  switch (m) {
    case MW_SBM_CLIENT_SIZE: {
      RECT c{};
      GetClientRect(w, &c);
      *result = MAKELONG(c.right - c.left - 2 * d->shadow, c.bottom - c.top - 2 * d->shadow);
      return true;
    }
    case MW_SBM_TEXT_EXTENT:
    case MW_SBM_PREFERRED_SIZE:
      *result = size_message(w, d, m, wp, lp);
      return true;
    case MW_SBM_CLICK_COLUMN:
      *result = click_column(w, d);
      return true;
    case MW_SBM_RUNS_DELETE:
    case MW_SBM_RUN_INSERT: {
      // Only runs that really change repaint: the same status twice paints
      // nothing.
      const std::vector<mw_sb_run> before = d->runs.runs;
      *result = 0;
      // A delete drops the runs from column wp on. An insert with a run goes by that run's own
      // start, while one with a null lp resets to the default run from column wp.
      if (m == MW_SBM_RUNS_DELETE) d->runs.delete_from(static_cast<int>(wp));
      else if (lp) *result = d->runs.insert(*reinterpret_cast<const mw_sb_run *>(lp));
      else d->runs.reset(static_cast<int>(wp));
      if (!same_runs(before, d->runs.runs)) InvalidateRect(w, nullptr, TRUE);
      return true;
    }
    case MW_SBM_KINDS: {
      const int *kinds = reinterpret_cast<const int *>(lp);
      // A null pointer clears the list, because the count is then taken as 0.
      sb().kinds.assign(kinds, kinds + (kinds ? wp : 0));
      *result = 0;
      return true;
    }
    case WM_SETTEXT:
      *result = set_text(w, d, reinterpret_cast<const char *>(lp));
      return true;
    case WM_GETTEXTLENGTH:
      *result = static_cast<LRESULT>(d->text.size());
      return true;
    case WM_GETTEXT: {
      char *out = reinterpret_cast<char *>(lp);
      if (!out || wp == 0) {
        *result = 0;
        return true;
      }
      // The buffer size counts the terminator: a size of 4 copies "REA" from "READY" and ends it
      // with a zero.
      const size_t n = std::min(d->text.size(), static_cast<size_t>(wp) - 1);
      std::memcpy(out, d->text.data(), n);
      out[n] = 0;
      *result = static_cast<LRESULT>(n);
      return true;
    }
    case WM_GETFONT:
      *result = reinterpret_cast<LRESULT>(d->font);
      return true;
    case SB_SETPARTS: {
      const int n = static_cast<int>(wp);
      const int *e = reinterpret_cast<const int *>(lp);
      // A list with more than 256 parts or a null pointer leaves the stored edges as they were.
      if (e && n >= 0 && n <= 256) sb().edges.assign(e, e + n);
      if (!own) return false;  // the control keeps them as well
      InvalidateRect(w, nullptr, TRUE);
      *result = TRUE;
      return true;
    }
    default:
      break;
  }
  // The common control answers the messages below itself.
  if (!own) return false;
  switch (m) {
    case SB_GETPARTS: {
      const auto &e = sb().edges;
      int *out = reinterpret_cast<int *>(lp);
      // Copies no more than the caller has room for, while the result is still the full count, so
      // a null buffer can be used to ask for it.
      for (size_t i = 0; out && i < e.size() && i < static_cast<size_t>(wp); ++i) out[i] = e[i];
      *result = static_cast<LRESULT>(e.size());
      return true;
    }
    case SB_GETBORDERS: {
      int *out = reinterpret_cast<int *>(lp);
      if (out) own_borders(d, out);
      *result = TRUE;
      return true;
    }
    case SB_GETRECT: {
      auto *r = reinterpret_cast<RECT *>(lp);
      if (r) pane_rect(w, d, static_cast<int>(wp), r);
      *result = r ? TRUE : FALSE;
      return true;
    }
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(wp);
      RECT c{};
      GetClientRect(w, &c);
      // The outer strip of the shadow's width is left out of the fill.
      InflateRect(&c, -d->shadow, -d->shadow);
      fill(dc, c, shown(dc, d, sys_or(d, COLOR_BTNFACE, d->back)));
      *result = 1;
      return true;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      PaintCtx ctx{w, d};
      mw_paint_per_monitor(dc, &ps.rcPaint, paint_monitor, &ctx);
      EndPaint(w, &ps);
      *result = 0;
      return true;
    }
    case WM_PRINTCLIENT: {
      // The panes as WM_PAINT draws them, into the given context.
      HDC dc = reinterpret_cast<HDC>(wp);
      // The background is drawn by the WM_ERASEBKGND case above, which takes the context in wp
      // just as this message does.
      if (lp & PRF_ERASEBKGND) handled_here(w, d, WM_ERASEBKGND, wp, 0, result);
      PaintCtx ctx{w, d};
      paint_monitor(dc, nullptr, &ctx);
      *result = 0;
      return true;
    }
    case WM_MOVE:
    case WM_ENABLE:
      reset_edges(w, d);
      // The edges are refreshed, but the message still needs its default handling.
      return false;
    default:
      return false;
  }
}

// Entry point for every message to a bar. MW_SBM_INIT attaches the data; after that destruction,
// font, size and mouse messages are treated here, the rest goes to handled_here, then to
// sm_PiMfcStatusBarWndProc, and last to the previous or default procedure.
LRESULT CALLBACK statusbar_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == MW_SBM_INIT) return init(w, lp);
  SbData *d = data_of(w);
  // Reached before MW_SBM_INIT, for example by the messages sent during creation of an own-class
  // window.
  if (!d) return DefWindowProcA(w, m, wp, lp);
  if (m == WM_DESTROY || m == WM_NCDESTROY) {
    // The previous procedure runs first, while the data that names it still exists.
    const LRESULT r = call_previous(d, w, m, wp, lp);
    // The data outlives WM_DESTROY because further messages can follow; WM_NCDESTROY is the last
    // one a window gets.
    if (m == WM_NCDESTROY) {
      sm_PiMfcStatusBarWndProc(w, m, wp, lp);
      if (d->previous) SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(d->previous));
      SetWindowLongPtrA(w, GWLP_USERDATA, 0);
      // Cleared so that bar() does not hand out the handle of a destroyed window.
      if (bar() == w) mw_globals_get()->status_bar = nullptr;
      delete d;
    }
    return r;
  }
  if (m == WM_SETFONT) {
    d->font = reinterpret_cast<HFONT>(wp);
    if (lp) InvalidateRect(w, nullptr, TRUE);
    return d->previous ? CallWindowProcA(d->previous, w, m, wp, lp) : 0;
  }
  if (m == WM_SIZE) {
    // A bar of a set height does not pass WM_SIZE on, since the common control would then resize
    // and place itself.
    if (d->height == -1) {
      call_previous(d, w, m, wp, lp);
      if (!d->previous) {
        reset_edges(w, d);
        InvalidateRect(w, nullptr, TRUE);
      }
    }
    // The layout follows the sections of the current bar, so other windows using this procedure,
    // such as a form's own bar, do not trigger it.
    if (w == bar()) mw_statusbar_layout(0);
    return 0;
  }
  if (m >= WM_MOUSEFIRST && m <= 521) {
    // The click is kept just for the duration of the SendMessageA call below. The parent can ask
    // for the text column with MW_SBM_CLICK_COLUMN while it handles the WM_COMMAND; afterwards
    // that query returns 0.
    d->mouse_message = m;
    // The casts to short keep coordinates negative when the mouse is captured and lies left of or
    // above the window.
    d->mouse_at = POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
    SendMessageA(GetParent(w), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), 1), reinterpret_cast<LPARAM>(w));
    d->mouse_message = 0;
  }
  LRESULT result = 0;
  if (handled_here(w, d, m, wp, lp, &result)) return result;
  // A minimum height for a bar that follows its font goes straight to the previous procedure
  // without being offered to the hook.
  const bool offer = !(m == SB_SETMINHEIGHT && d->height == -1);
  if (offer && sm_PiMfcStatusBarWndProc(w, m, wp, lp)) return 1;
  return call_previous(d, w, m, wp, lp);
}

// ---- settings from the ini file ----

bool has_word(const std::string &flags, const char *word) {
  std::string upper;
  for (char c : flags) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  size_t at = 0;
  const std::string w = word;
  while ((at = upper.find(w, at)) != std::string::npos) {
    const bool start = at == 0 || upper[at - 1] == ' ' || upper[at - 1] == '\t';
    const size_t end = at + w.size();
    const bool stop = end == upper.size() || upper[end] == ' ' || upper[end] == '\t';
    if (start && stop) return true;
    // A match inside a longer word is skipped and the search goes on behind it.
    at = end;
  }
  return false;
}

// Fills the shared settings from the ini section. The background comes first because missing edge
// and text colours are derived from it.
void read_settings() {
  SbState &s = sb();
  mw_statusbar_settings &st = s.settings;
  const bool palette = mw_palette_in_use() != 0;
  uint32_t back = 0;
  // A background text that cannot be parsed is replaced by the same default that a missing key
  // gets.
  if (!mw_color_from_rgb_text(mw_ini_read(kSection, "BackColor", palette ? "192/192/192" : "128/128/128"), 0, &back))
    mw_color_from_rgb_text(palette ? "192/192/192" : "128/128/128", 0, &back);
  st.back = back;
  auto color = [&](const char *key, int shade) {
    uint32_t c = 0;
    if (mw_color_from_rgb_text(mw_ini_read(kSection, key, ""), 0, &c)) return c;
    // Without a usable colour under the key, a shade of the background is used, so the edges suit
    // a background changed alone.
    return mw_color_shade(back, shade);
  };
  st.highlight = color("HighLightColor", 2);
  st.shadow = color("ShadowColor", 1);
  st.text = color("TextColor", 0);
  st.palette = palette ? mw_globals_get()->palette : nullptr;
  const std::string height = mw_ini_read(kSection, "Height", "DEFAULT");
  st.height = -1;
  if (!height.empty() && lstrcmpiA(height.c_str(), "DEFAULT") != 0) {
    const int px = pi_attr_driver_units(nullptr, height.c_str(), 1);
    // The upper limit keeps the value within int16_t; zero, negative or larger results leave the
    // height at -1.
    if (px > 0 && px < 0x7FFF) st.height = static_cast<int16_t>(px);
  }
  // A text that is not a number reads as 0, which means no edges.
  st.shadow_width = static_cast<int16_t>(std::atoi(mw_ini_read(kSection, "ShadowWidth", "2")));
  const std::string flags = mw_ini_read(kSection, "Flags", "");
  st.style = MW_SB_SYSTEM_COLORS;
  if (has_word(flags, "STATUSBARCOLORS")) st.style &= static_cast<uint16_t>(~MW_SB_SYSTEM_COLORS);
  // Has no effect while a palette is in use.
  if (has_word(flags, "PURECOLORS") && !palette) st.style |= MW_SB_NEAREST_COLORS;
  if (has_word(flags, "ETCHEDIN")) st.style |= MW_SB_ETCHED_IN;
  s.font_spec = mw_ini_read(kSection, "Font", "SYSTEM_FIXED_FONT");
  st.font = s.font_spec.c_str();
  s.have_settings = true;
}

// The colours of a status attribute when both are r/g/b texts.
bool attribute_colors(uint32_t attribute, uint32_t *text, uint32_t *back, void *) {
  const char *fg = nullptr, *bg = nullptr;
  pi_attribute_colors(attribute, &fg, &bg);
  return fg && bg && mw_color_from_rgb_text(fg, 0, text) && mw_color_from_rgb_text(bg, 0, back);
}

}  // namespace

extern "C" {

int mw_statusbar_register_class(void *instance) {
  WNDCLASSA wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = statusbar_proc;
  wc.hInstance = static_cast<HINSTANCE>(instance);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kOwnClass;
  // A class that is already registered counts as success, so calling this again does no harm.
  return RegisterClassA(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS ? 0 : -1;
}

// Creates a hidden common status bar, replaces its procedure, attaches the data, sets the font and
// then shows it. Null settings stand for the shared ones, read from the ini file if that has not
// happened yet.
void *mw_statusbar_create(void *frame, const mw_statusbar_settings *settings) {
  if (!settings) {
    if (!sb().have_settings) read_settings();
    settings = &sb().settings;
  }
  mw_globals *g = mw_globals_get();
  RECT c{};
  GetClientRect(static_cast<HWND>(frame), &c);
  // Created with no size; mw_statusbar_fit gives the frame's bar its height.
  HWND w = CreateWindowExA(0, STATUSCLASSNAMEA, nullptr, WS_CHILD | WS_CLIPSIBLINGS | SBARS_SIZEGRIP, 0, c.bottom, 0, 0,
                           static_cast<HWND>(frame), reinterpret_cast<HMENU>(static_cast<intptr_t>(MW_STATUSBAR_ID)),
                           static_cast<HINSTANCE>(g->instance), nullptr);
  if (!w) return nullptr;
  mw_statusbar_init in{settings, nullptr};
  // The replaced procedure travels in the init structure, and init stores it for later forwarding.
  // Messages arriving between this line and MW_SBM_INIT find no data.
  in.previous =
      reinterpret_cast<void *>(SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(statusbar_proc)));
  SendMessageA(w, MW_SBM_INIT, 0, reinterpret_cast<LPARAM>(&in));
  // Must follow MW_SBM_INIT, since WM_SETFONT stores the font in the bar's data.
  mw_statusbar_set_font(w, settings->font ? settings->font : "SYSTEM_FIXED_FONT");
  qap_window_notify(QAP_WINDOW_STATUS_BAR, w);
  // Shows the bar without taking the activation from the current window.
  ShowWindow(w, SW_SHOWNA);
  sm_PiMfcAddStatusBar(w, mw_services_table);
  return w;
}

void mw_statusbar_start(void) {
  mw_globals *g = mw_globals_get();
  if (!g->frame || g->status_bar) return;
  read_settings();
  // The handle is stored before fitting, because mw_statusbar_fit finds the window through it.
  g->status_bar = mw_statusbar_create(g->frame, &sb().settings);
  mw_statusbar_fit();
}

// Resolves a spec first as a stock font name, then through the alias table, then as a font
// description. Cached fonts are counted, so SbState keeps one hold and the description needed to
// release it.
void mw_statusbar_set_font(void *window, const char *spec) {
  HWND w = static_cast<HWND>(window);
  if (!w) return;
  SbState &s = sb();
  HGDIOBJ font = nullptr;
  int stock = 0;
  if (spec && mw_stock_font_lookup(spec, &stock, nullptr)) {
    font = GetStockObject(stock);
  } else if (spec && *spec) {
    const char *alias = pi_alias_lookup(spec, pi_get_alias_table());
    mw_logfont lf{};
    if (mw_font_spec_to_logfont(&lf, alias ? alias : spec)) {
      font = mw_font_acquire(&lf);
      if (font && s.acquired != font) {
        if (s.acquired) mw_font_release(&s.acquired_desc);
        s.acquired = static_cast<HFONT>(font);
        s.acquired_desc = lf;
      } else if (font) {
        mw_font_release(&lf);  // the same font again: one hold is enough
      }
    }
  }
  // An unchanged font sends nothing and so repaints nothing. A spec that gives no font sets a null
  // font, and drawing then uses the context's default.
  if (reinterpret_cast<HGDIOBJ>(SendMessageA(w, WM_GETFONT, 0, 0)) != font)
    SendMessageA(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

int mw_status_font_set(const char *spec) {
  sb().font_spec = spec ? spec : "";
  if (!bar()) return 0;
  mw_statusbar_set_font(bar(), sb().font_spec.c_str());
  // The height is fitted to the new font first, then the pane widths are worked out again from its
  // metrics.
  mw_statusbar_fit();
  mw_statusbar_layout(1);
  return 0;
}

int mw_statusbar_fit(void) {
  mw_globals *g = mw_globals_get();
  HWND frame = static_cast<HWND>(g->frame), w = bar();
  // A minimised frame has no usable client area to place the bar in.
  if (!w || !frame || IsIconic(frame)) return 0;
  const LRESULT size = SendMessageA(w, MW_SBM_PREFERRED_SIZE, 0, 0);
  // The width half of the answer is ignored, as the request was for 0 characters.
  const int height = HIWORD(size);
  SendMessageA(w, SB_SETMINHEIGHT, height, 0);
  // Makes a common control of font height apply the new minimum height and place itself; for the
  // frame's bar it also renews the layout.
  SendMessageA(w, WM_SIZE, 0, 0);
  RECT rc{};
  GetClientRect(frame, &rc);
  SbData *d = data_of(w);
  if (d && d->height != -1) {
    // A bar of a set height does not place itself: it goes to the bottom.
    MoveWindow(w, 0, rc.bottom - height, rc.right, height, TRUE);
  }
  sm_PiMfcGetClientRect(&rc, mw_services_table);
  if (g->mdi_client)
    MoveWindow(static_cast<HWND>(g->mdi_client), rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
  return 1;
}

// Turns the current bar's sections into pane widths, edges and kinds and sends them to the window,
// whose procedure keeps them for drawing and hit tests. WM_SIZE calls it without refresh; font and
// section changes ask for one.
void mw_statusbar_layout(int refresh) {
  HWND w = bar();
  sbar_bar *b = sbar_current();
  if (!w || !b || b->sections.empty()) return;
  SbData *d = data_of(w);
  if (!d) return;
  int borders[3] = {0, 0, 0};
  SendMessageA(w, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
  RECT c{};
  GetClientRect(w, &c);
  const bool grip = (GetWindowLongPtrA(w, GWL_STYLE) & SBARS_SIZEGRIP) != 0;
  HDC dc = GetDC(w);
  HGDIOBJ old = d->font ? SelectObject(dc, d->font) : nullptr;
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  // Keeps to the 256 parts that the SB_SETPARTS handler accepts.
  const int n = std::min<int>(static_cast<int>(b->sections.size()), 256);
  std::vector<mw_sb_pane> panes(n);
  std::vector<int> kinds(n), edges(n);
  for (int i = 0; i < n; ++i) {
    const sbar_section &s = b->sections[i];
    int indicator = 0;
    // Indicator panes are as wide as their drawn text, so it is measured in the bar's font.
    if (const char *t = mw_statusbar_indicator(s.kind)) {
      SIZE e{};
      GetTextExtentPoint32A(dc, t, static_cast<int>(std::strlen(t)), &e);
      indicator = e.cx;
    }
    panes[i] = {s.kind, mw_statusbar_pane_width(s.kind, s.width, indicator, tm.tmAveCharWidth, tm.tmMaxCharWidth)};
    kinds[i] = s.kind;
  }
  if (old) SelectObject(dc, old);
  ReleaseDC(w, dc);
  // The vertical scroll bar's width serves as the width of the size grip.
  mw_statusbar_edges(panes.data(), n, c.left, c.right, borders[1], borders[2], grip, GetSystemMetrics(SM_CXVSCROLL),
                     edges.data());
  SendMessageA(w, SB_SETPARTS, n, reinterpret_cast<LPARAM>(edges.data()));
  SendMessageA(w, MW_SBM_KINDS, n, reinterpret_cast<LPARAM>(kinds.data()));
  if (refresh && d->previous) {
    // Done after the kinds have arrived, because the border flag of an item depends on its pane's
    // kind.
    resend_panes(w, d);
    SendMessageA(w, SB_SETPARTS, n, reinterpret_cast<LPARAM>(edges.data()));
    mw_statusbar_lock_keys();
  }
  InvalidateRect(w, nullptr, TRUE);
}

// Brings the sections for one lock key into line with the keyboard. The text is the indicator or
// empty, which draw_pane turns into normal or grey.
void mw_statusbar_lock_key(int vk) {
  int kind = 0;
  switch (vk) {
    case VK_CAPITAL: kind = 6; break;
    case VK_NUMLOCK: kind = 7; break;
    case VK_SCROLL: kind = 8; break;
    default: return;
  }
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  // The low bit of a key's state is its toggle, on or off; the high bit would say whether the key
  // is down.
  const char *text = (keys[vk] & 1) ? mw_statusbar_indicator(kind) : "";
  sbar_bar *b = sbar_current();
  if (!b) return;
  for (size_t i = 0; i < b->sections.size(); ++i)
    if (b->sections[i].kind == kind) sm_sb_settext(static_cast<int>(i), text);
  if (HWND w = bar()) InvalidateRect(w, nullptr, TRUE);
}

void mw_statusbar_lock_keys(void) {
  mw_statusbar_lock_key(VK_NUMLOCK);
  mw_statusbar_lock_key(VK_CAPITAL);
  mw_statusbar_lock_key(VK_SCROLL);
}

// Draws one owner-drawn part of the common control from a DRAWITEMSTRUCT. Returns 0 when the
// window has no bar data or the part does not exist, 1 once drawn.
int mw_statusbar_draw_item(void *item) {
  auto *di = static_cast<DRAWITEMSTRUCT *>(item);
  HWND w = di ? di->hwndItem : nullptr;
  SbData *d = w ? data_of(w) : nullptr;
  if (!d) return 0;
  const int n = static_cast<int>(SendMessageA(w, SB_GETPARTS, 0, 0));
  if (static_cast<int>(di->itemID) >= n) return 0;
  RECT r{};
  pane_rect(w, d, static_cast<int>(di->itemID), &r);
  draw_pane(w, d, di->hDC, static_cast<int>(di->itemID), r);
  return 1;
}

// Brings a pending status record to the screen: the text first, then just the run changes that
// alter something. The target is the form's own bar if it has one, otherwise the frame's.
int mw_status_set(void *data, int) {
  auto *q = static_cast<pi_status_request *>(data);
  if (!q || !q->pending || !q->pending->record) return 0;
  HWND w = bar();
  if (q->form) {
    // A form's own status window is its form window's child of the bar's id.
    HWND form = static_cast<HWND>(mw_form_hwnd(q->form));
    if (HWND own = form ? GetDlgItem(form, MW_STATUSBAR_ID) : nullptr) w = own;
  }
  if (!w) return 0;
  const pi_status_rec *rec = q->pending->record;
  const int length = std::max(0, pi_status_length(rec));
  std::string text;
  try {
    text.resize(static_cast<size_t>(length));
  } catch (...) {
    return 0;  // the bar keeps its old text
  }
  const int copied = pi_status_text(rec, text.data(), length);
  // Cut to what was really copied, so the length used for the runs matches the text sent.
  text.resize(static_cast<size_t>(std::max(0, copied)));
  // The procedure copies the text into its own string, so the local one can go when this function
  // returns.
  SendMessageA(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  const int count = std::max(0, pi_status_segment_count(rec));
  std::vector<pi_status_seg> segs(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) pi_status_segment(rec, &segs[i], i);
  const auto changes = fw::mswin::status_run_changes(segs.data(), count, q->pending->first,
                                                     static_cast<int>(text.size()), attribute_colors, nullptr);
  // Runs that come out as they are need no messages (and no repaint).
  if (SbData *d = data_of(w)) {
    // The changes are tried on a copy, leaving the window's runs untouched until the messages
    // arrive.
    fw::mswin::StatusRuns after = d->runs;
    for (const auto &c : changes) fw::mswin::status_apply_change(after, c);
    if (same_runs(after.runs, d->runs.runs)) return 0;
  }
  // A null lp on an insert asks for the default run, the same meaning has_run false has in
  // status_apply_change.
  for (const auto &c : changes) {
    if (c.message == MW_SBM_RUNS_DELETE) SendMessageA(w, MW_SBM_RUNS_DELETE, c.column, 0);
    else SendMessageA(w, MW_SBM_RUN_INSERT, c.column, c.has_run ? reinterpret_cast<LPARAM>(&c.run) : 0);
  }
  return 0;
}

// Paints a form's own bar at once instead of waiting for its next WM_PAINT; the frame's bar is not
// touched.
int mw_status_sync(void *data, int) {
  HWND form = data ? static_cast<HWND>(mw_form_hwnd(data)) : nullptr;
  if (HWND own = form ? GetDlgItem(form, MW_STATUSBAR_ID) : nullptr) UpdateWindow(own);
  return 0;
}

int mw_status_layout(void *, int) {
  mw_statusbar_layout(1);
  return 0;
}

void mw_status_layout_free(void) {
  SbState &s = sb();
  // The release needs the stored description, so it comes before the state is cleared.
  if (s.acquired) mw_font_release(&s.acquired_desc);
  // The state is reset in place, not deleted, so a later call to sb() still finds a valid object.
  s = SbState{};
}

}  // extern "C"
