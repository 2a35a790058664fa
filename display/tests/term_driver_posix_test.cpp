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

#include <cstdio>
#include <cstdlib>
#include <random>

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

// What a terminal shows after a stream of the xterm strings: per cell the
// character and what of the attributes can be seen on it (a blank shows its
// background and an underline; in reverse video its foreground instead).
class TermModel {
 public:
  TermModel(int rows, int cols) : rows_(rows), cols_(cols), cells_(size_t(rows * cols)) {}
  void feed(const std::string &bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      const char b = bytes[i];
      if (b == '\033' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        size_t j = i + 2;
        while (j < bytes.size() && !std::isalpha(static_cast<unsigned char>(bytes[j]))) ++j;
        csi(bytes.substr(i + 2, j - i - 2), j < bytes.size() ? bytes[j] : '\0');
        i = j;
      } else if (b == '\r') {
        col_ = 0;
      } else if (b == '\b') {
        col_ = std::max(col_ - 1, 0);
      } else if (static_cast<unsigned char>(b) >= 0x20) {
        Pen &x = cells_[size_t(row_ * cols_ + col_)];
        x = pen_;
        x.ch = b;
        if (col_ < cols_ - 1) ++col_;
      } else {
        ADD_FAILURE() << "control byte " << int(b);
      }
    }
  }
  // One text per row: character, then the visible look as digits.
  std::vector<std::string> screen() const {
    std::vector<std::string> out;
    for (int r = 0; r < rows_; ++r) {
      std::string line;
      for (int c = 0; c < cols_; ++c) {
        Pen x = cells_[size_t(r * cols_ + c)];
        if (x.hidden) x.ch = ' ';
        if (x.ch == ' ') {
          const int back = x.rev ? x.fg : x.bg;
          const bool bright = x.rev && x.bold;
          x = Pen{};
          x.bg = back;
          x.bold = bright;
        }
        line += x.ch;
        for (int v : {x.fg, x.bg, int(x.rev), int(x.ul), int(x.bold), int(x.blink), int(x.dim)})
          line += std::to_string(v) + ",";
        line += '|';
      }
      out.push_back(line);
    }
    return out;
  }
  std::pair<int, int> cursor() const { return {row_, col_}; }
  bool visible() const { return visible_; }

 private:
  struct Pen {
    char ch = ' ';
    int fg = -1, bg = -1;
    bool rev = false, ul = false, bold = false, blink = false, dim = false, hidden = false;
  };
  void csi(const std::string &params, char op) {
    std::vector<int> n;
    for (size_t i = 0; i <= params.size();) {
      size_t j = params.find(';', i);
      if (j == std::string::npos) j = params.size();
      n.push_back(j > i && params[i] != '?' ? std::atoi(params.c_str() + i) : 0);
      i = j + 1;
    }
    switch (op) {
      case 'H':
        row_ = std::clamp(n[0] - 1, 0, rows_ - 1);
        col_ = std::clamp((n.size() > 1 ? n[1] : 1) - 1, 0, cols_ - 1);
        break;
      case 'J': erase(0); break;
      case 'K': erase(row_ * cols_ + col_, (row_ + 1) * cols_); break;
      case 'm':
        for (int v : n) {
          if (v == 0) pen_ = Pen{};
          else if (v == 1) pen_.bold = true;
          else if (v == 2) pen_.dim = true;
          else if (v == 4) pen_.ul = true;
          else if (v == 5) pen_.blink = true;
          else if (v == 7) pen_.rev = true;
          else if (v == 8) pen_.hidden = true;
          else if (v >= 30 && v <= 37) pen_.fg = v - 30;
          else if (v >= 40 && v <= 47) pen_.bg = v - 40;
          else ADD_FAILURE() << "SGR " << v;
        }
        break;
      case 'h': case 'l':
        if (params == "?25") visible_ = op == 'h';
        break;  // else the alternate screen
      default: ADD_FAILURE() << "CSI " << params << op;
    }
  }
  // Erasing fills with blanks in the current background only.
  void erase(int from, int to = -1) {
    Pen blank;
    blank.bg = pen_.bg;
    std::fill(cells_.begin() + from, to < 0 ? cells_.end() : cells_.begin() + to, blank);
  }
  int rows_, cols_, row_ = 0, col_ = 0;
  bool visible_ = true;
  std::vector<Pen> cells_;
  Pen pen_;
};

