// Viewports: the cursor kept in view and followed, contents extent and
// screen size.
#pragma once

struct scr_record;

extern "C" {
// Keeps the current screen's cursor inside its visible part.
void exe_view_keep_cursor(void);
// Scrolls a screen's view to follow its cursor; the presentation layer's
// answer under a driver, else 0.
int exe_view_follow(scr_record *screen);
// Brings a screen's view up to date before the display is refreshed: it
// follows the cursor when the cursor moved since the view last did.
void exe_viewport_update(scr_record *screen);
// Rows and columns the contents need (at most 254), and the same at most
// the screen's own size.
void exe_view_extent(scr_record *screen, int *rows, int *cols);
void exe_view_extent_clipped(scr_record *screen, int *rows, int *cols);
// Changes a screen's size with its resize function: 0, -1 for bad
// arguments, 4 when the editor vetoes, else the bits of exe_screen_set_size.
int exe_screen_resize(scr_record *screen, int rows, int cols);
void exe_screen_resize_if(int rows, int cols);
// Sets the size, never below the contents when shrinking: bit 1 when the
// rows, bit 2 when the columns were raised to fit.
int exe_screen_set_size(scr_record *screen, int rows, int cols);
void exe_screen_fit_extent(scr_record *screen);
// 1 when the object has presentation flag 157 or 158 set (the presentation
// layer's scan of a screen asks).
int exe_obj_has_pi_flags(int kind, void *object);
}
