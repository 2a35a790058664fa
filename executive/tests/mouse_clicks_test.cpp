// Mouse support beyond the basic click: clicks outside every window, option
// menu arrows, double clicks on inactive occurrences and by widget kind,
// help mode and the message line, the system-menu window, and anchored list
// selections by mouse and keys.
#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/grid_cells.h"
#include "display/grid_descriptor.h"
#include "display/grid_mouse.h"
#include "display/menus.h"
#include "display/window_geometry.h"
#include "display/work_buffers.h"
#include "screen/create.h"
#include "screen/texts_boxes.h"
#include "executive/field_arrays.h"
#include "executive/groups_selection.h"
#include "executive/input_loop.h"
#include "executive/mouse.h"
#include "executive/tests/exe_fixture.h"
#include "executive/word_wrap.h"
#include "foundation/keys_video.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/property_registry.h"
#include "screen/properties/props_app.h"
#include "screen/properties/props_core.h"

using namespace fwtest;

namespace {

std::deque<ms_state_block> &events() {
  static std::deque<ms_state_block> q;
  return q;
}
int driver(int op, void *data) {
  if (op == MS_READ_STATE && !events().empty()) {
    *static_cast<ms_state_block *>(data) = events().front();
    events().pop_front();
  }
  return op == MS_READ_KEY ? -1 : 0;
}
ms_state_block at(int row, int col, bool b1, int time, bool b2 = false) {
  ms_state_block b{};
  b.y = row * 16;
  b.x = col * 8;
  b.button[0] = b1;
  b.button[1] = b2;
  b.time = time;
  return b;
}
int filter(int key) {
  inp_mouse_callback(MS_CB_FILTER, &key);
  return key;
}
int act(int &key) { return inp_mouse_callback(MS_CB_ACT, &key); }

constexpr int PF1 = 0x6101, PF2 = 0x6201;

}  // namespace

class MouseClicks : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    events().clear();
    reg_func_entry row{"", fw::script::reg_fn(&driver), REG_IMPL_NATIVE, 0, 0, 0};
    int count = 1;
    sm_install(MUSDRVR_FUNC, &row, &count);
    ASSERT_EQ(sm_mouse_init(), 0);
    fw::props::registry_reset();
    fw::props::app_reset();
    ASSERT_EQ(register_core_props(), 0);
  }
  void TearDown() override {
    fw::props::registry_reset();
    fw::props::app_reset();
    fw::keys_video::reset();
    ExecTest::TearDown();
  }
  // A press and release at a cell; the key the press gives.
  int click(int row, int col, int time) {
    events().push_back(at(row, col, true, time));
    int key = filter(KEY_MOUS);
    return key;
  }
  int release(int row, int col, int time) {
    events().push_back(at(row, col, false, time));
    return filter(KEY_MOUS);
  }
};

TEST_F(MouseClicks, OutsideEveryWindowTheStatusLineAndSoftKeysGiveKeys) {
  define_screen("small", {}, 4, 10);
  ASSERT_EQ(sm_r_window("small", 0, 0), 0);
  ms_status_region first{PF1, 0, nullptr};
  ms_status_region second{PF2, 20, &first};
  inp_mouse_callback(MS_CB_STATUS_REGIONS, &second);
  const int status = exe_display_lines();
  EXPECT_EQ(click(status, 25, 1000), PF2);
  EXPECT_EQ(release(status, 25, 1010), KEY_MOUS);  // only a press chooses
  EXPECT_EQ(click(status, 10, 2000), PF1);
  release(status, 10, 2010);
  EXPECT_EQ(click(status - 2, 30, 3000), KEY_MOUS);  // nowhere in particular
  release(status - 2, 30, 3010);
  // Soft-key labels: eight of width 8 on 80 columns, shown.
  const char layout[] = {8, 8, 2, 0};
  video_set_string(50, layout);
  if (exe_display_cols() == 80) {
    EXPECT_EQ(click(status + 1, 0, 4000), 0x6105);         // SFT1
    release(status + 1, 0, 4010);
    EXPECT_EQ(click(status + 1, 44, 5000), 0x6105 + 4 * 256);  // SFT5, past the gap
    release(status + 1, 44, 5010);
  }
  // Two presses outside every window make no double click.
  EXPECT_EQ(click(status - 2, 30, 6000), KEY_MOUS);
  release(status - 2, 30, 6010);
  EXPECT_EQ(click(status - 2, 30, 6050), KEY_MOUS);
}

