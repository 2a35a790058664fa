// Messages, the status line, help topics and the position text as the
// driver gets them.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/grid_descriptor.h"
#include "display/grids.h"
#include "display/message_box.h"
#include "executive/executive.h"
#include "executive/start_hook.h"
#include "foundation/memory.h"
#include "foundation/setup.h"
#include "pi/pi_registry.h"
#include "pi/pi_status.h"
#include "pi/tests/pi_fixture.h"
#include "screen/edits.h"
#include "screen/texts_boxes.h"

namespace {

using namespace pitest;

// Fixture that swaps the spy driver's message-show operation for a recorder, so a test can compare
// the kind and text that reached the driver. Tests go in at the layer's upper side, with a notice
// or a direct call, then flush, and read the outcome from shown_, from the spy's call log or from
// the layer's own records.
class MessageStatusTest : public PiTest {
 protected:
  void SetUp() override {
    PiTest::SetUp();
    spy().actions[PI_OP_MSGBOX_SHOW] = [this](int kind, void *data) {
      auto *m = static_cast<pi_msgbox_rec *>(data);
      // The text is copied into a std::string, so an entry stays readable after the layer closes
      // or replaces its record. A null text is recorded as an empty one.
      shown_.push_back({kind, m->text ? m->text : ""});
      return 0;
    };
  }
  void TearDown() override {
    // The hook is a global that the help topic test sets. Clearing it here also covers a test that
    // stopped early at a failed assertion.
    exe_start_hook = nullptr;
    PiTest::TearDown();
  }
  // Builds a request for the message line (kind 0), where the type character decides the message
  // kind. The other members stay zero, so there is no icon and no button label. The request keeps
  // the caller's text pointer, so the string must outlive it.
  static mline_box_request line_message(const char *text, int type) {
    mline_box_request q{};
    q.kind = 0;
    q.type_char = type;
    q.title = "Message";
    q.text = text;
    return q;
  }
  // The status line as the core shows it: a text and one attribute.
  static void status_line(const std::string &text, uint32_t attribute = 7) {
    disp_status_set_text(text.c_str());
    // The core takes attributes for 256 cells whatever the text's length. Cells past the text stay
    // at 7, the plain attribute, which is what lets a shorter line count as blank behind its end.
    std::vector<uint32_t> attrs(256, 7);
    for (size_t i = 0; i < text.size() && i < 256; ++i) attrs[i] = attribute;
    disp_status_set_attrs(attrs.data());
  }
  std::vector<std::pair<int, std::string>> shown_;
};

TEST_F(MessageStatusTest, OnlyTheLastMessageIsShownAndOnlyWhenNoKeyWaits) {
  mline_box_request first = line_message("first", 'e'), second = line_message("second", 'w');
  // Neither notice shows anything by itself: a message is held until a flush, and the second
  // request takes the place of the first.
  EXPECT_EQ(pi_notify_dispatch(PI_N_MSGBOX, 0, &first), 0);
  EXPECT_EQ(pi_notify_dispatch(PI_N_MSGBOX, 0, &second), 0);
  // A key in the queue holds the message back. The flush then leaves it pending instead of
  // dropping it, so the later flush with an empty queue can still show it.
  ASSERT_EQ(pi_queue_push_key('x'), 0);
  pi_sync_flush();
  EXPECT_TRUE(shown_.empty()) << "a key waits";
  EXPECT_EQ(pi_msgbox_pending(), 1);
  pi_queue_clear();
  pi_sync_flush();
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0], (std::pair<int, std::string>{PI_MSG_WARNING, "second"}));
  // Showing raises the modal depth and closing brings it back to 0, so the two must stay paired.
  EXPECT_EQ(fw::pi::state().caret_state->modal_depth, 1);
  pi_sync_flush();
  EXPECT_EQ(shown_.size(), 1u) << "shown once";
  // The log is emptied here because calls[1] below is counted from the close: first the box is
  // closed, then one event step follows with argument 0.
  spy().calls.clear();
  EXPECT_EQ(pi_notify_dispatch(PI_N_MSGBOX_CLOSE, 0, nullptr), 0);
  EXPECT_EQ(ops({PI_OP_GRID_SET_CELL}), (std::vector<int>{PI_OP_MSGBOX_CLOSE, PI_OP_EVENT_STEP}));
  EXPECT_EQ(spy().calls[1].arg, 0) << "a step that does not wait";
  EXPECT_EQ(fw::pi::state().caret_state->modal_depth, 0);
  EXPECT_EQ(pi_msgbox_pending(), 0);
}

