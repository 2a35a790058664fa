// Zoom: what the ZOOM key finds to zoom and how the window is laid out.
#include "display/zoom.h"
#include "display/zoom_internal.h"
#include "foundation/hooks/presentation.h"
#include "fw_test_paths.h"
#include "display/display.h"
#include "display/message_box.h"
#include "display/video.h"
#include "foundation/keys_video.h"
#include "foundation/library.h"
#include "executive/exe_internal.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/scroll_arrays.h"
#include "executive/tests/exe_fixture.h"
#include "foundation/runtime_options.h"
#include "screen/sync_tview.h"
#include "screen/objects.h"
#include "screen/edits.h"
#include "executive/navigation.h"
#include "executive/window_stack.h"
#include "executive/scroll_arrays.h"
#include "executive/scroll_store.h"
#include "foundation/memory.h"
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>
#include <string>

using namespace fwtest;

namespace {

class ZoomTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    sc_old = sm_option(OPT_ZM_SC_OPTIONS, RT_OPTION_QUERY);
    sh_old = sm_option(OPT_ZM_SH_OPTIONS, RT_OPTION_QUERY);
    s = new_screen(20, 80);
  }
  void TearDown() override {
    sm_option(OPT_ZM_SC_OPTIONS, sc_old);
    sm_option(OPT_ZM_SH_OPTIONS, sh_old);
    ExecTest::TearDown();
  }
  void start() {
    ASSERT_EQ(exe_window_push(s, s, 0, 0, 1), 0);
    edit_name_index_build(s);
    exe_screen_start(1);
  }
  fld_record *array(int col, int len, int rows, int max, const char *name) {
    fld_record *f = add_field(s, 2, col, len, rows, name);
    EXPECT_NE(fld_make_scrolling(f, max, 0, rows), nullptr);
    return f;
  }
  void ring(std::initializer_list<fld_record *> fields) {
    grp_sync *g = grp_sync_new(s, "ring");
    ASSERT_NE(g, nullptr);
    for (fld_record *f : fields) ASSERT_EQ(grp_sync_attach(g, f), 0);
  }
  // Makes a field shift over `max` characters, its elements holding them.
  static void shifting(fld_record *f, int max) {
    for (int i = 0; i < f->n_elems; ++i) {
      sm_ffree(f->elems[i].text);
      f->elems[i].text = static_cast<char *>(mem_zalloc(max + 1));
      std::memset(f->elems[i].text, ' ', max);
    }
    ASSERT_EQ(edit_fld_add_shift(f, max, 1), 0);
  }
  // Fills occurrences 1..n of an array of the form with "<prefix><n>".
  void fill(const char *name, int n, const char *prefix) {
    for (int i = 1; i <= n; ++i) ASSERT_EQ(sm_i_putfield(name, i, (prefix + std::to_string(i)).c_str()), 0);
  }
  // The text of an element of the current screen, without trailing blanks.
  static std::string text_of(int number) {
    scr_record *w = exe_current_screen();
    std::string t = w->elem_table[number - 1]->text;
    return t.substr(0, t.find_last_not_of(' ') + 1);
  }
  scr_record *s = nullptr;
  int sc_old = 0, sh_old = 0;
};

TEST_F(ZoomTest, AnArrayShowingAllItHoldsAtFullWidthHasNothingToZoom) {
  fld_record *f = array(1, 8, 4, 4, "full");
  start();
  EXPECT_EQ(zoom_kind(f), 0);
  EXPECT_EQ(zoom_start(f->elems[0].number, 1), 0);
  // The key sounds the bell and leaves the form as it was.
  play({KEY_ZOOM, KEY_EXIT});
  EXPECT_EQ(sm_input(IN_DATA), KEY_EXIT);
  EXPECT_EQ(exe_current_screen(), s);
  EXPECT_EQ(zoom_top(), nullptr);
}

