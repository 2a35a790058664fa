// Output devices on a recording driver: nesting, the page state, lines
// ended, placed, cut and skipped.
#include <string>
#include <vector>

#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/keys.h"
#include "executive/screen_open.h"
#include "executive/window_stack.h"
#include "foundation/library.h"
#include "foundation/library/library.h"
#include "report/engine/errors.h"
#include "report/engine/host_services.h"
#include "report/engine/invocation.h"
#include "report/tests/device_support.h"

namespace fwreport {
namespace {

// Pages of `lines` lines of `columns` columns, in twips.
rwd_page_setup page(int columns, int lines) {
  // Fields not set here stay zero or null. With lines = 0 the height is 0, which the truncation
  // test uses as continuous paper.
  rwd_page_setup p{};
  p.orientation = SM_RW_PORTRAIT;
  p.width = columns * 144;
  p.height = lines * 240;
  p.cell_width = 144;
  p.cell_height = 240;
  return p;
}

// Strings and settings are null and the numeric options are -1, so a test fills in just the fields
// it is about. A test that stores a std::string's buffer here has to keep that string alive while
// the invocation is used.
rw_invocation invocation() {
  rw_invocation inv{};
  inv.copies = inv.no_color = inv.overwrite = inv.append = inv.closepage = inv.warnings = -1;
  inv.from_page = inv.to_page = -1;
  return inv;
}

// Puts a device on the recording driver, registered as "rec" once the driver table is set up. The
// message record is one static vector shared by the whole program, so it is emptied on both sides
// of a test. The threshold is set to warnings because warnings() counts them among the shown
// messages.
class DeviceTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    rwd_drivers_init();
    rwd_driver_register("rec", recording_driver);
    rw_set_warning_threshold(RW_SEV_WARNING);
    sent().clear();
  }
  void TearDown() override {
    sent().clear();
    ReportTest::TearDown();
  }
  // The device has no output file, spool command or capability file. p is this function's own
  // copy, so the pointer handed on is good for the length of the call only.
  rw_handle create(rwd_page_setup p) { return rwd_device_create("rec", nullptr, nullptr, 0, &p, nullptr, nullptr); }
  // Counts messages, not occurrences: a message holding the text twice still adds 1.
  int warnings(const char *text) {
    int n = 0;
    for (const Shown &s : shown()) n += s.text.find(text) != std::string::npos;
    return n;
  }
  // Dereferences without a check, so the handle must be open. A test that expects a closed handle
  // calls device_of itself and compares with null.
  static rwd_device &dev(rw_handle h) { return *fw::report::device_of(h); }
};

// Opening with neither a device nor an output named returns the parent's own handle and takes one
// more reference, 1 to 2. The first close drops it to 1, sends the driver nothing and returns the
// handle; the second ends the device, sends the close message and leaves the handle resolving to
// null.
TEST_F(DeviceTest, AChildWithoutDeviceOrOutputIsItsParent) {
  const rw_handle parent = create(page(80, 10));
  ASSERT_NE(parent, 0);
  EXPECT_EQ(codes(), std::vector<int>{RWD_MSG_OPEN});
  rw_invocation inv = invocation();
  EXPECT_EQ(rwd_device_open(parent, &inv), parent);
  EXPECT_EQ(dev(parent).references, 2);
  EXPECT_EQ(rwd_device_attr(parent, RWD_A_OWN_OUTPUT, nullptr), 0);
  EXPECT_EQ(rwd_device_close(parent), parent);  // only the count drops
  EXPECT_TRUE(codes().empty());
  EXPECT_EQ(rwd_device_close(parent), 0);
  EXPECT_EQ(codes(), std::vector<int>{RWD_MSG_CLOSE});
  EXPECT_EQ(fw::report::device_of(parent), nullptr);
}

