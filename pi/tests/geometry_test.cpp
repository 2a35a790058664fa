// Window geometry: the screen's viewport in cells and the form window's
// size and scroll in driver units kept in step; the follow state; the
// geometry work recorded for the flush.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "executive/screen_open.h"
#include "foundation/hooks/presentation.h"
#include "executive/inquire_screen.h"
#include "foundation/inquire.h"
#include "pi/access/screens.h"
#include "pi/access/window_stack.h"
#include "pi/layout/pi_layout.h"
#include "pi/pi_boxes.h"
#include "pi/pi_field.h"
#include "pi/pi_form.h"
#include "pi/pi_form_window.h"
#include "pi/pi_registry.h"
#include "pi/pi_updates.h"
#include "pi/tests/pi_fixture.h"
#include "screen/edits.h"

namespace {

using namespace pitest;

class GeometryTest : public PiTest {
 protected:
  // The window as the spy driver has it: stored (whole area) size, client
  // size and scroll offset.
  int stored_w = 320, stored_h = 160, client_w = 160, client_h = 160, scroll_x = 0, scroll_y = 0;

  void SetUp() override {
    PiTest::SetUp();
    auto answer = [](int *w, int *h) {
      return [w, h](int, void *data) {
        auto *q = static_cast<pi_geometry_request *>(data);
        q->x = static_cast<int16_t>(*w);
        q->y = static_cast<int16_t>(*h);
        return 0;
      };
    };
    spy().actions[PI_OP_FORM_CELL_SIZE] = [](int, void *data) {
      auto *q = static_cast<pi_geometry_request *>(data);
      q->x = 8;
      q->y = 16;
      return 0;
    };
    spy().actions[PI_OP_FORM_GET_SIZE] = answer(&stored_w, &stored_h);
    spy().actions[PI_OP_FORM_GET_CSIZE] = answer(&client_w, &client_h);
    spy().actions[PI_OP_FORM_GET_SCROLL] = answer(&scroll_x, &scroll_y);
    fwtest::define_screen("base", {}, 10, 40);
    install_hooks();
    ASSERT_EQ(sm_jform("base"), 0);
    pi_sync_flush();
    screen = pi_current_screen();
    form = pi_form_of(screen);
    ASSERT_NE(form, nullptr);
  }
  scr_record *screen = nullptr;
  pi_form_rec *form = nullptr;
  // Twenty columns shown from `column` as the layer reads the viewport.
  void show_from_column(int column) { pi_screen_set_columns(screen, column + 1, column + 20); }
};

TEST_F(GeometryTest, ViewportFollowsTheWindowsScroll) {
  // n columns in n cells of 8 units, 160 units visible: 20 columns; scrolled
  // by 80 units the first visible column is 10.
  const int n = pi_screen_inquire(screen, SC_NCOLM);
  ASSERT_GT(n, 30);
  stored_w = n * 8;
  struct Case {
    const char *name;
    int client_w, scroll_x;
    int first, last;
  } cases[] = {
      {"half the width, scrolled by 80", 160, -80, 10, 29},
      {"scrolled past the end stops at the last columns", 160, -800, n - 20, n - 1},
      {"the whole width", n * 8, 0, 0, n - 1},
  };
  for (const Case &c : cases) {
    client_w = c.client_w;
    scroll_x = c.scroll_x;
    ASSERT_EQ(pi_viewport_from_window(form, 0), 0) << c.name;
    // The columns as stored (the layer reads them lowered by one).
    EXPECT_EQ(cfg_screen_inquire(screen, SC_VOCOLM), c.first) << c.name;
    EXPECT_EQ(cfg_screen_inquire(screen, SC_ECOLM), c.last) << c.name;
  }
}

TEST_F(GeometryTest, ScrollStaysInTheViewportsCells) {
  const int n = pi_screen_inquire(screen, SC_NCOLM);
  stored_w = n * 8;
  client_w = 160;
  struct Case {
    const char *name;
    int first_column, x, want;
  } cases[] = {
      {"inside the first column's cell", 10, 84, 84},
      {"before the cell: its start", 10, 37, 80},
      {"beyond the cell: its start", 10, 200, 80},
      {"never past the stored width", n - 20, (n - 20) * 8 + 5, n * 8 - 160},
  };
  for (const Case &c : cases) {
    show_from_column(c.first_column);
    ASSERT_EQ(pi_screen_inquire(screen, SC_VOCOLM), c.first_column);
    int x = c.x, y = 0;
    ASSERT_EQ(pi_scroll_limits(form, &x, &y), 0) << c.name;
    EXPECT_EQ(x, c.want) << c.name;
  }
}

TEST_F(GeometryTest, FollowRecordsOnlyWhenArmed) {
  *pi_follow() = pi_follow_state{};  // opening the form armed it
  pi_viewport_record v{screen, 0, 3, 9, 22};
  ASSERT_EQ(pi_notify_dispatch(PI_N_POSITION_RECORD, 0, &v), 0);
  EXPECT_EQ(pi_follow()->flags, 0) << "not armed: nothing changes";
  EXPECT_EQ(pi_follow()->window_id, 0);
  pi_follow_arm();
  ASSERT_EQ(pi_notify_dispatch(PI_N_POSITION_RECORD, 0, &v), 0);
  EXPECT_EQ(pi_follow()->flags, PI_FOLLOW_ARMED | PI_FOLLOW_RECORDED);
  EXPECT_EQ(pi_follow()->window_id, pi_window_id(screen));
  EXPECT_EQ(pi_follow()->viewport.first_column, 3);
  EXPECT_EQ(pi_follow()->viewport.last_column, 22);
  // A new viewport of the same screen forgets the recorded position.
  pi_viewport_record moved{screen, 0, 5, 9, 24};
  ASSERT_EQ(pi_notify_dispatch(PI_N_SCREEN_VIEWPORT, 0, &moved), 0);
  EXPECT_EQ(pi_follow()->flags, PI_FOLLOW_ARMED);
  EXPECT_EQ(pi_follow()->window_id, 0);
}

TEST_F(GeometryTest, ViewportChangeRecordsGeometryWorkAndCentring) {
  pi_viewport_record v{screen, 1, 2, 8, 30};
  ASSERT_EQ(pi_notify_dispatch(PI_N_SCREEN_VIEWPORT, 0, &v), 0);
  pi_registry_entry *e = pi_registry_find(form, PI_REG_GEOMETRY);
  ASSERT_NE(e, nullptr);
  auto *g = static_cast<pi_geometry_entry *>(e->data);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->viewport.first_line, 1);
  EXPECT_EQ(g->viewport.last_column, 30);
  EXPECT_EQ(g->centre, 0);
  EXPECT_EQ(g->had_window, (form->state & PI_FS_WINDOW) ? 1 : 0);
  ASSERT_EQ(pi_notify_dispatch(PI_N_SCREEN_GEOMETRY_DIRTY, 0, screen), 0);
  EXPECT_EQ(g->centre, 1);
  // A second change replaces the entry's data; the work stays registered once.
  pi_viewport_record again{screen, 0, 0, 9, 39};
  ASSERT_EQ(pi_notify_dispatch(PI_N_SCREEN_VIEWPORT, 0, &again), 0);
  EXPECT_EQ(pi_registry_find(form, PI_REG_GEOMETRY), e);
  EXPECT_EQ(static_cast<pi_geometry_entry *>(e->data)->viewport.last_column, 39);
}

