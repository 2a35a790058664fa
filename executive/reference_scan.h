// Texts that name fields and screens: the text scanners that resolve what
// they read on the form stack (field references, window counts).
#pragma once

struct edit_item_ref;
struct calc_ref;

extern "C" {

// As txt_scan_int for a sign or digit; otherwise the text at the cursor is a
// field reference whose text is scanned (-1 when it does not resolve). The
// cursor is left at the reference.
int txt_scan_int_or_ref(const char **cursor, int field, int occurrence);
// "(r, c, ...)": up to n items, each with a relative flag (+ 1, - -1, else
// 0); the number of items read, or -1 when a list opened with '(' is not
// closed by ')'.
int txt_scan_position_list(const char **cursor, int *values, int *relative, int field,
                           int occurrence, int n);
// '#' number, '#-' number (counted back from the top window), '*' or a
// screen name (out_name: 261 bytes); -1 on error.
int txt_scan_screen_ref(const char **cursor, char *out_name);
// A quoted string, a numeric literal or a field reference's text; stores at
// most n characters (not terminated) and returns the count stored, -1 on
// error.
int txt_scan_value(const char **cursor, char *out, int n, int field, int occurrence);
// Parses a field reference at the cursor. Mode 2 only tests the syntax (1
// valid, 0 not; the cursor stays); other modes build a heap reference into
// *out (free with edit_ref_free(ref, 1)), move the cursor past it and give 1,
// or 0 when none was built.
int txt_resolve_reference(edit_item_ref **out, const char **cursor, int field, int occurrence,
                          int mode);
edit_item_ref *txt_parse_reference(const char **cursor);
edit_item_ref *txt_new_reference(const calc_ref *parsed, int occurrence, int mode);
// The referenced text with trailing blanks cut, in `buffer` (256 bytes), and
// the part its substring selects; null when the substring starts beyond 255.
// The reference stays the caller's to free.
char *txt_ref_text(const edit_item_ref *ref, char *buffer);

}  // extern "C"
