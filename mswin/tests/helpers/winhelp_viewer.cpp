// winhelp_viewer LOG READY_EVENT: a stand-in help viewer for the help tests.
// It owns a window of class "MS_WINHELP", where WinHelpA sends its
// requests, and appends each WM_COPYDATA request to LOG as
// "command|file|data" (a number, a text for the keyword commands, "-" for
// none). It sets the named event once the window is there and ends when
// the window is closed.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "tools/common/tool_usage.h"

namespace {

// The request WinHelpA sends (its header, then the file name and data).
#pragma pack(push, 1)
struct Request {
  WORD size;
  WORD command;
  LONG data;
  LONG reserved;
  WORD file_offset;
  WORD data_offset;
};
#pragma pack(pop)

const char *g_log = nullptr;

void record(const COPYDATASTRUCT *cds) {
  if (!cds || cds->cbData < sizeof(Request)) return;
  const auto *r = static_cast<const Request *>(cds->lpData);
  const char *base = static_cast<const char *>(cds->lpData);
  const char *file = r->file_offset ? base + r->file_offset : "";
  FILE *out = std::fopen(g_log, "ab");
  if (!out) return;
  if (r->data_offset)
    std::fprintf(out, "%u|%s|%s\n", r->command, file, base + r->data_offset);
  else if (r->command == HELP_CONTEXT || r->command == HELP_CONTEXTPOPUP)
    std::fprintf(out, "%u|%s|%ld\n", r->command, file, static_cast<long>(r->data));
  else
    std::fprintf(out, "%u|%s|-\n", r->command, file);
  std::fclose(out);
}

LRESULT CALLBACK viewer_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_COPYDATA) {
    record(reinterpret_cast<const COPYDATASTRUCT *>(lp));
    return TRUE;
  }
  if (m == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

}  // namespace

int main(int argc, char **argv) {
  const char *usage =
      "usage: winhelp_viewer LOG READY_EVENT\n"
      "  a stand-in help viewer: logs the requests sent to its MS_WINHELP window\n";
  if (fw::tools::asks_for_help(argc, argv)) return fw::tools::show_usage(usage);
  if (argc != 3) return fw::tools::wrong_use(usage);
  g_log = argv[1];
  WNDCLASSA wc{};
  wc.lpfnWndProc = viewer_proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "MS_WINHELP";
  if (!RegisterClassA(&wc)) return 1;
  HWND w = CreateWindowExA(0, "MS_WINHELP", "Help", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                           wc.hInstance, nullptr);
  if (!w) return 1;
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]);
  if (!ready) return 1;
  SetEvent(ready);
  CloseHandle(ready);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
