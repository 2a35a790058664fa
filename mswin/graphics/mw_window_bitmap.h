// Copies of windows as bitmaps and device-independent bitmaps, which screen
// printing and window snapshots share. Handles are plain pointers.
#pragma once

extern "C" {
// A new bitmap compatible with the device context holding a copy of the
// rectangle (a RECT) of it, or null.
void *mw_window_to_bitmap(void *dc, const void *rect);
// The bitmap as a DIB: *header (a BITMAPINFO with its colour table) and
// *bits, two blocks the caller frees with free(); 1, or 0 with neither.
int mw_bitmap_to_dib(void *dc, void *bitmap, void **header, void **bits);
}
