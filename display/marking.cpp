// Character display: redisplay marks.
#include "display/marking.h"

extern "C" {
// PENDING: character display refresh (disp_dirty_form_span and
// disp_dirty_window mark row spans of the display image); until the display
// lands the object model's own element and screen marks are all there is.
void disp_dirty_form_span(scr_record *screen, int row, int col, int length) {}
void disp_dirty_window(scr_record *screen) {}
}