// A capability file makes the child a device of its own, with its own handle but the parent's
// driver, position and open page. The position flows back on close: the child starts at 480, ends
// one line of 240, and the parent continues at 720.
TEST_F(DeviceTest, AChildWithACapabilityFileContinuesAtItsParentsPosition) {
  const rwd_page_setup p = page(80, 10);
  const rw_handle parent = create(p);
  rwd_device_set_position(parent, 0, 480, &p);
  rw_invocation inv = invocation();
  const std::string cap = devfile("child.bin", "page_columns 80\n");
  // The field wants a char pointer, so the constness is cast away; inv borrows the buffer of cap,
  // which must outlive the open.
  inv.device = const_cast<char *>(cap.c_str());
  const rw_handle child = rwd_device_open(parent, &inv);
  ASSERT_NE(child, 0);
  ASSERT_NE(child, parent);
  EXPECT_EQ(dev(child).vpos, 480);
  EXPECT_EQ(dev(child).page_open, 1);
  EXPECT_EQ(dev(child).handler, recording_driver);
  TestLine line;
  line.text(0, 5, "child");
  // Drops the messages from opening the two devices, so that what follows is the child's line
  // alone.
  sent().clear();
  EXPECT_EQ(rwd_device_end_line(child, &line.line, &p), 0);
  EXPECT_EQ(codes(), (std::vector<int>{RWD_MSG_DRAW, RWD_MSG_END_LINE}));  // no new page: the parent's is open
  EXPECT_EQ(rwd_device_close(child), parent);
  EXPECT_EQ(dev(parent).vpos, 720);
  EXPECT_EQ(dev(parent).references, 1);
  rwd_device_close(parent);
}

// A page break is held back until there is output. The break itself moves the position to 0 and
// sends nothing; the next draw then sends the start and end of the empty page, the start of the
// second one, and the object.
TEST_F(DeviceTest, ABreakOnAFreshDeviceGivesAnEmptyPage) {
  const rwd_page_setup p = page(80, 10);
  const rw_handle d = create(p);
  // Called for its side effect: it discards the open message.
  codes();
  rwd_device_new_page(d);
  int vpos = -1;
  rwd_device_attr(d, RWD_A_VPOS, &vpos);
  EXPECT_EQ(vpos, 0);
  EXPECT_TRUE(codes().empty());  // nothing before the next output
  TestLine line;
  EXPECT_EQ(rwd_device_draw_object(d, line.text(3, 4, "next"), &p), 0);
  EXPECT_EQ(codes(), (std::vector<int>{RWD_MSG_START_PAGE, RWD_MSG_END_PAGE, RWD_MSG_START_PAGE, RWD_MSG_DRAW}));
  // The count is of pages left behind, so it reads 1 while the second page is being filled.
  EXPECT_EQ(dev(d).page_count, 1);
  EXPECT_EQ(dev(d).line_height, 240);
  rwd_device_close(d);
}

// A page of 3 lines is 720 twips high, so lines four and five no longer fit, and the two of them
// give one warning between them. The second device has a height of 0 and takes all five, ending at
// 5 * 240 = 1200.
TEST_F(DeviceTest, LinesBelowAFullPageAreDroppedWithOneWarning) {
  const rwd_page_setup full = page(80, 3), continuous = page(80, 0);
  const rw_handle d = create(full), c = create(continuous);
  for (int i = 0; i < 5; ++i) {
    // The devices get a line apiece, because ending a line writes to its objects, as the shifts
    // read back in the float test show.
    TestLine a, b;
    a.text(0, 3, "abc");
    b.text(0, 3, "abc");
    rwd_device_end_line(d, &a.line, &full);
    rwd_device_end_line(c, &b.line, &continuous);
  }
  EXPECT_EQ(dev(d).vpos, 720);   // three lines, the last two dropped
  EXPECT_EQ(dev(c).vpos, 1200);  // continuous paper drops nothing
  EXPECT_EQ(warnings("Truncating lines in report."), 1);
  // Both devices report to the same record, so their line ends are added up; a dropped line sends
  // none.
  int ends = 0;
  for (int code : codes()) ends += code == RWD_MSG_END_LINE;
  EXPECT_EQ(ends, 3 + 5);
  rwd_device_close(d);
  rwd_device_close(c);
}

