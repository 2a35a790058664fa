// Character-mode drawing compared cell by cell: field boxes, shift and
// scroll indicators and bars, mnemonics, group markers, select-on-entry and
// the emphasis of the active window.
#include <string>
#include <vector>

#include "display/tests/display_fixture.h"
#include "executive/modal_state.h"
#include "executive/input_loop.h"
#include "executive/scroll_arrays.h"
#include "executive/scroll_store.h"
#include "foundation/runtime_options.h"
#include "display/work_buffers.h"
#include "screen/create.h"

using namespace fwdisp;
namespace fd = fw::display;

namespace {

// Adds fields that shift and arrays that scroll to the base fixture, and keeps the runtime options
// the drawing tests change from reaching later tests.
class DrawingTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    // The query value reads an option without setting it, so the present settings can be kept for
    // TearDown.
    for (int o : {29, 30, 53, 79, 80}) saved_.push_back({o, sm_option(o, RT_OPTION_QUERY)});
  }
  void TearDown() override {
    // Options and select-on-entry are put back before the base class takes the screens and the
    // display down.
    for (auto &o : saved_) sm_option(o.first, o.second);
    edit_entry_select_off();
    DisplayTest::TearDown();
  }

  // The attributes of a row as composed by the last row_text of it.
  static uint32_t attr_at(int col) { return fd::comp_attrs()[col]; }

  // A field whose data is longer than its display.
  fld_record *shifting_field(scr_record *s, int row, int col, int length, const char *data, int offset,
                             int flags = 0) {
    // f->length remains the display width; the full length of the data is recorded in the shift
    // block. Both max_length and offset are stored in one byte, so data here must stay within 255
    // characters.
    fld_record *f = add_field(s, row, col, length);
    auto *sh = reinterpret_cast<fld_shift_info *>(ext_new(EXT_SHIFT, sizeof(fld_shift_info)));
    int total = static_cast<int>(std::strlen(data));
    sh->max_length = static_cast<uint8_t>(total);
    sh->offset = static_cast<uint8_t>(offset);
    sh->incr = 1;
    sh->flags = static_cast<uint8_t>(flags);
    fld_ext_add(f, &sh->node);
    // add_field allocated just the display width, so its buffer is exchanged for one that holds
    // the whole data and a closing zero.
    sm_ffree(f->elems[0].text);
    f->elems[0].text = static_cast<char *>(mem_zalloc(total + 1));
    std::memcpy(f->elems[0].text, data, total);
    f->tag_bits |= 0x1;
    // These come last because the markers depend on the text and the offset. A test that changes
    // either the justification or the offset afterwards has to call the update again.
    edit_shift_ind_init(f);
    edit_shift_ind_update(f);
    return f;
  }

  // An array of n elements, one below the other.
  fld_record *array_field(scr_record *s, int row, int col, int length, int n) {
    // Built by hand, since add_field allocates a single element.
    auto *f = static_cast<fld_record *>(obj_new(OBJ_FIELD, s));
    f->length = static_cast<uint8_t>(length);
    f->n_elems = static_cast<uint8_t>(n);
    f->elems = static_cast<fld_element *>(mem_zalloc(sizeof(fld_element) * n));
    for (int i = 0; i < n; ++i) {
      fld_element &e = f->elems[i];
      e.row = static_cast<uint8_t>(row + i);
      e.col = static_cast<uint8_t>(col);
      e.text = static_cast<char *>(mem_zalloc(length + 1));
      // Each element is filled with its own letter, the first with a, the second with b, so that
      // rows can be told apart in the output.
      std::memset(e.text, 'a' + i, length);
      e.attr = 7;
      e.eflags[3] = EF3_ATTR_CACHED;
      e.field = f;
    }
    EXPECT_EQ(scr_append_elements(s, f), 0);
    return f;
  }

  // A vertical array of n elements that scrolls, holding `held` occurrences
  // shown from `top`.
  fld_record *scrolling_array(scr_record *s, int row, int col, int length, int n, int held, int top,
                              int flags = 0) {
    fld_record *f = array_field(s, row, col, length, n);
    // The field keeps its n elements on the screen while the scroll block describes the
    // occurrences behind them.
    fld_scroll_info *sc = fld_make_scrolling(f, 100, flags, 1);
    EXPECT_NE(sc, nullptr);
    scrl_store_hold(sc, held);
    sc->store[SCRL_W_HELD] = held;
    // Occurrences count from 1. With 3 elements, 10 held and a top of 8, the last three are in
    // view.
    sc->top_occ = top;
    // The indicators are worked out from the held count and the top occurrence, so both must be
    // set by now.
    edit_scroll_ind_init(f);
    edit_scroll_ind_update(f);
    return f;
  }

  // Pairs of option number and the value it had before the test.
  std::vector<std::pair<int, int>> saved_;
};

