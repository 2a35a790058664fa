// Grids on the table control: the rules that are plain arithmetic over what
// the caller reads from the control and the engine (widths, rows, scroll
// limits, title-click tracking, cell looks and mouse events). The window side
// calls them with the control's numbers: columns from 1 (0 the row-header
// column), rows from 1 (0 the title row).
#pragma once

#include <cstdint>

extern "C" {

// One data column as the width distribution sees it.
struct mw_grid_dist_column {
  int width;        // pixels now; changed in place
  int char_width;   // of the column field's font (at least 1 is assumed)
  int data_length;  // characters of data
  int fixed;        // the column's node is marked fixed: left alone
};
// Where the round robin goes on: the index of the column served last (-1: none).
struct mw_grid_dist_state {
  int position;
};
// Spreads d pixels over the columns (wc_grid_distribute_width): growing
// widens the columns narrower than their data, shrinking narrows those wider
// than one character, a share each in turn from the column after the one
// served last. spare is the width right of the last column; shrinking with
// spare width does nothing. Answers the number of columns changed.
int mw_grid_distribute(mw_grid_dist_column *columns, int count, int d, int spare,
                       mw_grid_dist_state *state);
// A column width in pixels as characters of a font: (width - 5) / char width.
int mw_grid_width_chars(int width, int char_width);
// A resized column's width in characters: width / char width, at least 1.
int mw_grid_resized_chars(int width, int char_width);

// One control column as the size rules see it (unbound: no member).
struct mw_grid_size_column {
  int bound;
  int char_width;  // the member's font
  int width;       // the column's width in pixels (cells rule)
  int display;     // the member's display width in characters (fit rule)
};
// The columns that fit a grid of P pixels (op 0xC10): the room is P less the
// row-header column and 2 (P + 1 - the scroll bar width with a vertical scroll
// bar shown); row_title_chars < 0 when the grid shows no row titles.
int mw_grid_cells_columns(int width, int vscroll_shown, int cx_vscroll, int header_width,
                          const mw_grid_size_column *columns, int count, int form_char_width,
                          int row_title_chars);

// The window width of a grid whose stored width is 0 (wc_grid_fit_window):
// room is the characters that the grid's length leaves for data columns;
// compat is 1 when zor420_widget_size or zor426_widget_size is on.
int mw_grid_fit_width(int header_width, int vscroll, int cx_vscroll, int compat, int room,
                      const mw_grid_size_column *columns, int count, int form_char_width);
// The window height of a grid whose stored height is 0.
int mw_grid_fit_height(int title_height, int rows, int row_height, int hscroll, int cy_hscroll);
// The window size of a grid from its stored size (0 for each of them: the
// grid's length x 15 pixels wide, 40 high).
void mw_grid_default_size(int stored_width, int stored_height, int length, int *width,
                          int *height);

// Rows the control keeps: the larger of the onscreen rows (at least 1) and
// the occurrences.
int mw_grid_row_count(int onscreen, int occurrences);
// Deleting -c rows (c < 0) of rows while top .. top + visible - 1 show: the
// top row to scroll to first, so that no empty rows show, or 0 when the
// grid need not scroll.
int mw_grid_delete_scroll_top(int top, int visible, int rows, int c);
// A vertical scroll moved the first fully shown row from old_top to new_top:
// 1 and *report the top row to report (at most rows + 1 - visible), or 0
// when nothing is reported (no change, or already at the last page).
int mw_grid_scroll_report(int old_top, int new_top, int rows, int visible, int *report);

// Whether control column n may be moved: its node exists, and outside
// design mode it lies beyond the fixed columns.
int mw_grid_may_move_column(int n, int node_exists, int design, int fixed_columns);

// A cell given as one value: column in the low 8 bits, the row above.
void mw_grid_cell_of_value(int32_t value, int *row, int *column);
// Cuts a row title's trailing blanks, keeping at least one character.
void mw_grid_trim_row_title(char *text);

// A cell rectangle clipped to the client's (left, top, right, bottom).
void mw_grid_clip_rect(int *rect, const int *client);

// Cell looks: the colours a cell is painted with.
struct mw_grid_look_in {
  int has_fg_brush, has_bg_brush;  // the field's own colours
  uint32_t fg, bg;                 // their colours
  int highlighted;
  uint32_t highlight, highlight_text, window, window_text;  // system colours
};
enum { MW_GRID_FILL_FG = 0, MW_GRID_FILL_BG = 1 };
struct mw_grid_look_out {
  uint32_t text, fill;
  int fill_brush;   // MW_GRID_FILL_: the brush that paints the background
  int create_fill;  // 1: a solid brush of the fill colour is made (and deleted after use)
};
void mw_grid_look(const mw_grid_look_in *in, mw_grid_look_out *out);
// Whether a cell is highlighted: outside design mode, a selected occurrence
// or the current row of a grid that highlights it.
int mw_grid_highlighted(int design, int selected, int current_row, int stripe);
// Whether a cell is the caret cell (where the user types).
struct mw_grid_caret_in {
  int design, has_current_field, is_current_element, value_type, list_box_column;
  int grid_focused, grid_captures, is_current_cell;
};
int mw_grid_caret_cell(const mw_grid_caret_in *in);

// Cell mouse events (messages 0x498 .. 0x49B) and their wParam.
enum {
  MW_GRID_MSG_PRESS = 0x498,
  MW_GRID_MSG_DOUBLE = 0x499,
  MW_GRID_MSG_MOVE = 0x49A,
  MW_GRID_MSG_RELEASE = 0x49B
};
struct mw_grid_mouse {
  int left, right, shift, control;
  int offset;  // character offset in the cell
  int column;
};
void mw_grid_mouse_decode(uint32_t wparam, mw_grid_mouse *out);
// What becomes of a cell mouse event.
enum {
  MW_GRID_EV_PASS = 0,   // to the control, nothing reported
  MW_GRID_EV_POPUP = 1,  // a popup-menu request, consumed
  MW_GRID_EV_QUEUE = 2   // a mouse event is queued, then to the control
};
struct mw_grid_event_in {
  int message;
  uint32_t wparam;
  int row;            // lParam
  int column_node;    // the column has a field node
  int list_box;       // the column's member is a list box
  int button_down;    // a grid button is down
  int cancelling;
};
// Answers MW_GRID_EV_; *button_down becomes what the event leaves.
int mw_grid_event_rule(const mw_grid_event_in *in, int *button_down);

// Column-title click tracking (one state for all grids).
struct mw_grid_title_track {
  int tracking;
  int x, y;
  void *window;
  uintptr_t wparam;
  void *cursor;
};
enum {
  MW_GRID_TRACK_PASS = 0,     // the message goes to the control
  MW_GRID_TRACK_CONSUME = 1,  // the message is eaten
  MW_GRID_TRACK_DRAG = 2,     // replay the saved press, send 0x4A0 (4, 0), pass the move on
  MW_GRID_TRACK_CLICK = 3     // queue the column click; the release is eaten
};
// A left press: tracking starts over a title row with the arrow cursor.
int mw_grid_track_press(mw_grid_title_track *t, void *window, int x, int y, uintptr_t wparam,
                        void *cursor, int over_title, int arrow_cursor, int design);
// A move while tracking: within 3 pixels of the press it is eaten.
int mw_grid_track_move(mw_grid_title_track *t, void *window, int x, int design);
// A release while tracking: a click when press and release fall in one cell.
int mw_grid_track_release(mw_grid_title_track *t, void *window, void *cursor, int same_cell,
                          int design, int cancelling);

}  // extern "C"