// The page is 20 columns wide. The text at column 15 would end at 23, so its count is cut from 8
// to 5, and the one at 25 is not drawn. The second round repeats the draws but adds no further
// warning.
TEST_F(DeviceTest, TextPastTheRightMarginIsCutWithOneWarning) {
  const rwd_page_setup p = page(20, 10);
  const rw_handle d = create(p);
  codes();
  for (int i = 0; i < 2; ++i) {
    TestLine line;
    line.text(0, 4, "left");
    line.text(15, 8, "12345678");  // ends 3 cells past column 20
    line.text(25, 3, "out");       // wholly beyond: suppressed
    rwd_device_end_line(d, &line.line, &p);
  }
  // Taken from sent() and not from codes(), which would keep the message codes but lose the
  // columns and counts compared here.
  std::vector<Sent> draws;
  for (const Sent &s : sent())
    if (s.code == RWD_MSG_DRAW) draws.push_back(s);
  EXPECT_EQ(draws, (std::vector<Sent>{{RWD_MSG_DRAW, 0, 4}, {RWD_MSG_DRAW, 15, 5}, {RWD_MSG_DRAW, 0, 4},
                                      {RWD_MSG_DRAW, 15, 5}}));
  EXPECT_EQ(warnings("Truncating lines in report."), 1);
  rwd_device_close(d);
}

TEST_F(DeviceTest, JustificationMovesTheLine) {
  // The indent is in twips and the expected column in cells of 144, so 288 is 2 cells and 432 is
  // 3.
  struct Case {
    int justification, indent, column;
  } cases[] = {
      {1, 0, 35},    // centred: (80 - 10) / 2
      {2, 288, 2},   // left: the first object at the indent
      {3, 0, 70},    // right
      {0, 432, 8},   // none: moved by the indent (5 + 3)
  };
  const rwd_page_setup p = page(80, 10);
  for (const Case &c : cases) {
    const rw_handle d = create(p);
    TestLine line;
    // The unjustified case starts at column 5 to show that the indent is added to the text's own
    // column; the others start at 0.
    line.text(c.justification == 0 ? 5 : 0, 10, "0123456789");
    line.line.justification = c.justification;
    line.line.indent = c.indent;
    sent().clear();
    rwd_device_end_line(d, &line.line, &p);
    ASSERT_GE(sent().size(), 2u);
    // Entry 0 is the start of the page, sent because the device is fresh; the draw comes second.
    EXPECT_EQ(sent()[1].column, c.column) << c.justification;
    rwd_device_close(d);
  }
}

// The shifts of floating and justified texts within their line: each
// placement's own shift, then left floats pulled left by the free space
// before them and right floats pushed right by the free space after them,
// a centred text stopping either. Columns and widths in cells.
TEST_F(DeviceTest, FloatsAndJustifiedTextsTakeTheirShifts) {
  struct Text {
    int column, cells, placement;
    const char *text;
  };
  // The shifts are listed in the order of the texts.
  struct Case {
    const char *name;
    std::vector<Text> texts;
    std::vector<int> shifts;
  };
  const int L = PV_RW_LEFT_FLOAT, R = PV_RW_RIGHT_FLOAT, C = PV_RW_CENTER_CONTENT, J = RWD_PLACE_RIGHT_JUSTIFIED,
            F = RWD_PLACE_FIXED;
  // Centring halves the free cells and rounds down: 10 - 3 = 7 gives 3. Floats build on their
  // neighbours' final places. In "two left floats", "ef" moves from 10 to 4, right behind "abcd",
  // and "g" then moves from 20 to 6, a shift of -14. In "two right floats", "cde" shifts 7 to
  // column 17, so "ab" goes past its own 8 by another 7, to 15.
  const Case cases[] = {
      {"centred", {{0, 10, C, "abc"}}, {3}},
      {"centred, an even rest", {{0, 10, C, "abcd"}}, {3}},
      {"right-justified", {{0, 10, J, "abcd"}}, {6}},
      {"fixed keeps its shift", {{0, 10, F, "abcd"}}, {0}},
      {"a left float after a fixed text", {{0, 10, F, "abcd"}, {10, 10, L, "ef"}}, {0, -6}},
      {"two left floats", {{0, 10, F, "abcd"}, {10, 10, L, "ef"}, {20, 10, L, "g"}}, {0, -6, -14}},
      {"a centred text stops a left float", {{0, 10, F, "ab"}, {10, 10, C, "cd"}, {20, 10, L, "e"}}, {0, 4, 0}},
      {"a right float before a fixed text", {{0, 10, R, "ab"}, {10, 10, F, "cdef"}}, {8, 0}},
      {"two right floats", {{0, 10, R, "ab"}, {10, 10, R, "cde"}}, {15, 7}},
      {"a centred text stops a right float", {{0, 10, R, "ab"}, {10, 10, C, "cd"}, {20, 10, R, "e"}}, {8, 4, 9}},
  };
  const rwd_page_setup p = page(80, 10);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const rw_handle d = create(p);
    TestLine line;
    // These point at objects owned by line, which must stay alive until the shifts have been read.
    std::vector<rwd_output_object *> objects;
    for (const Text &t : c.texts) {
      objects.push_back(line.text(t.column, t.cells, t.text));
      objects.back()->placement = t.placement;
    }
    ASSERT_EQ(rwd_device_end_line(d, &line.line, &p), 0);
    std::vector<int> shifts;
    for (const rwd_output_object *o : objects) shifts.push_back(o->shift);
    EXPECT_EQ(shifts, c.shifts);
    rwd_device_close(d);
  }
}

