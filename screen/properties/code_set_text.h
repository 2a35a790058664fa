// Conversion between texts of the code set in use and UTF-8, for engine
// libraries and anything else that speaks UTF-8.
#pragma once

extern "C" {
// UTF-8 form of a text of the current code set, in a buffer reused by the
// next call; null for a null text or when the code set has no table.
const char *cs_text_to_utf8(const char *text);
// Text of the current code set from UTF-8, in a new block (sm_ffree);
// characters the code set lacks become the application's fill character
// (none when that is 0). Null for a null text or when the code set has no
// table.
char *cs_utf8_to_text(const char *utf8);
// The character a byte 128-255 of a code set stands for; -1 when the code
// set has no table.
long cs_upper_char(int codeset, unsigned char byte);
}
