// Edit masks: the compiled mask of a character-edit-7 field, the display
// form (literals in place) and the data form (input characters only), and
// the position arithmetic that cursor movement and editing keys use.
//
// Compiled mask: pairs {class, character} ended by a zero byte, one pair per
// field position; an odd class byte marks an input position whose character
// is its class ('9' digit, 'A' letter or digit, 'X' letter, '*' anything), an
// even one a literal. A right-justified field aligns the mask's last pair
// with its last position.
#pragma once

#include <cstdint>

struct edit_item_ref;
struct fld_element;
struct fld_record;

extern "C" {
// Compiles mask text into out (2 bytes a character and a zero byte): the
// compiled length, or -1 for a backslash before anything but 9 A X * \.
int edit_mask_compile(char *out, const char *text);
// Writes the mask text of a compiled mask.
void edit_mask_decompile(char *out, const char *compiled);
// The number of positions of a compiled mask.
int edit_mask_length(const char *compiled);
// The compiled mask a field edits through: its EDITMASK edit when the field's
// character edit is EDMASK; null otherwise. Valid until the edit changes.
const char *edit_mask_of(const fld_record *field, int *length);

// Data form of a display text (length bytes each); edit_bits give the
// justification.
void edit_mask_strip_text(const char *display, char *out, int length, const char *compiled,
                          const uint8_t *edit_bits);
// Display form of a data text.
void edit_mask_build(const char *data, char *out, int length, const char *compiled,
                     const uint8_t *edit_bits);
// Reference conversions: to the data form, and back to the display form
// (copied into the element too); nothing for references the mask does not
// apply to or when memory runs out.
void edit_mask_strip(edit_item_ref *ref);
void edit_mask_apply(edit_item_ref *ref);
// 0 when the reference's data form fits the mask (or no mask applies), -1.
int edit_mask_check(const edit_item_ref *ref);
// 1 when every input position of the reference's text is filled, else 0.
int edit_text_is_filled(const edit_item_ref *ref);
// Literal positions among the first n mask positions (the last n for a
// right-justified field); 0 without a mask.
int edit_mask_literal_count(const fld_element *element, int n);
// -1 when the display position takes no input, 0 when it does.
int edit_pos_is_fixed(const fld_element *element, int position);
int edit_mask_data_pos(const fld_element *element, int position);
int edit_mask_cursor_data_pos(const fld_element *element, int position);
int edit_mask_display_pos(const fld_element *element, int data_position);
}
