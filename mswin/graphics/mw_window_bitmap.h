// Copies of windows as bitmaps and device-independent bitmaps, which screen
// printing and window snapshots share.
#pragma once

#include <windows.h>

extern "C" {
// A new bitmap compatible with `dc` holding a copy of the rectangle, or null.
HBITMAP mw_window_to_bitmap(HDC dc, const RECT *rect);
// The bitmap as a DIB: 1 with the header block (with its colour table) and
// the pixel rows in two heap blocks (sm_ffree), or 0.
int mw_bitmap_to_dib(HDC dc, HBITMAP bitmap, BITMAPINFO **header, void **bits);
}
