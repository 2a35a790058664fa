// Window geometry: the screen's viewport in cells and the form window's
// size and scroll in driver units kept in step; the follow state; the
// geometry work recorded for the flush.
#include "executive/screen_open.h"
#include "foundation/hooks/presentation.h"
#include "foundation/inquire.h"
#include "pi/access/screens.h"
#include "pi/access/window_stack.h"
#include "pi/layout/pi_layout.h"
#include "pi/pi_form.h"
#include "pi/pi_form_window.h"
#include "pi/pi_registry.h"
#include "pi/tests/pi_fixture.h"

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
};

TEST_F(GeometryTest, ViewportFollowsTheWindowsScroll) {
  // 40 columns in 320 units, 160 of them visible: 20 columns; scrolled by 80
  // units the first visible column is 10.
  struct Case {
    const char *name;
    int client_w, scroll_x;
    int first, last;
  } cases[] = {
      {"half the width, scrolled by 80", 160, -80, 10, 29},
      {"scrolled past the end stops at the last columns", 160, -400, 20, 39},
      {"the whole width", 320, 0, 0, 39},
  };
  for (const Case &c : cases) {
    client_w = c.client_w;
    scroll_x = c.scroll_x;
    ASSERT_EQ(pi_viewport_from_window(form, 0), 0) << c.name;
    EXPECT_EQ(pi_screen_inquire(screen, SC_VOCOLM), c.first) << c.name;
    EXPECT_EQ(pi_screen_inquire(screen, SC_ECOLM), c.last) << c.name;
  }
}

TEST_F(GeometryTest, ScrollStaysInTheViewportsCells) {
  client_w = 160;
  struct Case {
    const char *name;
    int first_column, x, want;
  } cases[] = {
      {"inside the first column's cell", 10, 84, 84},
      {"before the cell: its start", 10, 37, 80},
      {"beyond the cell: its start", 10, 200, 80},
      {"never past the stored width", 20, 165, 160},
  };
  for (const Case &c : cases) {
    pi_screen_set_columns(screen, c.first_column, c.first_column + 19);
    int x = c.x, y = 0;
    ASSERT_EQ(pi_scroll_limits(form, &x, &y), 0) << c.name;
    EXPECT_EQ(x, c.want) << c.name;
  }
}

TEST_F(GeometryTest, FollowRecordsOnlyWhenArmed) {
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

}  // namespace
