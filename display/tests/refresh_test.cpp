// Dirty ranges, row refresh and the bytes the display sends for changes.
#include <algorithm>

#include "display/tests/display_fixture.h"
#include "display/work_buffers.h"

namespace fwdisp {
namespace {

unsigned lo(int row) { return disp_buffers()->dirty_lo[row]; }
unsigned hi(int row) { return disp_buffers()->dirty_hi[row]; }

struct RectCase {
  int r1, c1, r2, c2;
  int row;              // row checked
  int want_lo, want_hi; // 255, 0: clean
};

TEST_F(DisplayTest, DirtyRectanglesAreClippedToTheScreen) {
  const RectCase cases[] = {
      {2, 5, 3, 9, 2, 5, 9},      // plain
      {2, -4, 2, 3, 2, 0, 3},     // starts left of column 0
      {1, 70, 1, 200, 1, 70, 79}, // runs past the right edge
      {24, 0, 30, 5, 23, 255, 0}, // below the status row
      {3, 80, 3, 90, 3, 255, 0},  // right of the screen
      {-5, 0, -1, 5, 0, 255, 0},  // last row negative
  };
  for (const RectCase &c : cases) {
    for (int r = 0; r < 256; ++r) disp_row_clean(r);
    disp_dirty_rect(c.r1, c.c1, c.r2, c.c2);
    EXPECT_EQ(lo(c.row), static_cast<unsigned>(c.want_lo)) << c.r1 << "," << c.c1;
    EXPECT_EQ(hi(c.row), static_cast<unsigned>(c.want_hi)) << c.r1 << "," << c.c1;
  }
  // Ranges only widen.
  for (int r = 0; r < 256; ++r) disp_row_clean(r);
  disp_dirty_span(4, 10, 3);
  disp_dirty_span(4, 30, 2);
  EXPECT_EQ(lo(4), 10u);
  EXPECT_EQ(hi(4), 31u);
}

TEST_F(DisplayTest, BorderRowOfAScrolledViewportMarksItsFirstVisibleRow) {
  scr_record *s = push_screen(2, 10, 20, 30, true);
  // The viewport shows rows 5..12 of the form, placed so row 5 is on display row 7.
  s->window_state[0] = 5;
  s->window_state[1] = 0;
  s->window_state[2] = 12;
  s->window_state[3] = 29;
  for (int r = 0; r < 256; ++r) disp_row_clean(r);
  disp_dirty_form_span(s, 0, 3, 4);  // the top border
  EXPECT_EQ(lo(7), 13u);
  EXPECT_EQ(hi(7), 16u);
  disp_dirty_form_span(s, 19, 3, 4);  // the bottom border goes to the last visible row
  EXPECT_EQ(lo(14), 13u);
  disp_dirty_form_span(s, 15, 3, 4);  // a row out of view marks nothing
  EXPECT_GT(lo(17), hi(17));
}

TEST_F(DisplayTest, ElementAtAPosition) {
  EXPECT_EQ(disp_element_at(nullptr, 0, 0), 0);
  scr_record *s = push_screen(0, 0, 24, 80);
  EXPECT_EQ(disp_element_at(s, 0, 0), 0) << "no elements";
  add_field(s, 2, 10, 5);
  add_field(s, 2, 20, 5);
  add_field(s, 4, 0, 8);
  EXPECT_EQ(disp_element_at(s, 2, 12), 1);
  EXPECT_EQ(disp_element_at(s, 2, 24), 2);
  EXPECT_EQ(disp_element_at(s, 2, 16), ~1) << "between the fields";
  EXPECT_EQ(disp_element_at(s, 0, 0), ~0) << "left of every element";
  EXPECT_EQ(disp_element_at(s, 4, 7), 3);
  // A table with a hole (a damaged form promised an element no record gave):
  // the hole is passed over wherever the search meets it.
  const struct {
    int hole, row, col, want;
  } cases[] = {
      {1, 2, 12, 1}, {1, 2, 24, ~1}, {1, 4, 7, 3}, {1, 0, 0, ~0},
      {0, 2, 12, ~0}, {0, 2, 24, 2}, {2, 4, 7, ~2}, {2, 2, 24, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE("hole " + std::to_string(c.hole) + " at " + std::to_string(c.row) + "," + std::to_string(c.col));
    fld_element *kept = s->elem_table[c.hole];
    s->elem_table[c.hole] = nullptr;
    EXPECT_EQ(disp_element_at(s, c.row, c.col), c.want);
    s->elem_table[c.hole] = kept;
  }
}

TEST_F(DisplayTest, FullRepaintClearsElementMarksWithoutMarkingThemAgain) {
  scr_record *s = push_screen(0, 0, 24, 80);
  fld_record *f = add_field(s, 3, 5, 6, "abc");
  disp_mark_element(&f->elems[0]);
  s->sflags |= SF_CHANGED_WHOLE;
  for (int r = 0; r < 256; ++r) disp_row_clean(r);
  disp_mark_pass(1);
  EXPECT_EQ(f->elems[0].eflags[3] & EF3_REPAINT, 0);
  EXPECT_GT(lo(3), hi(3)) << "a full pass leaves the drawing to the caller";
  EXPECT_EQ(s->sflags & (SF_REDISPLAY | SF_CHANGED_WHOLE), 0u);
}

TEST_F(DisplayTest, AChangedFieldSendsOnlyItsCells) {
  scr_record *s = push_screen(0, 0, 23, 80);
  fld_record *name = add_field(s, 2, 10, 12, "Smith");
  add_field(s, 4, 10, 12, "London");
  s->sflags |= SF_CHANGED_WHOLE;
  sm_flush();
  // The first refresh paints every row of the window once.
  auto first = writes();
  int cells = 0;
  for (const Call &c : first) cells += c.ints[2];
  EXPECT_EQ(cells, 23 * 80 + 79) << "the status bar is one column narrower than the screen";
  rec().calls.clear();

  set_text(name, "Jones");
  sm_flush();
  auto w = writes();
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].ints[0], 2);
  EXPECT_EQ(w[0].ints[1], 10);
  EXPECT_EQ(w[0].ints[2], 12);
  EXPECT_EQ(w[0].cells, "Jones       ");
  EXPECT_EQ(count_control(TC_CURSOR_OFF) + count_control(TC_CURSOR_ON) <= 2, true);
  EXPECT_EQ(rec().calls.back().op, TERM_OP_FLUSH) << "one flush ends the refresh";