// A driver that draws no cursor of its own gets the engine's: the cell
// under the mouse takes the cursor character and attribute when its row is
// written, and a move marks the old and the new cell for repaint.
TEST_F(MouseClicks, TheSoftwareCursorIsDrawnOnItsCell) {
  define_screen("small", {}, 10, 40);
  ASSERT_EQ(sm_r_window("small", 0, 0), 0);
  const int old_char = sm_option(OPT_MOUS_CRSR_CHAR, '#');
  events().push_back(at(3, 5, false, 1000));
  filter(KEY_MOUS);
  disp_update();
  char chars[80];
  uint32_t attrs[80];
  auto draw = [&](int row) {
    std::fill(chars, chars + 80, ' ');
    std::fill(attrs, attrs + 80, 7u);
    ms_row_cells r{row, 0, 79, chars, attrs};
    return inp_mouse_callback(MS_CB_REDRAW, &r);
  };
  EXPECT_EQ(draw(3), 1);
  EXPECT_EQ(chars[5], '#');
  EXPECT_EQ(attrs[5], 7u ^ 0x10);  // MOUS_CRSR_ATTR 0x10, mask 0
  EXPECT_EQ(chars[4], ' ');
  EXPECT_EQ(draw(4), 0);
  events().push_back(at(4, 6, false, 1100));
  filter(KEY_MOUS);
  const disp_work_buffers *b = disp_buffers();
  EXPECT_LE(b->dirty_lo[3], 5);
  EXPECT_GE(b->dirty_hi[3], 5);
  EXPECT_LE(b->dirty_lo[4], 6);
  EXPECT_GE(b->dirty_hi[4], 6);
  inp_mouse_callback(MS_HIDE, nullptr);
  EXPECT_EQ(draw(4), 0);
  inp_mouse_callback(MS_SHOW, nullptr);
  EXPECT_EQ(draw(4), 1);
  sm_option(OPT_MOUS_CRSR_CHAR, old_char);
}

// An array's scroll bar: an end cell scrolls by one, the thumb follows the
// mouse until the button is released (keys read meanwhile are dropped).
TEST_F(MouseClicks, TheScrollBarsThumbFollowsTheMouse) {
  library()["bar"] = [] {
    scr_record *s = new_screen(12, 40);
    fld_record *f = add_field(s, 1, 2, 6, 6, "arr");
    fld_make_scrolling(f, 26, 0, 1)->scflags |= SC_SCALE;
    return s;
  };
  ASSERT_EQ(sm_r_window("bar", 0, 0), 0);
  scr_record *s = exe_current_screen();
  for (int i = 1; i <= 26; ++i) sm_o_putfield(1, i, std::to_string(i).c_str());
  fld_scroll_info *sc = s->elem_table[0]->field->scroll;
  ASSERT_EQ(sc->top_occ, 1);
  const disp_win_geom g = fw::display::window_geom(s);
  const int bar_col = g.org_col + 2 + 6;
  // The last element's cell scrolls one occurrence on.
  ASSERT_EQ(click(g.org_row + 6, bar_col, 1000), KEY_MOUS);
  int key = KEY_MOUS;
  act(key);
  EXPECT_EQ(sc->top_occ, 2);
  release(g.org_row + 6, bar_col, 1010);
  // On the thumb: the mouse moves to the fifth element's cell, p = 3 of a
  // bar of 3, so the top becomes (3 x 20 + 1) / 3 + 1.
  sc->scale_pos = 0;
  ASSERT_EQ(click(g.org_row + 2, bar_col, 2000), KEY_MOUS);
  events().push_back(at(g.org_row + 5, bar_col, true, 2100));
  events().push_back(at(g.org_row + 5, bar_col, false, 2200));
  terminal_bytes().assign({'x', KEY_MOUS, KEY_MOUS});
  key = KEY_MOUS;
  act(key);
  EXPECT_EQ(sc->top_occ, 21);
  EXPECT_TRUE(terminal_bytes().empty());
}

