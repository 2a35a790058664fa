// Screen size: resizing a screen and the extent of its viewport.
#pragma once

struct scr_record;

extern "C" {
// Resizes a screen to rows x columns (1..254 each) and resets its viewport;
// 0, or -1 when the size is refused.
int exe_screen_resize(scr_record *screen, int rows, int columns);
// The screen's current viewport extent, clipped to its size.
void exe_view_extent_clipped(scr_record *screen, int *rows, int *columns);
}
