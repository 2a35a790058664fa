// Message catalog: message numbers to texts.
#pragma once

extern "C" {
// The text of a message number, or null when no loaded set has it.
const char *sm_msg_get(int number);
}
