// Script errors: a message with the running statement's context.
#pragma once

#define SM_2VORL_ERR 32881
#define SM_3VORL_ERR 32882

extern "C" {

// Shows a script error for the current frame: the message with the line,
// the module (and procedure) and the statement, marked at the first place
// where `text` occurs in the statement's text (no mark when it does not, or
// when text is null). Ends the frame's procedure. Nothing is shown for -1.
// Returns -1.
int vorl_error(int msgno, const char *text);
// The text vorl_error would show, without showing it or ending anything: the
// message with the running statement's context, marked where `detail` occurs
// in it. A heap text (sm_ffree), or null when no script statement runs.
char *vorl_error_text(int msgno, const char *detail);

}  // extern "C"

namespace fw::script {
// The same with the error position given as a pointer into the text the
// statement ran with (null: none).
int vorl_error_at(int msgno, const char *position);
}  // namespace fw::script
