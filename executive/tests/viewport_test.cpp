// Viewports: clamping, keeping and following the cursor, contents extent
// and screen sizes.
#include "display/display.h"
#include "display/work_buffers.h"
#include "executive/tests/exe_fixture.h"
#include "executive/screen_hooks.h"
#include "executive/viewport_follow.h"
#include "foundation/memory.h"
#include "screen/texts_boxes.h"

using namespace fwtest;

namespace {

// Checks how a window's viewport follows and confines the cursor, how a screen's contents limit
// its size, and who hears of a resize. The fixture pushes a 60 by 100 screen with one field as a
// window; the tests then set the viewport, the cursor or the current element and read the bounds
// back. The resize tests build on it with a fixture of their own, and their hooks record calls in
// file-level statics that have to be emptied between tests.
class ViewTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    s = new_screen(60, 100);
    f = add_field(s, 2, 3, 10, 1, "f");
    ASSERT_EQ(exe_window_push(s, s, 0, 0, 1), 0);
  }
  void view(int rows, int cols, int first_line, int first_col) {
    exe_viewport_set(s, 0, 0, rows, cols, first_line, first_col);
  }
  scr_record *s = nullptr;
  fld_element *e() { return &f->elems[0]; }
  fld_record *f = nullptr;
};

TEST_F(ViewTest, SmallViewportsGrowToTheirMinimum) {
  // The 2 by 4 request comes out as 3 lines by 6 columns.
  view(2, 4, 0, 0);
  EXPECT_EQ(vp_last_line(s) - vp_first_line(s) + 1, 3);
  EXPECT_EQ(vp_last_col(s) - vp_first_col(s) + 1, 6);
}

TEST_F(ViewTest, FollowingTheCursorVertically) {
  // Row 40 ends up three lines below the new top, 37. Row 59 would give 56 that way, but the last
  // ten lines of a 60-row screen start at 50. Row 25 is already visible, so nothing moves.
  struct Case { int cursor_row, want_first; };
  // A 10-line view showing lines 20..29.
  for (Case c : {Case{40, 37}, Case{5, 0}, Case{25, 20}, Case{59, 50}}) {
    view(10, 40, 20, 0);
    s->cursor_row = static_cast<uint8_t>(c.cursor_row);
    s->cursor_col = 0;
    // With a current element, following would take the cursor from that element and ignore the row
    // set here.
    s->cur_elem = nullptr;
    exe_view_follow(s);
    EXPECT_EQ(vp_first_line(s), c.want_first) << c.cursor_row;
    EXPECT_EQ(vp_last_line(s), c.want_first + 9) << c.cursor_row;
  }
}

TEST_F(ViewTest, FollowingKeepsTheCurrentFieldWhole) {
  view(10, 20, 0, 0);
  // The field covers columns 25 to 32, wholly outside the 0 to 19 on view, so both of its ends
  // have to come in.
  fld_record *wide = add_field(s, 3, 25, 8, 1, "wide");
  s->cur_elem = &wide->elems[0];
  s->cursor_row = 3;
  s->cursor_col = 25;
  exe_view_follow(s);
  EXPECT_LE(vp_first_col(s), 25);
  EXPECT_GE(vp_last_col(s), 32);
}

// Before each wait the view follows the cursor once it has moved; a view
// moved by the application while the cursor stays is left alone.
TEST_F(ViewTest, TheViewIsBroughtUpToDateWhenTheCursorMoved) {
  fld_record *low = add_field(s, 40, 5, 6, 1, "low");
  view(10, 40, 0, 0);
  exe_viewport_update(s);
  EXPECT_EQ(vp_first_line(s), 0);
  s->cur_elem = &low->elems[0];
  s->sflags |= 0x400000;  // the cursor to be placed from the element
  exe_viewport_update(s);
  EXPECT_EQ(vp_first_line(s), 37);
  EXPECT_EQ(s->cursor_row, 40);
  view(10, 40, 20, 0);  // the cursor is kept inside
  // Read back after the cursor was pulled inside; the update that follows must not scroll back to
  // the element on row 40.
  const int first = vp_first_line(s);
  exe_viewport_update(s);
  EXPECT_EQ(vp_first_line(s), first);
}

