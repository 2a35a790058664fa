// The terminal driver on a pseudo-terminal: raw mode and its restoration,
// output of changed cells only, keys with a time-out, window-size changes.
// POSIX only: pseudo-terminals, termios and signals have no Windows form.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include "display/terminal/term_driver.h"
#include "display/tests/display_fixture.h"

namespace fwdisp {
namespace {

class PtyTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    winsize ws{};
    ws.ws_row = 24;
    ws.ws_col = 80;
    ioctl(master_, TIOCSWINSZ, &ws);
    fw::term::reset();
    fw::term::use_fds(slave_, slave_);
    term_driver_hook = term_driver;
  }
  void TearDown() override {
    fw::term::reset();
    close(slave_);
    close(master_);
    DisplayTest::TearDown();
  }
  // What the terminal received so far.
  std::string drain() {
    std::string out;
    char buf[4096];
    while (true) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) break;
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, n);
    }
    return out;
  }
  bool canonical() {
    termios t{};
    tcgetattr(slave_, &t);
    return (t.c_lflag & ICANON) != 0;
  }
  int master_ = -1, slave_ = -1;
};

TEST_F(PtyTest, RawModeIsTakenAndGivenBack) {
  ASSERT_TRUE(canonical());
  term_driver(PI_IO_START, 0, nullptr);
  EXPECT_FALSE(canonical());
  EXPECT_NE(drain().find("\033[?1049h"), std::string::npos);
  term_driver(PI_IO_END, 0, nullptr);
  EXPECT_TRUE(canonical());
  EXPECT_NE(drain().find("\033[?1049l"), std::string::npos);
}

TEST_F(PtyTest, OnlyChangedCellsAreWrittenAndFlushedOnce) {
  term_driver(PI_IO_START, 0, nullptr);
  drain();
  std::memcpy(fw::display::comp_chars() + 10, "hello", 5);
  int req[3] = {3, 10, 5};
  term_driver(PI_IO_CONTROL, TC_WRITE_CELLS, req);
  EXPECT_EQ(drain(), "") << "nothing before the flush";
  term_driver(TERM_OP_FLUSH, 0, nullptr);
  std::string out = drain();
  EXPECT_NE(out.find("\033[4;11H"), std::string::npos);
  EXPECT_NE(out.find("hello"), std::string::npos);

  // The same cells again: nothing; one changed letter: only it.
  term_driver(PI_IO_CONTROL, TC_WRITE_CELLS, req);
  term_driver(TERM_OP_FLUSH, 0, nullptr);
  EXPECT_EQ(drain(), "");
  fw::display::comp_chars()[12] = 'L';
  term_driver(PI_IO_CONTROL, TC_WRITE_CELLS, req);
  term_driver(TERM_OP_FLUSH, 0, nullptr);
  EXPECT_EQ(drain(), "\033[4;13HL");
  term_driver(PI_IO_END, 0, nullptr);
}

// Control bytes in a cell (a value holding ESC [2J, a bell, a carriage
// return) reach the terminal as a question mark each; the cells' data stay.
TEST_F(PtyTest, ControlBytesInCellsShowAsAQuestionMark) {
  term_driver(PI_IO_START, 0, nullptr);
  drain();
  const struct {
    const char *cells, *shown;
  } cases[] = {{"a\033[2Jb", "a?[2Jb"}, {"x\ay\rz", "x?y?z"}, {"\x7f\x1f\x01", "???"}, {"caf\xe9!", "caf\xe9!"}};
  int row = 1;
  for (const auto &k : cases) {
    SCOPED_TRACE(k.shown);
    const size_t n = std::strlen(k.cells);
    std::memcpy(fw::display::comp_chars() + 5, k.cells, n);
    int req[3] = {row, 5, static_cast<int>(n)};
    term_driver(PI_IO_CONTROL, TC_WRITE_CELLS, req);
    term_driver(TERM_OP_FLUSH, 0, nullptr);
    const std::string out = drain();
    const std::string at = "\033[" + std::to_string(row + 1) + ";6H";
    const size_t pos = out.find(at);
    ASSERT_NE(pos, std::string::npos) << out;
    // After the cursor move and any attribute switch: the cells as shown, and
    // no byte below a blank but the escapes the driver sends itself.
    EXPECT_NE(out.find(k.shown, pos), std::string::npos) << out;
    for (size_t i = 0; i < out.size(); ++i) {
      if (static_cast<unsigned char>(out[i]) < 0x20 || out[i] == 0x7F) {
        EXPECT_EQ(out[i], '\033') << "byte " << i << " of " << out;
      }
    }
    EXPECT_EQ(std::string(fw::display::comp_chars() + 5, n), k.cells);
    // Written again unchanged: nothing goes out.
    term_driver(PI_IO_CONTROL, TC_WRITE_CELLS, req);
    term_driver(TERM_OP_FLUSH, 0, nullptr);
    EXPECT_EQ(drain(), "");
    ++row;
  }
  term_driver(PI_IO_END, 0, nullptr);
}

