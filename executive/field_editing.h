// In-field editing: checking a typed character against the field's
// character edit, deleting and making room at the cursor, and the movement
// keys inside a field and across the occurrences of an array.
#pragma once

#include <cstdint>

struct fld_element;

extern "C" {
// Messages of a refused character.
enum {
  SM_DIG_ERR = 32999, SM_YN_ERR = 33000, SM_LET_ERR = 33001, SM_NUM_ERR = 33002,
  SM_ANUM_ERR = 33003, SM_REXP_ERR = 33004, SM_POSN_ERR = 33005
};
// The edit holding a keystroke-filter pattern.
enum { ED_CCMASK = 43 };

// The character to insert (case converted), or 0 when refused; clear: the
// keystroke clears the field first. RARR is checked against a pattern filter.
int edit_char_validate(int key, int clear);
int edit_char_case(int c, const uint8_t *edit_bits);
// The field's decimal point: its amount edit's mark, else the message file's.
char edit_decimal_symbol(const fld_element *e);
// The cursor's data position in the current field (cursor offset plus the
// shift offset; a yes/no field's only position).
int edit_cursor_pos(void);
// Deletes the character at the cursor: 0 when it was a blank, -1 otherwise
// or without a current element.
int edit_delete_at_cursor(void);
// Opens one position at the cursor: 0 when there was room (stored when
// `store`), -1 when a character would be pushed out or the mask breaks.
int edit_make_room(int store);
int edit_first_input_pos(const fld_element *element);
int edit_last_input_pos(const fld_element *element);
void key_line_begin_end(int key);
void key_field_begin_end(int key);
void key_word_move(int key);
int txt_is_punct(int c);
int edit_elem_punct_fixed(const fld_element *element);
}
