// Message display on the message line.
#include <cstdio>

#include "display/display.h"
#include "foundation/messages.h"
#include "foundation/os/os.h"

extern "C" {

// PENDING: character display message line (sm_fqui_msg with display prefixes,
// message window); until the display lands the text goes to the error output.
void sm_fqui_msg(int number, const char *text) {
  if (!text) text = sm_msg_get(number);
  char fallback[32];
  if (!text) {
    std::snprintf(fallback, sizeof fallback, "<%d-%d>", (number >> 12) & 0xF, number & 0xFFF);
    text = fallback;
  }
  sm_err_print(text, 1);
}

void sm_qui_msg(const char *text) { sm_fqui_msg(0, text ? text : ""); }

// PENDING: character display field errors (sm_fquiet_err, which also clears
// the current form's flag 0x800 for the call); until the display lands it is
// shown as any quiet message.
void sm_fquiet_err(int number, const char *text) { sm_fqui_msg(number, text); }

}
