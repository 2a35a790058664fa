// Colours and the colour file.
#include "screen/colours.h"

extern "C" {
// PENDING: colour file reader (colmap_load fills the colour tables from a
// record file of type 15); until it lands the built-in colours stay.
int colmap_load(const char *name) { return name && *name ? 0 : -1; }
}
