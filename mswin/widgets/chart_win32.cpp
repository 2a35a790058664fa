// Chart windows: each chart box has one hidden child window of class
// "graphchart" until its first rendering. The chart library draws the
// current chart into an off-screen bitmap of the window's client size
// ("WinDevice", then "Draw"); the window shows that bitmap whenever it must
// be shown again. The library can also export the chart as a metafile.
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "display/tab_decks.h"
#include "foundation/os/os.h"
#include "mswin/mw_boxes.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_globals.h"
#include "mswin/widgets/mw_chart.h"
#include "mswin/widgets/mw_tooltips.h"
#include "pi/pi.h"
#include "pi/pi_boxes.h"
#include "pi/pi_form.h"
#include "pi/pi_ops.h"
#include "pi/pi_records.h"
#include "platform/chart_engine/chart_engine.h"
#include "screen/objects.h"

namespace {

constexpr char kClass[] = "graphchart";
constexpr int kChartId = -2;

mw_draw_node *node_of(void *record) {
  return record ? static_cast<mw_draw_node *>(pi_graphic_driver_data(static_cast<pi_box_rec *>(record))) : nullptr;
}
HWND live(void *w) { return w && IsWindow(static_cast<HWND>(w)) ? static_cast<HWND>(w) : nullptr; }
HWND form_window(const mw_draw_node *n) { return n && n->form ? live(n->form->window) : nullptr; }
pi_box_rec *record_of(const mw_draw_node *n) { return n ? static_cast<pi_box_rec *>(n->object) : nullptr; }

// Hidden by a tab card that is not on top.
bool card_hidden(const mw_draw_node *n) {
  pi_box_rec *b = record_of(n);
  return b && b->box && tab_widget_hidden(b->box) != 0;
}

// The node's rectangle in the form window's client coordinates.
RECT client_rect(const mw_draw_node *n) {
  const int x = n->x - n->form->scroll_x, y = n->y - n->form->scroll_y;
  return RECT{x, y, x + n->width, y + n->height};
}

// Copies the bitmap into a device context of the window.
void blit_to(HDC dc, HBITMAP bitmap) {
  if (!dc || !bitmap) return;
  HDC mem = CreateCompatibleDC(dc);
  if (!mem) return;
  HGDIOBJ was = SelectObject(mem, bitmap);
  SetMapMode(mem, GetMapMode(dc));
  BITMAP bm{};
  GetObjectA(bitmap, sizeof bm, &bm);
  POINT origin{0, 0};
  DPtoLP(mem, &origin, 1);
  POINT size{bm.bmWidth, bm.bmHeight};
  DPtoLP(dc, &size, 1);
  BitBlt(dc, 0, 0, size.x, size.y, mem, origin.x, origin.y, SRCCOPY);
  SelectObject(mem, was);
  DeleteDC(mem);
}

void wc_chart_blit(HWND window, HBITMAP bitmap) {
  if (!window || !bitmap) return;
  HDC dc = GetDC(window);
  blit_to(dc, bitmap);
  ReleaseDC(window, dc);
}

int invoke(int ordinal, std::initializer_list<chart_arg> args) {
  return chart_engine_invoke(ordinal, args.begin(), static_cast<int>(args.size()));
}

// A new bitmap of the window's client size with the current chart drawn
// into it; the old one is deleted. Library failures are reported and the
// bitmap is returned with whatever it holds.
HBITMAP wc_chart_render(HWND window, HBITMAP old) {
  if (old) DeleteObject(old);
  RECT r{};
  GetClientRect(window, &r);
  const int w = r.right > 0 ? r.right : 1, h = r.bottom > 0 ? r.bottom : 1;
  HDC wdc = GetDC(window);
  HBITMAP bitmap = CreateCompatibleBitmap(wdc, w, h);
  HDC mem = CreateCompatibleDC(wdc);
  ReleaseDC(window, wdc);
  if (!bitmap || !mem) {
    if (mem) DeleteDC(mem);
    return bitmap;
  }
  HGDIOBJ was = SelectObject(mem, bitmap);
  // A new bitmap's content is undefined: it starts white.
  PatBlt(mem, 0, 0, w, h, WHITENESS);
  // Device context handles keep their meaning in 32 bits.
  const int32_t dc32 = static_cast<int32_t>(reinterpret_cast<intptr_t>(mem));
  const int32_t device[3] = {CHART_DEVICE_WIN_DC, dc32, dc32};
  const int rc = invoke(CHO_WIN_DEVICE, {chart_arg{CA_TEXT, 0, 0.0, "", nullptr},
                                         chart_arg{CA_BLOCK, 0, 0.0, reinterpret_cast<const char *>(device), nullptr}});
  if (rc < 0) wc_chart_warn("WinDevice", rc);
  if (rc == 0) {
    const int drawn = invoke(CHO_DRAW, {chart_arg{CA_INT, 1, 0.0, nullptr, nullptr}});
    if (drawn < 0) wc_chart_warn("Draw", drawn);
  }
  SelectObject(mem, was);
  DeleteDC(mem);
  return bitmap;
}

LRESULT CALLBACK wc_chart_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NOTIFY:
      if (wc_tooltip_need_text(w, reinterpret_cast<void *>(lp))) return 1;
      break;
    case WM_PAINT: {
      // The last rendering shown again when the window is uncovered (a window
      // that painted nothing would show what lay under it).
      auto *n = reinterpret_cast<mw_draw_node *>(GetWindowLongPtrA(w, 0));
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      if (n && n->chart_drawn && !card_hidden(n)) blit_to(dc, static_cast<HBITMAP>(n->chart_bitmap));
      EndPaint(w, &ps);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace

extern "C" {

int wc_chart_register_class(void *instance) {
  WNDCLASSA wc{};
  wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = wc_chart_proc;
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = static_cast<HINSTANCE>(instance);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = nullptr;
  wc.lpszClassName = kClass;
  return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS ? 1 : 0;
}

int wc_chart_create(void *record) {
  mw_draw_node *n = node_of(record);
  HWND form = form_window(n);
  if (!n || !form) return 0;
  HINSTANCE instance = static_cast<HINSTANCE>(mw_globals_get()->instance);
  HWND w = CreateWindowExA(0, kClass, nullptr, WS_CHILD, 0, 0, 100, 100, form,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(kChartId)),
                           instance ? instance : GetModuleHandleA(nullptr), nullptr);
  if (!w) return 0;
  n->window = w;
  SetWindowLongPtrA(w, 0, reinterpret_cast<LONG_PTR>(n));
  // At the box's place from the start: a chart whose rectangle never changes
  // gets no placing op.
  const RECT r = client_rect(n);
  MoveWindow(w, r.left, r.top, n->width, n->height, FALSE);
  pi_driver_call(PI_OP_NOTE_CHART_WINDOW, 0, record_of(n)->box);
  wc_tooltip_add_tools(w);
  return 0;
}

int wc_chart_place(void *record, int x, int y, int width, int height) {
  mw_draw_node *n = node_of(record);
  if (!n) return -2;
  if (n->x == x && n->y == y && n->width == width && n->height == height) return 0;
  HWND form = form_window(n);
  RECT old = client_rect(n);
  if (form) InvalidateRect(form, &old, TRUE);
  n->x = x, n->y = y, n->width = width, n->height = height;
  const RECT now = client_rect(n);
  if (HWND w = live(n->window)) MoveWindow(w, now.left, now.top, width, height, FALSE);
  if (form) InvalidateRect(form, &now, FALSE);
  if (pi_box_rec *b = record_of(n)) pi_graphic_schedule_update(b->box, PI_BU_CHART_REBUILD);
  return 0;
}

int wc_chart_draw(void *record, int flag) {
  mw_draw_node *n = node_of(record);
  if (!n) return -2;
  HWND w = live(n->window);
  if (flag) {
    if (w) {
      n->chart_bitmap = wc_chart_render(w, static_cast<HBITMAP>(n->chart_bitmap));
      if (!card_hidden(n)) wc_chart_blit(w, static_cast<HBITMAP>(n->chart_bitmap));
      if (!IsWindowVisible(w) && !pi_graphic_hidden(record_of(n))) ShowWindow(w, SW_SHOW);
      n->chart_drawn = 1;
    }
  } else if (n->chart_drawn && !card_hidden(n)) {
    wc_chart_blit(w, static_cast<HBITMAP>(n->chart_bitmap));
  }
  pi_driver_call(PI_OP_NOTE_GRAPHIC_DRAWN, 0, n);
  return 0;
}

int wc_chart_available(void) { return 1; }

int wc_chart_export_metafile(const char *target) {
  const int rc = invoke(CHO_EXPORT_METAFILE, {chart_arg{CA_TEXT, 0, 0.0, target ? target : "", nullptr},
                                              chart_arg{CA_INT, 1, 0.0, nullptr, nullptr},
                                              chart_arg{CA_INT, 256, 0.0, nullptr, nullptr},
                                              chart_arg{CA_INT, 256, 0.0, nullptr, nullptr}});
  if (rc < 0) wc_chart_warn("ExportToMetafile", rc);
  return rc == 0 ? -18 : -3;
}

void wc_chart_mark_redraw(pi_form_rec *form) {
  scr_record *s = form ? form->screen : nullptr;
  if (!s) return;
  for (obj_box *b = s->boxes; b; b = b->next) {
    pi_box_rec *r = pi_graphic_record(b);
    if (r && r->kind == PI_GK_CHART) pi_graphic_schedule_update(b, PI_BU_CHART_REBUILD);
  }
}

int mw_charts_mark_redraw(void *box) {
  auto *b = static_cast<obj_box *>(box);
  pi_form_rec *f = b && b->screen ? pi_form_of(b->screen) : nullptr;
  if (f && pi_get_driver_data(f)) wc_chart_mark_redraw(f);
  return 0;
}

void wc_chart_free(mw_draw_node *n) {
  if (!n) return;
  if (HWND w = live(n->window)) wc_tooltip_remove_tools(w);
  if (n->chart_bitmap) DeleteObject(static_cast<HBITMAP>(n->chart_bitmap));
  n->chart_bitmap = nullptr;
  n->chart_drawn = 0;
}

obj_box *wc_chart_box_of(void *window) {
  HWND w = live(window);
  if (!w) return nullptr;
  char cls[sizeof kClass + 1] = {};
  if (!GetClassNameA(w, cls, sizeof cls) || lstrcmpiA(cls, kClass) != 0) return nullptr;
  auto *n = reinterpret_cast<mw_draw_node *>(GetWindowLongPtrA(w, 0));
  pi_box_rec *b = n && n->window == w ? record_of(n) : nullptr;
  return b ? b->box : nullptr;
}

void wc_chart_end(void) {}

void wc_chart_warn(const char *name, int result) {
  char text[160];
  std::snprintf(text, sizeof text, "Warning: chart <%s> failed: %d", name ? name : "", result);
  sm_err_print(text, 1);
}

}  // extern "C"