// A line with a skip marker is left out while the countdown is armed, and the position stays put.
// Count markers then run the countdown down, and a text flagged for it is drawn only while the
// count is above 0; the unflagged text is drawn in both rounds.
TEST_F(DeviceTest, TheCountdownSkipsAndCountsLines) {
  const rwd_page_setup p = page(80, 10);
  const rw_handle d = create(p);
  rwd_device_arm_countdown(d);
  {
    TestLine skipped;
    skipped.marker(RWD_OBJ_SKIP_MARKER);
    skipped.text(0, 4, "skip");
    codes();
    rwd_device_end_line(d, &skipped.line, &p);
    // The page is started even though the line on it is skipped, which is why the rounds below
    // record no page start.
    EXPECT_EQ(codes(), std::vector<int>{RWD_MSG_START_PAGE});
    EXPECT_EQ(dev(d).vpos, 0);
  }
  for (int round = 0; round < 2; ++round) {
    TestLine line;
    line.marker(RWD_OBJ_COUNT_MARKER);
    line.text(0, 4, "once", RWD_OBJ_COUNTDOWN);
    line.text(6, 4, "each");
    rwd_device_end_line(d, &line.line, &p);
  }
  // Countdown 1 after the first marker: both texts; 0 after the second.
  EXPECT_EQ(codes(), (std::vector<int>{RWD_MSG_DRAW, RWD_MSG_DRAW, RWD_MSG_END_LINE, RWD_MSG_DRAW, RWD_MSG_END_LINE}));
  EXPECT_EQ(dev(d).countdown, 0);
  rwd_device_close(d);
}

// The result of ending a line tells of the error level, not of whether the line was put out. With
// a cancel raised, a skipped, a printed and a dropped line all return 1, though the printed one
// still moves the position to 240.
TEST_F(DeviceTest, SkippedAndDroppedLinesStillAnswerTheErrorLevel) {
  const rwd_page_setup p = page(80, 1);
  const rw_handle d = create(p);
  rwd_device_arm_countdown(d);
  rw_raise(RW_CODE(RW_SEV_CANCEL, RW_CTX_GENERAL, 0));
  TestLine skipped;
  skipped.marker(RWD_OBJ_SKIP_MARKER);
  skipped.text(0, 4, "skip");
  EXPECT_EQ(rwd_device_end_line(d, &skipped.line, &p), 1);
  EXPECT_EQ(dev(d).vpos, 0);
  TestLine one, dropped;
  one.text(0, 3, "one");
  dropped.text(0, 3, "two");
  EXPECT_EQ(rwd_device_end_line(d, &one.line, &p), 1);
  EXPECT_EQ(dev(d).vpos, 240);
  EXPECT_EQ(rwd_device_end_line(d, &dropped.line, &p), 1);  // the page is full
  EXPECT_EQ(dev(d).vpos, 240);
  // The page is still full, so the next line is dropped as well, yet it returns 0 now that the
  // level is reset.
  rw_reset_error_level();
  TestLine again;
  again.text(0, 3, "two");
  EXPECT_EQ(rwd_device_end_line(d, &again.line, &p), 0);
  rwd_device_close(d);
}