TEST_F(MouseClicks, OptionMenuArrowAndDoubleClicksByKind) {
  library()["w"] = [] {
    scr_record *s = new_screen(10, 40);
    add_field(s, 1, 1, 6, 1, "opt", WT_OPTION);
    fld_record *text = add_field(s, 3, 1, 6, 1, "text", WT_TEXT);
    ext_edit_set_str(&text->ext, 101, "^dbl");
    fld_record *data = add_field(s, 5, 1, 6, 1, "data");
    ext_edit_set_str(&data->ext, 101, "^never");
    return s;
  };
  ASSERT_EQ(sm_r_window("w", 0, 0), 0);
  scr_record *s = exe_current_screen();
  const int r0 = s->win_row, c0 = s->win_col;
  // The cell after an option menu is its drop-down arrow: the field is
  // entered and OPTDN comes back.
  ASSERT_EQ(click(r0 + 1, c0 + 7, 1000), KEY_MOUS);
  int key = KEY_MOUS;
  EXPECT_EQ(act(key), 2);
  EXPECT_EQ(key, KEY_OPTDN);
  EXPECT_EQ(s->cur_elem->number, 1);
  release(r0 + 1, c0 + 7, 1010);

  // A double click on a text widget runs its control string; on a
  // data-entry field it does nothing.
  ASSERT_EQ(click(r0 + 3, c0 + 2, 2000), KEY_MOUS);
  release(r0 + 3, c0 + 2, 2010);
  ASSERT_EQ(click(r0 + 3, c0 + 2, 2050), KEY_MDBL);
  key = KEY_MDBL;
  EXPECT_EQ(act(key), 2);
  EXPECT_EQ(key, KEY_JCTL);
  EXPECT_STREQ(exe_find_ctrl(KEY_JCTL), "^dbl");
  release(r0 + 3, c0 + 2, 2060);

  ASSERT_EQ(click(r0 + 5, c0 + 2, 3000), KEY_MOUS);
  release(r0 + 5, c0 + 2, 3010);
  ASSERT_EQ(click(r0 + 5, c0 + 2, 3050), KEY_MDBL);
  key = KEY_MDBL;
  EXPECT_EQ(act(key), 0);
  release(r0 + 5, c0 + 2, 3060);

  // An inactive occurrence takes no double click unless allowed.
  sm_o_bitop(2, 1, BIT_SET, N_TPROTECT);
  ASSERT_EQ(click(r0 + 3, c0 + 2, 4000), KEY_MOUS);
  release(r0 + 3, c0 + 2, 4010);
  ASSERT_EQ(click(r0 + 3, c0 + 2, 4050), KEY_MDBL);
  key = KEY_MDBL;
  EXPECT_EQ(act(key), 0);
  release(r0 + 3, c0 + 2, 4060);
  ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, PR_ALLOW_INACTIVE_MDBL, 1), 0);
  ASSERT_EQ(click(r0 + 3, c0 + 2, 5000), KEY_MOUS);
  release(r0 + 3, c0 + 2, 5010);
  ASSERT_EQ(click(r0 + 3, c0 + 2, 5050), KEY_MDBL);
  key = KEY_MDBL;
  EXPECT_EQ(act(key), 2);
}

