// Application properties about the element under the mouse, with a fake
// mouse driver reporting the events.
#include <deque>
#include <string>

#include "executive/executive.h"
#include "executive/input_loop.h"
#include "executive/mouse.h"
#include "screen/form_readers.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/property_registry.h"
#include "screen/properties/props_app.h"
#include "screen/properties/props_core.h"
#include "screen/tests/screen_fixture.h"
#include "script/registry.h"

using namespace fwtest;

namespace {

// Feeds made-up mouse events to the engine and checks which screen, field and occurrence the
// application properties report for them. A click queues one state block and calls
// inp_mouse_callback; the engine's read request then makes fake_driver hand over the block. The
// driver must be installed before sm_mouse_init, and the mouse is stopped before the screens are
// closed. The queue is one static object shared by all tests, so SetUp empties it.
std::deque<ms_state_block> &events() {
  static std::deque<ms_state_block> q;
  return q;
}

int fake_driver(int op, void *data) {
  // With an empty queue the caller's block is left untouched and the answer is still 0.
  if (op == MS_READ_STATE && !events().empty()) {
    *static_cast<ms_state_block *>(data) = events().front();
    events().pop_front();
  }
  return op == MS_READ_KEY ? -1 : 0;
}

// The driver reports a button press on a cell; the engine reads it.
void click(int row, int col) {
  ms_state_block b{};
  // Cells are 16 units high and 8 wide here, so click(4, 5) reports y 64 and x 40.
  b.y = row * 16;
  b.x = col * 8;
  b.button[0] = 1;
  b.time = 1000;
  events().push_back(b);
  int key = KEY_MOUS;
  inp_mouse_callback(MS_CB_FILTER, &key);
}

class MouseProps : public ::testing::Test {
 protected:
  void SetUp() override {
    fw::script::registry_reset();
    fw::screen::ids_reset();
    fw::props::registry_reset();
    fw::props::app_reset();
    ASSERT_EQ(register_core_props(), 0);
    pi_notify_hook = nullptr;
    events().clear();
    exe_set_current_screen(nullptr);
    scr_record t{};
    t.kind = OBJ_SCREEN;
    t.rows = 10;
    t.cols = 40;
    screen = ffile_open_form(&t);
    ASSERT_NE(screen, nullptr);
    screen->name = sm_strdup("orders");
    // Three elements of width 6 from row 3, column 4 cover rows 3 to 5 and columns 4 to 9.
    list = add_field(screen, 3, 4, 6, 3, "lines");
    reg_func_entry row{"", fw::script::reg_fn(&fake_driver), REG_IMPL_NATIVE, 0, 0, 0};
    int count = 1;
    sm_install(MUSDRVR_FUNC, &row, &count);
    ASSERT_EQ(sm_mouse_init(), 0);
  }
  void TearDown() override {
    inp_mouse_callback(MS_STOP, nullptr);
    while (exe_top_screen()) {
      exe_set_current_screen(exe_top_screen());
      ffile_close_screen(nullptr);
    }
    fw::script::registry_reset();
    fw::props::registry_reset();
    fw::screen::ids_reset();
  }
  // A null answer becomes an empty text, because std::string must not be built from a null
  // pointer.
  std::string str(int prop) {
    const char *v = sm_prop_get_str(PR_APPLICATION, prop);
    return v ? v : "";
  }
  scr_record *screen = nullptr;
  fld_record *list = nullptr;
};

TEST_F(MouseProps, TheElementUnderTheMouse) {
  click(4, 5);  // the second element of "lines"
  EXPECT_EQ(str(PR_MOUSE_SCREEN_NAME), "orders");
  EXPECT_EQ(str(PR_MOUSE_FIELD_NAME), "lines");
  // The number is that of the clicked element, not of the array's first; occurrences count from 1,
  // so elems[1] is 2.
  EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, PR_MOUSE_FIELD), list->elems[1].number);
  EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, PR_MOUSE_FIELD_OCC), 2);
}

TEST_F(MouseProps, NothingUnderTheMouseReadsZeroAndEmpty) {
  // Row 8 lies below the list but within the screen's 10 rows, so the screen name is still found.
  click(8, 30);  // the screen, but no field
  EXPECT_EQ(str(PR_MOUSE_SCREEN_NAME), "orders");
  EXPECT_EQ(str(PR_MOUSE_FIELD_NAME), "");
  EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, PR_MOUSE_FIELD), 0);
  EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, PR_MOUSE_FIELD_OCC), 0);
}

}  // namespace
