// Report format screens: the report node (extension tag 17) that a screen
// carries once it holds a component tree, and the screen-level operations
// the control callback calls.
#pragma once

#include <cstdint>

#include "report/engine/components.h"
#include "screen/objects.h"

enum { EXT_RW_REPORT = 17 };

// The screen flag of the `old_quorvex_compatible` property.
enum : uint32_t { SF_RW_OLD_COMPATIBLE = 0x800000 };

extern "C" {

struct rw_screen_node {
  ext_node node;
  rw_component *tree;      // root Report component
  rw_component *includes;  // Included-screen name items
  int units;               // 0 inches, 1 millimetres, else presentation units
  double px_per_twip_x, px_per_twip_y;
  int cell_width, cell_height;  // twips
  uint32_t open_flags;
  void *image_cache;
};

// The screen's report node, or null.
rw_screen_node *rw_screen_report_node(scr_record *screen);
// Root of the screen's tree, or null; the link to it (null without a node).
rw_component *rw_screen_tree(scr_record *screen);
rw_component **rw_screen_tree_link(scr_record *screen);
rw_component *rw_screen_includes(scr_record *screen);
// Gives the screen a tree (its node made when needed); 0, or 1 when memory
// ran out.
int rw_screen_store_tree(scr_record *screen, rw_component *tree);
// Screen start, first half (the tree read from the type-61 edits) and
// second half; the screen is being freed; its cell size.
void rw_screen_load_tree(scr_record *screen);
void rw_screen_started(scr_record *screen);
void rw_screen_free_report(scr_record *screen);
void rw_screen_recompute_cell(scr_record *screen);

}  // extern "C"