TEST_F(MessageStatusTest, MessageKindsComeFromTheTypeOrTheIcon) {
  struct Case {
    // Rows with box 0 choose the kind by type character, rows with box 1 by icon value. An
    // unlisted character such as 'x', or icon 0, falls back to kind 1.
    int box, type_char, icon, kind;
  } cases[] = {
      {0, ')', 0, 9}, {0, 'e', 0, 2}, {0, 'i', 0, 3}, {0, 'q', 0, 5}, {0, 't', 0, 6}, {0, 'w', 0, 4},
      {0, 'x', 0, 1}, {1, 0, 0x10, 2}, {1, 0, 0x20, 5}, {1, 0, 0x30, 4}, {1, 0, 0x40, 3}, {1, 0, 0, 1},
  };
  for (const Case &c : cases) {
    mline_box_request q = line_message("text", c.type_char);
    q.kind = c.box;
    q.icon = c.icon;
    // The button is set in both sorts of request to show that it counts for a dialog of its own
    // only: a message line record must come out with a null label.
    q.buttons[0] = {1, '1', 0, const_cast<char *>("OK")};
    ASSERT_EQ(pi_msgbox_record(&q), 0);
    pi_msgbox_rec *m = pi_msgbox_current();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->kind, c.kind) << c.box << " " << c.type_char << " " << c.icon;
    EXPECT_EQ(m->own_dialog, c.box);
    EXPECT_EQ(m->buttons[0].label != nullptr, c.box == 1);
    pi_msgbox_close();
  }
}

TEST_F(MessageStatusTest, TheStatusLineSendsOnlyWhatChanged) {
  // A zeroed record stands for a driver that has been sent nothing, so the first read reports the
  // whole line, 0 and 40, as changed. Later reads compare with what the record took last time.
  pi_status_rec record{};
  std::string text(40, 'a');
  status_line(text);
  int first = -1, count = -1;
  ASSERT_EQ(pi_status_read(&record, &first, &count), 0);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(count, 40);
  // The length stays 40 and three cells differ, so the changed range is exactly cells 10 to 12:
  // first 10, count 3.
  text.replace(10, 3, "XYZ");
  status_line(text);
  ASSERT_EQ(pi_status_read(&record, &first, &count), 0);
  EXPECT_EQ(first, 10);
  EXPECT_EQ(count, 3);
  char buffer[64] = {};
  EXPECT_EQ(pi_status_text(&record, buffer, 64), 40);
  EXPECT_EQ(std::string(buffer), text);
  // Runs of attributes become segments.
  status_line(text, 3);
  ASSERT_EQ(pi_status_read(&record, &first, &count), 0);
  EXPECT_EQ(pi_status_segment_count(&record), 1);
  pi_status_seg seg{};
  EXPECT_EQ(pi_status_segment(&record, &seg, 0), 0);
  EXPECT_EQ(seg.length, 40);
  EXPECT_EQ(seg.attribute, 3);
  // The 40 cells share attribute 3 and make one segment, so index 0 is the last valid one and
  // index 1 is refused with -1.
  EXPECT_EQ(pi_status_segment(&record, &seg, 1), -1);
  // Blanks of the plain attribute are no text.
  status_line(std::string(80, ' '));
  ASSERT_EQ(pi_status_read(&record, &first, &count), 0);
  EXPECT_EQ(pi_status_length(&record), 0);
  // An empty line has length 0, while a null record answers -1, so a caller can tell the two
  // apart.
  EXPECT_EQ(pi_status_length(nullptr), -1);
  // The three arrays belong to the record's holder. They are kept from one read to the next and
  // freed once, when the record is done with.
  sm_ffree(record.text);
  sm_ffree(record.attrs);
  sm_ffree(record.segments);
}

