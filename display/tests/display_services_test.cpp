// Character display services: background rectangles, the cursor-position
// display, the popup return, status-line mouse spots, the status-line hook,
// clearing around an inner status line, window borders under display texts,
// element attributes of group items and inactive buttons.
#include <string>
#include <vector>

#include "display/tests/display_fixture.h"
#include "executive/executive.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/mouse.h"
#include "foundation/runtime_options.h"
#include "screen/colours.h"
#include "screen/create.h"
#include "script/registry.h"

using namespace fwdisp;
namespace fd = fw::display;

namespace {

// Undoes the process-wide settings these tests touch: option 33, the idle and status-line
// functions and the mouse hook. They would otherwise leak into later tests.
class ServicesTest : public DisplayTest {
 protected:
  void TearDown() override {
    sm_option(33, 0);
    int zero = 0;
    // Installing a null function with a count of 0 takes the hook out. The count is passed by
    // address, so it is set to 0 again before the second call.
    sm_install(ASYNC_FUNC, nullptr, &zero);
    zero = 0;
    sm_install(STAT_FUNC, nullptr, &zero);
    exe_mouse_hook = saved_mouse_;
    DisplayTest::TearDown();
  }
  // Collects the display texts of one row whose hidden field equals kind, in list order. The
  // background tests ask for kind 4 and depend on that order.
  static std::vector<const obj_display_text *> texts_of(const scr_record *s, int kind, int row) {
    std::vector<const obj_display_text *> out;
    for (const obj_display_text *t = s->texts; t; t = t->next)
      if (t->hidden == kind && t->row == row) out.push_back(t);
    return out;
  }
  // Initialised when the fixture object is constructed, which is before the test body can replace
  // the hook.
  exe_mouse_hook_fn saved_mouse_ = exe_mouse_hook;
};

// The result is 0 when the rectangle fits, 1 when it is cut at an edge and -1 when it starts
// outside the form. On this form of 10 by 30, rows 0 to 9 and columns 0 to 29 are valid starts.
TEST_F(ServicesTest, BackgroundRectangleResults) {
  EXPECT_EQ(sm_bkrect(0, 0, 1, 1, 0x100), -1) << "no current form";
  scr_record *s = push_screen(0, 0, 10, 30);
  struct Case {
    int row, col, rows, cols, result;
  } cases[] = {
      {1, 2, 3, 4, 0},   {8, 25, 5, 10, 1}, {-1, 0, 1, 1, -1},
      {0, -1, 1, 1, -1}, {10, 0, 1, 1, -1}, {0, 30, 1, 1, -1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(sm_bkrect(c.row, c.col, c.rows, c.cols, 0x100), c.result) << c.row << "," << c.col;
  // The rectangle cut at the right edge is coloured up to it.
  auto bg = texts_of(s, 4, 9);
  // The cases share one form, but just the second reaches row 9. It asks for columns 25 to 34 and
  // is cut at 29, which leaves a length of 5.
  ASSERT_EQ(bg.size(), 1u);
  EXPECT_EQ(bg[0]->col, 25);
  EXPECT_EQ(bg[0]->length, 5);
  EXPECT_EQ(bg[0]->attr, 0x100u);
}

// The old rectangle covers columns 0 to 19 and the new one 5 to 16. What is left of the old one is
// 0 to 4 and 17 to 19, so three background texts remain.
TEST_F(ServicesTest, BackgroundRectangleSplitsOlderBackgroundsAndRecolours) {
  scr_record *s = push_screen(0, 0, 10, 30);
  ASSERT_EQ(sm_bkrect(2, 0, 1, 20, 0x100), 0);
  // The label at columns 12 to 15 lies wholly under the new rectangle. Its attribute goes from
  // 0x0407 to 0x0207: the background part changes and the 7 stays.
  obj_display_text *label = scr_display_text_new(s, 2, 12, 4, 0x0407, "Name");
  // Of the field's columns 16 to 19 only the first lies under the new rectangle, yet the whole
  // element gets the override attribute.
  fld_record *f = add_field(s, 2, 16, 4, "ab");
  ASSERT_EQ(sm_bkrect(2, 5, 1, 12, 0x200), 0);
  auto bg = texts_of(s, 4, 2);
  ASSERT_EQ(bg.size(), 3u);
  EXPECT_EQ(std::vector<int>({bg[0]->col, bg[0]->length, static_cast<int>(bg[0]->attr)}),
            std::vector<int>({0, 5, 0x100}));
  EXPECT_EQ(std::vector<int>({bg[1]->col, bg[1]->length, static_cast<int>(bg[1]->attr)}),
            std::vector<int>({5, 12, 0x200}));
  EXPECT_EQ(std::vector<int>({bg[2]->col, bg[2]->length, static_cast<int>(bg[2]->attr)}),
            std::vector<int>({17, 3, 0x100}));
  EXPECT_EQ(label->attr, 0x0207u) << "the label's background replaced";
  EXPECT_EQ(f->elems[0].override_attr, 0x0207u) << "so is the element's";
  EXPECT_NE(f->elems[0].eflags[3] & EF3_REPAINT, 0);
  // Drawn: the background texts lie under the label and the field.
  std::string row = row_text(2);
  EXPECT_EQ(row.substr(12, 6), "Nameab");
  // Column 6 belongs to the newer rectangle, column 2 to the remainder of the older one.
  EXPECT_EQ(fd::comp_attrs()[6], 0x200u);
  EXPECT_EQ(fd::comp_attrs()[2], 0x100u);
}

int g_idle_calls = 0;
// The test below compares its address, to see whether the earlier idle function is put back.
int other_idle(void) {
  ++g_idle_calls;
  return -1;
}

// Turning the position display on takes over the idle and status-line hooks; turning it off must
// hand the idle hook back and blank the position on the status line.
TEST_F(ServicesTest, CursorPositionDisplay) {
  reg_install_single(ASYNC_FUNC, reinterpret_cast<reg_func>(&other_idle));
  // Without an interval in the terminal description nothing starts, and
  // stopping gives back the idle hook that was there.
  EXPECT_EQ(sm_c_vis(1), 0);
  EXPECT_EQ(reg_hook(STAT_FUNC), nullptr);
  sm_c_vis(0);
  ASSERT_NE(reg_hook(ASYNC_FUNC), nullptr);
  EXPECT_EQ(reg_hook(ASYNC_FUNC)->function, reinterpret_cast<reg_func>(&other_idle));

  // A copy, because the table from xterm_video() is shared by the other tests. It is static so
  // that it stays valid for as long as it is installed.
  static const char *table[VS_COUNT];
  for (int i = 0; i < VS_COUNT; ++i) table[i] = xterm_video()[i];
  table[VS_POS_INTERVAL] = "5";
  disp_video_install(table);
  scr_record *s = push_screen(0, 0, 23, 80);
  fld_record *f = add_field(s, 4, 10, 8, "x");
  s->cur_elem = &f->elems[0];
  // The form starts at 0,0, so the cursor is at row 4 and column 10 + 2 = 12. The display counts
  // from one and shows 5 and 13 in the seven cells from column 72.
  f->cursor_offset = 2;
  EXPECT_EQ(sm_c_vis(1), -1);
  ASSERT_NE(reg_hook(ASYNC_FUNC), nullptr);
  EXPECT_NE(reg_hook(ASYNC_FUNC)->function, reinterpret_cast<reg_func>(&other_idle));
  EXPECT_EQ(reg_hook(ASYNC_FUNC)->spare, 5);
  EXPECT_NE(reg_hook(STAT_FUNC), nullptr);
  EXPECT_EQ(std::string(fd::status_chars() + 72, 7), "  5, 13");
  // The status line redrawn: the hook writes the position again.
  std::string status = row_text(23);
  EXPECT_EQ(status.substr(72, 7), "  5, 13");
  EXPECT_EQ(sm_c_vis(0), 0) << "no idle hook was left to replace";
  EXPECT_EQ(reg_hook(STAT_FUNC), nullptr);
  EXPECT_EQ(reg_hook(ASYNC_FUNC)->function, reinterpret_cast<reg_func>(&other_idle));
  EXPECT_EQ(std::string(fd::status_chars() + 72, 7), "       ");
  disp_video_install(xterm_video());
}

// Checks that a noted pointer column is turned into an element and a cursor offset inside it.
TEST_F(ServicesTest, PopupReturnPutsTheCursorAtThePointer) {
  scr_record *s = push_screen(2, 4, 10, 40);
  add_field(s, 1, 1, 5, "first");
  fld_record *f = add_field(s, 3, 10, 12, "hello world");
  disp_popup_return();  // nothing was asked for: nothing happens
  EXPECT_EQ(s->cur_elem, nullptr);
  // The column is a screen column: window 4, field 10 and six characters into the text make 20, so
  // the offset must come out as 6.
  disp_popup_note(s, f, 4 + 10 + 6);
  disp_popup_return();
  ASSERT_NE(s->cur_elem, nullptr);
  EXPECT_EQ(s->cur_elem, &f->elems[0]);
  EXPECT_EQ(f->cursor_offset, 6);
}

std::vector<std::pair<int, int>> g_spots;
// Replaces the previous list with the one just delivered, so g_spots reflects the last flush that
// reported spots. The order of the linked list is kept, as the test checks it.
int spot_hook(int op, void *data) {
  if (op == MS_CB_STATUS_REGIONS) {
    g_spots.clear();
    for (auto *r = static_cast<ms_status_region *>(data); r; r = r->next) g_spots.push_back({r->start_col, r->key});
  }
  return 0;
}

// Follows the spot list through additions, texts and flushes. Each spot is given as column, key
// and the span it belongs to; the mouse hook sees the list when a changed span is flushed.
TEST_F(ServicesTest, StatusLineSpotsGoToTheMouseHighestColumnFirst) {
  exe_mouse_hook = spot_hook;
  g_spots.clear();
  mline_add_spot(10, 300, 0, 79);
  mline_add_spot(40, 301, 0, 79);
  mline_add_spot(20, 302, 0, 79);
  mline_add_spot(90, 303, 0, 79);  // outside the span: nothing
  mline_flush_span(0, 5);
  // This text spans the whole line, so the spots at 10 and 40 give way to a single one at column 0
  // with KEY_MOUS.
  mline_put_text("x", 0, 80, 0, 1);
  mline_flush_span(0, 80);
  EXPECT_EQ(g_spots, (std::vector<std::pair<int, int>>{{0, KEY_MOUS}})) << "a text replaces the spots it covers";
  mline_add_spot(10, 300, 0, 79);
  mline_add_spot(40, 301, 0, 79);
  mline_add_spot(20, 302, 30, 79);    // left of its span: nothing
  mline_put_text("y", 60, 80, 0, 1);  // a change further right, so the span is written
  mline_flush_span(0, 80);
  using Spots = std::vector<std::pair<int, int>>;
  // The text at 60 brought its own KEY_MOUS spot, and the spots at 40 and 10 survive because they
  // lie left of it.
  EXPECT_EQ(g_spots, (Spots{{60, KEY_MOUS}, {40, 301}, {10, 300}, {0, KEY_MOUS}}));
  mline_add_spot(25, 304, 15, 30);
  // Adding at 20 removes the spot at 25, which lies in the same span, and the next call replaces
  // this one in turn. Only key 306 is left between 10 and 40.
  mline_add_spot(20, 305, 15, 30);
  // From column 20 up, what lies in [15, 30) is replaced; 40 and 60 stay.
  mline_add_spot(20, 306, 15, 30);
  mline_put_text("z", 70, 80, 0, 1);
  mline_flush_span(0, 80);
  EXPECT_EQ(g_spots, (Spots{{70, KEY_MOUS}, {60, KEY_MOUS}, {40, 301}, {20, 306}, {10, 300}, {0, KEY_MOUS}}));
  // With no hook the flush has nobody to hand the list to, and it must still get through.
  exe_mouse_hook = nullptr;
  g_spots.clear();
  mline_add_spot(50, 306, 0, 79);
  mline_put_text("w", 75, 80, 0, 1);
  mline_flush_span(0, 80);
  EXPECT_TRUE(g_spots.empty()) << "no spots without mouse support";
}

int g_status_calls = 0;
// The result 1 tells the caller that the line has been drawn, so it is not sent again.
int drawing_status(void) {
  ++g_status_calls;
  return 1;
}

TEST_F(ServicesTest, AStatusLineFunctionThatDrawsTheLineKeepsItFromTheTerminal) {
  mline_show_status("hello", 7);
  reg_install_single(STAT_FUNC, reinterpret_cast<reg_func>(&drawing_status));
  // Dropped after the message is set up, so that the check on writes concerns the refresh alone.
  rec().calls.clear();
  disp_refresh_row(fd::term().status_row);
  EXPECT_EQ(g_status_calls, 1);
  EXPECT_TRUE(writes().empty());
  // The row counts as clean although nothing was written; otherwise it would come up again at the
  // next refresh.
  EXPECT_EQ(disp_status_row_dirty(fd::term().status_row), 0);
}

// Logical rows from 4 on move down one physical row to make room for the status line. The window's
// rows 3 to 6 are thus physical 3 and 5 to 7, which needs two clears.
TEST_F(ServicesTest, AnAreaAroundAnInnerStatusLineIsClearedInTwoParts) {
  sm_option(33, 5);  // the status line on physical row 4
  push_screen(0, 0, 23, 80);
  scr_record *w = push_screen(3, 0, 4, 10);  // logical rows 3 to 6
  // The clear is only noted here. The record is emptied next, so the areas found come from the
  // flush.
  disp_defer_window_clear(w);
  rec().calls.clear();
  disp_flush_window_clears();
  std::vector<std::vector<int>> areas;
  for (const Call &c : rec().calls)
    if (c.op == PI_IO_CONTROL && c.arg == TC_CLEAR_AREA) areas.push_back({c.ints[0], c.ints[2]});
  // Each pair is the first row and the number of rows: one row at 3, then three from 5.
  EXPECT_EQ(areas, (std::vector<std::vector<int>>{{3, 1}, {5, 3}}));
}

// Text positions count from the window's corner with the border included, so column 0 is the left
// side and column 19 the right one. In the second text, columns 17 to 19 put the arrow head on the
// right side.
TEST_F(ServicesTest, ADisplayTextOnTheBorderColumnReplacesTheSide) {
  push_screen(0, 0, 23, 80);
  scr_record *win = push_screen(2, 10, 6, 20, true);
  scr_display_text_new(win, 2, 0, 3, 0x0070, "<a>");
  scr_display_text_new(win, 3, 17, 3, 0x0070, "b->");
  // The text's first character stands in the side; the rest inside.
  EXPECT_EQ(row_text(4).substr(10, 20), "<a>                |");
  EXPECT_EQ(fd::comp_attrs()[10], 0x70u);
  EXPECT_EQ(row_text(5).substr(10, 20), "|                b->");
  EXPECT_EQ(fd::comp_attrs()[29], 0x70u);
}

TEST_F(ServicesTest, ABorderedWindowLeavesTheCursorAfterAQuestion) {
  scr_record *s = push_screen(0, 0, 23, 80, true);
  fld_record *f = add_field(s, 1, 1, 5);
  s->cur_elem = &f->elems[0];
  // Makes the window due for a full repaint while the question is up, the situation in which its
  // own cursor could win.
  s->sflags |= SF_CHANGED_WHOLE;
  // Queued beforehand, since the question reads its key before it returns.
  rec().keys = {'y'};
  int placed_row = -1, placed_col = -1;
  EXPECT_EQ(sm_query_msg("Sure?"), 'y');
  for (const Call &c : rec().calls)
    if (c.op == PI_IO_CONTROL && c.arg == TC_CURSOR_AT) {
      placed_row = c.ints[0];
      placed_col = c.ints[1];
      // The first cursor placement is the one that counts; later ones may belong to the window
      // again.
      break;
    }
  EXPECT_EQ(placed_row, 23) << "the refresh of the bordered window must not take the cursor back";
  EXPECT_EQ(placed_col, 6);
}

// The attribute is worked out as the base 7 with a mask and an XOR value applied, and each kind of
// element brings its own pair.
TEST_F(ServicesTest, GroupItemsAndInactiveButtonsTakeTheirTransforms) {
  scr_record *s = push_screen(0, 0, 10, 40);
  auto *g = static_cast<grp_record *>(obj_new(OBJ_GROUP, s));
  ASSERT_EQ(scr_append_group(s, g), 0);
  fld_record *a = add_field(s, 2, 4, 6, "one");
  fld_record *b = add_field(s, 3, 4, 6, "two");
  ASSERT_EQ(fld_group_attach(a, g), 0);
  ASSERT_EQ(fld_group_attach(b, g), 0);
  s->cur_elem = &a->elems[0];
  // Bit 0x10 marks the item as selected. Item b is not the current one, so just the selection
  // values apply to it.
  b->elems[0].eflags[2] |= 0x10;
  // GA_CURMASK 0, GA_CURATT 0x8040; GA_SELMASK 0, GA_SELATT 0x90.
  EXPECT_EQ(disp_element_attribute(&a->elems[0]), 7u ^ 0x8040u) << "the current item of a list-like group";
  EXPECT_EQ(disp_element_attribute(&b->elems[0]), 7u ^ 0x90u) << "a selected item";
  fld_record *p = add_field(s, 5, 4, 6, " Save", WT_PUSH);
  ASSERT_GE(sm_o_bitop(p->elems[0].number, 0, BIT_SET, N_TPROTECT), 0);
  // Clearing the flag has the attribute worked out anew now that the button is protected. The
  // result is 7 ^ 0x80 = 0x87.
  p->elems[0].eflags[3] &= static_cast<uint8_t>(~EF3_SHOWN_COMPUTED);
  // FE_SWATTRS 0x80, FE_KEEPATTRS 0xFFFF, FE_SETATTRS 0.
  EXPECT_EQ(disp_element_attribute(&p->elems[0]), 7u ^ 0x80u);
}

std::vector<std::pair<int, int>> g_notes;
// Keeps the code and the argument in order of arrival; the third parameter is not needed.
int note_hook(int code, int arg, void *) {
  g_notes.push_back({code, arg});
  return 0;
}

// The driver is told when the state differs from what it last heard. A change of visibility also
// repeats the insert state, which is 0 both times here.
TEST_F(ServicesTest, ADriverHearsOfTheCursorWhenItChanges) {
  scr_record *s = push_screen(0, 0, 10, 40);
  fld_record *f = add_field(s, 2, 3, 5, "x");
  s->cur_elem = &f->elems[0];
  pi_notify_hook = note_hook;
  g_notes.clear();
  disp_cursor_update();
  EXPECT_EQ(count_control(TC_CURSOR_ON), 1);
  EXPECT_EQ(g_notes, (std::vector<std::pair<int, int>>{{PI_N_CURSOR_VISIBLE, 1}, {PI_N_INSERT_STATE, 0}}));
  g_notes.clear();
  disp_cursor_update();
  EXPECT_TRUE(g_notes.empty()) << "nothing changed";
  sm_c_off();
  disp_cursor_update();
  EXPECT_EQ(g_notes, (std::vector<std::pair<int, int>>{{PI_N_CURSOR_VISIBLE, 0}, {PI_N_INSERT_STATE, 0}}));
  pi_notify_hook = nullptr;
}

}  // namespace
