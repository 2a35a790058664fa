// The items of an ActiveX control's property bag: the property assignments
// stored with the widget, as named texts with a type, sorted by name without
// regard to case. Plain code; the IPropertyBag object around it is Windows
// only (ax_container_win32.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

struct fld_record;

extern "C" {

// Type codes of an item: the assignment's prefix "(int)", "(bool)",
// "(color)", "(date)", none for a plain string; -1 for a value that cannot
// be kept as text.
enum { AX_BAG_STRING = 0, AX_BAG_INT = 1, AX_BAG_BOOL = 2, AX_BAG_COLOR = 3, AX_BAG_DATE = 4,
       AX_BAG_NOT_STORABLE = -1 };

struct ax_bag_item {
  int32_t type;  // AX_BAG_*
  int32_t used;  // 1 once the control read it
  char *name;    // owned
  char *value;   // owned
};

// The array of items; capacity a multiple of 64.
struct ax_bag_items {
  ax_bag_item *items;
  uint16_t count;
  uint32_t capacity;
};

// Appends an item (copies of name and value, not used); 0, or -1 when memory
// runs out.
int ax_bag_append(ax_bag_items *bag, int type, const char *name, size_t name_length, const char *value,
                  size_t value_length);
// The items of a widget's stored assignments: its presentation texts 74,
// then 73 (`other_props`), then 77, each a list of records, split by the
// COM module (`mw_com`; none while it is absent); records without "=" are
// skipped. Sorted. 0, or -1 when memory runs out (nothing kept).
int ax_bag_build(ax_bag_items *bag, fld_record *widget);
// Sorts the items by name, case-insensitive.
void ax_bag_sort(ax_bag_items *bag);
// The item of a name (binary search, case-insensitive), or null.
ax_bag_item *ax_bag_find(ax_bag_items *bag, const char *name);
// The count and the n-th item (from 0; null beyond the count).
int ax_bag_count(const ax_bag_items *bag);
ax_bag_item *ax_bag_item_at(ax_bag_items *bag, int n);
// Frees every name and value, then the array.
void ax_bag_clear(ax_bag_items *bag);

// Reading: the VARIANT type an item is given when the caller asks for
// VT_EMPTY (VT_INT, VT_BOOL or VT_BSTR).
int ax_bag_default_vt(int type);
// How an item is read as VARIANT type vt: AX_BAG_READ_DATE (the text
// parsed as a date), AX_BAG_READ_NUMBER (a colour's decimal number) or
// AX_BAG_READ_CONVERT (the text converted to the type).
enum { AX_BAG_READ_CONVERT = 0, AX_BAG_READ_DATE = 1, AX_BAG_READ_NUMBER = 2 };
int ax_bag_read_road(int type, int vt);

// Writing: 1 for the names a control writes for itself and the bag ignores
// ("_ExtentX", "_ExtentY", "_StockProps", "_Version").
int ax_bag_write_ignored(const char *name);
// The type code of a VARIANT type (flag bits taken off).
int ax_bag_type_of_vt(int vt);
// Stores a written value: the last item of that name (case-sensitive) gets
// it, else a new item is appended. 0, or -1 when memory runs out.
int ax_bag_store(ax_bag_items *bag, int type, const char *name, const char *value);

}  // extern "C"
