// The help hook on Windows Help or HTML Help, and the documentation index
// opened in the system's browser.
#include <windows.h>

#include <shellapi.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/hooks/messages.h"
#include "foundation/os/os.h"
#include "foundation/setup.h"
#include "mswin/dialogs/mw_help.h"
#include "mswin/mw_globals.h"
#include "pi/pi_status.h"

namespace {

using HtmlHelpFn = HWND(WINAPI *)(HWND, LPCSTR, UINT, DWORD_PTR);

struct HelpState {
  int engine = MW_HELP_UNDECIDED;
  HtmlHelpFn html_help = nullptr;
  bool own_dir = false;
  std::string dir;  // where "hhctrl.ocx" is looked for when own_dir
};

HelpState &state() {
  static HelpState s;
  return s;
}

// "hhctrl.ocx" by its full path in the system directory, never by bare
// name (which the loader would also look for beside the program and in
// the current folder).
std::string html_help_library() {
  std::string dir = state().dir;
  if (!state().own_dir) {
    char buffer[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryA(buffer, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return {};
    dir = buffer;
  }
  if (dir.empty()) return {};
  if (dir.back() != '\\' && dir.back() != '/') dir += '\\';
  return dir + "hhctrl.ocx";
}

void decide(const char *file) {
  HelpState &s = state();
  if (!fw::mswin::help_is_html_file(file)) {
    s.engine = MW_HELP_WINHELP;
    return;
  }
  const std::string path = html_help_library();
  void *proc = !path.empty() && sm_slib_load(path.c_str()) == 0 ? sm_slib_proc("HtmlHelpA") : nullptr;
  s.html_help = reinterpret_cast<HtmlHelpFn>(proc);
  s.engine = s.html_help ? MW_HELP_HTML : MW_HELP_NONE;
}

constexpr const char *kQuitTag = "SM_RESERVED_QUIT_TAG";

// A regular file (not a folder or a device) that can be opened for reading.
bool regular_file(const std::string &path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)))
    return false;
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool disk = GetFileType(h) == FILE_TYPE_DISK;
  CloseHandle(h);
  return disk;
}

}  // namespace

namespace fw::mswin {

int help_engine(void) { return state().engine; }

void help_reset(const char *system_dir) {
  HelpState &s = state();
  s.engine = MW_HELP_UNDECIDED;
  s.html_help = nullptr;
  s.own_dir = system_dir != nullptr;
  s.dir = system_dir ? system_dir : "";
}

}  // namespace fw::mswin

extern "C" {

int sm_mw_winhelp_hook(const char *topic) {
  mw_globals *g = mw_globals_get();
  const char *file = g->help_file;
  if (!file || !*file) return -1;
  HelpState &s = state();
  if (s.engine == MW_HELP_UNDECIDED) decide(file);
  if (s.engine == MW_HELP_NONE) return -1;
  const fw::mswin::HelpRequest r = fw::mswin::help_request(topic);
  if (s.engine == MW_HELP_WINHELP) {
    const ULONG_PTR data = r.kind == fw::mswin::HelpRequest::kContext   ? static_cast<ULONG_PTR>(r.number)
                           : r.kind == fw::mswin::HelpRequest::kKeyword ? reinterpret_cast<ULONG_PTR>(r.text)
                                                                         : 0;
    return WinHelpA(static_cast<HWND>(g->frame), file, fw::mswin::help_winhelp_command(r), data) ? 0 : -1;
  }
  const DWORD_PTR data = r.kind == fw::mswin::HelpRequest::kContext   ? static_cast<DWORD_PTR>(r.number)
                         : r.kind == fw::mswin::HelpRequest::kKeyword ? reinterpret_cast<DWORD_PTR>(r.text)
                                                                       : 0;
  return s.html_help(GetDesktopWindow(), file, fw::mswin::help_html_command(r), data) ? 0 : -1;
}

int mw_help_index(void *data, int) {
  const auto *q = static_cast<const pi_help_request *>(data);
  if (q && q->topic && std::strcmp(q->topic, kQuitTag) == 0) return 0;
  const char *base = cfg_daroza();
  std::string path = base ? base : "";
  if (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  path += "\\docs\\index.htm";
  // Only the installation's own index, a regular file, goes to the shell.
  if (!base || !*base || !regular_file(path)) {
    sm_emsg("Help files not installed.");
    return 0;
  }
  ShellExecuteA(static_cast<HWND>(mw_globals_get()->frame), nullptr, path.c_str(), nullptr, nullptr, SW_SHOWDEFAULT);
  return 0;
}

}  // extern "C"
