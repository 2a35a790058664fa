// Core property module (id base 0): names, handler tables and the generic
// handlers that many of its tables share.
#pragma once

#include "screen/properties/property_ids.h"
#include "screen/properties/property_registry.h"

// Values of the widget_type property.
enum {
  PV_SCREEN = 100, PV_GROUP = 101, PV_STATIC_LABEL = 102, PV_TABLE_VIEW = 104,
  PV_SYNC_GROUP = 105, PV_APPLICATION = 106,
  PV_BOX = 13, PV_HORIZONTAL_LINE = 14, PV_VERTICAL_LINE = 15, PV_GRID_FRAME = 16,
  PV_GRAPH = 17, PV_REPORT_AREA = 18, PV_BLOB_DATA = 19, PV_CARD = 22, PV_DECK = 23
};

// C types of groups and fields (edit 16).
enum {
  PV_OMIT = 1, PV_CHAR_STRING = 2, PV_INT = 3, PV_UNSIGNED_INT = 4, PV_SHORT_INT = 5,
  PV_LONG_INT = 6, PV_FLOAT = 7, PV_DOUBLE = 8, PV_ZONED_DEC = 9, PV_HEX_DEC = 13,
  PV_NO_CTYPE = 9999
};

// Edit types the generic handlers treat specially.
enum {
  ED_CTYPE = 16,
  ED_TOOLTIP = 119,
  ED_XML_TAG = 122,
  ED_XML_ATTRIBUTES = 123,
  ED_XML_PREFIX = 124,
  ED_XML_POSTFIX = 125
};

// Widget-type masks: bit n admits widget code n.
constexpr uint32_t wt_bit(int code) { return 1u << code; }
constexpr uint32_t wt_range(int from, int to) {
  uint32_t m = 0;
  for (int c = from; c <= to; ++c) m |= wt_bit(c);
  return m;
}

extern "C" {

// The core name table (ends with a null name).
const prop_name_entry *prop_core_names(void);
// The core descriptor list (ends with a null table).
const prop_kind_desc *prop_core_descs(void);
// Registers the core module; start-up calls it once.
int register_core_props(void);
// Adds handler tables to the core module: the handler families of screens,
// groups, boxes, texts, colours, option menus and panes register theirs
// through this, before or after the core itself.
int prop_core_add_tables(const prop_kind_desc *descs);

// Generic handlers.
int prop_get_edit(prop_access *access);
int prop_set_edit(prop_access *access);
int prop_get_ctype(prop_access *access);
int prop_set_ctype(prop_access *access);
int prop_get_id(prop_access *access);
int prop_get_widget_type(prop_access *access);
int prop_get_max_bundles(prop_access *access);
int prop_set_max_bundles(prop_access *access);
int prop_split_get(prop_access *access);
int prop_split_set(prop_access *access);
// The splitter and pane handlers the splitter component answers its
// property operations with (-6 for a property they do not serve).
int prop_split_dispatch_get(prop_access *access);
int prop_split_dispatch_set(prop_access *access);
int prop_set_xml_tag(prop_access *access);
int prop_get_card(prop_access *access);
int prop_set_card(prop_access *access);

// Helpers for the handlers of other families.
int prop_result_obj(prop_access *access, int kind, void *object);
int prop_set_obj_name(prop_access *access, void *screen, void *edit_list);
int scr_has_type18_mark(void *screen);
int split_screen_has_splitters(void *screen);
// Redraws a field, box or display text after its card changed.
void obj_redraw(void *object);

}  // extern "C"