// The field covers columns 5 to 10, so the box takes one more on either side, 4 to 11, and the
// rows above and below. The extent must include all of it, or a repaint of the element would leave
// parts of the box behind.
TEST_F(DrawingTest, AFieldBoxFramesTheFieldWithItsTitle) {
  scr_record *s = push_screen(0, 0, 12, 40);
  fld_record *f = add_field(s, 3, 5, 6, "abc");
  f->elems[0].attr = 0x27;  // UNDERLN: the box leaves it out
  // The string starts with zero bytes, so its length has to be passed as a number: two bytes and
  // three title characters make 5.
  const char box[] = "\x00\x00Ttl";
  ext_edit_set(&f->ext, 17, box, 5);
  EXPECT_EQ(row_text(2).substr(4, 8), "+-Ttl--+");
  // 0x27 without the underline bit 0x20 leaves 7 for the frame, while the text inside keeps 0x27.
  EXPECT_EQ(attr_at(4), 0x7u);
  EXPECT_EQ(attr_at(7), 0x7u);
  EXPECT_EQ(row_text(3).substr(4, 8), "|abc   |");
  EXPECT_EQ(attr_at(4), 0x7u);
  EXPECT_EQ(attr_at(5), 0x27u);
  EXPECT_EQ(attr_at(11), 0x7u);
  EXPECT_EQ(row_text(4).substr(4, 8), "+------+");
  int r1, r2, c1, c2;
  disp_element_extent(&f->elems[0], &r1, &r2, &c1, &c2);
  EXPECT_EQ(std::vector<int>({r1, r2, c1, c2}), std::vector<int>({2, 4, 4, 11}));
}

// Inner elements own the gap to their neighbours. For columns 5, 12 and 19 with length 4, the
// middle element runs from 9, just after the first, to 18, just before the third.
TEST_F(DrawingTest, EachElementOfABoxedArrayTakesItsPartOfTheBox) {
  scr_record *s = push_screen(0, 0, 20, 60);
  // A horizontal array: elements at columns 5, 12 and 19, length 4.
  fld_record *h = array_field(s, 2, 0, 4, 3);
  // array_field stacks its elements, so they are moved side by side here.
  for (int i = 0; i < 3; ++i) {
    h->elems[i].row = 2;
    h->elems[i].col = static_cast<uint8_t>(5 + 7 * i);
  }
  // Two bytes and no title characters give a box without a title.
  ext_edit_set(&h->ext, 17, "\x00\x00", 2);
  struct Case {
    int elem, r1, r2, c1, c2;
  } cases[] = {{0, 1, 3, 4, 11}, {1, 1, 3, 9, 18}, {2, 1, 3, 16, 23}};
  for (const Case &c : cases) {
    int r1, r2, c1, c2;
    disp_element_extent(&h->elems[c.elem], &r1, &r2, &c1, &c2);
    EXPECT_EQ(std::vector<int>({r1, r2, c1, c2}), std::vector<int>({c.r1, c.r2, c.c1, c.c2})) << c.elem;
  }
  // A vertical array of rows 6, 8 and 10: the gap rows belong to the element.
  fld_record *v = array_field(s, 6, 30, 5, 3);
  v->elems[1].row = 8;
  v->elems[2].row = 10;
  ext_edit_set(&v->ext, 17, "\x00\x00", 2);
  // Gap row 7 belongs to the first and the second element, and row 9 to the second and the third.
  // The columns are the field's 30 to 34 plus one side each.
  Case vcases[] = {{0, 5, 7, 29, 35}, {1, 7, 9, 29, 35}, {2, 9, 11, 29, 35}};
  for (const Case &c : vcases) {
    int r1, r2, c1, c2;
    disp_element_extent(&v->elems[c.elem], &r1, &r2, &c1, &c2);
    EXPECT_EQ(std::vector<int>({r1, r2, c1, c2}), std::vector<int>({c.r1, c.r2, c.c1, c.c2})) << c.elem;
  }
}

