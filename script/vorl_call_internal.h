// Script calls: frames and the argument buffer, shared by the call entries,
// the module starter and the executor.
#pragma once

#include "script/value.h"
#include "script/vorl_frame.h"
#include "script/vorl_state.h"

#define SM_EOL 32873
#define SM_QUOTE 32896
#define SM_VORL_DEPTH 32879  // procedures call each other too deeply

namespace fw::script {

// The argument buffer, made on first use; null after reporting SM_MALLOC.
ArgBuffer *arg_buffer_make();
inline ArgBuffer *arg_buffer() {
  if (ArgBuffer *a = vorl_state().args) [[likely]] return a;
  return arg_buffer_make();
}
// Empties the argument buffer.
void args_clear();
// Appends one argument text: 0, or SM_EOL when 20 are stored or it does not fit.
int arg_append(const char *text, size_t n);
// The same for an integral number whose digits are the text.
int arg_append_number(const char *text, size_t n, double value);
// The same for an integral number whose digits, n characters, are written
// only when the argument is read as text (frame_arg_text).
int arg_append_integral(double value, size_t n);
// Argument i of a frame as its text (null past the last).
const char *frame_arg_text(vorl_frame *frame, int i);
// Splits an argument text into words (procedures without a leading deref).
int args_split_words(const char *text);
// Evaluates the argument expressions of a call in the caller's scope
// (procedures that begin with deref).
int args_evaluate(const char *text, int field, int occurrence);

// Pushes a frame for a lookup result; null after reporting SM_MALLOC (or the
// frame limit). The frame takes a use of the result's module entry.
vorl_frame *frame_push(const FoundProc &found);
// Copies the argument buffer into the frame and runs its procedure; pops it
// unless it starts a module instance. 0 or -1 (the code in result).
int frame_run(vorl_frame *frame, vorl_value *result);
// Ends the current frame: its blocks, arguments, locals, module and use.
void frame_pop(vorl_frame *frame);

// Calls a procedure already found with arguments the evaluator computed
// (their texts; the values are released). The return value goes into
// result. 0, or -1 with the message number in result when the call could
// not be made.
int vorl_call_found(FoundProc &found, vorl_value *values, int count, vorl_value *result);
struct CalcQuick;
// The same with arguments the quick run computed: VV_INT, VV_BOOL,
// VV_DOUBLE, or VV_STRING (n characters, read up to a terminator among
// them; they stay valid until the frame took them).
int vorl_call_found_quick(FoundProc &found, const CalcQuick *args, int count, vorl_value *result);
// The same call when no frame could be pushed (code: SM_VORL_DEPTH, shown
// when a running procedure made the call, or SM_MALLOC, reported already):
// drops the lookup result and releases the values. -1.
int vorl_call_refused(FoundProc &found, vorl_value *values, int count, vorl_value *result, int code);

}  // namespace fw::script
