// Form windows of the Windows driver: the driver record of a form, the
// window properties that lead back to the engine, and the form ops.
#pragma once

#include <cstdint>

#include "mswin/graphics/mw_graphics.h"

struct pi_form_rec;

extern "C" {

// Flags of mw_form_rec.
enum {
  MW_FORM_SIZED = 0x1,        // sized by the driver
  MW_FORM_PLACED = 0x2,       // positioned by the driver
  MW_FORM_CLOSING = 0x4,      // neither erased nor painted
  MW_FORM_3D = 0x8,           // 3-D look
  MW_FORM_NO_ACTIVATE = 0x10, // not to be activated
  MW_FORM_TILED = 0x40,       // the background picture is tiled
};

struct mw_form_rec {
  int length;
  pi_form_rec *form;
  void *window;
  void *drawing_window;
  mw_brush_pair background;
  mw_logfont font_desc;
  void *font;  // from the GDI cache; null for the application font
  int reserved0;
  int char_height;
  int char_width;
  int16_t scroll_y;
  int16_t scroll_x;
  int16_t requested_height;
  int16_t requested_width;
  void *icon;
  void *cursor;
  void *picture;
  int reserved1;
  unsigned flags;
  int iconic_when_hidden;
  uint32_t color_state;
  char *screen_name;
  void *nodes;  // the form's drawing nodes
};

// What a window handle is.
struct mw_window_info {
  void *window;
  int class_code;   // 1 widget, -200 MDI form, -300 top-level or dialog form, else the id
  int object_kind;  // 2 field element, 0 screen, 8 other id-0 window, 13 other
  void *record;
  void *object;
  void *screen;
  int occurrence;
};

int mw_set_window_prop(void *window, int index, void *value);
void *mw_get_window_prop(void *window, int index);
void *mw_remove_window_prop(void *window, int index);
void *mw_classify_window(void *window, mw_window_info *info);
void *mw_form_of_window(int mode, void *window);
void *mw_screen_of_window(void *window);
void *mw_form_hwnd(void *form);
int mw_form_window_state(void *form);  // 1 minimised, 2 maximised, else 0
int mw_form_destroy_step(void *window);
void mw_form_cell_metrics(mw_form_rec *record);
void mw_form_free_record(mw_form_rec *record);
// The display area of a window's monitor (a RECT).
void mw_display_area(void *window, void *rect);

// The form ops (data: the form record, or a geometry request).
int mw_form_create(void *data, int arg);
int mw_form_destroy(void *data, int arg);
int mw_form_enable(void *data, int arg);
int mw_form_show(void *data, int arg);
int mw_form_hide(void *data, int arg);
int mw_form_has_window(void *data, int arg);
int mw_form_get_pos(void *data, int arg);
int mw_form_cell_size(void *data, int arg);
int mw_form_get_wsize(void *data, int arg);
int mw_form_get_size(void *data, int arg);
int mw_form_get_csize(void *data, int arg);
int mw_form_get_scroll(void *data, int arg);
int mw_desktop_size(void *data, int arg);
int mw_form_move(void *data, int arg);
int mw_form_colors(void *data, int arg);
int mw_form_title(void *data, int arg);
int mw_form_style(void *data, int arg);
int mw_form_font(void *data, int arg);
int mw_form_set_size(void *data, int arg);
int mw_form_resize(void *data, int arg);
int mw_form_3d(void *data, int arg);
int mw_form_park(void *data, int arg);
int mw_mdi_origin(void *data, int arg);

}  // extern "C"

#ifdef _WIN32
#include <windows.h>
extern "C" {
LRESULT CALLBACK mw_mdi_form_proc(HWND w, UINT m, WPARAM wp, LPARAM lp);
LRESULT CALLBACK mw_dialog_form_proc(HWND w, UINT m, WPARAM wp, LPARAM lp);
// Runs `fn` once, or once per monitor the paint rectangle meets when there
// are several and desktop composition is off; the number of calls.
int mw_paint_per_monitor(void *dc, const void *paint, void (*fn)(HDC, const RECT *, void *), void *data);
}
#endif
