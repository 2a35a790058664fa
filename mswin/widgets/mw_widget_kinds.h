// Widget routines that the field windows call: list boxes, grids and DDE
// links. The ActiveX controls' are in mswin/activex/ax_container.h, the text
// widgets' in mw_text_widgets.h.
#pragma once

#include "mswin/mw_widgets.h"

extern "C" {

// Kind functions of the widget-kind table.
int wc_list_style(mw_field_binding *binding, void **param, uint32_t *style, int *size);
int wc_list_init(mw_field_rec *field, int creating);
int wc_grid_style(mw_field_binding *binding, void **param, uint32_t *style, int *size);

// List boxes.
int wc_list_lines(mw_field_rec *field, int position, int count, const char *text);
int wc_list_set_item(mw_field_rec *field, int item, const char *text);
int wc_list_set_state(mw_field_rec *field, int item, int selected);
void mw_list_hold_redraw(int hold, mw_field_rec *field);
int mw_list_set_top(mw_field_rec *field, int top);
void mw_list_invalidate_rows(void *window, mw_list_extra *extra, int first, int count);
int wc_list_scroll_to_column(mw_field_rec *field, int column);

// Grids.
void wc_grid_remove_column(mw_field_rec *field);
int wc_grid_top_row(mw_field_rec *field, int32_t *top, int32_t *visible);
int wc_grid_set_cell_text(mw_field_rec *field, const struct pi_text_request *request);
int wc_grid_invalidate_cell(mw_field_rec *field, int occurrence);
int wc_grid_refresh_column(mw_field_rec *field);
int wc_grid_show_column(mw_field_rec *field, int show);
int wc_grid_set_top(mw_field_rec *field);

// DDE: the hot link that feeds a named field, made again for a new widget;
// the link's end when the field goes; the advise of a changed field.
void *dde_client_relink(mw_field_rec *field, const char *name, scr_record *screen);
void dde_client_field_gone(mw_field_rec *field);
void dde_server_field_changed(mw_field_rec *field);

}  // extern "C"