TEST_F(ZoomTest, AFieldOrOccurrenceOutsideTheScreenIsRefused) {
  fld_record *f = array(1, 8, 4, 10, "roll");
  start();
  const int n = f->elems[0].number;
  for (auto [field, occ] : {std::pair{0, 1}, std::pair{99, 1}, std::pair{n, -1}, std::pair{n, 11}}) {
    messages().clear();
    EXPECT_EQ(zoom_start(field, occ), -1) << field << "," << occ;
    EXPECT_FALSE(messages().empty()) << field << "," << occ;
  }
  EXPECT_EQ(zoom_start(n, 10), 1) << "the last occurrence is valid";
  EXPECT_EQ(zoom_close_all(), 1);
}

TEST_F(ZoomTest, ScrollAndShiftKindsFollowTheOptions) {
  fld_record *roll = array(1, 8, 4, 10, "roll");
  fld_record *wide = add_field(s, 10, 1, 10, 1, "wide");
  ASSERT_EQ(edit_fld_add_shift(wide, 30, 1), 0);
  start();
  sm_option(OPT_ZM_SC_OPTIONS, ZM_SCROLL);
  EXPECT_EQ(zoom_kind(roll), ZOOM_SCROLL) << "more occurrences than shown";
  sm_option(OPT_ZM_SC_OPTIONS, ZM_PARALLEL);
  EXPECT_EQ(zoom_kind(roll), ZOOM_SCROLL) << "alone in its ring it is not parallel";
  sm_option(OPT_ZM_SC_OPTIONS, ZM_NOSCROLL);
  EXPECT_EQ(zoom_kind(roll), 0);
  // A shifting field falls back on the shift zoom option.
  sm_option(OPT_ZM_SH_OPTIONS, 1);
  EXPECT_EQ(zoom_kind(wide), ZOOM_WIDEN);
  sm_option(OPT_ZM_SH_OPTIONS, ZM_NOSHIFT);
  EXPECT_EQ(zoom_kind(wide), 0);
  // A field wider than the display leaves no room for the frame.
  fld_record *huge = add_field(s, 12, 1, 60, 1, "huge");
  ASSERT_EQ(edit_fld_add_shift(huge, 200, 1), 0);
  sm_option(OPT_ZM_SH_OPTIONS, 1);
  EXPECT_EQ(zoom_kind(huge), ZOOM_WIDEN);
  huge->length = 78;
  EXPECT_EQ(zoom_kind(huge), 0);
}

TEST_F(ZoomTest, ParallelArraysThatFitAreAllWidenedAndCountFromTheLeftmost) {
  fld_record *a = array(1, 6, 4, 10, "a");
  fld_record *b = array(10, 6, 4, 10, "b");
  fld_record *c = array(20, 6, 4, 10, "c");
  for (fld_record *f : {a, b, c}) ASSERT_EQ(edit_fld_add_shift(f, 12, 1), 0);
  ring({a, b, c});
  start();
  sm_option(OPT_ZM_SC_OPTIONS, ZM_PARALLEL);
  ASSERT_EQ(zoom_kind(b), ZOOM_SCROLL | ZOOM_PARALLEL);
  zoom_geometry g{};
  EXPECT_EQ(zoom_layout(zoom_kind(b), b, &g), ZOOM_SCROLL | ZOOM_PARALLEL | ZOOM_WIDEN);
  EXPECT_EQ(g.arrays, 3);
  EXPECT_EQ(g.first_index, 2) << "b is the second from the left";
  EXPECT_EQ(g.first_shown, a->scroll);
  EXPECT_EQ(g.narrow_width, 3 + 3 * 7);
  EXPECT_EQ(g.wide_width, 3 + 3 * 13);
  EXPECT_EQ(g.height, 14) << "ten occurrences and the frame";
}

TEST_F(ZoomTest, ParallelArraysTooWideShowTheZoomedOneAlone) {
  fld_record *a = array(1, 30, 4, 10, "a");
  fld_record *b = array(40, 30, 4, 10, "b");
  fld_record *c = array(1, 30, 4, 10, "c");
  ring({a, b, c});
  start();
  sm_option(OPT_ZM_SC_OPTIONS, ZM_PARALLEL);
  zoom_geometry g{};
  EXPECT_EQ(zoom_layout(zoom_kind(c), c, &g), ZOOM_SCROLL);
  EXPECT_EQ(g.arrays, 1);
  EXPECT_EQ(g.first_shown, c->scroll);
  EXPECT_EQ(g.wide_width, 3 + 31);
}