  rec().calls.clear();
  sm_flush();
  EXPECT_TRUE(writes().empty()) << "nothing changed, nothing written";
}

TEST_F(DisplayTest, ARowHalfCoveredByAWindowShowsTheFormBelow) {
  scr_record *base = push_screen(0, 0, 23, 80);
  add_field(base, 5, 0, 10, "underneath");
  scr_record *win = push_screen(3, 20, 5, 20, true);
  (void)win;
  sm_flush();
  std::string row = row_text(5);
  EXPECT_EQ(row.substr(0, 10), "underneath");
  EXPECT_EQ(row[20], '|');
  EXPECT_EQ(row[39], '|');
}

TEST_F(DisplayTest, WindowBorderAndCentredTitle) {
  push_screen(0, 0, 23, 80);
  scr_record *win = push_screen(2, 10, 6, 20, true);
  ext_edit_set_str(&win->ext, 36, "Orders");
  std::string top = row_text(2);
  // (F + L + m - n) / 2 = (0 + 19 + 1 - 6) / 2 = 7.
  EXPECT_EQ(top.substr(10, 20), "+------Orders------+");
  EXPECT_EQ(row_text(7).substr(10, 20), "+------------------+");
  EXPECT_EQ(row_text(4).substr(10, 20), "|                  |");
}

TEST_F(DisplayTest, ALongTitleIsCutOneColumnBeforeTheCorner) {
  push_screen(0, 0, 23, 80);
  scr_record *win = push_screen(2, 10, 4, 10, true);
  ext_edit_set_str(&win->ext, 36, "A very long title");
  EXPECT_EQ(row_text(2).substr(10, 10), "+A very l+");
}

TEST_F(DisplayTest, ViewportScrollMarkersOnTheBorders) {
  push_screen(0, 0, 23, 80);
  scr_record *win = push_screen(1, 0, 10, 60, true);
  // Columns 10..39 of 60 are visible: proportional markers on the bottom border.
  win->window_state[0] = 0;
  win->window_state[1] = 10;
  win->window_state[2] = 9;
  win->window_state[3] = 39;
  win->win_col = -10;
  std::string bottom = row_text(10);
  // W = 29, T = 60: start = 10 + (2*28*10 + 60)/120 + 1 = 16; L = (2*28*30 + 60)/120 = 14,
  // so the end marker stands 13 columns later; the window starts on display column 0.
  EXPECT_EQ(bottom[16 - 10], '<');
  EXPECT_EQ(bottom[16 - 10 + 13], '>');
  EXPECT_EQ(bottom[1], '-');

  // The whole width visible: no markers.
  win->window_state[1] = 0;
  win->window_state[3] = 59;
  win->win_col = 0;
  std::string full = row_text(10);
  EXPECT_EQ(full.substr(0, 60), "+" + std::string(58, '-') + "+");
}

TEST_F(DisplayTest, ANarrowViewportShowsOneTwoWayMarker) {
  push_screen(0, 0, 23, 80);
  scr_record *win = push_screen(1, 0, 5, 40, true);
  win->window_state[0] = 0;
  win->window_state[1] = 4;
  win->window_state[2] = 4;
  win->window_state[3] = 6;  // three columns visible: W = 2
  std::string bottom = row_text(5);
  EXPECT_EQ(bottom[5], '-') << "indicator 3 at F + 1";
  EXPECT_EQ(std::count(bottom.begin(), bottom.begin() + 8, '<'), 0);
}

TEST_F(DisplayTest, WritingManyCellsHidesTheCursorFirst) {
  scr_record *s = push_screen(0, 0, 23, 80);
  fld_record *f = add_field(s, 1, 0, 10, "x");
  s->cur_elem = &f->elems[0];
  sm_flush();
  ASSERT_TRUE(fw::display::state().cursor_shown);
  rec().calls.clear();
  set_text(f, "abcdefghij");
  sm_flush();
  ASSERT_FALSE(rec().calls.empty());
  size_t off = 0, write = 0;
  for (size_t i = 0; i < rec().calls.size(); ++i) {
    const Call &c = rec().calls[i];
    if (c.op == PI_IO_CONTROL && c.arg == TC_CURSOR_OFF && !off) off = i + 1;
    if (c.op == PI_IO_CONTROL && c.arg == TC_WRITE_CELLS && !write) write = i + 1;
  }
  EXPECT_TRUE(off && write && off < write);
  EXPECT_EQ(count_control(TC_CURSOR_ON), 1) << "and shows it again at the cursor update";
}

TEST_F(DisplayTest, CheckBoxesAndMaskedFields) {
  scr_record *s = push_screen(0, 0, 23, 80);
  fld_record *check = add_field(s, 1, 0, 10, "Paid", WT_CHECK);
  check->elems[0].text[0] = ' ';
  std::memcpy(check->elems[0].text, "    Paid", 8);
  check->elems[0].eflags[2] |= 0x10;  // selected
  fld_record *pw = add_field(s, 2, 0, 5, "abc");
  pw->elems[0].attr = 7 | DA_BLANK;
  ext_edit_set(&pw->ext, ED_MASK_CHAR, "*", 1);
  std::string r1 = row_text(1), r2 = row_text(2);
  EXPECT_EQ(r1.substr(0, 4), "[X] ");
  EXPECT_EQ(r2.substr(0, 5), "***  ");
}

TEST_F(DisplayTest, ReverseCyanBecomesColoursOnAColourTerminal) {
  int slots[12];
  disp_attr_slots(DA_REVERSE | 3, slots);
  EXPECT_EQ(slots[2], 0) << "reverse itself is not sent";
  EXPECT_EQ(slots[10], 6) << "cyan background (terminal code)";
  EXPECT_EQ(slots[9], 0) << "black foreground";
  EXPECT_EQ(slots[5], 1) << "highlight toggled";
}

TEST_F(DisplayTest, AWholeScreenWindowIsRemovedWithOneClear) {
  push_screen(0, 0, 23, 80);
  scr_record *w = push_screen(0, 0, 23, 80);
  sm_flush();
  rec().calls.clear();
  disp_defer_window_clear(w);
  disp_flush_window_clears();
  EXPECT_EQ(count_control(TC_CLEAR_SCREEN), 1);
  EXPECT_EQ(count_control(TC_CLEAR_AREA), 0);
  EXPECT_EQ(w->sflags & 0x400u, 0u);
}

TEST_F(DisplayTest, SmallerWindowsAreClearedAsAreasOrRepainted) {
  push_screen(0, 0, 23, 80);
  scr_record *plain = push_screen(2, 2, 5, 10);
  disp_defer_window_clear(plain);
  rec().calls.clear();
  disp_flush_window_clears();
  ASSERT_EQ(count_control(TC_CLEAR_AREA), 1);
  EXPECT_EQ(rec().calls.back().ints[0], 2);
  EXPECT_EQ(rec().calls.back().ints[2], 5);

  // Reverse video that the terminal's clear cannot show: repainted instead.
  plain->attr = 7 | DA_REVERSE;
  disp_defer_window_clear(plain);
  rec().calls.clear();
  disp_flush_window_clears();
  EXPECT_EQ(count_control(TC_CLEAR_AREA), 0);
  EXPECT_NE(plain->sflags & SF_CHANGED_WHOLE, 0u);

  // Wholly covered by the window above: not cleared at all.
  plain->attr = 7;
  plain->sflags &= ~SF_CHANGED_WHOLE;
  scr_record *cover = push_screen(1, 1, 8, 20);
  (void)cover;
  disp_defer_window_clear(plain);
  rec().calls.clear();
  disp_flush_window_clears();
  EXPECT_EQ(count_control(TC_CLEAR_AREA), 0);
  EXPECT_EQ(plain->sflags & SF_CHANGED_WHOLE, 0u);
}

TEST_F(DisplayTest, BellOnlyWithABellString) {
  sm_bel();
  EXPECT_EQ(count_control(TC_BELL), 1);
  static const char *no_bell[VS_COUNT] = {};
  disp_video_install(no_bell);
  rec().calls.clear();
  sm_bel();
  EXPECT_EQ(count_control(TC_BELL), 0);
}

TEST_F(DisplayTest, OutputOffSendsNothingButKeepsTheRanges) {
  sm_iset(0, 1);
  disp_dirty_span(3, 0, 5);
  sm_flush();
  sm_bel();
  EXPECT_TRUE(rec().calls.empty());
  sm_iset(0, 0);
}

}  // namespace
}  // namespace fwdisp