// A marker appears where data that matters is hidden. With 20 characters and a display of 8,
// offset 3 hides text on both sides, and offset 12 reaches the end because 12 + 8 = 20.
TEST_F(DrawingTest, ShiftMarkersShowDataBeyondTheDisplay) {
  struct Case {
    int offset;
    const char *data;
    bool right_justified;
    const char *shown;  // the marker, the display, the marker
  } cases[] = {
      {0, "abcdefghijklmnopqrst", false, " abcdefgh>"},
      {3, "abcdefghijklmnopqrst", false, "<defghijk>"},
      {12, "abcdefghijklmnopqrst", false, "<mnopqrst "},
      // Only blanks beyond the right edge, or before the text of a
      // right-justified field, hide nothing.
      {0, "abcdefgh            ", false, " abcdefgh "},
      {4, "      abcdefghijklmn", true, "   abcdef>"},
      {12, "      abcdefghijklmn", true, "<ghijklmn "},
  };
  for (const Case &c : cases) {
    scr_record *s = push_screen(0, 0, 10, 40);
    fld_record *f = shifting_field(s, 4, 10, 8, c.data, c.offset);
    if (c.right_justified) {
      // The bit sets right justification after shifting_field has worked out the markers, so they
      // are updated once more.
      f->elems[0].eflags[2] |= 0x40;
      edit_shift_ind_update(f);
    }
    EXPECT_EQ(row_text(4).substr(9, 10), c.shown) << c.offset << " " << c.data;
    EXPECT_EQ(attr_at(9), 7u);
    int r1, r2, c1, c2;
    disp_element_extent(&f->elems[0], &r1, &r2, &c1, &c2);
    // The marker cells at 9 and 18 belong to the extent even when they are blank, so a marker that
    // disappears is painted over.
    EXPECT_EQ(c1, 9);
    EXPECT_EQ(c2, 18);
    // The next case needs an empty stack. The pointer is read for freeing before it is popped, and
    // the current screen is reset because it still names the freed record.
    free_screen(screens_.back());
    screens_.pop_back();
    exe_set_current_screen(nullptr);
  }
  // Indicators switched off: nothing beside the field.
  sm_option(29, 0);
  scr_record *s = push_screen(0, 0, 10, 40);
  shifting_field(s, 4, 10, 8, "abcdefghijklmnopqrst", 3);
  // At offset 3 both markers would show, so the two blanks prove that the option took effect.
  EXPECT_EQ(row_text(4).substr(9, 10), " defghijk ");
}

// With the bar flag the position is drawn on the row below the field and the side cells stay
// blank.
TEST_F(DrawingTest, AShiftBarShowsThePositionBelowTheField) {
  scr_record *s = push_screen(0, 0, 10, 40);
  // Display 8 of 20 at offset 6: position ((8 - 3) * 6 + 12 / 2) / 12 = 3,
  // the thumb one cell further.
  fld_record *f = shifting_field(s, 4, 10, 8, "abcdefghijklmnopqrst", 6, 0x01);
  EXPECT_EQ(row_text(4).substr(9, 10), " ghijklmn ") << "a bar replaces the side markers";
  // Arrows take the two end cells. Position 3 counts from the first cell after the left arrow,
  // which puts the thumb at index 4.
  EXPECT_EQ(row_text(5).substr(10, 8), "<---#-->");
  int r1, r2, c1, c2;
  disp_element_extent(&f->elems[0], &r1, &r2, &c1, &c2);
  // The extent grows by the bar's row and not by marker columns, so it stays at columns 10 to 17.
  EXPECT_EQ(std::vector<int>({r1, r2, c1, c2}), std::vector<int>({4, 5, 10, 17}));
}