// The driver writing to a file instead of a terminal, so that long outputs
// are read back whole.
class CaptureTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    file_ = std::tmpfile();
    ASSERT_NE(file_, nullptr);
    fw::term::reset();
    fw::term::use_fds(fileno(file_), fileno(file_));
    term_driver_hook = term_driver;
  }
  void TearDown() override {
    fw::term::reset();
    std::fclose(file_);
    DisplayTest::TearDown();
  }
  // What the driver wrote since the last call.
  std::string taken() {
    std::string out;
    const long end = lseek(fileno(file_), 0, SEEK_CUR);
    std::vector<char> buf(size_t(end - read_));
    if (pread(fileno(file_), buf.data(), buf.size(), read_) != static_cast<ssize_t>(buf.size())) ADD_FAILURE();
    read_ = end;
    return std::string(buf.begin(), buf.end());
  }
  std::FILE *file_ = nullptr;
  long read_ = 0;
};

// One request to the driver, with the composition cells it writes.
struct Op {
  int kind;  // 0 clear the screen, 1 clear an area, 2 write cells, 3 place the cursor, 4 hide it, 5 show it
  int q[6];
  std::string chars;
  std::vector<uint32_t> attrs;
};

std::vector<Op> random_ops(std::mt19937 &rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const uint32_t looks[] = {7, 7, 7, 0x107, 0x407, 7 | DA_REVERSE, 7 | DA_UNDERLN, 0x8107, 0x101, 7 | DA_BLANK};
  std::vector<Op> ops;
  const int count = 1 + pick(12);
  for (int i = 0; i < count; ++i) {
    Op op{};
    op.kind = pick(10) == 0 ? 0 : 1 + pick(5);
    if (op.kind == 1) {
      const int bgs[] = {0, 0, 0, 4, 1};
      op.q[0] = pick(26) - 1;
      op.q[1] = pick(84) - 2;
      op.q[2] = 1 + pick(24);
      op.q[3] = 1 + pick(82);
      op.q[4] = bgs[pick(5)];
      op.q[5] = pick(8) == 0;
    } else if (op.kind == 2) {
      op.q[0] = pick(24);
      op.q[1] = pick(80);
      op.q[2] = 1 + pick(80);
      for (int c = 0; c < 80; ++c) {
        op.chars += " ab"[pick(8) < 6 ? 0 : 1 + pick(2)];
        op.attrs.push_back(looks[pick(pick(2) ? 3 : 10)]);
      }
    } else if (op.kind == 3) {
      op.q[0] = pick(24);
      op.q[1] = pick(80);
    }
    ops.push_back(op);
  }
  return ops;
}

void run(const Op &op) {
  switch (op.kind) {
    case 0: term_driver(PI_IO_CONTROL, TC_CLEAR_SCREEN, nullptr); break;
    case 1: term_driver(PI_IO_CONTROL, TC_CLEAR_AREA, const_cast<int *>(op.q)); break;
    case 2:
      std::memcpy(fw::display::comp_chars(), op.chars.data(), op.chars.size());
      std::memcpy(fw::display::comp_attrs(), op.attrs.data(), op.attrs.size() * sizeof(uint32_t));
      term_driver(PI_IO_CONTROL, TC_WRITE_CELLS, const_cast<int *>(op.q));
      break;
    case 3: term_driver(PI_IO_CONTROL, TC_CURSOR_AT, const_cast<int *>(op.q)); break;
    default: term_driver(PI_IO_CONTROL, op.kind == 4 ? TC_CURSOR_OFF : TC_CURSOR_ON, nullptr); break;
  }
}

// What the terminal shows after each batch, the cursor with it.
struct Shown {
  std::vector<std::string> screen;
  std::pair<int, int> cursor;
  bool visible;
  bool operator==(const Shown &) const = default;
};

