// Occurrence stores of scrolling arrays.
#include "executive/scroll_store.h"

#include "screen/objects.h"

extern "C" {
// PENDING: scrolling stores (edit_scroll_store_attach opens the store driver
// named by the field's edit 51 or the built-in memory store); until it lands
// the store only records its capacity.
void edit_scroll_store_attach(fld_scroll_info *scroll) {
  if (scroll) scroll->store[0] = scroll->max_occurs;
}
}
