// The message window and the message box on the character display, built
// from the system library's screens.
#include <string>

#include "fw_test_paths.h"
#include "display/message_box.h"
#include "display/tests/display_fixture.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/form_stack.h"
#include "executive/input_loop.h"
#include "executive/screen_open.h"
#include "executive/window_stack.h"
#include "foundation/library.h"
#include "foundation/library/library.h"
#include "screen/edits.h"
#include "script/registry.h"

namespace fwdisp {
namespace {

// Runs the message calls end to end against a recording terminal: a test queues keys in
// rec().keys, calls sm_emsg, sm_message_box or a related function, then checks the recorded
// writes, the leftover keys and the screen that is current. SetUp registers two function sets and
// opens the system library so that the calls have screens to open, and TearDown closes windows
// before libraries. A window that waits for a key is gone when its call returns, so snapshot_hook
// copies its contents into g_snap at the first key request. g_snap outlives a call and must be
// reset before each call to be inspected.
class MessageWindowTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    lib6_register();
    lib8_register();
    lib_ = sm_l_open_syslib((std::string(FW_SHARE_DIR) + "/zuvrun5.lib").c_str());
    // A fatal failure in SetUp keeps the test body from running, so no test starts without the
    // library.
    ASSERT_GT(lib_, 0);
  }
  // A test that stops at a failed ASSERT may leave windows open, so they are closed one by one
  // until no screen is current.
  void TearDown() override {
    while (exe_current_screen()) sm_close_window();
    sm_l_close_all();
    DisplayTest::TearDown();
  }
  // Whether any write to the terminal carried the text.
  static bool written(const std::string &text) {
    // Each write is searched by itself, so a text spread over two writes is not found; the tests
    // look for pieces that lie within one line.
    for (const Call &c : writes())
      if (c.cells.find(text) != std::string::npos) return true;
    return false;
  }
  // Kept so that a test can close this one library and see how messages are shown without its
  // screens.
  int lib_ = 0;
};

// What the window on top held when the first key was asked for.
struct Snapshot {
  // Set by the first key request that finds a screen open; later requests then leave the copy as
  // it is.
  bool taken = false;
  std::string title;
  // One entry in lines per element of the "message" field, empty ones included; buttons holds the
  // labels of the button fields that exist.
  std::vector<std::string> lines, buttons;
  std::string current;  // name of the field the cursor stands on
  int rows = 0, cols = 0;
};
Snapshot g_snap;

// Strips blanks at both ends, so a padded label such as "   Ok   " compares equal to "Ok"; an
// element without text gives an empty string.
std::string field_text(const fld_element &e) {
  std::string t = e.text ? e.text : "";
  while (!t.empty() && t.back() == ' ') t.pop_back();
  while (!t.empty() && t.front() == ' ') t.erase(0, 1);
  return t;
}

// Takes the copy before the key is delivered, while the window is still up, and passes every call
// on to recording_hook so that recording and the queued keys go on working.
int snapshot_hook(int op, int arg, void *data) {
  scr_record *s = exe_current_screen();
  if ((op == PI_IO_GETKEY || op == PI_IO_GETKEY_RAW) && !g_snap.taken && s) {
    g_snap.taken = true;
    int n = 0;
    // The length comes back in n, so the title is built from pointer and count and needs no
    // terminating zero.
    const uint8_t *t = ext_edit_data(&s->ext, 36, &n);
    if (t) g_snap.title.assign(reinterpret_cast<const char *>(t), n);
    g_snap.rows = s->rows;
    g_snap.cols = s->cols;
    if (fld_record *m = edit_field_by_name("message", s))
      for (int i = 0; i < m->n_elems; ++i) g_snap.lines.push_back(field_text(m->elems[i]));
    // The fixed order of names sets the order of the labels; a name the screen lacks adds nothing,
    // so a Yes/No box gives two entries.
    for (const char *b : {"ok", "cancel", "button1", "button2", "button3", "button4", "button5"})
      if (fld_record *f = edit_field_by_name(b, s)) g_snap.buttons.push_back(field_text(f->elems[0]));
    // The cursor's field is named by comparing pointers; on a field outside this list, current
    // stays empty.
    if (s->cur_elem && s->cur_elem->field)
      for (const char *b : {"message", "ok", "cancel", "button1", "button2", "button3"})
        if (edit_field_by_name(b, s) == s->cur_elem->field) g_snap.current = b;
  }
  return recording_hook(op, arg, data);
}

