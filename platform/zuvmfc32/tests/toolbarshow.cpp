// toolbarshow.exe: a frame titled by the first argument with a toolbar of
// zuvmfc32.dll (a red, a green and a blue button, the green one inactive)
// and, below it, a splitter of two panes. A click on a button shows its
// command word and the number of commands so far in the frame's title
// ("TITLE cmd XXXXXXXX n N"); Escape ends
// the program with status 0. For the screenshot test on a real X server.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>

#include "display/splitters.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_globals.h"
#include "pi/pi_form.h"
#include "pi/pi_splitters.h"
#include "platform/zuvmfc32/services_slots.h"
#include "platform/zuvmfc32/zuvmfc32.h"
#include "tools/common/tool_usage.h"

namespace {

std::string g_title;
HWND g_frame = nullptr, g_area = nullptr;

COLORREF colour_of(const char *name) {
  if (!lstrcmpA(name, "red")) return RGB(255, 0, 0);
  if (!lstrcmpA(name, "green")) return RGB(0, 160, 0);
  return RGB(0, 0, 255);
}

// Pictures are their colour, kept in the pointer itself.
void *picture_load(const char *name, int) {
  return reinterpret_cast<void *>(static_cast<uintptr_t>(colour_of(name)) | 0x1000000u);
}
void picture_release(void *, void *) {}
int picture_size(void *, int *w, int *h) {
  *w = *h = 24;
  return 0;
}
void picture_draw(void *dc, void *, const int *rect, void *picture) {
  RECT r{rect[0], rect[1], rect[2], rect[3]};
  HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(reinterpret_cast<uintptr_t>(picture) & 0xFFFFFF));
  FillRect(static_cast<HDC>(dc), &r, b);
  DeleteObject(b);
}

void *g_table[MW_SVC_COUNT] = {};
mw_globals g_globals{};

LRESULT CALLBACK frame_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_COMMAND: {
      static int count = 0;
      char title[160];
      std::snprintf(title, sizeof title, "%s cmd %08lX n %d", g_title.c_str(), static_cast<unsigned long>(wp),
                    ++count);
      SetWindowTextA(w, title);
      return 0;
    }
    case WM_SIZE: {
      // The area the library leaves holds the splitter's window.
      RECT r{};
      GetClientRect(w, &r);
      sm_PiMfcGetClientRect(&r, g_table);
      if (g_area) MoveWindow(g_area, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
      return 0;
    }
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcA(w, m, wp, lp);
  }
}

// The area below the toolbar keeps the splitter filling it.
LRESULT CALLBACK area_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_SIZE)
    if (HWND child = GetWindow(w, GW_CHILD)) MoveWindow(child, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
  return DefWindowProcA(w, m, wp, lp);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  if (fw::tools::asks_for_help(__argc, __argv))
    return fw::tools::show_usage(
        "usage: toolbarshow [TITLE]\n  a frame with a toolbar of three buttons over a splitter of two panes;\n"
        "  a click shows the command word in the title, Escape ends\n");
  g_title = __argc > 1 ? __argv[1] : "Toolbar Show";
  WNDCLASSA wc{};
  wc.lpfnWndProc = frame_proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
  wc.lpszClassName = "tbshowframe";
  RegisterClassA(&wc);
  wc.lpfnWndProc = area_proc;
  wc.lpszClassName = "tbshowarea";
  RegisterClassA(&wc);

  g_table[MW_SVC_IMG_LOAD] = reinterpret_cast<void *>(picture_load);
  g_table[MW_SVC_IMG_RELEASE] = reinterpret_cast<void *>(picture_release);
  g_table[MW_SVC_IMG_GET_SIZE] = reinterpret_cast<void *>(picture_size);
  g_table[MW_SVC_IMG_DRAW] = reinterpret_cast<void *>(picture_draw);
  g_table[MW_SVC_GLOBALS] = &g_globals;
  g_globals.instance = instance;

  g_frame = CreateWindowA("tbshowframe", g_title.c_str(), WS_OVERLAPPEDWINDOW, 100, 100, 500, 300, nullptr, nullptr,
                          instance, nullptr);
  g_globals.frame = g_frame;
  sm_PiMfcInitToolBar(g_table);
  sm_PiMwRegisterSplitter(instance, g_table);
  void *tb = sm_PiMfcCreateToolBar(nullptr, g_table);
  sm_PiMfcCreateTBbutton(tb, "show", 0, 1, 0, 1000u << 16, "red", nullptr, nullptr, nullptr, "Red", "", g_table);
  sm_PiMfcCreateTBbutton(tb, "show", 1, 0, 0, 1001u << 16, "green", nullptr, nullptr, nullptr, "Green", "",
                         g_table);
  sm_PiMfcCreateTBSeparator(tb, "show", 2, 1002u << 16, g_table);
  sm_PiMfcCreateTBToggle(tb, "show", 3, 1, 0, (1003u << 16) | 21, "blue", nullptr, nullptr, nullptr, "Blue", "",
                         g_table);

  // A frameset of one row and two columns in the area under the toolbar.
  g_area = CreateWindowA("tbshowarea", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 10, 10, g_frame, nullptr,
                         instance, nullptr);
  static split_pane cells[2]{};
  static split_splitter frameset{};
  static pi_form_rec form{};
  static mw_form_rec driver_form{};
  static pi_splitter_rec record{};
  frameset.kind = 17;
  frameset.rows = 1;
  frameset.cols = 2;
  frameset.cells = cells;
  cells[0].splitter = cells[1].splitter = &frameset;
  driver_form.window = g_area;
  form.head.driver_data = &driver_form;
  record.frameset = &frameset;
  record.form = &form;
  sm_PiMwSplitterCreateExt(&record, g_table);
  sm_PiMwSplitterCreate(&record);

  sm_PiMfcDisplayToolBar(tb, g_table);
  ShowWindow(g_frame, SW_SHOWNORMAL);
  UpdateWindow(g_frame);
  // The buttons' screen rectangles become the toolbar's text, for the test
  // to find them: "x,y,w,h" per tool, separated by blanks.
  if (HWND bar = FindWindowExA(g_frame, nullptr, "ToolbarWindow32", nullptr)) {
    std::string text;
    const int count = static_cast<int>(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      RECT r{};
      SendMessageA(bar, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
      MapWindowPoints(bar, nullptr, reinterpret_cast<POINT *>(&r), 2);
      char one[64];
      std::snprintf(one, sizeof one, "%s%ld,%ld,%ld,%ld", i ? " " : "", r.left, r.top, r.right - r.left,
                    r.bottom - r.top);
      text += one;
    }
    SetWindowTextA(bar, text.c_str());
  }

  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) DestroyWindow(g_frame);
    if (sm_PiMfcPreTranslateMessage(&msg, g_table)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  sm_PiMfcCleanUp(g_table);
  return 0;
}
