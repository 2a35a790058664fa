// wintree TITLE: prints the windows of the process that owns the top-level
// window TITLE, one tab-separated line each:
//   class  control-id (0 for a top-level window)  visible(0/1)  x,y,width,height  text
// Top-level windows first in the system's z-order, each followed by all its
// descendants; rectangles in screen pixels. Tabs, carriage returns and line
// feeds in a text print as \t, \r and \n. Status 1 when no such window exists.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Search {
  DWORD process;
  std::vector<HWND> tops;
};

std::string escaped(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\\') out += "\\\\";
    else out += c;
  }
  return out;
}

// The window's text; a window that does not answer in time has none (the
// tool must not hang on a program stuck in its own work).
std::string window_text(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length)) return "";
  std::vector<char> buffer(length + 1, '\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutA(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()),
                           SMTO_ABORTIFHUNG, 2000, &copied))
    return "";
  return std::string(buffer.data(), copied < buffer.size() ? copied : buffer.size() - 1);
}

void print_window(HWND window) {
  char class_name[256] = "";
  GetClassNameA(window, class_name, sizeof class_name);
  RECT r{};
  GetWindowRect(window, &r);
  // A top-level window has no control id: its id word holds its menu.
  const bool child = (GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD) != 0;
  long id = child ? static_cast<long>(GetWindowLongPtrA(window, GWLP_ID)) : 0;
  std::printf("%s\t%ld\t%d\t%ld,%ld,%ld,%ld\t%s\n", class_name, id, IsWindowVisible(window) ? 1 : 0, r.left, r.top,
              r.right - r.left, r.bottom - r.top, escaped(window_text(window)).c_str());
}

BOOL CALLBACK collect_top(HWND window, LPARAM data) {
  auto *search = reinterpret_cast<Search *>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == search->process) search->tops.push_back(window);
  return TRUE;
}

BOOL CALLBACK print_child(HWND window, LPARAM) {
  print_window(window);
  return TRUE;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::printf("usage: wintree TITLE\n  prints the windows of the process that owns the top-level window TITLE\n");
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: wintree TITLE\n");
    return 2;
  }
  // Lines end in "\n" alone, as the scripts reading them expect.
  _setmode(_fileno(stdout), _O_BINARY);
  HWND found = FindWindowA(nullptr, argv[1]);
  if (!found) {
    std::fprintf(stderr, "wintree: no top-level window \"%s\"\n", argv[1]);
    return 1;
  }
  Search search{0, {}};
  GetWindowThreadProcessId(found, &search.process);
  EnumWindows(collect_top, reinterpret_cast<LPARAM>(&search));
  for (HWND top : search.tops) {
    print_window(top);
    EnumChildWindows(top, print_child, 0);
  }
  std::fflush(stdout);
  return 0;
}
