// The MDI frame window: its procedure, the subclass of its MDI client
// (wallpaper, popup requests, scroll bars tidied when a child goes), the
// frame-property op and the menu-loop time-out.
#include <windows.h>

#include <cstring>

#include "executive/screen_open.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"
#include "foundation/startup/startup.h"
#include "mswin/graphics/mw_graphics.h"
#include "mswin/images/mw_images.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_frame.h"
#include "mswin/mw_menus.h"
#include "mswin/mw_mouse.h"
#include "mswin/mw_pending.h"
#include "mswin/mw_statusbar.h"
#include "mswin/widgets/mw_combo.h"
#include "mswin/services_table.h"
#include "pi/pi.h"
#include "pi/pi_ops.h"
#include "pi/pi_queue.h"
#include "pi/pi_updates.h"
#include "platform/zuvmfc32/zuvmfc32.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/props_app.h"

using fw::mswin::state;

namespace {

constexpr int kCloseAppKey = 0x102;    // CLAPP (the core's key table clashes with windows.h)
constexpr int kStatusBarId = 0xE8FE;
constexpr UINT kHelpMessage = 0x464;
constexpr UINT_PTR kMenuTimer = 366;   // the menu time-out's timer id
constexpr UINT kMenuTimerPeriod = 100;
constexpr uint32_t kFocusEventBit = 1u << 8;  // behaviour bit of the focus-change hook

HWND frame() { return static_cast<HWND>(mw_globals_get()->frame); }
HWND client() { return static_cast<HWND>(mw_globals_get()->mdi_client); }

struct FrameState {
  HMENU menu = nullptr;  // the last WM_MENUSELECT
  UINT item = 0;
  int timeout = -1;        // seconds; negative: never
  DWORD last_activity = 0;  // tick count of the last message passed on
};
FrameState &fs() {
  static FrameState s;
  return s;
}

// The ALT key of a menu character, or 0 when it is no letter or digit.
int alt_key_of(WPARAM wp) {
  const int c = LOWORD(wp) & 0xFF;
  if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return 0;
  return ((c & 0x5F) << 8) | 3;
}

BOOL CALLBACK tell_colour_change(HWND child, LPARAM) {
  if (GetParent(child) == client()) SendMessageA(child, WM_SYSCOLORCHANGE, 0, 0);
  return TRUE;
}

// The MDI client's area: the frame's client less the support library's bars.
void fit_client(HWND w) {
  RECT rc{};
  GetClientRect(w, &rc);
  sm_PiMfcGetClientRect(&rc, mw_services_table);
  if (client()) MoveWindow(client(), rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
}

void menu_timeout_read() {
  // PENDING: core error state (kept across the property read); the read sets
  // no error today.
  fs().timeout = sm_prop_get_int(PR_APPLICATION, PR_MENU_IDLE_TIMEOUT);
}

LRESULT pass_on(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (mw_menu_activity(m)) fs().last_activity = GetTickCount();
  return DefFrameProcA(w, client(), m, wp, lp);
}

// ---- the MDI client subclass ----

LRESULT call_client(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  auto proc = reinterpret_cast<WNDPROC>(mw_globals_get()->mdi_client_proc);
  return proc ? CallWindowProcA(proc, w, m, wp, lp) : DefWindowProcA(w, m, wp, lp);
}

struct Union {
  RECT rect{};
  bool any = false;
  bool maximised = false;
};
BOOL CALLBACK unite_child(HWND child, LPARAM lp) {
  auto *u = reinterpret_cast<Union *>(lp);
  if (GetParent(child) != client() || !IsWindowVisible(child) || IsIconic(child)) return TRUE;
  if (IsZoomed(child)) u->maximised = true;
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, client(), reinterpret_cast<POINT *>(&r), 2);
  if (u->any) UnionRect(&u->rect, &u->rect, &r);
  else u->rect = r;
  u->any = true;
  return TRUE;
}

// Scrolls the client to a bar's minimum.
void back_to_minimum(HWND w, int bar) {
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_POS, 0, 0, 0, 0, 0};
  GetScrollInfo(w, bar, &si);
  if (si.nPos == si.nMin) return;
  const UINT m = bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
  call_client(w, m, MAKEWPARAM(SB_THUMBPOSITION, si.nMin), 0);
}