TEST_F(MouseClicks, HelpModeKeepsTheMessageLine) {
  sm_d_msg_line("working", 7);
  sm_set_help();
  EXPECT_EQ(inp_help_mode(), 1);
  int attr = 0;
  EXPECT_STREQ(mline_get_message(&attr), "HELP mode");
  EXPECT_EQ(filter('x'), 0);  // a key ends it and is dropped
  EXPECT_EQ(inp_help_mode(), 0);
  EXPECT_STREQ(mline_get_message(&attr), "working");
}

TEST_F(MouseClicks, APressOutsideTheSystemMenuLeavesIt) {
  define_screen("base", {}, 20, 60);
  ASSERT_EQ(sm_r_window("base", 0, 0), 0);
  define_screen("menu", {}, 4, 10);
  ASSERT_EQ(sm_r_window("menu", 2, 2), 0);
  exe_current_screen()->sflags |= SF_SYSMENU_WIN;
  ASSERT_EQ(click(15, 40, 1000), KEY_MOUS);
  int key = KEY_MOUS;
  EXPECT_EQ(act(key), 2);
  EXPECT_EQ(key, KEY_EXIT);
}

// A press on a window below the current one brings it forward; a press on
// a list in it starts the list's selection there.
TEST_F(MouseClicks, APressOnAWindowBelowBringsItForward) {
  library()["below"] = [] {
    scr_record *s = new_screen(20, 60);
    fld_record *f = add_field(s, 10, 5, 6, 3, "list", WT_LIST);
    ext_get_or_add(f, EXT_LISTBOX, sizeof(ext_node));
    f->state_flags |= 0x80;
    add_field(s, 2, 40, 6, 1, "name");
    return s;
  };
  ASSERT_EQ(sm_r_window("below", 0, 0), 0);
  scr_record *below = exe_current_screen();
  for (int i = 1; i <= 3; ++i) sm_o_putfield(1, i, ("item" + std::to_string(i)).c_str());
  define_screen("over", {}, 4, 10);
  ASSERT_EQ(sm_r_window("over", 2, 2), 0);
  ASSERT_NE(exe_current_screen(), below);
  const disp_win_geom g = fw::display::window_geom(below);
  ASSERT_EQ(click(g.org_row + 11, g.org_col + 6, 1000), KEY_MOUS);
  int key = KEY_MOUS;
  act(key);
  EXPECT_EQ(exe_current_screen(), below);
  ASSERT_NE(below->cur_elem, nullptr);
  EXPECT_EQ(below->cur_elem->field->widget_type, WT_LIST);
  EXPECT_EQ(sm_occur_no(), 2);
}

// A press of button 2 asks for the popup menu at the pointer; once the
// popup has answered, the cursor is in the field under the pointer, at the
// pointer's column.
int g_popups = 0;
void *popup_driver(int op, int, void *) {
  static int answer = 0;
  if (op == MDOP_RUN_POPUP) ++g_popups;
  answer = 0;
  return &answer;
}

TEST_F(MouseClicks, APopupAskedByThePointerReturnsToTheFieldUnderIt) {
  library()["form"] = [] {
    scr_record *s = new_screen(10, 40);
    add_field(s, 1, 1, 6, 1, "first");
    add_field(s, 4, 5, 12, 1, "second");
    return s;
  };
  ASSERT_EQ(sm_r_window("form", 0, 0), 0);
  scr_record *s = exe_current_screen();
  sm_gofield(1);
  menu_display_fn saved = menu_display_slot;
  menu_display_slot = &popup_driver;
  g_popups = 0;
  const disp_win_geom g = fw::display::window_geom(s);
  events().push_back(at(g.org_row + 4, g.org_col + 5 + 7, false, 1000, true));
  events().push_back(at(g.org_row + 4, g.org_col + 5 + 7, false, 1100, false));
  terminal_bytes().assign({KEY_MOUS, KEY_MOUS, 'q'});
  while (sm_getkey() != 'q') {
  }
  menu_display_slot = saved;
  EXPECT_EQ(g_popups, 1);
  ASSERT_NE(s->cur_elem, nullptr);
  EXPECT_EQ(s->cur_elem->number, 2);
  EXPECT_EQ(s->cur_elem->field->cursor_offset, 7);
}

