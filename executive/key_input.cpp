// Flushing input and the display.
#include "executive/key_input.h"

#include "display/display.h"
#include "pi/pi.h"

extern "C" {

void key_flush_typeahead(void) {
  int dropped[64];
  while (key_unget_take(dropped, 64) == 64) {
  }
  pi_io_call(PI_IO_FLUSH_INPUT, 0, nullptr);
}

// PENDING: the executive's flush (output filter hook, GUI flush request);
// the character display is brought up to date.
void sm_flush(void) {
  disp_update();
  if (pi_notify_hook) pi_notify_hook(513, 0, nullptr);
}

void sm_m_flush(void) { disp_update_status(); }

}
