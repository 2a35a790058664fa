// Character display: marking screen cells for redisplay.
#pragma once

struct scr_record;

extern "C" {
// Marks a span of a screen row for redisplay, clipped to the screen.
void disp_dirty_form_span(scr_record *screen, int row, int col, int length);
// Marks the window's whole rectangle for redisplay.
void disp_dirty_window(scr_record *screen);
}