// After a child went: a bar whose contents now fit is scrolled back to its
// minimum, which takes it away.
void tidy_scroll_bars(HWND w) {
  const LONG_PTR style = GetWindowLongPtrA(w, GWL_STYLE);
  const bool h = (style & WS_HSCROLL) != 0, v = (style & WS_VSCROLL) != 0;
  if (!h && !v) return;
  Union u;
  EnumChildWindows(w, unite_child, reinterpret_cast<LPARAM>(&u));
  if (u.maximised) return;
  RECT cr{};
  GetClientRect(w, &cr);
  const int bar_w = GetSystemMetrics(SM_CXVSCROLL), bar_h = GetSystemMetrics(SM_CYHSCROLL);
  // With no child left everything fits: the client scrolls back to the start.
  const int union_w = u.any ? u.rect.right - u.rect.left : 0, union_h = u.any ? u.rect.bottom - u.rect.top : 0;
  const bool fits_w = cr.right + (v ? bar_w : 0) >= union_w && (!u.any || u.rect.left >= 0);
  const bool fits_h = cr.bottom + (h ? bar_h : 0) >= union_h && (!u.any || u.rect.top >= 0);
  if (h && (cr.right + ((v && fits_h) ? bar_w : 0) >= union_w)) back_to_minimum(w, SB_HORZ);
  if (v && (cr.bottom + ((h && fits_w) ? bar_h : 0) >= union_h)) back_to_minimum(w, SB_VERT);
}

struct WallpaperPaint {
  HBITMAP picture;
  bool centred;
  HWND window;
};

void paint_wallpaper_part(HDC dc, const RECT *part, void *data) {
  auto *p = static_cast<WallpaperPaint *>(data);
  RECT cr{};
  GetClientRect(p->window, &cr);
  const int client[4] = {cr.left, cr.top, cr.right, cr.bottom};
  if (!p->centred) {
    // Tiled straight onto the screen, the tiles moving with the client's scroll.
    const int scroll[2] = {GetScrollPos(p->window, SB_HORZ), GetScrollPos(p->window, SB_VERT)};
    POINT old{};
    OffsetViewportOrgEx(dc, -scroll[0], -scroll[1], &old);
    img_blit_bitmap(p->picture, scroll, client, dc, 0);
    SetViewportOrgEx(dc, old.x, old.y, nullptr);
    return;
  }
  // Centred: the monitor's part drawn off screen over the workspace colour,
  // then copied in one step.
  const int w = part->right - part->left, h = part->bottom - part->top;
  if (w <= 0 || h <= 0) return;
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bm = mem ? CreateCompatibleBitmap(dc, w, h) : nullptr;
  if (bm) {
    HGDIOBJ old_bm = SelectObject(mem, bm);
    HBRUSH ws = CreateSolidBrush(GetSysColor(COLOR_APPWORKSPACE));
    RECT all{0, 0, w, h};
    FillRect(mem, &all, ws);
    DeleteObject(ws);
    SetViewportOrgEx(mem, -part->left, -part->top, nullptr);
    img_blit_bitmap(p->picture, nullptr, client, mem, 1);
    SetViewportOrgEx(mem, 0, 0, nullptr);
    BitBlt(dc, part->left, part->top, w, h, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old_bm);
    DeleteObject(bm);
  }
  if (mem) DeleteDC(mem);
}

void paint_wallpaper(HWND w) {
  RECT update{};
  if (GetUpdateRect(w, &update, FALSE)) InvalidateRect(w, nullptr, FALSE);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  mw_globals *g = mw_globals_get();
  WallpaperPaint p{static_cast<HBITMAP>(g->wallpaper), (g->flags & MW_F_WALLPAPER_CENTRED) != 0, w};
  mw_paint_per_monitor(dc, &ps.rcPaint, paint_wallpaper_part, &p);
  EndPaint(w, &ps);
}

}  // namespace

