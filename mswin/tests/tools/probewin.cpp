// probewin TITLE: a small window program for the desktop-session tests. A
// top-level window TITLE (client area filled with teal, 0,128,128) holds a
// button "OK" (id 101) and an edit control (id 102) that has the keyboard
// focus. Escape ends it with status 0; closing the window ends it with 3.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kButtonId = 101;
constexpr int kEditId = 102;

LRESULT CALLBACK probe_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(window);
      PostQuitMessage(3);
      return 0;
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  if (__argc == 2 && std::strcmp(__argv[1], "--help") == 0) {
    std::fputs("usage: probewin TITLE\n  shows a window TITLE with a button and a focused edit control;\n"
               "  Escape ends it with status 0, closing the window with 3.\n", stdout);
    std::fflush(stdout);
    return 0;
  }
  if (__argc != 2) return 2;
  WNDCLASSA wc{};
  wc.lpfnWndProc = probe_proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = CreateSolidBrush(RGB(0, 128, 128));
  wc.lpszClassName = "fwprobe";
  if (!RegisterClassA(&wc)) return 2;
  HWND top = CreateWindowA("fwprobe", __argv[1], WS_OVERLAPPEDWINDOW, 100, 100, 400, 300, nullptr, nullptr,
                           instance, nullptr);
  if (!top) return 2;
  CreateWindowA("BUTTON", "OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 20, 20, 80, 28, top,
                reinterpret_cast<HMENU>(kButtonId), instance, nullptr);
  HWND edit = CreateWindowA("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 20, 60, 200, 24, top,
                            reinterpret_cast<HMENU>(kEditId), instance, nullptr);
  ShowWindow(top, show == SW_HIDE ? SW_SHOWNORMAL : show);
  UpdateWindow(top);
  SetForegroundWindow(top);
  SetFocus(edit);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
      DestroyWindow(top);
      return 0;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return static_cast<int>(msg.wParam);
}
