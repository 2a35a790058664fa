// Screens, display texts and extension records as the presentation layer and
// the driver read them, so that neither reaches into core records.
#pragma once

#include <cstdint>

struct scr_record;
struct fld_element;
struct ext_edit_record;
struct obj_display_text;

extern "C" {

int pi_screen_current_field(scr_record *screen);
int pi_screen_current_occurrence(scr_record *screen);
fld_element *pi_screen_element(scr_record *screen, int n);
const ext_edit_record *pi_screen_edit(scr_record *screen, int type);
// An edit's text (a help tag and the like) for the driver: at most 255
// bytes, ended, in the scratch buffer; null when it is empty.
const char *pi_edit_text(const uint8_t *data, int length);
const char *pi_screen_help_text(scr_record *screen);
const char *pi_screen_name(scr_record *screen);
int pi_screen_dialog_flag(scr_record *screen);
int pi_screen_resizable(scr_record *screen);
int pi_screen_flag18(scr_record *screen);
int pi_screen_flag8(scr_record *screen);
int pi_screen_no_form(scr_record *screen);
int pi_screen_skip_paint(scr_record *screen);
void pi_screen_set_sibling(scr_record *screen, int clear);
void pi_screen_set_dialog_flag(scr_record *screen, int on);
int pi_screen_3d_default(scr_record *screen);
int pi_screen_3d_on(scr_record *screen);
// Layout states: 1 adjust requested, 3 laid out.
int pi_screen_layout_pending(scr_record *screen);
int pi_screen_laid_out(scr_record *screen);
void pi_screen_set_laid_out(scr_record *screen);
void pi_screen_request_adjust(scr_record *screen);
int pi_screen_inquire(scr_record *screen, int code);
int pi_screen_inquire_positive(scr_record *screen, int code);
void pi_screen_set_columns(scr_record *screen, int first, int last);
void pi_screen_set_lines(scr_record *screen, int first, int last);
void pi_screen_set_viewport(scr_record *screen, int line, int column);
void pi_screen_move_viewport(scr_record *screen, int lines, int columns);
int pi_screen_resize(scr_record *screen, int lines, int columns);
void pi_screen_colors_refresh(scr_record *screen);

obj_display_text *pi_screen_first_text(scr_record *screen);
obj_display_text *pi_text_next(obj_display_text *text);
int pi_text_count(scr_record *screen);
const char *pi_text_chars(obj_display_text *text);
int pi_text_position(obj_display_text *text, int *line, int *column);
int pi_text_length(obj_display_text *text);
uint32_t pi_text_attr(obj_display_text *text);
int pi_text_empty(obj_display_text *text);
const ext_edit_record *pi_text_edit(obj_display_text *text, int type);
int pi_text_size_to_contents(obj_display_text *text);
}