// A terminal whose attributes take a screen position needs a cell more on
// each side of the zoom window's frame.
TEST_F(ZoomTest, AttributesTakingAScreenPositionWidenTheFrame) {
  fld_record *a = array(1, 30, 4, 10, "a");
  start();
  // The same terminal, once with a text-video attribute mask.
  static const char *table[VS_COUNT];
  for (int i = 0; i < VS_COUNT; ++i) table[i] = video_string(i);
  static const char text_video[] = {0x10, 0x10, 0};
  table[VS_TEXT_VIDEO] = text_video;
  for (const auto &[video, frame] : {std::pair<const char *const *, int>{nullptr, 3},
                                     std::pair<const char *const *, int>{table, 5}}) {
    disp_video_install(video);
    zoom_geometry g{};
    zoom_layout(ZOOM_SCROLL, a, &g);
    EXPECT_EQ(g.wide_width, frame + 31);
  }
  disp_video_install(nullptr);
}

TEST_F(ZoomTest, ClosingWithoutZoomWindowsClearsTheUnderlyingMark) {
  array(1, 8, 4, 10, "roll");
  start();
  s->sflags |= SF_HAS_ZOOMS;
  EXPECT_EQ(zoom_close_all(), 0);
  EXPECT_FALSE(s->sflags & SF_HAS_ZOOMS);
  EXPECT_EQ(zoom_leave_to_form(), 0);
  EXPECT_EQ(zoom_reenter(), 0);
  EXPECT_EQ(zoom_refresh(), 0);
}

TEST_F(ZoomTest, AScrollZoomShowsEveryOccurrenceAndItsButtonClosesIt) {
  fld_record *roll = array(1, 8, 4, 10, "roll");
  start();
  fill("roll", 10, "item");
  sm_option(OPT_ZM_SC_OPTIONS, ZM_SCROLL);
  ASSERT_EQ(zoom_start(roll->elems[0].number, 2), 1);
  scr_record *w = exe_current_screen();
  ASSERT_NE(w, s);
  EXPECT_EQ(zoom_top(), w);
  EXPECT_TRUE(w->sflags & SF_ZOOM);
  EXPECT_TRUE(s->sflags & SF_HAS_ZOOMS);
  ASSERT_EQ(w->n_elems, 11u) << "ten occurrences and the button";
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(text_of(i), "item" + std::to_string(i));
  fld_record *button = w->elem_table[10]->field;
  EXPECT_STREQ(obj_name(button), "clbutton");
  EXPECT_EQ(button->widget_type, WT_PUSH);
  int len = 0;
  const uint8_t *code = ext_edit_data(&button->ext, 39, &len);
  ASSERT_TRUE(code && len == 2);
  EXPECT_EQ(code[0] << 8 | code[1], KEY_EXIT) << "the button returns EXIT";
  EXPECT_GT(button->elems[0].row, w->elem_table[9]->row);
  EXPECT_EQ(w->cur_elem, w->elem_table[1]) << "the cursor stays on the second occurrence";
  // The zoom window stands for the form: the cursor's field and occurrence
  // map to the array's, and elements map both ways.
  int field = 0, occ = 0;
  EXPECT_EQ(zoom_underlying_form(w, &field, &occ), s);
  EXPECT_EQ(field, roll->elems[1].number);
  EXPECT_EQ(occ, 2);
  EXPECT_EQ(zoom_element_to_underlying(w->elem_table[2]), &roll->elems[2]);
  EXPECT_EQ(zoom_underlying_to_element(&roll->elems[0]), w->elem_table[0]->field);
  // The button pressed gives EXIT, which closes the zoom; the form takes
  // the next key.
  ASSERT_EQ(sm_gofield(11), 0);
  EXPECT_EQ(zoom_leave_to_form(), 0) << "the button stays in the zoom window";
  play({KEY_NL, KEY_XMIT});
  EXPECT_EQ(sm_input(IN_DATA), KEY_XMIT);
  EXPECT_EQ(zoom_top(), nullptr);
  EXPECT_EQ(exe_current_screen(), s);
  EXPECT_FALSE(s->sflags & SF_HAS_ZOOMS);
  EXPECT_EQ(std::string(sm_i_fptr("roll", 10)).substr(0, 6), "item10");
}

