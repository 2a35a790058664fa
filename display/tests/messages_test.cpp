// Status-line priorities, the status bar, messages, the message box and the
// yes/no question.
#include <cstring>
#include <vector>

#include "display/message_box.h"
#include "display/tests/display_fixture.h"
#include "executive/scroll_store.h"
#include "script/registry.h"
#include "script/vorl_exec.h"
#include "foundation/keys_video.h"
#include "fw_test_paths.h"

namespace fwdisp {
namespace {

// Exercises the status line, status bar, messages, questions and line formatter on the recording
// terminal, with small screens built by push_screen and add_field where one is needed. A test sets
// texts or queues keys, makes the call, and then looks at the laid-out status line through
// status_text or at the recorded calls. Message boxes are answered by box_notify through
// pi_notify_hook, or by queued keys when it returns 0. The display state, the options and the
// driver registry are shared by the calls of a test, so the order of its steps matters.
std::string status_text() {
  return std::string(fw::display::status_chars(), 40);
}
// Strips the padding at the end only; leading blanks stay, so a text that starts in the wrong
// column fails the comparison.
std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST_F(DisplayTest, StatusLinePriorities) {
  scr_record *s = push_screen(0, 0, 23, 80);
  fld_record *f = add_field(s, 1, 0, 5);
  // Two bytes stand before the text, and the length counts them but not the closing zero: 2 + 11
  // letters = 13.
  ext_edit_set(&s->ext, ED_STATUSTEXT, "\0\0screen help", 13);
  sm_setbkstat("background", 7);
  mline_force_status();
  EXPECT_EQ(trimmed(status_text()), "screen help");

  // The field's text counts only once the cursor stands on one of its elements.
  s->cur_elem = &f->elems[0];
  ext_edit_set(&f->ext, ED_STATUSTEXT, "\0\0field help", 12);
  // Lays the line out again after the attribute was set directly; the sm_ calls further down bring
  // the line up to date themselves.
  mline_force_status();
  EXPECT_EQ(trimmed(status_text()), "field help") << "the field's text beats the screen's";

  sm_setstatus(1);
  EXPECT_EQ(trimmed(status_text()), "") << "the wait text (empty catalog) beats both";
  sm_setstatus(0);

  // The %B is taken out of the shown text and leaves a bell pending.
  sm_d_msg_line("%Bsaved", 7);
  EXPECT_EQ(trimmed(status_text()), "saved");
  EXPECT_TRUE(fw::display::state().bell_pending);
  sm_d_msg_line("", 7);
  EXPECT_EQ(trimmed(status_text()), "field help") << "an empty message line gives way again";
  // Null removes the message itself, so that none is on record any more.
  sm_d_msg_line(nullptr, 7);
  EXPECT_EQ(mline_get_message(nullptr), nullptr);
}

// While the engine waits for the user the wait indicator makes way (the
// status line shows what comes after it) and is put back afterwards.
TEST_F(DisplayTest, TheWaitIndicatorGivesWayWhileAKeyIsAwaited) {
  scr_record *s = push_screen(0, 0, 23, 80);
  fld_record *f = add_field(s, 1, 0, 5);
  s->cur_elem = &f->elems[0];
  ext_edit_set(&f->ext, ED_STATUSTEXT, "\0\0field help", 12);
  mline_force_status();
  EXPECT_EQ(mline_wait_suspend(), 0) << "no wait indicator: nothing to suspend";
  sm_setstatus(1);
  EXPECT_EQ(trimmed(status_text()), "");
  // The token is not 0 when an indicator was taken away, and it has to be handed to
  // mline_wait_restore to bring it back.
  const int token = mline_wait_suspend();
  EXPECT_NE(token, 0);
  EXPECT_EQ(trimmed(status_text()), "field help");
  mline_wait_restore(token);
  EXPECT_EQ(trimmed(status_text()), "");
  sm_setstatus(0);
  EXPECT_EQ(trimmed(status_text()), "field help");
}

// Two fields of one screen with equal flags: the status line follows the
// cursor from one to the other and back.
TEST_F(DisplayTest, StatusLineFollowsTheCursorAcrossFieldsWithEqualFlags) {
  scr_record *s = push_screen(0, 0, 23, 80);
  fld_record *a = add_field(s, 1, 0, 5);
  fld_record *b = add_field(s, 2, 0, 5);
  // A precondition of the test: with equal flags, only the change of current element can tell the
  // status line that its text is different.
  ASSERT_EQ(a->state_flags, b->state_flags);
  ext_edit_set(&a->ext, ED_STATUSTEXT, "\0\0first help", 12);
  ext_edit_set(&b->ext, ED_STATUSTEXT, "\0\0second help", 13);
  for (fld_record *f : {a, b, a}) {
    s->cur_elem = &f->elems[0];
    mline_update_status();
    EXPECT_EQ(trimmed(status_text()), f == a ? "first help" : "second help");
  }
}

TEST_F(DisplayTest, StatusLineChangesAreWrittenOnce) {
  sm_setbkstat("ready to go", 7);
  sm_flush();
  auto w = writes();
  ASSERT_EQ(w.size(), 1u);
  // Row 23 is the last of the 24 rows, counted from 0.
  EXPECT_EQ(w[0].ints[0], 23);
  EXPECT_EQ(trimmed(w[0].cells), "ready to go");
  // Emptied so that a second write of the same text would show up.
  rec().calls.clear();
  mline_update_status();
  sm_flush();
  EXPECT_TRUE(writes().empty()) << "the same text is not laid out and written again";
}

TEST_F(DisplayTest, StatusRowMapping) {
  // The two functions undo each other: disp_logical_row turns 23 into 0 and 0 into 1, and
  // disp_physical_row turns them back. With the status line on top, the other rows move down by
  // one.
  sm_option(fw::display::OPT_SMSGPOS, 1);  // status line on the top row
  EXPECT_EQ(disp_logical_row(23), 0);
  EXPECT_EQ(disp_logical_row(0), 1);
  EXPECT_EQ(disp_physical_row(0), 23);
  EXPECT_EQ(disp_physical_row(1), 0);
  sm_option(fw::display::OPT_SMSGPOS, 0);
  EXPECT_EQ(disp_logical_row(5), 5);
}

TEST_F(DisplayTest, StatusBarSections) {
  EXPECT_EQ(sm_sb_insert(0, 1, 10), 1) << "position 0 appends after the message section";
  EXPECT_EQ(sm_sb_insert(0, 5, 0), 2);
  EXPECT_EQ(sm_sb_insert(0, 5, 0), -1) << "one overwrite indicator only";
  int first, last;
  // Sections are laid out from the right, ending at column 78. Section 2, inserted with width 0,
  // gets 3 cells (76 to 78), section 1 its 10 cells (66 to 75), and the message section the
  // remaining 0 to 65.
  ASSERT_EQ(sbar_section_span(2, &first, &last), 0);
  EXPECT_EQ(last, 78);
  EXPECT_EQ(first, 76);
  ASSERT_EQ(sbar_section_span(1, &first, &last), 0);
  EXPECT_EQ(last, 75);
  EXPECT_EQ(first, 66);
  ASSERT_EQ(sbar_section_span(0, &first, &last), 0);
  EXPECT_EQ(last, 65) << "the message section takes the rest";
  EXPECT_EQ(sm_sb_settext(1, "Orders"), 0);
  EXPECT_STREQ(sm_sb_gettext(1), "Orders");
  EXPECT_EQ(sm_sb_delete(-1), 2);
  EXPECT_EQ(sm_sb_delete(0), -1) << "the message section stays";

  // Push sets the current bar aside and starts a new one; pop brings the old one back, and its 0
  // means that nothing was set aside.
  EXPECT_EQ(sm_sb_push(), 0);
  EXPECT_EQ(sbar_section_of_kind(1), -1) << "a fresh bar has only the message section";
  EXPECT_EQ(sm_sb_pop(), 2);
  EXPECT_EQ(sm_sb_pop(), 0) << "empty stack";
}

TEST_F(DisplayTest, WideRightSectionsCollapse) {
  // The two widths add up to 100 cells on an 80-column line, so they cannot both be met.
  EXPECT_EQ(sm_sb_insert(0, 1, 70), 1);
  EXPECT_EQ(sm_sb_insert(0, 1, 30), 2);
  int first, last;
  ASSERT_EQ(sbar_section_span(1, &first, &last), 0);
  // Allows an empty span, where last is first - 1, but not one that is turned round any further.
  EXPECT_GE(last, first - 1);
  ASSERT_EQ(sbar_section_span(0, &first, &last), 0);
  EXPECT_LE(last, 79);
}

TEST_F(DisplayTest, MessageWaitsForTheAcknowledgementKey) {
  rec().keys = {'x', ' '};
  sm_emsg("Record saved");
  // The message is gone by now, so that it was shown at all has to be proved from the recorded
  // writes below.
  EXPECT_EQ(trimmed(std::string(fw::display::status_chars(), 79)), "") << "the line is given back";
  EXPECT_TRUE(rec().keys.empty()) << "the wrong key rang the bell, the space ended it";
  EXPECT_GE(count_control(TC_BELL), 1);
  bool shown = false;
  for (const Call &c : writes()) shown |= c.cells.find("Record saved") != std::string::npos;
  EXPECT_TRUE(shown);
}

// The pause after a command run from the screen takes the key that ends it,
// also where a message's key acts as input as well (ER_USE).
TEST_F(DisplayTest, ThePauseAfterACommandTakesItsKey) {
  const int saved = sm_option(15, 1);  // ER_KEYUSE: ER_USE
  // The space is for the pause; the z must still be there for sm_getkey afterwards.
  rec().keys = {' ', 'z'};
  EXPECT_EQ(sm_shell("true", 1), 0);
  // sm_option returns the value it replaces, so this one call both restores the old setting and
  // shows that sm_shell had left it at 1.
  EXPECT_EQ(sm_option(15, saved), 1) << "the application's setting comes back";
  EXPECT_EQ(sm_getkey(), 'z') << "the space ended the pause and went with it";
}

TEST_F(DisplayTest, MessagePrefixes) {
  // "%B" alone: the bell at the next flush and nothing shown.
  sm_emsg("%B");
  EXPECT_TRUE(fw::display::state().bell_pending);
  EXPECT_TRUE(writes().empty());

  // "%Mu": the key that removes the message is the next input.
  rec().keys = {'q'};
  sm_emsg("%Muhello");
  EXPECT_EQ(sm_getkey(), 'q');
  // A mouse move (no button pressed) does not remove it.
  rec().keys = {KEY_MOUS, 'r'};
  // The mouse key is passed over and lost, so the next key read is the r that removed the message.
  sm_emsg("%Muhello");
  EXPECT_EQ(sm_getkey(), 'r');

  // "%Mt25" waits 0.2 seconds and shows the text from the 5 on.
  rec().calls.clear();
  // Without parentheses a single digit is the time, so the 2 becomes the wait and "5 left" the
  // message.
  sm_emsg("%Mt25 left");
  bool waited = false, shown = false;
  for (const Call &c : rec().calls) waited |= c.op == PI_IO_WAIT_INPUT && c.arg == 2;
  for (const Call &c : writes()) shown |= c.cells.find("5 left") != std::string::npos;
  EXPECT_TRUE(waited);
  EXPECT_TRUE(shown);

  rec().calls.clear();
  // Parentheses allow more than one digit: the wait is 25 tenths of a second and the text is "x".
  sm_emsg("%Mt(25)x");
  waited = false;
  for (const Call &c : rec().calls) waited |= c.op == PI_IO_WAIT_INPUT && c.arg == 25;
  EXPECT_TRUE(waited);
}

TEST_F(DisplayTest, MessagesDoNotNestAndQuietDropsThem) {
  // Set by hand to stand for a message that is already up; the inner one must return 0 and leave
  // the space in the queue.
  fw::display::mline().busy = 1;
  rec().keys = {' '};
  EXPECT_EQ(mline_show_message("inner", 0, -1), 0);
  EXPECT_EQ(rec().keys.size(), 1u) << "nothing was waited for";
  fw::display::mline().busy = 0;
  fw::display::mline().quiet = 1;
  sm_emsg("dropped");
  EXPECT_TRUE(writes().empty());
}

// A presentation driver that answers message boxes.
struct BoxDriver {
  // What the hook returns for a box request: any other value than 0 is the result of the box,
  // while 0 leaves the box to be answered by keys.
  int answer = 0;
  // Copied during the call, so that a test can look at the request after the box has ended.
  mline_box_request last{};
  std::vector<std::string> captions;
  int closes = 0;
};
BoxDriver g_box;
int box_notify(int code, int arg, void *data) {
  if (code == PI_N_MSGBOX && data) {
    auto *q = static_cast<mline_box_request *>(data);
    g_box.last = *q;
    g_box.captions.clear();
    // The request has a slot for each possible button; those not in use are skipped, so that the
    // captions compare directly with the expected list.
    for (auto &b : q->buttons)
      if (b.present) g_box.captions.push_back(b.caption);
    return g_box.answer;
  }
  if (code == PI_N_MSGBOX_CLOSE) ++g_box.closes;
  return 0;
}

TEST_F(DisplayTest, MessageBoxButtonSetsAndDefaults) {
  pi_notify_hook = box_notify;
  struct Case {
    int style;
    std::vector<std::string> captions;
    int default_index;
  };
  // The low digit picks the button set and the 0x100 digit is the index of the default, from 0:
  // 0x0103 is set 3 with index 1, No. In 0x0204 index 2 does not exist among two buttons, so it
  // falls back to 0.
  const Case cases[] = {
      {0x0000, {"Ok"}, 0},
      {0x0004, {"Yes", "No"}, 0},
      {0x0204, {"Yes", "No"}, 0},  // no third button: the first
      {0x0108, {"Ok", "Help"}, 0}, // Help is never the default
      {0x0103, {"Yes", "No", "Cancel"}, 1},
      {0x000E, {"Yes", "Yes to all", "No", "No to all", "Cancel"}, 0},
      {0x000F, {"Ok"}, 0},         // beyond the sets: set 0
  };
  for (const Case &c : cases) {
    g_box = BoxDriver{};
    // Not 0, so each box ends at once and no keys need to be queued.
    g_box.answer = 1;
    EXPECT_EQ(sm_message_box("Delete?", "Orders", c.style, "extra"), 1);
    EXPECT_EQ(g_box.captions, c.captions) << c.style;
    EXPECT_EQ(g_box.last.default_index, c.default_index) << c.style;
    EXPECT_EQ(g_box.last.kind, 1);
  }
  EXPECT_EQ(fw::display::mline().busy, 0) << "the busy flag is given back";
}

TEST_F(DisplayTest, MessageBoxAnswersByKey) {
  pi_notify_hook = box_notify;
  g_box = BoxDriver{};
  rec().keys = {KEY_EXIT};
  EXPECT_EQ(sm_message_box("Go on?", "", 4, nullptr), SM_IDNO) << "EXIT in a Yes/No box";
  // This set has no answer for EXIT, so the bell rings and the next key is read; 4 is the code of
  // Retry.
  rec().keys = {KEY_EXIT, '4'};
  // Emptied so that the bell counted below comes from this box alone.
  rec().calls.clear();
  EXPECT_EQ(sm_message_box("Failed", "", 2, nullptr), SM_IDRETRY) << "EXIT rings in Abort/Retry/Ignore";
  EXPECT_EQ(count_control(TC_BELL), 1);
  rec().keys = {'7'};
  EXPECT_EQ(sm_message_box("Go on?", "", 4, nullptr), SM_IDNO) << "a digit key chooses by code";
  rec().keys = {'5'};
  EXPECT_EQ(sm_message_box("Ok?", "", 0, nullptr), 5) << "a code outside the set is returned unchanged";
  EXPECT_GE(g_box.closes, 3);
}

TEST_F(DisplayTest, MessageBoxWhileQuietGivesTheDefault) {
  fw::display::mline().quiet = 1;
  // No key is queued and no driver hook is set; the answer comes from the style, whose default
  // index 1 among Yes, No and Cancel is No.
  EXPECT_EQ(sm_message_box("x", "t", 0x0103, nullptr), SM_IDNO);
  fw::display::mline().quiet = 0;
}

TEST_F(DisplayTest, MessageBoxWithoutAScreenToOpenFails) {
  // With neither a driver hook nor the system library there is nothing to show the box with. The
  // call must come back without waiting, and give up the busy flag on this path too.
  EXPECT_NE(sm_message_box("x", "t", 0, nullptr), 0);
  EXPECT_EQ(fw::display::mline().busy, 0);
}

TEST_F(DisplayTest, QuestionAnswers) {
  struct Case {
    int key;
    int answer;
  };
  const Case cases[] = {
      {'y', 'y'}, {'Y', 'y'}, {KEY_XMIT, 'y'}, {'n', 'n'}, {KEY_EXIT, 'n'},
      {KEY_CLWIN, 'n'}, {KEY_LEAVE, 'n'},
      {KEY_ABORT, 'n'},  // abort must never count as consent
  };
  for (const Case &c : cases) {
    // The z is no answer and has to be passed over before each real key; an upper-case Y comes
    // back as a small one.
    rec().keys = {'z', c.key};
    EXPECT_EQ(sm_query_msg("Delete the order?"), c.answer) << c.key;
    EXPECT_EQ(fw::display::mline().busy, 0);
  }
}

TEST_F(DisplayTest, QuestionLeavesTheCursorAfterIt) {
  scr_record *s = push_screen(0, 0, 23, 80);
  fld_record *f = add_field(s, 1, 0, 5);
  s->cur_elem = &f->elems[0];
  int placed_row = -1, placed_col = -1;
  rec().keys = {'y'};
  EXPECT_EQ(sm_query_msg("Sure?"), 'y');
  // Only the first placement is kept, by the test on placed_row, because the cursor may be moved
  // again once the question is over.
  for (const Call &c : rec().calls)
    if (c.op == PI_IO_CONTROL && c.arg == TC_CURSOR_AT && placed_row < 0) {
      placed_row = c.ints[0];
      placed_col = c.ints[1];
    }
  EXPECT_EQ(placed_row, 23);
  // "Sure?" fills columns 0 to 4 and a blank follows in 5, which puts the cursor at 6.
  EXPECT_EQ(placed_col, 6);
  EXPECT_NE(s->cursor_row, 255) << "the form's cursor row is given back";
}

TEST_F(DisplayTest, LineFormatterAttributesAndWrapping) {
  char cells[40];
  uint32_t attrs[40];
  disp_line_ctx q{};
  // With LF_ATTR_CELL the attribute change takes a cell of its own, shown as a blank. The cells
  // are "a", blank and "b", and attribute 4 holds from the blank on.
  q.text = "a%A0004;b";
  q.out_chars = cells;
  q.out_attrs = attrs;
  q.start = 0;
  q.end = 10;
  q.cur_attr = q.base_attr = 7;
  q.allowed = 0xFFFF;
  q.flags = 1 | LF_ATTR_CELL;
  // The result is 1 when the text has been used up and 0 when some is left for another line.
  EXPECT_EQ(disp_layout_line(&q), 1);
  EXPECT_EQ(std::string(cells, 3), "a b");
  EXPECT_EQ(attrs[1], 4u);
  EXPECT_EQ(attrs[2], 4u);

  q = disp_line_ctx{};
  q.text = "one two three";
  q.out_chars = cells;
  q.out_attrs = attrs;
  // "one two" takes 7 of the 9 cells and "three" would need to reach the 13th, so the last two are
  // blank.
  q.end = 9;
  q.cur_attr = q.base_attr = 7;
  q.allowed = 0xFFFF;
  EXPECT_EQ(disp_layout_line(&q), 0);
  EXPECT_EQ(std::string(cells, 9), "one two  ") << "a word that does not fit moves on whole";
  // A null text goes on from where the context stopped, so the same context must be used for all
  // lines of a text.
  q.text = nullptr;
  EXPECT_EQ(disp_layout_line(&q), 1);
  EXPECT_EQ(std::string(cells, 5), "three");

  q = disp_line_ctx{};
  q.text = "abcdefghijkl";
  q.out_chars = cells;
  q.out_attrs = attrs;
  q.end = 5;
  q.cur_attr = q.base_attr = 7;
  q.allowed = 0xFFFF;
  EXPECT_EQ(disp_layout_line(&q), 0);
  EXPECT_EQ(std::string(cells, 5), "abcde") << "a single long word is cut";
}

// "%N" ends a line outside plain mode only; a line end right after a full
// line ends that line instead of the next one.
TEST_F(DisplayTest, LineFormatterLineEnds) {
  struct Case {
    const char *text;
    int mode, end;
    std::vector<std::string> lines;
  };
  // Two %N in a row give an empty line between them, but one at the very end of the text does not
  // add another, as the last row shows.
  const Case cases[] = {
      {"ab%Ncd", 2, 8, {"ab", "cd"}},
      {"ab%Ncd", 1, 8, {"ab", "cd"}},
      {"ab%Ncd", 0, 8, {"ab%Ncd"}},
      {"abcd%Nef", 2, 4, {"abcd", "ef"}},
      {"abcd\nef", 0, 4, {"abcd", "ef"}},
      {"ab%N%Ncd%N", 2, 8, {"ab", "", "cd"}},
  };
  for (const Case &c : cases) {
    char cells[20];
    uint32_t attrs[20];
    disp_line_ctx q{};
    q.text = c.text;
    q.out_chars = cells;
    q.out_attrs = attrs;
    q.end = c.end;
    q.cur_attr = q.base_attr = 7;
    q.allowed = 0xFFFF;
    q.flags = c.mode | LF_NEWLINE;
    std::vector<std::string> lines;
    do {
      disp_layout_line(&q);
      // column is the number of cells filled, so the padding up to the end stays out of the
      // comparison.
      lines.emplace_back(cells, static_cast<size_t>(q.column));
      q.text = nullptr;
      // From the second line on, the null text and this flag tell the formatter to continue; the
      // limit of ten lines ends the loop if pending never clears.
      q.flags |= LF_CONTINUE;
    } while (q.pending && lines.size() < 10);
    EXPECT_EQ(lines, c.lines) << c.text << " mode " << c.mode;
  }
}

TEST_F(DisplayTest, TabsFollowTheWordWrapTabOption) {
  char cells[20];
  uint32_t attrs[20];
  auto lay = [&] {
    // A fresh context for each call, so the two layouts can differ by the option alone.
    disp_line_ctx q{};
    q.text = "a\tb";
    q.out_chars = cells;
    q.out_attrs = attrs;
    q.end = 12;
    q.cur_attr = q.base_attr = 7;
    q.allowed = 0xFFFF;
    q.flags = LF_TABS;
    disp_layout_line(&q);
    return std::string(cells, 7);
  };
  // The tab moves on to the next multiple of the setting: from cell 1 to cell 5 here, and to cell
  // 3 after the option is set to 3.
  EXPECT_EQ(lay(), "a    b ") << "the start value 5";
  sm_option(fw::display::SV_WWTAB, 3);
  EXPECT_EQ(lay(), "a  b   ");
  sm_option(fw::display::SV_WWTAB, 0);
}

TEST_F(DisplayTest, StatusLineThroughInquiry) {
  sm_pset(514, "abc");
  std::string text = sm_pinquire(514);
  // The text is padded to the display width: 3 letters and 77 blanks make 80.
  EXPECT_EQ(text, "abc" + std::string(77, ' '));
  rec().calls.clear();
  disp_update_status();
  bool written = false;
  for (const Call &c : writes()) written |= c.cells.find("abc") != std::string::npos;
  EXPECT_TRUE(written) << "the status line is repainted";

  uint32_t attrs[256];
  // The attributes travel as bytes behind a char pointer. All 256 are copied out, one is changed
  // and the whole array is set again, so entry 2 can show that its neighbours were kept.
  std::memcpy(attrs, sm_pinquire(515), sizeof attrs);
  attrs[1] = 0x1234;
  sm_pset(515, reinterpret_cast<const char *>(attrs));
  uint32_t back[256];
  std::memcpy(back, sm_pinquire(515), sizeof back);
  EXPECT_EQ(back[1], 0x1234u);
  EXPECT_EQ(back[2], attrs[2]);

  std::string wide(300, 'x');
  sm_pset(514, wide.c_str());
  EXPECT_EQ(std::string(sm_pinquire(514)), std::string(80, 'x')) << "cut at the display width";
}

TEST_F(DisplayTest, CursorInquiryFollowsTheCurrentElement) {
  scr_record *s = push_screen(0, 0, 10, 40);
  fld_record *f = add_field(s, 3, 5, 10, "hello");
  s->cursor_row = 0;
  s->cursor_col = 0;
  s->cur_elem = &f->elems[0];
  // Adds to the field's column: 5 + 2 = 7. The recorded cursor at 0,0 is ignored while there is a
  // current element.
  f->cursor_offset = 2;
  EXPECT_EQ(sm_inquire(SC_CLINE), 3);
  EXPECT_EQ(sm_inquire(SC_CCOLM), 7);
  s->cur_elem = nullptr;
  s->cursor_row = 6;
  EXPECT_EQ(sm_inquire(SC_CLINE), 6) << "without a current element the recorded cursor stands";
}

TEST_F(DisplayTest, WindowPrefixPositions) {
  struct Case {
    const char *text;
    int row, col;
    const char *rest;
  } cases[] = {
      {"%W(3,4) hello", 3, 4, "hello"},
      {"%W( 7 , 12 )x", 7, 12, "x"},
      {"%W(+2,-1)y", 5 + 2, 10 - 1, "y"},
      {"%W(3)z", -9, -9, "(3)z"},
      {"%Wplain", -9, -9, "plain"},
  };
  // The signed pair counts from this window's corner at 5,10, which gives row 7 and column 9;
  // unsigned numbers are taken as they are.
  push_screen(5, 10, 6, 20);
  for (const Case &c : cases) {
    const char *p = c.text;
    // The value -9 shows whether the position was written. Without a full pair in parentheses both
    // stay at -9, and only the %W is skipped.
    int row = -9, col = -9;
    EXPECT_EQ(mline_place_message(&p, 0, 80, 7, &row, &col, 0), 1) << c.text;
    EXPECT_EQ(row, c.row) << c.text;
    EXPECT_EQ(col, c.col) << c.text;
    EXPECT_STREQ(p, c.rest) << c.text;
  }
}

std::vector<std::pair<int, int>> g_stopped;  // (driver, op)
// A shutdown call passes no request, so its op is recorded; 99 marks a call that did carry one.
int stop_a(edit_scroll_request *r, int op) { g_stopped.push_back({1, r ? 99 : op}); return 1; }
int stop_b(edit_scroll_request *r, int op) { g_stopped.push_back({2, r ? 99 : op}); return 1; }
int stop_c(edit_scroll_request *r, int op) { g_stopped.push_back({3, r ? 99 : op}); return 1; }

TEST_F(DisplayTest, ShutdownStopsEveryScrollDriverInOrder) {
  fw::script::registry_reset();
  g_stopped.clear();
  // Installed before stop_a on purpose of the check: the expected order 1, 2, 3 then cannot come
  // from the order of installation.
  reg_install_single(DFLT_LDBSCRL_FUNC, reinterpret_cast<reg_func>(&stop_b));
  reg_install_single(DFLT_SCROLL_FUNC, reinterpret_cast<reg_func>(&stop_a));
  reg_func_entry rows[1] = {};
  rows[0].name = "listed";
  rows[0].function = reinterpret_cast<reg_func>(&stop_c);
  int count = 1;
  sm_install(SCROLL_FUNC, rows, &count);
  g_stopped.clear();  // installing test-calls the drivers
  EXPECT_EQ(disp_terminate_scroll_drivers(), 0);
  fw::script::registry_reset();
  EXPECT_EQ(g_stopped, (std::vector<std::pair<int, int>>{{1, -1}, {2, -1}, {3, -1}}));
}

// %K and a key name: the key's label from the key file, else the name as
// written. The name is read from at most six characters and may end in ";";
// where no name can be read, the character after %K is the key. Nothing is
// written past the end column (the 21st cell stays '#').
TEST_F(DisplayTest, LineFormatterShowsKeyLabels) {
  auto layout = [](const char *text) {
    char cells[40];
    uint32_t attrs[40];
    // The filler makes untouched cells visible: with end at 20, cells 0 to 19 are laid out and
    // cell 20 must keep its '#'.
    std::memset(cells, '#', sizeof cells);
    disp_line_ctx q{};
    q.text = text;
    q.out_chars = cells;
    q.out_attrs = attrs;
    q.end = 20;
    q.cur_attr = q.base_attr = 7;
    q.allowed = 0xFFFF;
    q.flags = 2;
    disp_layout_line(&q);
    return std::string(cells, 21);
  };
  EXPECT_EQ(layout("%KXMIT send, %Kx"), "XMIT send, x        #");
  // The ";" after XMIT ends the name and is not shown. In the second key the six characters
  // "Ctrl-A" are the name, and the B is ordinary text after it.
  EXPECT_EQ(layout("%KXMIT;go %KCtrl-AB"), "XMITgo Ctrl-AB      #");
  EXPECT_EQ(layout("%KAlt- x"), "Alt- x              #");
  // From here on the key file supplies labels; the layouts above ran without it and so showed the
  // names as written.
  ASSERT_EQ(sm_n_keyinit(FW_SHARE_DIR "/keys.bin"), 0);
  EXPECT_EQ(layout("%KPF1 help %Kpf2"), "F1 help F2          #");
  // The text and its blank take 18 cells, so "F1" just fills 18 and 19; with one letter more, only
  // the F still fits.
  EXPECT_EQ(layout("0123456789abcdefg %KPF1"), "0123456789abcdefg F1#");
  EXPECT_EQ(layout("0123456789abcdefgh %KPF1"), "0123456789abcdefgh F#");
  // Drops the loaded labels, so that they do not carry over into other tests.
  fw::keys_video::reset();
}

}  // namespace
}  // namespace fwdisp