TEST_F(MessageWindowTest, LongMessageGoesToAWindowThatOkCloses) {
  // At 106 characters the text does not fit an 80-column line, so it goes to a window without the
  // message window option.
  std::string text = "The order could not be saved because the customer record is locked by another "
                     "user; try again in a moment.";
  // sm_keyoption returns the old value while it sets the new one, so reading the settings
  // overwrites them with 0 and the next two calls put them back. The checks at the end read the
  // same way.
  const int xlate = sm_keyoption(KEY_XMIT, KEY_XLATE, 0), routing = sm_keyoption(KEY_XMIT, KEY_ROUTING, 0);
  sm_keyoption(KEY_XMIT, KEY_XLATE, xlate);
  sm_keyoption(KEY_XMIT, KEY_ROUTING, routing);
  rec().keys = {KEY_EXIT};
  sm_emsg(text.c_str());
  EXPECT_TRUE(written("The order could not be saved")) << "the first line was drawn";
  EXPECT_TRUE(written("try again in a moment.")) << "the second line was drawn";
  EXPECT_EQ(exe_current_screen(), nullptr) << "the window was closed";
  // A busy flag left at 1 would make later messages return without being shown.
  EXPECT_EQ(fw::display::mline().busy, 0);
  EXPECT_EQ(sm_keyoption(KEY_XMIT, KEY_XLATE, xlate), xlate) << "key options are given back";
  EXPECT_EQ(sm_keyoption(KEY_XMIT, KEY_ROUTING, routing), routing);
}

TEST_F(MessageWindowTest, MessageWindowOptionUsesTheWindowForShortTexts) {
  sm_option(fw::display::OPT_MESSAGE_WINDOW, 1);
  // The x does not acknowledge the message and the space does; the queue is empty only if both
  // were read.
  rec().keys = {'x', ' '};
  sm_emsg("Saved");
  sm_option(fw::display::OPT_MESSAGE_WINDOW, 0);
  EXPECT_TRUE(written("Saved"));
  EXPECT_TRUE(written("   Ok   ")) << "the button carries its built-in label";
  EXPECT_TRUE(rec().keys.empty()) << "the space acknowledged it";
  EXPECT_EQ(exe_current_screen(), nullptr);
}

TEST_F(MessageWindowTest, PersistentWindowStaysOpenWithItsLines) {
  // Returns with the window still open and no key read, so the test has to close it itself.
  ASSERT_EQ(sm_mwindow("Loading the orders", 2, 3), 0);
  scr_record *s = exe_current_screen();
  ASSERT_NE(s, nullptr);
  char line[100] = "";
  // Occurrence 1 is the first line of the message; a negative result would mean the field could
  // not be read.
  ASSERT_GE(sm_i_getfield(line, "message", 1), 0);
  EXPECT_STREQ(line, "Loading the orders");
  EXPECT_EQ(edit_field_by_name("cancel", s), nullptr) << "only the question keeps the second button";
  EXPECT_EQ(fw::display::mline().busy, 0);
  sm_close_screen();
}

TEST_F(MessageWindowTest, QuestionInAWindowAnswersByButton) {
  sm_option(fw::display::OPT_MESSAGE_WINDOW, 1);
  // The letter alone chooses the button, without moving the cursor to No first.
  rec().keys = {'n'};
  EXPECT_EQ(sm_query_msg("Delete the order?"), 'n');
  EXPECT_TRUE(written("Delete the order?"));
  EXPECT_TRUE(written("Yes")) << "the yes button";
  EXPECT_TRUE(written("No"));
  EXPECT_EQ(exe_current_screen(), nullptr);
  rec().keys = {KEY_XMIT};
  EXPECT_EQ(sm_query_msg("Delete the order?"), 'y') << "XMIT on the Yes button";
  sm_option(fw::display::OPT_MESSAGE_WINDOW, 0);
  EXPECT_EQ(fw::display::mline().busy, 0);
}

// A key read while a message window is up that closes the window itself (as a
// key's procedure may): the message must not close the screen under it.
bool g_close_at_key = false;
// The flag is cleared before the window is closed, so this happens once per test; a flag still set
// afterwards shows that no key was asked for.
int closing_hook(int op, int arg, void *data) {
  if ((op == PI_IO_GETKEY || op == PI_IO_GETKEY_RAW) && g_close_at_key) {
    g_close_at_key = false;
    sm_close_window();
  }
  return recording_hook(op, arg, data);
}

