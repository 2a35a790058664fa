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
// The display area of a window's monitor (a RECT): with several monitors
// the one nearest the window (null: the first form window of the stack, else
// the frame), else the whole screen.
void mw_display_area(void *window, void *rect);
void mw_display_size(void *window, int *width, int *height);
// The client rectangle (a RECT) as it would be without the window's scroll bars.
void mw_client_rect_noscroll(void *window, void *rect);
// Both scroll bars of a form window for contents of width x height.
void mw_set_scroll_ranges(void *window, int width, int height, int force);
// Scrolls a form window's contents to the position (x, y).
void mw_form_scroll_to(void *window, int x, int y);
// The core element a widget window shows (its property 0); null otherwise.
void *mw_window_element(void *window);
// The window showing an occurrence of a field; null when none.
void *mw_occurrence_hwnd(void *field_record, int occurrence, void **node);
// The answer to a control-colour message for a control of a form.
intptr_t mw_control_colors(void *dc, void *control, intptr_t default_result);
// The fonts of every open form built again (the application font changed).
int mw_forms_refresh_fonts(void);

// The form ops (data: the form record, or a geometry request).
int mw_form_create(void *data, int arg);
int mw_form_destroy(void *data, int arg);
int mw_form_enable_top(void *data, int arg);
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
// Op 0x030E: the form's origin, always (0, 0).
int mw_form_origin(void *data, int arg);
int mw_form_move(void *data, int arg);
int mw_form_scroll(void *data, int arg);
int mw_form_reapply_size(void *data, int arg);
int mw_form_colors(void *data, int arg);
int mw_form_title(void *data, int arg);
int mw_form_restyle(void *data, int arg);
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
// The procedure of both form window classes; `pass` takes what it leaves.
LRESULT mw_form_proc(HWND w, UINT m, WPARAM wp, LPARAM lp, WNDPROC pass);
LRESULT CALLBACK mw_mdi_form_proc(HWND w, UINT m, WPARAM wp, LPARAM lp);
LRESULT CALLBACK mw_dialog_form_proc(HWND w, UINT m, WPARAM wp, LPARAM lp);
// Runs `fn` once, or once per monitor the paint rectangle meets when there
// are several and desktop composition is off; the number of calls.
int mw_paint_per_monitor(void *dc, const void *paint, void (*fn)(HDC, const RECT *, void *), void *data);
}
#endif
