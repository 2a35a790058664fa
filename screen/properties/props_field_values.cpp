// Field properties that are values: the selection of items, per-occurrence
// control strings, XML attributes and UTF-8 copies, minimum and maximum.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"
#include "executive/field_arrays.h"
#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "executive/input_loop.h"
#include "executive/screen_upkeep.h"
#include "foundation/hooks/presentation.h"
#include "foundation/memory.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/occurrence_props.h"
#include "screen/properties/props_app.h"
#include "screen/properties/props_field.h"
#include "screen/properties/props_field_parts.h"
#include "screen/properties/props_tables.h"
#include "screen/sync_tview.h"
#include "screen/texts_boxes.h"
#include "screen/xml_utf8_data.h"

namespace {

using namespace fw::props::field_parts;
using fw::props::field_word_wrapped;

// ---- selection (edit bit 25) ----

// The field number and occurrence an access's item names: an element item
// the element's own occurrence (0), else the occurrence (item 0: the first).
int selected_item(prop_access *a, int *number, int *occ) {
  fld_record *f = field_of(a);
  if (!f->n_elems) return PR_E_ITEM;
  // Item 0 counts as item 1 under both kinds of addressing.
  int item = a->item ? a->item : 1;
  if (a->flags & PROP_F_ELEMENT) {
    // Element items are bounded by the elements on the screen. Item 2 yields the second element's
    // own number with occurrence 0, while the occurrence path below would yield the first
    // element's number with occurrence 2.
    if (item < 1 || item > f->n_elems) return PR_E_ITEM;
    *number = f->elems[item - 1].number;
    *occ = 0;
    return 0;
  }
  // A scrolling field accepts occurrences up to its maximum, also those not shown.
  int max = f->scroll ? f->scroll->max_occurs : f->n_elems;
  if (item < 1 || item > max) return PR_E_ITEM;
  *number = f->elems[0].number;
  *occ = item;
  return 0;
}

int selected_get(prop_access *a) {
  fld_record *f = field_of(a);
  // A negative mode means the field has no selection, and without a screen its numbers cannot be
  // looked up.
  if (edit_select_mode(f) < 0 || !f->screen) return PR_E_PROP;
  int number = 0, occ = 0;
  int rc = selected_item(a, &number, &occ);
  if (rc < 0) return rc;
  // Field numbers count on the current screen, so the field's screen is made current around the
  // query and the previous one restored before any return.
  scr_record *prev = scr_make_current(f->screen);
  int on = edit_is_item_selected(number, occ);
  scr_make_current(prev);
  if (on < 0) return PR_E_PROP;
  return prop_result_bool(a, on);
}

// Clears the selection of every item of a single-selection group (or of
// the field alone when it is in none), before one item is selected.
void clear_single_selection(fld_record *f) {
  auto *link = reinterpret_cast<fld_group_link *>(ext_find(&f->ext, EXT_GROUP_LINK));
  // Without a group the pointer stays null, and the loop then picks this field alone.
  grp_record *g = link ? link->group : nullptr;
  scr_record *s = f->screen;
  fld_record *last = nullptr;
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    fld_record *m = s->elem_table[i]->field;
    // Neighbouring entries of the element table often share a field; remembering the last one
    // handles the field once for such a run.
    if (m == last) continue;
    last = m;
    auto *ml = reinterpret_cast<fld_group_link *>(ext_find(&m->ext, EXT_GROUP_LINK));
    // With a group, fields that are not linked to that same group are passed over; without one,
    // every field but this one is.
    if (g ? !(ml && ml->group == g) : m != f) continue;
    // A positive occurrence count in the group link takes precedence over the number of elements.
    const int count = ml && ml->occurrences > 0 ? ml->occurrences : m->n_elems;
    for (int occ = 1; occ <= count; ++occ)
      if (sm_o_bitop(m->elems[0].number, occ, BIT_TST, N_SELECTED) == 1)
        sm_o_bitop(m->elems[0].number, occ, BIT_CLR, N_SELECTED);
  }
}

int selected_set(prop_access *a) {
  fld_record *f = field_of(a);
  const int mode = edit_select_mode(f);
  if (mode < 0 || !f->screen) return PR_E_PROP;
  int number = 0, occ = 0;
  if (selected_item(a, &number, &occ) < 0) return PR_E_ERROR;
  auto *link = reinterpret_cast<fld_group_link *>(ext_find(&f->ext, EXT_GROUP_LINK));
  // A group's own flag decides for linked fields; the field's select mode counts only outside a
  // group.
  const bool single = link ? (link->group->gflags & GF_SINGLE) != 0 : mode == 1;
  if (!a->ival && mode == 1) return PR_E_PROP_VAL;  // one item must stay selected
  scr_record *prev = scr_make_current(f->screen);
  // The old selection is cleared before the new bit is set; the other order would wipe out the
  // item just chosen.
  if (a->ival && single) clear_single_selection(f);
  const int op = a->ival ? BIT_SET : BIT_CLR;
  // Occurrence 0 stands for an element addressed by its own number, which takes the call without
  // an occurrence.
  int rc = occ ? sm_o_bitop(number, occ, op, N_SELECTED) : sm_bitop(number, op, N_SELECTED);
  scr_make_current(prev);
  // A failed select is reported as a bad value, a failed deselect as a general error.
  if (rc < 0) return a->ival ? PR_E_PROP_VAL : PR_E_ERROR;
  int e = 0;
  // Marks the item's element for display only when the lookup finds one.
  if (fw::props::field_item_element(a, &e) == 0) scr_mark_element(&f->elems[e]);
  return 0;
}