extern "C" {

LRESULT CALLBACK mw_frame_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  mw_globals *g = mw_globals_get();
  switch (m) {
    case WM_DESTROY:
      if (g->help_file) WinHelpA(w, g->help_file, HELP_QUIT, 0);
      // The driver's own clean-up destroys the frame while the engine ends.
      if (!state().cleaned && sm_inquire(I_BSNESS)) rt_shutdown();
      g->flags |= MW_F_ENDING;
      g->frame = g->mdi_client = nullptr;
      return 0;
    case WM_SIZE:
      if (!mw_statusbar_fit()) fit_client(w);
      return 0;
    case WM_CLOSE:
      pi_queue_push_key(kCloseAppKey);
      mw_frame_placement_write();
      return 0;
    case WM_QUERYENDSESSION:
      return rt_query_end_session(1, (lp & ENDSESSION_LOGOFF) ? 1 : 0) ? TRUE : FALSE;
    case WM_ENDSESSION:
      rt_end_session(wp ? 1 : 0, (lp & ENDSESSION_LOGOFF) ? 1 : 0);
      if (wp && !state().cleaned && sm_inquire(I_BSNESS)) rt_shutdown();
      return 0;
    case WM_SYSCOLORCHANGE:
      mw_3d_colors_init();
      sm_PiMfcSysColorChange();
      if (client()) EnumChildWindows(client(), tell_colour_change, 0);
      break;
    case WM_ACTIVATEAPP:
      if (wp) {
        pi_active_form_reset();
        mw_statusbar_lock_keys();
      }
      if (prop_behaviour_flags() & kFocusEventBit) pi_queue_app_focus(wp ? 1 : 0);
      break;
    case WM_SETCURSOR:
      if ((g->flags & MW_F_HELP_MODE) && g->help_cursor) {
        SetCursor(static_cast<HCURSOR>(g->help_cursor));
        return TRUE;
      }
      if ((g->flags & MW_F_WAIT_CURSOR) && g->wait_cursor) {
        SetCursor(static_cast<HCURSOR>(g->wait_cursor));
        return TRUE;
      }
      break;
    case WM_DRAWITEM:
      if (wp == kStatusBarId) return mw_statusbar_draw_item(reinterpret_cast<void *>(lp));
      break;
    case WM_NOTIFY:
      if (sm_PiMfcNotify(w, wp, lp, mw_services_table)) return 1;
      break;
    case WM_NCLBUTTONDOWN:
    case WM_LBUTTONDOWN:
      wc_combo_close_dropdown(w);
      break;
    case WM_COMMAND:
      if (LOWORD(wp) == kStatusBarId && HIWORD(wp) == 1) {
        mw_statusbar_click(reinterpret_cast<void *>(lp));
        return 0;
      }
      // A toolbar's command word carries the engine item (1000 + index) in
      // its high word and an Edit command (21-26) or 0 in its low word.
      if (mw_menu_command(LOWORD(wp) == 0 && HIWORD(wp) >= MW_CMD_ITEM_BASE ? HIWORD(wp) : LOWORD(wp))) return 0;
      break;
    case WM_INITMENU:
      mw_edit_items_enable(reinterpret_cast<void *>(wp));
      return 0;
    case WM_MENUSELECT:
      fs().menu = reinterpret_cast<HMENU>(lp);
      fs().item = static_cast<UINT>(wp);
      if (mw_menu_select(static_cast<unsigned>(wp), reinterpret_cast<void *>(lp)) == 0) return 0;
      break;
    case WM_MENUCHAR: {
      const LRESULT r = pass_on(w, m, wp, lp);
      if (HIWORD(r) != 0) return r;
      if (const int key = alt_key_of(wp)) {
        pi_queue_push_key(key);
        return 0x10000;
      }
      return r;
    }
    case WM_ENTERMENULOOP:
      menu_timeout_read();
      SetTimer(w, kMenuTimer, kMenuTimerPeriod, nullptr);
      break;
    case WM_EXITMENULOOP:
      KillTimer(w, kMenuTimer);
      break;
    case WM_TIMER:
      if (wp == kMenuTimer) {
        if (mw_menu_timeout_due(fs().timeout, fs().last_activity, GetTickCount())) SendMessageA(w, WM_CANCELMODE, 0, 0);
        return 0;
      }
      break;
    case WM_DROPFILES:
      pi_driver_call(PI_OP_NOTE_FILES_DROPPED, 0, reinterpret_cast<void *>(wp));
      return 0;
    case WM_QUERYNEWPALETTE:
      return mw_palette_realize_window(w);
    case WM_PALETTECHANGED:
      mw_palette_changed(reinterpret_cast<HWND>(wp), w);
      return 0;
    case kHelpMessage:
      if (wp == 2) {
        PostMessageA(w, WM_KEYDOWN, VK_MENU, 0);
        mw_menu_item_help(fs().item, fs().menu);
      } else {
        // PENDING: Windows driver help (help for the current field of the current form).
      }
      return 0;
    default:
      break;
  }
  return pass_on(w, m, wp, lp);
}

