// Squeezing a screen to its contents.
#include <cstring>
#include <string>
#include <vector>

#include "display/grid_descriptor.h"
#include "executive/tests/exe_fixture.h"
#include "executive/screen_open.h"
#include "executive/window_shrink.h"
#include "executive/window_stack.h"
#include "screen/texts_boxes.h"

using namespace fwtest;

namespace {

class ShrinkTest : public ExecTest {};

struct Case {
  const char *what;
  int label_row;  // -1: nothing beside the array
  int rows, elems, end_row;
};

TEST_F(ShrinkTest, EmptyTrailingOccurrencesAndTheirRowsGo) {
  const Case cases[] = {
      {"array alone", -1, 7, 3, 6},
      {"label beside element 7", 8, 11, 7, 10},
      {"label beside the last element", 11, 14, 10, 13},
  };
  for (const Case &c : cases) {
    scr_record *s = new_screen(14, 40);
    scr_display_text_new(s, 0, 1, 5, 7, "Title");
    fld_record *f = add_field(s, 2, 2, 8, 10, "a");
    if (c.label_row >= 0) scr_display_text_new(s, c.label_row, 20, 4, 7, "Note");
    obj_display_text *end = scr_display_text_new(s, 13, 1, 3, 7, "End");
    for (int i = 0; i < 3; ++i) std::memcpy(f->elems[i].text, ("v" + std::to_string(i + 1)).c_str(), 2);
    fld_record *ok = add_field(s, 13, 30, 4, 1, "ok", WT_PUSH);
    ASSERT_EQ(exe_window_push(s, s, 0, 0, 1), 0) << c.what;
    s->default_button_no = ok->elems[0].number;

    EXPECT_EQ(sm_shrink_to_fit(), 0) << c.what;
    EXPECT_EQ(s->rows, c.rows) << c.what;
    EXPECT_EQ(s->cols, 40) << c.what;
    EXPECT_EQ(f->n_elems, c.elems) << c.what;
    EXPECT_EQ(end->row, c.end_row) << c.what;
    ASSERT_GE(f->n_elems, 3) << c.what;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(f->elems[i].row, 2 + i) << c.what;
      EXPECT_EQ(std::string(f->elems[i].text, 2), "v" + std::to_string(i + 1)) << c.what;
    }
    EXPECT_EQ(s->n_elems, static_cast<uint32_t>(c.elems + 1)) << c.what;
    // The button followed its new element number.
    EXPECT_EQ(s->default_button_no, ok->elems[0].number) << c.what;
    EXPECT_EQ(ok->elems[0].number, c.elems + 1) << c.what;
    EXPECT_EQ(ok->elems[0].row, c.end_row) << c.what;
    sm_close_window();
  }
}

}  // namespace

