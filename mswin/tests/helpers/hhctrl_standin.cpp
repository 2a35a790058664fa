// A stand-in for "hhctrl.ocx" in the help tests: HtmlHelpA appends one line
// per call to the file named by FW_HH_LOG ("command|file|data", the data a
// number for a context, a text for a topic, "-" for none) and answers a
// window, as a help viewer that opened.
#include <windows.h>

#include <cstdio>

extern "C" __declspec(dllexport) HWND WINAPI HtmlHelpA(HWND caller, LPCSTR file, UINT command, DWORD_PTR data) {
  char log[MAX_PATH] = {};
  if (!GetEnvironmentVariableA("FW_HH_LOG", log, sizeof log)) return nullptr;
  FILE *out = std::fopen(log, "ab");
  if (!out) return nullptr;
  if (command == 0x000F)  // HH_HELP_CONTEXT
    std::fprintf(out, "%u|%s|%lu\n", command, file ? file : "", static_cast<unsigned long>(data));
  else
    std::fprintf(out, "%u|%s|%s\n", command, file ? file : "", data ? reinterpret_cast<const char *>(data) : "-");
  std::fclose(out);
  return caller ? caller : GetDesktopWindow();
}
