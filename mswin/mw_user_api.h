// The Windows user API: what installed C functions and scripts may reach of
// the driver's windows (the program's start arguments, the frame and MDI
// client, the window of a form or any widget) and the mailing of a window
// snapshot as a JPEG attachment. Handles are plain pointers here.
#pragma once

struct scr_record;

extern "C" {

// The kept start arguments (sm_mw_save_main_args, mswin.h).
void *sm_mw_get_instance(void);
void *sm_mw_get_prev_instance(void);
int sm_mw_get_cmd_show(void);
void *sm_mw_get_frame_wnd(void);
void *sm_mw_get_client_wnd(void);

// Each of these first lets the presentation layer finish its pending work
// and drain the events, so that windows asked for exist.
// The current screen's form window, or null.
void *sm_mw_drawingarea(void);
// The widget window of a field number of the current screen; an array shown
// in one window (list, multi-line text, grid) answers with that window for
// every element. Null when there is none.
void *sm_mw_widget(int field_number);
// The window of a named object: a screen's form window, a field's widget, a
// display text's label, a box's grid, chart or tab deck, the application's
// frame. Null for other objects and for objects without a window.
void *sm_mwn_widget(const char *name);
// The widget of element `element` (0 counts as 1) of a named field, or null.
void *sm_mwe_widget(const char *name, int element);

// Attaches a JPEG snapshot of the object's window to a mail message (by id
// or by name): the attachment's position (positive), -11 for a quality
// outside 0 to 100, -3 no such message, -4 not a message or no window, -9
// when the image could not be made or written. The attachment is named
// `attachment`, or after the object when that is empty.
int sm_mail_widget(int message, const char *object, const char *attachment, int quality);
int sm_n_mail_widget(const char *message, const char *object, const char *attachment, int quality);

// The script functions' forms of the handle functions: a window handle is
// 32 bits wide on every Windows, so it fits the script's integer (of a
// module handle above 4 GB only the low half is given).
int mw_script_get_instance(void);
int mw_script_get_prev_instance(void);
int mw_script_get_frame_wnd(void);
int mw_script_get_client_wnd(void);
int mw_script_widget(int field_number);
int mw_script_n_widget(const char *name);
int mw_script_e_widget(const char *name, int element);


// Within the driver, without draining the events first: the widget window
// of a field number on a screen, and the window of a named object with the
// object and its kind (-1 when the name names none).
void *mw_user_widget_of(scr_record *screen, int field_number);
void *mw_user_object_window(const char *name, int *kind, void **object);

}  // extern "C"
