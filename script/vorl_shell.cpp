// Running an operating-system command from the screen manager.
#include <string>

#include "display/display.h"
#include "executive/key_input.h"
#include "executive/screen_data.h"
#include "foundation/hooks/presentation.h"
#include "foundation/runtime_options.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "script/vorl_exec.h"
#include "script/vorl_messages.h"

namespace {

constexpr int kHitSpace = 33219;      // KM_HITSPACE
constexpr int kMessageWindow = 77;    // run-time option MESSAGE_WINDOW

// PENDING: navigation's sm_leave (the display handed back to the terminal
// before a command runs); until it lands the terminal driver keeps it.
void leave_screen() {}
// PENDING: navigation's sm_return (the display taken up again after the
// command); until it lands nothing is restored.
void return_to_screen() {}
// The command may have written anywhere: the whole display is painted anew.
void repaint_screen() {
  sm_rescreen();
  sm_flush();
}

}  // namespace

extern "C" int sm_shell(const char *command, int wait) {
  leave_screen();
  const int result = pi_io_call(PI_IO_SPAWN, wait ? 1 : 0, const_cast<char *>(command ? command : ""));
  return_to_screen();
  if (wait && !pi_notify_hook && sm_prop_get_int(PR_APPLICATION, PR_IN_WEB) != 1) {
    // The user reads what the command wrote before the screen comes back.
    const int saved = sm_option(kMessageWindow, 0);
    sm_emsg(fw::script::message_text(kHitSpace).c_str());
    sm_option(kMessageWindow, saved);
  }
  repaint_screen();
  return result;
}