// Positions off the screen (a window moved partly past its edge) never
// reach the terminal as negative or too large coordinates, and cells written
// after them land where they belong.
TEST_F(PtyTest, PositionsOffTheScreenStayOnIt) {
  term_driver(PI_IO_START, 0, nullptr);
  drain();
  const struct {
    int row, col;
  } cursors[] = {{2, -2}, {-1, 5}, {30, 90}, {3, -1}};
  for (const auto &at : cursors) {
    SCOPED_TRACE(std::to_string(at.row) + "," + std::to_string(at.col));
    int rc[2] = {at.row, at.col};
    term_driver(PI_IO_CONTROL, TC_CURSOR_AT, rc);
    std::memcpy(fw::display::comp_chars(), "abc", 3);
    int req[3] = {2, 0, 3};
    term_driver(PI_IO_CONTROL, TC_WRITE_CELLS, req);
    int area[6] = {at.row, at.col, 2, 4, 0, 0};
    term_driver(PI_IO_CONTROL, TC_CLEAR_AREA, area);
    term_driver(TERM_OP_FLUSH, 0, nullptr);
    const std::string out = drain();
    EXPECT_EQ(out.find("[-"), std::string::npos) << out;
    EXPECT_EQ(out.find(";-"), std::string::npos) << out;
    EXPECT_EQ(out.find("[31;"), std::string::npos) << out;
    EXPECT_EQ(out.find(";91H"), std::string::npos) << out;
    fw::display::comp_chars()[0] = 'x';  // the next round writes again
  }
  int rc[2] = {2, -2};
  term_driver(PI_IO_CONTROL, TC_CURSOR_AT, rc);
  std::memcpy(fw::display::comp_chars(), "xyz", 3);
  int req[3] = {2, 0, 3};
  term_driver(PI_IO_CONTROL, TC_WRITE_CELLS, req);
  term_driver(TERM_OP_FLUSH, 0, nullptr);
  EXPECT_NE(drain().find("\033[3;1Hxyz"), std::string::npos);
  term_driver(PI_IO_END, 0, nullptr);
}

TEST_F(PtyTest, KeysAreBytesWithATimeOut) {
  term_driver(PI_IO_START, 0, nullptr);
  int tenths = 1;
  EXPECT_EQ(term_driver(PI_IO_WAIT_INPUT, 1, &tenths), 0);
  ASSERT_EQ(write(master_, "a\033", 2), 2);
  EXPECT_EQ(term_driver(PI_IO_WAIT_INPUT, 1, &tenths), 1);
  EXPECT_EQ(term_driver(PI_IO_GETKEY, 0, nullptr), 'a');
  EXPECT_EQ(term_driver(PI_IO_GETKEY, 0, nullptr), 27);
  term_driver(PI_IO_END, 0, nullptr);
}

TEST_F(PtyTest, AWindowSizeChangeIsPickedUpAtTheNextKeyRead) {
  term_driver(PI_IO_START, 0, nullptr);
  winsize ws{};
  ws.ws_row = 30;
  ws.ws_col = 100;
  ioctl(master_, TIOCSWINSZ, &ws);
  raise(SIGWINCH);
  EXPECT_EQ(fw::display::term().columns, 80) << "not before a key is read";
  int tenths = 0;
  term_driver(PI_IO_WAIT_INPUT, 0, &tenths);
  EXPECT_EQ(fw::display::term().columns, 100);
  EXPECT_EQ(fw::display::term().lines, 30);
  EXPECT_EQ(fw::display::term().status_row, 29);
  term_driver(PI_IO_END, 0, nullptr);
}

TEST_F(PtyTest, ACommandRunsWithTheTerminalRestored) {
  term_driver(PI_IO_START, 0, nullptr);
  std::string probe = "stty -a < " + std::string(ptsname(master_)) + " | grep -q ' icanon'";
  EXPECT_EQ(term_driver(PI_IO_SPAWN, 1, const_cast<char *>(probe.c_str())), 0);
  EXPECT_FALSE(canonical()) << "raw again afterwards";
  term_driver(PI_IO_END, 0, nullptr);
}

TEST_F(PtyTest, ASignalThatEndsTheProcessRestoresTheTerminal) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    term_driver(PI_IO_START, 0, nullptr);
    pause();
    _exit(0);
  }
  // Wait until the child has the terminal in raw mode, then end it.
  for (int i = 0; i < 200 && canonical(); ++i) usleep(5000);
  ASSERT_FALSE(canonical());
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(canonical());
}

TEST_F(PtyTest, AFatalExitRestoresTheTerminal) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    term_driver(PI_IO_START, 0, nullptr);
    std::exit(2);  // what a fatal start-up error does
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_TRUE(canonical());
}

}  // namespace
}  // namespace fwdisp
