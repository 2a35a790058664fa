// Character display: redisplay marks.
#include "display/marking.h"

#include "screen/objects.h"

extern "C" {
// PENDING: character display refresh (disp_dirty_form_span and
// disp_dirty_window mark row spans of the display image); until the display
// lands the object model's own element and screen marks are all there is.
void disp_dirty_form_span(scr_record *screen, int row, int col, int length) {}
void disp_dirty_window(scr_record *screen) {}

// PENDING: character display (disp_element_at also passes over hidden
// fields and reads shifting fields' windows, disp_element_uncover frees the
// texts laid over an element); until it lands elements are found by their
// cells in element-table order and only the marks are cleared.
int disp_element_at(scr_record *screen, int row, int col) {
  if (!screen) return 0;
  for (uint32_t i = 0; i < screen->n_elems; ++i) {
    const fld_element *e = screen->elem_table[i];
    if (!e || !e->field) continue;
    if (e->row == row && col >= e->col && col < e->col + e->field->length) return static_cast<int>(i + 1);
    if (e->row > row || (e->row == row && e->col > col)) return -static_cast<int>(i + 1);
  }
  return 0;
}

void disp_element_uncover(fld_element *element, int) {
  if (element) element->eflags[3] &= static_cast<uint8_t>(~(EF3_REPAINT | EF3_COVERED));
}
}
