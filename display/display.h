// Character display: the services the rest of the engine calls.
#pragma once

extern "C" {
// Shows a message as an error on the message line or in a message window;
// the catalog text of `number` when `text` is null.
void sm_fqui_msg(int number, const char *text);
void sm_qui_msg(const char *text);
// Shows a message, in the same form, as an error of the current field.
void sm_fquiet_err(int number, const char *text);
}
