// The op trace in front of the driver: one line per op, the driver's own
// announcements included, texts as the driver shows them.
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "display/display.h"
#include "executive/screen_open.h"
#include "foundation/os/os.h"
#include "pi/driver_trace.h"
#include "pi/pi_form_window.h"
#include "pi/pi_queue.h"
#include "screen/edits.h"
#include "screen/texts_boxes.h"
#include "pi/tests/pi_fixture.h"

using namespace pitest;

namespace {

// A file that cannot be opened gives an empty vector, so a trace that was not written shows up as
// a failed comparison. The tests read the file before TearDown stops the trace, so lines must have
// reached it by then.
std::vector<std::string> lines_of(const std::string &path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

class TraceTest : public PiTest {
 protected:
  // The path is the same for each test, so a file left by an earlier run is removed before lines
  // are counted.
  void SetUp() override {
    PiTest::SetUp();
    path_ = std::string(fw::os::temp_dir()) + "/pi_trace.txt";
    sm_file_remove(path_.c_str());
  }
  // The trace stops first, so its file is no longer in use when it is removed and the base fixture
  // goes down without it. This runs too after a pi_trace_start that failed.
  void TearDown() override {
    pi_trace_stop();
    sm_file_remove(path_.c_str());
    PiTest::TearDown();
  }
  std::string path_;
};

// An op's line carries its result, so it can only be written once the op has returned. The window
// announced inside INIT therefore stands before INIT, and its two leading blanks show that it was
// nested.
TEST_F(TraceTest, TheStartUpTraceNamesEveryOpInOrder) {
  // The driver announces a window of its own while it starts.
  spy().actions[PI_OP_INIT] = [](int, void *) { return pi_get_driver_entry()(PI_OP_NOTE_FORM_WINDOW, 7, nullptr); };
  // Started ahead of sm_pi_setup, or INIT and the announcement inside it would not be in the file.
  ASSERT_EQ(pi_trace_start(path_.c_str()), 0);
  char a0[] = "prog", a1[] = "main";
  char *vector[] = {a0, a1, nullptr};
  char **argv = vector;
  int argc = 2;
  ASSERT_EQ(sm_pi_setup(&argc, &argv), 0);
  pi_notify_hook(PI_N_KEY_TABLES, 0, nullptr);
  // An op the trace has no name for is written as its hexadecimal code.
  pi_driver_call(0x0A04, 3, nullptr);
  pi_notify_hook(PI_N_APP_EXIT, 0, nullptr);
  // After the op's name come its number and its data: "-" for a null pointer, "@" for a record
  // that is not spelled out, and after "=" the driver's answer.
  EXPECT_EQ(lines_of(path_), (std::vector<std::string>{
                                 "  NOTE_FORM_WINDOW 7 - = 0",
                                 "INIT 0 argc=2 = 0",
      "WAIT_CURSOR 1 - = 0",
                                 "ALIAS_OPEN 1 @ = -1",
                                 "COLOR_TABLE 16 @ = 0",
                                 "FONTS_INIT 0 - = 0",
                                 "OPTIONS 0 @ = 0",
                                 "KEY_TABLE 0 @ = 0",
                                 "KEY_TABLE2 0 @ = 0",
                                 "KEY_TABLE3 0 @ = 0",
                                 "0x0A04 3 - = 0",
                                 "TERM 0 - = 0",
                             }));
  // The driver behind the trace saw every op.
  EXPECT_EQ(calls_of(PI_OP_TERM).size(), 1u);
}

// The icon query goes through the layer in front of the driver as a record:
// what the driver behind stores in it reaches the caller.
TEST_F(TraceTest, TheIconQueryRecordComesBackThroughTheTrace) {
  // Static, so that the lambda below can use it without a capture. Only its address matters.
  static int icon_of_form = 0;
  spy().actions[PI_OP_NOTE_ICON_QUERY] = [](int, void *data) {
    auto *q = static_cast<pi_icon_query *>(data);
    if (q->form) q->icon = &icon_of_form;
    return 0;
  };
  ASSERT_EQ(pi_trace_start(path_.c_str()), 0);
  int form_record = 0;
  pi_icon_query q{&form_record, nullptr};
  EXPECT_EQ(pi_get_driver_entry()(PI_OP_NOTE_ICON_QUERY, 0, &q), 0);
  EXPECT_EQ(q.icon, &icon_of_form);
  // With no form the driver's action stores nothing, so the icon must still be null afterwards:
  // the trace may not put a value of its own there.
  pi_icon_query none{nullptr, nullptr};
  pi_get_driver_entry()(PI_OP_NOTE_ICON_QUERY, 0, &none);
  EXPECT_EQ(none.icon, nullptr);
  // Both queries give the same line, since the trace shows the record as "@" whether or not an
  // icon was found.
  EXPECT_EQ(lines_of(path_), (std::vector<std::string>{"NOTE_ICON_QUERY 0 @ = 0", "NOTE_ICON_QUERY 0 @ = 0"}));
}

TEST_F(TraceTest, TextsAreQuotedBoundedAndNeverRaw) {
  ASSERT_EQ(pi_trace_start(path_.c_str()), 0);
  spy().answers[PI_OP_SPAWN] = 3;
  // The quotes inside the text come out with a backslash and the tab as \x09, so one op stays on
  // one line and the end of its text can be told.
  pi_driver_call(PI_OP_SPAWN, 0, const_cast<char *>("echo \"hi\"\tthere"));
  const std::string long_command(300, 'c');
  pi_driver_call(PI_OP_SPAWN, 1, const_cast<char *>(long_command.c_str()));
  const auto lines = lines_of(path_);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "SPAWN 0 \"echo \\\"hi\\\"\\x09there\" = 3");
  // Of the 300 characters 255 are kept. The dots that mark the cut stand inside the closing quote.
  EXPECT_EQ(lines[1], "SPAWN 1 \"" + std::string(255, 'c') + "...\" = 3");
}

// Masking runs from the start of the text to its last character that is not blank: "ab  " becomes
// "**  ", while the blank inside "a b " is covered too and gives "*** ". A substitute of 0 masks
// with blanks, and without DA_BLANK the text is left alone.
TEST_F(TraceTest, FieldTextsAreMaskedAsTheDriverShowsThem) {
  struct Case {
    const char *text;
    unsigned attribute;
    int substitute;
    const char *shown;
  } cases[] = {
      {"ab  ", 0, '*', "ab  "},
      {"ab  ", DA_BLANK, '*', "**  "},
      {"ab  ", DA_BLANK, ' ', "    "},
      {"ab  ", DA_BLANK | DA_REVERSE, 0, "    "},
      {"a b ", DA_BLANK, '*', "*** "},  // the span, as the field accessors mask
  };
  for (const Case &c : cases)
    EXPECT_EQ(fw::pi::masked_text(c.text, c.attribute, c.substitute), c.shown) << c.attribute << c.substitute;
}

TEST_F(TraceTest, AFileThatCannotBeOpenedIsAClearError) {
  std::vector<std::string> &printed = fwtest::messages();
  // Emptied first, so that printed[0] is the message of this start and not an older one.
  printed.clear();
  const std::string bad = std::string(fw::os::temp_dir()) + "/no-such-dir/trace.txt";
  // Taken before the failing start, to show that the trace does not put itself in front of the
  // driver when it has no file.
  pi_driver_entry before = pi_get_driver_entry();
  EXPECT_EQ(pi_trace_start(bad.c_str()), -1);
  EXPECT_EQ(pi_get_driver_entry(), before) << "the driver stays as it was";
  ASSERT_FALSE(printed.empty());
  // rfind from position 0 tests for a prefix. What follows the last colon is left open, and the
  // whole message is printed on failure.
  EXPECT_EQ(printed[0].rfind("FW_PI_TRACE: cannot open " + bad + ": ", 0), 0u) << printed[0];
}

TEST_F(TraceTest, AScreenIsBuiltAndShownBeforeTheFirstKeyIsRead) {
  spy().actions[PI_OP_FORM_CELL_SIZE] = [](int, void *data) {
    auto *q = static_cast<pi_geometry_request *>(data);
    q->x = 8;
    q->y = 16;
    return 0;
  };
  fwtest::library()["golden"] = [] {
    scr_record *s = fwtest::new_screen(10, 40);
    scr_display_text_new(s, 0, 1, 4, 7, "Name");
    scr_display_text_new(s, 2, 1, 4, 7, "Pick");
    scr_box_new(s, 5, 0, 9, 30, 7);
    fld_record *name = fwtest::add_field(s, 0, 6, 6, 1, "name", WT_TEXT);
    // Exactly the field's six columns are copied, padded with blanks and without a terminating
    // null.
    std::memcpy(name->elems[0].text, "Ada   ", 6);
    fld_record *pin = fwtest::add_field(s, 1, 6, 4, 1, "pin", WT_TEXT);
    std::memcpy(pin->elems[0].text, "42  ", 4);
    // The blank attribute and the "*" mask character together make the trace show "42  " as "**
    // ", so the digits do not reach the file.
    pin->elems[0].attr = DA_BLANK;
    ext_edit_set(&pin->ext, ED_MASK_CHAR, "*", 1);
    // Two occurrences, yet the expected trace has one array and one widget for the list. The check
    // box added next appears there as field 5, not 4.
    fwtest::add_field(s, 2, 6, 8, 2, "pick", WT_LIST);
    fwtest::add_field(s, 6, 2, 5, 1, "ok", WT_CHECK);
    return s;
  };
  install_hooks();
  ASSERT_EQ(pi_trace_start(path_.c_str()), 0);
  ASSERT_EQ(sm_jform("golden"), 0);
  // The key is pushed only once the driver is asked to block, so pi_get_key has to get through
  // building and showing the screen before it finds one.
  spy().on_blocking_step = {[] { pi_queue_push_key('k'); }};
  ASSERT_EQ(pi_get_key(0), 'k');
  std::vector<std::string> got;
  for (const std::string &line : lines_of(path_)) {
    // Nested ops are indented, so the leading blanks go before the name is compared.
    const std::string op = line.substr(line.find_first_not_of(' '));
    // Only these kinds are kept, so that other ops can come and go without breaking the test.
    // "EVENT_STEP 1" includes the number to leave out event steps called with 0.
    for (const char *kind : {"FORM_CREATE", "FORM_SHOW", "BOX_", "LABEL_CREATE", "ARRAY_", "FIELD_ATTACH", "WIDGET_CREATE", "EVENT_STEP 1"})
      if (op.rfind(kind, 0) == 0) got.push_back(op);
  }
  // The box's window before the labels, the labels before the fields, each
  // field's array before its widgets; texts masked; shown before the key.
  EXPECT_EQ(got, (std::vector<std::string>{
                     "FORM_CREATE 0 @ = 0",
                     "BOX_ATTACH 0 @ = 0",
                     "BOX_CREATE_WINDOW 0 @ = 0",
                     "LABEL_CREATE 0 @ = 0",
                     "LABEL_CREATE 0 @ = 0",
                     "ARRAY_ATTACH 0 {field=1 kind=9} = 0",
                     "FIELD_ATTACH 0 {field=1 element=1 kind=9 text=\"Ada   \"} = 0",
                     "WIDGET_CREATE 9 {field=1 element=1 kind=9 text=\"Ada   \"} = 0",
                     "ARRAY_ATTACH 0 {field=2 kind=9} = 0",
                     "FIELD_ATTACH 0 {field=2 element=1 kind=9 text=\"**  \"} = 0",
                     "WIDGET_CREATE 9 {field=2 element=1 kind=9 text=\"**  \"} = 0",
                     "ARRAY_ATTACH 0 {field=3 kind=3} = 0",
                     "FIELD_ATTACH 0 {field=3 element=1 kind=3 text=\"        \"} = 0",
                     "WIDGET_CREATE 3 {field=3 element=1 kind=3 text=\"        \"} = 0",
                     "ARRAY_ATTACH 0 {field=5 kind=1} = 0",
                     "FIELD_ATTACH 0 {field=5 element=1 kind=1 text=\"     \"} = 0",
                     "WIDGET_CREATE 1 {field=5 element=1 kind=1 text=\"     \"} = 0",
                     "FORM_SHOW 0 @ = 0",
                     "EVENT_STEP 1 - = 1",
                 }));
}