TEST_F(ViewTest, UnderADriverFollowingIsLeftToTheDriver) {
  // Static, because a lambda that captures nothing is what converts to the plain function pointer
  // of the hook.
  static int seen = 0;
  pi_notify_hook = [](int code, int, void *) {
    if (code == 2816) ++seen;
    return 7;
  };
  view(10, 40, 0, 0);
  s->cursor_row = 30;
  EXPECT_EQ(exe_view_follow(s), 7);
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(vp_first_line(s), 0);
}

TEST_F(ViewTest, KeepingTheCursorInsideTheView) {
  s->cursor_row = 40;
  s->cursor_col = 90;
  s->cur_elem = nullptr;
  // Setting the viewport itself pulls the cursor to the nearest visible cell: 5 + 10 - 1 = 14 and
  // 10 + 20 - 1 = 29.
  view(10, 20, 5, 10);
  EXPECT_EQ(s->cursor_row, 14);
  EXPECT_EQ(s->cursor_col, 29);
  s->cursor_row = 0;
  s->cursor_col = 0;
  // Writing the cursor fields directly clamps nothing, so the explicit call has to bring it back
  // to the top left corner of the view.
  exe_view_keep_cursor();
  EXPECT_EQ(s->cursor_row, 5);
  EXPECT_EQ(s->cursor_col, 10);
}

TEST_F(ViewTest, ContentsExtentAndShrinkingStopsThere) {
  int r = 0, c = 0;
  // The extent is a count, not a last index: the field on row 2 needs 3 rows, and 10 characters
  // from column 3 need 13 columns.
  exe_view_extent(s, &r, &c);
  EXPECT_EQ(r, 3);
  EXPECT_EQ(c, 13);
  // The result tells which dimension was held at the extent: 1 for the rows, 2 for the columns,
  // and 0 when the size was taken as asked.
  EXPECT_EQ(exe_screen_set_size(s, 2, 50), 1);
  EXPECT_EQ(s->rows, 3);
  EXPECT_EQ(s->cols, 50);
  EXPECT_EQ(exe_screen_set_size(s, 30, 5), 2);
  EXPECT_EQ(s->cols, 13);
  EXPECT_EQ(exe_screen_resize(s, 0, 10), -1);
  EXPECT_EQ(exe_screen_resize(s, 10, 255), -1);
  s->rows = 40;
  s->cols = 80;
  exe_screen_fit_extent(s);
  EXPECT_GE(s->rows, 3);
  EXPECT_GE(s->cols, 13);
}

// A layout area spans the whole width: it sets no width of its own and
// stretches with the screen when the screen is resized.
TEST_F(ViewTest, LayoutAreasStretchWithTheScreen) {
  obj_box *area = scr_box_new(s, 5, 0, 5, 99, 7);
  ASSERT_NE(area, nullptr);
  area->bflags |= BF_LAYOUT;
  obj_box *plain = scr_box_new(s, 7, 2, 9, 30, 7);
  ASSERT_NE(plain, nullptr);
  int r = 0, c = 0;
  // The plain box decides both numbers, 9 + 1 rows and 30 + 1 columns; counting the area's right
  // edge would have given 100.
  exe_view_extent(s, &r, &c);
  EXPECT_EQ(r, 10);
  EXPECT_EQ(c, 31);
  EXPECT_EQ(exe_screen_set_size(s, 20, 40), 0);
  EXPECT_EQ(s->cols, 40);
  // The area's right edge tracks the last column, 40 - 1, while the plain box keeps its own.
  EXPECT_EQ(area->left, 0);
  EXPECT_EQ(area->right, 39);
  EXPECT_EQ(plain->right, 30);
  EXPECT_EQ(exe_screen_set_size(s, 20, 70), 0);
  EXPECT_EQ(area->right, 69);
}

TEST_F(ViewTest, ExtentCountsAnElementsDecorations) {
  // A shifting field draws a marker on either side; a drop-down its button.
  auto *sh = reinterpret_cast<fld_shift_info *>(ext_new(EXT_SHIFT, sizeof(fld_shift_info)));
  sh->max_length = 20;
  sh->incr = 1;
  fld_ext_add(f, &sh->node);
  struct Case { int tag_bits, widget, want_cols; };
  // The shift extension alone adds nothing to 3 + 10 = 13. The left marker lies inside the extent
  // anyway, so a decoration costs one column, on the right.
  for (Case c : {Case{0, 0, 13}, Case{0x1, 0, 14}, Case{0, WT_OPTION, 14}}) {
    f->tag_bits = c.tag_bits;
    f->widget_type = static_cast<decltype(f->widget_type)>(c.widget);
    int r = 0, cols = 0;
    exe_view_extent(s, &r, &cols);
    EXPECT_EQ(r, 3);
    EXPECT_EQ(cols, c.want_cols) << c.tag_bits << " " << c.widget;
  }
}