TEST_F(GeometryTest, RescaleSchedulesPositionsAndForgetsTheArea) {
  form->requested_width = 300;
  form->requested_height = 200;
  form->pending = 0;
  scr_record *request = screen;
  ASSERT_EQ(pi_notify_dispatch(PI_N_SCREEN_RESCALE, 0, &request), 0);
  EXPECT_TRUE(form->pending & PI_FP_POSITIONS);
  EXPECT_NE(pi_registry_find(form, PI_REG_REFRESH), nullptr);
  EXPECT_EQ(form->requested_width, -1);
  EXPECT_EQ(form->requested_height, -1);
  // While a re-scale runs the area is kept.
  form->requested_width = 300;
  form->state |= PI_FS_RESCALING;
  ASSERT_EQ(pi_notify_dispatch(PI_N_SCREEN_RESCALE, 0, &request), 0);
  EXPECT_EQ(form->requested_width, 300);
  form->state &= ~PI_FS_RESCALING;
}

// The window placed on the desktop and scrolled to the viewport.
class WindowGeometryTest : public GeometryTest {
 protected:
  std::vector<pi_geometry_request> moves, scrolls;
  int16_t desktop[4] = {1000, 800, 0, 0};
  void SetUp() override {
    GeometryTest::SetUp();
    stored_w = 370;
    client_w = 320;
    client_h = 160;
    spy().actions[PI_OP_FORM_GET_WSIZE] = [this](int, void *data) {
      auto *q = static_cast<pi_geometry_request *>(data);
      q->x = static_cast<int16_t>(client_w + 10);  // a frame of 10 by 30
      q->y = static_cast<int16_t>(client_h + 30);
      return 0;
    };
    spy().actions[PI_OP_DESKTOP_SIZE] = [this](int, void *data) {
      std::memcpy(data, desktop, sizeof desktop);
      return 0;
    };
    spy().actions[PI_OP_FORM_MOVE] = [this](int, void *data) {
      moves.push_back(*static_cast<pi_geometry_request *>(data));
      return 0;
    };
    spy().actions[PI_OP_FORM_SCROLL_TO] = [this](int, void *data) {
      scrolls.push_back(*static_cast<pi_geometry_request *>(data));
      return 0;
    };
  }
  // An entry for the viewport as it is: no resize.
  pi_geometry_entry entry(int had_window, int centre) {
    pi_geometry_entry e{};
    e.viewport = {screen, pi_screen_inquire(screen, SC_VOLINE), pi_screen_inquire(screen, SC_VOCOLM),
                  pi_screen_inquire(screen, SC_ELINE), pi_screen_inquire(screen, SC_ECOLM)};
    e.had_window = had_window;
    e.centre = centre;
    return e;
  }
};

