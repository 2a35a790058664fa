// Routines of the driver that are not built yet: each answers as an op the
// driver does not carry out (0), so that the presentation layer goes on.
#pragma once

extern "C" {
int mw_clip_free_text(void *data, int arg);
int mw_sel_get(void *data, int arg);
int mw_sel_set(void *data, int arg);
int mw_sel_clear(void *data, int arg);
int mw_sel_all(void *data, int arg);
int mw_drop_get_text(void *data, int arg);
int mw_drop_free_text(void *data, int arg);
int wc_list_sel_save(void *data, int arg);
int mw_toolbar_create(void *data, int arg);
int mw_toolbar_destroy(void *data, int arg);
int mw_toolbar_show(void *data, int arg);
int mw_toolbar_add(void *data, int arg);
int mw_toolbar_delete(void *data, int arg);
int mw_toolbar_change(void *data, int arg);
int mw_toolbar_sync(void *data, int arg);
int mw_toolbar_flag(void *data, int arg);
int mw_toolbar_get_info(void *data, int arg);
int mw_toolbar_set_info(void *data, int arg);
int mw_caret_get_pos(void *data, int arg);
int mw_caret_visibility(void *data, int arg);
int mw_caret_insert_mode(void *data, int arg);
int mw_caret_place(void *data, int arg);
// Routines of other driver topics that start-up, the entry and the event
// step call.
int mw_split_call(int op, int arg, void *data);
int mw_help_hook_installed(void);
void mw_output_collect(const char *text);
void mw_output_flush(void);
void mw_output_close(void);
int mw_register_other_classes(void *instance);
// The driver's entries in its support library's services table (slots
// 48-55), filled when it registers its window classes.
void mw_services_fill_driver(void);
int mw_is_mdi_child(void *window);
// The driver's script functions (their arguments come by prototype).
int sm_mw_PrintScreen(void);
int sm_mw_DismissIntroPixmap(void);
}
