// Running commands, starting processes, sleeping and the tick count, Win32.
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "foundation/hooks/presentation.h"
#include "foundation/os/os.h"
#include "foundation/os/os_internal.h"
#include "foundation/os/os_state.h"

namespace {
// The OS layer's state (os_state.h).
fw::os::State &os_state() { return fw::os::state(); }
}  // namespace

namespace {

typedef BOOL(WINAPI *redirection_off_fn)(PVOID *old_value);
typedef BOOL(WINAPI *redirection_back_fn)(PVOID old_value);

bool create(const char *command, const void *startup, PROCESS_INFORMATION *pi) {
  // CreateProcessA may write into the command line: hand it a copy.
  std::string line(command);
  STARTUPINFOA fallback{};
  fallback.cb = sizeof fallback;
  auto *si = startup ? static_cast<STARTUPINFOA *>(const_cast<void *>(startup)) : &fallback;
  return CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, si, pi) != 0;
}

// One argument as the C run time of the started program will read it back:
// quoted when it holds blanks or quotes (or is empty), with the backslashes
// before a quote doubled and the quote escaped.
std::string quote_argument(const char *arg) {
  std::string a(arg);
  if (!a.empty() && a.find_first_of(" \t\n\v\"") == std::string::npos) return a;
  std::string q = "\"";
  size_t slashes = 0;
  for (char c : a) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    q.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
    slashes = 0;
    q += c;
  }
  q.append(slashes * 2, '\\');
  return q + "\"";
}

}  // namespace

namespace fw::os::detail {
void reset_process() {
  for (auto &p : os_state().process.started) CloseHandle(p.second);
  os_state().process.started.clear();
  os_state().process.display_held = 1;
}
}  // namespace fw::os::detail

extern "C" {

long rt_process_id(void) { return static_cast<long>(GetCurrentProcessId()); }

int rt_os_run_command(const char *command) {
  if (!command) return -1;
  return std::system(command);
}

void rt_os_sleep_ms(int ms) {
  if (ms > 0) Sleep(static_cast<DWORD>(ms));
}

// The command line goes to the system as it stands: the started program
// splits it into words itself. `startup` is a STARTUPINFOA or null.
int rt_create_process(const char *command, const void *startup, rt_process_info *info) {
  if (!command || !*command) {
    errno = ENOENT;
    return 0;
  }
  PROCESS_INFORMATION pi{};
  bool ok = create(command, startup, &pi);
  if (!ok) {
    // A 32-bit engine on 64-bit Windows sees a redirected system folder;
    // when the system offers it, try once more with redirection off.
    auto off = reinterpret_cast<redirection_off_fn>(sm_slib_proc("Wow64DisableWow64FsRedirection"));
    auto back = reinterpret_cast<redirection_back_fn>(sm_slib_proc("Wow64RevertWow64FsRedirection"));
    PVOID saved = nullptr;
    if (off && back && off(&saved)) {
      ok = create(command, startup, &pi);
      back(saved);
    }
  }
  if (!ok) {
    errno = GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND ? ENOENT : EACCES;
    return 0;
  }
  CloseHandle(pi.hThread);
  long pid = static_cast<long>(pi.dwProcessId);
  auto old = os_state().process.started.find(pid);
  if (old != os_state().process.started.end()) CloseHandle(old->second);  // an id reused after its process ended
  os_state().process.started[pid] = pi.hProcess;
  if (info) info->pid = pid;
  return 1;
}

int rt_wait_process(long pid) {
  auto it = os_state().process.started.find(pid);
  if (it == os_state().process.started.end()) return -1;
  HANDLE h = it->second;
  os_state().process.started.erase(it);
  DWORD code = 0;
  bool ok = WaitForSingleObject(h, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(h, &code);
  CloseHandle(h);
  return ok ? static_cast<int>(code) : -1;
}

// No shell sees the arguments: CreateProcessA starts the program itself, and
// each argument is quoted so the program's run time splits them back as given.
int rt_run_program(const char *const *argv) {
  if (!argv || !argv[0] || !*argv[0]) return -1;
  std::string line = quote_argument(argv[0]);
  for (const char *const *a = argv + 1; *a; ++a) line += " " + quote_argument(*a);
  rt_process_info info{};
  if (!rt_create_process(line.c_str(), nullptr, &info)) return -1;
  return rt_wait_process(info.pid);
}

int rt_run_program_output(const char *const *argv, const char *output) {
  if (!output || !*output) return -1;
  FILE *f = rt_fopen_new_private(output);
  if (f) rt_fclose(f);
  return rt_run_program(argv);
}

int sm_launch(const char *command) {
  rt_process_info info{};
  if (!rt_create_process(command, nullptr, &info)) return -1;
  auto it = os_state().process.started.find(info.pid);
  if (it != os_state().process.started.end()) {
    CloseHandle(it->second);  // nobody waits for a launched program
    os_state().process.started.erase(it);
  }
  return 0;
}

int rt_system(const char *command) {
  return pi_io_call(PI_IO_SPAWN, os_state().process.display_held, const_cast<char *>(command));
}

void rt_driver_sleep(int n) { pi_io_call(PI_IO_SLEEP, 0, &n); }

uint32_t rt_tick_count(void) { return static_cast<uint32_t>(GetTickCount()); }

void rt_set_display_held(int held) { os_state().process.display_held = held ? 1 : 0; }

}
