// Numeric field values: doubles written into fields through a format, fields
// read as doubles and longs, the number formatter every numeric write uses
// and the scanner of decimal numbers.
#pragma once

struct edit_item_ref;
struct edit_amount_format;

// Decimals argument meaning "no fixed number of places" (the start value of
// run-time option 78, DECIMAL_PLACES).
#define EDIT_DECIMALS_FREE 257
#define DECIMAL_PLACES 78

extern "C" {

// Write a double through a format: -1 no item (or a result too long to
// format), -2 the amount format could not be applied (the unformatted text
// is stored), else the store's result.
int sm_dtofield(int field, double value, const char *format);
int sm_o_dtofield(int field, int occurrence, double value, const char *format);
int sm_n_dtofield(const char *name, double value, const char *format);
int sm_e_dtofield(const char *name, int element, double value, const char *format);
int sm_i_dtofield(const char *name, int occurrence, double value, const char *format);
int edit_obj_put_double(int space, int object_id, int occurrence, double value, const char *format);
int edit_put_double(edit_item_ref *ref, double value, const char *format);

// Read as a double: the text without its amount formatting; 0.0 no item.
double sm_dblval(int field);
double sm_o_dblval(int field, int occurrence);
double sm_n_dblval(const char *name);
double sm_e_dblval(const char *name, int element);
double sm_i_dblval(const char *name, int occurrence);
double edit_obj_dblval(int space, int object_id, int occurrence);
double edit_ref_dblval(const edit_item_ref *ref);

// Read as a long: every digit of the text in order, negative when a "-"
// occurs anywhere (1,234.50 gives 123450); 0 no item.
long sm_lngval(int field);
long sm_o_lngval(int field, int occurrence);
long sm_n_lngval(const char *name);
long sm_e_lngval(const char *name, int element);
long sm_i_lngval(const char *name, int occurrence);

// Formats a double: a printf format for one double, the truncating form
// "%tW.P", or none (empty or null). The text lives in one shared buffer until
// the next call; null when a printf format is not one double conversion or
// the result would not fit the buffer.
char *edit_format_double(double value, const char *format, int decimals, int decimals_from_type,
                         const edit_amount_format *amount);
char *edit_dtoa(double value, const char *format, int decimals, const edit_amount_format *amount);

// Reads an optional sign, digits and a fraction after a decimal character
// (no exponent); the cursor moves past the number and the blanks after it.
// At most 255 characters of the number are used.
double edit_scan_number(const char **cursor);

}  // extern "C"

namespace fw::exe {
// Frees the formatter's buffer (tests).
void number_format_reset();
}