// Without a pipe the output file is kept and both spool commands, the given one and the capability
// file's, are ignored. With a pipe the output file is ignored, and the given command wins over the
// file's, which serves only when none is given.
TEST_F(DeviceTest, CreatedDevicesSpoolOnlyWhenPiped) {
  const std::string cap = devfile("spool.bin", "spool \"lp -d cap\"\n");
  struct Case {
    int pipe;
    const char *spool;
    const char *want_spool;
    const char *want_output;
  } cases[] = {
      {0, "lp -d given", nullptr, "out.txt"},
      {1, "lp -d given", "lp -d given", nullptr},
      {1, nullptr, "lp -d cap", nullptr},
  };
  for (const Case &c : cases) {
    const rw_handle d = rwd_device_create("rec", "out.txt", c.spool, c.pipe, nullptr, nullptr, cap.c_str());
    ASSERT_NE(d, 0);
    const char *spool = nullptr, *output = nullptr;
    rwd_device_attr(d, RWD_A_SPOOL, &spool);
    rwd_device_attr(d, RWD_A_OUTPUT_FILE, &output);
    EXPECT_STREQ(spool, c.want_spool) << c.pipe;
    EXPECT_STREQ(output, c.want_output) << c.pipe;
    rwd_device_close(d);
  }
}

// The output file is checked even though the capability file can't be read, so a failed open can
// leave an empty file behind. The open returns 0 and the driver gets no message.
TEST_F(DeviceTest, AFailedCapabilityFileStillChecksTheOutputFile) {
  const std::string out = devcap_temp("made.txt");
  rw_invocation inv = invocation();
  const std::string missing = devcap_temp("missing.cap");
  inv.device = const_cast<char *>(missing.c_str());
  inv.output = const_cast<char *>(out.c_str());
  inv.driver = const_cast<char *>("rec");
  EXPECT_EQ(rwd_device_open(0, &inv), 0);
  EXPECT_TRUE(std::ifstream(out).good());  // created empty by the check
  EXPECT_TRUE(codes().empty());            // the driver was never opened
}

TEST_F(DeviceTest, AttributesAndSettingsRecords) {
  const rw_handle d = create(page(80, 10));
  // With a null target, a numeric attribute comes back as the result; strings need a pointer to
  // receive them.
  EXPECT_EQ(rwd_device_attr(d, RWD_A_BUFFER_SIZE, nullptr), 256);
  EXPECT_EQ(rwd_device_attr(d, RWD_A_COPIES, nullptr), 1);
  EXPECT_EQ(rwd_device_attr(d, RWD_A_BOX1_LENGTH + RWD_BOX_HORIZONTAL, nullptr), 1);
  const char *font = nullptr;
  const char *title = nullptr;
  rwd_device_set_title(d, "Sales");
  // The attributes come in pairs of code and target, and the closing 0 ends the list.
  EXPECT_EQ(rwd_device_attrs(d, RWD_A_FONT_NAME, &font, RWD_A_TITLE, &title, RWD_A_COPIES, nullptr, 0), 1);
  EXPECT_STREQ(font, "Courier New");
  EXPECT_STREQ(title, "Sales");
  // A handle carries its type in the top byte and a number below it. This one has the device type
  // but no open device behind it, so the query gives -1.
  EXPECT_EQ(rwd_device_attr(RW_H_DEVICE << 24 | 77, RWD_A_COPIES, nullptr), -1);
  rwd_device_close(d);
  // The invocation's options reach the text driver's record.
  int count = 0;
  char **words = nullptr;
  ASSERT_EQ(rw_invocation_split("r feedlines=3 fixedlength", 0, &count, &words), 0);
  rw_invocation inv{};
  ASSERT_EQ(rw_invocation_parse(count, words, &inv, 1), RW_PARSE_OK);
  // The words are freed before inv is looked at, so the settings checked below must not point into
  // them.
  rw_words_free(count, words);
  ASSERT_NE(inv.page_setup.settings, nullptr);
  EXPECT_STREQ(inv.page_setup.settings->driver, "text");
  // The driver's own integers lie directly behind the common settings header. Their order is that
  // of the driver's record, not of the command: fixedlength was given last but comes first.
  const auto *values = reinterpret_cast<const int *>(reinterpret_cast<const char *>(inv.page_setup.settings) +
                                                     sizeof(rwd_settings));
  EXPECT_EQ(values[0], 1);  // fixed_length
  EXPECT_EQ(values[1], 3);  // feed_lines
  rw_invocation_free(&inv);
}

