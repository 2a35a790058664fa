// Test support shared by the test binaries: environment guards, temporary
// directories and running a program with its output captured, the same on
// POSIX and Windows.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
// Not <fcntl.h>: with GNU extensions it defines LOCK_READ and LOCK_WRITE as
// macros, which would shadow the streams' lock operations.
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#ifndef _WIN32
extern char **environ;
#endif

namespace fw::test {

inline void set_env(const char *name, const char *value) {
#ifdef _WIN32
  _putenv_s(name, value ? value : "");
#else
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
#endif
}

// Sets (or, with null, clears) an environment variable for one test and puts
// it back after. On Windows a cleared variable reads as missing.
class EnvGuard {
 public:
  EnvGuard(const char *name, const char *value) : name_(name) {
    if (const char *old = std::getenv(name)) old_ = old;
    set_env(name, value);
  }
  ~EnvGuard() { set_env(name_.c_str(), old_ ? old_->c_str() : nullptr); }
  EnvGuard(const EnvGuard &) = delete;
  EnvGuard &operator=(const EnvGuard &) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

inline long process_id() {
#ifdef _WIN32
  return static_cast<long>(GetCurrentProcessId());
#else
  return static_cast<long>(getpid());
#endif
}

// A fresh directory under the system's temporary folder, removed with its
// content at the end by the process that made it: a death test's forked child
// that ends through exit() runs the destructors of static ones too, and must
// not take the directory away from the parent.
class TempDir {
 public:
  explicit TempDir(const std::string &prefix = "fwtest") {
    static std::atomic<unsigned> counter{0};
    auto base = std::filesystem::temp_directory_path();
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (;;) {
      auto p = base / (prefix + "-" + std::to_string(process_id()) + "-" + std::to_string(stamp & 0xFFFFF) + "-" +
                       std::to_string(counter++));
      std::error_code ec;
      if (std::filesystem::create_directory(p, ec)) {
        path_ = p.string();
        break;
      }
      if (ec) break;
    }
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty() && owner_ == process_id()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::string &path() const { return path_; }
  // A name inside the directory.
  std::string operator/(const std::string &leaf) const {
    return (std::filesystem::path(path_) / leaf).string();
  }

 private:
  std::string path_;
  long owner_ = process_id();  // the process that made the directory
};

struct RunResult {
  int status = -1;     // exit status, -1 when it did not start or end normally
  std::string output;  // standard output and standard error together
};

// Runs `program` with `args` (no shell), standard input empty, output
// captured. With `clean_env` the program sees only `env` (NAME=value texts)
// and what the system needs to start a program; otherwise `env` is added to
// the current environment. `cwd` empty: the current directory.
struct RunOptions {
  std::vector<std::string> env;  // NAME=value texts added (or, clean, the only ones)
  bool clean_env = false;
  std::string cwd;               // empty: the current directory
  std::string input;             // file read as standard input; empty: none
  bool with_stderr = true;       // standard error joins the output, else dropped
};

inline RunResult run_program(const std::string &program, const std::vector<std::string> &args,
                             const RunOptions &opt) {
  const std::vector<std::string> &env = opt.env;
  const bool clean_env = opt.clean_env;
  const std::string &cwd = opt.cwd;
  RunResult r;
#ifdef _WIN32
  auto quote = [](const std::string &a) {
    if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) return a;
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
  };
  std::string line = quote(program);
  for (const auto &a : args) line += " " + quote(a);
  std::string block;
  if (clean_env) {
    for (const char *keep : {"SystemRoot", "windir", "TEMP", "TMP", "PATH", "WINEPREFIX"})
      if (const char *v = std::getenv(keep)) block += std::string(keep) + "=" + v + '\0';
  } else {
    // The current environment less the variables `env` gives anew.
    auto name_of = [](const std::string &t) { return t.substr(0, t.find('=', 1)); };
    char *all = GetEnvironmentStringsA();
    for (char *p = all; p && *p; p += std::strlen(p) + 1) {
      bool replaced = false;
      for (const auto &e : env) replaced = replaced || _stricmp(name_of(e).c_str(), name_of(p).c_str()) == 0;
      if (replaced) continue;
      block += p;
      block += '\0';
    }
    if (all) FreeEnvironmentStringsA(all);
  }
  for (const auto &e : env) block += e + '\0';
  block += '\0';
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE rd = nullptr, wr = nullptr;
  if (!CreatePipe(&rd, &wr, &sa, 0)) return r;
  SetHandleInformation(rd, HANDLE_FLAG_INHERIT, 0);
  HANDLE nul = CreateFileA(opt.input.empty() ? "NUL" : opt.input.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
  HANDLE errnul = opt.with_stderr ? nullptr
                                  : CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                                                OPEN_EXISTING, 0, nullptr);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = nul;
  si.hStdOutput = wr;
  si.hStdError = opt.with_stderr ? wr : errnul;
  PROCESS_INFORMATION pi{};
  BOOL ok = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, block.data(),
                           cwd.empty() ? nullptr : cwd.c_str(), &si, &pi);
  CloseHandle(wr);
  if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
  if (errnul && errnul != INVALID_HANDLE_VALUE) CloseHandle(errnul);
  if (!ok) {
    CloseHandle(rd);
    return r;
  }
  // Read while the program runs and what is left once it has ended; not up
  // to the pipe's end, which a process the program started may hold open
  // (under Wine the desktop process a program's first use of the window
  // system starts inherits its handles and outlives it).
  char buf[512];
  for (;;) {
    DWORD avail = 0, n = 0;
    if (!PeekNamedPipe(rd, nullptr, 0, nullptr, &avail, nullptr)) break;  // every writer gone
    if (avail > 0) {
      if (!ReadFile(rd, buf, avail < sizeof buf ? avail : sizeof buf, &n, nullptr) || n == 0) break;
      r.output.append(buf, n);
      continue;
    }
    if (WaitForSingleObject(pi.hProcess, 10) == WAIT_OBJECT_0) {
      // Ended: its output is all in the pipe now.
      while (PeekNamedPipe(rd, nullptr, 0, nullptr, &avail, nullptr) && avail > 0 &&
             ReadFile(rd, buf, avail < sizeof buf ? avail : sizeof buf, &n, nullptr) && n > 0)
        r.output.append(buf, n);
      break;
    }
  }
  CloseHandle(rd);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  if (GetExitCodeProcess(pi.hProcess, &code)) r.status = static_cast<int>(code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  // Programs write text lines with CR LF here; the tests compare lines.
  std::string lf;
  for (size_t i = 0; i < r.output.size(); ++i)
    if (!(r.output[i] == '\r' && i + 1 < r.output.size() && r.output[i + 1] == '\n')) lf += r.output[i];
  r.output = lf;
#else
  int fds[2];
  if (pipe(fds) != 0) return r;
  std::vector<std::string> envs;
  if (clean_env) {
    envs.push_back("PATH=/usr/bin:/bin");
  } else {
    for (char **e = environ; *e; ++e) envs.push_back(*e);
  }
  for (const auto &e : env) envs.push_back(e);
  std::vector<char *> argv{const_cast<char *>(program.c_str())};
  for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char *> envp;
  for (auto &e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (FILE *in = std::fopen(opt.input.empty() ? "/dev/null" : opt.input.c_str(), "rb")) dup2(fileno(in), 0);
    dup2(fds[1], 1);
    if (opt.with_stderr) {
      dup2(fds[1], 2);
    } else if (FILE *err = std::fopen("/dev/null", "wb")) {
      dup2(fileno(err), 2);
    }
    close(fds[0]);
    close(fds[1]);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return r;
  }
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) r.output.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
#endif
  return r;
}

inline RunResult run_program(const std::string &program, const std::vector<std::string> &args,
                             const std::vector<std::string> &env = {}, bool clean_env = false,
                             const std::string &cwd = "") {
  RunOptions opt;
  opt.env = env;
  opt.clean_env = clean_env;
  opt.cwd = cwd;
  return run_program(program, args, opt);
}

// Blank-separated words of a text, as a shell splits them: single quotes
// group (and are dropped).
inline std::vector<std::string> words(const std::string &text) {
  std::vector<std::string> w;
  std::string cur;
  bool in_word = false, quoted = false;
  for (char c : text) {
    if (c == '\'') {
      quoted = !quoted;
      in_word = true;
    } else if (c == ' ' && !quoted) {
      if (in_word) w.push_back(cur);
      cur.clear();
      in_word = false;
    } else {
      cur += c;
      in_word = true;
    }
  }
  if (in_word) w.push_back(cur);
  return w;
}

// The file name of a program built beside the tests (".exe" on Windows).
inline std::string program_path(const std::string &dir, const std::string &name) {
#ifdef _WIN32
  return dir + "/" + name + ".exe";
#else
  return dir + "/" + name;
#endif
}

// A file's whole contents, read as bytes ("" when it cannot be read).
inline std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

#ifndef _WIN32
// Makes every later write through the descriptors this process holds on
// `path` fail (EBADF), as a device that stops taking bytes would: each is
// replaced by one that only reads the same file, so closing it still works.
// The number of descriptors replaced.
inline int fail_writes_to(const std::string &path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path file = fs::canonical(path, ec);
  if (ec) return 0;
  std::vector<int> held;
  for (const auto &entry : fs::directory_iterator("/proc/self/fd", ec)) {
    std::error_code link_ec;
    if (fs::read_symlink(entry.path(), link_ec) == file && !link_ec) held.push_back(std::stoi(entry.path().filename()));
  }
  int replaced = 0;
  for (const int fd : held) {
    FILE *reader = std::fopen(file.c_str(), "r");
    if (!reader) break;
    if (dup2(fileno(reader), fd) == fd) ++replaced;
    std::fclose(reader);
  }
  return replaced;
}
#endif

// A program found along PATH, or "".
inline std::string find_on_path(const std::string &name) {
  const char *path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && std::filesystem::exists(dir + "/" + name)) return dir + "/" + name;
  return {};
}

}  // namespace fw::test