// The shortcuts (blanks a clear finds already there left alone, the
// cheapest cursor motion) leave the terminal showing exactly what the plain
// path shows after every flush, the cursor in the same place, and never
// cost more bytes.
TEST_F(CaptureTest, ShortcutsShowWhatThePlainPathShows) {
  std::mt19937 rng(120);
  long bytes[2] = {0, 0};
  auto play = [&](const std::vector<std::vector<Op>> &batches, bool plain) {
    fw::term::reset();
    fw::term::use_fds(fileno(file_), fileno(file_));
    fw::term::set_plain(plain);
    TermModel model(24, 80);
    std::vector<Shown> out;
    term_driver(PI_IO_START, 0, nullptr);
    term_driver(PI_IO_CONTROL, TC_CLEAR_SCREEN, nullptr);
    for (const auto &batch : batches) {
      for (const Op &op : batch) run(op);
      term_driver(TERM_OP_FLUSH, 0, nullptr);
      const std::string written = taken();
      bytes[plain] += static_cast<long>(written.size());
      model.feed(written);
      out.push_back(Shown{model.screen(), model.cursor(), model.visible()});
    }
    return out;
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<std::vector<Op>> batches;
    for (int n = 1 + static_cast<int>(rng() % 4); n > 0; --n) {
      batches.push_back(random_ops(rng));
      // Each batch ends with the cursor placed, as a refresh does.
      batches.back().push_back(Op{3, {static_cast<int>(rng() % 24), static_cast<int>(rng() % 80)}, {}, {}});
    }
    const std::vector<Shown> fast = play(batches, false), plain = play(batches, true);
    ASSERT_EQ(fast.size(), plain.size());
    for (size_t i = 0; i < fast.size(); ++i) {
      ASSERT_EQ(fast[i].cursor, plain[i].cursor) << "round " << round << " batch " << i;
      ASSERT_EQ(fast[i].visible, plain[i].visible) << "round " << round << " batch " << i;
      for (size_t r = 0; r < fast[i].screen.size(); ++r)
        ASSERT_EQ(fast[i].screen[r], plain[i].screen[r]) << "round " << round << " batch " << i << " row " << r;
    }
  }
  EXPECT_LT(bytes[0], bytes[1]);
}
// What common refreshes write once the screen is drawn: a clear of blanks
// that are there already, a cursor move alone, a hop along a row.
TEST_F(CaptureTest, ShortcutsWriteWhatTheChangeNeeds) {
  const Op kHello{2, {3, 0, 20}, "          hello     ", std::vector<uint32_t>(20, 7)};
  const Op kOff{4, {}, {}, {}}, kOn{5, {}, {}, {}};
  const struct {
    const char *what;
    std::vector<Op> ops;
    std::string written;
  } cases[] = {
      {"blanks cleared again", {Op{1, {4, 0, 19, 80, 0, 0}, {}, {}}}, ""},
      {"a cursor move with nothing to write", {kOff, kHello, Op{3, {9, 16}, {}, {}}, kOn}, "\033[10;17H"},
      {"a hop right over cells shown in the current colours", {Op{3, {3, 12}, {}, {}}}, "he"},
      {"a hop too long for that", {Op{3, {3, 19}, {}, {}}}, "\033[4;20H"},
      {"a cell written while the cursor is hidden", {kOff, Op{2, {3, 0, 20}, "          hellO     ",
                                                          std::vector<uint32_t>(20, 7)}, Op{3, {3, 10}, {}, {}}, kOn},
       "\033[?25lhellO\033[4;11H\033[?25h"},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    fw::term::reset();
    fw::term::use_fds(fileno(file_), fileno(file_));
    term_driver(PI_IO_START, 0, nullptr);
    term_driver(PI_IO_CONTROL, TC_CLEAR_SCREEN, nullptr);
    for (const Op &op : {kHello, Op{3, {3, 10}, {}, {}}, kOn}) run(op);
    term_driver(TERM_OP_FLUSH, 0, nullptr);
    taken();
    for (const Op &op : k.ops) run(op);
    term_driver(TERM_OP_FLUSH, 0, nullptr);
    EXPECT_EQ(taken(), k.written);
  }
}

// A cleared area shows the background a blank written in the same engine
// colour shows: the clear comes with the terminal's colour code.
TEST_F(CaptureTest, AClearedAreaShowsTheColourOfItsCells) {
  const disp_term &t = fw::display::term();
  for (uint32_t colour = 0; colour < 8; ++colour) {
    SCOPED_TRACE(colour);
    fw::term::reset();
    fw::term::use_fds(fileno(file_), fileno(file_));
    TermModel model(24, 80);
    term_driver(PI_IO_START, 0, nullptr);
    run(Op{1, {2, 0, 1, 10, t.colour_code[colour] - '0', 0}, {}, {}});
    run(Op{2, {3, 0, 10}, std::string(80, ' '), std::vector<uint32_t>(80, colour << 8 | 7)});
    term_driver(TERM_OP_FLUSH, 0, nullptr);
    model.feed(taken());
    const std::vector<std::string> screen = model.screen();
    EXPECT_EQ(screen[2].substr(0, 200), screen[3].substr(0, 200));
    EXPECT_NE(screen[2].substr(0, 200), screen[4].substr(0, 200)) << "not the terminal's own blank";
  }
}

}  // namespace
}  // namespace fwdisp
