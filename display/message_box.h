// Message box and yes/no question.
#pragma once

enum { SM_IDOK = 1, SM_IDYES = 6 };

extern "C" {
// Shows a message box with the text, title and style; the button pressed.
int sm_message_box(const char *text, const char *title, int style, const char *help);
}

namespace fw::display {
// The answer the message box gives while no display can ask; tests set it.
using message_box_fn = int (*)(const char *text, const char *title, int style);
message_box_fn set_message_box_answer(message_box_fn fn);
}  // namespace fw::display
