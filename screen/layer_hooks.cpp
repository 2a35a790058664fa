// The foundation's slots that the screen objects fill at start-up.
#include "screen/layer_hooks.h"

#include "foundation/library/file_search.h"
#include "foundation/setup.h"
#include "screen/colours.h"
#include "screen/resident_forms.h"

extern "C" void scr_fill_layer_hooks(void) {
  cfg_hooks.load_colours = colmap_load;
  // Forms held in memory are found before libraries and the search path.
  cf_set_memory_lookup(ffile_memforms_lookup);
}