TEST_F(MessageWindowTest, AMessageWindowClosedByAKeyLeavesTheScreenUnder) {
  ASSERT_EQ(sm_mwindow("Loading the orders", 2, 3), 0);
  scr_record *under = exe_current_screen();
  ASSERT_NE(under, nullptr);
  // The serial is noted while the screen is known to be open, so the later check need not follow a
  // pointer to a screen that may be closed.
  const int32_t serial = under->serial;
  sm_option(fw::display::OPT_MESSAGE_WINDOW, 1);
  term_driver_hook = closing_hook;
  g_close_at_key = true;
  rec().keys = {KEY_EXIT};
  sm_emsg("Saved");
  sm_option(fw::display::OPT_MESSAGE_WINDOW, 0);
  EXPECT_FALSE(g_close_at_key) << "the message waited for a key";
  ASSERT_TRUE(exe_window_alive(serial)) << "the screen under the message is still open";
  EXPECT_EQ(exe_current_screen(), under);
  sm_close_screen();
}

std::vector<std::string> g_screen_calls;
// A null name is stored as an empty string, so that such a call is counted too.
int counting_screen_func(char *name, int) {
  g_screen_calls.push_back(name ? name : "");
  return 0;
}

TEST_F(MessageWindowTest, TheEngineDialogsOpenAsItsOwnWindows) {
  // The application's default screen function sees its own screens only.
  reg_install_single(DFLT_SCREEN_FUNC, reinterpret_cast<reg_func>(&counting_screen_func));
  // Cleared after the install, so that calls made by installing do not count.
  g_screen_calls.clear();
  rec().keys = {KEY_XMIT};
  EXPECT_EQ(sm_message_box("Saved.", "Orders", 0, nullptr), SM_IDOK);
  rec().keys = {KEY_XMIT};
  // The 40 characters of words and 60 of x make 100, enough for a window; the single XMIT queued
  // above closes it.
  sm_emsg(("A message too long for the status line: " + std::string(60, 'x')).c_str());
  // A null table with a count of 0 takes the function out again, before the check, so that it does
  // not stay installed after this test.
  int none = 0;
  sm_install(DFLT_SCREEN_FUNC, nullptr, &none);
  EXPECT_TRUE(g_screen_calls.empty()) << g_screen_calls.size() << " calls, the first for "
                                      << (g_screen_calls.empty() ? "" : g_screen_calls[0]);
}

TEST_F(MessageWindowTest, MessageBoxShowsTextAndButtons) {
  struct Case {
    int style;
    std::vector<int> keys;
    int answer;
    std::vector<std::string> labels;
  };
  // The low digit of the style picks the button set and the 0x100 digit the default button. In
  // 0x0104 that is No, so XMIT alone gives SM_IDNO; in 0x0003 two TABs lead from Yes over No to
  // Cancel.
  const Case cases[] = {
      {0x0000, {KEY_XMIT}, SM_IDOK, {"Ok"}},
      {0x0004, {KEY_EXIT}, SM_IDNO, {"Yes", "No"}},
      {0x0104, {KEY_XMIT}, SM_IDNO, {"Yes", "No"}},  // the default is the second button
      {0x0003, {KEY_TAB, KEY_TAB, KEY_XMIT}, SM_IDCANCEL, {"Yes", "No", "Cancel"}},
  };
  term_driver_hook = snapshot_hook;
  for (const Case &c : cases) {
    g_snap = Snapshot{};
    rec().keys.assign(c.keys.begin(), c.keys.end());
    EXPECT_EQ(sm_message_box("The customer has open orders.", "Orders", c.style, nullptr), c.answer) << c.style;
    ASSERT_TRUE(g_snap.taken);
    EXPECT_EQ(g_snap.title, " Orders ");
    ASSERT_FALSE(g_snap.lines.empty());
    EXPECT_EQ(g_snap.lines[0], "The customer has open orders.") << c.style;
    EXPECT_EQ(g_snap.buttons, c.labels) << c.style;
    EXPECT_EQ(g_snap.current, (c.style & 0x100) ? "button2" : "button1") << "the default button";
    EXPECT_EQ(exe_current_screen(), nullptr);
    EXPECT_EQ(fw::display::mline().busy, 0);
  }
}