// ---- the grid windows (Windows) ----
struct fld_element;
struct fld_record;
struct mw_draw_node;
struct mw_field_binding;
struct mw_field_rec;
struct mw_form_rec;
struct obj_box;
struct pi_box_rec;
struct pi_field_node;
struct pi_field_rec;
struct scr_record;

extern "C" {

// Op 0xD03: the member's field node and element in; the cell's rectangle
// out in form coordinates.
struct mw_grid_cell_rect_block {
  pi_field_node *node;
  fld_element *element;
  int32_t left, top, right, bottom;
};

int wc_grid_create(pi_box_rec *box);
// Op 0xD01: occurrence top + 1 becomes the top row.
int wc_grid_scroll(int top, pi_box_rec *box);
int wc_grid_row_count(pi_box_rec *box);
void wc_grid_sync_row_count(mw_draw_node *node);
int wc_grid_set_fixed_columns(mw_draw_node *node);
int wc_grid_relayout(mw_draw_node *node);
int wc_grid_apply_colors(mw_form_rec *form);
void wc_grid_follow_row(obj_box *grid);
void wc_grid_follow_rows(scr_record *screen);
int wc_grid_set_cell(scr_record *screen);
// Op 0xB03 on a grid member: its cell made current; the caret's window.
void *wc_grid_caret_target(pi_field_rec *record, int occurrence);
int wc_grid_cell_rect(mw_grid_cell_rect_block *block);
int wc_grid_refresh_title_cell(pi_field_rec *record);
int wc_grid_invalidate_column(mw_field_rec *field);
int wc_grid_post_column_change(int hide, mw_field_rec *field);
void wc_grid_column_change(int hide, mw_field_rec *field);
int wc_grid_save_top(mw_field_rec *field);
int wc_grid_member_style(mw_field_binding *binding, void **param, uint32_t *style, int *size);
// The window that holds a widget's text: its own, or a grid member's cell
// editor (kind 15); null when none.
void *wc_widget_text_window(pi_field_rec *record, int *kind);
// Op 0xC10 for a grid box: the lines and columns that fit width x height.
int wc_grid_cells(pi_box_rec *box, int width, int height, int *lines, int *columns);
// A press in a cell editor right after the press that started editing.
int wc_grid_click_timer_take(void *window);
// The cell editor's procedure before the driver's subclass.
void *wc_grid_editor_saved_proc(mw_field_rec *field);
void wc_grid_release_editor(mw_field_rec *field);
// The control's current row of the grid that holds a cell editor; 0 when
// the window is no cell editor.
int wc_grid_editor_row(void *editor);
// The look of the current cell of the grid whose cell editor `editor` is: 1
// with its colours and fill brush (deleted after use when *created is 1),
// else 0.
int wc_grid_editor_look(void *editor, uint32_t *text, uint32_t *fill, void **brush, int *created);
// Ends a grid window's cell edit without keeping the editor.
void wc_grid_end_edit(void *grid);

// Grid ops (data, arg).
int mw_grid_sync_rows(void *data, int arg);
int mw_grid_scroll(void *data, int arg);
int mw_grid_set_cell(void *data, int arg);
int mw_grid_cell_rect(void *data, int arg);
int mw_grid_cell_refresh(void *data, int arg);

}  // extern "C"

#ifdef _WIN32
#include <windows.h>
extern "C" {
LRESULT CALLBACK wc_grid_proc(HWND w, UINT m, WPARAM wp, LPARAM lp);
LRESULT CALLBACK wc_grid_callback(void *node, UINT code, void *window, LPARAM value);
void wc_grid_setup_column(HWND grid, pi_field_rec *record, fld_element *element, int width, int length, int column);
int wc_grid_update_row_height(HWND grid);
void wc_grid_fit_window(mw_draw_node *node, int row_height, int rows, int width, int height);
void wc_grid_extend_selections(HWND grid);
const char *wc_grid_cell_text(HWND grid, int row, int column);
int wc_grid_may_move_column(HWND grid, int column);
int wc_grid_column_resized(HWND grid, int column, int width);
int wc_grid_spare_width(HWND grid);
int wc_grid_distribute_width(HWND grid, int d);
int wc_grid_escape_filter(const MSG *msg);
}
#endif
