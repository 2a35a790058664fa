// Stand-ins for the widget routines of later driver topics.
#include "mswin/widgets/kinds_pending.h"

extern "C" {

// PENDING: Windows driver grids (the grid style function): a grid member
// gets no window of its own.
int wc_grid_style(mw_field_binding *, void **, uint32_t *, int *) { return 1; }
// PENDING: Windows driver ActiveX container (the ActiveX style function).
int ax_style(mw_field_binding *, void **, uint32_t *, int *) { return 0; }
// PENDING: Windows driver ActiveX container (the ActiveX init function).
int ax_init(mw_field_rec *, int) { return 0; }

// PENDING: Windows driver grids (the column's removal).
void wc_grid_remove_column(mw_field_rec *) {}
// PENDING: Windows driver grids (the top row and the visible rows): no grid control yet.
int wc_grid_top_row(mw_field_rec *, int32_t *, int32_t *) { return -17; }
// PENDING: Windows driver grids (the cell's text).
int wc_grid_set_cell_text(mw_field_rec *, int, const char *) { return 0; }
// PENDING: Windows driver grids (wc_grid_invalidate_cell).
int wc_grid_invalidate_cell(mw_field_rec *, int) { return 0; }
// PENDING: Windows driver grids (wc_grid_refresh_column).
int wc_grid_refresh_column(mw_field_rec *) { return 0; }
// PENDING: Windows driver grids (a column shown or hidden).
int wc_grid_show_column(mw_field_rec *, int) { return 0; }
// PENDING: Windows driver grids (the pending top row).
int wc_grid_set_top(mw_field_rec *) { return -14; }

// PENDING: Windows driver tab deck (wc_tab_set_item).
void wc_tab_set_item(pi_field_rec *, const char *) {}
// PENDING: Windows driver tab deck (the tab card's size).
int wc_tab_card_size(mw_field_rec *, int *, int *) { return -2; }
// PENDING: Windows driver tab deck (the tab card's position).
int wc_tab_card_position(mw_field_rec *, int *, int *) { return -2; }

// PENDING: Windows driver ActiveX container (the control's release).
void ax_release(mw_field_rec *) {}
// PENDING: Windows driver ActiveX container (the control repainted).
void ax_repaint(mw_field_rec *) {}

// PENDING: Windows DDE client (the hot link of a named field made again).
void *dde_client_relink(mw_field_rec *, const char *, scr_record *) { return nullptr; }
// PENDING: Windows DDE client (the field's links and advise registrations
// ended when its record goes).
void dde_client_field_gone(mw_field_rec *) {}
// PENDING: Windows DDE server (DdePostAdvise for the field's item).
void dde_server_field_changed(mw_field_rec *) {}

}  // extern "C"