// Resolving fills in what the text lacks and keeps what it has, working on the structure in place.
// The name belongs to the text, so it is allocated here with rw_strndup and released with rw_free,
// including the one the device supplies.
TEST_F(DeviceTest, FontsResolveThroughTheScreenFonts) {
  const rw_handle d = create(page(80, 10));
  rwd_text_data text{};
  text.font_name = rw_strndup("Courier", -1);
  text.attributes = 0x01 | 0x20;  // bold on, underline off
  rwd_device_resolve_font(d, &text, 3);
  EXPECT_STREQ(text.font_name, "Courier");
  EXPECT_EQ(text.font_size, 12 * 20);  // no size: the device's, in twips
  EXPECT_EQ(text.attributes & 0x3F, 0x21u);
  rw_free(text.font_name);
  // Clears the freed name as well as the size, so the second call starts with no font and no
  // dangling pointer.
  text = rwd_text_data{};
  text.font_size = 200;
  rwd_device_resolve_font(d, &text, 3);
  EXPECT_STREQ(text.font_name, "Courier New");  // no font: the device's
  EXPECT_EQ(text.font_size, 200);
  rw_free(text.font_name);
  rwd_device_close(d);
}

// Adds what a status screen needs: the two field libraries, the screen library and a base form to
// open over. The interval of 2 makes the refresh rhythm short enough to step through.
class DeviceStatusTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    lib6_register();
    lib8_register();
    ASSERT_GE(sm_l_open_syslib(FW_SHARE_DIR "/zuvrw5.lib"), 0);
    fwtest::define_screen("base");
    ASSERT_EQ(sm_r_form("base"), 0);
    fw::report::state().drivers.status_interval = 2;
  }
  // Windows are closed before the libraries their screens came from, and the report fixture goes
  // last.
  void TearDown() override {
    while (exe_current_screen()) exe_close_top(1);
    sm_l_close_all();
    DeviceTest::TearDown();
  }
  // The status screen's page field, read with the window put back a moment.
  int page_shown(rw_handle d) {
    // The status window is detached between calls, so its fields can be read only while it is
    // attached as the current screen. Detaching returns the window, which must go back into the
    // device; otherwise the device would lose track of it.
    rw_window_attach(dev(d).status_window);
    const int page = sm_n_intval("page");
    dev(d).status_window = rw_window_detach();
    return page;
  }
};

// The first call opens the screen, later ones refresh it after every two calls that pass, and a
// call that finds the exit key closes it and cancels the report. The result is 0 to go on and 1 to
// stop.
TEST_F(DeviceStatusTest, TheStatusScreenIsRefreshedEveryFewDrawsAndCancelsWhenClosed) {
  const rw_handle d = rwd_device_create("rec", "report.txt", nullptr, 0, nullptr, nullptr, nullptr);
  ASSERT_NE(d, 0);
  const int windows = sm_wcount();
  EXPECT_EQ(rwd_device_status(d, "Text"), 0);
  ASSERT_NE(dev(d).status_window, nullptr);
  EXPECT_EQ(sm_wcount(), windows);  // kept off the window stack
  rw_window_attach(dev(d).status_window);
  EXPECT_STREQ(sm_n_fptr("driver"), "Text");
  EXPECT_STREQ(sm_n_fptr("output"), "report.txt");
  dev(d).status_window = rw_window_detach();
  EXPECT_EQ(page_shown(d), 1);
  // Two draws pass without a refresh; the third refreshes.
  dev(d).page_count = 4;
  EXPECT_EQ(rwd_device_status(d, "Text"), 0);
  EXPECT_EQ(rwd_device_status(d, "Text"), 0);
  EXPECT_EQ(page_shown(d), 1);
  EXPECT_EQ(rwd_device_status(d, "Text"), 0);
  // The page shown is the count of finished pages plus one: 4 gives 5.
  EXPECT_EQ(page_shown(d), 5);
  // Closing the screen while the report runs cancels it.
  dev(d).status_countdown = 0;
  sm_ungetkey(KEY_EXIT);
  EXPECT_EQ(rwd_device_status(d, "Text"), 1);
  EXPECT_EQ(dev(d).status_window, nullptr);
  EXPECT_EQ(rw_error_level(), RW_SEV_CANCEL);
  EXPECT_EQ(sm_wcount(), windows);
  rwd_device_close(d);
}

}  // namespace
}  // namespace fwreport
