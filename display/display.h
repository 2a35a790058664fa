// Character display: the services the rest of the engine calls.
#pragma once

#include <cstdint>

#include "foundation/hooks/messages.h"
#include "foundation/hooks/presentation.h"

struct scr_record;
struct fld_record;
struct fld_element;

extern "C" {
// Messages (message display; sm_emsg, sm_femsg, sm_qui_msg and sm_fqui_msg
// come with foundation/hooks/messages.h).
void sm_err_reset(const char *text);
void sm_ferr_reset(int number, const char *text);
void sm_quiet_err(const char *text);
// Drops every message while nonzero (message boxes answer their default);
// returns the previous setting.
int msg_suppress(int on);
int msg_suppressed(void);
void sm_fquiet_err(int number, const char *text);
// Replaces the text shown before error messages (null: the catalog's
// SM_ERROR text again); the replacement in force, or null.
void mline_set_error_prefix(const char *text);
const char *mline_error_prefix_override(void);
int sm_mwindow(const char *text, int row, int column);
int mline_show_message(const char *text, int error, int number);
int mline_place_message(const char **text, int start, int end, int attribute, int *row, int *col,
                        int force_line);
int mline_message_window(const char *prefix, const char *text, int row, int col, int type, int type_char);

// Message box and yes/no question.
int sm_message_box(const char *text, const char *title, int style, const char *extra);
int sm_query_msg(const char *text);

// Message line and status line.
void sm_d_msg_line(const char *text, int attribute);
const char *mline_get_message(int *attribute);
int sm_msg(int column, int length, const char *text);
int mline_show_status(const char *text, int attribute);
// mode: MLINE_STATUS the status line's message section; MLINE_PLAIN any
// other text, as it stands; MLINE_LINES text laid into a window's lines,
// where the message escapes are read ("%N" ends a line, "%%" is one "%").
enum { MLINE_PLAIN = 0, MLINE_STATUS = 1, MLINE_LINES = 2 };
int mline_put_text(const char *text, int start, int end, int attribute, int mode);
void mline_flush_span(int start, int end);
int sm_setbkstat(const char *text, int attribute);
// The attribute of the background status text now set.
int mline_background_attr(void);
int sm_setstatus(int on);
int mline_status_enable(int value);
int mline_update_status(void);
// Makes the status line's wait indicator give way while the engine waits
// for the user (a key, the system menu): 0 when none was shown, else a
// token that mline_wait_restore takes to show it again.
int mline_wait_suspend(void);
// The soft keys: SFTS moves to the next label set (0 is returned); a soft
// key SFT n comes back as the soft key of the set shown (SFT n + set x
// labels), which the key reader turns into its PF key; other keys pass.
int softkey_switch(int key);
int softkey_bank(void);
// Writes the soft-key label line below the status line when it shows and
// changed (or the display is repainted whole).
void disp_softkeys_draw(void);
void mline_wait_restore(int token);
void mline_force_status(void);
int sm_delay_cursor(int type);
// The status line's shown cells for inquiry: its text over the display width
// (zero-ended) and a copy of its 256 cell attributes. Setting them replaces
// the cells (text: the rest of the line blank) and repaints the status line.
// The display flag word. Bit DISP_FW_ASK_INHERITED makes the presentation
// layer ask before it drops a screen's inherited size.
enum : uint32_t { DISP_FW_ASK_INHERITED = 0x8000 };
uint32_t disp_flag_word(void);
void disp_set_flag_word(uint32_t flags);
const char *disp_status_text(void);
const uint32_t *disp_status_attrs(void);
void disp_status_set_text(const char *text);
void disp_status_set_attrs(const void *attrs);
int disp_logical_row(int row);
int disp_physical_row(int row);

// Status bar.
int sbar_init(void);
void sbar_free(void);
int sm_sb_push(void);
int sm_sb_pop(void);
int sm_sb_insert(int position, int kind, int width);
int sm_sb_delete(int index);
int sm_sb_format(int index, const char *format);
const char *sm_sb_gettext(int index);
int sm_sb_settext(int index, const char *text);
void sbar_put_text(int index, int column, int length, const char *text);
int sbar_section_of_kind(int kind);
int sbar_section_span(int index, int *first, int *last);
void sbar_update_clock(void);

// Display buffer and dirty ranges.
void disp_dirty_rect(int first_row, int first_col, int last_row, int last_col);
void disp_dirty_span(int row, int col, int n);
void disp_dirty_form_span(scr_record *window, int row, int col, int n);
void disp_dirty_window(scr_record *window);
void disp_dirty_widget(fld_record *field);
void disp_dirty_element(fld_element *element);
void disp_row_clean(int row);
int disp_status_row_dirty(int row);
void disp_element_extent(const fld_element *element, int *first_row, int *last_row, int *first_col,
                         int *last_col);
void disp_widget_extent(const fld_record *field, int *first_row, int *last_row, int *first_col,
                        int *last_col);
int disp_mark_pass(int full);
void disp_place_cursor(scr_record *window);
int disp_element_at(scr_record *window, int row, int col);
// Whether a cell of a screen may carry a shift or scroll indicator: inside
// the screen, off a bordered screen's edge, under no display text and no element.
int disp_cell_free(scr_record *screen, int row, int col);

// Field and window refresh.
uint32_t disp_element_attribute(fld_element *element);
void disp_mark_element(fld_element *element);
void disp_refresh_row(int row);
void disp_draw_window_row(scr_record *window, int row);
int disp_set_attribute(int attribute);
void disp_attr_slots(uint32_t attribute, int slots[12]);
// The colours of an attribute as the character display shows them: reverse
// video becomes a colour pair on a terminal that shows background colours.
uint32_t attr_map_display(uint32_t attribute);
uint32_t disp_border_attr(int style, uint32_t attribute);
scr_record *disp_window_at(int row, int col);
// Brings the window at a display position (where the mouse was pressed)
// forward; 0 when it is the current window afterwards, -1 when none lies
// there or it cannot be selected.
int disp_raise_window_at_mouse(int row, int col);
void disp_form_cursor_mark(void);
// What a cell of the display shows of the topmost window there that is not
// one of `skip`: 1 with its character and attribute; 0 (a blank in
// attribute 7) when no window covers it.
int disp_cell_below(int row, int col, scr_record *const *skip, int n_skip, char *ch, uint32_t *attr);
// Emphasis of the active window: set or clear a window's active mark and
// mark what shows it; the switch activates the first window and deactivates
// the other (unless the first is a submenu).
void disp_emphasis_on(scr_record *window);
void disp_emphasis_off(scr_record *window);
void disp_emphasis_switch(scr_record *window, scr_record *other);
int disp_is_emphasised(scr_record *window);
// Level 1 cell contents, 2 the shadow, 5 borders.
uint32_t disp_emphasis_attr(uint32_t attribute, int active, int level);
// After the pointer chose a popup item: the cursor back to the popup's field.
void disp_popup_return(void);
// Notes the popup the pointer asked for over a form (the field under it and
// the pointer's display column), for disp_popup_return.
void disp_popup_note(scr_record *form, fld_record *field, int col);
// Forgets the popup's field when it is this one (its elements are remade).
void disp_popup_forget(fld_record *field);
void disp_full_repaint(void);  // the window stack changed: repaint every row
// Brings the whole display up to date (the screen manager's flush).
void disp_update(void);
// Writes out only the status line and a pending bell.
void disp_update_status(void);

// Character-mode drawing.
void disp_draw_fields(scr_record *window, int row, int from, int to);
void disp_draw_boxes(scr_record *window, int layer, int row, int from, int to);
// Gives a rectangle of the current form a background colour: 0, 1 when it
// was cut to the form, -1 bad arguments or no form, 2 without a display.
int sm_bkrect(int row, int col, int rows, int cols, int attribute);

// Terminal output, cursor and clearing.
void sm_bel(void);
void disp_flush_output(void);
void sm_c_on(void);
void sm_c_off(void);
// Starts (nonzero) or stops the cursor-position display on the status line.
int sm_c_vis(int show);
void disp_cursor_update(void);
int disp_clear_screen(void);
int disp_reset_buffers(void);
void disp_defer_window_clear(scr_record *window);
void disp_flush_window_clears(void);
// Forgets every deferred window clear (the terminal was handed over).
void disp_drop_window_clears(void);
void disp_put_cursor(int row, int col);
// The terminal changed size: new geometry, everything repainted.
void disp_terminal_resized(int lines, int columns);

// Start-up and shutdown services.
int sm_mncrinit6(void);  // menu display driver and menu manager
int sm_mnscript_load(int scope, const char *name);
int sm_mnscript_unload(int scope, const char *name);
int mn_display_driver_installed(void);
extern int disp_first_row;          // 1 while the menu bar takes the top row
extern int disp_subdialog_flag;     // nonzero while a character-mode menu or the file box runs
extern unsigned char disp_busy[2];  // busy indicator
extern int mline_status_attr;       // status-line attribute
int disp_free_work_buffers(void);
int disp_terminate_scroll_drivers(void);
// Chart engine.
// Ops of chart_hook: stop the engine, start it, (flag, field) a field's data
// or name changed, (int *) store 1 when the engine runs, else 0.
enum { CHART_OP_STOP = 0, CHART_OP_START = 1, CHART_OP_FIELD_CHANGED = 2, CHART_OP_RUNNING = 3 };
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

// Display attribute bits.
enum : uint32_t {
  DA_BLANK = 0x8, DA_REVERSE = 0x10, DA_UNDERLN = 0x20, DA_BLINK = 0x40, DA_HILIGHT = 0x80,
  DA_STANDOUT = 0x800, DA_DIM = 0x1000, DA_EXTRA = 0x2000, DA_B_INHERITED = 0x4000,
  DA_B_HILIGHT = 0x8000, DA_B_COLOR = 0x700, DA_B_BACKATT = 0xC700, DA_NORMAL = 7
};

// The terminal hook's controls (TC_*) are named with the hook, in
// foundation/hooks/presentation.h.
// Terminal hook op that flushes output.
enum { TERM_OP_FLUSH = 3 };

namespace fw::display {
// The composition row and the status line's shown copy (256 cells each).
char *comp_chars();
uint32_t *comp_attrs();
char *status_chars();
uint32_t *status_attrs();
// Clears the display state of every display module; used by tests.
void reset();
}  // namespace fw::display
