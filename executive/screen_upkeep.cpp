// Executive upkeep of a screen: the element table in display order.
#include "display/grid_descriptor.h"
#include "executive/screen_upkeep.h"

#include "display/tab_decks.h"
#include "foundation/hooks/presentation.h"
#include "foundation/runtime_options.h"
#include "screen/objects.h"
#include "screen/properties/props_app.h"

namespace {


// Two members of one grid go in member order.
int grid_order(const fld_element *a, const fld_element *b) { return grid_member_compare(a, b); }
// Two tabs of one deck go in their cards' order.
int card_order(const fld_element *a, const fld_element *b) { return tab_card_compare(a, b); }

// Negative when a goes before b.
int compare(const fld_element *a, const fld_element *b) {
  if (a->row != b->row) return a->row < b->row ? -1 : 1;
  if (a->col != b->col) return a->col < b->col ? -1 : 1;
  if (int g = grid_order(a, b)) return g;
  return card_order(a, b);
}

}  // namespace

extern "C" {

int nav_sort_fields(scr_record *s) {
  if (!s || !s->elem_table) return 0;
  if ((prop_compat_flags() & APP_CLICK_SELECT_ON_ENTRY) && pi_notify_hook &&
      pi_notify_hook(PI_N_FIELDS_SORTED, 0, s) != 0)
    return 0;
  // Insertion sort: stable, so equal elements keep their order.
  for (uint32_t i = 1; i < s->n_elems; ++i) {
    fld_element *e = s->elem_table[i];
    uint32_t j = i;
    for (; j > 0 && compare(e, s->elem_table[j - 1]) < 0; --j) s->elem_table[j] = s->elem_table[j - 1];
    s->elem_table[j] = e;
  }
  return 0;
}

}
