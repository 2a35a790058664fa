// Window move, resize and offset from the keyboard, and the display resize.
#include "display/window_geometry.h"
#include "display/display.h"
#include "display/menus.h"
#include "display/message_line.h"
#include "executive/executive_state.h"
#include "executive/input_loop.h"
#include "executive/tests/exe_fixture.h"
#include "executive/window_size.h"
#include "foundation/inquire.h"
#include "foundation/messages.h"
#include "foundation/runtime_options.h"
#include "screen/texts_boxes.h"

using namespace fwtest;

namespace {

struct View {
  int top, left, rows, cols;
};

View view_of(const scr_record *s) {
  const disp_win_geom g = fw::display::window_geom(s);
  return {fw::display::screen_top(g), fw::display::screen_left(g), g.last_row - g.first_row + 1,
          g.last_col - g.first_col + 1};
}

constexpr int PF4 = 0x6001 + 4 * 256;

class WinsizeTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    inq_state *st = inq_display_state();
    saved_ = *st;
    st->mxlines = 26;  // one line kept for the status line
    st->nlines = 25;
    st->mxcolms = st->ncolms = 80;
  }
  void TearDown() override {
    *inq_display_state() = saved_;
    ExecTest::TearDown();
  }
  scr_record *open(int rows, int cols, int top, int left, int vrows, int vcols) {
    scr_record *s = new_screen(rows, cols);
    add_field(s, 1, 1, 4, 1, "f");
    EXPECT_EQ(exe_window_push(s, s, 0, 0, 1), 0);
    exe_viewport_set(s, top, left, vrows, vcols, 0, 0);
    return s;
  }
  inq_state saved_{};
};

TEST_F(WinsizeTest, RefusedUnderAPresentationDriver) {
  open(10, 30, 2, 2, 10, 30);
  pi_notify_hook = [](int, int, void *) { return 0; };
  EXPECT_EQ(sm_winsize(), -1);
  EXPECT_EQ(sm_resize(30, 100), -1);
}

TEST_F(WinsizeTest, RefusedWhileAMessageIsShownOutsideItsWindow) {
  open(10, 30, 2, 2, 10, 30);
  mline_state &m = fw::display::mline();
  const int saved = m.busy;
  m.busy = 1;
  EXPECT_EQ(sm_winsize(), -1);
  m.busy = 1 | 4;  // shown in its window: the mode may run
  play({KEY_EXIT});
  EXPECT_EQ(sm_winsize(), 0);
  m.busy = saved;
}

TEST_F(WinsizeTest, TheStatusLineMessageComesBackWhenTheModeEnds) {
  open(10, 30, 2, 2, 10, 30);
  sm_d_msg_line("before the move", 7);
  play({KEY_RARR, KEY_EXIT});
  EXPECT_EQ(sm_winsize(), 0);
  EXPECT_EQ(fw::display::mline().message, "before the move");
}

int emphasis_seen = -1;
int key_noting_emphasis() {
  emphasis_seen = sm_option(53, RT_OPTION_QUERY);
  return play_next();
}

// The window shows without emphasis while it is moved; the setting comes back.
TEST_F(WinsizeTest, TheEmphasisIsOffWhileTheModeRuns) {
  open(10, 30, 2, 2, 10, 30);
  const int before = sm_option(53, 3);
  playback().assign({KEY_EXIT});
  reg_func_entry row{"play", fw::script::reg_fn(&key_noting_emphasis), REG_IMPL_NATIVE, 0, 0, 0};
  int count = 1;
  sm_install(PLAY_FUNC, &row, &count);
  EXPECT_EQ(sm_winsize(), 0);
  EXPECT_EQ(emphasis_seen, 0);
  EXPECT_EQ(sm_option(53, RT_OPTION_QUERY), 3);
  sm_option(53, before);
}

std::string message_seen;
int key_noting_message() {
  message_seen = fw::display::mline().message;
  return play_next();
}

// Without a menu driver (whose size menu marks the mode) the status line
// names the mode while it runs.
TEST_F(WinsizeTest, TheModeIsNamedOnTheStatusLineWithoutAMenuDriver) {
  open(10, 30, 2, 2, 10, 30);
  const menu_display_fn saved = menu_display_slot;
  menu_display_slot = nullptr;
  reg_func_entry row{"play", fw::script::reg_fn(&key_noting_message), REG_IMPL_NATIVE, 0, 0, 0};
  int count = 1;
  sm_d_msg_line("before the move", 7);
  playback().assign({KEY_EXIT});
  sm_install(PLAY_FUNC, &row, &count);
  EXPECT_EQ(sm_winsize(), 0);
  EXPECT_NE(message_seen, "before the move");
  EXPECT_EQ(message_seen, sm_msg_get(32845));
  menu_display_slot = saved;
}

