// Report colours: the 16-colour table of display attributes as RGB, colour
// definitions ("#rrggbb" or "r/g/b") and the application's named colours
// resolved into RGB once at start-up. A colour is 4 bytes {red, green,
// blue, set flag}.
#pragma once

#include <cstdint>

extern "C" {

// Resolves the named colours of the colour file; called by rw_init.
void rwd_colors_init(void);
// The table entry of a display attribute word: the background colour when
// any of bits 8-10 or bit 15 is set, else the foreground; null for bit 14.
const unsigned char *rwd_color_of_attr(uint32_t attr);
// 1 and {r, g, b, 1}, or 0 and {0, 0, 0, 0}.
int rwd_color_parse(const char *text, unsigned char out[4]);
// 0 to 15 for one of the 16 colour names (any case), or -1.
int rwd_color_index(const char *name);
// The RGB value of a named colour of the colour file, or null.
const unsigned char *rwd_color_named(const char *name);

}  // extern "C"

namespace fw::report {
// Puts the 16 colours back and forgets the resolved names (tests, reset).
void colors_reset();
}  // namespace fw::report