TEST_F(WindowGeometryTest, PlacesTheWindowOnTheDesktop) {
  struct Case {
    const char *name;
    int had_window, centre, requested_x, requested_y;
    int x, y;
  } cases[] = {
      {"dragged almost off: 100 units stay", 1, 0, 2000, 1500, 900, 700},
      {"centred in the work area", 1, 1, 2000, 1500, (1000 - 320) / 2, (800 - 160) / 2},
      {"a new window stays inside", 0, 0, 900, 700, 1000 - 320 - 10, 800 - 160 - 30},
      {"never before the desktop's start", 0, 0, -50, -20, 0, 0},
  };
  for (const Case &c : cases) {
    moves.clear();
    desktop[2] = desktop[3] = 0;
    form->requested_x = static_cast<int16_t>(c.requested_x);
    form->requested_y = static_cast<int16_t>(c.requested_y);
    pi_geometry_entry e = entry(c.had_window, c.centre);
    ASSERT_EQ(pi_window_geometry(form, &e), 0) << c.name;
    ASSERT_EQ(moves.size(), 1u) << c.name;
    EXPECT_EQ(moves[0].x, c.x) << c.name;
    EXPECT_EQ(moves[0].y, c.y) << c.name;
    EXPECT_EQ(form->requested_x, PI_NO_POSITION) << c.name << ": a requested place is used once";
  }
  // A desktop reaching left of and above the origin (a second monitor): a
  // window dragged far off keeps 100 units on it at its right and bottom.
  desktop[2] = desktop[3] = -2000;
  moves.clear();
  form->requested_x = -3000;
  form->requested_y = -3000;
  pi_geometry_entry e = entry(1, 0);
  ASSERT_EQ(pi_window_geometry(form, &e), 0);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].x, 100 - 320 - 10);
  EXPECT_EQ(moves[0].y, 100 - 160 - 30);
  desktop[2] = desktop[3] = 0;
}