class ListSelection : public ExecTest {
 protected:
  // Elements 1-5: a multiple-selection list box "list" of five items.
  void SetUp() override {
    ExecTest::SetUp();
    library()["l"] = [] {
      scr_record *s = new_screen(10, 40);
      fld_record *f = add_field(s, 1, 1, 6, 5, "list", WT_LIST);
      ext_get_or_add(f, EXT_LISTBOX, sizeof(ext_node));
      f->state_flags |= 0x80;
      return s;
    };
    ASSERT_EQ(sm_r_window("l", 0, 0), 0);
    for (int i = 1; i <= 5; ++i) sm_o_putfield(1, i, ("item" + std::to_string(i)).c_str());
  }
  std::string selected() {
    std::string out;
    for (int i = 1; i <= 5; ++i) out += edit_is_item_selected(1, i) == 1 ? '1' : '0';
    return out;
  }
};

TEST_F(ListSelection, AnchoredRangesReplaceAddAndRemove) {
  ASSERT_EQ(edit_select_mode(exe_current_screen()->elem_table[0]->field), 2);
  sm_gofield(2);
  EXPECT_EQ(inp_list_select(23), 0);  // anchor, replace, repaint, apply
  EXPECT_EQ(selected(), "01000");
  sm_gofield(4);
  EXPECT_EQ(inp_list_select(71), 0);  // extends from the remembered start
  EXPECT_EQ(selected(), "01110");
  sm_gofield(3);
  EXPECT_EQ(inp_list_select(39), 0);  // toggles: 3 was selected, so it goes
  EXPECT_EQ(selected(), "01010");
  sm_gofield(5);
  EXPECT_EQ(inp_list_select(39), 0);
  EXPECT_EQ(selected(), "01011");
  EXPECT_EQ(inp_list_select(2), -1);  // no anchor left to apply

  // While a range is pending the display shows it, not the stored state.
  sm_gofield(1);
  ASSERT_EQ(inp_list_select(1 | 0x10), 0);
  sm_gofield(3);
  ASSERT_EQ(inp_list_select(0), 0);
  scr_record *s = exe_current_screen();
  std::string shown;
  for (int i = 1; i <= 5; ++i) shown += inp_item_shown_selected(s->elem_table[i - 1], i) ? '1' : '0';
  EXPECT_EQ(shown, "11100");
  EXPECT_EQ(selected(), "01011");
  ASSERT_EQ(inp_list_select(2), 0);
  EXPECT_EQ(selected(), "11100");
}

TEST_F(ListSelection, KeysMoveAndSelect) {
  sm_gofield(1);
  play({' ', KEY_EXIT});
  EXPECT_EQ(sm_input(IN_AUTO), KEY_EXIT);
  // Space selects item 1 and, as a character outside a group, moves on.
  EXPECT_EQ(selected(), "10000");
  EXPECT_EQ(exe_current_screen()->cur_elem->number, 2);
  play({KEY_DARR, KEY_EXTD, KEY_EXTD, KEY_EXIT});
  EXPECT_EQ(sm_input(IN_AUTO), KEY_EXIT);
  // DARR moves to item 3 and selects it alone; EXTD twice extends from there.
  EXPECT_EQ(selected(), "00111");
  sm_gofield(4);
  play({KEY_EXT, KEY_EXIT});
  EXPECT_EQ(sm_input(IN_AUTO), KEY_EXIT);
  EXPECT_EQ(selected(), "00110");  // EXT extends from the remembered start, 3
}