namespace {

// A row of five three-character elements, two holding values, and two labels
// under the fourth element: it stays with the blank columns between the
// elements that stay, and only the columns of the fifth go.
TEST_F(ShrinkTest, ColumnsOfDroppedElementsGoAndBlanksBetweenKeptOnesStay) {
  scr_record *s = new_screen(5, 30);
  fld_record *f = add_field(s, 2, 2, 3, 5, "h");
  for (int i = 0; i < 5; ++i) {
    f->elems[i].row = 2;
    f->elems[i].col = static_cast<uint8_t>(2 + 4 * i);
  }
  std::memcpy(f->elems[0].text, "abc", 3);
  std::memcpy(f->elems[1].text, "def", 3);
  obj_display_text *left = scr_display_text_new(s, 4, 12, 2, 7, "ab");
  obj_display_text *right = scr_display_text_new(s, 4, 15, 2, 7, "cd");
  obj_display_text *edge = scr_display_text_new(s, 0, 29, 1, 7, "X");
  ASSERT_EQ(exe_window_push(s, s, 0, 0, 1), 0);

  EXPECT_EQ(sm_shrink_to_fit(), 0);
  EXPECT_EQ(s->cols, 26);  // columns 17..20 went
  EXPECT_EQ(s->rows, 5);
  ASSERT_EQ(f->n_elems, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(f->elems[i].col, 2 + 4 * i) << i;
  EXPECT_EQ(std::string(f->elems[1].text, 3), "def");
  EXPECT_EQ(left->col, 12);
  EXPECT_EQ(right->col, 15);
  EXPECT_EQ(edge->col, 25);
  sm_close_window();
}

TEST_F(ShrinkTest, AGridWithoutMembersGoesWithItsRows) {
  scr_record *s = new_screen(12, 30);
  scr_display_text_new(s, 0, 1, 5, 7, "Title");
  obj_box *grid = scr_box_new(s, 2, 1, 8, 20, 7);
  grid->bflags = (grid->bflags & ~BF_KIND_BITS) | BF_GRID;
  ASSERT_EQ(grid_descriptor_create(grid), 0);
  obj_box *frame = scr_box_new(s, 9, 1, 10, 20, 7);
  obj_display_text *end = scr_display_text_new(s, 11, 1, 3, 7, "End");
  ASSERT_EQ(exe_window_push(s, s, 0, 0, 1), 0);

  EXPECT_EQ(sm_shrink_to_fit(), 0);
  ASSERT_EQ(s->boxes, frame);
  EXPECT_EQ(frame->next, nullptr);
  EXPECT_EQ(s->rows, 5);  // rows 2..8 went
  EXPECT_EQ(frame->top, 2);
  EXPECT_EQ(frame->bottom, 3);
  EXPECT_EQ(end->row, 4);
  sm_close_window();
}

struct Note {
  int code, arg;
  void *data;
  intptr_t size[5];
};
std::vector<Note> &notes() {
  static std::vector<Note> n;
  return n;
}

TEST_F(ShrinkTest, ADriverHearsOfWhatMovesAndOfTheNewSize) {
  scr_record *s = new_screen(14, 40);
  fld_record *f = add_field(s, 2, 2, 8, 10, "a");
  std::memcpy(f->elems[0].text, "v1", 2);
  obj_display_text *end = scr_display_text_new(s, 13, 1, 3, 7, "End");
  obj_box *frame = scr_box_new(s, 12, 20, 13, 30, 7);
  ASSERT_EQ(exe_window_push(s, s, 0, 0, 1), 0);
  notes().clear();
  pi_notify_hook = [](int code, int arg, void *data) {
    Note n{code, arg, data, {}};
    if (code == PI_N_SIZE_CHANGED) std::memcpy(n.size, data, sizeof n.size);
    notes().push_back(n);
    return code == PI_N_SIZE_CHANGED ? 9 : 0;
  };

  EXPECT_EQ(sm_shrink_to_fit(), 9);  // the driver's answer to the new size
  pi_notify_hook = nullptr;
  EXPECT_EQ(s->rows, 5);  // rows 3..11 went
  auto heard = [](int code, void *object) {
    for (const Note &n : notes())
      if (n.code == code && n.data == object) return true;
    return false;
  };
  EXPECT_TRUE(heard(PI_N_LABEL_MOVE, end));
  EXPECT_TRUE(heard(PI_N_BOX_MOVE, frame));
  EXPECT_FALSE(heard(PI_N_BOX_MOVE, f));  // its first element stays where it was
  ASSERT_FALSE(notes().empty());
  const Note &last = notes().back();
  ASSERT_EQ(last.code, PI_N_SIZE_CHANGED);
  EXPECT_EQ(last.size[0], reinterpret_cast<intptr_t>(s));
  EXPECT_EQ(last.size[1], 14);
  EXPECT_EQ(last.size[2], 40);
  EXPECT_EQ(last.size[3], 5);
  EXPECT_EQ(last.size[4], 40);
  EXPECT_EQ(s->layout_changed, 1);
  sm_close_window();
}

}  // namespace