// A driver that keeps the MDI client's size to itself answers -1 for the
// desktop: a new window keeps the size of its viewport and its place, never
// a size of the desktop less its frame (a negative one).
TEST_F(WindowGeometryTest, AnUnknownDesktopNeitherShrinksNorMovesANewWindow) {
  std::vector<pi_geometry_request> resizes;
  spy().actions[PI_OP_FORM_RESIZE] = [&resizes](int, void *data) {
    resizes.push_back(*static_cast<pi_geometry_request *>(data));
    return 0;
  };
  struct Case {
    const char *name;
    int16_t width, height;
  } cases[] = {
      {"no desktop across or down", -1, -1},
      {"none across", -1, 800},
      {"none down", 1000, -1},
  };
  for (const Case &c : cases) {
    resizes.clear();
    moves.clear();
    desktop[0] = c.width;
    desktop[1] = c.height;
    form->requested_x = 300;
    form->requested_y = 200;
    pi_geometry_entry e = entry(0, 0);
    ASSERT_EQ(pi_window_geometry(form, &e), 0) << c.name;
    for (const pi_geometry_request &q : resizes) {
      EXPECT_GT(q.x, 0) << c.name;
      EXPECT_GT(q.y, 0) << c.name;
    }
    ASSERT_EQ(moves.size(), 1u) << c.name;
    EXPECT_EQ(moves[0].x, 300) << c.name;
    EXPECT_EQ(moves[0].y, 200) << c.name;
  }
  desktop[0] = 1000;
  desktop[1] = 800;
}

TEST_F(WindowGeometryTest, ScrollsToWholeCellsOfTheViewport) {
  // Column 4 of n starts at 37 units of the stored width, which is 32 in
  // whole cells of 8.
  const int n = pi_screen_inquire(screen, SC_NCOLM);
  stored_w = 37 * n / 4;
  show_from_column(4);
  pi_geometry_entry e = entry(1, 0);
  ASSERT_EQ(pi_window_geometry(form, &e), 0);
  ASSERT_EQ(scrolls.size(), 1u);
  EXPECT_EQ(scrolls[0].x, 32);
  EXPECT_EQ(scrolls[0].y, 0);
  // Scrolled there already: nothing is sent again.
  scrolls.clear();
  scroll_x = -32;
  scroll_y = 0;
  ASSERT_EQ(pi_window_geometry(form, &e), 0);
  EXPECT_TRUE(scrolls.empty());
}

TEST_F(WindowGeometryTest, WithoutEntryOnlyTheSizeIsAppliedAgain) {
  form->pending |= PI_FP_VIEW_CHANGED;
  spy().calls.clear();
  ASSERT_EQ(pi_window_geometry(form, nullptr), 0);
  EXPECT_EQ(ops(), std::vector<int>{PI_OP_FORM_REAPPLY_SIZE});
  EXPECT_FALSE(form->pending & PI_FP_VIEW_CHANGED);
  spy().calls.clear();
  ASSERT_EQ(pi_window_geometry(form, nullptr), 0);
  EXPECT_TRUE(spy().calls.empty());
}

// Form sizes, the two exported functions and layout areas.
class FormSizeTest : public GeometryTest {
 protected:
  std::vector<pi_geometry_request> set_sizes;
  void SetUp() override {
    GeometryTest::SetUp();
    spy().actions[PI_OP_FORM_SET_SIZE] = [this](int, void *data) {
      set_sizes.push_back(*static_cast<pi_geometry_request *>(data));
      return 0;
    };
  }
  static std::string attr(void *object, int n) {
    const uint8_t *v = ext_pi_get(obj_ext_of(object), n, nullptr);
    return v ? reinterpret_cast<const char *>(v) : "(none)";
  }
};

TEST_F(FormSizeTest, AdjustAreaAsksForALayoutFromTheCells) {
  pi_screen_set_laid_out(screen);
  form->pending = 0;
  EXPECT_EQ(sm_adjust_area(), 0);
  EXPECT_EQ(pi_screen_layout_pending(screen), 1);
  EXPECT_TRUE(form->pending & PI_FP_POSITIONS);
  EXPECT_NE(pi_registry_find(form, PI_REG_REFRESH), nullptr);
}

