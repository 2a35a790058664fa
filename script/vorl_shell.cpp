// Running an operating-system command from the screen manager.
#include <string>

#include "display/display.h"
#include "executive/key_input.h"
#include "executive/navigation.h"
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
constexpr int kErKeyUse = 15;         // run-time option ER_KEYUSE (0 ER_NO_USE)

// The display is handed to the command and taken up again after it.
void leave_screen() { sm_leave(); }
void return_to_screen() { sm_return(); }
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
    // The key that ends the pause is taken by it, also where the
    // application lets a message's key act as input (ER_KEYUSE).
    const int saved = sm_option(kMessageWindow, 0);
    const int keyuse = sm_option(kErKeyUse, 0);
    sm_emsg(fw::script::message_text(kHitSpace).c_str());
    sm_option(kErKeyUse, keyuse);
    sm_option(kMessageWindow, saved);
  }
  repaint_screen();
  return result;
}
