// Script statement executor: runs the statements of the current frame.
#pragma once

#include <string>

#include "script/value.h"
#include "script/vorl_frame.h"

extern "C" {

// Runs the current frame's procedure from its current statement. The
// result's kind on entry is the kind the caller wants. 0 (the procedure's
// value in result; the integer -1 after a script error), or -1 when the run
// could not start (the message number as the integer result).
int vorl_execute(vorl_value *result);

// Runs a command with the terminal driver: the screen is left before and
// taken up again after; with wait a key is asked for first. The driver's
// result.
int sm_shell(const char *command, int wait);

}  // extern "C"

// Frees a frame's block stack.
void vorl_blocks_free(vorl_frame *frame);
// A value's text by the number-to-text rule (strings as they are).
std::string vorl_value_text(const vorl_value *v);