namespace {

TEST_F(MouseClicks, AClickBelowAWordWrappedTextLandsOnItsLastLine) {
  library()["notes"] = [] {
    scr_record *s = new_screen(10, 40);
    add_field(s, 1, 1, 6, 1, "other");
    fld_record *f = add_field(s, 3, 1, 8, 3, "note");
    for (int i = 0; i < 3; ++i) f->elems[i].eflags[1] |= EF1_WORD_WRAP;
    return s;
  };
  ASSERT_EQ(sm_r_window("notes", 0, 0), 0);
  scr_record *s = exe_current_screen();
  wrap_screen_setup();
  ASSERT_GE(sm_n_pwrap("note", "one line"), 0);
  fld_record *note = fld_by_name("note", s);
  ASSERT_EQ(sm_gofield(1), 0);
  const int r0 = s->win_row, c0 = s->win_col;
  click(r0 + 5, c0 + 4, 1000);  // on the third line, which the text does not reach
  int key = KEY_MOUS;
  act(key);
  release(r0 + 5, c0 + 4, 1010);
  // The text's last line is its empty second line (the first is full).
  EXPECT_EQ(s->cur_elem, &note->elems[1]);
}

}  // namespace

// A grid of six rows whose one column scrolls through 20 filled occurrences,
// with its vertical bar on the right frame column.
class GridMouse : public MouseClicks {
 protected:
  void SetUp() override {
    MouseClicks::SetUp();
    library()["g"] = [] {
      scr_record *s = new_screen(12, 40);
      obj_box *grid = scr_box_new(s, 1, 1, 8, 12, 0);
      grid->bflags = (grid->bflags & ~BF_KIND_BITS) | BF_GRID;
      fld_record *col = add_field(s, 2, 2, 5, 6, "col", WT_TEXT);
      fld_make_scrolling(col, 40, 0, 1);
      EXPECT_EQ(grid_add_member(grid, col, 0), 0);
      add_field(s, 10, 1, 4, 1, "other");
      return s;
    };
    ASSERT_EQ(sm_r_window("g", 0, 0), 0);
    s = exe_current_screen();
    grid = s->boxes;
    g = grid_descriptor_get(grid);
    ASSERT_NE(g, nullptr);
    g->vert_scroll_bar = 1;
    for (int i = 1; i <= 20; ++i) sm_o_putfield(1, i, std::to_string(i).c_str());
    const disp_win_geom geom = fw::display::window_geom(s);
    r0 = geom.org_row;
    c0 = geom.org_col;
  }
  // A press on a screen cell, handed to the click actions; the key and the answer.
  int press(int row, int col, int time, int *key_out = nullptr) {
    EXPECT_EQ(click(r0 + row, c0 + col, time), KEY_MOUS);
    int key = KEY_MOUS;
    const int r = act(key);
    if (key_out) *key_out = key;
    release(r0 + row, c0 + col, time + 10);
    return r;
  }
  int top() { return grid_member_at(grid, 1)->scroll->top_occ; }
  scr_record *s = nullptr;
  obj_box *grid = nullptr;
  grid_descriptor *g = nullptr;
  int r0 = 0, c0 = 0;
};

TEST_F(GridMouse, VerticalBarArrowsAndPagingScrollTheColumn) {
  const int bar = grid->left + g->width + 1;
  const int first = grid_first_data_row(grid);
  const int last = first + g->onscreen_rows - 1;
  const int track = g->onscreen_rows - 3;
  ASSERT_GE(track, 1);
  const int start = top();
  EXPECT_EQ(press(last, bar, 1000), 0);
  EXPECT_EQ(top(), start + 1) << "the lower arrow scrolls one occurrence";
  EXPECT_EQ(press(first, bar, 2000), 0);
  EXPECT_EQ(top(), start) << "the upper arrow scrolls back";
  EXPECT_EQ(grid_vscroll_click(grid, first, bar), 0) << "nothing above the first occurrence";
  // Below the thumb the bar pages down by the track length.
  const int thumb = first + grid_member_at(grid, 1)->scroll->scale_pos + 1;
  ASSERT_LT(thumb + 1, last);
  EXPECT_EQ(press(last - 1, bar, 3000), 0);
  EXPECT_EQ(top(), start + track);
  // A release over the grid is swallowed; a press outside every grid is not
  // the grid's.
  const int before = top();
  EXPECT_EQ(grid_mouse_click(), 0) << "a release over a grid is swallowed";
  EXPECT_EQ(click(r0 + 10, c0 + 20, 4000), KEY_MOUS);
  EXPECT_EQ(grid_mouse_click(), 1);
  release(r0 + 10, c0 + 20, 4010);
  EXPECT_EQ(top(), before);
}