TEST_F(MessageWindowTest, MessageBoxWrapsLongText) {
  std::string text(150, 'a');
  // Blanks at 9, 19 and so on up to 149 make fifteen words of nine letters, so there is a place to
  // break every ten characters.
  for (size_t i = 9; i < text.size(); i += 10) text[i] = ' ';
  term_driver_hook = snapshot_hook;
  g_snap = Snapshot{};
  rec().keys = {KEY_XMIT};
  EXPECT_EQ(sm_message_box(text.c_str(), "", 0, nullptr), SM_IDOK);
  ASSERT_GE(g_snap.lines.size(), 2u);
  std::string joined;
  // The captured lines are trimmed, so one blank between them restores the word gap lost at each
  // break. The first 60 characters must then read as in the text, wherever the lines were broken.
  for (const std::string &l : g_snap.lines) joined += l + " ";
  EXPECT_NE(joined.find(text.substr(0, 60)), std::string::npos) << "the lines follow on";
  EXPECT_LE(g_snap.cols, 80);
  EXPECT_EQ(g_snap.rows, static_cast<int>(g_snap.lines.size()) + 5);
}

// "%N" in a message ends a line (as in the database manager's error box);
// the box or window is as wide as its longest line, and "%%" is one "%".
TEST_F(MessageWindowTest, LineBreaksInTheTextStartNewLines) {
  const char *text = "Error executing statement%N%Nupdate orders set rebate = 5%% where no = 7%NError Message: UNIQUE";
  const std::vector<std::string> expected = {"Error executing statement", "",
                                             "update orders set rebate = 5% where no = 7", "Error Message: UNIQUE"};
  // Length of the update line once "%%" has become one "%"; with the 4 columns added around it the
  // box is 46 wide.
  const int longest = 42;
  term_driver_hook = snapshot_hook;
  g_snap = Snapshot{};
  rec().keys = {KEY_XMIT};
  EXPECT_EQ(sm_message_box(text, "", 0, nullptr), SM_IDOK);
  ASSERT_TRUE(g_snap.taken);
  EXPECT_EQ(g_snap.lines, expected) << "message box";
  EXPECT_EQ(g_snap.rows, static_cast<int>(expected.size()) + 5);
  EXPECT_EQ(g_snap.cols, longest + 4) << "sized to the longest line";

  g_snap = Snapshot{};
  rec().keys = {KEY_XMIT};
  sm_qui_msg(text);
  ASSERT_TRUE(g_snap.taken) << "the line break sends the message to a window";
  ASSERT_FALSE(g_snap.lines.empty());
  EXPECT_NE(g_snap.lines[0].find("Error executing statement"), std::string::npos) << "after the error prefix";
  // The prefix changes the first line only, so that one is searched and all later lines are
  // compared exactly.
  EXPECT_EQ(std::vector<std::string>(g_snap.lines.begin() + 1, g_snap.lines.end()),
            std::vector<std::string>(expected.begin() + 1, expected.end()))
      << "message window";
  // The prefix may lengthen the first line, so only a bound is checked; the lines run together
  // would take 88 columns.
  EXPECT_LT(g_snap.cols, 60) << "sized to the longest line";
  EXPECT_FALSE(written("%N"));
  EXPECT_EQ(exe_current_screen(), nullptr);
}

// A message shown while no screen is open (a failed open at start-up, with
// a wrong key that brings up the hint window, or a text long enough for a
// window) leaves the first screen to be drawn in full.
TEST_F(MessageWindowTest, MessageBeforeAnyScreenLeavesTheFirstScreenDrawn) {
  ASSERT_GT(sm_l_open((std::string(FW_SHARE_DIR) + "/demo.lib").c_str()), 0);
  const std::string long_text(120, 'x');
  struct Case {
    const char *what;
    std::vector<int> keys;
    std::string text;  // empty: a failed screen open shows its message
    bool without_system_library = false;
  };
  const Case cases[] = {
      {"failed open", {' '}, ""},
      {"hint window", {'q', ' '}, "screen not found"},
      {"message window", {KEY_EXIT}, long_text},
      {"no message window screen", {' '}, long_text, true},
      {"no hint window screen", {'q', ' '}, "screen not found", true},
  };
  for (const Case &c : cases) {
    // The rows without the library stand last because nothing opens it again for a row after them.
    if (c.without_system_library) sm_l_close(lib_);
    fw::display::reset();
    sbar_init();
    // A new Recorder has no keys, so the row's keys are queued after this line.
    rec() = Recorder{};
    rec().keys.assign(c.keys.begin(), c.keys.end());
    if (c.text.empty()) EXPECT_NE(sm_r_window("no_such_screen", 0, 0), 0);
    else sm_emsg(c.text.c_str());
    EXPECT_TRUE(rec().keys.empty()) << c.what << ": the message was acknowledged";
    EXPECT_EQ(exe_current_screen(), nullptr) << c.what;
    // Drops what the message wrote, so that the texts found below can only come from opening the
    // form.
    rec().calls.clear();
    ASSERT_EQ(sm_jform("main"), 0);
    sm_flush();
    EXPECT_TRUE(written("formwork sample application")) << c.what << ": the first screen is drawn";
    EXPECT_TRUE(written("Customer")) << c.what;
    sm_close_window();
  }
}

