// Message catalog: message numbers to texts.
#pragma once

extern "C" {
// The text of a message number, or null when no loaded set has it.
const char *sm_msg_get(int number);
// The text of a message number, or null when it has none.
const char *sm_msgfind(int number);
}