// Three columns of 8 in a grid 12 wide: the bottom frame row is a
// horizontal bar over the scrolling part.
TEST_F(MouseClicks, GridHorizontalBarStepsThroughTheColumns) {
  library()["h"] = [] {
    scr_record *s = new_screen(12, 40);
    obj_box *grid = scr_box_new(s, 1, 1, 5, 14, 0);
    grid->bflags = (grid->bflags & ~BF_KIND_BITS) | BF_GRID;
    for (const char *name : {"a", "b", "c"}) EXPECT_EQ(grid_add_member(grid, add_field(s, 2, 2, 8, 3, name, WT_TEXT), 0), 0);
    add_field(s, 8, 1, 4, 1, "other");
    return s;
  };
  ASSERT_EQ(sm_r_window("h", 0, 0), 0);
  scr_record *s = exe_current_screen();
  obj_box *grid = s->boxes;
  grid_descriptor *g = grid_descriptor_get(grid);
  ASSERT_NE(g, nullptr);
  g->hor_scroll_bar = 1;
  grid_layout_columns(grid);
  ASSERT_GT(g->max_hscroll, 0);
  int row = 0, first = 0, length = 0, thumb = 0;
  grid_hscroll_bar(grid, &row, &first, &length, &thumb);
  ASSERT_GE(length, 4);
  const disp_win_geom geom = fw::display::window_geom(s);
  auto press = [&](int col, int time) {
    EXPECT_EQ(click(geom.org_row + row, geom.org_col + col, time), KEY_MOUS);
    int key = KEY_MOUS;
    EXPECT_EQ(act(key), 0);
    release(geom.org_row + row, geom.org_col + col, time + 10);
  };
  EXPECT_EQ(g->hscroll, 0);
  // The cursor waits outside the grid, so no cell pulls the columns back.
  ASSERT_EQ(sm_n_gofield("other"), 0);
  press(first + length - 1, 1000);
  const int one = g->hscroll;
  EXPECT_GT(one, 0) << "the right arrow scrolls one column";
  EXPECT_LT(g->hthumb, 0) << "the thumb is remembered as last computed";
  press(first, 2000);
  EXPECT_EQ(g->hscroll, 0) << "the left arrow scrolls back";
  // Beyond the thumb the bar steps right again.
  grid_hscroll_bar(grid, nullptr, nullptr, nullptr, &thumb);
  press(first + thumb + 2, 3000);
  EXPECT_EQ(g->hscroll, one);
  EXPECT_EQ(grid_hscroll_click(grid, row, first - 1), 0) << "left of the bar";
  EXPECT_EQ(grid_hscroll_click(grid, row + 1, first), 0) << "below the bar";
}

TEST_F(GridMouse, DraggingTheVerticalThumbToTheTrackEndShowsTheLastPage) {
  const int bar = grid->left + g->width + 1;
  const int first = grid_first_data_row(grid);
  const int track = g->onscreen_rows - 3;
  ASSERT_EQ(sm_num_occurs(1), 20);
  const int thumb = first + grid_member_at(grid, 1)->scroll->scale_pos + 1;
  ASSERT_EQ(click(r0 + thumb, c0 + bar, 1000), KEY_MOUS);
  // The mouse goes down the bar to the track's last row, then is released.
  const int end = first + 1 + track;
  events().push_back(at(r0 + end, c0 + bar, true, 1020));
  events().push_back(at(r0 + end, c0 + bar, false, 1030));
  play({KEY_MOUS, KEY_MOUS});
  EXPECT_NE(grid_vscroll_click(grid, thumb, bar), 0);
  EXPECT_EQ(top(), 20 - g->onscreen_rows + 1);
}