// An array scrolled down whose occurrences in use all fit in the zoom
// window: the window shows them all, from the first.
TEST_F(ZoomTest, AScrolledArrayWhoseRowsAllFitIsZoomedFromItsFirst) {
  fld_record *roll = array(1, 8, 4, 30, "roll");
  start();
  fill("roll", 9, "item");
  ASSERT_EQ(scrl_set_top(roll->elems[0].number, 5, -1), 0);
  sm_option(OPT_ZM_SC_OPTIONS, ZM_SCROLL);
  ASSERT_EQ(zoom_start(roll->elems[0].number, 6), 1);
  scr_record *w = exe_current_screen();
  ASSERT_NE(w, s);
  ASSERT_GE(w->n_elems, 10u);
  for (int i = 1; i <= 9; ++i) EXPECT_EQ(text_of(i), "item" + std::to_string(i)) << i;
  EXPECT_EQ(w->cur_elem, w->elem_table[5]) << "the cursor on the occurrence it was on, the sixth";
  zoom_close_all();
}

TEST_F(ZoomTest, AnEditInTheZoomWindowReachesTheUnderlyingArray) {
  fld_record *roll = array(1, 8, 4, 10, "roll");
  start();
  fill("roll", 3, "x");
  sm_option(OPT_ZM_SC_OPTIONS, ZM_SCROLL);
  ASSERT_EQ(zoom_start(roll->elems[0].number, 1), 1);
  // Occurrence 7 lies beyond what the form shows and what it held.
  ASSERT_EQ(sm_putfield(7, "seven"), 0);
  ASSERT_EQ(sm_o_gofield(7, 7), 0);
  EXPECT_EQ(zoom_leave_to_form(), 1);
  EXPECT_EQ(exe_current_screen(), s);
  EXPECT_STREQ(std::string(sm_i_fptr("roll", 7)).substr(0, 5).c_str(), "seven");
  EXPECT_EQ(sm_occur_no(), 7) << "the form's cursor is on the same occurrence";
  // Back in, a change the application made meanwhile shows in the zoom.
  ASSERT_EQ(sm_i_putfield("roll", 2, "two"), 0);
  EXPECT_EQ(zoom_reenter(), 1);
  EXPECT_EQ(exe_current_screen(), zoom_top());
  EXPECT_EQ(text_of(2), "two");
  // XMIT validates the form under the zoom window and closes the zoom; the
  // application sees only the key after it.
  play({KEY_XMIT, KEY_EXIT});
  EXPECT_EQ(sm_input(IN_DATA), KEY_EXIT);
  EXPECT_EQ(zoom_top(), nullptr);
  EXPECT_EQ(exe_current_screen(), s);
  EXPECT_STREQ(std::string(sm_i_fptr("roll", 7)).substr(0, 5).c_str(), "seven");
}

TEST_F(ZoomTest, AShiftingFieldIsZoomedAtItsFullLength) {
  fld_record *wide = add_field(s, 10, 1, 10, 1, "wide");
  shifting(wide, 30);
  start();
  const std::string text = "a text longer than it shows";
  ASSERT_EQ(sm_n_putfield("wide", text.c_str()), 0);
  sm_option(OPT_ZM_SH_OPTIONS, 1);
  ASSERT_EQ(zoom_start(wide->elems[0].number, 1), 1);
  scr_record *w = exe_current_screen();
  ASSERT_EQ(w->n_elems, 2u);
  EXPECT_EQ(w->elem_table[0]->field->length, 30);
  EXPECT_EQ(text_of(1), text);
  EXPECT_EQ(zoom_close_all(), 1);
  EXPECT_EQ(std::string(sm_n_fptr("wide")).substr(0, text.size()), text);
}