TEST_F(MessageStatusTest, PendingRangesMergeUntilTheDriverTakesThem) {
  std::string text(40, 'a');
  status_line(text);
  pi_status_update(1);
  pi_status_pending *frame = pi_status_frame();
  // This send clears the range left by the first full line, so that the ranges merged below start
  // from nothing.
  EXPECT_EQ(pi_status_send(nullptr), 0);
  EXPECT_EQ(frame->count, 0);
  text.replace(10, 5, "BBBBB");
  status_line(text);
  pi_status_update(1);
  text.replace(20, 3, "CCC");
  status_line(text);
  pi_status_update(1);
  // The changes cover cells 10 to 14 and 20 to 22. One range has to span both, so it runs from 10
  // up to 23, count 13, and takes the unchanged cells 15 to 19 along.
  EXPECT_EQ(frame->first, 10);
  EXPECT_EQ(frame->count, 13);
  // A driver that refuses keeps the range for the next flush.
  spy().answers[PI_OP_STATUS_SET] = -1;
  EXPECT_EQ(pi_status_send(nullptr), -1);
  EXPECT_EQ(frame->count, 13);
  spy().answers[PI_OP_STATUS_SET] = 0;
  spy().calls.clear();
  // The flush sends a pending range by itself. The count returns to 0 only because the driver now
  // answers 0.
  pi_sync_flush();
  ASSERT_EQ(calls_of(PI_OP_STATUS_SET).size(), 1u);
  EXPECT_EQ(calls_of(PI_OP_STATUS_SET)[0].arg, 0);
  EXPECT_EQ(frame->count, 0);
}

TEST_F(MessageStatusTest, HelpTopicsNameTheirBook) {
  std::vector<std::vector<std::string>> opened;
  spy().actions[PI_OP_HELP_INDEX] = [&](int, void *data) {
    auto *q = static_cast<pi_help_request *>(data);
    opened.push_back({q->book ? q->book : "", q->topic ? q->topic : ""});
    return 0;
  };
  // The book used when a topic names none of its own. The cases show that the prefixes "rw" and
  // "web" also lead to it, while "Guide!" keeps its own book and gets the default topic edBasics,
  // as blank topics do.
  pi_help_set_book("zuvl5");
  const std::string long_book(40, 'b');
  struct Case {
    std::string topic, book, opened;
  } cases[] = {
      {"rw!Reports", "zuvl5", "Reports"}, {"web!Pages", "zuvl5", "Pages"}, {"!", "zuvl5", "edBasics"},
      {"Guide!", "Guide", "edBasics"},    {"", "zuvl5", "edBasics"},      {"   ", "zuvl5", "edBasics"},
      {"plain", "zuvl5", "plain"},        {long_book + "!x", std::string(31, 'b'), "x"},
      // The book's bound: 31 characters kept.
      {std::string(30, 'c') + "!y", std::string(30, 'c'), "y"},
      {std::string(31, 'c') + "!y", std::string(31, 'c'), "y"},
      {std::string(32, 'c') + "!y", std::string(31, 'c'), "y"},
  };
  for (const Case &c : cases) {
    opened.clear();
    sm_dynatext_help_hook(c.topic.c_str());
    ASSERT_EQ(opened.size(), 1u) << c.topic;
    EXPECT_EQ(opened[0], (std::vector<std::string>{c.book, c.opened})) << c.topic;
  }
  opened.clear();
  // A null topic opens nothing, unlike an empty string, which opens the default topic.
  EXPECT_EQ(sm_dynatext_help_hook(nullptr), 0);
  EXPECT_TRUE(opened.empty());
  // A topic with an at sign tells the executive first.
  static int told = 0;
  // The hook is a plain function pointer, so the lambda may not capture; that is why told is
  // static.
  exe_start_hook = [](int code, int, void *) {
    told = code;
    return 0;
  };
  sm_dynatext_help_hook("@Intro");
  EXPECT_EQ(told, 12);
  ASSERT_EQ(opened.size(), 1u);
  // The at sign is a mark for the executive and is not part of the topic that the driver opens.
  EXPECT_EQ(opened[0][1], "Intro");
}

TEST_F(MessageStatusTest, TheCollectionDirectoryIsTidied) {
  std::string install = cfg_daroza();
  // The tidied directory comes back with forward slashes, so the expected install path is brought
  // to the same form before comparing.
  for (char &c : install)
    if (c == '\\') c = '/';
  struct Case {
    const char *given;
    std::string kept;
  } cases[] = {
      {"$DAROZA\\books\\", install}, {"C:\\help\\", "C:/help"}, {"/opt/help/", "/opt/help"}, {"/opt/mybooks", "/opt/mybooks"},
  };
  // For "$DAROZA\books\" the variable is expanded and the last part, "books", is dropped, which
  // leaves the install directory. "/opt/mybooks" stays whole because its last part merely ends in
  // those letters.
  for (const Case &c : cases) {
    ASSERT_EQ(pi_help_set_collection_dir(c.given), 0);
    ASSERT_NE(pi_help_collection_dir(), nullptr);
    EXPECT_EQ(std::string(pi_help_collection_dir()), c.kept) << c.given;
  }
  // An empty string removes the setting: the getter then returns null, not an empty string.
  pi_help_set_collection_dir("");
  EXPECT_EQ(pi_help_collection_dir(), nullptr);
}

