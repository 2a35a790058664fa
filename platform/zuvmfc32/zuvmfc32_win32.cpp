// zuvmfc32.dll: toolbars, splitter panes, the frame's status bar and message
// pre-processing for the window driver. It keeps the services table it was
// started with and the windows it looks after; it calls the engine only
// through that table.
#include "platform/zuvmfc32/zuvmfc32.h"

#include <algorithm>
#include <vector>

#include "platform/zuvmfc32/services_slots.h"

namespace {

constexpr const char *kSplitterClass = "zuvsplitter";

// The library's one state record.
struct Library {
  zuv_services services = nullptr;  // the table of sm_PiMfcInitToolBar
  std::vector<HWND> status_bars;    // bars registered with sm_PiMfcAddStatusBar
  HINSTANCE splitter_instance = nullptr;  // where the splitter class is registered, or null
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

LRESULT CALLBACK splitter_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

extern "C" {

void sm_PiMfcInitToolBar(zuv_services services) {
  lib().services = services;
}

void sm_PiMfcCleanUp(zuv_services services) {
  auto &l = lib();
  // The status bar is the driver's window: the library only lets go of it.
  l.status_bars.clear();
  if (l.splitter_instance) {
    UnregisterClassA(kSplitterClass, l.splitter_instance);
    l.splitter_instance = nullptr;
  }
  l.services = nullptr;
}

int sm_PiMfcPreTranslateMessage(MSG *message, zuv_services services) {
  if (!message || !message->hwnd) return 0;
  // PENDING: toolbars (the tooltip relay of the toolbar windows); no other
  // window's message is the library's.
  return 0;
}

void sm_PiMfcToolBarProcessOnIdle(zuv_services services) {
  forget_dead_windows();
  // PENDING: toolbars (button states brought in line with their commands).
}

int sm_PiMfcNotify(HWND frame, WPARAM wparam, LPARAM lparam, zuv_services services) {
  const auto *header = reinterpret_cast<const NMHDR *>(lparam);
  if (!header) return 0;
  // PENDING: toolbars (their tooltip texts); notifications of other windows
  // are the driver's.
  return 0;
}

void sm_PiMfcSysColorChange(void) {
  // The bars repaint in the new colours.
  forget_dead_windows();
  for (HWND bar : lib().status_bars) InvalidateRect(bar, nullptr, TRUE);
}

// Toolbars. PENDING: toolbars (the menus' toolbar windows); until then no
// toolbar is made, and the calls on one do nothing.
void *sm_PiMfcCreateToolBar(void *request, zuv_services services) { return nullptr; }
int sm_PiMfcDestroyToolBar(void *toolbar) { return 0; }
int sm_PiMfcDisplayToolBar(void *toolbar, zuv_services services) { return 0; }
int sm_PiMfcHideToolBar(zuv_services services) { return 0; }
int sm_PiMfcCreateTBSeparator(void *toolbar, const char *toolbar_name, int position, unsigned command,
                              zuv_services services) {
  return 0;
}
int sm_PiMfcCreateTBbutton(void *toolbar, const char *toolbar_name, int position, int active, int indicator,
                           unsigned command, const char *active_pixmap, const char *armed_pixmap,
                           const char *hot_pixmap, const char *inactive_pixmap, const char *tool_tip,
                           const char *label, zuv_services services) {
  return 0;
}
int sm_PiMfcCreateTBToggle(void *toolbar, const char *toolbar_name, int position, int active, int indicator,
                           unsigned command, const char *active_pixmap, const char *armed_pixmap,
                           const char *hot_pixmap, const char *inactive_pixmap, const char *tool_tip,
                           const char *label, zuv_services services) {
  return 0;
}
int sm_PiMfcDeleteTool(void *toolbar, int position) { return 0; }
int sm_PiMfcSetButtonChecked(void *toolbar, int position, int checked) { return 0; }
int sm_PiMfcSetButtonActive(void *toolbar, int position, int active) { return 0; }
int sm_PiMfcChangeButtonImage(void *toolbar, int position, const char *active_pixmap, const char *armed_pixmap,
                              const char *hot_pixmap, const char *inactive_pixmap) {
  return 0;
}
int sm_PiMfcChangeButtonTips(void *toolbar, int position, const char *text) { return 0; }
int sm_PiMfcChangeButtonLabel(void *toolbar, int position, const char *text) { return 0; }
int sm_PiMfcSyncToolBar(void *request) { return 0; }
int sm_PiMfcToolBarGetInfo(void *request) { return 0; }
int sm_PiMfcToolBarSetInfo(void *request) { return 0; }
HWND sm_PiMwGetToolBarToolTip(zuv_services services) { return nullptr; }
int sm_PiMwFloatToolBar(const char *name, int x, int y, zuv_services services) { return 0; }
int sm_PiMwShowToolBar(const char *name, int show, zuv_services services) { return 0; }

int sm_PiMwRegisterSplitter(HINSTANCE instance, zuv_services services) {
  auto &l = lib();
  if (!l.splitter_instance) {
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = splitter_proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kSplitterClass;
    if (!RegisterClassA(&wc)) return -1;
    l.splitter_instance = instance;
  }
  // The presentation layer's splitter handler goes in front of the core's
  // object hook.
  if (services) {
    auto install = reinterpret_cast<void (*)(void)>(services[MW_SVC_SPLITTER_INSTALL]);
    if (install) install();
  }
  return 0;
}

// Splitter panes. PENDING: splitters (the frameset's pane windows); until
// then the library refuses every splitter, so framesets keep none and no
// form is shown in a pane.
int sm_PiMwSplitterCreate(void *request) { return -1; }
int sm_PiMwSplitterDestroy(void *splitter, int how) { return 0; }
int sm_PiMwSplitterCreateExt(void *request, zuv_services services) { return -1; }
int sm_PiMwSplitterDestroyExt(void *request) { return 0; }
HWND sm_PiMwSplitterCreateFIP(void *form_record, HWND *drawing_window, zuv_services services) {
  if (drawing_window) *drawing_window = nullptr;
  return nullptr;
}
int sm_PiMwSplitterDestroyFIP(HWND window) { return 0; }
int sm_PiMwSplitterGetPane(void *request, zuv_services services) { return 0; }
int sm_PiMwSplitterRecalcLayout(void *splitter, zuv_services services) { return 0; }
int sm_PiMwSplitterGetSizes(void *request) { return -1; }
int sm_PiMwSplitterSetSizes(void *request) { return -1; }

int sm_PiMfcAddStatusBar(HWND bar, zuv_services services) {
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
  // PENDING: status bar (the bar's panes drawn by the library).
  return 0;
}

int sm_PiMfcGetClientRect(RECT *rect, zuv_services services) {
  if (!rect) return 0;
  forget_dead_windows();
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
