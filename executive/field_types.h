// The data type of an item as the database side sees it: one code from the
// item's data-type, date/time, amount or character edit, with flag bits.
#pragma once

struct edit_item_ref;
struct ext_edit_record;
struct edit_amount_format;

extern "C" {

// Flag bits of edit_ref_ftype above the five type bits.
enum {
  EDIT_FT_NULLABLE = 0x20, EDIT_FT_REQUIRED = 0x40, EDIT_FT_WRAPPED = 0x80, EDIT_FT_OMIT = 0x100,
  EDIT_FT_MASK = 0x1f
};

// The item's type code (2 text, 3 int ... 8 double, 13 hexadecimal, 17
// amount, 18 date and time, 19 yes/no) with EDIT_FT_* bits; its precision
// (0 none) and the edit that decided (null: the character edit did). 0 for a
// group or no item, 2 for variables and properties.
int edit_ref_ftype(const edit_item_ref *ref, int *decimals, const ext_edit_record **edit);
// The item's date/time format (flag character and %-tokens) into `buffer`;
// its length, 0 when the item has no date/time edit.
int edit_ref_date_format(const edit_item_ref *ref, char *buffer, int size);
// 1 when the referenced occurrence holds the item's null text (a field with
// a null edit only), else 0; -1 for a null reference.
int edit_ref_is_null(const edit_item_ref *ref);
// 1 when `text` counts as empty for the item: its null text, all blanks or
// without a significant character.
int edit_ref_text_is_empty(const edit_item_ref *ref, const char *text, int length);
// Takes the amount formatting of `format` (null: the item's amount edit) off
// `text` in place; the text, or null when neither gives a format.
char *edit_ref_strip_amount(const edit_item_ref *ref, char *text, const edit_amount_format *format);
}