// ---- per-occurrence values: control strings, XML attributes, UTF-8 data ----

int occurrence_item(prop_access *a, int *occ) {
  fld_record *f = field_of(a);
  *occ = a->item ? a->item : 1;
  // Same bounds as in selected_item, but element addressing is not considered here; utf8_item has
  // to map it beforehand.
  int max = f->scroll ? f->scroll->max_occurs : f->n_elems;
  if (*occ < 1 || *occ > max) return PR_E_ITEM;
  return 0;
}

int occ_get(prop_access *a) {
  fld_record *f = field_of(a);
  prop_occ_node *node = prop_occ_find(f, a->property);
  // Even a read creates the node for this property when the field has none. The node is found by
  // property, which lets control strings and XML attributes share these two handlers.
  if (!node) node = prop_occ_new(f, a->property);
  if (!node) return PR_E_ERROR;
  int occ = 0;
  int rc = occurrence_item(a, &occ);
  if (rc < 0) return rc;
  char buf[PROP_OCC_VALUE_MAX + 1];
  // An occurrence whose value cannot be fetched reads as an empty text, not as an error.
  if (prop_occ_get(node, occ, buf) < 0) return prop_result_str(a, "");
  return result_copy(a, buf);
}

int occ_set(prop_access *a) {
  fld_record *f = field_of(a);
  int occ = 0;
  int rc = occurrence_item(a, &occ);
  // The item is checked before the node is looked up, so a bad item creates no node.
  if (rc < 0) return rc;
  prop_occ_node *node = prop_occ_find(f, a->property);
  if (!node) node = prop_occ_new(f, a->property);
  if (!node || prop_occ_set(node, occ, a->sval ? a->sval : "") < 0) return PR_E_ERROR;
  return 0;
}

// UTF-8 copies: under element addressing the element is mapped to the
// occurrence it shows.
int utf8_item(prop_access *a) {
  fld_record *f = field_of(a);
  if (!(a->flags & PROP_F_ELEMENT) || !a->item) return 0;
  if (a->item < 1 || a->item > f->n_elems) return PR_E_ITEM;
  // Changes the access itself: with top_occ 5, element item 2 becomes occurrence 6. Clearing the
  // element flag keeps the item from being mapped twice. Item 0 is left alone and later counts as
  // the first occurrence.
  a->item += f->scroll ? f->scroll->top_occ - 1 : 0;
  a->flags &= ~PROP_F_ELEMENT;
  return 0;
}

// The copies live in the field's tag-13 node (screen/xml_utf8_data.h).
int utf8_get(prop_access *a) {
  int occ = 0;
  int rc = utf8_item(a);
  if (rc >= 0) rc = occurrence_item(a, &occ);
  if (rc < 0) return rc;
  const char *t = xml_occ_utf8_data(field_of(a), occ);
  return prop_result_str(a, t ? t : "");  // valid until the field changes
}
int utf8_set(prop_access *a) {
  int occ = 0;
  int rc = utf8_item(a);
  if (rc >= 0) rc = occurrence_item(a, &occ);
  if (rc < 0) return rc;
  // The value is passed on as it is, null included, while occ_set turns null into an empty text.
  return xml_occ_set_utf8(field_of(a), occ, a->sval) < 0 ? PR_E_MALLOC : 0;
}

int min_max_set(prop_access *a) {
  const char *t = a->sval && *a->sval ? a->sval : nullptr;
  if (t && std::strlen(t) > 252) return PR_E_ERROR;
  // The row's parameter says which edit to write, 2 for the minimum and 3 for the maximum. An
  // empty value is passed as null.
  return ext_edit_set_str(edits(a), prop_row_parameter(a), t) < 0 ? PR_E_MALLOC : 0;
}

// Ends with a zero row. The number in the first two rows is the edit type that min_max_set fetches
// through prop_row_parameter.
const prop_row_mask_fn kRows[] = {
    {PR_MINIMUM_VALUE, 2, kTexts | wt_bit(12), min_max_get, min_max_set},
    {PR_MAXIMUM_VALUE, 3, kTexts | wt_bit(12), min_max_get, min_max_set},
    {PR_CONTROL_STRING, 0, wt_bit(4) | wt_bit(9) | wt_bit(13), occ_get, occ_set},
    {PR_XML_ATTRIBUTES, 0, kXml, occ_get, occ_set},
    {PR_UTF8_DATA, 0, kXml, utf8_get, utf8_set},
    {PR_SELECTED, 0, wt_bit(0) | wt_range(5, 7) | wt_bit(9), selected_get, selected_set},
    {0, 0, 0, nullptr, nullptr}};

}  // namespace

namespace fw::props {
const prop_row_mask_fn *field_value_rows() { return kRows; }
}  // namespace fw::props