TEST_F(ZoomTest, AShiftingArrayKeepsItsWholeTextWhileScrolled) {
  fld_record *roll = array(1, 8, 2, 10, "roll");
  shifting(roll, 20);
  ASSERT_EQ(edit_scroll_store_reset(roll), 0);
  start();
  ASSERT_EQ(sm_i_putfield("roll", 1, "sixteen letters!"), 0);
  ASSERT_EQ(sm_i_putfield("roll", 5, "five"), 0);
  // Each occurrence keeps its own hidden part: none leaks into another.
  ASSERT_GE(sm_ascroll(roll->elems[0].number, 5), 0);
  EXPECT_STREQ(sm_i_fptr("roll", 5), "five");
  ASSERT_GE(sm_ascroll(roll->elems[0].number, 1), 0);
  EXPECT_STREQ(sm_i_fptr("roll", 1), "sixteen letters!");
}

// The window under the message box while it waits for its key.
scr_record *&below_box() {
  static scr_record *w = nullptr;
  return w;
}
int look_under_box() {
  below_box() = exe_current_screen() ? exe_current_screen()->next : nullptr;
  return play_next();
}

TEST_F(ZoomTest, AMessageStandsOverTheZoomWindowAndLeavesTheFormCurrent) {
  fld_record *roll = array(1, 8, 4, 10, "roll");
  start();
  fill("roll", 6, "r");
  lib6_register();
  lib8_register();
  const int lib = sm_l_open_syslib(FW_SHARE_DIR "/zuvrun5.lib");
  ASSERT_GT(lib, 0);
  ASSERT_EQ(zoom_start(roll->elems[0].number, 1), 1);
  scr_record *w = zoom_top();
  zoom_leave_to_form();  // as the input loop leaves it
  ASSERT_EQ(exe_current_screen(), s);
  play({KEY_XMIT});
  reg_func_entry row{"play", fw::script::reg_fn(&look_under_box), REG_IMPL_NATIVE, 0, 0, 0};
  int count = 1;
  sm_install(PLAY_FUNC, &row, &count);
  below_box() = nullptr;
  EXPECT_EQ(sm_message_box("Saved.", "Orders", 0, nullptr), SM_IDOK);
  EXPECT_EQ(below_box(), w) << "the box stood over the zoom window";
  EXPECT_EQ(exe_current_screen(), s);
  EXPECT_EQ(zoom_top(), w);
  EXPECT_EQ(zoom_close_all(), 1);
  sm_l_close_all();
}

TEST_F(ZoomTest, ParallelArraysSideBySideWithTabAlongARowAndNestedZoomsCloseTogether) {
  fld_record *a = array(1, 6, 4, 10, "a");
  fld_record *b = array(10, 6, 4, 10, "b");
  fld_record *c = array(20, 6, 4, 10, "c");
  ring({a, b, c});
  start();
  fill("a", 5, "a");
  fill("b", 5, "b");
  fill("c", 5, "c");
  sm_option(OPT_ZM_SC_OPTIONS, ZM_PARALLEL);
  ASSERT_EQ(zoom_start(b->elems[0].number, 1), 1);
  scr_record *w = exe_current_screen();
  ASSERT_EQ(w->n_elems, 31u);
  // Row by row: a1 b1 c1 a2 ...; the cursor is on b's copy.
  EXPECT_EQ(text_of(1), "a1");
  EXPECT_EQ(text_of(2), "b1");
  EXPECT_EQ(text_of(6), "c2");
  EXPECT_EQ(w->cur_elem->number, 2);
  EXPECT_LT(w->elem_table[0]->col, w->elem_table[1]->col);
  EXPECT_EQ(w->elem_table[0]->row, w->elem_table[2]->row);
  // ZOOM on c's copy opens c alone; ZOOM there goes back to the parallel one.
  ASSERT_EQ(zoom_start(3, 1), 1);
  scr_record *single = exe_current_screen();
  ASSERT_NE(single, w);
  EXPECT_EQ(single->n_elems, 11u);
  EXPECT_EQ(text_of(4), "c4");
  const int windows = sm_wcount();
  ASSERT_EQ(zoom_start(1, 1), 1);
  EXPECT_EQ(exe_current_screen(), w);
  EXPECT_EQ(zoom_top(), w);
  EXPECT_EQ(exe_top_screen(), w);
  EXPECT_EQ(w->cur_elem->number, 3) << "back on c's copy";
  EXPECT_EQ(sm_wcount(), windows) << "the single window stays below";
  // ZOOM on c again raises that window rather than opening another.
  ASSERT_EQ(zoom_start(3, 1), 1);
  EXPECT_EQ(zoom_top(), single);
  EXPECT_EQ(exe_top_screen(), single);
  EXPECT_EQ(sm_wcount(), windows);
  // Left for the form, whose cursor moves to a: re-entering raises the
  // parallel window, the only one showing a.
  ASSERT_EQ(zoom_leave_to_form(), 1);
  ASSERT_EQ(sm_gofield(a->elems[0].number), 0);
  EXPECT_EQ(zoom_reenter(), 1);
  EXPECT_EQ(exe_current_screen(), w);
  EXPECT_EQ(exe_top_screen(), w);
  EXPECT_EQ(w->cur_elem->number, 1);
  EXPECT_EQ(zoom_close_all(), 1);
  EXPECT_EQ(zoom_top(), nullptr);
  EXPECT_EQ(exe_current_screen(), s);
  EXPECT_EQ(exe_top_screen(), s);
  EXPECT_FALSE(s->sflags & SF_HAS_ZOOMS);
}

