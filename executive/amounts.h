// Amount formatting: numbers shown the way money is written (edit 47).
//
// A field with an amount format shows a plain number text rounded by a rule
// to a number of decimals, with a decimal mark, thousands separators, a
// currency text before, inside or after the digits, a sign and padding to the
// field's length. edit_strip_amount takes that formatting off again.
#pragma once

#include <cstdint>

struct edit_item_ref;
struct ext_node;

#define SM_0DEF_CURR 32982  // currency entries SM_0DEF_CURR .. + 9 (SM_DECIMAL + code)

extern "C" {

// The data of edit 47, as stored in the edit list (17 bytes).
struct edit_amount_format {
  uint8_t currency;       // 0 none; 1..10: currency entry (message SM_DECIMAL + code)
  uint8_t fill;           // padding character; 0 is a blank
  uint8_t left_justify;   // plain data fields: padding after the amount
  uint8_t blank_zero;     // a text without a digit 1 to 9 is shown empty
  uint8_t format_empty;   // an empty text is formatted as zero
  uint8_t rounding;       // '+' up, '-' down, '.' half away from zero, 'E' half even; else truncate
  uint8_t decimal_mark;   // 0: the system decimal mark
  uint8_t min_decimals;   // always shown
  uint8_t max_decimals;   // where the rounding rule applies
  uint8_t separator;      // thousands separator, 0 none
  uint8_t placement;      // currency text 'l' before, 'm' as the decimal mark, 'r' after
  char currency_text[6];  // at most 5 characters, NUL-terminated
};
enum { EDIT_AMOUNT_SIZE = 17 };

// The amount format of an item (its edit 47), or null; points into the
// field's edit list, valid until its edits change.
const edit_amount_format *edit_amount_of(const edit_item_ref *ref);

// Sets a zero fill to a blank; with a currency code fills the decimal mark,
// decimals, separator, placement and currency text from the currency entry.
// 0, or -1 when the entry is missing, empty or refused (the fields read so
// far stay).
int edit_amt_currency_load(edit_amount_format *format);

// Loads the currency entry into an object's amount-format edit (edit 47) in
// place, as the screen reader and the amount properties do; 0 without the
// edit, else the load's result (a refused entry still stores what was read),
// -2 when the edit cannot be stored.
int edit_amt_format_load(ext_node **edits);

// Formats a plain number text (optional "-", digits, optional decimal
// character and digits) in place to exactly the item's length; the buffer
// (item length + 1 bytes), or null when the amount does not fit.
char *edit_amt_format_text(char *text, const edit_amount_format *format,
                            const edit_item_ref *ref);

// Removes amount formatting in place: only the digits, a leading "-" and the
// C library's decimal point in place of the mark stay. Returns the text.
char *edit_strip_amount(char *text, const edit_amount_format *format);

// Formats a number text by the item's amount format and stores it; -1 no
// item, -2 the amount does not fit (the unformatted text is stored), else the
// store's result.
int sm_amt_format(int field, char *text);
int sm_o_amt_format(int field, int occurrence, char *text);
int sm_n_amt_format(const char *name, char *text);
int sm_e_amt_format(const char *name, int element, char *text);
int sm_i_amt_format(const char *name, int occurrence, char *text);
int edit_obj_amt_format(int space, int object_id, int occurrence, char *text);
int edit_ref_amt_format(edit_item_ref *ref, char *text);

}  // extern "C"
