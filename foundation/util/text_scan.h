// Text scanning and number conversion.
//
// The scanners read small texts (control strings, window specifications,
// script arguments, format strings) through a cursor: a pointer to a pointer
// into a zero-terminated text, which each scanner advances past what it
// consumed.
//
// Long digit runs: the number scanners (txt_scan_int, rt_strtol and the
// scanners built on them) consume every digit of a run but saturate the
// value at the 32-bit signed range (2147483647, or -2147483648 for a negative
// number) instead of wrapping, so an oversized position or count stays large
// and of the right sign, and the cursor still lands after the number.
#pragma once

#define SM_DECIMAL 32981  // message whose first character is the decimal point

extern "C" {

const char *txt_skip_space(const char *text);  // null for null
// Optional sign, decimal digits, and a fraction after the engine's decimal
// point that is skipped; sign times value.
int txt_scan_int(const char **cursor);
// '#' number (relative to base with a sign), '*', "@name" or a name; 0, -2
// for "@name", the field number for '#', -1 on error. out_text (32 bytes)
// receives the consumed text.
int txt_scan_designator(const char **cursor, char *out_text, int base);
int txt_ident_length(const char *text);
int txt_scan_word(const char **cursor, char *out, int n);
int txt_is_escapable(int c);
int txt_number_length(const char *text);
// Just after the `close` that balances the `open` at text, skipping quoted
// parts; null when the text ends first.
const char *txt_find_end(const char *text, int open, int close);
// Integer with base prefixes for base 0 ("0b", "0x", a leading 0 octal when
// the OCTAL_SUPPORT option is 1, else decimal); saturates as above.
long rt_strtol(const char **cursor, int base);
long rt_strtol_base(const char **cursor, int *out_base);

// The engine's decimal point (the first character of message SM_DECIMAL,
// else the C library's), as the message catalog keeps it, and the C
// library's own.
int txt_decimal_point(void);
int txt_clib_decimal_point(void);

}  // extern "C"

namespace fw::text {
void reset();  // forgets the C library's decimal point; tests use it
}