TEST_F(FormSizeTest, WinShrinkFitsTheAreaToTheObjectsAtTheNextFlush) {
  // The objects' extent: the base form has none, so 1 by 1.
  stored_w = 320;
  stored_h = 160;
  EXPECT_EQ(sm_win_shrink(), 0);
  EXPECT_TRUE(set_sizes.empty()) << "nothing before the flush";
  ASSERT_NE(pi_registry_find(form, PI_REG_SHRINK), nullptr);
  pi_sync_flush();
  ASSERT_EQ(set_sizes.size(), 1u);
  EXPECT_EQ(set_sizes[0].x, 1);
  EXPECT_EQ(set_sizes[0].y, 1);
  EXPECT_EQ(form->requested_width, 1);
  EXPECT_EQ(attr(screen, 14), "0.12") << "the area width in cells";
}

TEST_F(FormSizeTest, CellExtentNeverLowersTheRequest) {
  struct Case {
    int columns, lines, want_columns, want_lines;
  } cases[] = {{0, 0, 1, 1}, {12, 3, 12, 3}};
  for (const Case &c : cases) {
    pi_cell_extent_request q{screen, c.columns, c.lines};
    ASSERT_EQ(pi_notify_dispatch(PI_N_SCREEN_EXTENT, 0, &q), 0);
    EXPECT_EQ(q.columns, c.want_columns);
    EXPECT_EQ(q.lines, c.want_lines);
  }
}

TEST_F(FormSizeTest, LayoutAreasSpanTheFormOneCellHigh) {
  fwtest::library()["areas"] = []() {
    scr_record *s = fwtest::new_screen(10, 40);
    scr_box_new(s, 2, 3, 2, 20, 0)->bflags = BF_LAYOUT;
    scr_box_new(s, 5, 0, 5, 39, 0)->bflags = BF_LAYOUT;
    scr_box_new(s, 7, 0, 7, 39, 0)->bflags = BF_LAYOUT;
    return s;
  };
  ASSERT_EQ(sm_r_window("areas", 0, 0), 0);
  pi_sync_flush();
  scr_record *s = pi_current_screen();
  pi_form_rec *f = pi_form_of(s);
  ASSERT_NE(f, nullptr);
  obj_box *misfit = pi_screen_first_box(s);
  obj_box *fitting = pi_box_next(misfit);
  ASSERT_NE(fitting, nullptr);
  obj_box *low = pi_box_next(fitting);  // as wide as the form, not a cell high
  ASSERT_NE(low, nullptr);
  stored_w = 320;
  spy().actions[PI_OP_BOX_GET_RECT] = [misfit, low](int, void *data) {
    auto *q = static_cast<pi_box_rect_request *>(data);
    const obj_box *b = static_cast<pi_box_rec *>(q->box)->box;
    *q = b == misfit ? pi_box_rect_request{q->box, 24, 32, 140, 10, 0, 0, 0, 0}
         : b == low  ? pi_box_rect_request{q->box, 0, 112, 319, 10, 0, 0, 0, 0}
                     : pi_box_rect_request{q->box, 0, 80, 319, 16, 0, 0, 0, 0};
    return 0;
  };
  spy().calls.clear();
  ASSERT_EQ(pi_stretch_layout_areas(f), 0);
  ASSERT_EQ(calls_of(PI_OP_BOX_PLACE).size(), 2u) << "one that fits already stays";
  pi_box_rec *r = pi_graphic_record(misfit);
  EXPECT_EQ(calls_of(PI_OP_BOX_PLACE)[0].data, r);
  EXPECT_EQ(calls_of(PI_OP_BOX_PLACE)[1].data, pi_graphic_record(low));
  EXPECT_EQ(pi_graphic_record(low)->end_y, 112 + 16 - 1) << "one cell high";
  EXPECT_EQ(r->x, 0);
  EXPECT_EQ(r->end_x, 318);
  EXPECT_EQ(r->y, 32);
  EXPECT_EQ(r->end_y, 47);
  EXPECT_EQ(attr(misfit, 47), "319");
  EXPECT_EQ(attr(misfit, 41), "0");
  EXPECT_EQ(attr(misfit, 46), "47");
  EXPECT_EQ(attr(misfit, 42), "32");
  EXPECT_EQ(attr(misfit, 16), "2.00");
}

