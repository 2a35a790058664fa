// Character display: sm_bkrect, a background colour for a rectangle of the
// current form. The colour is kept as background texts (display texts of
// kind 4, drawn before the fields) and put into the background part of the
// plain texts and elements that start inside the rectangle.
#include <algorithm>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/display_state.h"
#include "screen/colours.h"
#include "screen/texts_boxes.h"

namespace fd = fw::display;

namespace {

enum { TEXT_PLAIN = 0, TEXT_BACKGROUND = 4 };
constexpr uint32_t kBackgroundBits = 0x700 | 0x4000 | 0x8000;

obj_display_text *background_text(scr_record *s, int row, int col, int n, uint32_t attr, const char *chars) {
  if (n <= 0) return nullptr;
  obj_display_text *t = scr_display_text_new(s, row, col, n, attr, chars);
  if (t) t->hidden = TEXT_BACKGROUND;
  return t;
}

// Replaces the background texts of a row that overlap [c1, c2] by their
// parts outside it, then lays a blank background text over the span.
void colour_row(scr_record *s, int row, int c1, int c2, uint32_t attr) {
  std::vector<obj_display_text *> hit;
  for (obj_display_text *t = s->texts; t; t = t->next)
    if (t->hidden == TEXT_BACKGROUND && t->row == row && t->col <= c2 && t->col + t->length - 1 >= c1)
      hit.push_back(t);
  for (obj_display_text *t : hit) {
    const std::string chars(t->text ? t->text : "", t->length);
    const int start = t->col, end = t->col + t->length - 1;
    const uint32_t old = t->attr;
    scr_display_text_free(t);
    if (start < c1) background_text(s, row, start, c1 - start, old, chars.data());
    if (end > c2) background_text(s, row, c2 + 1, end - c2, old, chars.data() + (c2 + 1 - start));
  }
  const std::string blanks(static_cast<size_t>(c2 - c1 + 1), ' ');
  background_text(s, row, c1, c2 - c1 + 1, attr, blanks.data());
}

}  // namespace

extern "C" int sm_bkrect(int row, int col, int rows, int cols, int attribute) {
  // Without a display there are no windows to colour.
  if (fd::output_off()) return 2;
  scr_record *s = fd::top_window();
  if (!s || row < 0 || col < 0 || rows < 1 || cols < 1 || row >= s->rows || col >= s->cols) return -1;
  int result = 0;
  int last_row = row + rows - 1, last_col = col + cols - 1;
  if (last_row >= s->rows) {
    last_row = s->rows - 1;
    result = 1;
  }
  if (last_col >= s->cols) {
    last_col = s->cols - 1;
    result = 1;
  }
  disp_dirty_window(s);
  const uint32_t attr = static_cast<uint32_t>(attribute);
  for (int r = row; r <= last_row; ++r) colour_row(s, r, col, last_col, attr);
  // Plain texts starting on the rectangle's rows and reaching into its
  // columns take the new background.
  for (obj_display_text *t = s->texts; t; t = t->next)
    if (t->hidden == TEXT_PLAIN && t->length > 0 && t->row >= row && t->row <= last_row && t->col <= last_col &&
        t->col + t->length - 1 >= col)
      t->attr = (t->attr & ~kBackgroundBits) | attr;
  // So do the elements whose first cell lies inside it.
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    fld_element *e = s->elem_table[i];
    if (e->row < row || e->row > last_row || e->col < col || e->col > last_col) continue;
    uint32_t base = e->override_attr ? e->override_attr : fld_elem_attr(e);
    fld_elem_set_override_attr(e, (base & ~kBackgroundBits) | attr);
    disp_mark_element(e);
  }
  return result;
}
