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

namespace fw::script {

struct CalcProgram;

// A math statement of one assignment "name = expression" (no format, no
// ";"), decoded once from the parses its first run kept: the target's
// one-name parse and the value's.
struct DecodedMath {
  const char *stmt = nullptr;  // where the target begins
  const CalcProgram *target = nullptr;
  const CalcProgram *value = nullptr;
  bool replay = false;  // the value has parts the quick run does not do: its parse is replayed
};

// Decodes the running statement's own text (after a run of calc_exec on
// it); false when it is no such statement or its parses were not kept.
bool calc_exec_decode(const char *text, DecodedMath *out);
// Runs a decoded statement as calc_exec would: 1 with calc_exec's answer
// in *rc and *error_location; 0 when calc_exec must run it (nothing was
// changed); -1 the same after the number settings moved (decode it again).
int calc_exec_decoded(const DecodedMath &d, int field, int occurrence, const char **error_location, int *rc);

}  // namespace fw::script