// Resizing one object to a size in driver units: the driver turns the size
// into cells (8 by 16 units a cell here), the core's geometry follows and
// the size attributes are written in cells.
class ObjectResizeTest : public FormSizeTest {
 protected:
  void SetUp() override {
    FormSizeTest::SetUp();
    fwtest::library()["objs"] = []() {
      scr_record *s = fwtest::new_screen(10, 40);
      fwtest::add_field(s, 1, 1, 10, 1, "name", WT_TEXT);
      fld_record *list = fwtest::add_field(s, 3, 1, 10, 3, "lst", WT_LIST);
      fld_make_scrolling(list, 3, 0, 0);
      scr_box_new(s, 6, 4, 7, 12, 0);
      return s;
    };
    ASSERT_EQ(sm_r_window("objs", 0, 0), 0);
    pi_sync_flush();
    screen = pi_current_screen();
    form = pi_form_of(screen);
    spy().actions[PI_OP_OBJECT_CELLS] = [](int, void *data) {
      auto *q = static_cast<pi_object_cells_request *>(data);
      q->columns = q->width / 8;
      q->lines = q->height / 16;
      return 0;
    };
  }
  fld_record *named(const char *name) {
    for (uint32_t i = 0; i < screen->n_elems; ++i)
      if (std::strcmp(pi_field_name(screen->elem_table[i]->field), name) == 0) return screen->elem_table[i]->field;
    return nullptr;
  }
};

TEST_F(ObjectResizeTest, AFieldTakesTheColumnsThatFitAndItsWidthInCells) {
  fld_record *f = named("name");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(pi_object_resize(f, 0, 0, 100, 16, 0, 0, 1, 0), 0);
  EXPECT_EQ(f->length, 12) << "100 units hold 12 columns of 8";
  EXPECT_EQ(attr(f, 14), "12.50");
  EXPECT_EQ(attr(f, 13), "(none)") << "the height was not asked for";
  // With the whole length kept (the resizing with the window), the field
  // shows fewer columns and shifts over the rest of its text.
  ASSERT_EQ(pi_object_resize(f, 0, 0, 6 * 8, 16, 0, 1, 1, 0), 0);
  EXPECT_EQ(f->length, 6);
  EXPECT_EQ(attr(f, 14), "6.00");
}

// A list taller than its occurrences allow, already showing all of them, is
// built again rather than given lines it cannot fill; otherwise it takes
// the lines that fit, at most its occurrences.
TEST_F(ObjectResizeTest, AListTallerThanItsOccurrencesIsBuiltAgain) {
  static std::vector<int> replaced;
  replaced.clear();
  pi_install_notify_hook([](int code, int arg, void *data) {
    if (code == PI_N_FIELD_REPLACED) replaced.push_back(arg);
    return pi_notify_dispatch(code, arg, data);
  });
  fld_record *list = named("lst");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->n_elems, 3);
  ASSERT_EQ(pi_object_resize(list, 0, 0, 80, 5 * 16, 0, 1, 0, 1), 0);
  EXPECT_EQ(replaced.size(), 1u);
  EXPECT_EQ(list->n_elems, 3);
  EXPECT_EQ(attr(list, 13), "5.00");
  replaced.clear();
  pi_sync_flush();  // its widgets are made again
  ASSERT_EQ(pi_object_resize(list, 0, 0, 80, 2 * 16, 0, 1, 0, 1), 0);
  EXPECT_TRUE(replaced.empty());
  EXPECT_EQ(list->n_elems, 2);
  install_hooks();
}

// Without the whole-length mode a box keeps to the screen; its end column
// and row attributes count from where the box starts.
TEST_F(ObjectResizeTest, ABoxKeepsToTheScreenAndWritesWhereItEnds) {
  obj_box *b = pi_screen_first_box(screen);
  ASSERT_NE(b, nullptr);
  const int nline = pi_screen_inquire(screen, SC_NLINE), ncol = pi_screen_inquire(screen, SC_NCOLM);
  ASSERT_EQ(pi_object_resize(b, 0, 0, 20 * 8, 3 * 16, 0, 0, 1, 1), 0);
  EXPECT_EQ(b->right - b->left + 1, 20);
  EXPECT_EQ(b->bottom - b->top + 1, 3);
  pi_box_rec *r = pi_graphic_record(b);
  const int bx = r ? r->x : b->left * 8, by = r ? r->y : b->top * 16;
  char want[32];
  std::snprintf(want, sizeof want, "%.2f", (bx + 20 * 8) / 8.0);
  EXPECT_EQ(attr(b, 38), want);
  std::snprintf(want, sizeof want, "%.2f", (by + 3 * 16) / 16.0);
  EXPECT_EQ(attr(b, 37), want);
  // Far larger than the screen: it ends on the screen's last line and column.
  ASSERT_EQ(pi_object_resize(b, 0, 0, 200 * 8, 200 * 16, 0, 0, 1, 1), 0);
  EXPECT_EQ(b->bottom - b->top + 1, nline - b->top);
  EXPECT_EQ(b->right - b->left + 1, ncol - b->left);
}

