// The COM status: the code and text of the last COM outcome, and how errors
// are reported (the COM error handler, else the object error handler, else
// the message line).
#pragma once

extern "C" {

// Message whose text formats an unhandled COM error (code, status text).
enum { SM_COM_ERR_MESSAGE = 33138 };

// Records an outcome; a negative one is reported unless reporting is off.
void com_set_result(int code, const char *text);
// Switches error reporting off (1) or on (0); gives the setting before.
int com_set_error_quiet(int flag);

// Exported functions.
int sm_com_result(void);
int sm_ax_result(void);
const char *sm_com_result_msg(void);
// Names the COM error handler (null clears it; an empty name silences COM
// errors). -1 when the name is too long to call (the handler stays).
int sm_com_onerror(const char *name);

}  // extern "C"