TEST_F(ZoomTest, ClosingARaisedWindowReturnsToTheLowerOneAndTheRingGivesBackItsRows) {
  fld_record *a = array(1, 6, 4, 10, "a");
  fld_record *b = array(10, 6, 4, 10, "b");
  ring({a, b});
  start();
  fill("a", 3, "a");
  fill("b", 3, "b");
  const int held_before = a->scroll->store[SCRL_W_HELD];
  sm_option(OPT_ZM_SC_OPTIONS, ZM_PARALLEL);
  ASSERT_EQ(zoom_start(b->elems[0].number, 1), 1);
  scr_record *parallel = zoom_top();
  ASSERT_EQ(zoom_start(2, 1), 1);  // b alone
  scr_record *single = zoom_top();
  ASSERT_EQ(zoom_start(1, 1), 1);  // back: the parallel window on top
  ASSERT_EQ(zoom_top(), parallel);
  EXPECT_GE(a->scroll->store[SCRL_W_HELD], 10) << "every row of a zoom window can take data";
  // On b's copy, row 2: closing the top window returns to the single one.
  ASSERT_EQ(sm_gofield(4), 0);
  EXPECT_EQ(zoom_refresh(), 1);
  EXPECT_EQ(zoom_top(), single);
  EXPECT_EQ(exe_current_screen(), single);
  EXPECT_EQ(sm_occur_no(), 2);
  // Closing that one too leaves the form, its ring holding what it held.
  EXPECT_EQ(zoom_refresh(), 1);
  EXPECT_EQ(zoom_top(), nullptr);
  EXPECT_EQ(exe_current_screen(), s);
  EXPECT_EQ(a->scroll->store[SCRL_W_HELD], std::max(held_before, 3));
  EXPECT_EQ(b->scroll->store[SCRL_W_HELD], std::max(held_before, 3));
  EXPECT_STREQ(sm_i_fptr("b", 3), "b3");
}

TEST_F(ZoomTest, AGridColumnZoomsOneRowAlone) {
  fld_record *a = array(1, 6, 4, 10, "a");
  fld_record *b = array(10, 6, 4, 10, "b");
  shifting(b, 20);
  ASSERT_EQ(edit_scroll_store_reset(b), 0);
  ring({a, b});
  b->tag_bits |= 0x80;  // a grid's column
  start();
  fill("b", 3, "a longer text ");
  sm_option(OPT_ZM_SC_OPTIONS, ZM_PARALLEL | ZM_SCROLL);
  sm_option(OPT_ZM_SH_OPTIONS, 1);
  EXPECT_EQ(zoom_kind(b), ZOOM_WIDEN) << "no scroll zoom, the shift zoom";
  zoom_geometry g{};
  zoom_layout(ZOOM_WIDEN | ZOOM_PARALLEL, b, &g);
  EXPECT_EQ(g.arrays, 1) << "its neighbours are not shown";
  EXPECT_EQ(g.height, 5);
  ASSERT_EQ(zoom_start(b->elems[1].number, 2), 1);
  scr_record *w = exe_current_screen();
  ASSERT_EQ(w->n_elems, 2u) << "one row and the button";
  EXPECT_EQ(w->elem_table[0]->field->length, 20);
  EXPECT_EQ(text_of(1), "a longer text 2");
  EXPECT_EQ(w->elem_table[1]->row, 3);
  EXPECT_EQ(zoom_close_all(), 1);
}

