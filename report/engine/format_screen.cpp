// Report format screens: the report node of a screen.
#include "report/engine/format_screen.h"

#include "screen/edits.h"

namespace {
constexpr int kTreeEdit = 61;  // the edits that hold the component stream
}

extern "C" {

rw_screen_node *rw_screen_report_node(scr_record *screen) {
  if (!screen) return nullptr;
  return reinterpret_cast<rw_screen_node *>(ext_find(&screen->ext, EXT_RW_REPORT));
}

rw_component *rw_screen_tree(scr_record *screen) {
  rw_screen_node *n = rw_screen_report_node(screen);
  return n ? n->tree : nullptr;
}

rw_component **rw_screen_tree_link(scr_record *screen) {
  rw_screen_node *n = rw_screen_report_node(screen);
  return n ? &n->tree : nullptr;
}

rw_component *rw_screen_includes(scr_record *screen) {
  rw_screen_node *n = rw_screen_report_node(screen);
  return n ? n->includes : nullptr;
}

// PENDING: format screens write the tree into the screen's type-61 edits
// (the component stream cut into records of 252 bytes) and compute the
// node's cell size; for now the node only takes the tree.
int rw_screen_store_tree(scr_record *screen, rw_component *tree) {
  if (!screen) return 1;
  rw_screen_node *n = rw_screen_report_node(screen);
  if (!n) {
    if (!tree) return 0;
    n = reinterpret_cast<rw_screen_node *>(ext_get_or_add(screen, EXT_RW_REPORT, sizeof(rw_screen_node)));
    if (!n) return 1;
  }
  if (n->tree != tree) rw_tree_free(&n->tree);
  n->tree = tree;
  rw_tree_set_owner(tree, screen);
  if (!tree) ext_edit_set(&screen->ext, kTreeEdit, nullptr, 0);
  return 0;
}

// PENDING: format screens read the tree from the type-61 edits here.
void rw_screen_load_tree(scr_record *) {}

// PENDING: format screens trim the empty first row and column, compute the
// cell size and set the colour-type edits here.
void rw_screen_started(scr_record *) {}

// PENDING: format screens compute the cell size from grid_width and
// grid_height here.
void rw_screen_recompute_cell(scr_record *) {}

void rw_screen_free_report(scr_record *screen) {
  rw_screen_node *n = rw_screen_report_node(screen);
  if (!n) return;
  rw_tree_free(&n->includes);
  rw_tree_free(&n->tree);
  ext_remove(&screen->ext, EXT_RW_REPORT, 1);
  ext_edit_set(&screen->ext, kTreeEdit, nullptr, 0);  // every record of the type
}

}  // extern "C"