TEST_F(MessageStatusTest, ThePositionTextStaysInItsBuffer) {
  scr_record *s = fwtest::new_screen(10, 40);
  fld_record *f = fwtest::add_field(s, 2, 3, 12, 1, "name");
  pi_position_request q{};
  q.kind = 2;
  q.object = f;
  q.start_column = 3;
  q.start_row = 2;
  q.end_row = 2;
  EXPECT_EQ(pi_status_position(&q), 0);
  // Column comes before row, with two decimals each. The size is rows by length, taken from the
  // field: 1 row of 12.
  EXPECT_EQ(std::string(q.text), " (3.00,2.00)  1x12 ");
  // A position a screen file holds may be any number: the text is cut.
  ASSERT_EQ(ext_pi_set(&f->ext, 15, 1, "1e300"), 0);
  // The buffer is filled with a non-zero byte first, so the length check proves that the cut text
  // got its own terminator. Written out, 1e300 has over 300 digits and starts with 1000.
  std::memset(q.text, 'z', sizeof q.text);
  EXPECT_EQ(pi_status_position(&q), 0);
  EXPECT_EQ(std::strlen(q.text), sizeof q.text - 1);
  EXPECT_EQ(std::string(q.text).rfind(" (1000", 0), 0u);
  fwtest::free_screen(s);
}

// Display texts and boxes: a text by its length, lines and boxes by their
// two corners (from the end attributes when set, else the defaults), a grid
// by its columns and onscreen rows.
TEST_F(MessageStatusTest, ThePositionTextOfTextsAndBoxes) {
  scr_record *s = fwtest::new_screen(20, 60);
  obj_display_text *text = scr_display_text_new(s, 5, 4, 7, 7, "Heading");
  ASSERT_NE(text, nullptr);
  struct Case {
    int16_t kind;
    uint32_t type;          // box type bits (kind 4)
    const char *end_column;  // attribute 38, or null
    const char *end_row;     // attribute 37, or null
    const char *shown;
  } cases[] = {
      {3, 0, nullptr, nullptr, " (4.00,5.00)  7x 1 "},
      {4, 0, "20", "9", " (4.00,5.00) (20.00,5.00) "},
      {4, 32, nullptr, nullptr, " (4.00,5.00) (30.00,5.00) "},
      {4, BF_VLINE, "20", "9", " (4.00,5.00) (4.00,9.00) "},
      {4, BF_VLINE, nullptr, nullptr, " (4.00,5.00) (4.00,12.00) "},
      {4, BF_BOX, "20.5", "9", " (4.00,5.00) (20.50,9.00) "},
      {4, BF_GRID, nullptr, nullptr, " (4.00,5.00)  2x 4 "},
  };
  // The end attributes win over the request's end column 30 and end row 12. A horizontal line
  // repeats its start row and a vertical line its start column, so with "20" and "9" the vertical
  // line ends at (4.00,9.00).
  for (const Case &c : cases) {
    void *object = text;
    obj_box *box = nullptr;
    if (c.kind == 4) {
      box = scr_box_new(s, 5, 4, 12, 30, 7);
      ASSERT_NE(box, nullptr);
      // Just the kind bits are replaced; the other flags that scr_box_new set stay as they are.
      box->bflags = (box->bflags & ~BF_KIND_BITS) | c.type;
      if (c.end_column) {
        ASSERT_EQ(ext_pi_set(&box->ext, 38, 1, c.end_column), 0);
      }
      if (c.end_row) {
        ASSERT_EQ(ext_pi_set(&box->ext, 37, 1, c.end_row), 0);
      }
      if (c.type == BF_GRID) {
        // Two columns, four rows shown.
        ASSERT_EQ(grid_descriptor_create(box), 0);
        for (int i = 0; i < 2; ++i) {
          // The members are 10 wide and start at columns 5 and 16, so they lie side by side with
          // one free column between them.
          fld_record *f = fwtest::add_field(s, 6, 5 + 11 * i, 10, 1, ("c" + std::to_string(i)).c_str());
          ASSERT_EQ(grid_add_member(box, f, -1), 0);
        }
        grid_descriptor_get(box)->onscreen_rows = 4;
      }
      object = box;
    }
    pi_position_request q{};
    q.kind = c.kind;
    q.object = object;
    q.start_column = 4;
    q.end_column = 30;
    q.start_row = 5;
    q.end_row = 12;
    EXPECT_EQ(pi_status_position(&q), 0);
    EXPECT_EQ(std::string(q.text), c.shown) << c.kind << " " << c.type;
  }
  // Another kind of object: the buffer is left as it was.
  pi_position_request other{};
  other.kind = 5;
  other.object = text;
  std::strcpy(other.text, "kept");
  // A kind without a position text is no error: the answer is still 0.
  EXPECT_EQ(pi_status_position(&other), 0);
  EXPECT_STREQ(other.text, "kept");
  fwtest::free_screen(s);
}

}  // namespace

