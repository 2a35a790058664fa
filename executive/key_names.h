// Key names: logical key codes to and from their names.
#pragma once

extern "C" {
// The key code of a key name; negative when unknown.
int sm_key_integer(const char *name);
}
