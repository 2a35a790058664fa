// The plain mouse and label rules of the driver: which mouse messages become
// press, release and drag events (the one pending press and the
// double-click hold), the caret column, and the text, transparency and size
// of labels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mswin/mw_globals.h"
#include "mswin/mw_labels.h"
#include "mswin/mw_mouse.h"
#include "pi/pi_mouse.h"

namespace {

// Feeds mouse messages, selections and label data to the driver's decision rules and checks their
// answers; no window is created. Each mouse rule takes a message and a flag word and writes a
// verdict. The pending press lives in that word, so the same word must be passed through a whole
// sequence. The double-click hold lives outside it, behind mw_mouse_set_hold, and is shared by
// widgets and forms. The caret and label rules are checked from tables of values, apart from the
// kept label text, which lives in a label record.
struct Step {
  int message;
  unsigned keys;
  int inside;
};

// The verdicts a widget of KIND gives for a sequence of messages.
std::vector<mw_mouse_verdict> widget_run(int kind, const std::vector<Step> &steps, unsigned *flags) {
  std::vector<mw_mouse_verdict> out;
  for (const Step &s : steps) {
    // The verdict starts cleared for each message, so nothing from the previous step can show
    // through.
    mw_mouse_verdict v{};
    mw_mouse_widget_rule(flags, s.message, kind, s.inside, s.keys, &v);
    out.push_back(v);
  }
  return out;
}

// The hold outlives a single test, so it is cleared on both sides. flags_ starts at 0 because
// gtest builds a new fixture object for each test.
class MwMouseRules : public ::testing::Test {
 protected:
  void SetUp() override { mw_mouse_set_hold(0); }
  void TearDown() override { mw_mouse_set_hold(0); }
  unsigned flags_ = 0;
};

TEST_F(MwMouseRules, ADoubleClickGivesPressReleasePressWithTheFlagAndNothing) {
  const auto v = widget_run(PI_WK_PUSH_BUTTON,
                            {{MW_MSG_LBUTTONDOWN, MW_MK_LBUTTON, 1},
                             {MW_MSG_LBUTTONUP, 0, 1},
                             {MW_MSG_LBUTTONDBLCLK, MW_MK_LBUTTON, 1},
                             {MW_MSG_LBUTTONUP, 0, 1}},
                            &flags_);
  EXPECT_EQ(v[0].action, MW_MOUSE_PRESS);
  EXPECT_EQ(v[0].double_click, 0);
  EXPECT_EQ(v[1].action, MW_MOUSE_RELEASE);
  EXPECT_EQ(v[2].action, MW_MOUSE_PRESS);
  EXPECT_EQ(v[2].double_click, 1);
  // The second press sets the hold, and the release after it is swallowed. That release also
  // clears the hold and the pending press, so the next click starts afresh.
  EXPECT_EQ(v[3].action, MW_MOUSE_NOTHING);
  // Nothing is left pending for the end-of-press step to release again.
  EXPECT_EQ(flags_ & MW_F_MOUSE_PENDING, 0u);
  EXPECT_EQ(mw_mouse_hold(), 0);
}

TEST_F(MwMouseRules, MovesAreDragsOnlyWhileAPressIsPendingWithAButtonDown) {
  mw_mouse_verdict v{};
  // A drag needs both conditions: a pending press in flags_ and a button in the message's key
  // state. The steps supply neither, then only the button, then both, then only the press.
  mw_mouse_widget_rule(&flags_, MW_MSG_MOUSEMOVE, PI_WK_TEXT, 1, 0, &v);
  EXPECT_EQ(v.action, MW_MOUSE_NOTHING);
  mw_mouse_widget_rule(&flags_, MW_MSG_MOUSEMOVE, PI_WK_TEXT, 1, MW_MK_LBUTTON, &v);
  EXPECT_EQ(v.action, MW_MOUSE_NOTHING);  // no press pending
  mw_mouse_widget_rule(&flags_, MW_MSG_LBUTTONDOWN, PI_WK_TEXT, 1, MW_MK_LBUTTON, &v);
  EXPECT_TRUE(flags_ & MW_F_MOUSE_PENDING);
  mw_mouse_widget_rule(&flags_, MW_MSG_MOUSEMOVE, PI_WK_TEXT, 1, MW_MK_LBUTTON, &v);
  EXPECT_EQ(v.action, MW_MOUSE_DRAG);
  mw_mouse_widget_rule(&flags_, MW_MSG_MOUSEMOVE, PI_WK_TEXT, 1, 0, &v);
  EXPECT_EQ(v.action, MW_MOUSE_NOTHING);  // the button is up
  // A double click's hold swallows the drags after it.
  mw_mouse_widget_rule(&flags_, MW_MSG_LBUTTONDBLCLK, PI_WK_TEXT, 1, MW_MK_LBUTTON, &v);
  mw_mouse_widget_rule(&flags_, MW_MSG_MOUSEMOVE, PI_WK_TEXT, 1, MW_MK_LBUTTON, &v);
  EXPECT_EQ(v.action, MW_MOUSE_NOTHING);
}

// For buttons, check boxes and list boxes, a release outside the widget is still reported but
// names no element. The text kinds and the combo box keep theirs.
TEST_F(MwMouseRules, AReleaseOutsideDropsTheElementExceptForTextsAndCombos) {
  struct Case {
    int kind;
    int no_element;
  };
  for (const Case c : {Case{PI_WK_PUSH_BUTTON, 1}, Case{PI_WK_CHECK_BOX, 1}, Case{PI_WK_LIST_BOX, 1},
                       Case{PI_WK_MULTI_TEXT, 0}, Case{PI_WK_TEXT, 0}, Case{PI_WK_COMBO_BOX, 0}}) {
    // Each kind starts without a pending press, so no case depends on the one before it.
    flags_ = 0;
    const auto v = widget_run(c.kind, {{MW_MSG_LBUTTONDOWN, MW_MK_LBUTTON, 1}, {MW_MSG_LBUTTONUP, 0, 0}}, &flags_);
    EXPECT_EQ(v[1].action, MW_MOUSE_RELEASE) << c.kind;
    EXPECT_EQ(v[1].no_element, c.no_element) << c.kind;
  }
  // Inside, the element always goes with the release.
  flags_ = 0;
  const auto inside = widget_run(PI_WK_PUSH_BUTTON, {{MW_MSG_LBUTTONDOWN, 1, 1}, {MW_MSG_LBUTTONUP, 0, 1}}, &flags_);
  EXPECT_EQ(inside[1].no_element, 0);
}

TEST_F(MwMouseRules, ReleasesWithoutAPressAndRightClicks) {
  mw_mouse_verdict v{};
  // A release counts only as the end of a press that the same flag word recorded.
  mw_mouse_widget_rule(&flags_, MW_MSG_LBUTTONUP, PI_WK_PUSH_BUTTON, 1, 0, &v);
  EXPECT_EQ(v.action, MW_MOUSE_NOTHING);
  mw_mouse_widget_rule(&flags_, MW_MSG_RBUTTONDOWN, PI_WK_PUSH_BUTTON, 1, MW_MK_RBUTTON, &v);
  EXPECT_EQ(v.action, MW_MOUSE_POPUP);
  EXPECT_EQ(flags_, 0u);  // a right click leaves the pending press alone
  mw_mouse_form_rule(&flags_, MW_MSG_RBUTTONDOWN, MW_MK_RBUTTON, &v);
  EXPECT_EQ(v.action, MW_MOUSE_POPUP);
}

TEST_F(MwMouseRules, FormsAndTheStatusLine) {
  mw_mouse_verdict v{};
  mw_mouse_form_rule(&flags_, MW_MSG_LBUTTONDBLCLK, MW_MK_LBUTTON, &v);
  EXPECT_EQ(v.action, MW_MOUSE_PRESS);
  EXPECT_EQ(v.double_click, 1);
  // On a form the release after a double click is still reported, as the form's rule sets no hold.
  // The second release finds no pending press and gives nothing.
  mw_mouse_form_rule(&flags_, MW_MSG_LBUTTONUP, 0, &v);
  EXPECT_EQ(v.action, MW_MOUSE_RELEASE);
  mw_mouse_form_rule(&flags_, MW_MSG_LBUTTONUP, 0, &v);
  EXPECT_EQ(v.action, MW_MOUSE_NOTHING);
  // A held double click of a widget makes the form's release silent too.
  mw_mouse_form_rule(&flags_, MW_MSG_LBUTTONDOWN, MW_MK_LBUTTON, &v);
  // The hold is set by hand here, standing for a double click that a widget received between the
  // form's press and release.
  mw_mouse_set_hold(1);
  mw_mouse_form_rule(&flags_, MW_MSG_LBUTTONUP, 0, &v);
  EXPECT_EQ(v.action, MW_MOUSE_NOTHING);
  EXPECT_EQ(mw_mouse_hold(), 0);

  // The silent release above must have cleared the pending press as well; otherwise this release
  // would be reported.
  mw_mouse_status_rule(&flags_, MW_MSG_LBUTTONUP, &v);
  EXPECT_EQ(v.action, MW_MOUSE_NOTHING);
  mw_mouse_status_rule(&flags_, MW_MSG_LBUTTONDBLCLK, &v);
  EXPECT_EQ(v.action, MW_MOUSE_PRESS);
  EXPECT_EQ(v.double_click, 1);
  mw_mouse_status_rule(&flags_, MW_MSG_LBUTTONUP, &v);
  EXPECT_EQ(v.action, MW_MOUSE_RELEASE);
  EXPECT_EQ(flags_ & MW_F_MOUSE_PENDING, 0u);
  // The status line does not turn a right click into a popup as widgets and forms do.
  mw_mouse_status_rule(&flags_, MW_MSG_RBUTTONDOWN, &v);
  EXPECT_EQ(v.action, MW_MOUSE_DRAG);  // sent as it is
}

// At most one button is reported, with left before middle before right: left and right together
// give 1, 0, 0. Shift or Ctrl are set independently, and the return value tells whether a button
// is down, so Shift alone gives 0.
TEST(MwMouseFlags, TheButtonDownAndTheModifiersGoIntoTheEvent) {
  struct Case {
    unsigned keys;
    int down, b1, b2, b3, shift, ctrl;
  };
  for (const Case c : {Case{0, 0, 0, 0, 0, 0, 0}, Case{MW_MK_LBUTTON | MW_MK_RBUTTON, 1, 1, 0, 0, 0, 0},
                       Case{MW_MK_MBUTTON | MW_MK_RBUTTON | MW_MK_SHIFT, 1, 0, 1, 0, 1, 0},
                       Case{MW_MK_RBUTTON | MW_MK_CONTROL, 1, 0, 0, 1, 0, 1}, Case{MW_MK_SHIFT, 0, 0, 0, 0, 1, 0}}) {
    pi_mouse_event_rec e{};
    // The 7s make a button entry that the function fails to write show up as a wrong value.
    e.button[0] = e.button[1] = e.button[2] = 7;
    EXPECT_EQ(mw_drag_flags(c.keys, &e), c.down) << c.keys;
    EXPECT_EQ(e.button[0], c.b1) << c.keys;
    EXPECT_EQ(e.button[1], c.b2) << c.keys;
    EXPECT_EQ(e.button[2], c.b3) << c.keys;
    EXPECT_EQ(e.modifier[0], c.shift) << c.keys;
    EXPECT_EQ(e.modifier[1], c.ctrl) << c.keys;
  }
}

// The arguments are selection start, selection end and caret, all zero-based, while the result
// counts from 1. With 2 to 6 selected, a caret at 5 or 6 gives 6 + 1 = 7, and a caret at 2 gives 2
// + 1 = 3.
TEST(MwCaretColumn, TheEndOfTheSelectionNearTheCaretElseItsStart) {
  EXPECT_EQ(mw_caret_column_rule(4, 4, 4), 5);   // no selection: the caret offset + 1
  EXPECT_EQ(mw_caret_column_rule(2, 6, 6), 7);   // caret at the end
  EXPECT_EQ(mw_caret_column_rule(2, 6, 5), 7);   // one short of the end still counts as the end
  EXPECT_EQ(mw_caret_column_rule(2, 6, 2), 3);   // caret at the start
}

// The kept text is released here with std::free, so it has to come from the malloc family. A null
// pointer is fine for free, should no text have been kept.
class MwLabelRules : public ::testing::Test {
 protected:
  void TearDown() override { std::free(label_.text); }
  mw_label_rec label_{};
};

TEST_F(MwLabelRules, TheTextIsKeptWholeAndTrimmedOnlyWhenAsked) {
  // 300 letters and two blanks make 302 characters, so trimming must give exactly 300.
  const std::string long_text = std::string(300, 'x') + "  ";
  int length = 0;
  const char *t = mw_label_text_keep(&label_, long_text.c_str(), static_cast<int>(long_text.size()), 0, &length);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(length, 302);
  EXPECT_EQ(std::string(t), long_text);  // nothing cut at 255
  t = mw_label_text_keep(&label_, long_text.c_str(), static_cast<int>(long_text.size()), 1, &length);
  EXPECT_EQ(length, 300);
  EXPECT_EQ(std::string(t), std::string(300, 'x'));
  // A text of blanks only trims to an empty string, not to a null pointer.
  t = mw_label_text_keep(&label_, "   ", 3, 1, &length);
  EXPECT_EQ(length, 0);
  EXPECT_STREQ(t, "");
  // Only the stored length is taken.
  t = mw_label_text_keep(&label_, "Name: rest", 5, 0, &length);
  EXPECT_STREQ(t, "Name:");
}

// A picture is enough by itself. Without one, both the behaviour bit and 0x10 or 0x20 in the flags
// are needed; either alone gives 0, and so do the low bits 0x3.
TEST(MwLabelTransparency, APictureOrTransparentLabelsWithAnInheritedBackground) {
  struct Case {
    int picture;
    uint32_t behaviour;
    int flags;
    int transparent;
  };
  for (const Case c : {Case{1, 0, 0, 1}, Case{0, 0, 0x10, 0}, Case{0, MW_TRANSPARENT_LABELS, 0, 0},
                       Case{0, MW_TRANSPARENT_LABELS, 0x10, 1}, Case{0, MW_TRANSPARENT_LABELS, 0x20, 1},
                       Case{0, MW_TRANSPARENT_LABELS, 0x3, 0}})
    EXPECT_EQ(mw_label_is_transparent(c.picture, c.behaviour, c.flags), c.transparent)
        << c.picture << " " << c.behaviour << " " << c.flags;
}

// Each dimension is filled on its own and only when it is 0. The picture's size comes before the
// measured text, and the extra pixel is added only to a height taken from the text: 16 becomes 17,
// but a stored 25 stays 25.
TEST(MwLabelSize, ZeroDimensionsFromThePictureThenTheMeasuredText) {
  mw_logfont courier{};
  std::strcpy(courier.face, "Courier New");
  courier.underline = 1;
  mw_logfont plain = courier;
  plain.underline = 0;
  const int picture[2] = {48, 32}, measured[2] = {70, 16};
  struct Case {
    int width, height;
    const int *picture;
    const mw_logfont *font;
    int want_width, want_height;
  };
  for (const Case c : {Case{0, 0, picture, &courier, 48, 32},    // the picture's size
                       Case{0, 0, nullptr, &plain, 70, 16},      // the text's
                       Case{0, 0, nullptr, &courier, 70, 17},    // underlined Courier New: one pixel more
                       Case{0, 0, nullptr, nullptr, 70, 16},     // the form's font
                       Case{90, 0, nullptr, &courier, 90, 17},   // only the 0 is filled
                       Case{90, 20, nullptr, &courier, 90, 20},  // a whole stored size stays
                       Case{0, 25, nullptr, &courier, 70, 25}}) {
    // The function changes width and height in place, so it gets copies, and the case keeps its
    // stored size for the failure message.
    int w = c.width, h = c.height;
    mw_label_size_fill(&w, &h, c.picture, measured, c.font);
    EXPECT_EQ(w, c.want_width) << c.width << "x" << c.height;
    EXPECT_EQ(h, c.want_height) << c.width << "x" << c.height;
  }
}

}  // namespace