namespace {

// A driver's status bar: 256 cells of a character and an attribute, taking
// each sent range from the record as the driver of the frame does.
struct Bar {
  std::string chars = std::string(256, ' ');
  std::vector<uint32_t> attrs = std::vector<uint32_t>(256, 7);
  int sends = 0;
  // Cells of the range past the record's length are painted blank with attribute 7, which is how a
  // shortened line erases its old tail. With a record of length 20, the range 15 to 24 copies five
  // cells and blanks five.
  void take(const pi_status_pending &p) {
    ++sends;
    for (int k = p.first; k < p.first + p.count && k < 256; ++k) {
      const bool inside = p.record && k < p.record->length;
      chars[static_cast<size_t>(k)] = inside ? p.record->text[k] : ' ';
      attrs[static_cast<size_t>(k)] = inside ? p.record->attrs[k] : 7;
    }
  }
};

// The core's status line cell by cell, as the layer reads it.
std::pair<std::string, std::vector<uint32_t>> core_line() {
  std::string chars(256, ' ');
  const char *t = disp_status_text();
  for (size_t i = 0; t && t[i] && i < 256; ++i) chars[i] = t[i];
  const uint32_t *a = disp_status_attrs();
  std::vector<uint32_t> attrs(a, a + 256);
  // A blank of the plain attribute is what the bar shows where no text is.
  return {chars, attrs};
}

}  // namespace

// Random changes of the status line, each taken into the pending range and
// sent at random (and refused at random): whenever the driver has taken a
// range, its bar shows what the core's line holds.
TEST_F(MessageStatusTest, RandomStatusLinesReachTheBarAsTheCoreHoldsThem) {
  const int width = static_cast<int>(std::strlen(disp_status_text()));
  ASSERT_GT(width, 10);
  for (unsigned seed = 1; seed <= 2000; ++seed) {
    // The seed restarts the generator for each round, so the seed in a failure message is enough
    // to replay that round's steps.
    std::mt19937 random(seed);
    auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // The layer's memory of what was sent and the new blank bar have to start together; otherwise
    // the layer would leave out cells that this bar has never received.
    fw::pi::status_reset();
    Bar bar;
    int answer = 0;
    spy().actions[PI_OP_STATUS_SET] = [&bar, &answer](int, void *d) {
      if (answer == 0) bar.take(*static_cast<pi_status_request *>(d)->pending);
      return answer;
    };
    std::string text(static_cast<size_t>(width), ' ');
    std::vector<uint32_t> attrs(256, 7);
    std::string history;
    for (int step = 0; step < 12; ++step) {
      switch (below(4)) {
        case 0: {  // a span of new characters and attributes
          // The span starts inside the text and has at least one cell, at most up to the width.
          // With width 80 and a = 78, n is 1 or 2.
          const int a = below(width), n = 1 + below(width - a);
          const uint32_t attr = below(3) == 0 ? 3 : 7;
          for (int k = a; k < a + n; ++k) {
            text[static_cast<size_t>(k)] = "ab  "[below(4)];
            attrs[static_cast<size_t>(k)] = attr;
          }
          history += " span " + std::to_string(a) + "+" + std::to_string(n);
          break;
        }
        case 1: {  // shorter: blanks of the plain attribute from a point on
          const int a = below(width);
          // The attributes are reset up to cell 255, past the text's width, so this step also
          // undoes what an earlier far attribute left there.
          for (int k = a; k < 256; ++k) {
            if (k < width) text[static_cast<size_t>(k)] = ' ';
            attrs[static_cast<size_t>(k)] = 7;
          }
          history += " cut " + std::to_string(a);
          break;
        }
        case 2: {  // an attribute beyond the text's width
          const int k = width + below(256 - width);
          attrs[static_cast<size_t>(k)] = below(2) ? 5 : 7;
          history += " far " + std::to_string(k);
          break;
        }
        default: history += " same"; break;
      }
      disp_status_set_text(text.c_str());
      disp_status_set_attrs(attrs.data());
      pi_status_update(1);
      if (below(2)) {
        // About one send in four is refused. The bar then lags behind rightly, so the comparison
        // is made after accepted sends only.
        answer = below(4) == 0 ? -1 : 0;
        history += answer ? " refused" : " sent";
        pi_status_send(nullptr);
        if (answer == 0) {
          const auto [chars, core_attrs] = core_line();
          ASSERT_EQ(bar.chars, chars) << "seed " << seed << history;
          ASSERT_EQ(bar.attrs, core_attrs) << "seed " << seed << history;
        }
        answer = 0;
      }
    }
    // The answer is 0 again at this point, so this last send delivers whatever refused or skipped
    // sends left pending.
    pi_status_send(nullptr);
    const auto [chars, core_attrs] = core_line();
    ASSERT_EQ(bar.chars, chars) << "seed " << seed << history;
    ASSERT_EQ(bar.attrs, core_attrs) << "seed " << seed << history;
  }
  fw::pi::status_reset();
}