// Three of ten occurrences are in view. From top 1 nothing is hidden above, from top 8 nothing
// below, and from 4 there is more on both sides.
TEST_F(DrawingTest, ScrollArrowsAboveAndBelowAnArray) {
  struct Case {
    int top, placement;
    const char *above, *below;
  } cases[] = {
      {1, 0, "        ", "vvvvvvvv"},
      {4, 0, "^^^^^^^^", "vvvvvvvv"},
      {8, 0, "^^^^^^^^", "        "},
      {4, 768, "   ^    ", "   v    "},  // IND_FLDCENTER: column (8 - 1) / 2
      {4, 1024, "       ^", "       v"},  // IND_FLDRIGHT
  };
  for (const Case &c : cases) {
    // Set before the array is built, because building it works out the indicators from the options
    // in force.
    sm_option(30, c.placement);
    scr_record *s = push_screen(0, 0, 12, 40);
    scrolling_array(s, 3, 10, 8, 3, 10, c.top);
    // The elements are on rows 3 to 5, so the arrows stand on rows 2 and 6.
    EXPECT_EQ(row_text(2).substr(10, 8), c.above) << c.top << " " << c.placement;
    EXPECT_EQ(row_text(6).substr(10, 8), c.below) << c.top << " " << c.placement;
    free_screen(screens_.back());
    screens_.pop_back();
    exe_set_current_screen(nullptr);
  }
}

TEST_F(DrawingTest, AScrollBarStandsRightOfTheElements) {
  scr_record *s = push_screen(0, 0, 12, 40);
  // Six elements holding 26 from occurrence 11: ((6 - 3) * 10 + 10) / 20 = 2,
  // so the thumb is on element row 4.
  fld_record *f = scrolling_array(s, 2, 10, 5, 6, 26, 11, 0x01);
  std::string bar;
  // Column 15 is the first to the right of the five-character elements. One character from each
  // row gives the bar from top to bottom.
  for (int r = 2; r < 8; ++r) bar += row_text(r)[15];
  EXPECT_EQ(bar, "^||#|v");
  EXPECT_EQ(row_text(1).substr(10, 5), "     ") << "no arrows with a bar";
  int r1, r2, c1, c2;
  disp_element_extent(&f->elems[0], &r1, &r2, &c1, &c2);
  // The extent of the first element takes in its bar cell at column 15, but not the rest of the
  // bar.
  EXPECT_EQ(std::vector<int>({r1, r2, c1, c2}), std::vector<int>({2, 2, 10, 15}));
  // Three elements cannot show a position: every inner cell is the thumb.
  scr_record *w = push_screen(0, 20, 8, 10);
  // This window starts at column 20, so the field covers 21 to 24 and its bar stands at 25.
  scrolling_array(w, 1, 1, 4, 3, 30, 5, 0x01);
  std::string small;
  for (int r = 1; r < 4; ++r) small += row_text(r)[25];
  EXPECT_EQ(small, "^#v");
}

// Two kinds of element take their mnemonic attribute from different settings: a push button from
// the access key values, a menu item from the accelerator bits.
TEST_F(DrawingTest, MnemonicsTakeTheAccessKeyOrMenuAttribute) {
  scr_record *s = push_screen(0, 0, 10, 40);
  fld_record *b = add_field(s, 2, 4, 6, " Save", WT_PUSH);
  // Position 0 falls on the S at column 5 and not on the blank at column 4, which keeps the plain
  // attribute.
  const uint8_t pos = 0;
  ext_edit_set(&b->ext, ED_MNEMONIC, &pos, 1);
  row_text(2);
  // ((7 AND AC_KEEPATTRS) OR AC_SETATTRS) XOR AC_SWATTRS = 7 ^ 0x83.
  EXPECT_EQ(attr_at(5), 0x84u);
  EXPECT_EQ(attr_at(4), 7u);
  EXPECT_EQ(attr_at(6), 7u);
  // A menu item that is not the current field: the menu accelerator bits.
  fld_record *m = add_field(s, 3, 4, 6, "Open");
  m->elems[0].eflags[1] |= 0x01;
  const uint8_t second = 1;
  ext_edit_set(&m->ext, ED_MNEMONIC, &second, 1);
  row_text(3);
  EXPECT_EQ(attr_at(5), 7u | 0x87u);
  // Making the item current changes its attribute, so the computed flag is cleared to have it
  // worked out again.
  s->cur_elem = &m->elems[0];
  m->elems[0].eflags[3] &= static_cast<uint8_t>(~EF3_SHOWN_COMPUTED);
  row_text(3);
  EXPECT_EQ(attr_at(5), attr_at(4)) << "the current menu item shows no accelerator";
  // With mnemonics hidden (the input state word) the button's key is plain.
  const int old = exe_input_state_set(EXE_IN_MNEMONICS_HIDDEN);
  row_text(2);
  EXPECT_EQ(attr_at(5), 7u);
  exe_input_state_set(old);
}

