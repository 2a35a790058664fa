// Window and text utilities of the driver that need GDI.
#include <windows.h>

#include "mswin/mw_driver.h"
#include "mswin/dialogs/mw_help.h"
#include "mswin/mw_pending.h"
#include "mswin/mw_widgets.h"
#include "pi/pi_field.h"
#include "pi/access/screens.h"
#include "pi/access/window_stack.h"

namespace {

// Measures count characters of text in dc or, when dc is null, in the driver's info_dc. Returns 0
// with cx and cy untouched when neither exists.
int gdi_measure(void *dc, const char *text, int count, int tab_width, int *cx, int *cy) {
  HDC hdc = static_cast<HDC>(dc ? dc : mw_globals_get()->info_dc);
  if (!hdc) return 0;
  if (tab_width == 0) {
    SIZE s{};
    GetTextExtentPoint32A(hdc, text, count, &s);
    *cx = s.cx;
    *cy = s.cy;
  } else {
    // A single stop makes GDI repeat tabs at multiples of tab_width. The result packs the width in
    // the low word and the height in the high word.
    INT stop = tab_width;
    DWORD both = GetTabbedTextExtentA(hdc, text, count, 1, &stop);
    *cx = LOWORD(both);
    *cy = HIWORD(both);
  }
  return 1;
}

// Initialised for its side effect: the lambda installs gdi_measure before main runs.
const bool g_measure_set = [] {
  mw_text_measure = gdi_measure;
  return true;
}();

}  // namespace

extern "C" {

void mw_help_for_field(void *widget, int field, const char *text) {
  auto *f = static_cast<mw_field_rec *>(widget);
  fld_element *e = f && f->record ? f->record->element : nullptr;
  // For a positive field number the element's own help text replaces the caller's.
  if (e && field > 0) text = pi_field_help_text(e);
  // Else the help of the widget's own screen, or of the current one.
  if (!text) text = pi_screen_help_text(e && e->field ? e->field->screen : pi_current_screen());
  if (text || widget) sm_mw_winhelp_hook(text);
}

void mw_bitmap_size(void *bitmap, int *width, int *height) {
  // Zeroed first, so a null bitmap reports 0 by 0.
  BITMAP bm{};
  if (bitmap) GetObjectA(static_cast<HBITMAP>(bitmap), sizeof bm, &bm);
  if (width) *width = bm.bmWidth;
  if (height) *height = bm.bmHeight;
}

// A null instance selects the bitmaps predefined by Windows, so id is a system ordinal.
void *mw_system_bitmap(int id) { return LoadBitmapA(nullptr, MAKEINTRESOURCEA(id)); }

void mw_rect_grow_bottom(void *rect, int amount) { static_cast<RECT *>(rect)->bottom += amount; }

void mw_rect_grow_right(void *rect, int amount) { static_cast<RECT *>(rect)->right += amount; }

}  // extern "C"