LRESULT CALLBACK mw_mdiclient_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  mw_globals *g = mw_globals_get();
  switch (m) {
    case WM_WINDOWPOSCHANGED:
      InvalidateRect(w, nullptr, TRUE);
      break;
    case WM_RBUTTONDOWN:
      mw_popup_menu_request(w);
      return 0;
    case WM_MDIDESTROY: {
      const LRESULT r = call_client(w, m, wp, lp);
      tidy_scroll_bars(w);
      return r;
    }
    default:
      break;
  }
  if (g->wallpaper) {
    switch (m) {
      case WM_PAINT:
        paint_wallpaper(w);
        return 0;
      case WM_ERASEBKGND:
        return 0;
      case WM_HSCROLL:
      case WM_VSCROLL:
        InvalidateRect(w, nullptr, (g->flags & MW_F_WALLPAPER_CENTRED) ? TRUE : FALSE);
        break;
      case WM_SIZE:
      case WM_WINDOWPOSCHANGED: {
        // Scroll bars shown or hidden change the client without moving the
        // window, and the kept bits would leave a centred picture off centre.
        const LRESULT r = call_client(w, m, wp, lp);
        RECT cr{};
        GetClientRect(w, &cr);
        static SIZE last{-1, -1};
        if (cr.right != last.cx || cr.bottom != last.cy) {
          last = SIZE{cr.right, cr.bottom};
          InvalidateRect(w, nullptr, FALSE);
        }
        return r;
      }
      default:
        break;
    }
  }
  return call_client(w, m, wp, lp);
}

void mw_mdi_client_subclass(void *window) {
  HWND c = static_cast<HWND>(window);
  if (!c) return;
  mw_globals_get()->mdi_client_proc =
      reinterpret_cast<void *>(SetWindowLongPtrA(c, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(mw_mdiclient_proc)));
}

int mw_frame_property(void *data, int arg) {
  auto *req = static_cast<pi_frame_prop_request *>(data);
  if (!req || !req->value) return 1;
  mw_globals *g = mw_globals_get();
  switch (req->property) {
    case MW_FRAME_TITLE:
      if (arg) {
        char *copy = fw::mswin::heap_copy(req->value->text ? req->value->text : "");
        if (copy) {
          if (g->frame_title) sm_ffree(g->frame_title);
          g->frame_title = copy;
          if (frame()) SetWindowTextA(frame(), copy);
        }
      } else {
        req->value->text = g->frame_title ? g->frame_title : "";
      }
      return 1;
    case MW_FRAME_HELP_FILE:
      if (arg && req->value->text) {
        const char *found = sm_fi_path(req->value->text);
        fw::mswin::set_text(g->help_file, found ? found : req->value->text);
      }
      return 1;
    default: {
      // The application font (3336) and, for any other code, the status-line font.
      struct {
        int code;
        char *value;
      } font{req->property, const_cast<char *>(req->value->text)};
      mw_font_property(arg ? 1 : 0, &font);
      if (!arg) req->value->text = font.value;
      return 1;
    }
  }
}

void mw_frame_menu_selection(void **menu, unsigned *item) {
  if (menu) *menu = fs().menu;
  if (item) *item = fs().item;
}

}  // extern "C"