// The notifications a display driver is sent while zoom windows are synchronised.
std::vector<std::pair<int, int>> &count_notes() {
  static std::vector<std::pair<int, int>> v;
  return v;
}

TEST_F(ZoomTest, ASyncTellsTheDriverOfANewCountAndCarriesTheFormsCursorFlags) {
  fld_record *roll = array(1, 8, 4, 30, "roll");
  start();
  fill("roll", 3, "r");
  sm_option(OPT_ZM_SC_OPTIONS, ZM_SCROLL);
  ASSERT_EQ(zoom_start(roll->elems[0].number, 1), 1);
  scr_record *w = zoom_top();
  fld_record *copy = w->elem_table[0]->field;
  const int rows = copy->n_elems;
  ASSERT_EQ(copy->scroll->store[SCRL_W_HELD], rows);
  // The form, under the zoom, gets an occurrence beyond the window's rows.
  ASSERT_EQ(zoom_leave_to_form(), 1);
  ASSERT_EQ(sm_i_putfield("roll", rows + 4, "far"), 0);
  s->sflags |= 0x800 | 0x02;
  count_notes().clear();
  pi_notify_hook = [](int code, int arg, void *data) {
    if (code == 0x705) count_notes().push_back({code, arg});
    if (code == 0x702 && data == zoom_top()->elem_table[0]) count_notes().push_back({code, arg});
    return 0;
  };
  EXPECT_EQ(zoom_sync(), 1);
  pi_notify_hook = nullptr;
  const std::vector<std::pair<int, int>> want = {{0x705, 1}, {0x702, rows + 4}, {0x705, 0}};
  EXPECT_EQ(count_notes(), want);
  EXPECT_EQ(copy->scroll->store[SCRL_W_HELD], rows + 4);
  EXPECT_EQ(w->sflags & (0x800 | 0x02), 0x802u);
  s->sflags &= ~0x802u;
  EXPECT_EQ(zoom_sync(), 1);
  EXPECT_EQ(w->sflags & (0x800 | 0x02), 0u);
  EXPECT_EQ(zoom_close_all(), 1);
}

TEST_F(ZoomTest, TheBorderFollowsTheOptionsOrTheForm) {
  fld_record *roll = array(1, 8, 4, 10, "roll");
  start();
  s->attr = 0x0107;
  s->border_attr = 0x0305;
  const int style_old = sm_option(OPT_ZW_BORDSTYLE, RT_OPTION_QUERY);
  sm_option(OPT_ZM_SC_OPTIONS, ZM_SCROLL);
  ASSERT_EQ(zoom_start(roll->elems[0].number, 1), 1);
  EXPECT_EQ(zoom_top()->sflags2, 0x91) << "style 1, bordered";
  EXPECT_EQ(zoom_top()->border_attr, 0x0184u) << "the option's 0x4084 on the form's background";
  EXPECT_EQ(zoom_top()->attr, 0x0107u);
  EXPECT_EQ(zoom_close_all(), 1);
  sm_option(OPT_ZW_BORDSTYLE, 0xFFFE);
  ASSERT_EQ(zoom_start(roll->elems[0].number, 1), 1);
  EXPECT_EQ(zoom_top()->border_attr, 0x0305u) << "the form's colours";
  EXPECT_EQ(zoom_close_all(), 1);
  sm_option(OPT_ZW_BORDSTYLE, style_old);
}

}  // namespace