// With mono markers (the input state word) an indicator is white on the
// form's background, or black on a light one, whatever the field's colour.
TEST_F(DrawingTest, MonoMarkersTakeTheFormsBackground) {
  struct Case {
    uint32_t form_attr, want;
  } cases[] = {{0x100, 0x107}, {0x700, 0x700}, {0x0, 0x7}};
  const int old = exe_input_state_set(EXE_IN_MONO_MARKERS);
  for (const Case &c : cases) {
    scr_record *s = push_screen(0, 0, 10, 40);
    // Set before the field is built and drawn, since the marker takes its background from the
    // form: 0x100 with white on it gives 0x107, while the light 0x700 stays as it is for black.
    s->attr = c.form_attr;
    shifting_field(s, 4, 10, 8, "abcdefghijklmnopqrst", 3);
    EXPECT_EQ(row_text(4).substr(9, 1), "<");
    EXPECT_EQ(attr_at(9), c.want) << std::hex << c.form_attr;
    free_screen(screens_.back());
    screens_.pop_back();
    exe_set_current_screen(nullptr);
  }
  exe_input_state_set(old);
}

// The marker stands two columns left of its item, with a blank between. It needs an item with
// text, and a form whose markers have not been taken down.
TEST_F(DrawingTest, GroupItemsShowTheirSelectionMarker) {
  scr_record *s = push_screen(0, 0, 10, 40);
  auto *g = static_cast<grp_record *>(obj_new(OBJ_GROUP, s));
  g->gflags = GF_MARKS;
  // The last two bytes come back as the attribute 0x70 on the marker cell, whether the item is
  // selected or not.
  const uint8_t mark[3] = {2, 0x00, 0x70};
  ext_edit_set(&g->ext, ED_MARK_CHAR, mark, 3);
  ASSERT_EQ(scr_append_group(s, g), 0);
  fld_record *a = add_field(s, 2, 6, 5, "one");
  fld_record *b = add_field(s, 3, 6, 5, "two");
  fld_record *c = add_field(s, 4, 6, 5, "");
  for (fld_record *f : {a, b, c}) ASSERT_EQ(fld_group_attach(f, g), 0);
  a->elems[0].eflags[2] |= 0x10;  // selected
  EXPECT_EQ(row_text(2).substr(4, 7), "* one  ");
  EXPECT_EQ(attr_at(4), 0x70u);
  EXPECT_EQ(row_text(3).substr(4, 7), "  two  ");
  EXPECT_EQ(attr_at(4), 0x70u) << "the unselected marker in the edit's attribute";
  EXPECT_EQ(attr_at(3), 7u);
  EXPECT_EQ(row_text(4).substr(4, 7), "       ") << "an empty item shows no marker";
  EXPECT_EQ(attr_at(4), 7u);
  // The item is still selected; the flag on the form alone hides the marker.
  s->sflags |= SF_MARKS_DOWN;
  EXPECT_EQ(row_text(2).substr(4, 7), "  one  ") << "markers taken down";
}

TEST_F(DrawingTest, ATextSelectedOnEntryShowsTheSelectionAttribute) {
  scr_record *s = push_screen(0, 0, 10, 40);
  fld_record *f = add_field(s, 2, 4, 6, "hello");
  // The bit alone is not enough: the element must also be the current one when selection on entry
  // is switched on below.
  f->elems[0].eflags[0] |= 0x80;  // select on entry
  s->cur_elem = &f->elems[0];
  edit_entry_select_on();
  row_text(2);
  // With a mask of 0 nothing is removed, so the result is 7 ^ 0x90 = 0x97.
  EXPECT_EQ(attr_at(4), (7u & ~0u) ^ 0x90u);  // TXT_SELECT_MASK 0, TXT_SELECT_ATTR 0x90
  edit_entry_select_off();
  row_text(2);
  EXPECT_EQ(attr_at(4), 7u);
}

