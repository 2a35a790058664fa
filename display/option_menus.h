// Option menus and combo boxes: the built item list (extension tag 262 of
// the widget) and the option-menu services the object model calls.
#pragma once

#include <cstdint>

#include "screen/objects.h"

enum { OPTMNU_ITEMS_TAG = 262 };

extern "C" {

// The item texts follow the record, each with its NUL, in item order.
struct menu_optmnu_items {
  ext_node node;  // tag 262
  int32_t count;
  int32_t bytes;  // of the texts
  char texts[1];
};

// Builds the widget's item list from its item source when it has none (or
// is marked for rebuilding); null when it cannot.
menu_optmnu_items *menu_optmnu_build_items(fld_record *widget, int flag);
// With flag 1 marks the item list for rebuilding (it is dropped).
void menu_optmnu_drop_items(fld_record *widget, int flag);
// The built list, null when there is none.
menu_optmnu_items *menu_optmnu_list(fld_record *widget);
// Item n (1-based) of a built list, null outside it.
const char *menu_optmnu_item(const menu_optmnu_items *list, int n);
// The 1-based index of the item equal to the element's text, 0 when none.
int menu_optmnu_item_index(fld_element *element);

}  // extern "C"
