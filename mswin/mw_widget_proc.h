// Control subclass procedures of the Windows driver: every widget window
// and the inner children of sliders, combo boxes and the grid's cell editor
// hand their messages to one router, which tells the engine what the user
// did directly to the control (mouse events, scrolling, help).
#pragma once

#include <cstdint>

struct mw_form_rec;
struct img_cache_entry;

extern "C" {

// The first visible occurrence of a list (kind 3) or multi-line text (4);
// -1 for other kinds.
int mw_widget_top(void *field_record, int kind);
// WM_SETCURSOR after the control's own answer: the form's cursor when one is
// set and neither the wait nor the help cursor is up (1), else RESULT.
intptr_t mw_widget_set_cursor(intptr_t result, unsigned message, mw_form_rec *form);
// Paints IMAGE over the whole client area of WINDOW (BeginPaint, once per
// monitor, the application palette realised around it, EndPaint).
void mw_widget_paint_picture(void *window, img_cache_entry *image);
// The window that last lost the focus with a selection, or null (tests).
void *mw_widget_remembered_selection(void);

}  // extern "C"

#ifdef _WIN32
#include <windows.h>
extern "C" {
// The router of mw_widget_proc and mw_widget_child_proc (mw_widgets.h).
LRESULT mw_widget_message(WNDPROC previous, mw_form_rec *form, void *field_record, HWND w, UINT m, WPARAM wp,
                          LPARAM lp);
}
#endif
