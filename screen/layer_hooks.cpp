// The foundation's slots that the screen objects fill at start-up.
#include "screen/layer_hooks.h"

#include "foundation/setup.h"
#include "screen/colours.h"

extern "C" void scr_fill_layer_hooks(void) { cfg_hooks.load_colours = colmap_load; }