namespace fwdisp {
namespace {

// Work buffers: blank texts, clean dirty ranges, attribute 7; the row block
// only when the video file sets its further attribute word, sized by the
// screen and made again when the screen is resized.
TEST_F(DisplayTest, WorkBuffersFollowTheVideoWordAndTheScreenSize) {
  inq_state *video = inq_display_state();
  const unsigned saved = video->extra_attr;
  video->extra_attr = 0;
  disp_alloc_buffers();
  disp_work_buffers *b = disp_buffers();
  EXPECT_EQ(b->rows, nullptr);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(b->text[0][i], ' ');
    ASSERT_EQ(b->text[1][i], ' ');
    ASSERT_EQ(b->dirty_lo[i], 255);
    ASSERT_EQ(b->dirty_hi[i], 0);
    ASSERT_EQ(b->attr[0][i], 7u);
    ASSERT_EQ(b->attr[1][i], 7u);
  }
  std::strcpy(b->kept, "kept");

  auto expect_rows = [&](const char *when) {
    SCOPED_TRACE(when);
    const int usable = disp_usable_lines(), physical = disp_physical_lines(), cols = disp_columns();
    const int backing = std::max(usable + 1, physical);
    ASSERT_NE(b->rows, nullptr);
    EXPECT_EQ(b->backing_rows, backing);
    auto *cells = reinterpret_cast<unsigned char *>(b->rows) + sizeof(unsigned char *) * backing;
    for (int r = 0; r < backing; ++r) EXPECT_EQ(b->rows[r], cells + r * cols) << r;
    std::memset(b->rows[0], 'x', static_cast<size_t>(backing) * cols);  // the whole block is there
  };
  video->extra_attr = 4112;
  disp_alloc_buffers();
  expect_rows("video word set");
  disp_terminal_resized(40, 100);
  expect_rows("after a resize");
  EXPECT_EQ(b->backing_rows, std::max(disp_usable_lines() + 1, 40));
  EXPECT_STREQ(b->kept, "kept");  // survives every refresh
  video->extra_attr = saved;
}

}  // namespace
}  // namespace fwdisp

