// Handler tables of the object kinds beyond fields and the application:
// screens, groups, table views, synchronised groups, display texts, boxes,
// grids, option menus, colours and fonts. The core module merges them when it registers.
#pragma once

#include "screen/properties/property_registry.h"

namespace fw::props {
const prop_kind_desc *screen_descs();      // screens
const prop_kind_desc *group_descs();       // groups, table views, synchronised groups
const prop_kind_desc *box_text_descs();    // display texts
const prop_kind_desc *box_descs();         // boxes, lines, layout areas, grid frames, graphs, tab decks
const prop_row_mask_fn *grid_rows();       // the grid-frame rows of the box table
const prop_kind_desc *option_menu_descs(); // option menus and combo boxes
const prop_kind_desc *colour_descs();      // colours and attributes of every kind
const prop_kind_desc *font_descs();        // fonts of every kind and the application
// Every family's list in turn, for prop_core_add_tables.
int register_family_tables();
}  // namespace fw::props