TEST_F(ViewTest, FollowingPlacesTheCursorFromTheCurrentElement) {
  fld_record *low = add_field(s, 40, 5, 6, 1, "low");
  view(10, 40, 0, 0);
  s->cur_elem = &low->elems[0];
  low->cursor_offset = 2;
  s->cursor_row = 0;  // stale: the element decides
  s->cursor_col = 0;
  exe_view_follow(s);
  EXPECT_EQ(s->cursor_row, 40);
  // Column 5 of the element plus the field's cursor offset of 2.
  EXPECT_EQ(s->cursor_col, 7);
  EXPECT_LE(vp_first_line(s), 40);
  EXPECT_GE(vp_last_line(s), 40);
}

std::string g_resize_text;
// Stands in for an application's resize function: it keeps the call text, which holds the name,
// the old size and the new size. The row count it returns does not become the result of
// exe_screen_resize, which is 0.
int resize_fn(const char *text) {
  g_resize_text = text;
  scr_record *cur = exe_current_screen();
  return cur ? cur->rows : -1;
}

TEST_F(ViewTest, ResizeCallsTheScreensResizeFunctionAfterGrowing) {
  s->rows = 10;
  s->cols = 40;
  // The screen holds only a name; the function is found through the table installed below, so the
  // two strings must match.
  ext_edit_set_str(&s->ext, 8, "on_resize");
  reg_func_entry row{"on_resize", fw::script::reg_fn(&resize_fn), REG_IMPL_NATIVE, 0, 0, 0};
  int count = 1;
  sm_install(CONTROL_FUNC, &row, &count);
  EXPECT_EQ(exe_screen_resize(s, 12, 50), 0);
  EXPECT_EQ(g_resize_text, "on_resize 10 40 12 50");
  EXPECT_EQ(s->rows, 12);
  EXPECT_EQ(s->cols, 50);
}

}  // namespace

TEST_F(ViewTest, MovingTheViewportDirtiesTheAreaLeftAndTheAreaTaken) {
  view(4, 20, 0, 0);
  // Start from clean rows, so that any dirt seen afterwards comes from the move.
  for (int r = 0; r < 12; ++r) disp_row_clean(r);
  exe_viewport_set(s, 8, 30, 4, 20, 0, 0);
  const unsigned char *lo = disp_buffers()->dirty_lo, *hi = disp_buffers()->dirty_hi;
  EXPECT_LE(lo[1], 0) << "the old area";
  EXPECT_GE(hi[1], 19);
  EXPECT_LE(lo[9], 30) << "the new area";
  EXPECT_GE(hi[9], 49);
  // A clean row is one whose low bound lies above its high bound.
  EXPECT_GT(lo[5], hi[5]) << "rows in neither stay clean";
  for (int r = 0; r < 12; ++r) disp_row_clean(r);
}

namespace {

std::vector<std::string> &editor_calls() {
  static std::vector<std::string> v;
  return v;
}
int g_veto = 0;
// Called with arg 0 before a change, when a nonzero answer vetoes it, and with arg 1 once it is
// made. The data carries the requested size.
int editor(int op, int arg, void *data) {
  auto *c = static_cast<exe_editor_resize *>(data);
  editor_calls().push_back(std::to_string(op) + "/" + std::to_string(arg) + " " + std::to_string(c->rows) + "x" +
                           std::to_string(c->cols));
  return arg == 0 ? g_veto : 0;
}
std::vector<int> &geometry_notes() {
  static std::vector<int> v;
  return v;
}
int geometry_driver(int code, int arg, void *) {
  if (code == PI_N_OBJECT_PROP) geometry_notes().push_back(arg);
  return 0;
}

class ResizeTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    // These statics outlive a test, so leftovers would show up in the next one's comparisons.
    editor_calls().clear();
    geometry_notes().clear();
    g_resize_text.clear();
    g_veto = 0;
    // Assigned directly, so the starting size is in place without a resize that would call the
    // hooks or the function.
    s->rows = 10;
    s->cols = 40;
    ext_edit_set_str(&s->ext, 8, "on_resize");
    reg_func_entry row{"on_resize", fw::script::reg_fn(&resize_fn), REG_IMPL_NATIVE, 0, 0, 0};
    int count = 1;
    sm_install(CONTROL_FUNC, &row, &count);
  }
  void TearDown() override {
    // Unhooked before the base class cleans up, so its teardown cannot call into these recorders.
    exe_editor_hook = nullptr;
    pi_notify_hook = nullptr;
    ViewTest::TearDown();
  }
};

}  // namespace

