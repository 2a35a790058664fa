// clippeer get | formats | put TEXT: the clipboard seen from another
// process, for the clipboard tests. "get" prints the clipboard's CF_TEXT as
// it is (status 1 without text), "formats" the name of each format offered,
// one a line ("CF_TEXT" for text, the registered name, else "#N"), "put"
// sets TEXT as CF_TEXT. Output is binary: what is printed is the bytes, and
// lines end in a bare LF.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tools/common/tool_usage.h"

namespace {

constexpr const char *kUsage =
    "usage: clippeer get | formats | put TEXT\n"
    "  get      prints the clipboard's text (CF_TEXT), status 1 without text\n"
    "  formats  prints the name of each format the clipboard offers, one a line\n"
    "  put      sets TEXT as the clipboard's text\n";

// The clipboard may be held for a moment by its owner: a few tries.
bool open_clipboard() {
  for (int i = 0; i < 50; ++i) {
    if (OpenClipboard(nullptr)) return true;
    Sleep(20);
  }
  return false;
}

int get() {
  if (!open_clipboard()) return 2;
  int status = 1;
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    if (const char *text = static_cast<const char *>(GlobalLock(h))) {
      std::fwrite(text, 1, strnlen(text, GlobalSize(h)), stdout);
      GlobalUnlock(h);
      status = 0;
    }
  }
  CloseClipboard();
  return status;
}

int formats() {
  if (!open_clipboard()) return 2;
  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) {
    char name[256] = {};
    if (f == CF_TEXT) std::strcpy(name, "CF_TEXT");
    else if (f == CF_OEMTEXT) std::strcpy(name, "CF_OEMTEXT");
    else if (f == CF_UNICODETEXT) std::strcpy(name, "CF_UNICODETEXT");
    else if (f == CF_LOCALE) std::strcpy(name, "CF_LOCALE");
    else if (GetClipboardFormatNameA(f, name, sizeof name) <= 0) std::snprintf(name, sizeof name, "#%u", f);
    std::printf("%s\n", name);
  }
  CloseClipboard();
  return 0;
}

int put(const char *text) {
  const size_t n = std::strlen(text) + 1;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
  if (!h) return 2;
  std::memcpy(GlobalLock(h), text, n);
  GlobalUnlock(h);
  if (!open_clipboard()) {
    GlobalFree(h);
    return 2;
  }
  EmptyClipboard();
  const bool ok = SetClipboardData(CF_TEXT, h) != nullptr;
  if (!ok) GlobalFree(h);
  CloseClipboard();
  return ok ? 0 : 2;
}

}  // namespace

int main(int argc, char **argv) {
  if (fw::tools::asks_for_help(argc, argv)) return fw::tools::show_usage(kUsage);
  _setmode(_fileno(stdout), _O_BINARY);
  int status = 2;
  if (argc == 2 && std::strcmp(argv[1], "get") == 0) status = get();
  else if (argc == 2 && std::strcmp(argv[1], "formats") == 0) status = formats();
  else if (argc == 3 && std::strcmp(argv[1], "put") == 0) status = put(argv[2]);
  else return fw::tools::wrong_use(kUsage);
  std::fflush(stdout);
  return status;
}
