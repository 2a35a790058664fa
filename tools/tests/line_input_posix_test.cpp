// fwsql and fwvorl on a terminal: a prompt, line editing (the arrow keys
// bring back an earlier line) and a history kept between runs. POSIX only:
// it drives a pseudo-terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/tests/support/test_support.h"
#include "fw_test_paths.h"

namespace {

// A tool in a pseudo-terminal, with HOME in a folder of the test's own.
class TtyRun {
 public:
  TtyRun(const std::string &program, std::vector<std::string> args, const std::string &home) {
    winsize ws{};
    ws.ws_row = 24;
    ws.ws_col = 80;
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return;
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TERM=xterm", "HOME=" + home};
    pid_ = fork();
    if (pid_ == 0) {
      close(master_);
      if (login_tty(slave_) != 0) _exit(127);
      std::vector<char *> argv, envp;
      std::string path = std::string(FW_BIN_DIR) + "/" + program;
      argv.push_back(path.data());
      for (std::string &a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      for (std::string &e : env) envp.push_back(e.data());
      envp.push_back(nullptr);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    close(slave_);
    slave_ = -1;
  }
  ~TtyRun() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  bool started() const { return pid_ > 0 && master_ >= 0; }
  // Types keys once the tool reads the terminal key by key (line editing
  // has put it out of canonical mode): keys typed before would be taken by
  // the terminal's own line editing.
  void send(const std::string &keys) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    termios t{};
    while (tcgetattr(master_, &t) == 0 && (t.c_lflag & ICANON) && std::chrono::steady_clock::now() < end) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 20) > 0) {
        char buf[1024];
        ssize_t n = read(master_, buf, sizeof buf);
        if (n > 0) out_.append(buf, size_t(n));
      }
    }
    ASSERT_EQ(write(master_, keys.data(), keys.size()), ssize_t(keys.size()));
  }
  // Reads until the output holds `text` `times` times; false after a minute.
  bool wait_for(const std::string &text, int times = 1) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
      if (count(text) >= times) return true;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[1024];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out_.append(buf, size_t(n));
    }
    return count(text) >= times;
  }
  int wait_exit() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
      char buf[1024];
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 50) > 0 && read(master_, buf, sizeof buf) <= 0) {
      }
      int st = 0;
      if (waitpid(pid_, &st, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
      }
    }
    return -1;
  }
  const std::string &output() const { return out_; }

 private:
  int count(const std::string &text) const {
    int n = 0;
    for (size_t at = out_.find(text); at != std::string::npos; at = out_.find(text, at + 1)) ++n;
    return n;
  }
  int master_ = -1, slave_ = -1;
  pid_t pid_ = -1;
  std::string out_;
};

std::string slurp(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The lines of a history file (libedit writes a blank as \\040).
std::string history(const std::string &path) {
  std::string text = slurp(path), out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 4, "\\040") == 0) {
      out += ' ';
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

const std::string kUp = "\033[A";

// Each line is typed once the prompt for it stands: keys typed while the
// tool works between two lines may be taken by the terminal, not by it.
TEST(LineInput, FwsqlPromptsRecallsALineWithUpAndKeepsTheHistory) {
  fw::test::TempDir tmp("fwsql_tty");
  ASSERT_FALSE(tmp.path().empty());
  const std::string db = tmp.path() + "/t.db";
  {
    TtyRun r("fwsql", {"-c", db}, tmp.path());
    ASSERT_TRUE(r.started());
    int prompts = 0;
    auto line = [&](const std::string &keys) {
      ASSERT_TRUE(r.wait_for("fwsql> ", ++prompts)) << r.output();
      r.send(keys);
    };
    line("CREATE TABLE t (a INT);\r");
    line("INSERT INTO t VALUES (41);\r");
    // A statement over two lines: the second prompt says it goes on.
    line("SELECT a + 1\r");
    ASSERT_TRUE(r.wait_for("...> ")) << r.output();
    r.send("FROM t;\r");
    ASSERT_TRUE(r.wait_for("42")) << r.output();
    EXPECT_NE(r.output().find("a + 1"), std::string::npos) << "the column's header, on a terminal";
    // Up brings the last line back; edited in place (Backspace, typing) it
    // runs again.
    line("SELECT a FROM t;\r");
    ASSERT_TRUE(r.wait_for("41\r\n")) << r.output();
    line(kUp + std::string(16, '\177') + "SELECT a * 2 FROM t;\r");
    ASSERT_TRUE(r.wait_for("82")) << r.output();
    line("\004");  // Ctrl-D: the end of the input
    EXPECT_EQ(r.wait_exit(), 0) << r.output();
  }
  const std::string lines = history(tmp.path() + "/.fwsql_history");
  EXPECT_NE(lines.find("SELECT a * 2 FROM t;"), std::string::npos) << lines;
  // A new run finds the last line with Up.
  TtyRun again("fwsql", {db}, tmp.path());
  ASSERT_TRUE(again.started());
  ASSERT_TRUE(again.wait_for("fwsql> ")) << again.output();
  again.send(kUp + "\r");
  ASSERT_TRUE(again.wait_for("82")) << again.output();
  ASSERT_TRUE(again.wait_for("fwsql> ", 2)) << again.output();
  again.send("\004");
  EXPECT_EQ(again.wait_exit(), 0) << again.output();
}

TEST(LineInput, FwvorlPromptsAndRecallsALine) {
  fw::test::TempDir tmp("fwvorl_tty");
  ASSERT_FALSE(tmp.path().empty());
  TtyRun r("fwvorl", {}, tmp.path());
  ASSERT_TRUE(r.started());
  ASSERT_TRUE(r.wait_for("fwvorl> ")) << r.output();
  r.send("6 * 7\r");
  ASSERT_TRUE(r.wait_for("42")) << r.output();
  ASSERT_TRUE(r.wait_for("fwvorl> ", 2)) << r.output();
  r.send(kUp + "\177" + "8\r");
  ASSERT_TRUE(r.wait_for("48")) << r.output();
  ASSERT_TRUE(r.wait_for("fwvorl> ", 3)) << r.output();
  r.send("\004");
  EXPECT_EQ(r.wait_exit(), 0) << r.output();
  EXPECT_NE(history(tmp.path() + "/.fwvorl_history").find("6 * 8"), std::string::npos);
}

}  // namespace