namespace fwdisp {
namespace {

// A terminal that shows eight soft-key labels of eight characters on one
// line below the status line: soft key n stands for PF n of the set shown,
// and SFTS moves through the four sets.
TEST_F(DisplayTest, SoftKeyLabelsShowTheSetSwitchedTo) {
  static const char *table[VS_COUNT];
  std::copy(xterm_video(), xterm_video() + VS_COUNT, table);
  static const char soft[] = {8, 8, 3, 0};
  table[50] = soft;
  disp_video_install(table);
  EXPECT_EQ(fw::display::term().status_row, 22);
  auto labels = [] {
    rec().calls.clear();
    fw::display::state().full_repaint = true;
    disp_update();
    for (const Call &c : writes())
      if (c.ints[0] == 23) return c.cells;
    return std::string("none");
  };
  const int sfts = 291, sft1 = 24837, sft9 = sft1 + 8 * 256;
  std::string line = labels();
  ASSERT_EQ(line.size(), 80u);
  EXPECT_EQ(line.substr(0, 9), "PF1      ");
  EXPECT_EQ(line.substr(44, 8), "PF5     ");
  EXPECT_EQ(softkey_switch(sft1), sft1);
  EXPECT_EQ(softkey_switch(sfts), 0);
  EXPECT_EQ(softkey_switch(sft1), sft9);
  line = labels();
  EXPECT_EQ(line.substr(0, 8), "PF9     ");
  EXPECT_EQ(line.substr(71, 8), "PF16    ");
  for (int i = 0; i < 3; ++i) softkey_switch(sfts);
  EXPECT_EQ(softkey_bank(), 0);
  EXPECT_EQ(softkey_switch(sft1), sft1);
  disp_video_install(xterm_video());
}

}  // namespace
}  // namespace fwdisp

