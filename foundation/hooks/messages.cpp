// Showing messages through the display's slots, or on the error output.
#include "foundation/hooks/messages.h"

#include <cstdio>
#include <string>

#include "foundation/messages.h"
#include "foundation/os/os.h"

struct msg_show_hooks msg_hooks = {};
int (*msg_start_failure_hook)(const char *text) = nullptr;

namespace {

// What the display does before it has a screen: the text, or "<set-index>"
// for a number without text, on the error output.
int show(const char *text, int error, int number) {
  if (msg_hooks.show) return msg_hooks.show(text, error, number);
  if (!text && number == -1) return 0;
  std::string own;
  if (!text) {
    const char *t = sm_msg_get(number);
    if (!t) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "<%d-%d>", (number >> 12) & 0xF, number & 0xFFF);
      own = buf;
    }
    text = t ? t : own.c_str();
  }
  sm_err_print(text, 1);
  return 0;
}

}  // namespace

extern "C" {

void sm_emsg(const char *text) { show(text ? text : "", 0, -1); }
void sm_femsg(int number, const char *text) { show(text, 0, number); }
void sm_qui_msg(const char *text) { show(text ? text : "", 1, -1); }
void sm_fqui_msg(int number, const char *text) { show(text, 1, number); }

int msg_box(const char *text, const char *title, int style, const char *extra) {
  return msg_hooks.message_box ? msg_hooks.message_box(text, title, style, extra) : -1;
}

int msg_dropped(void) { return msg_hooks.suppressed ? msg_hooks.suppressed() : 0; }

}
