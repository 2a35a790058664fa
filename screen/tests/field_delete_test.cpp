// Deleting and moving fields, and the screen's button roles: what a deleted
// field leaves behind (mouse, current field and group, local data blocks),
// moves through the field-setting operation, and which element a role marks.
#include <vector>

#include "executive/executive.h"
#include "executive/executive_state.h"
#include "executive/input_loop.h"
#include "executive/mouse.h"
#include "foundation/hooks/installed_functions.h"
#include "script/registry.h"
#include "screen_fixture.h"

using namespace fwtest;

namespace {

class FieldDeleteTest : public ScreenTest {
 protected:
  void TearDown() override {
    // A mouse left running would keep answering later tests with this
    // fixture's driver and screen.
    inp_mouse_callback(MS_STOP, nullptr);
    sm_install(MUSDRVR_FUNC, nullptr, nullptr);
    pi_notify_hook = nullptr;
    ScreenTest::TearDown();
  }
};

// A mouse driver that reports the pointer over one cell of the screen it
// names (the fixture's screen is current but not on the window stack).
ms_state_block g_pointer{};
int pointer_driver(int op, void *data) {
  if (op == MS_READ_STATE) *static_cast<ms_state_block *>(data) = g_pointer;
  if (op == MS_CAPS) return MS_CAP_SCREEN;
  return op == MS_READ_KEY ? -1 : 0;
}

TEST_F(FieldDeleteTest, TheMouseForgetsTheElementOfADeletedField) {
  fld_record *f = add_field(s, 2, 3, 5, 1, "under");
  reg_func_entry row{"", fw::script::reg_fn(&pointer_driver), REG_IMPL_NATIVE, 0, 0, 0};
  int count = 1;
  sm_install(MUSDRVR_FUNC, &row, &count);
  ASSERT_EQ(sm_mouse_init(), 0);
  g_pointer = ms_state_block{};
  g_pointer.y = 2 * 16;  // row 2, column 4 in the default divisors
  g_pointer.x = 4 * 8;
  g_pointer.screen = s;
  int key = KEY_MOUS;
  inp_mouse_callback(MS_CB_FILTER, &key);
  ms_inquiry before{};
  sm_ms_state(&before);
  ASSERT_EQ(before.element, &f->elems[0]);
  fld_delete(f);
  ms_inquiry after{};
  sm_ms_state(&after);
  EXPECT_EQ(after.element, nullptr);
}

TEST_F(FieldDeleteTest, TheCurrentFieldAndGroupGoWithTheField) {
  grp_record *g = add_group(s, "choices");
  fld_record *a = add_field(s, 1, 1, 3, 1, "a");
  join_group(a, g);
  s->cur_elem = &a->elems[0];
  s->cur_elem_no = 1;
  s->cur_group = g;
  s->cur_group_no = g->index;
  fld_delete(a);
  EXPECT_EQ(s->cur_elem, nullptr);
  EXPECT_EQ(s->cur_elem_no, 0);
  EXPECT_EQ(s->cur_group, nullptr);
  EXPECT_EQ(s->cur_group_no, 0);
}

TEST_F(FieldDeleteTest, ANamedFieldOfABlockTellsTheBlocks) {
  fld_record *a = add_field(s, 1, 1, 3, 1, "total");
  add_field(s, 2, 1, 3, 1, "other");
  s->sflags |= SF_LDB;
  s->name_index_count = 2;  // as if the index were built
  const int32_t changes = fw::exe::state().ldb.changes;
  fld_delete(a);
  EXPECT_EQ(s->name_index_count, -1);
  EXPECT_EQ(fw::exe::state().ldb.changes, changes + 1);
}

TEST_F(FieldDeleteTest, MovingAFieldGoesThroughTheFieldSetting) {
  fld_record *f = add_field(s, 2, 3, 5, 2, "f");
  ASSERT_EQ(fld_move_to(f, 6, 10), 0);
  EXPECT_EQ(f->elems[0].row, 6);
  EXPECT_EQ(f->elems[0].col, 10);
  EXPECT_EQ(f->elems[1].row, 7);
  EXPECT_EQ(f->state_flags & FS_MOVING, 0);
  ASSERT_EQ(obj_move_by(f, -1, 2), 0);
  EXPECT_EQ(f->elems[0].row, 5);
  EXPECT_EQ(f->elems[0].col, 12);
  fld_record *card = add_field(s, 12, 1, 6, 1, "card", WT_TAB_CARD);
  EXPECT_EQ(fld_move_to(card, 15, 4), 0);  // a card stays with its deck
  EXPECT_EQ(card->elems[0].row, 12);
  EXPECT_EQ(card->elems[0].col, 1);
}

std::vector<void *> g_state_notes;
int record_state(int code, int, void *data) {
  if (code == PI_N_FIELD_STATE) g_state_notes.push_back(data);
  return 0;
}

TEST_F(FieldDeleteTest, ARoleMarksTheElementShowingItsOccurrence) {
  fld_record *btn = add_field(s, 3, 1, 6, 3, "btn", WT_PUSH);
  pi_notify_hook = record_state;
  g_state_notes.clear();
  ASSERT_EQ(scr_default_button_set(s, 1, 2), 0);
  EXPECT_EQ(g_state_notes, (std::vector<void *>{&btn->elems[1]}));
  EXPECT_TRUE(btn->elems[1].eflags[3] & EF3_REPAINT);
  EXPECT_FALSE(btn->elems[0].eflags[3] & EF3_REPAINT);
  btn->elems[1].eflags[3] = 0;
  g_state_notes.clear();
  scr_default_button_clear(s);
  EXPECT_EQ(g_state_notes, (std::vector<void *>{&btn->elems[1]}));
  EXPECT_TRUE(btn->elems[1].eflags[3] & EF3_REPAINT);
  // An occurrence that is not on screen marks nothing; the cancel button
  // tells the presentation interface nothing.
  g_state_notes.clear();
  ASSERT_EQ(scr_default_button_set(s, 1, 7), 0);
  EXPECT_TRUE(g_state_notes.empty());
  ASSERT_EQ(scr_cancel_button_set(s, 2, 3), 0);
  EXPECT_TRUE(g_state_notes.empty());
  EXPECT_TRUE(btn->elems[2].eflags[3] & EF3_REPAINT);
  EXPECT_EQ(s->cancel_button_no, 1);  // recorded by the field's first element
}

}  // namespace
