// Scrolling arrays: a scroll started in the driver carried to the other
// members of the field's synchronised ring, and the visible window of the
// widgets that show all occurrences.
#include <string>

#include "executive/scroll_arrays.h"
#include "executive/inquire_screen.h"
#include "foundation/inquire.h"
#include "pi/pi.h"
#include "pi/pi_grid.h"
#include "pi/layout/pi_layout.h"
#include "pi/pi_pending.h"
#include "pi/pi_updates.h"
#include "screen/objects.h"

namespace {
// Carries a zero-based scroll position from one field to the other members of its synchronised
// ring, choosing by widget kind between scrolling a grid, scrolling a whole widget, and rewriting
// the text and state of each element. It also keeps, per field node, the range of occurrences a
// widget shows, which is asked of the driver when needed and remembered until cleared.
int drv(int op, int arg, void *data) { return pi_driver_call(op, arg, data); }
}  // namespace

extern "C" {

fld_scroll_info *pi_scroll_next(fld_scroll_info *scroll) { return scroll ? scroll->ring_next : nullptr; }

int pi_array_scroll_to(pi_field_rec *r, int a) {
  fld_record *f = r && r->element ? r->element->field : nullptr;
  fld_scroll_info *p = f ? f->scroll : nullptr;
  if (!p) return 0;
  // Starts after the given field, which is not updated itself, and ends on coming back to it or at
  // a broken link.
  for (fld_scroll_info *s = pi_scroll_next(p); s && s != p; s = pi_scroll_next(s)) {
    fld_record *sf = s->field;
    auto *n = sf ? static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, sf)) : nullptr;
    if (!n || !n->slots || !n->slots[0].element) continue;
    pi_field_rec *w = &n->slots[0];
    const int k = w->widget_kind;
    if (k == PI_WK_GRID_CELL) {
      // One member speaks for the grid, so columns sharing the ring do not each scroll it.
      if (pi_grid_first_column(n)) drv(PI_OP_GRID_SCROLL, a, pi_grid_record_of_field(n));
      continue;
    }
    if (pi_widget_shows_all_occurrences(w)) {
      drv(PI_OP_WIDGET_SCROLL, a, w);
      continue;
    }
    const int count = sf->n_elems, most = s->max_occurs;
    // Keeps the last element on an existing occurrence: with 4 elements, 10 occurrences and a = 8,
    // a becomes 6 and occurrences 7-10 show.
    if (a + count > most) a = most - count;
    // A shrunk or damaged array has fewer occurrences than elements: it
    // still starts at its first.
    if (a < 0) a = 0;
    for (int i = 1; i <= count; ++i) {
      // Slots count from 0 and occurrences from 1: with a = 6, slot 0 shows occurrence 7.
      pi_field_rec *ri = &n->slots[i - 1];
      if (!ri->element || !ri->driver_data) continue;
      const int dl = pi_element_display_length(ri->element);
      std::string text = pi_field_text(ri->element, a + i);
      // The request only borrows the characters, so the string has to outlive the driver call.
      pi_text_request q{ri, text.c_str(), 0, dl - 1, 0};
      drv(PI_OP_WIDGET_SET_TEXT, k, &q);
      if (k == PI_WK_CHECK_BOX || k == PI_WK_RADIO_BUTTON || k == PI_WK_TOGGLE_BUTTON) {
        const int state = pi_occurrence_state(ri->element, a + i, k);
        pi_state_request sq{ri, a + i, state};
        drv(PI_OP_WIDGET_SET_STATE, state, &sq);
      }
    }
  }
  return 0;
}

int pi_field_widgets_to_top(void *field) {
  auto *f = static_cast<fld_record *>(field);
  auto *n = f ? static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f)) : nullptr;
  if (!n || !n->slots || !n->slots[0].element) return 0;
  // Occurrence 7 in the first element gives position 6.
  return pi_array_scroll_to(&n->slots[0], pi_element_occurrence(&f->elems[0]) - 1);
}

int pi_array_set_top(int field, int top, int offset) {
  // A top of -1 stands for the field's current value as sm_finquire reports it.
  if (top == -1) top = sm_finquire(field, FD_FELT);
  return scrl_set_top(field, top, offset);
}

void pi_node_set_pending_top(pi_field_rec *r, int first, int count) {
  pi_field_node *n = r ? r->node : nullptr;
  if (!n) return;
  n->flags |= PI_NF_VISIBLE_ASKED;
  n->first_visible = first;
  n->visible_count = count;
}

void pi_node_clear_pending_top(pi_field_rec *r) {
  // The next pi_node_visible call asks the driver again; the old range stays stored until then.
  if (r && r->node) r->node->flags &= ~PI_NF_VISIBLE_ASKED;
}

int pi_node_visible(pi_field_node *n, int i) {
  if (!n) return 1;
  if (n->flags & PI_NF_GRID_COLUMN) {
    fld_record *f = n->field;
    const int top = f ? pi_element_occurrence(&f->elems[0]) : 1;
    const int count = f ? f->n_elems : 0;
    // Here i counts from 0: with occurrence 7 on top and 4 elements, 6 to 9 are visible. Without a
    // field the count is 0 and nothing is.
    return top - 1 <= i && i < top - 1 + count ? 1 : 0;
  }
  if (!(n->flags & PI_NF_VISIBLE_ASKED)) {
    // Flag and -1 are set before the call so that a range stored by pi_node_set_pending_top during
    // it survives. Without an answer -1 remains, every occurrence counts as visible, and the
    // driver is not asked again until the flag is cleared.
    n->flags |= PI_NF_VISIBLE_ASKED;
    n->first_visible = -1;
    if (n->slots) drv(PI_OP_WIDGET_SET_TOP, static_cast<int>(n->widget_kind), &n->slots[0]);
  }
  if (n->first_visible < 0) return 1;
  return i >= n->first_visible && i < n->first_visible + n->visible_count ? 1 : 0;
}

}
