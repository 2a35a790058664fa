// The application functions' system calls, Windows: file attributes and
// creation times, the temporary directory, Caps Lock, help files and the
// window calls.
#include <windows.h>

#include <cctype>
#include <string>

#include "app/app.h"
#include "app/app_platform.h"
#include "foundation/setup.h"

namespace {

// Supplies the Windows answers to the questions the application functions ask of the system. File
// times and attributes come from one attribute query, and both sides of a containment test are
// folded to one case and one slash before they are compared. The window calls turn the script's
// integer into a window handle through window_of.
std::time_t to_time_t(const FILETIME &ft) {
  ULARGE_INTEGER u;
  u.LowPart = ft.dwLowDateTime;
  u.HighPart = ft.dwHighDateTime;
  // 100-nanosecond steps since 1601 to seconds since 1970.
  return static_cast<std::time_t>((u.QuadPart - 116444736000000000ULL) / 10000000ULL);
}

std::string lowered(std::string s) {
  for (char &c : s) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c == '/') c = '\\';
  }
  return s;
}

HWND window_of(int handle) { return reinterpret_cast<HWND>(static_cast<intptr_t>(handle)); }

}  // namespace

namespace fw::app {

EntryInfo entry_info(const std::string &path) {
  EntryInfo e;
  WIN32_FILE_ATTRIBUTE_DATA data;
  // Describes a link itself, not its target; on failure the defaults stand and exists stays false.
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return e;
  e.exists = true;
  e.is_dir = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  e.is_link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  e.hidden = (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
  e.created = to_time_t(data.ftCreationTime);
  return e;
}

std::string resolved_path(const std::string &path) {
  // Opening a directory needs the backup-semantics flag; no access rights are requested, since
  // only the name is queried.
  HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "";
  char buf[MAX_PATH * 2];
  DWORD n = GetFinalPathNameByHandleA(h, buf, sizeof buf, FILE_NAME_NORMALIZED);
  CloseHandle(h);
  // A result as large as the buffer or larger means the path did not fit; it counts as unresolved.
  if (n == 0 || n >= sizeof buf) return "";
  std::string s(buf, n);
  // Drops the four-character prefix the call puts before the path.
  if (s.compare(0, 4, "\\\\?\\") == 0) s.erase(0, 4);
  while (s.size() > 3 && (s.back() == '\\' || s.back() == '/')) s.pop_back();
  return s;
}

std::string temp_base_dir() {
  for (const char *var : {"TMP", "TEMP"}) {
    const char *v = sm_getenv(var);
    if (v && *v) return v;
  }
  char buf[MAX_PATH + 1];
  DWORD n = GetTempPathA(sizeof buf, buf);
  if (n == 0 || n > MAX_PATH) return ".";
  return std::string(buf, n);
}

bool path_within(const std::string &path, const std::string &base) {
  const std::string p = lowered(path), b = lowered(base);
  if (b.empty() || p.compare(0, b.size(), b) != 0) return false;
  // The character after the base must be a separator: "c:\tmp2" starts with "c:\tmp" but has '2'
  // there. A base such as "c:\" already ends in one.
  return p.size() == b.size() || p[b.size()] == '\\' || b.back() == '\\';
}

void remove_file(const std::string &path) { DeleteFileA(path.c_str()); }
void remove_dir(const std::string &path) { RemoveDirectoryA(path.c_str()); }

// The low bit is the toggle and the high bit means held down, so equality with 1 demands toggled
// and released.
bool caps_lock_on() { return GetKeyState(VK_CAPITAL) == 1; }

void open_help(const char *file, int context) {
  HWND focus = GetFocus();
  if (context != 0) {
    WinHelpA(focus, file, HELP_CONTEXT, static_cast<ULONG_PTR>(context));
  } else {
    WinHelpA(focus, file, HELP_CONTENTS, 0);
  }
}

}  // namespace fw::app

extern "C" {

double getScreenHeight(int window) {
  // Zeroed first, so a failed call yields 0.
  RECT r{};
  GetClientRect(window_of(window), &r);
  return static_cast<double>(r.bottom);
}

double getScreenWidth(int window) {
  RECT r{};
  GetClientRect(window_of(window), &r);
  return static_cast<double>(r.right);
}

int setWindowPos(int window, int width, int height) {
  // The null second handle places the window at the top of the Z order, and its position becomes
  // (1, 1).
  return SetWindowPos(window_of(window), nullptr, 1, 1, width, height, SWP_SHOWWINDOW) ? 1 : 0;
}

// Returns whether the window was visible before, not whether the call succeeded.
int showWindow(int window, int command) { return ShowWindow(window_of(window), command); }

}
