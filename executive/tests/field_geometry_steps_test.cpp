// Field geometry changes: what a change does around the field (the driver's
// own settings, the screen's marks, the cursor, the ring, the shift record).
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "executive/field_fset.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/tests/exe_fixture.h"
#include "foundation/hooks/presentation.h"
#include "foundation/inquire.h"
#include "screen/create.h"
#include "screen/edits.h"

using namespace fwtest;

namespace {

std::vector<std::pair<int, int>> &notices() {
  static std::vector<std::pair<int, int>> n;
  return n;
}
int record(int code, int arg, void *) {
  notices().emplace_back(code, arg);
  return 0;
}

class GeometryStepsTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    notices().clear();
    library()["g"] = [] {
      scr_record *s = new_screen(20, 70);
      add_field(s, 0, 0, 10, 1, "text");               // 1
      add_field(s, 2, 0, 6, 3, "arr");                 // 2-4
      add_field(s, 9, 30, 6, 1, "card", WT_TAB_CARD);  // 5
      return s;
    };
    ASSERT_EQ(sm_jform("g"), 0);
    s_ = exe_current_screen();
  }
  void TearDown() override {
    pi_notify_hook = nullptr;
    ExecTest::TearDown();
  }
  fld_record *field(const char *name) { return s_->elem_table[sm_n_fldno(name) - 1]->field; }
  scr_record *s_ = nullptr;
};

TEST_F(GeometryStepsTest, PlacementClearsTheDriversOwnGeometryFirst) {
  struct Case {
    int code, value, first, second;
  } cases[] = {{FD_LINE, 4, 16, 42}, {FD_COLM, 5, 15, 41}, {FD_HOFF, 1, 17, 43}, {FD_VOFF, 2, 17, 43}};
  for (const Case &c : cases) {
    fld_record *f = field("arr");
    for (int a : {c.first, c.second, 99}) ASSERT_EQ(ext_pi_set(&f->ext, a, 0, "12"), 0);
    notices().clear();
    s_->sflags &= ~SF_GEOMETRY_CHANGED;
    pi_notify_hook = &record;
    ASSERT_EQ(sm_n_fset("arr", c.code, c.value), 0) << c.code;
    pi_notify_hook = nullptr;
    int len = 0;
    EXPECT_EQ(ext_edit_data_keyed(&f->ext, ED_PI, c.first, &len), nullptr) << c.code;
    EXPECT_EQ(ext_edit_data_keyed(&f->ext, ED_PI, c.second, &len), nullptr) << c.code;
    EXPECT_NE(ext_edit_data_keyed(&f->ext, ED_PI, 99, &len), nullptr) << "others stay: " << c.code;
    ASSERT_FALSE(notices().empty());
    EXPECT_EQ(notices()[0], std::make_pair(3081, c.first));
    EXPECT_TRUE(s_->sflags & SF_GEOMETRY_CHANGED) << c.code;
  }
}

TEST_F(GeometryStepsTest, ATabCardIsPlacedByItsDeckOnly) {
  pi_notify_hook = &record;
  EXPECT_EQ(sm_n_fset("card", FD_LINE, 3), 0);
  EXPECT_EQ(sm_n_fset("card", FD_COLM, 3), 0);
  EXPECT_EQ(field("card")->elems[0].row, 9);
  EXPECT_EQ(field("card")->elems[0].col, 30);
  EXPECT_TRUE(notices().empty());
}

TEST_F(GeometryStepsTest, MovingTheCurrentFieldPlacesTheCursorAnew) {
  ASSERT_EQ(sm_gofield(sm_n_fldno("arr")), 0);
  s_->sflags &= ~SF_KEY_CONSUMED;
  ASSERT_EQ(sm_n_fset("text", FD_LINE, 1), 0);
  EXPECT_FALSE(s_->sflags & SF_KEY_CONSUMED) << "another field moved";
  ASSERT_EQ(sm_n_fset("arr", FD_COLM, 4), 0);
  EXPECT_TRUE(s_->sflags & SF_KEY_CONSUMED);
}

}  // namespace