// The view follows the cursor: the layer scrolls the window so that the
// element's widget is visible; a widget wider than the window shows the
// caret's place instead.
TEST_F(GeometryTest, FollowScrollsTheElementIntoView) {
  struct Case {
    const char *name;
    int x, width;                // the widget's window
    int caret_left, caret_right;  // what the driver says of the caret
    int scroll;
  } cases[] = {
      // The widget ends at 450: the visible part [290, 450) ends with it.
      {"a widget narrower than the client", 400, 50, 0, 0, 290},
      // The caret cell ends at 308: the visible part [148, 308).
      {"a widget wider than the client", 250, 200, 300, 308, 148},
  };
  fwtest::library()["wide"] = []() {
    scr_record *s = fwtest::new_screen(10, 40);
    fwtest::add_field(s, 1, 30, 6, 1, "far", WT_TEXT);
    return s;
  };
  ASSERT_EQ(sm_r_window("wide", 0, 0), 0);
  pi_sync_flush();
  scr_record *s = pi_current_screen();
  pi_form_rec *f = pi_form_of(s);
  ASSERT_NE(f, nullptr);
  void *record = pi_field_record(s->elem_table[0]);
  ASSERT_NE(record, nullptr);
  stored_w = 480;
  client_w = 160;
  for (const Case &c : cases) {
    spy().actions[PI_OP_WIDGET_GET_SIZE] = [record, c](int, void *data) {
      auto *q = static_cast<pi_size_request *>(data);
      if (q->record != record) return -2;
      q->width_or_rows = static_cast<int16_t>(c.width);
      q->height_or_cols = 18;
      return 0;
    };
    spy().actions[PI_OP_WIDGET_GET_POS] = [record, c](int, void *data) {
      auto *q = static_cast<pi_geometry_request *>(data);
      if (q->object != record) return -2;
      q->x = static_cast<int16_t>(c.x);
      q->y = 20;
      return 0;
    };
    spy().actions[PI_OP_CARET_GET_POS] = [record, c](int, void *data) {
      auto *q = static_cast<pi_caret_rect_request *>(data);
      if (q->record != record) return -2;
      q->left = c.caret_left, q->right = c.caret_right;
      q->top = 20, q->bottom = 36;
      return 0;
    };
    std::vector<pi_geometry_request> scrolls;
    spy().actions[PI_OP_FORM_SCROLL_TO] = [&scrolls](int, void *data) {
      scrolls.push_back(*static_cast<pi_geometry_request *>(data));
      return 0;
    };
    pi_viewport_record v{s, 0, 0, 9, 19};
    *pi_follow() = pi_follow_state{};
    // Not armed: the flush leaves the window alone.
    pi_notify_dispatch(PI_N_POSITION_RECORD, 0, &v);
    pi_sync_flush();
    EXPECT_TRUE(scrolls.empty()) << c.name;
    pi_follow_arm();
    pi_notify_dispatch(PI_N_POSITION_RECORD, 0, &v);
    pi_follow()->element = 1;
    pi_sync_flush();
    ASSERT_EQ(scrolls.size(), 1u) << c.name;
    EXPECT_EQ(scrolls[0].x, c.scroll) << c.name;
    EXPECT_EQ(scrolls[0].y, 0) << c.name;
    EXPECT_EQ(pi_follow()->flags, 0) << c.name << ": recorded and armed are both used up";
    spy().actions.erase(PI_OP_FORM_SCROLL_TO);
  }
}

}  // namespace
