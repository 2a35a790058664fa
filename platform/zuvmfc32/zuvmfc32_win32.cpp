// zuvmfc32.dll: toolbars, splitter panes, the frame's status bar and message
// pre-processing for the window driver. It keeps the services table it was
// started with and the windows it looks after; it calls the engine only
// through that table.
#include "platform/zuvmfc32/zuvmfc32.h"

#include <algorithm>
#include <vector>

#include "mswin/mw_globals.h"
#include "platform/zuvmfc32/zuvmfc32_internal.h"

namespace {

// The library's one state record.
struct Library {
  std::vector<HWND> status_bars;  // bars registered with sm_PiMfcAddStatusBar
};

Library &lib() {
  static Library l;
  return l;
}

bool own_status_bar(HWND window) {
  auto &bars = lib().status_bars;
  return window && std::find(bars.begin(), bars.end(), window) != bars.end();
}

// Windows that were destroyed behind the library's back leave its lists.
void forget_dead_windows() {
  auto &bars = lib().status_bars;
  bars.erase(std::remove_if(bars.begin(), bars.end(), [](HWND w) { return !IsWindow(w); }), bars.end());
}

}  // namespace

namespace zuv {

zuv_services &kept_services() {
  static zuv_services services = nullptr;
  return services;
}

HWND frame_window(zuv_services given) {
  zuv_services s = given ? given : kept_services();
  const auto *globals = s ? static_cast<const mw_globals *>(s[MW_SVC_GLOBALS]) : nullptr;
  HWND frame = globals ? static_cast<HWND>(globals->frame) : nullptr;
  return frame && IsWindow(frame) ? frame : nullptr;
}

HINSTANCE module_instance() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&kept_services), &module);
  return module;
}

// The frame's own size handling asks sm_PiMfcGetClientRect again.
void frame_relayout(HWND frame) {
  if (!frame || IsIconic(frame)) return;
  RECT r{};
  GetClientRect(frame, &r);
  SendMessageA(frame, WM_SIZE, IsZoomed(frame) ? SIZE_MAXIMIZED : SIZE_RESTORED, MAKELPARAM(r.right, r.bottom));
}

}  // namespace zuv

extern "C" {

void sm_PiMfcInitToolBar(zuv_services services) { zuv::kept_services() = services; }

void sm_PiMfcCleanUp(zuv_services services) {
  auto &l = lib();
  // The status bar is the driver's window: the library only lets go of it.
  l.status_bars.clear();
  zuv::toolbars_clean_up();
  zuv::splitters_clean_up();
  zuv::kept_services() = nullptr;
}

int sm_PiMfcPreTranslateMessage(MSG *message, zuv_services services) {
  (void)services;
  // The toolbars relay the mouse to their own tooltips; no message is taken.
  (void)message;
  return 0;
}

void sm_PiMfcToolBarProcessOnIdle(zuv_services services) {
  (void)services;
  // Tool states are set by the driver as they change; only windows gone are
  // forgotten here.
  forget_dead_windows();
}

int sm_PiMfcNotify(HWND frame, WPARAM wparam, LPARAM lparam, zuv_services services) {
  (void)frame;
  (void)wparam;
  (void)lparam;
  (void)services;
  // The toolbars report to the library's own window; the frame's
  // notifications are the driver's.
  return 0;
}

void sm_PiMfcSysColorChange(void) {
  // The bars repaint in the new colours.
  forget_dead_windows();
  for (HWND bar : lib().status_bars) InvalidateRect(bar, nullptr, TRUE);
}

int sm_PiMfcAddStatusBar(HWND bar, zuv_services services) {
  (void)services;
  if (!bar || !IsWindow(bar)) return -1;
  if (!own_status_bar(bar)) lib().status_bars.push_back(bar);
  return 0;
}

int sm_PiMfcStatusBarWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (!own_status_bar(window)) return 0;
  // A bar going away leaves the list; the message is still the bar's own.
  if (message == WM_NCDESTROY) {
    auto &bars = lib().status_bars;
    bars.erase(std::remove(bars.begin(), bars.end(), window), bars.end());
  }
  // The bar draws its panes itself (the driver's procedure); the library
  // takes none of its messages.
  (void)wparam;
  (void)lparam;
  return 0;
}

int sm_PiMfcGetClientRect(RECT *rect, zuv_services services) {
  (void)services;
  if (!rect) return 0;
  forget_dead_windows();
  // The shown toolbar goes at the top, under the menu bar.
  zuv::toolbars_layout(rect);
  // Each visible bar takes its height off the bottom of the area.
  for (HWND bar : lib().status_bars) {
    if (!IsWindowVisible(bar)) continue;
    RECT r{};
    GetWindowRect(bar, &r);
    rect->bottom -= r.bottom - r.top;
    if (rect->bottom < rect->top) rect->bottom = rect->top;
  }
  return 1;
}

}  // extern "C"
