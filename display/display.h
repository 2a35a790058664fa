// Character display: the services the rest of the engine calls.
#pragma once

extern "C" {
// Shows a message as an error on the message line or in a message window;
// the catalog text of `number` when `text` is null.
void sm_fqui_msg(int number, const char *text);
void sm_qui_msg(const char *text);
// Shows a message, in the same form, as an error of the current field.
void sm_fquiet_err(int number, const char *text);
}

extern "C" {
int sm_mncrinit6(void);  // menu display driver and menu manager
int sm_mnscript_load(int scope, const char *name);
int sm_mnscript_unload(int scope, const char *name);
int mn_display_driver_installed(void);
int sbar_init(void);
int mline_show_status(const char *text, int attribute);
int sm_delay_cursor(int mode);
int disp_reset_buffers(void);
int disp_clear_screen(void);
int disp_set_attribute(int attribute);
extern int disp_first_row;          // 1 while the menu bar takes the top row
extern unsigned char disp_busy[2];  // busy indicator
extern int mline_status_attr;       // status-line attribute
int disp_free_work_buffers(void);
int disp_terminate_scroll_drivers(void);
// Chart engine.
typedef int (*chart_hook_fn)(int op, int arg, void *data);
extern chart_hook_fn chart_hook;
int chart_desc_check(void);
void chart_atexit_register(void);
// Display geometry used to size the work buffers.
int disp_usable_lines(void);
int disp_physical_lines(void);
int disp_columns(void);
unsigned disp_extra_attr_word(void);
// Derives the character display's own settings from the video strings.
int disp_video_settings(void);
// The character display's option mask (initially 15; 0 under the
// presentation interface).
extern int disp_option_mask;
}
