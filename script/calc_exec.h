// Calculations: assignments "target = expression" separated by ";", run for
// one field occurrence (a field's math edit, the script's math statement,
// sm_calc). How a value lands depends on the target: a date field gets a
// date, numbers go through the number formatter, anything else as characters.
#pragma once

#define SM_FORMAT 32884
#define SM_DESTINATION 32887

extern "C" {

// Runs the calculation for a field and occurrence: 0, or the message number
// of the first failure with its text position in *error_location (null for
// SM_NOARGS and SM_FNUM of the entry checks). Assignments made before the
// failing statement stay made. `unused` is kept for callers of the older form.
int calc_exec(int field, int occurrence, const char *text, int unused, const char **error_location);

// The exported form: 0 or -1.
int sm_calc(int field, int occurrence, const char *text);

}  // extern "C"