// While output is off (a screen read invisibly, as a local data block is) a
// message that waits for a key is still drawn: else the program waited on
// nothing the user could see, and the first screen never came. Output is
// off again after it.
TEST_F(MessageWindowTest, MessageWhileOutputIsOffIsStillShown) {
  ASSERT_GT(sm_l_open((std::string(FW_SHARE_DIR) + "/demo.lib").c_str()), 0);
  // The closing words start after 110 characters, beyond the first 80-column line, so finding them
  // shows that the later part was drawn too.
  const std::string long_text = "The block " + std::string(100, 'b') + " could not be read";
  struct Case {
    const char *what;
    std::vector<int> keys;
    std::string text;  // empty: a failed screen open shows its message
    const char *seen;
  };
  const Case cases[] = {
      {"failed open", {' '}, "", "no_such_block"},
      {"message window", {KEY_EXIT}, long_text, "could not be read"},
  };
  for (const Case &c : cases) {
    fw::display::reset();
    sbar_init();
    rec() = Recorder{};
    rec().keys.assign(c.keys.begin(), c.keys.end());
    // Output is off for the message alone; it is turned on again before the first screen opens,
    // whose drawing is checked as well.
    sm_iset(I_NODISP, 1);
    if (c.text.empty()) EXPECT_NE(sm_r_window("no_such_block", 0, 0), 0);
    else sm_emsg(c.text.c_str());
    // Must be asked before the next line sets the value, or it would tell nothing about what the
    // message left behind.
    EXPECT_EQ(sm_inquire(I_NODISP), 1) << c.what << ": output is off again";
    sm_iset(I_NODISP, 0);
    EXPECT_TRUE(written(c.seen)) << c.what << ": the message was drawn";
    EXPECT_TRUE(rec().keys.empty()) << c.what << ": and acknowledged";
    EXPECT_EQ(exe_current_screen(), nullptr) << c.what;
    rec().calls.clear();
    ASSERT_EQ(sm_jform("main"), 0);
    sm_flush();
    EXPECT_TRUE(written("formwork sample application")) << c.what << ": the first screen is drawn";
    sm_close_window();
  }
}

// The library layer's open failures: a message box while the screen
// manager runs, standard error when there is none or no box can be opened.
TEST_F(MessageWindowTest, LibraryOpenFailureShowsABox) {
  term_driver_hook = snapshot_hook;
  g_snap = Snapshot{};
  rec().keys = {KEY_XMIT};
  EXPECT_EQ(sm_l_open("no_such_library.lib"), -1);
  ASSERT_TRUE(g_snap.taken) << "a box was shown";
  std::string joined;
  // Joined with nothing between the lines, so a file name broken over two of them is still found.
  for (const std::string &l : g_snap.lines) joined += l;
  EXPECT_NE(joined.find("no_such_library.lib"), std::string::npos);
  EXPECT_EQ(g_snap.buttons, std::vector<std::string>{"Ok"});
  EXPECT_EQ(exe_current_screen(), nullptr);
}

TEST_F(MessageWindowTest, LibraryOpenFailureWithoutTheBoxGoesToStandardError) {
  struct Case {
    const char *what;
    bool running;
  };
  for (const Case c : {Case{"no system library", true}, Case{"screen manager not running", false}}) {
    // Without any library there is no screen for the box, so the first row fails to open one even
    // though rt_started is 1.
    sm_l_close_all();
    rt_started = c.running ? 1 : 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(sm_l_open("no_such_library.lib"), -1);
    // Fetching the text also ends the capture, which has to happen before the next row starts
    // another.
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error: library no_such_library.lib could not be opened."), std::string::npos)
        << c.what << ": " << err;
    EXPECT_EQ(exe_current_screen(), nullptr) << c.what;
  }
  // The last row leaves this global at 0, so it is set back for the tests that follow.
  rt_started = 1;
}

}  // namespace
}  // namespace fwdisp