// Emphasis is applied while a row is composed and does not alter the stored attributes, which is
// why resetting the option brings back the plain 7.
TEST_F(DrawingTest, EmphasisDimsInactiveWindowsAndMarksTheActiveBorder) {
  scr_record *base = push_screen(0, 0, 20, 80);
  add_field(base, 2, 1, 5, "below");
  scr_record *win = push_screen(5, 10, 6, 20, true);
  add_field(win, 2, 2, 5, "above");
  // Bit 1 dims the windows below and bit 4 marks the border of the active one; the test needs
  // both.
  sm_option(53, 1 | 4);
  // The first window gains the active flag and the second loses it.
  disp_emphasis_switch(win, base);
  EXPECT_TRUE(win->sflags & fd::SF_ACTIVE);
  EXPECT_FALSE(base->sflags & fd::SF_ACTIVE);
  EXPECT_TRUE(base->sflags & SF_CHANGED_WHOLE) << "setting 1 repaints the windows below";
  row_text(2);
  EXPECT_EQ(attr_at(1), 7u | 0x1000u) << "the window below is dimmed";
  // The field is at row 2 and column 2 of a window placed at 5,10, hence screen row 7 and column
  // 12.
  row_text(7);
  EXPECT_EQ(attr_at(12), 7u) << "the active window's contents are not";
  row_text(5);
  EXPECT_EQ(attr_at(10), 7u | 0x80u) << "its border is marked";
  sm_option(53, 0);
  row_text(2);
  EXPECT_EQ(attr_at(1), 7u);
  EXPECT_EQ(disp_is_emphasised(win), 0);
}

// The window covers rows 5 to 8 and columns 10 to 29. Its shadow is two columns wide at 30 and 31,
// starts one row down, and on row 9 runs from column 12 to 31.
TEST_F(DrawingTest, TheActiveWindowCastsAShadowOnlyWithSettingTwo) {
  scr_record *base = push_screen(0, 0, 20, 80);
  scr_record *win = push_screen(5, 10, 4, 20, true);
  // Setting 2 comes first, so the second pass also shows that a shadow drawn earlier disappears.
  for (int setting : {2, 6}) {  // 6: the shadow bit, but not exactly 2
    sm_option(53, setting);
    disp_emphasis_on(win);
    row_text(6);
    EXPECT_EQ(attr_at(30), setting == 2 ? (7u | 0x1000u) : 7u) << setting;
    EXPECT_EQ(attr_at(31), setting == 2 ? (7u | 0x1000u) : 7u);
    EXPECT_EQ(attr_at(32), 7u);
    row_text(5);
    EXPECT_EQ(attr_at(30), 7u) << "not beside the first row";
    row_text(9);
    EXPECT_EQ(attr_at(11), 7u);
    EXPECT_EQ(attr_at(12), setting == 2 ? (7u | 0x1000u) : 7u) << "the row below, from two columns in";
    EXPECT_EQ(attr_at(31), setting == 2 ? (7u | 0x1000u) : 7u);
    EXPECT_EQ(attr_at(32), 7u);
  }
  (void)base;
}

// Switching emphasis must mark the cells outside the window where the shadow falls, or they would
// not be repainted.
TEST_F(DrawingTest, SwitchingEmphasisMarksTheShadowCells) {
  push_screen(0, 0, 20, 80);
  scr_record *win = push_screen(5, 10, 4, 20, true);
  sm_option(53, 2);
  // Rows are cleaned first, so that the spans found below come from the emphasis call.
  for (int r = 0; r < 20; ++r) disp_row_clean(r);
  disp_emphasis_on(win);
  // Both arrays are indexed by screen row and hold the first and last changed column; 255 as the
  // low bound stands for a row with no change.
  unsigned char *lo = disp_buffers()->dirty_lo, *hi = disp_buffers()->dirty_hi;
  EXPECT_EQ(lo[5], 255) << "the first row has no shadow";
  EXPECT_EQ(lo[6], 30);
  EXPECT_EQ(hi[6], 31);
  // The bounds are loose here: the span on row 9 must cover columns 12 to 31 but may be wider.
  EXPECT_LE(lo[9], 12);
  EXPECT_GE(hi[9], 31);
}

}  // namespace