// Memory running out at any copy of a message box: -1, nothing recorded
// (the message shown before is closed), and nothing is shown at the flush.
TEST_F(MessageStatusTest, AMessageThatCannotBeCopiedIsNotRecorded) {
  // The request fills its text, title, icon name and two button labels, so that each of these
  // copies can be the one that fails.
  mline_box_request q = line_message("text", 0);
  q.kind = 1;
  q.icon = 0x30;
  q.extra = "icon";
  q.buttons[0] = {1, '1', 0, const_cast<char *>("OK")};
  q.buttons[1] = {1, '2', 0, const_cast<char *>("Cancel")};
  int failures = 0;
  for (int allowed = 0; allowed < 12; ++allowed) {
    mline_box_request before = line_message("before", 'w');
    // A message is shown before each attempt, so the test can see that a failed copy still closes
    // the one that was there.
    ASSERT_EQ(pi_msgbox_record(&before), 0);
    pi_sync_flush();
    shown_.clear();
    spy().calls.clear();
    fw::mem::fail_allocation_after(allowed);
    const int r = pi_msgbox_record(&q);
    // Passing -1 disarms the failure. The same call returns -1 if the armed failure was reached;
    // otherwise the request needed no more than the allowed allocations and must have succeeded.
    const bool failed = fw::mem::fail_allocation_after(-1) == -1;
    if (!failed) {
      EXPECT_EQ(r, 0) << allowed;
      pi_msgbox_close();
      continue;
    }
    ++failures;
    EXPECT_EQ(r, -1) << allowed;
    EXPECT_EQ(pi_msgbox_pending(), 0) << allowed;
    EXPECT_EQ(calls_of(PI_OP_MSGBOX_CLOSE).size(), 1u) << "the shown message closed first, " << allowed;
    pi_sync_flush();
    EXPECT_TRUE(shown_.empty()) << allowed;
  }
  EXPECT_GE(failures, 5) << "text, title, icon and the two labels can each fail";
}

// Memory running out while the status line is read clears the pending
// status; the next update takes the whole line again.
TEST_F(MessageStatusTest, AStatusLineThatCannotBeReadStartsAgain) {
  pi_status_pending *frame = pi_status_frame();
  for (int allowed = 0; allowed < 4; ++allowed) {
    fw::pi::status_reset();
    status_line(std::string(30, 'a'), 3);
    fw::mem::fail_allocation_after(allowed);
    pi_status_update(1);
    const bool failed = fw::mem::fail_allocation_after(-1) == -1;
    if (failed) {
      EXPECT_EQ(frame->record, nullptr) << allowed;
      EXPECT_EQ(frame->count, 0) << allowed;
    }
    // New characters throughout make the expected range the same on both paths: after a failed
    // read nothing is held, and after a good one all 30 cells differ. Either way the range is 0
    // and 30.
    status_line(std::string(30, 'b'), 3);
    pi_status_update(1);
    ASSERT_NE(frame->record, nullptr) << allowed;
    EXPECT_EQ(frame->first, 0) << allowed;
    EXPECT_EQ(frame->count, 30) << allowed;
    EXPECT_EQ(pi_status_length(frame->record), 30) << allowed;
  }
  fw::pi::status_reset();
}
