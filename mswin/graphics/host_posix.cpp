// Without a window system there is no GDI host: the cache creates nothing
// until a host (tests) is put in.
#include "mswin/graphics/mw_graphics.h"

extern "C" const mw_graphics_host *mw_graphics_host_default(void) { return nullptr; }

// Without GDI there is no display palette.
extern "C" int mw_palette_create(void) { return -14; }