// Two columns of 5 under numbered column titles, movable and resizable.
TEST_F(MouseClicks, GridHeaderDragsResizeAndMoveColumns) {
  library()["m"] = [] {
    scr_record *s = new_screen(12, 60);
    obj_box *grid = scr_box_new(s, 1, 1, 6, 30, 0);
    grid->bflags = (grid->bflags & ~BF_KIND_BITS) | BF_GRID;
    for (const char *name : {"a", "b"}) EXPECT_EQ(grid_add_member(grid, add_field(s, 3, 2, 5, 3, name, WT_TEXT), 0), 0);
    add_field(s, 9, 1, 4, 1, "other");
    return s;
  };
  ASSERT_EQ(sm_r_window("m", 0, 0), 0);
  scr_record *s = exe_current_screen();
  obj_box *grid = s->boxes;
  grid_descriptor *g = grid_descriptor_get(grid);
  ASSERT_NE(g, nullptr);
  g->column_titles = 1;
  g->column_move_resize = 1;
  grid_align_members(grid);  // the data rows start below the titles now
  grid_layout_columns(grid);
  ASSERT_GT(grid_member_at(grid, 1)->elems[0].row, grid->top + 1);
  ASSERT_EQ(sm_n_gofield("other"), 0);
  fld_record *a = grid_member_at(grid, 1), *b = grid_member_at(grid, 2);
  const disp_win_geom geom = fw::display::window_geom(s);
  const int title = grid->top + 1;
  auto col_of = [&](fld_record *f) { return grid->left + 1 + g->members[grid_member_index(f) - 1].offset; };
  // A drag from the separator after "a" three columns right widens it.
  const int sep = col_of(a) + a->length;
  ASSERT_EQ(click(geom.org_row + title, geom.org_col + sep, 1000), KEY_MOUS);
  events().push_back(at(geom.org_row + title, geom.org_col + sep + 3, true, 1020));
  events().push_back(at(geom.org_row + title, geom.org_col + sep + 3, false, 1030));
  play({KEY_MOUS, KEY_MOUS});
  int key = KEY_MOUS;
  EXPECT_EQ(act(key), 0);
  EXPECT_EQ(a->length, 8);
  EXPECT_EQ(grid_member_index(a), 1);
  // Dragging the header of "b" onto "a" makes it the first column.
  const int from = col_of(b) + 1, to = col_of(a) + 1;
  ASSERT_EQ(click(geom.org_row + title, geom.org_col + from, 2000), KEY_MOUS);
  events().push_back(at(geom.org_row + title, geom.org_col + to, true, 2020));
  events().push_back(at(geom.org_row + title, geom.org_col + to, false, 2030));
  play({KEY_MOUS, KEY_MOUS});
  EXPECT_EQ(grid_header_drag(grid, b, 1, nullptr), 1);
  EXPECT_EQ(grid_member_index(b), 1);
  EXPECT_EQ(grid_member_index(a), 2);
  EXPECT_EQ(scr_text_at(s, grid->top + 1, to), nullptr) << "the markers are freed";
  // Back where it started: nothing changes.
  const int here = col_of(a) + 1;
  ASSERT_EQ(click(geom.org_row + title, geom.org_col + here, 3000), KEY_MOUS);
  events().push_back(at(geom.org_row + title, geom.org_col + here + 2, true, 3020));
  events().push_back(at(geom.org_row + title, geom.org_col + here, false, 3030));
  play({KEY_MOUS, KEY_MOUS});
  EXPECT_EQ(grid_header_drag(grid, a, 1, nullptr), 0);
  EXPECT_EQ(grid_member_index(a), 2);
}
