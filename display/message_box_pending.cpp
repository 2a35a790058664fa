// Message box and yes/no question.
#include "display/message_box.h"

#include "foundation/os/os.h"

namespace {
fw::display::message_box_fn g_answer = nullptr;
}

fw::display::message_box_fn fw::display::set_message_box_answer(message_box_fn fn) {
  message_box_fn old = g_answer;
  g_answer = fn;
  return old;
}

extern "C" {
// PENDING: character display message box (sm_message_box with its buttons
// and keys); until it lands the text goes to the error output and the first
// button (OK, or Yes) is the answer.
int sm_message_box(const char *text, const char *title, int style, const char *help) {
  if (g_answer) return g_answer(text, title, style);
  sm_err_print(text ? text : "", 1);
  return (style & 0xF) == 4 ? SM_IDYES : SM_IDOK;
}
}
