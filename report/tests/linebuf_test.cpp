// Line buffers: lines of output objects, their heights and the shrinking
// of a line's blank top.
#include <tuple>
#include <vector>

#include "report/engine/helpers.h"
#include "report/engine/rw_linebuf.h"
#include "report/tests/report_fixture.h"

namespace {

// An output object with a text (hidden for a placeholder) in a cell of 100.
rwd_output_object *text_object(int y, int height, bool placeholder) {
  rwd_output_object *o = rwd_object_new();
  auto *t = static_cast<rwd_text_data *>(rw_malloc(sizeof(rwd_text_data)));
  t->text = rw_strndup(placeholder ? "" : "x", -1);
  if (placeholder) t->attributes = RWD_ATTR_HIDDEN;
  o->flags = RWD_CLASS_TEXT | (placeholder ? RWD_OBJ_HIDDEN : 0);
  o->class_data = t;
  o->y = y;
  o->height = height;
  o->count = 1;
  o->cell_width = o->cell_height = 100;
  return o;
}

std::vector<rwd_output_object *> objects_of(const rw_buffer_line *line) {
  std::vector<rwd_output_object *> v;
  for (rwd_output_object *o = line ? line->objects : nullptr; o; o = o->next) v.push_back(o);
  return v;
}

using LineBufferTest = fwreport::ReportTest;

TEST_F(LineBufferTest, EndingALineOnAnEmptyBufferMakesItWithItsMarkerOnly) {
  rw_handle b = rw_linebuf_new();
  ASSERT_NE(b, 0);
  int height = 240;
  EXPECT_EQ(rw_linebuf_end_line(b, 2, 144, &height, 1, 0), 0);
  rw_buffer_line *line = rw_linebuf_first_line(b);
  ASSERT_NE(line, nullptr);
  auto objects = objects_of(line);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0]->flags, static_cast<uint32_t>(RWD_OBJ_LINE_MARKER | RWD_OBJ_SKIP_MARKER));
  EXPECT_EQ(std::make_tuple(line->height, line->indent, line->justification), std::make_tuple(240, 144, 2));
  EXPECT_EQ(rw_linebuf_total_height(b), 240);
  EXPECT_EQ(rw_linebuf_max_height(b), 240);
  rw_linebuf_free(b);
  EXPECT_EQ(rw_linebuf_first_line(b), nullptr);
}

TEST_F(LineBufferTest, ShrinkingCutsTheBlankTopOfALine) {
  struct Case {
    const char *what;
    int placeholder;  // hundredths of the line's top a placeholder holds; 0 none
    bool markers_only;
    int height_after, visible_y_after;
  };
  const Case cases[] = {
      {"object 40 down", 0, false, 60, 0},
      {"placeholder keeps its space", 30, false, 90, 30},
      {"placeholder reaching the object", 40, false, 100, 40},
      {"placeholder below the object's top", 60, false, 100, 40},
      {"markers only", 0, true, 100, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    rw_handle b = rw_linebuf_new();
    rwd_output_object *visible = nullptr;
    if (c.markers_only) {
      ASSERT_EQ(rw_linebuf_add_marker(b, RWD_OBJ_COUNT_MARKER), 0);
    } else {
      if (c.placeholder) {
        ASSERT_EQ(rw_linebuf_add(b, text_object(0, c.placeholder, true)), 0);
      }
      visible = text_object(40, 20, false);
      ASSERT_EQ(rw_linebuf_add(b, visible), 0);
      EXPECT_EQ(rw_linebuf_max_height(b), 60);
    }
    int height = 100;
    rw_linebuf_end_line(b, 0, 0, &height, 0, 1);
    EXPECT_EQ(height, c.height_after);
    EXPECT_EQ(rw_linebuf_total_height(b), c.height_after);
    if (visible) {
      EXPECT_EQ(visible->y, c.visible_y_after);
    }
    rw_linebuf_free(b);
  }
}

// The maximum counts the lowest object bottom of the open line on top of
// the completed lines; a line takes the cell height of its last object; an
// object's y counts within its line (modulo 100).
TEST_F(LineBufferTest, HeightsAddUpLineByLine) {
  rw_handle b = rw_linebuf_new();
  ASSERT_EQ(rw_linebuf_add(b, text_object(40, 20, false)), 0);
  EXPECT_EQ(rw_linebuf_max_height(b), 60);
  EXPECT_EQ(rw_linebuf_total_height(b), 0);
  int height = 100;
  rw_linebuf_end_line(b, 0, 0, &height, 0, 0);
  EXPECT_EQ(std::make_tuple(rw_linebuf_line_count(b), rw_linebuf_total_height(b), rw_linebuf_max_height(b)),
            std::make_tuple(1, 100, 100));
  rwd_output_object *low = text_object(150, 80, false);
  low->cell_height = 200;
  ASSERT_EQ(rw_linebuf_add(b, low), 0);
  // (50 + 80) hundredths of a 200 cell below the first line.
  EXPECT_EQ(rw_linebuf_max_height(b), 100 + 260);
  rw_buffer_line *first = rw_linebuf_first_line(b);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->next, nullptr);
  EXPECT_EQ(first->next->height, 200);
  height = 200;
  rw_linebuf_end_line(b, 0, 0, &height, 0, 0);
  EXPECT_EQ(std::make_tuple(rw_linebuf_line_count(b), rw_linebuf_total_height(b), rw_linebuf_max_height(b)),
            std::make_tuple(2, 300, 360));
  EXPECT_EQ(objects_of(first->next).size(), 2u);  // its marker and the object
  rw_linebuf_free(b);
}

TEST_F(LineBufferTest, MissingBufferRefusesObjects) {
  rwd_output_object *o = text_object(0, 100, false);
  EXPECT_EQ(rw_linebuf_add(0, o), 1);
  EXPECT_EQ(rw_linebuf_add_marker(0, RWD_OBJ_COUNT_MARKER), 1);
  rwd_object_free(o);
  rw_free(o);
}

}  // namespace
