// Object bounds: a field's elements, a display text's label and a box as
// the driver has placed them, and one element's rectangle.
#include <map>
#include <string>
#include <vector>

#include "display/object_rect.h"
#include "executive/screen_open.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "pi/access/window_stack.h"
#include "pi/layout/pi_layout.h"
#include "pi/pi_field.h"
#include "pi/pi_form.h"
#include "pi/pi_form_window.h"
#include "pi/pi_registry.h"
#include "pi/tests/pi_fixture.h"
#include "screen/edits.h"

namespace {

using namespace pitest;

// Checks how window rectangles reported by the driver become object bounds. The fixture replaces
// the driver's size and position ops with lookups in a map, so a test decides which element has a
// window by filling or erasing entries. It opens a second screen over a base one, with a
// three-element field and a single one. The tests then ask through pi_object_bounds,
// pi_element_rect, the core's disp_object_rect and the notification dispatcher, and compare both
// answers and untouched outputs.
struct Rect {
  int x, y, w, h;
};

class BoundsTest : public PiTest {
 protected:
  // Each element record's window, as the spy driver answers it; a record
  // without an entry fails both ops.
  std::map<void *, Rect> windows;

  // The driver ops are replaced before the first screen opens, so that opening and flushing
  // already meet them. "w" is opened last and is therefore the current screen the tests work on.
  void SetUp() override {
    PiTest::SetUp();
    spy().actions[PI_OP_FORM_CELL_SIZE] = [](int, void *data) {
      auto *q = static_cast<pi_geometry_request *>(data);
      q->x = 8;
      q->y = 16;
      return 0;
    };
    spy().actions[PI_OP_WIDGET_GET_SIZE] = [this](int, void *data) {
      auto *q = static_cast<pi_size_request *>(data);
      auto it = windows.find(q->record);
      // A missing entry plays an element without a window, which is how the tests make one fail.
      if (it == windows.end()) return -2;
      q->width_or_rows = static_cast<int16_t>(it->second.w);
      q->height_or_cols = static_cast<int16_t>(it->second.h);
      return 0;
    };
    spy().actions[PI_OP_WIDGET_GET_POS] = [this](int, void *data) {
      auto *q = static_cast<pi_geometry_request *>(data);
      auto it = windows.find(q->object);
      if (it == windows.end()) return -2;
      q->x = static_cast<int16_t>(it->second.x);
      q->y = static_cast<int16_t>(it->second.y);
      return 0;
    };
    fwtest::define_screen("base", {}, 10, 40);
    install_hooks();
    ASSERT_EQ(sm_jform("base"), 0);
    pi_sync_flush();
    fwtest::library()["w"] = []() {
      scr_record *s = fwtest::new_screen(10, 40);
      fwtest::add_field(s, 2, 3, 6, 3, "column", WT_TEXT);  // three elements, one under the other
      fwtest::add_field(s, 1, 20, 4, 1, "single", WT_TEXT);
      return s;
    };
    ASSERT_EQ(sm_r_window("w", 0, 0), 0);
    pi_sync_flush();
    screen = pi_current_screen();
    ASSERT_NE(screen, nullptr);
  }
  scr_record *screen = nullptr;
  fld_record *field(int n) { return screen->elem_table[n - 1]->field; }
  // Elements count from 1 here, as in the core, while the array starts at 0. The returned record
  // is the key into the windows map.
  static void *record(fld_record *f, int element) { return pi_field_record(&f->elems[element - 1]); }
};

// The full bounds are the union of the windows. Right edges are 60, 60 and 72 and the left edge is
// 10, which gives width 62; top 20 and bottom 100 give height 80. Without the first element the
// top moves to 50 and the height shrinks to 50.
TEST_F(BoundsTest, FieldBoundsCoverAllOrTheFirstAnsweringElement) {
  fld_record *column = field(1);
  ASSERT_EQ(column->n_elems, 3);
  windows[record(column, 1)] = {10, 20, 50, 20};
  windows[record(column, 2)] = {10, 50, 50, 20};
  windows[record(column, 3)] = {12, 80, 60, 20};
  struct Case {
    const char *name;
    bool first_fails;
    int all;
    Rect want;
  } cases[] = {
      {"all elements", false, 1, {10, 20, 62, 80}},
      {"first element", false, 0, {10, 20, 50, 20}},
      {"all but a failing first", true, 1, {10, 50, 62, 50}},
      {"first that answers", true, 0, {10, 50, 50, 20}},
  };
  for (const Case &c : cases) {
    // The entry is not put back, so the cases that need the first element must stand before those
    // where it fails.
    if (c.first_fails) windows.erase(record(column, 1));
    disp_rect_request q{};
    q.kind = OBJ_FIELD;
    q.object = column;
    int x = -1, y = -1, w = -1, h = -1;
    ASSERT_EQ(pi_object_bounds(&q, c.all, &x, &y, &w, &h), 0) << c.name;
    EXPECT_EQ(x, c.want.x) << c.name;
    EXPECT_EQ(y, c.want.y) << c.name;
    EXPECT_EQ(w, c.want.w) << c.name;
    EXPECT_EQ(h, c.want.h) << c.name;
  }
}

TEST_F(BoundsTest, NoAnswerOrAnotherKindLeavesTheOutputs) {
  disp_rect_request q{};
  q.kind = OBJ_FIELD;
  q.object = field(2);  // no window answers for it
  int x = -1, y = -1, w = -1, h = -1;
  EXPECT_EQ(pi_object_bounds(&q, 1, &x, &y, &w, &h), -3);
  q.kind = 9;
  EXPECT_EQ(pi_object_bounds(&q, 1, &x, &y, &w, &h), -3);
  fld_record loose{};  // a field without presentation record
  q.kind = OBJ_FIELD;
  q.object = &loose;
  EXPECT_EQ(pi_object_bounds(&q, 1, &x, &y, &w, &h), -3);
  // Still the starting -1 after three failed calls: a failure writes no output.
  EXPECT_EQ(x, -1);
  EXPECT_EQ(w, -1);
}

TEST_F(BoundsTest, TheCoresObjectRectangleComesFromTheWindows) {
  // Notification 0x1401: the presentation rectangle, ends inclusive.
  fld_record *single = field(2);
  windows[record(single, 1)] = {160, 16, 40, 18};
  disp_rect_request q{};
  ASSERT_EQ(disp_object_rect(single, &q), 1);
  EXPECT_EQ(q.gui_valid, 1);
  EXPECT_EQ(q.gui_left, 160);
  // Inclusive ends: 160 + 40 - 1 is 199, and 16 + 18 - 1 is 33.
  EXPECT_EQ(q.gui_top, 16);
  EXPECT_EQ(q.gui_right, 199);
  EXPECT_EQ(q.gui_bottom, 33);
  // A window of no size at the origin is no rectangle.
  windows[record(single, 1)] = {0, 0, 0, 0};
  disp_rect_request none{};
  // The core's call answers 1 here too, so only gui_valid tells whether there is a rectangle. The
  // dispatcher reports the same case as -4.
  ASSERT_EQ(disp_object_rect(single, &none), 1);
  EXPECT_EQ(none.gui_valid, 0);
  EXPECT_EQ(pi_notify_dispatch(PI_N_OBJECT_RECT, 0, &none), -4);
}

TEST_F(BoundsTest, ElementRectangle) {
  fld_record *column = field(1);
  windows[record(column, 2)] = {5, 7, 10, 20};
  disp_rect_request q{};
  q.kind = OBJ_FIELD;
  q.object = column;
  // The notification's argument is the element number. Element 2 spans 5 to 5 + 10 - 1 = 14 across
  // and 7 to 7 + 20 - 1 = 26 down.
  ASSERT_EQ(pi_notify_dispatch(PI_N_ELEMENT_RECT, 2, &q), 0);
  EXPECT_EQ(q.gui_left, 5);
  EXPECT_EQ(q.gui_top, 7);
  EXPECT_EQ(q.gui_right, 14);
  EXPECT_EQ(q.gui_bottom, 26);
  // An element without a window, or beyond the field's, answers -3.
  for (int element : {1, 0, 4}) {
    disp_rect_request other{};
    other.kind = OBJ_FIELD;
    other.object = column;
    EXPECT_EQ(pi_element_rect(element, &other), -3) << element;
    EXPECT_EQ(other.gui_right, 0) << element;
  }
}

}  // namespace
