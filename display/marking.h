// Character display: marking screen cells for redisplay.
#pragma once

struct scr_record;
struct fld_element;

extern "C" {
// Marks a span of a screen row for redisplay, clipped to the screen.
void disp_dirty_form_span(scr_record *screen, int row, int col, int length);
// Marks the window's whole rectangle for redisplay.
void disp_dirty_window(scr_record *screen);
// The element number at a position of a screen; when none, the negative
// number of the next element in position order (0 when none follows).
int disp_element_at(scr_record *screen, int row, int col);
// Clears an element's redisplay mark; with a mode other than -1 frees the
// display texts laid over it; then clears its covered mark.
void disp_element_uncover(fld_element *element, int mode);
}
