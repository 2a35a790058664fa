// Display texts, boxes, layout areas and button roles.
//
// A screen keeps its display texts sorted by row then column (a new text
// goes behind those starting at the same place) and its boxes by top row then
// left column, an enclosing box before the boxes it contains.
#pragma once

#include <cstdint>

#include "screen/objects.h"

extern "C" {

// Display texts.
obj_display_text *scr_display_text_new(scr_record *screen, int row, int col, int length,
                                       uint32_t attr, const char *chars);
void scr_display_text_free(obj_display_text *text);
obj_display_text *scr_display_text_copy(scr_record *screen, obj_display_text *text);
void scr_display_text_move(obj_display_text *text, int row, int col);
int scr_display_text_resize(obj_display_text *text, int length);
void scr_display_text_redraw(obj_display_text *text);
obj_display_text *scr_text_at(scr_record *screen, int row, int col);
obj_display_text *scr_text_by_name(const char *name, scr_record *screen);
// Puts `count` characters (null: none, blanks) on the current screen at a
// position, over whatever lies there; 0, or -5 when a display text cannot
// be made.
int scr_text_write(int row, int col, int count, uint32_t attr, const char *chars);

// Boxes.
obj_box *scr_box_new(scr_record *screen, int top, int left, int bottom, int right, uint32_t attr);
void scr_box_style_from_edit(obj_box *box);
obj_box *scr_box_copy(scr_record *screen, obj_box *box);
void scr_box_move(obj_box *box, int top, int left);
int scr_box_resize(obj_box *box, int height, int width);
void scr_box_redraw(obj_box *box);
void scr_box_free(obj_box *box);
obj_box *scr_box_at(scr_record *screen, int row, int col);
obj_box *scr_box_by_name(const char *name, scr_record *screen);

// Default and cancel buttons: 0, 1 for an element number out of range, or
// the store error.
int scr_default_button_set(scr_record *screen, int elem_no, int occ);
void scr_default_button_clear(scr_record *screen);
int scr_is_default_button(scr_record *screen, const fld_element *element);
int scr_cancel_button_set(scr_record *screen, int elem_no, int occ);
void scr_cancel_button_clear(scr_record *screen);
int scr_is_cancel_button(scr_record *screen, const fld_element *element);

// Hidden states: 0 shown, 1 hidden, 2 hidden with the extra bit; a mode
// outside 0..2 only asks. The old state, or -1.
int edit_fld_hidden(fld_record *field, int mode);
int edit_box_hidden(obj_box *box, int mode);
int edit_fld_hidden_by_number(int elem_no, int mode);
int edit_is_size_to_contents(obj_ref ref);

// Inactive state of button-like widgets (dynamic label, push, toggle and
// radio buttons, check boxes): one occurrence (0: the one the element shows).
int edit_set_selected(scr_record *screen, int elem_no, int occ, int on);
int edit_is_inactive(scr_record *screen, int elem_no, int occ);

// Marks an element for repaint (fourth flag byte and the screen's flag).
void scr_mark_element(fld_element *element);

}  // extern "C"
