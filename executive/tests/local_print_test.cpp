// The screen manager's flush, cursor placement and the local print of the
// display image.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "executive/key_input.h"
#include "executive/tests/exe_fixture.h"
#include "foundation/inquire.h"
#include "foundation/setup.h"

using namespace fwtest;

namespace {

// Records what local print and cursor placement send to the terminal, so that the tests can
// compare it with what they expect. The recorder takes the place of the driver hook, stores each
// call in order in a static list, and passes it on to the fixture's fake terminal. For a spawn
// call it also reads the named file into a second static, which serves as the printed image. The
// fixture clears these statics before each test.
struct IoCall {
  int code, arg;
  std::string text;
  // Stays -1 unless the call is control request 12 with data.
  int row = -1, col = -1;
};
std::vector<IoCall> &io_calls() {
  static std::vector<IoCall> v;
  return v;
}
std::string &printed() {
  static std::string s;
  return s;
}

int recording_io(int code, int arg, void *data) {
  IoCall c{code, arg, {}};
  if (code == PI_IO_SPAWN && data) {
    c.text = static_cast<const char *>(data);
    // The command names the file as one quoted word: read it while it exists.
    size_t a = c.text.find('\''), b = c.text.rfind('\'');
    // A lone quote mark gives a == b, so b > a demands a real pair before the name is cut out.
    if (a != std::string::npos && b > a) {
      std::ifstream in(c.text.substr(a + 1, b - a - 1));
      std::stringstream ss;
      ss << in.rdbuf();
      printed() = ss.str();
      // The file is deleted once read, so printed() holds the only copy left to the test.
      std::remove(c.text.substr(a + 1, b - a - 1).c_str());
    }
  }
  if (code == PI_IO_CONTROL && arg == 12 && data) {
    c.row = static_cast<int *>(data)[0];
    c.col = static_cast<int *>(data)[1];
  }
  io_calls().push_back(c);
  return fake_terminal(code, arg, data);
}

std::vector<std::pair<int, int>> &notices() {
  static std::vector<std::pair<int, int>> v;
  return v;
}
int recording_notify(int code, int arg, void *) {
  notices().push_back({code, arg});
  return 0;
}

class LocalPrintTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    io_calls().clear();
    notices().clear();
    printed().clear();
    term_driver_hook = &recording_io;
    // Tests overwrite sizes in this shared state, so a copy by value is kept for TearDown to put
    // back.
    saved_ = *inq_display_state();
  }
  void TearDown() override {
    *inq_display_state() = saved_;
    sm_soption(SO_LPRINT, nullptr);
    ExecTest::TearDown();
  }
  inq_state saved_{};
};

}  // namespace

TEST_F(LocalPrintTest, PrintsTheDisplayImageThroughTheLocalPrintCommand) {
  inq_display_state()->ncolms = 24;
  inq_display_state()->nlines = 4;
  library()["lp"] = []() {
    scr_record *s = new_screen(4, 24);
    add_field(s, 1, 2, 8, 1, "f");
    return s;
  };
  ASSERT_EQ(sm_r_window("lp", 0, 0), 0);
  ASSERT_EQ(sm_n_putfield("f", "hello"), 0);
  sm_soption(SO_LPRINT, "lpr -P office %s");
  terminal_bytes().assign({272 /* LP */, 'x'});
  EXPECT_EQ(sm_getkey(), 'x') << "LP acts at once and is not returned";
  IoCall *spawn = nullptr;
  for (IoCall &c : io_calls())
    if (c.code == PI_IO_SPAWN) spawn = &c;
  ASSERT_NE(spawn, nullptr);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(spawn->text.rfind("lpr -P office '", 0), 0u) << spawn->text;
  std::vector<std::string> lines;
  std::stringstream in(printed());
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 4u + 3u) << printed();
  EXPECT_EQ(lines[0], std::string(24, '-'));
  EXPECT_EQ(lines[5], std::string(24, '-'));
  bool found = false;
  for (int r = 1; r <= 4; ++r) {
    EXPECT_EQ(lines[size_t(r)].size(), 24u);
    if (lines[size_t(r)].find("hello") != std::string::npos) found = true;
  }
  EXPECT_TRUE(found) << printed();
}

TEST_F(LocalPrintTest, CommandConversionsOtherThanTheFileNameAreTakenLiterally) {
  sm_soption(SO_LPRINT, "print %d %s 100%%");
  ASSERT_GE(inp_local_print_file("/tmp/x y"), 0);
  ASSERT_FALSE(io_calls().empty());
  // The quotes keep the name's space inside one word, and %% shrinks to a single %.
  EXPECT_EQ(io_calls().back().text, "print %d '/tmp/x y' 100%");
}

TEST_F(LocalPrintTest, WithoutACommandTheFileNameIsShownAsAMessage) {
  EXPECT_EQ(inp_local_print_file("/tmp/image"), 0);
  for (const IoCall &c : io_calls()) EXPECT_NE(c.code, PI_IO_SPAWN);
}

TEST_F(LocalPrintTest, CursorPlacementClampsAndSendsOnlyChanges) {
  inq_display_state()->mxlines = 25;
  inq_display_state()->mxcolms = 80;
  // With 25 lines and 80 columns, row 40 becomes 24 and column -3 becomes 0.
  inp_put_cursor(40, -3);
  inp_put_cursor(24, 0);  // the same cell after clamping: nothing sent
  inp_put_cursor(2, 79);
  std::vector<std::pair<int, int>> sent;
  for (const IoCall &c : io_calls())
    if (c.code == PI_IO_CONTROL && c.arg == 12) sent.push_back({c.row, c.col});
  EXPECT_EQ(sent, (std::vector<std::pair<int, int>>{{24, 0}, {2, 79}}));
  // Under a presentation driver the layer is told instead.
  pi_notify_hook = &recording_notify;
  inp_put_cursor(30, 100);
  sm_flush();
  // Row 30 arrives as given, although the display has 25 lines: this path does not clamp it.
  EXPECT_EQ(notices().front(), std::make_pair(2050, 30));
  EXPECT_EQ(notices().back().first, 513) << "the flush ends with the flush notice";
}
