// The Windows printer and clipboard drivers' own records and the steps the
// tests reach directly: device-mode reconciliation with the paper table,
// scale and origin, and the font cache; the drivers and the report writer's
// Windows services callback. Windows only (GDI types).
#pragma once

#include <windows.h>

#include "report/output/output_object.h"
#include "report/output/page_setup.h"

extern "C" {

// The printer a print dialog chose: global blocks of DEVNAMES and DEVMODE.
struct rwd_printer_selection {
  HGLOBAL devnames;
  HGLOBAL devmode;
};

// One cached font.
struct rwd_gdi_font {
  rwd_gdi_font *next;
  LOGFONTA description;
  HFONT font;
};

// The driver data of both drivers.
struct rwd_gdi_context {
  int magic;
  HDC dc;
  HGLOBAL devmode;   // none for the clipboard
  HGLOBAL devnames;  // when the print dialog chose the printer
  int x_origin, y_origin;
  rwd_placement *placement;
  float x_scale, y_scale;  // device units per twip
  rwd_page_setup page;
  rwd_printer_selection *selection;
  char *output_name;
  char *doc_output;
  int doc_pending;
  int colors;
  HFONT font;
  rwd_gdi_font *fonts;
  int clipboard;  // 1 for the clipboard driver
  int borrowed;   // a nested report's: DC and blocks are the parent's
};

// One row of the paper table.
struct rwd_paper_size {
  const char *name;
  int code;  // DMPAPER_*
};
extern const rwd_paper_size rwd_paper_sizes[41];

// The paper code whose size lies within 5 twips (width and height summed)
// of the size given in twips; 0 when none.
int rwd_paper_code(int width, int height);
// Code page and character set, searched from the last row to the first.
extern const int rwd_codepage_charsets[13][2];
// The character set that suits an ANSI code page; 1 for another.
int rwd_codepage_charset(int codepage);
// Applies a page setup in twips to a device mode; 1 when anything changed.
int rwd_devmode_apply(DEVMODEA *devmode, const rwd_page_setup *setup);
// The paper name (rw_malloc), orientation and duplex a device mode says;
// duplex is left alone when the device mode has none.
void rwd_devmode_read(const DEVMODEA *devmode, char **paper, int *orientation, int *duplex);
// Writes a print request's paper (when not empty), orientation and duplex.
void rwd_devmode_write(DEVMODEA *devmode, const char *paper, int orientation, int duplex);
// Device units of a position in twips (x and y), and of a length.
int rwd_gdi_x(const rwd_gdi_context *context, int twips);
int rwd_gdi_y(const rwd_gdi_context *context, int twips);
// Takes the scale from the context's DC and the origin from the page's
// margins (printer), or 1.0 and 0 (clipboard).
void rwd_gdi_scale(rwd_gdi_context *context);
// The cached font of a text on the context's DC (made when new); null when
// it cannot be made. CODEPAGE 0: the system's ANSI code page.
HFONT rwd_gdi_font_get(rwd_gdi_context *context, const rwd_text_data *text, int codepage);
// Frees the fonts, the blocks, the names and the context.
void rwd_gdi_context_free(rwd_gdi_context *context);

// The Windows services callback of the report writer.
int rwv_gui_services(int request, int object, void *argument);
// Fills the report writer's services slot with it; 1.
int rwv_gui_services_install(void);

// The Windows printer and clipboard drivers.
int rwd_windows_driver(int device, int code, void *argument);
int rwd_clipboard_driver(int device, int code, void *argument);

}  // extern "C"
