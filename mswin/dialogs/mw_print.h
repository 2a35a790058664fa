// Screen printing: the current form window, the MDI client area or the
// frame copied to a printer page as a device-independent bitmap.
#pragma once

extern "C" {

// Installed as "sm_mw_PrintScreen(i,i,i,i)". what: 1 the MDI client area,
// 2 the current form window with its frame, 3 the frame window, else the
// current form's client area; prompt non-zero shows the print dialog, 0
// prints on the default printer. 1 when printed, 0 when the dialog was
// cancelled, -4103 or -4104 when there is no printer, -1 after a message.
int sm_mw_PrintScreen(int what, int prompt);
// A new bitmap compatible with the device context holding a copy of the
// rectangle (a RECT) of it, or null.
void *mw_window_to_bitmap(void *dc, const void *rect);
// The bitmap as a DIB: *header (a BITMAPINFO with its colour table) and
// *bits, two blocks the caller frees with free(); 1, or 0 with neither.
int mw_bitmap_to_dib(void *dc, void *bitmap, void **header, void **bits);

}

namespace fw::mswin {

// The DIB bits per pixel for a bitmap's planes and bits: 1, 4, 8, 16 or 24.
int dib_bits_per_pixel(int planes, int bits);
// The header block's size: 40 bytes and 2, 16 or 256 colour entries for
// 1, 4 and 8 bits, none above.
int dib_header_size(int bits_per_pixel);

// The printed size of a width x height picture: scaled from the screen's
// resolution to the printer's, then down to the printable width and height
// with its aspect kept.
struct PrintSize {
  int width, height;
};
PrintSize print_target_size(int width, int height, int printer_dpi_x, int printer_dpi_y, int screen_dpi_x,
                            int screen_dpi_y, int page_width, int page_height);

}  // namespace fw::mswin