TEST_F(WinsizeTest, StepsAreAThirdOfTheLinesAndATenthOfTheColumnsAtMostTheWindow) {
  struct Case { int rows, cols, row_step, col_step; };
  for (Case c : {Case{20, 60, 8, 8}, Case{4, 7, 4, 7}, Case{3, 6, 3, 6}}) {
    scr_record *s = open(c.rows, c.cols, 0, 0, c.rows, c.cols);
    fw::exe::winsize_load(s);
    EXPECT_EQ(fw::exe::winsize_state().row_step, c.row_step) << c.rows;
    EXPECT_EQ(fw::exe::winsize_state().col_step, c.col_step) << c.cols;
  }
}

TEST_F(WinsizeTest, KeysMoveTheWindowAndStopAtTheDisplayEdge) {
  scr_record *s = open(10, 30, 2, 2, 10, 30);
  // Three rows up only two can be taken; TAB moves by the column step (8).
  play({KEY_DARR, KEY_RARR, KEY_UARR, KEY_UARR, KEY_UARR, KEY_UARR, KEY_TAB, KEY_EXIT});
  EXPECT_EQ(sm_winsize(), 0);
  const View v = view_of(s);
  EXPECT_EQ(v.top, 0);
  EXPECT_EQ(v.left, 11);
  EXPECT_EQ(v.rows, 10);
  EXPECT_EQ(v.cols, 30);
  play({KEY_EMOH, KEY_EXIT});
  EXPECT_EQ(sm_winsize(), 0);
  EXPECT_EQ(view_of(s).top, 15);
  EXPECT_EQ(view_of(s).left, 50);
}

TEST_F(WinsizeTest, OffsetModeScrollsTheContentsInsideTheScreen) {
  scr_record *s = open(20, 40, 0, 0, 5, 10);
  // Contents move up and left; the window stays where it is.
  play({PF4, KEY_DARR, KEY_DARR, KEY_RARR, KEY_EXIT});
  EXPECT_EQ(sm_winsize(), 0);
  const disp_win_geom g = fw::display::window_geom(s);
  EXPECT_EQ(g.first_row, 2);
  EXPECT_EQ(g.first_col, 1);
  EXPECT_EQ(view_of(s).top, 0);
  play({PF4, KEY_EMOH, KEY_EXIT});
  EXPECT_EQ(sm_winsize(), 0);
  EXPECT_EQ(fw::display::window_geom(s).last_row, 19);
  EXPECT_EQ(fw::display::window_geom(s).last_col, 39);
}

TEST_F(WinsizeTest, ZoomGrowsToTheLargestSizeDisplayAndScreenAllow) {
  struct Case { int rows, cols, want_rows, want_cols; };
  for (Case c : {Case{15, 50, 15, 50}, Case{40, 120, 25, 80}}) {
    scr_record *s = open(c.rows, c.cols, 4, 6, 5, 10);
    play({KEY_ZOOM, KEY_EXIT});
    EXPECT_EQ(sm_winsize(), 0);
    const View v = view_of(s);
    EXPECT_EQ(v.rows, c.want_rows) << c.rows;
    EXPECT_EQ(v.cols, c.want_cols) << c.cols;
    EXPECT_GE(v.top, 0);
    EXPECT_LE(v.top + v.rows, 25);
    EXPECT_LE(v.left + v.cols, 80);
  }
}

TEST_F(WinsizeTest, TheMouseDragsTheHandleAndPressesOnTheBarScroll) {
  fw::exe::MouseState &m = fw::exe::state().mouse;
  scr_record *s = open(10, 30, 2, 2, 10, 30);
  // A drag on the top border: the handle (top edge middle, column 16)
  // follows the mouse; the key after it ends the drag.
  m.row = 5;
  m.col = 20;
  m.down[0] = true;
  const int drag[] = {1, KEY_MOUS};
  play({KEY_XMIT});
  EXPECT_EQ(exe_winsize_mode(0, 1, drag), 0);
  EXPECT_EQ(view_of(s).top, 5);
  EXPECT_EQ(view_of(s).left, 6);

  // A press on the last row of the vertical bar scrolls on by the row step.
  scr_record *tall = open(20, 40, 0, 0, 5, 10);
  m.row = 4;
  m.col = 9;
  m.down[0] = false;
  m.pressed[0] = true;
  const int press[] = {2, KEY_EXIT, KEY_MOUS};
  EXPECT_EQ(exe_winsize_mode(4, 0, press), 0);
  EXPECT_EQ(fw::display::window_geom(tall).first_row, 5);
  EXPECT_EQ(fw::display::window_geom(tall).first_col, 0);
  m.pressed[0] = false;
}

