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

struct edit_item_ref;
struct calc_ref_record;

#define SM_DECIMAL 32981  // message whose first character is the decimal point

extern "C" {

const char *txt_skip_space(const char *text);  // null for null
// Optional sign, decimal digits, and a fraction after the engine's decimal
// point that is skipped; sign times value.
int txt_scan_int(const char **cursor);
// As txt_scan_int for a sign or digit; otherwise the text at the cursor is a
// field reference whose text is scanned (-1 when it does not resolve). The
// cursor is left at the reference.
int txt_scan_int_or_ref(const char **cursor, int field, int occurrence);
// "(r, c, ...)": up to n items, each with a relative flag (+ 1, - -1, else
// 0); the number of items read, or -1 when a list opened with '(' is not
// closed by ')'.
int txt_scan_position_list(const char **cursor, int *values, int *relative, int field,
                           int occurrence, int n);
// '#' number (relative to base with a sign), '*', "@name" or a name; 0, -2
// for "@name", the field number for '#', -1 on error. out_text (32 bytes)
// receives the consumed text.
int txt_scan_designator(const char **cursor, char *out_text, int base);
int txt_ident_length(const char *text);
// '#' number, '#-' number (counted back from the top window), '*' or a
// screen name (out_name: 261 bytes); -1 on error.
int txt_scan_screen_ref(const char **cursor, char *out_name);
int txt_scan_word(const char **cursor, char *out, int n);
// A quoted string, a numeric literal or a field reference's text; stores at
// most n characters (not terminated) and returns the count stored, -1 on
// error.
int txt_scan_value(const char **cursor, char *out, int n, int field, int occurrence);
int txt_is_escapable(int c);
int txt_number_length(const char *text);
// Just after the `close` that balances the `open` at text, skipping quoted
// parts; null when the text ends first.
const char *txt_find_end(const char *text, int open, int close);
// Parses a field reference at the cursor. Mode 2 only tests the syntax (1
// valid, 0 not; the cursor stays); other modes build a heap reference into
// *out (free with edit_ref_free(ref, 1)), move the cursor past it and give 1,
// or 0 when none was built.
int txt_resolve_reference(edit_item_ref **out, const char **cursor, int field, int occurrence,
                          int mode);
edit_item_ref *txt_parse_reference(const char **cursor);
edit_item_ref *txt_new_reference(const calc_ref_record *parsed, int occurrence, int mode);
// The referenced text with trailing blanks cut, in `buffer` (256 bytes), and
// the part its substring selects; null when the substring starts beyond 255.
// The reference stays the caller's to free.
char *txt_ref_text(const edit_item_ref *ref, char *buffer);
// Integer with base prefixes for base 0 ("0b", "0x", a leading 0 octal when
// the OCTAL_SUPPORT option is 1, else decimal); saturates as above.
long rt_strtol(const char **cursor, int base);
long rt_strtol_base(const char **cursor, int *out_base);

// The engine's decimal point (message SM_DECIMAL, else the C library's) and
// the C library's; the catalog calls txt_refresh_decimal_point after loading.
int txt_decimal_point(void);
int txt_clib_decimal_point(void);
void txt_refresh_decimal_point(void);

}  // extern "C"

namespace fw::text {
void reset();  // forgets the decimal points; tests use it
}