namespace fwdisp {
namespace {

// A recording tool hears of clears, refreshed rows and written spans, and
// of each flush of the output.
std::vector<std::string> g_recorded;
int record_screen(int event, int arg, void *data) {
  std::string e = std::to_string(event) + ":" + std::to_string(arg);
  if (event == EXE_REC_SPAN) {
    const int *q = static_cast<const int *>(data);
    e += " " + std::to_string(q[0]) + "," + std::to_string(q[1]) + "-" + std::to_string(q[2]) + "," +
         std::to_string(q[3]);
  }
  g_recorded.push_back(e);
  return 0;
}
int filter_output(int op, void *) {
  g_recorded.push_back("flush " + std::to_string(op));
  return 0;
}

TEST_F(DisplayTest, ARecordingToolHearsWhatTheDisplayWrites) {
  disp_update();
  g_recorded.clear();
  exe_record_hook = &record_screen;
  exe_output_filter = &filter_output;
  disp_clear_screen();
  disp_dirty_span(3, 5, 4);
  disp_update();
  exe_record_hook = nullptr;
  exe_output_filter = nullptr;
  ASSERT_GE(g_recorded.size(), 4u);
  EXPECT_EQ(g_recorded[0], "7:0");
  EXPECT_EQ(g_recorded[1], "16:3");
  EXPECT_EQ(g_recorded[2], "8:0 3,5-3,8");
  EXPECT_EQ(g_recorded.back(), "flush 3");
}

}  // namespace
}  // namespace fwdisp