TEST_F(WinsizeTest, ResizeRefusesSizesOutsideTheRange) {
  open(10, 30, 2, 2, 10, 30);
  for (auto [rows, cols] : {std::pair{0, 80}, {25, 255}, {255, 80}, {25, 0}}) {
    EXPECT_EQ(sm_resize(rows, cols), -1) << rows << "x" << cols;
    EXPECT_EQ(sm_inquire(I_NCOLMS), 80);
  }
}

TEST_F(WinsizeTest, ResizeRefitsEveryWindowToTheNewDisplay) {
  scr_record *base = open(25, 80, 0, 0, 25, 80);
  scr_record *win = open(10, 30, 8, 20, 10, 30);
  ASSERT_EQ(sm_resize(12, 40), 0);
  EXPECT_EQ(sm_inquire(I_NLINES), 11);  // the status line's own line stays kept
  EXPECT_EQ(sm_inquire(I_NCOLMS), 40);
  const View w = view_of(win);
  EXPECT_EQ(w.top, 1);
  EXPECT_EQ(w.left, 10);
  EXPECT_EQ(w.rows, 10);
  EXPECT_EQ(w.cols, 30);
  EXPECT_EQ(view_of(base).rows, 11);
  EXPECT_EQ(view_of(base).cols, 40);
  ASSERT_EQ(sm_resize(30, 100), 0);
  EXPECT_EQ(sm_inquire(I_NLINES), 29);
  EXPECT_EQ(sm_inquire(I_NCOLMS), 100);
  EXPECT_EQ(view_of(win).top, 1);
}

}  // namespace

namespace {

// What the markers look like while the mode waits for its second key.
struct MarkerSeen {
  int windows = -1;
  int corner_top = -1, corner_left = -1, handle_top = -1, handle_left = -1;
  char shown = 0, corner_shown = 0;
  int emphasis_option = -1, window_emphasised = -1;
  uint32_t shown_attr = 0;
};
MarkerSeen &marker_seen() {
  static MarkerSeen m;
  return m;
}

int play_and_look() {
  if (playback().size() == 1) {
    MarkerSeen &m = marker_seen();
    m.windows = sm_wcount();
    scr_record *handle = exe_top_screen(), *corner = handle->next->next->next->next;
    const View c = view_of(corner), h = view_of(handle);
    m.corner_top = c.top, m.corner_left = c.left, m.handle_top = h.top, m.handle_left = h.left;
    m.shown = handle->texts && handle->texts->text ? handle->texts->text[0] : 0;
    m.shown_attr = handle->texts ? handle->texts->attr : 0;
    m.corner_shown = corner->texts && corner->texts->text ? corner->texts->text[0] : 0;
    m.emphasis_option = sm_option(53, RT_OPTION_QUERY);
    m.window_emphasised = disp_is_emphasised(corner->next);
  }
  return play_next();
}

TEST_F(WinsizeTest, FiveMarkersStandOnTheCornersAndTheHandleWhileTheModeRuns) {
  scr_record *s = open(10, 30, 2, 4, 10, 30);
  // What the handle will stand on after one step right: the top row's middle.
  ASSERT_NE(scr_display_text_new(s, 0, 29 / 2, 1, 0x0E, "#"), nullptr);
  const int before = sm_wcount();
  const int emphasis_old = sm_option(53, RT_OPTION_QUERY);
  sm_option(53, 1);
  disp_emphasis_on(s);
  play({KEY_RARR, KEY_EXIT});
  reg_func_entry row{"play", fw::script::reg_fn(&play_and_look), REG_IMPL_NATIVE, 0, 0, 0};
  int count = 1;
  sm_install(PLAY_FUNC, &row, &count);
  EXPECT_EQ(sm_winsize(), 0);
  const MarkerSeen &m = marker_seen();
  EXPECT_EQ(m.windows, before + 5);
  // After one step right: the top-left corner and the top edge's middle.
  EXPECT_EQ(m.corner_top, 2);
  EXPECT_EQ(m.corner_left, 5);
  EXPECT_EQ(m.handle_top, 2);
  EXPECT_EQ(m.handle_left, 5 + 29 / 2);
  EXPECT_EQ(m.shown, '#') << "the handle shows the window's cell under it";
  EXPECT_EQ(m.shown_attr & 0xFF, 0x0Eu);
  EXPECT_EQ(m.corner_shown, '*');
  // The window is shown without emphasis while the mode runs, and gets it back.
  EXPECT_EQ(m.emphasis_option, 0);
  EXPECT_EQ(m.window_emphasised, 0);
  EXPECT_EQ(sm_option(53, RT_OPTION_QUERY), 1);
  EXPECT_TRUE(disp_is_emphasised(s));
  sm_option(53, emphasis_old);
  EXPECT_EQ(sm_wcount(), before) << "the markers close with the mode";
  EXPECT_EQ(exe_current_screen(), s);
}

}  // namespace
