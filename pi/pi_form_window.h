// Form windows: a screen becomes a driver window in steps deferred to the
// flush before the next key read. Opening registers the window's creation
// and its showing, closing its destruction; property changes and refreshes
// set pending work on the form, carried out when the form is refreshed.
#pragma once

#include <cstdint>

struct scr_record;
struct pi_form_rec;

extern "C" {

// The geometry request of the form ops: the form and two 16-bit values.
struct pi_geometry_request {
  void *object;
  int16_t x;  // or width
  int16_t y;  // or height
};

// The pending view (reached from pi_globals).
struct pi_pending_view {
  int32_t window_id;  // 0: none
  int16_t x, y, width, height, scroll_x, scroll_y;
};

// The origin-text request of PI_N_FORM_ORIGIN_TEXT: the screen, and the
// caller's buffer with its size.
struct pi_origin_request {
  scr_record *screen;
  char *buffer;
  int32_t size;
};

// Notification handlers.
int pi_screen_open(void *screen);
int pi_screen_close(int keep_hidden, void *screen);
int pi_screen_has_window(void *screen);
int pi_screen_colors(void *screen);
int pi_schedule_show(void *screen);
int pi_schedule_hide(void *screen);
int pi_schedule_refresh(void *screen);
int pi_schedule_redraw(void *screen);
int pi_schedule_repaint(void *screen);
int pi_schedule_positions(void *screen);
int pi_schedule_replace(void *screen);
int pi_view_save(void *view);
int pi_view_restore(void *view);
int pi_view_free(void *view);
int pi_form_origin_text(int property, void *request);
int pi_form_prop_changed(pi_form_rec *form, int attribute);

// Deferred steps. The create step answers 1 when it tore the form down
// (freed), the destroy step always frees the form.
int pi_form_create_step(pi_form_rec *form);
int pi_form_create_window(pi_form_rec *form);
void pi_form_destroy(pi_form_rec *form, int32_t window_id);
// The driver records of the form's fields, labels and boxes go (as at a
// close); the form itself stays.
void pi_form_destroy_objects(pi_form_rec *form);
void pi_form_hide(pi_form_rec *form);
void pi_form_show(pi_form_rec *form);
void pi_form_refresh_all(pi_form_rec *form);
// The form's display record parsed anew from its screen's properties.
void pi_form_reload_display(pi_form_rec *form);
void pi_form_flush_pending(pi_form_rec *form);
int pi_form_measure_cells(pi_form_rec *form, int attribute, int ask);

// Driver services.
int pi_form_rescale_to_window(pi_form_rec *form);
void pi_form_sync_columns(pi_form_rec *form, int x, int width);
void pi_form_sync_lines(pi_form_rec *form, int y, int height);
void pi_form_sync_viewport(pi_form_rec *form);
// The driver's note of a moved window: the form's new position in driver
// units (its left and top offsets) and both scroll positions (pixels
// scrolled); the viewport follows them as pi_form_sync_viewport would.
void pi_form_moved(pi_form_rec *form, int x, int y, int scroll_x, int scroll_y);
void pi_active_form_note(pi_form_rec *form);
void pi_active_form_update(void);
void pi_form_replace_widgets(pi_form_rec *form);
int pi_view_apply(pi_form_rec *form);

// Driver units to a cell: column = x / cell width, x = the rest, and the
// same for y and line. 0; -1 without a form record.
int pi_pixels_to_cell(pi_form_rec *form, int *x, int *y, int *line, int *column);

// Column and line of the current screen in driver units; -1 without a form
// record or for a position outside the screen.
int sm_translatecoords(int column, int line, int *x, int *y);
}
