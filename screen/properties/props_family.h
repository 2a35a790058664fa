// Handler tables of the object kinds beyond fields and the application:
// screens, groups, table views, synchronised groups, display texts, boxes,
// grids, option menus, colours and fonts. The core module merges them when it registers.
#pragma once

#include "screen/properties/property_registry.h"

extern "C" {
// The web-deployment module hears of a position or size change of a field,
// box or display text before it is made (op 30, with the access record);
// null until that module installs itself.
enum { PROP_WEB_CHANGING = 30 };
typedef int (*prop_web_change_fn)(int op, prop_access *access);
extern prop_web_change_fn prop_web_change_hook;
}

namespace fw::props {
const prop_kind_desc *screen_descs();      // screens
const prop_kind_desc *group_descs();       // groups, table views, synchronised groups
const prop_kind_desc *box_text_descs();    // display texts
const prop_kind_desc *box_descs();         // boxes, lines, layout areas, grid frames, graphs, tab decks
const prop_row_mask_fn *grid_rows();       // the grid-frame rows of the box table
const prop_kind_desc *chart_descs();       // chart properties of graphs
const prop_kind_desc *option_menu_descs(); // option menus and combo boxes
const prop_kind_desc *colour_descs();      // colours and attributes of every kind
const prop_kind_desc *font_descs();        // fonts of every kind and the application
// Tells the web-deployment module that a position or size is about to change.
inline void web_tell_change(prop_access *a) {
  if (prop_web_change_hook) prop_web_change_hook(PROP_WEB_CHANGING, a);
}
// Every family's list in turn, for prop_core_add_tables.
int register_family_tables();
}  // namespace fw::props