TEST_F(ResizeTest, TheEditorMayVetoAndHearsOfTheChange) {
  exe_editor_hook = editor;
  g_veto = 1;
  // A veto yields 4 and leaves the size alone, and the resize function does not run.
  EXPECT_EQ(exe_screen_resize(s, 12, 50), 4);
  EXPECT_EQ(s->rows, 10);
  EXPECT_TRUE(g_resize_text.empty());
  g_veto = 0;
  EXPECT_EQ(exe_screen_resize(s, 12, 50), 0);
  EXPECT_EQ(s->rows, 12);
  // The vetoed attempt leaves one question; the accepted one leaves a question and a notice.
  EXPECT_EQ(editor_calls(), (std::vector<std::string>{"4/0 12x50", "4/0 12x50", "4/1 12x50"}));
}

TEST_F(ResizeTest, AScreenInDesignModeRunsNoResizeFunction) {
  // The flag suppresses only the function; the new size is still taken.
  s->sflags |= SF_NOT_SHOWN;
  EXPECT_EQ(exe_screen_resize(s, 12, 50), 0);
  EXPECT_EQ(s->cols, 50);
  EXPECT_TRUE(g_resize_text.empty());
}

TEST_F(ResizeTest, UnderADriverTheGeometryFlagsAreClearedBeforeTheFunction) {
  for (int flag : {13, 14, 24, 25}) ASSERT_EQ(ext_pi_set(&s->ext, flag, 1, "5"), 0);
  pi_notify_hook = geometry_driver;
  EXPECT_EQ(exe_screen_resize(s, 12, 50), 0);
  // The order is part of the check, and it differs from the order in which the flags were set.
  EXPECT_EQ(geometry_notes(), (std::vector<int>{14, 24, 13, 25}));
  for (int flag : {13, 14, 24, 25}) EXPECT_EQ(ext_pi_get(&s->ext, flag, nullptr), nullptr) << flag;
  EXPECT_EQ(g_resize_text, "on_resize 10 40 12 50");
  // The same size again still runs the function under a driver.
  g_resize_text.clear();
  EXPECT_EQ(exe_screen_resize(s, 12, 50), 0);
  // Old and new size are equal in the text, since the first call already made the screen 12 by 50.
  EXPECT_EQ(g_resize_text, "on_resize 12 50 12 50");
}

TEST_F(ViewTest, ASizeChangeDirtiesTheWindowOnTheCharacterDisplay) {
  view(10, 40, 0, 0);
  for (int r = 0; r < 24; ++r) disp_row_clean(r);
  ASSERT_EQ(exe_screen_set_size(s, 50, 90), 0);
  const unsigned char *lo = disp_buffers()->dirty_lo, *hi = disp_buffers()->dirty_hi;
  EXPECT_LE(lo[2], 0);
  // The dirt has to cover the 40 columns of the viewport, not the 90 of the screen.
  EXPECT_GE(hi[2], 39);
  for (int r = 0; r < 24; ++r) disp_row_clean(r);
}

TEST_F(ViewTest, ThePresentationScanAsksForFlags157And158) {
  struct Case {
    int flag, has;
  } cases[] = {{157, 1}, {158, 1}, {156, 0}, {159, 0}};
  for (const Case &c : cases) {
    // A new field for each case, so flags from earlier cases cannot affect the answer.
    fld_record *w = add_field(s, 30, 1, 4, 1);
    ASSERT_EQ(ext_pi_set(&w->ext, c.flag, 1, nullptr), 0);
    EXPECT_EQ(exe_obj_has_pi_flags(OBJ_FIELD, w), c.has) << c.flag;
  }
  // By now fields on this screen carry 157 and 158, yet the screen answers only for its own flags.
  EXPECT_EQ(exe_obj_has_pi_flags(OBJ_SCREEN, s), 0);
}
