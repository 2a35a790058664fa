// formwork on the sample application in a pseudo-terminal of fixed size
// (TERM=xterm), with settings of the environment a test adds; keys go in as
// the terminal sends them, the output feeds a screen emulator. POSIX only.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/tests/screen_emulator.h"
#include "fw_test_paths.h"

namespace fw::e2e {

class DemoPtyRun {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kRows = 24, kCols = 80;
  static constexpr int kLimitMs = 60000;

  // Settings of extra_env replace the sample's of the same name; the run
  // starts on `first_screen`.
  explicit DemoPtyRun(std::vector<std::string> extra_env = {}, std::string first_screen = "main")
      : extra_(std::move(extra_env)), first_(std::move(first_screen)), screen_(kRows, kCols) {}
  ~DemoPtyRun() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  DemoPtyRun(const DemoPtyRun &) = delete;
  DemoPtyRun &operator=(const DemoPtyRun &) = delete;

  // Another program to start than formwork on the sample (demo/run.sh,
  // say), with its arguments.
  void use_command(std::vector<std::string> words) { command_ = std::move(words); }

  // The folder the program starts in (/tmp unless one is given).
  void use_directory(std::string dir) { directory_ = std::move(dir); }

  bool start() {
    winsize ws{};
    ws.ws_row = kRows;
    ws.ws_col = kCols;
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return false;
    // The modes a shell leaves: canonical input with echo.
    if (tcgetattr(slave_, &before_) != 0) return false;
    const std::string share = FW_SHARE_DIR;
    std::vector<std::string> env = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "TERM=xterm", "SMVARS=" + share + "/smvars.bin",
                                    "SMPATH=" + share, "SMFLIBS=demo.lib", "SMINITVORL=accounts"};
    for (const std::string &e : extra_) {
      const std::string name = e.substr(0, e.find('=') + 1);
      std::erase_if(env, [&](const std::string &d) { return d.rfind(name, 0) == 0; });
      env.push_back(e);
    }
    std::vector<char *> envp;
    for (std::string &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      close(master_);
      if (login_tty(slave_) != 0) _exit(127);
      std::vector<std::string> words = command_;
      if (words.empty()) words = {FW_BIN_DIR "/formwork", first_};
      std::vector<char *> argv;
      for (std::string &w : words) argv.push_back(w.data());
      argv.push_back(nullptr);
      if (chdir(directory_.empty() ? "/tmp" : directory_.c_str()) != 0) _exit(127);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    // The slave stays open here so its modes can be read after the run.
    return true;
  }

  void send(const std::string &keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Reads output until `done` holds for the screen and the output has
  // stopped for a moment; false after the limit, which only ends a run that
  // never gets there (a loaded machine may be slow, never that slow).
  template <class Done>
  bool wait_until(Done done, int limit_ms = kLimitMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(limit_ms);
    while (Clock::now() < end) {
      bool got = read_some(100);
      if (!got && done(screen_.text())) return true;
    }
    return false;
  }
  bool wait_for(const std::string &text) {
    return wait_until([&](const std::string &screen) { return screen.find(text) != std::string::npos; });
  }
  bool wait_gone(const std::string &text) {
    return wait_until([&](const std::string &screen) { return screen.find(text) == std::string::npos; });
  }

  // Waits for the program to end; its exit status, or -1.
  int wait_exit(int limit_ms = kLimitMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(limit_ms);
    while (Clock::now() < end) {
      read_some(50);
      int st = 0;
      if (waitpid(pid_, &st, WNOHANG) == pid_) {
        pid_ = -1;
        while (read_some(50)) {
        }
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
      }
    }
    return -1;
  }

  // The terminal window takes a new size: the program hears of it
  // (SIGWINCH to the terminal's process group) and the emulator follows.
  void resize(int rows, int cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &ws), 0);
    screen_.resize(rows, cols);
  }

  // The terminal's contents lost (another program wrote over them).
  void wipe() { screen_.wipe(); }

  const ScreenEmulator &screen() const { return screen_; }
  std::string text() const { return screen_.text(); }
  // The screen's row that holds `what`, empty when none does.
  std::string row_with(const std::string &what) const {
    const std::string all = screen_.text();
    const size_t at = all.find(what);
    if (at == std::string::npos) return "";
    size_t from = all.rfind('\n', at);
    from = from == std::string::npos ? 0 : from + 1;
    return all.substr(from, all.find('\n', at) - from);
  }
  const termios &before() const { return before_; }
  termios now() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }

  // The program ran on the alternate screen and gave the terminal back as
  // it found it: the main screen and the modes, canonical input with echo.
  void expect_terminal_restored() const {
    EXPECT_FALSE(screen_.alternate());
    EXPECT_TRUE(screen_.ever_alternate());
    termios after = now();
    EXPECT_EQ(after.c_lflag, before_.c_lflag);
    EXPECT_EQ(after.c_iflag, before_.c_iflag);
    EXPECT_EQ(after.c_oflag, before_.c_oflag);
    EXPECT_TRUE(after.c_lflag & ICANON);
    EXPECT_TRUE(after.c_lflag & ECHO);
  }

 private:
  bool read_some(int timeout_ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0 || !(p.revents & POLLIN)) return false;
    char buf[4096];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    screen_.feed(std::string(buf, static_cast<size_t>(n)));
    return true;
  }

  std::vector<std::string> extra_, command_;
  std::string first_;
  std::string directory_;
  int master_ = -1, slave_ = -1;
  pid_t pid_ = -1;
  termios before_{};
  ScreenEmulator screen_;
};

}  // namespace fw::e2e
