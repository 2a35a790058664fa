// Field checks the validation core runs on a field's text: the check digit,
// range bounds and table lookup; and finding an item on a selection screen
// by its text.
#pragma once

extern "C" {
// Messages of the checks.
enum { SM_TOO_FEW_DIGITS = 32793, SM_CKDIGIT = 32794, SM_OUTRANGE = 32799, SM_TABLOOK = 32858 };
// Edit types of the range bounds.
enum { ED_MINIMUM = 2, ED_MAXIMUM = 3 };

// Check digit under modulus 10 or 11 (any other modulus passes): 0, -1, or
// -2 when text is null and the field has no such occurrence. Field 0 shows
// nothing and leaves the cursor alone.
int sm_ckdigit(int field, const char *text, int occurrence, int modulus, int min_digits);
// 0 when the text lies within one of the field's ranges (or it has none), -1.
int range_check(const char *text, int field, int occurrence);
// Below, equal to or above 0 as text compares with bound under the filter.
int range_compare(const char *text, const char *bound, int filter);

// 0 when text names an item of the lookup screen `lookup`, -1.
int itsel_tablook_check(int field, int occurrence, const char *text, const char *lookup, int length);
// The field number of the first item of the current screen matching text
// (its occurrence through *occurrence), 0 when none.
int itsel_find(const char *text, int *occurrence, int length);
int itsel_find_occ(int first_element, const char *text, char *buffer, int length);
int itsel_match(int text_length, int item_length, int length, const char *item, const char *text);
// Moves the cursor to the item itsel_find finds; 0, or -1 when none.
int nav_goto_field_spec(const char *text, int length);
}
